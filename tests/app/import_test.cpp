/*
 * Calls importDefinitionList directly, not through its menu entry, which the last test shows to be
 * hidden and disabled. Each import test opens a glossary, queues the dialog's result and any
 * answer to a question, runs the import, and then compares the database, the boxes and the frmMsg
 * window. The import lets events run while its wait message is up, which gives a zero timer the
 * chance to look at the window halfway.
 */
#include "dialogs/message_window.h"
#include "main_window_fixture.h"

#include <QAction>
#include <QTimer>

using namespace dexil;

namespace {

class ImportTest : public test::MainWindowTest {
protected:
    frmMsg* messageWindow() const { return window->findChild<frmMsg*>("frmMsg"); }
    // Goes through messageWindow() without a null check, so call it only once the message window
    // exists.
    QPushButton* okButton() const { return messageWindow()->findChild<QPushButton*>("cmdOK"); }
};

TEST_F(ImportTest, CancellingTheDialogChangesNothing)
{
    startWith({"alpha", "beta"});
    // A name is put in beforehand so that the empty name checked below shows that the import
    // cleared it.
    window->openDialog().fileName = folder.file("terms.mdb");
    files.queueCancel();
    window->importDefinitionList();
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0],
              (test::FakeFileDialog::Call{"Import Def'n List",
                                          "HTML (*.htm)|*.htm|Text (*.txt)|*.txt|All|*.*", ""}));
    EXPECT_EQ(window->openDialog().fileName, "");
    EXPECT_EQ(messageWindow(), nullptr);
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
    EXPECT_EQ(text("lblreccount"), "2 records");
    EXPECT_EQ(shownTerm(), "alpha");
}

TEST_F(ImportTest, ImportsShowsTheWaitAndResultMessagesAndTheFirstRecordOfAFreshSet)
{
    startWith({"alpha"});
    click("cmdLast");
    type("txtSDesc", "typed, not saved");
    // Asked about the typed term, the user drops it.
    messages.queueAnswer(Answer::No);
    files.queueResult(folder.write("list.htm", "<DL><DT>Term<DD>Its text\r\n</DL>\r\n"));
    QString waitText;
    // Starts as true so that the EXPECT_FALSE below fails if the timer's function never runs.
    bool okDuringWait = true;
    // Runs while the import lets the wait message paint.
    QTimer::singleShot(0, [&] {
        waitText = messageWindow()->message();
        okDuringWait = okButton()->isEnabled();
    });
    window->importDefinitionList();
    EXPECT_EQ(waitText, "Please wait...");
    EXPECT_FALSE(okDuringWait);
    ASSERT_NE(messageWindow(), nullptr);
    EXPECT_TRUE(messageWindow()->isVisible());
    EXPECT_EQ(messageWindow()->message(), "Imported 1 records.");
    EXPECT_TRUE(okButton()->isEnabled());
    EXPECT_EQ(text("lblreccount"), "2 records");
    EXPECT_EQ(shownTerm(), "alpha");
    // The line end after "Its text" is stored as one space, and the query adds another before
    // NewFlag, hence the two spaces. The entry date is the fake clock's time.
    EXPECT_EQ(db("SELECT ShortDesc || '=' || Note830 || ' ' || NewFlag || ' ' || EntryDate "
                 "FROM TPNote WHERE rowid = 2"),
              "Term=Its text  1 2026-12-22 10:30:00");
    EXPECT_EQ(app.noteSet.recordCount(), 2);
    EXPECT_EQ(app.noteSet.editMode(), RecordSet::EditMode::Editing);
    click("cmdLast");
    EXPECT_EQ(shownTerm(), "Term");
    EXPECT_EQ(text("txtNote"), "Its text ");
}

TEST_F(ImportTest, ReportsSkippedTermsAndUnreadableFilesInTheMessageWindow)
{
    startWith({"alpha"});
    // One character more than the 50 that the term box takes, so this term is skipped and named in
    // the message while "one" is imported.
    const QByteArray longTerm(51, 'x');
    files.queueResult(folder.write("list.htm", "<DT>one<DD>1\n<DT>" + longTerm + "<DD>2\n"));
    window->importDefinitionList();
    EXPECT_TRUE(messageWindow()->message().startsWith("Imported 1 records.\n"));
    EXPECT_TRUE(messageWindow()->message().contains(QString::fromLatin1(longTerm)));
    EXPECT_EQ(text("lblreccount"), "2 records");

    files.queueResult(folder.file("gone.htm"));
    window->importDefinitionList();
    EXPECT_TRUE(messageWindow()->message().startsWith("The file \"gone.htm\" cannot be opened"))
        << messageWindow()->message().toStdString();
    // OK is disabled during the wait, so a failed open has to enable it again just as a finished
    // import does.
    EXPECT_TRUE(okButton()->isEnabled());
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
}

TEST_F(ImportTest, TheMenuEntryStaysHiddenAndDisabled)
{
    startWith({"alpha"});
    auto* entry = window->findChild<QAction*>("mnuImportDL");
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isVisible());
    EXPECT_FALSE(entry->isEnabled());
}

} // namespace
