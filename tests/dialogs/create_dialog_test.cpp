/*
 * Drives the dialog that copies the template database under a typed name, and judges it from
 * outside: by the messages told, the folder's file list and the bytes of the files. Tests put a
 * template and an open glossary in a folder, or open the template itself, then reach the dialog
 * through the main window's menu and press its buttons. The fixture keeps the opened dialog in one
 * shared pointer, so open() has to succeed before a name is typed or closing is awaited. Several
 * tests end with an edit or a look at the main window, as the copying must not disturb its
 * glossary.
 */
#include "dialog_fixture.h"
#include "dialogs/create_dialog.h"
#include "file_size_limit.h"
#include "platform/widgets/twips.h"
#include "qt_printers.h"

#include <QLabel>
#include <QLineEdit>

using namespace dexil;
using namespace dexil::test;

namespace {

class CreateDialogTest : public DialogTest {
protected:
    // A template with one record beside the open glossary "terms.mdb".
    void startWithTemplate()
    {
        // The template's one record is in neither of the open glossary's two, so a copy taken from
        // the wrong file fails the byte comparison.
        glossary("dx-tpl.mdb", {"from the template"});
        startWith({"abacus", "bezel"});
    }
    // Null when no dialog came up. Callers assert on it, because name() looks inside the dialog
    // without checking the pointer.
    frmCreate* open()
    {
        dialog = openFromMenu<frmCreate>("mnuCreate");
        return dialog;
    }
    QLineEdit* name() const { return in<QLineEdit>(dialog, "txtNewName"); }
    // Adds to what the box holds already; it does not clear it first.
    void typeName(const QString& text)
    {
        name()->setFocus();
        QTest::keyClicks(name(), text);
    }
    // Waits instead of looking once, since the window may be deleted only when events are
    // processed.
    bool closed() { return unloaded(dialog); }
    QByteArray bytes(const QString& file) const { return TempFolder::read(folder.file(file)); }
    // Hidden files are listed too, so a leftover under a dotted name shows. Sorting by name lets
    // two lists be compared directly.
    QStringList files() const
    {
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Becomes null by itself when the dialog is deleted, which is what closed() and the isNull()
    // checks rely on.
    QPointer<frmCreate> dialog;
};

TEST_F(CreateDialogTest, ItOpensEmptyWithItsControlsAsDesigned)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    EXPECT_EQ(dialog->windowTitle(), "Create new database file");
    EXPECT_EQ(name()->text(), "");
    EXPECT_EQ(dialog->focusWidget(), name());
    // The design is in twips, 1440 to the inch: at 96 dpi, 5310 by 1470 is 354 by 98 pixels.
    EXPECT_EQ(dialog->geometry(), twipsRect(*dialog, 1995, 1695, 5310, 1470));
    auto* label = in<QLabel>(dialog, "Label1");
    EXPECT_EQ(label->text(), "&Enter new name of file to create:");
    EXPECT_EQ(label->buddy(), name());
    EXPECT_EQ(name()->geometry(), twipsRect(*dialog, 3300, 225, 1740, 390));
    EXPECT_EQ(in<QPushButton>(dialog, "cmdOK")->text(), "&Ok");
    EXPECT_TRUE(in<QPushButton>(dialog, "cmdOK")->isDefault());
    EXPECT_EQ(in<QPushButton>(dialog, "cmdCancel")->text(), "&Cancel");
    EXPECT_EQ(in<QPushButton>(dialog, "cmdCancel")->geometry(),
              twipsRect(*dialog, 4275, 900, 750, 390));
}

TEST_F(CreateDialogTest, ANameMakesAnExactCopyOfTheTemplateAndSaysSo)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    typeName("gloss");
    press(dialog, "cmdOK");
    EXPECT_EQ(messageTexts(), (std::vector<QString>{"Done creating file gloss"}));
    EXPECT_TRUE(closed());
    EXPECT_EQ(bytes("gloss.mdb"), bytes("dx-tpl.mdb"));
    EXPECT_EQ(files(), (QStringList{"dexil.ini", "dx-tpl.mdb", "gloss.mdb", "terms.mdb"}))
        << "no lock file without the template's";
    // The main window goes on with its own glossary.
    EXPECT_EQ(app.currentFile, "terms.mdb");
    EXPECT_EQ(shownTerm(), "abacus");
    // The copy holds one record, so a count of 1 here would mean the window had moved over to it.
    EXPECT_EQ(app.noteSet.recordCount(), 2);
}

