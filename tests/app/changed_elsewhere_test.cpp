/*
 * Puts the main window over an SQLite glossary that is changed behind its back, and checks what
 * Save and Delete ask, write and leave on show. The tests bring a record up, alter the table with
 * SQL or a second process, then click and compare the questions, the table and the fields. Answers
 * are queued before the click that raises their question. Row numbers matter throughout: whether
 * the shown record's number is free or taken by another row decides which question comes.
 */
#include "main_window_fixture.h"
#include "qt_printers.h"
#include "records/record_model.h"

#include <QProcess>

using namespace dexil;
using namespace dexil::test;

namespace {

// The save tests compare just this beginning, since the question goes on with what is offered; the
// delete test spells out the whole text.
const QString ChangedQuestion =
    QStringLiteral("Another program changed this record after Dexil showed it.");
const QString DeletedQuestion =
    QStringLiteral("Another program deleted this record after Dexil showed it.");

// The main window over a glossary that another program changes while the
// window shows one of its records. Save and Delete write only over the
// record the window showed, unless the user says otherwise; Enter's answer
// overwrites and deletes nothing.
class ChangedElsewhereTest : public MainWindowTest {
protected:
    // The rows get row numbers 1 to 3 in this order, which the expected strings below rely on.
    // Cherry has to be last for its number to be reused.
    void startOnCherry()
    {
        startWithRows({{"apple", "Round.", {}, "fruit", {}, 0, 0, "2026-01-05", "2099-01-01"},
                       {"banana", "Long.", {}, "fruit", {}, 0, 0, "2026-01-05", "2099-01-01"},
                       {"cherry", "Small.", {}, "fruit", {}, 0, 0, "2026-01-05", "2099-01-01"}});
        click("cmdLast");
        ASSERT_EQ(shownTerm(), "cherry");
    }
    // Another program deletes cherry, the last record, and adds damson,
    // which SQLite gives cherry's freed row number.
    void replaceCherryByDamson()
    {
        // SQLite gives a new row the largest row number plus one: with cherry gone that is 2 + 1 =
        // 3.
        execSql(folder.file("terms.mdb"),
                "DELETE FROM TPNote WHERE ShortDesc = 'cherry'; INSERT INTO TPNote (ShortDesc, "
                "Note830) VALUES ('damson', 'A plum.')");
        // If damson got another number, the window's record would count as deleted, not changed,
        // and the tests would meet the other question.
        ASSERT_EQ(db("SELECT rowid FROM TPNote WHERE ShortDesc = 'damson'"), "3");
    }
    // The table as one string in row order, each row as number=term:note:subcategory, so a row
    // without note and subcategory reads "4=elder::". The ifnull calls are needed because joining
    // NULL gives NULL, and group_concat would leave that row out. The category is not included.
    QString stored() const
    {
        return db("SELECT group_concat(rowid || '=' || ShortDesc || ':' || ifnull(Note830, '') || "
                  "':' || ifnull(subcategory, ''), '|') FROM (SELECT rowid, * FROM TPNote ORDER "
                  "BY rowid)");
    }
    // Searches from the newest message back and passes over Information, so a notice shown after a
    // question does not hide it. Empty when nothing was asked, which fails the startsWith checks.
    QString lastQuestion() const
    {
        for (auto m = messages.messages().rbegin(); m != messages.messages().rend(); ++m) {
            if (m->kind != FakeMessageService::Kind::Information)
                return m->text;
        }
        return QString();
    }
};

TEST_F(ChangedElsewhereTest, SaveOverARecordThatTookAFreedRowNumberAsksAndEachAnswerDoesWhatItSays)
{
    struct Case {
        const char* name;
        Answer answer;
        const char* storedAfter;
        const char* shownAfter;
        const char* noteAfter;
    } cases[] = {
        {"Cancel keeps what was typed and writes nothing", Answer::Cancel,
         "1=apple:Round.:|2=banana:Long.:|3=damson:A plum.:", "cherry", "typed over cherry"},
        {"No shows the record as stored now", Answer::No,
         "1=apple:Round.:|2=banana:Long.:|3=damson:A plum.:", "damson", "A plum."},
        {"Yes writes the window over it", Answer::Yes,
         "1=apple:Round.:|2=banana:Long.:|3=cherry:typed over cherry:", "cherry",
         "typed over cherry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new window and table, because the Yes case rewrites row 3.
        closeWindow();
        startOnCherry();
        replaceCherryByDamson();
        type("txtNote", "typed over cherry");
        messages.queueAnswer(c.answer);
        click("cmdUpdate");
        EXPECT_TRUE(lastQuestion().startsWith(ChangedQuestion)) << lastQuestion().toStdString();
        // One entry means one question was asked, and Cancel is what Enter would give.
        EXPECT_EQ(messages.defaultAnswers(), std::vector<Answer>{Answer::Cancel});
        EXPECT_EQ(stored(), c.storedAfter);
        EXPECT_EQ(shownTerm(), c.shownAfter);
        EXPECT_EQ(text("txtNote"), c.noteAfter);
    }
}

// W1 saves a new definition of apple; W2, still showing the old apple,
// saves a subcategory: W1's definition is not lost behind the user's back.
TEST_F(ChangedElsewhereTest, AnEditSavedByAnotherProgramIsNotOverwrittenWithoutAsking)
{
    startOnCherry();
    click("cmdFirst");
    // The category changes too, so a save that wrote back any old field would show.
    execSql(folder.file("terms.mdb"),
            "UPDATE TPNote SET Note830 = 'Round and crisp.', category = 'pome' WHERE rowid = 1");
    type("txtSubCat", "red");
    // No answer is queued here, and the outcome is that of Cancel: the row stays as the other
    // program left it and "red" stays typed.
    click("cmdUpdate");
    EXPECT_TRUE(lastQuestion().startsWith(ChangedQuestion)) << lastQuestion().toStdString();
    EXPECT_EQ(db("SELECT Note830 || '|' || category || '|' || ifnull(subcategory, '') FROM TPNote "
                 "WHERE rowid = 1"),
              "Round and crisp.|pome|");
    EXPECT_EQ(text("txtSubCat"), "red");

    // Shown afresh, the record saves without a question.
    messages.queueAnswer(Answer::No);
    // No loads the stored row and drops the typed "red", so it is typed again below.
    click("cmdUpdate");
    EXPECT_EQ(text("txtNote"), "Round and crisp.");
    type("txtSubCat", "red");
    // An unchanged count shows that the second save raised no message of any kind.
    const std::size_t asked = messages.messages().size();
    click("cmdUpdate");
    EXPECT_EQ(messages.messages().size(), asked);
    EXPECT_EQ(db("SELECT Note830 || '|' || category || '|' || subcategory FROM TPNote WHERE "
                 "rowid = 1"),
              "Round and crisp.|pome|red");
}

// Banana is the middle row, so its number 2 stays free: the next new row gets 3 + 1 = 4. That
// makes this the deleted case, and Yes stores banana as row 4.
TEST_F(ChangedElsewhereTest, SaveOfARecordAnotherProgramDeletedOffersToStoreItAsNew)
{
    struct Case {
        const char* name;
        Answer answer;
        const char* storedAfter;
        const char* shownAfter;
    } cases[] = {
        {"Cancel keeps it in the window", Answer::Cancel,
         "1=apple:Round.:|3=cherry:Small.:", "banana"},
        {"No drops it and shows the next", Answer::No,
         "1=apple:Round.:|3=cherry:Small.:", "cherry"},
        {"Yes stores it as a new record", Answer::Yes,
         "1=apple:Round.:|3=cherry:Small.:|4=banana:Long and yellow.:", "banana"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        startOnCherry();
        click("cmdPrevious");
        execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'banana'");
        type("txtNote", "Long and yellow.");
        messages.queueAnswer(c.answer);
        click("cmdUpdate");
        EXPECT_TRUE(lastQuestion().startsWith(DeletedQuestion)) << lastQuestion().toStdString();
        EXPECT_EQ(messages.defaultAnswers(), std::vector<Answer>{Answer::Cancel});
        EXPECT_EQ(stored(), c.storedAfter);
        EXPECT_EQ(shownTerm(), c.shownAfter);
    }
}

// A second process adds a record under the row number of the one the
// window shows, which a third deleted: Delete asks, and No deletes nothing.
TEST_F(ChangedElsewhereTest, DeleteOfARecordWhoseRowNumberWentToAnImportedOneAsksFirst)
{
    startOnCherry();
    execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'cherry'");
    const QString list = folder.write("list.htm", "<DL><DT>damson<DD>A plum.\r\n</DL>\r\n");
    QProcess cli;
    cli.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"),
              {"import", "--db", folder.file("terms.mdb"), "--in", list});
    // The import must have ended before Delete is clicked, or row 3 might still be empty.
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    ASSERT_EQ(db("SELECT rowid FROM TPNote WHERE ShortDesc = 'damson'"), "3");

    messages.queueAnswer(Answer::Yes); // Do you really want to delete this record?
    // Delete raises two questions here. The queued Yes goes to the first; the second finds no
    // answer queued, and the row stays.
    click("cmdDelete");
    EXPECT_EQ(lastQuestion(), "Another program changed this record after Dexil showed it. "
                              "Delete it as it is stored now?");
    // The line break after "A plum." in the list is stored as a space, hence the blank before the
    // colon.
    EXPECT_EQ(stored(), "1=apple:Round.:|2=banana:Long.:|3=damson:A plum. :");
    EXPECT_EQ(shownTerm(), "cherry");

    // One Yes for the usual confirmation and one for the question about the changed record.
    messages.queueAnswer(Answer::Yes);
    messages.queueAnswer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(stored(), "1=apple:Round.:|2=banana:Long.:") << "deleted as the user said";
}

TEST_F(ChangedElsewhereTest, ARecordNobodyElseChangedSavesAndDeletesWithoutAQuestion)
{
    startOnCherry();
    // Another program changes another record, and adds one.
    execSql(folder.file("terms.mdb"), "UPDATE TPNote SET Note830 = 'x' WHERE rowid = 1; "
                                      "INSERT INTO TPNote (ShortDesc) VALUES ('elder')");
    type("txtNote", "Small and red.");
    click("cmdUpdate");
    // A second save in a row checks that the window takes its own first save as the record's new
    // state; compared with the older one, it would ask.
    type("txtNote", "Small, red and sweet.");
    click("cmdUpdate");
    // Moving to banana asks nothing, so this answer is still waiting when Delete needs it.
    messages.queueAnswer(Answer::Yes);
    click("cmdPrevious");
    click("cmdDelete");
    EXPECT_EQ(messageTexts(), std::vector<QString>{"Do you really want to delete this record?"});
    // Apple keeps the other program's "x", and banana's number 2 is left as a gap.
    EXPECT_EQ(stored(), "1=apple:x:|3=cherry:Small, red and sweet.:|4=elder::");
}

} // namespace
