/*
 * Drives the main window as a user would, through buttons, menu entries, typed text and the find
 * window, then checks what was asked, what is shown and what the glossary file holds. Answers and
 * file names are queued before the command that uses them up, so a question asked too often or too
 * seldom shows in the message count. The file is read by SQL apart from the window, which tells a
 * stored change from one that is merely shown. Loops close the window and start a new glossary on
 * each pass, so no case inherits the state of the one before.
 */
#include "dialogs/find_window.h"
#include "main_window_fixture.h"
#include "qt_printers.h"
#include "records/record_model.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace dexil;
using namespace dexil::test;

namespace {

const QString SaveQuestion = QStringLiteral("Save the changes to this record?");

// Every command that leaves the shown record first settles what was typed
// into it: Yes saves and goes on, No drops and goes on, Cancel stays.
class UnsavedChangesTest : public MainWindowTest {
protected:
    // Matches both the kind and the exact text, so the exit question and result messages are not
    // counted.
    int questionsAsked() const
    {
        int asked = 0;
        for (const auto& m : messages.messages())
            asked +=
                m.kind == FakeMessageService::Kind::QuestionWithCancel && m.text == SaveQuestion;
        return asked;
    }
    // Flattens the table to "term=note" pairs in rowid order: a with the note "typed" and b
    // without one give "a=typed|b=". The ifnull is needed because joining NULL with || yields
    // NULL, which group_concat skips, so a record without a note would vanish from the result.
    QString stored() const
    {
        return db("SELECT group_concat(ShortDesc || '=' || ifnull(Note830, ''), '|') FROM "
                  "(SELECT * FROM TPNote ORDER BY rowid)");
    }
};

// How a command leaves the shown record, and the term the window shows
// once it went on.
struct Leaving {
    const char* name;
    std::function<void()> leave;
    const char* shownAfter; // "" for a window emptied by New
};

TEST_F(UnsavedChangesTest, EveryWayOfLeavingAnEditedRecordAsksAndFollowsTheAnswer)
{
    // The window starts on a, the first of three records, so Previous wraps to c. First, Open and
    // Import end on a again, where the term cannot prove that the command went on; the question
    // count and the stored text do that.
    const Leaving ways[] = {
        {"Next", [this] { click("cmdNext"); }, "b"},
        {"Previous", [this] { click("cmdPrevious"); }, "c"},
        {"First", [this] { click("cmdFirst"); }, "a"},
        {"Last", [this] { click("cmdLast"); }, "c"},
        {"New", [this] { click("cmdNew"); }, ""},
        {"Open",
         [this] {
             // Open is given the glossary that is already open, so the outcome can be read from
             // the same file and the window restarts at its first record.
             files.queueResult(folder.file("terms.mdb"));
             window->findChild<QAction*>("mnuOpen")->trigger();
         },
         "a"},
        {"Import",
         [this] {
             // The line break inside the definition is stored as a blank, which is why the
             // expected note below is "zed " with a space at its end.
             files.queueResult(folder.write("list.htm", "<DL><DT>z<DD>zed\r\n</DL>\r\n"));
             window->importDefinitionList();
         },
         "a"},
    };
    struct Answering {
        Answer answer;
        const char* storedAfter;
        bool goesOn;
    } answers[] = {
        {Answer::Yes, "a=typed|b=|c=", true},
        {Answer::No, "a=|b=|c=", true},
        {Answer::Cancel, "a=|b=|c=", false},
    };
    for (const Leaving& way : ways) {
        for (const Answering& a : answers) {
            SCOPED_TRACE(std::string(way.name) + " answered " +
                         (a.answer == Answer::Yes  ? "Yes"
                          : a.answer == Answer::No ? "No"
                                                   : "Cancel"));
            closeWindow();
            startWith({"a", "b", "c"});
            // Retypes the term the record already has, so the note is the one real change and the
            // stored term is a whatever the answer.
            typeKeys("txtSDesc", "a");
            type("txtNote", "typed");
            messages.queueAnswer(a.answer);
            way.leave();
            EXPECT_EQ(questionsAsked(), 1);
            if (a.goesOn) {
                // The imported row follows the old ones, and only if the command went on: Import
                // answered Yes gives "a=typed|b=|c=|z=zed ".
                const QString imported =
                    std::string(way.name) == "Import" ? QStringLiteral("|z=zed ") : QString();
                const std::vector<QString> shown = messageTexts();
                EXPECT_EQ(stored(), QString::fromLatin1(a.storedAfter) + imported)
                    << QStringList(shown.begin(), shown.end()).join("\n").toStdString();
                EXPECT_EQ(shownTerm(), way.shownAfter);
            } else {
                EXPECT_EQ(stored(), "a=|b=|c=") << "nothing stored, nothing imported";
                EXPECT_EQ(shownTerm(), "a");
                EXPECT_EQ(text("txtNote"), "typed") << "what was typed stays";
            }
        }
    }
}

TEST_F(UnsavedChangesTest, ANewRecordBeingTypedIsSavedOrDroppedOrKeptAsAnswered)
{
    // The term shown after Next tells where the window stood. Saved, fresh is the third and last
    // record and Next wraps to a. Dropped, the window is back on a, where New was clicked, and
    // Next reaches b. Cancelled, it does not move.
    struct Case {
        Answer answer;
        const char* storedAfter;
        const char* shownAfter;
    } cases[] = {
        {Answer::Yes, "a=|b=|fresh=its text", "a"},
        {Answer::No, "a=|b=", "b"},
        {Answer::Cancel, "a=|b=", "fresh"},
    };
    for (const Case& c : cases) {
        closeWindow();
        startWith({"a", "b"});
        click("cmdNew");
        typeKeys("txtSDesc", "fresh");
        type("txtNote", "its text");
        messages.queueAnswer(c.answer);
        click("cmdNext");
        EXPECT_EQ(questionsAsked(), 1);
        EXPECT_EQ(stored(), c.storedAfter);
        EXPECT_EQ(shownTerm(), c.shownAfter);
        // Saved, the new record is the current one, and Next goes on from it.
        EXPECT_EQ(window->addingNew(), c.answer == Answer::Cancel);
    }
}

TEST_F(UnsavedChangesTest, WithNothingChangedNothingIsAsked)
{
    // The path is a, Next to b, New, then Previous from b to a. The abandoned new record must
    // leave the position at b for this to work.
    startWith({"a", "b"});
    click("cmdNext");
    click("cmdNew");
    click("cmdPrevious"); // a new record with nothing typed is dropped
    EXPECT_EQ(shownTerm(), "a");
    click("cmdLast");
    // Opening the file again goes from b back to a, so the last Next must end on b; had the window
    // stayed on b, it would wrap to a.
    files.queueResult(folder.file("terms.mdb"));
    window->findChild<QAction*>("mnuOpen")->trigger();
    // A change typed and typed back is no change.
    typeKeys("txtCat", "x");
    typeKeys("txtCat", "");
    click("cmdNext");
    // Counts over the whole test, so a question at any of the steps above fails here.
    EXPECT_EQ(questionsAsked(), 0);
    EXPECT_EQ(shownTerm(), "b");
    EXPECT_EQ(stored(), "a=|b=");
}

// Both ways out ask twice, first about leaving and then about the edited record. Cancel at the
// second question keeps the window open even though the first was answered Yes.
TEST_F(UnsavedChangesTest, ExitAndTheCloseBoxAskAfterTheExitQuestion)
{
    struct Case {
        const char* name;
        Answer answer;
        bool ends;
        const char* storedAfter;
    } cases[] = {
        {"Yes", Answer::Yes, true, "a=typed"},
        {"No", Answer::No, true, "a="},
        {"Cancel", Answer::Cancel, false, "a="},
    };
    for (bool byCloseBox : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byCloseBox ? " by the close box" : " by Exit"));
            closeWindow();
            startWith({"a"});
            type("txtNote", "typed");
            // Answers are taken in the order they are queued, so the one for the exit question
            // must come first.
            messages.queueAnswer(Answer::Yes); // Do you really want to exit?
            messages.queueAnswer(c.answer);
            if (byCloseBox)
                EXPECT_EQ(window->close(), c.ends);
            else
                click("cmdExit");
            // Stops here if a question is missing, because the next lines index the first two
            // messages.
            ASSERT_GE(messageTexts().size(), 2u);
            EXPECT_EQ(messageTexts()[0], "Do you really want to exit?");
            EXPECT_EQ(messageTexts()[1], SaveQuestion);
            EXPECT_EQ(ended, c.ends);
            EXPECT_EQ(stored(), c.storedAfter);
            // The typed text can be looked at only when the window has stayed open.
            if (!c.ends) {
                EXPECT_EQ(text("txtNote"), "typed");
            }
        }
    }
}