TEST_F(CreateDialogTest, TheTemplatesLockFileIsCopiedToo)
{
    startWithTemplate();
    // The length is given because of the zero byte: 4 + 1 + 5 = 10. Without it the array would end
    // after "lock", and a copy cut at the zero would pass.
    folder.write("dx-tpl.ldb", QByteArray("lock\0bytes", 10));
    ASSERT_TRUE(open());
    typeName("gloss");
    press(dialog, "cmdOK");
    EXPECT_TRUE(closed());
    EXPECT_EQ(bytes("gloss.ldb"), QByteArray("lock\0bytes", 10));
    EXPECT_EQ(bytes("gloss.mdb"), bytes("dx-tpl.mdb"));
}

TEST_F(CreateDialogTest, ANinthCharacterCannotBeTyped)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    typeName("abcdefghi");
    EXPECT_EQ(name()->text(), "abcdefgh");
}

TEST_F(CreateDialogTest, EightCharactersOfAnyScriptFitAndNameTheCopy)
{
    // Mathematical bold letters, each two UTF-16 units but one character.
    const QString letters = QString::fromUtf8("\U0001D400\U0001D401\U0001D402\U0001D403"
                                              "\U0001D404\U0001D405\U0001D406\U0001D407");
    startWithTemplate();
    ASSERT_TRUE(open());
    // insert() is used since keyClicks() sends Latin-1 characters only. The eight letters are 16
    // UTF-16 units, so a limit counted in units would stop after four of them; the ninth letter
    // must be dropped whole.
    name()->setFocus();
    name()->insert(letters + QString::fromUtf8("\U0001D408"));
    EXPECT_EQ(name()->text(), letters);
    press(dialog, "cmdOK");
    EXPECT_EQ(messageTexts(), (std::vector<QString>{"Done creating file " + letters}));
    EXPECT_EQ(bytes(letters + ".mdb"), bytes("dx-tpl.mdb"));
}

TEST_F(CreateDialogTest, AnEmptyNameAsksForOneAndTheDialogStays)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    press(dialog, "cmdOK");
    EXPECT_EQ(messageTexts(),
              (std::vector<QString>{"You need a filename, up to 30 characters first."}));
    EXPECT_FALSE(dialog.isNull());
    typeName("gloss");
    press(dialog, "cmdOK");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(QFile::exists(folder.file("gloss.mdb")));
}

TEST_F(CreateDialogTest, EnterActsAsOkAndEscapeAsCancel)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    typeName("gloss");
    QTest::keyClick(name(), Qt::Key_Return);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(QFile::exists(folder.file("gloss.mdb")));

    // closed() has seen the first dialog go, so this is a new one and not the old one brought
    // forward.
    ASSERT_TRUE(open());
    EXPECT_EQ(name()->text(), "") << "each opening starts empty";
    typeName("other");
    QTest::keyClick(name(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(QFile::exists(folder.file("other.mdb")));
}

TEST_F(CreateDialogTest, TheCloseBoxCreatesNothing)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    typeName("gloss");
    dialog->close();
    EXPECT_TRUE(closed());
    EXPECT_FALSE(QFile::exists(folder.file("gloss.mdb")));
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(CreateDialogTest, WithTheTemplateItselfOpenTheCopyHoldsTheRecordsAddedToIt)
{
    glossary("dx-tpl.mdb", {});
    // Opened on purpose: the last glossary the settings name.
    lastFilename("dx-tpl.mdb");
    ASSERT_TRUE(start());
    ASSERT_EQ(app.currentFile, "dx-tpl.mdb");
    click("cmdNew");
    type("txtSDesc", "added");
    click("cmdUpdate");
    // The record must be in the file itself before the copy is made, or the checks below would
    // prove nothing about it.
    ASSERT_EQ(querySql(folder.file("dx-tpl.mdb"), "SELECT ShortDesc FROM TPNote"), "added");

    ASSERT_TRUE(open());
    typeName("gloss");
    press(dialog, "cmdOK");
    EXPECT_TRUE(closed());
    // Equal bytes alone do not show that the record came along, so the copy is queried as well.
    EXPECT_EQ(bytes("gloss.mdb"), bytes("dx-tpl.mdb"));
    EXPECT_EQ(querySql(folder.file("gloss.mdb"), "SELECT ShortDesc FROM TPNote"), "added");
    // The main window still works on the template.
    type("txtNote", "changed after the copy");
    click("cmdUpdate");
    EXPECT_EQ(querySql(folder.file("dx-tpl.mdb"), "SELECT Note830 FROM TPNote"),
              "changed after the copy");
}

TEST_F(CreateDialogTest, RefusedNamesAndAMissingTemplateAreToldAndMakeNothing)
{
    startWithTemplate();
    const struct {
        const char* typed;
        const char* told;
    } cases[] = {
        {"a/b", "cannot hold the character /"},  {"..\\up", "cannot hold the character \\"},
        {"a:b", "cannot hold the character :"},  {"..", "cannot hold \"..\""},
        {" gloss", "begin or end with a blank"}, {"dx-tpl", "the template itself"},
    };
    const QStringList before = files();
    for (const auto& c : cases) {
        ASSERT_TRUE(open());
        typeName(c.typed);
        press(dialog, "cmdOK");
        // Guards back() on an empty list. Messages pile up over the loop, but the expected texts
        // all differ, so one left from an earlier case cannot pass for this one.
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_TRUE(messageTexts().back().contains(c.told))
            << c.typed << ": " << messageTexts().back().toStdString();
        EXPECT_FALSE(dialog.isNull()) << c.typed;
        EXPECT_EQ(files(), before) << c.typed;
        // A dialog left open would only come forward at the next open(), with the refused name
        // still in its box.
        dialog->close();
        EXPECT_TRUE(closed());
    }

    QFile::remove(folder.file("dx-tpl.mdb"));
    ASSERT_TRUE(open());
    typeName("gloss");
    press(dialog, "cmdOK");
    EXPECT_TRUE(messageTexts().back().startsWith("The template database"))
        << messageTexts().back().toStdString();
    EXPECT_TRUE(messageTexts().back().contains("dx-tpl.mdb"));
    EXPECT_FALSE(QFile::exists(folder.file("gloss.mdb")));
    EXPECT_FALSE(dialog.isNull());
}

TEST_F(CreateDialogTest, AnExistingFileIsReplacedOnlyAfterAYes)
{
    startWithTemplate();
    folder.write("gloss.mdb", "an older file");
    ASSERT_TRUE(open());
    typeName("gloss");
    // No answer is queued for this press, and what follows is the outcome of a No.
    press(dialog, "cmdOK");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, FakeMessageService::Kind::Question);
    EXPECT_EQ(messages.messages()[0].text,
              QStringLiteral("The file \"%1\" exists already. Do you want to replace it?")
                  .arg(QDir::toNativeSeparators(folder.file("gloss.mdb"))));
    EXPECT_EQ(bytes("gloss.mdb"), "an older file");
    EXPECT_FALSE(dialog.isNull()) << "No leaves the dialog open for another name";

    // Queued before the press, because the question is asked and answered within it. The name is
    // still in the box.
    messages.queueAnswer(Answer::Yes);
    press(dialog, "cmdOK");
    EXPECT_EQ(messageTexts().back(), "Done creating file gloss");
    EXPECT_TRUE(closed());
    EXPECT_EQ(bytes("gloss.mdb"), bytes("dx-tpl.mdb"));
}

