/*
 * Runs three actions that write a file, one table row each, and moves the current folder away just
 * before the write. The loop then checks the one message shown, the file in the program folder and
 * an empty other folder, and goes back to the first folder so that the next row starts from there.
 */
#include "dialog_fixture.h"
#include "dialogs/create_dialog.h"
#include "publish/publish_dialog.h"

#include <QLineEdit>
#include <functional>

using namespace dexil;
using namespace dexil::test;

namespace {

// The files the windows make by a name without a folder go to the program
// folder, whatever the current folder has become.
class ProgramFolderFilesTest : public DialogTest {
protected:
    void goElsewhere() { QDir::setCurrent(elsewhere.path()); }
    QStringList elsewhereFiles() const
    {
        // Hidden files count too, and the dot entries are left out because with them the list
        // would not come out empty.
        return QDir(elsewhere.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempFolder elsewhere;
};

TEST_F(ProgramFolderFilesTest, ThePrintFileTheNewGlossaryAndThePageAreMadeInTheProgramFolder)
{
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message;
        const char* file;
    } cases[] = {
        {"print file",
         [this] {
             app.settings.PrintToFile = 1;
             app.settings.PrintFilename = QStringLiteral("dexil.prt");
             goElsewhere();
             click("cmdPrint");
         },
         "Document is done printing to file.", "dexil.prt"},
        {"new glossary",
         [this] {
             frmCreate* dialog = openFromMenu<frmCreate>("mnuCreate");
             // A failed ASSERT here leaves the lambda only, so the loop still runs its checks for
             // this row.
             ASSERT_TRUE(dialog);
             goElsewhere();
             in<QLineEdit>(dialog, "txtNewName")->setText(QStringLiteral("gloss"));
             press(dialog, "cmdOK");
         },
         "Done creating file gloss", "gloss.mdb"},
        {"published page",
         [this] {
             frmPublish* dialog = openFromMenu<frmPublish>("mnuPublish");
             ASSERT_TRUE(dialog);
             EXPECT_EQ(in<QLineEdit>(dialog, "txtPubFilename")->text(), "terms.htm");
             goElsewhere();
             press(dialog, "cmdOK");
         },
         // The record holds a term only: no don't-publish flag.
         "Done writing HTML file.\n\nRecords published: 0 of 1\nLeft out: 1\n"
         "  marked don't publish: 0\n  expired: 0\n"
         "  never reviewed (no don't-publish flag): 1\n  no expiry date: 0",
         "terms.htm"},
    };
    glossary(QStringLiteral("dx-tpl.mdb"), {"from the template"});
    startWith({"abacus"});
    for (const auto& c : cases) {
        // A new service for each row, as messageTexts() is compared with a list of exactly one
        // message.
        messages = FakeMessageService();
        c.make();
        EXPECT_EQ(messageTexts(), std::vector<QString>{QString::fromLatin1(c.message)}) << c.what;
        EXPECT_TRUE(QFileInfo(folder.file(c.file)).isFile()) << c.what;
        EXPECT_TRUE(elsewhereFiles().isEmpty()) << c.what;
        QDir::setCurrent(folder.path());
    }
    // The template holds a record of its own, so equal bytes show a copy of dx-tpl.mdb and not a
    // glossary built from nothing.
    EXPECT_EQ(TempFolder::read(folder.file("gloss.mdb")),
              TempFolder::read(folder.file("dx-tpl.mdb")));
}

} // namespace