TEST_F(UnsavedChangesTest, APickInTheFindWindowAsksFirst)
{
    startWith({"apple", "bezel"});
    type("txtNote", "typed");
    window->findChild<QAction*>("mnuFind")->trigger();
    auto* finder = window->findChild<frmFind*>();
    ASSERT_NE(finder, nullptr);
    // The search finishes some time after the window opens, so the test lets events run until it
    // reports done, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([finder] { return finder->searchDone(); }, 5000));
    auto* box = finder->findChild<QLineEdit*>("txtFind");
    box->setFocus();
    QTest::keyClicks(box, "bez");
    // Typing starts a new search; without this second wait, showChosen could act on the results
    // from before "bez" was typed.
    ASSERT_TRUE(QTest::qWaitFor([finder] { return finder->searchDone(); }, 5000));

    messages.queueAnswer(Answer::Cancel);
    finder->showChosen();
    EXPECT_EQ(shownTerm(), "apple");
    EXPECT_EQ(text("txtNote"), "typed");

    // The find window still holds its choice after the Cancel, so the same pick is repeated
    // without typing again. Each pick asks once, which makes two questions in all.
    messages.queueAnswer(Answer::Yes);
    finder->showChosen();
    EXPECT_EQ(shownTerm(), "bezel");
    EXPECT_EQ(questionsAsked(), 2);
    EXPECT_EQ(stored(), "apple=typed|bezel=");
}

