/*
 * Runs QtFileDialog::getOpenFileName() against real modal dialogs and checks what they show and
 * what the call returns. The call blocks until the dialog closes, so each test passes
 * whileDialogIsOpen() two callbacks: one makes the call, the other acts on the dialog while it is
 * up. The dialog's state is copied into a SeenDialog in between, and the tests examine that copy
 * afterwards.
 */
#include "modal_watch.h"
#include "platform/widgets/qt_file_dialog.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace dexil {
namespace {

// What the dialog looked like while it was open.
struct SeenDialog {
    QString title;
    QStringList nameFilters;
    QString folder;
    QWidget* parent = nullptr;
    // This default and the next differ from the values the open test expects, so a dialog that was
    // not recorded cannot pass by accident.
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
};

// Waits for the modal dialog that `open` shows, records it, lets `answer`
// close it, and fails the test if no dialog appears.
SeenDialog whileDialogIsOpen(const std::function<void()>& open,
                             const std::function<void(QFileDialog&)>& answer)
{
    SeenDialog seen;
    const bool found = test::whileModalIsOpen<QFileDialog>(open, [&](QFileDialog& dialog) {
        seen.title = dialog.windowTitle();
        seen.nameFilters = dialog.nameFilters();
        seen.folder = dialog.directory().absolutePath();
        seen.parent = dialog.parentWidget();
        seen.fileMode = dialog.fileMode();
        seen.acceptMode = dialog.acceptMode();
        // Comes last because it closes the dialog; the state has to be recorded before that.
        answer(dialog);
    });
    // This failure does not stop the test: the caller goes on with the default values of
    // SeenDialog.
    EXPECT_TRUE(found) << "no file dialog was shown";
    return seen;
}

TEST(QtFileDialog, OpensAnExistingFileWithTheConvertedFilters)
{
    test::TempFolder folder;
    const QString glossary = folder.write("terms.mdb", "x");
    QWidget window;
    QtFileDialog dialogs(&window);
    QString chosen;
    const SeenDialog seen = whileDialogIsOpen(
        [&] {
            // The filter alternates descriptions and patterns between bars. The first description
            // already ends in its pattern and stays as it is, "*.dbf" becomes "*.dbf (*.dbf)", and
            // the pattern *.* turns into a plain *.
            chosen = dialogs.getOpenFileName("Open", "Glossary (*.mdb)|*.mdb|*.dbf|*.dbf|All|*.*",
                                             folder.path());
        },
        [&](QFileDialog& dialog) {
            dialog.selectFile(glossary);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog&>(dialog).accept();
        });
    EXPECT_EQ(chosen, QFileInfo(glossary).absoluteFilePath());
    EXPECT_EQ(seen.title, "Open");
    EXPECT_EQ(seen.nameFilters, QStringList({"Glossary (*.mdb)", "*.dbf (*.dbf)", "All (*)"}));
    EXPECT_EQ(seen.folder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(seen.parent, &window);
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
}

TEST(QtFileDialog, CancellingGivesAnEmptyName)
{
    test::TempFolder folder;
    QtFileDialog dialogs(nullptr);
    struct Cancel {
        const char* description;
        std::function<void(QFileDialog&)> press;
    };
    const Cancel cancels[] = {
        {"Cancel", [](QFileDialog& dialog) { dialog.reject(); }},
        {"Escape", [](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
    };
    for (const Cancel& c : cancels) {
        SCOPED_TRACE(c.description);
        // A value that is not empty at the start shows that the empty result came from the call.
        QString chosen = "not asked";
        whileDialogIsOpen(
            [&] {
                chosen = dialogs.getOpenFileName("Import Def'n List", "All|*.*", folder.path());
            },
            c.press);
        EXPECT_EQ(chosen, QString());
    }
}

TEST(QtFileDialog, StartsInTheCurrentFolderWhenNoneIsGiven)
{
    test::TempFolder folder;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QtFileDialog dialogs(nullptr);
    const SeenDialog seen = whileDialogIsOpen([&] { dialogs.getOpenFileName("Open", "", ""); },
                                              [](QFileDialog& dialog) { dialog.reject(); });
    // The current folder belongs to the whole process, so it is put back before the checks.
    QDir::setCurrent(before);
    // Compared in canonical form, since the system may report the current folder with symbolic
    // links resolved.
    EXPECT_EQ(QFileInfo(seen.folder).canonicalFilePath(),
              QFileInfo(folder.path()).canonicalFilePath());
}

TEST(QtFileDialog, ForgetsAWindowThatIsGone)
{
    auto window = std::make_unique<QWidget>();
    QtFileDialog dialogs(window.get());
    // The service outlives its window here; the dialog must then open without a parent instead of
    // using the deleted one.
    window.reset();
    const SeenDialog seen =
        whileDialogIsOpen([&] { dialogs.getOpenFileName("Open", "All|*.*", QDir::tempPath()); },
                          [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(seen.parent, nullptr);
}

} // namespace
} // namespace dexil