TEST_F(CreateDialogTest, TheOpenDatabaseIsNeverReplaced)
{
    startWithTemplate();
    const QByteArray open_ = bytes("terms.mdb");
    ASSERT_TRUE(open());
    typeName("terms");
    // Should the question be asked after all, this Yes would let the replacement go ahead and the
    // checks below would catch it.
    messages.queueAnswer(Answer::Yes);
    press(dialog, "cmdOK");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, FakeMessageService::Kind::Information)
        << "not even asked";
    EXPECT_TRUE(messageTexts().back().contains("the database Dexil has open"));
    EXPECT_EQ(bytes("terms.mdb"), open_);
    EXPECT_FALSE(dialog.isNull());
    // The open glossary still works.
    type("txtNote", "still saved");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'abacus'"), "still saved");
}

TEST_F(CreateDialogTest, ACopyThatFailsMidwayLeavesNoFileBehind)
{
    // Each term has at least 34 characters, some 68,000 in all, so the template is well over the
    // 32 KiB limit set below and the copy breaks off partway.
    std::vector<QString> terms;
    for (int i = 0; i < 2000; ++i)
        terms.push_back(QStringLiteral("template term %1 with a longer text").arg(i));
    glossary("dx-tpl.mdb", terms);
    startWith({"abacus"});
    ASSERT_TRUE(open());
    typeName("gloss");
    const QStringList before = files();
    {
        // The limit lasts for this block only; it has to be gone before the second press, which
        // must succeed with the same name.
        const FileSizeLimit limit(32 * 1024);
        press(dialog, "cmdOK");
    }
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messageTexts()[0].contains("neither created nor changed"))
        << messageTexts()[0].toStdString();
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(dialog.isNull());

    press(dialog, "cmdOK");
    EXPECT_TRUE(closed()) << "once the disk has room";
    EXPECT_EQ(bytes("gloss.mdb"), bytes("dx-tpl.mdb"));
}

TEST_F(CreateDialogTest, ASecondNewCommandBringsTheOpenDialogForward)
{
    startWithTemplate();
    ASSERT_TRUE(open());
    frmCreate* first = dialog;
    typeName("gl");
    // The main window is made active first, so that open(), which waits for the dialog to be
    // active, shows that the command really brought it forward.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }));
    ASSERT_TRUE(open());
    // The same object with its half-typed name: the dialog was neither replaced nor reset.
    EXPECT_EQ(dialog.data(), first);
    EXPECT_EQ(name()->text(), "gl");
}

} // namespace