// Alt+O is the key of Other notes and of the O (next) button: from a text
// box it goes to Other notes first, so a term typed after it lands there.
TEST_F(UnsavedChangesTest, AltOFromATextBoxGoesToOtherNotesFirstThenToTheOButton)
{
    startWith({"a", "b"});
    auto* term = find<QLineEdit>("txtSDesc");
    auto* notes = find<QPlainTextEdit>("txtLog");
    auto* next = find<QPushButton>("cmdNext");
    term->setFocus();
    // Focus arrives through the event loop, and the key press must start from a text box that
    // really has it.
    ASSERT_TRUE(QTest::qWaitFor([term] { return term->hasFocus(); }));
    QTest::keyClick(term, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(notes->hasFocus()) << QApplication::focusWidget()->objectName().toStdString();
    QTest::keyClicks(notes, " noted");
    // The exact text shows that the O of the shortcut was not typed into the notes.
    EXPECT_EQ(text("txtLog"), " noted");
    EXPECT_EQ(shownTerm(), "a") << "no move";
    QTest::keyClick(notes, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(next->hasFocus());
    // A third press returns to the notes, so the key alternates between the two instead of
    // stopping at the button.
    QTest::keyClick(next, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(notes->hasFocus());
}

using SaveIdentityTest = MainWindowTest;

// A new record that shares its term with an older one is the one shown,
// and edited by the next Save, after it was stored.
TEST_F(SaveIdentityTest, SaveOfANewRecordShowsThatRecordNotAnOlderOneOfTheSameTerm)
{
    // The new apple gets rowid 3 beside the old one at rowid 1. A Save that looked its record up
    // by term would write the note to rowid 1, so the query below lists rowids with the terms.
    startWith({"apple", "bezel"});
    click("cmdNew");
    typeKeys("txtSDesc", "apple");
    click("cmdUpdate");
    EXPECT_EQ(text("lblreccount"), "3 records");
    type("txtNote", "the new one");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT group_concat(rowid || '=' || ShortDesc || ':' || ifnull(Note830, ''), "
                 "'|') FROM (SELECT rowid, * FROM TPNote ORDER BY rowid)"),
              "1=apple:|2=bezel:|3=apple:the new one");
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "apple") << "Next wraps from the new last record to the first";
    // Both records are called apple; the empty note is what proves that the first one is shown.
    EXPECT_EQ(text("txtNote"), "");
}

TEST_F(SaveIdentityTest, SaveInAnEmptyGlossarysEmptyWindowStoresTheTypedRecordAsNew)
{
    startWith({});
    // Set before Save, which derives the expiry date from it: 22 December 2026 plus 30 days is 21
    // January 2027.
    app.settings.DefExpDays = 30;
    typeKeys("txtSDesc", "first");
    type("txtNote", "typed without New");
    click("cmdUpdate");
    EXPECT_TRUE(messageTexts().empty()) << messageTexts().front().toStdString();
    // Joining with || gives NULL if one of the columns is NULL, so this also checks that Save
    // filled all six.
    EXPECT_EQ(db("SELECT ShortDesc || '|' || Note830 || '|' || PubFlag || '|' || NewFlag || '|' "
                 "|| EntryDate || '|' || ExpireDate FROM TPNote"),
              "first|typed without New|0|0|2026-12-22 00:00:00|2027-01-21 00:00:00");
    EXPECT_EQ(text("lblreccount"), "1 records");
    EXPECT_EQ(shownTerm(), "first");
    EXPECT_TRUE(find<QPushButton>("cmdDelete")->isEnabled());
    type("txtNote", "then edited");
    click("cmdUpdate");
    // The count of 1 shows that the second Save edited the stored record and did not add another.
    EXPECT_EQ(db("SELECT count(*) || ' ' || Note830 FROM TPNote"), "1 then edited");
}

// A Delete the file refuses is told, and the window stays on the record,
// which is still in the file and in the count.
class FailedDeleteTest : public MainWindowTest {
protected:
    // Expects a window on b, the second of three records, with no message so far: the first
    // message is then the question about deleting and the second the refusal. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void deleteAndExpectRefusal(const char* reason)
    {
        messages.queueAnswer(Answer::Yes);
        click("cmdDelete");
        ASSERT_EQ(messageTexts().size(), 2u);
        EXPECT_TRUE(messageTexts()[1].startsWith("The record was not deleted.\nError: "))
            << messageTexts()[1].toStdString();
        EXPECT_TRUE(messageTexts()[1].contains(QLatin1String(reason)))
            << messageTexts()[1].toStdString();
        EXPECT_EQ(shownTerm(), "b");
        EXPECT_EQ(text("lblreccount"), "3 records");
    }
};

TEST_F(FailedDeleteTest, AGlossaryReplacedOrRemovedUnderTheWindowIsToldSo)
{
    for (const char* how : {"replaced", "renamed", "deleted"}) {
        SCOPED_TRACE(how);
        closeWindow();
        startWith({"a", "b", "c"});
        click("cmdNext");
        const QString path = folder.file("terms.mdb");
        if (std::string(how) == "replaced") {
            makeGlossary(folder.file("other.mdb"), std::vector<QString>{"x", "y", "z"});
            // The system call is used because QFile::rename will not overwrite an existing file.
            // The path then names another file than the one the window opened.
            ASSERT_EQ(::rename(QFile::encodeName(folder.file("other.mdb")).constData(),
                               QFile::encodeName(path).constData()),
                      0);
        } else if (std::string(how) == "renamed") {
            ASSERT_TRUE(QFile::rename(path, folder.file("moved.mdb")));
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
        deleteAndExpectRefusal("was deleted, renamed or replaced by another program");
        // Save says the same, not that the file is read-only.
        type("txtNote", "typed");
        // The refused Delete has left two messages, so the answer to Save is looked for at the end
        // of the list.
        click("cmdUpdate");
        EXPECT_TRUE(messageTexts().back().startsWith("The record was not saved.\n"));
        EXPECT_TRUE(messageTexts().back().contains("was deleted, renamed or replaced"))
            << messageTexts().back().toStdString();
        // Neither refusal may have touched a file: the replacement still holds x, y, z and the
        // renamed glossary a, b, c. After "deleted" there is no file to read.
        if (std::string(how) == "replaced") {
            EXPECT_EQ(db("SELECT group_concat(ShortDesc, '') FROM TPNote"), "xyz");
        } else if (std::string(how) == "renamed") {
            EXPECT_EQ(querySql(folder.file("moved.mdb"),
                               "SELECT group_concat(ShortDesc, '') FROM TPNote"),
                      "abc");
        }
        QFile::remove(folder.file("moved.mdb"));
    }
}

TEST_F(FailedDeleteTest, AReadOnlyFolderRefusesTheDeletionAndSaysWhy)
{
    // Permission bits do not hold root back, so the deletion would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write in any folder";
    // A folder of its own lets the test take away write permission around the glossary and leave
    // the rest of the temporary folder writable.
    QDir(folder.path()).mkdir("shelf");
    const QString path = folder.file("shelf/terms.mdb");
    makeGlossary(path, std::vector<QString>{"a", "b", "c"});
    // The glossary is not at the usual place, so its path is set as the last file before start,
    // which opens it from there.
    lastFilename(path);
    ASSERT_TRUE(start());
    click("cmdNext");
    // Done after the window has opened the file. The file keeps its own permissions; what is lost
    // is the right to create or remove files beside it.
    QFile::setPermissions(folder.file("shelf"), QFile::ReadOwner | QFile::ExeOwner);
    deleteAndExpectRefusal("Error: ");
    // Given back before the test ends, since the contents of a folder without write permission
    // cannot be removed in the clean-up.
    QFile::setPermissions(folder.file("shelf"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(querySql(path, "SELECT group_concat(ShortDesc, '') FROM TPNote"), "abc");
}

} // namespace
