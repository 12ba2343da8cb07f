/*
 * Clicks through the main window's record commands (moving, New, Save, Delete and Cancel) and
 * compares the boxes, the count label and the rows stored in TPNote. A new record exists only in
 * the boxes until cmdUpdate stores it; window->addingNew() tells that state from editing a stored
 * record. The date tests follow a value from the stored date to the text shown in the default
 * locale and back through Save: a box left alone keeps its stored value, an edited one is read
 * from its text. Most expected dates count from the fixture clock's today, 22 December 2026,
 * unless a test sets another.
 */
#include "main_window_fixture.h"
#include "records/record_model.h"
#include "records/shown_record.h"

#include <QAction>

using namespace dexil;
using namespace dexil::test;

namespace {

using NavigationTest = MainWindowTest;

TEST_F(NavigationTest, TheFourButtonsWrapAroundOnEverySize)
{
    // The clicks of a case build on each other: each expected term is reached from the one before
    // it. With five records, cmdPrevious on a wraps to e, and two cmdNext from d lead over e back
    // to a.
    struct Case {
        std::vector<QString> terms;
        std::vector<std::pair<const char*, QString>> clicks; // button, term shown after it
    } cases[] = {
        {{"a"}, {{"cmdNext", "a"}, {"cmdPrevious", "a"}, {"cmdLast", "a"}, {"cmdFirst", "a"}}},
        {{"a", "b"},
         {{"cmdNext", "b"},
          {"cmdNext", "a"},
          {"cmdPrevious", "b"},
          {"cmdPrevious", "a"},
          {"cmdLast", "b"},
          {"cmdFirst", "a"}}},
        {{"a", "b", "c", "d", "e"},
         {{"cmdPrevious", "e"},
          {"cmdPrevious", "d"},
          {"cmdNext", "e"},
          {"cmdNext", "a"},
          {"cmdNext", "b"},
          {"cmdLast", "e"},
          {"cmdFirst", "a"},
          {"cmdNext", "b"}}},
    };
    for (const Case& c : cases) {
        startWith(c.terms);
        EXPECT_EQ(shownTerm(), c.terms.front());
        for (const auto& [button, expected] : c.clicks) {
            click(button);
            EXPECT_EQ(shownTerm(), expected) << button << " of " << c.terms.size();
            EXPECT_EQ(app.noteSet.editMode(), RecordSet::EditMode::Editing)
                << "the window edits the record it shows";
        }
        // The window goes first, then the two sets, then the database, so that the next startWith
        // begins with nothing open.
        window.reset();
        app.noteSet.close();
        app.noteTable.close();
        app.currentDb.close();
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NavigationTest, AnEmptyGlossaryChangesNothingAndReportsNothing)
{
    startWith({});
    // Text typed into the empty window serves as a marker: had one of the four buttons redrawn the
    // boxes, it would be gone.
    type("txtSDesc", "typed");
    for (const char* button : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        click(button);
    EXPECT_EQ(shownTerm(), "typed");
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(text("lblreccount"), "0 records");
}

using NewAndSaveTest = MainWindowTest;

TEST_F(NewAndSaveTest, NewThenSaveStoresTheRecordWithTodayAndTheExpiryDate)
{
    startWith({"abacus", "bezel"});
    app.settings.DefExpDays = 90;
    click("cmdNew");
    EXPECT_EQ(text("txtSDesc"), "");
    EXPECT_EQ(text("txtEntryDate"), "12/22/2026");
    // 90 days after 22 December 2026: nine days to the end of December, 31 in January, 28 in
    // February, and the 22 left give 22 March 2027.
    EXPECT_EQ(text("txtExpDate"), "3/22/2027");
    EXPECT_TRUE(find<QCheckBox>("chkNew")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("chkPubFlag")->isChecked());
    EXPECT_TRUE(find<QLineEdit>("txtSDesc")->hasFocus());

    type("txtSDesc", "O'Brien's \"cart\"");
    type("txtNote", "a cart");
    type("txtCat", "vehicles");
    click("cmdUpdate");

    EXPECT_EQ(text("lblreccount"), "3 records");
    // Save rewrites the term before storing it: each apostrophe becomes an underscore and the
    // double quotes are dropped. The box shows the stored form afterwards.
    EXPECT_EQ(shownTerm(), "O_Brien_s cart");
    EXPECT_EQ(text("txtEntryDate"), "12/22/2026");
    EXPECT_EQ(text("txtExpDate"), "3/22/2027");
    EXPECT_EQ(db("SELECT ShortDesc || '|' || Note830 || '|' || category || '|' || PubFlag || '|' "
                 "|| NewFlag || '|' || EntryDate || '|' || ExpireDate FROM TPNote WHERE rowid = 3"),
              "O_Brien_s cart|a cart|vehicles|0|1|2026-12-22 00:00:00|2027-03-22 00:00:00");
    EXPECT_FALSE(window->addingNew());
    EXPECT_TRUE(messages.messages().empty());
    // The new record is the third of three, so cmdNext wraps to the first. From any other record
    // it would show something else.
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "abacus") << "the saved record is the current one";
}

TEST_F(NewAndSaveTest, AClearedEntryDateIsReportedAndBecomesToday)
{
    startWith({"abacus"});
    click("cmdNew");
    type("txtSDesc", "fresh");
    // New had filled this box with today. Clearing it counts as an edit, so Save finds no date to
    // read, reports it and falls back to today.
    type("txtEntryDate", "");
    click("cmdUpdate");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Error: 13 "));
    EXPECT_EQ(text("txtEntryDate"), "12/22/2026");
    EXPECT_EQ(db("SELECT EntryDate FROM TPNote WHERE ShortDesc = 'fresh'"), "2026-12-22 00:00:00");

    // Save writes today in the user's short date, day first here, and
    // stores it as the date it wrote.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    // 11 December has a day and a month that can be swapped: the box shows 11/12/2026, and reading
    // that month first would store 12 November.
    clock.setNow(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    click("cmdNew");
    type("txtSDesc", "british");
    type("txtEntryDate", "");
    click("cmdUpdate");
    EXPECT_EQ(text("txtEntryDate"), "11/12/2026");
    EXPECT_EQ(db("SELECT EntryDate FROM TPNote WHERE ShortDesc = 'british'"),
              "2026-12-11 00:00:00");
}

TEST_F(NewAndSaveTest, ASecondSaveEditsTheRecordJustAdded)
{
    startWith({"abacus"});
    click("cmdNew");
    type("txtSDesc", "fresh");
    click("cmdUpdate");
    // The first Save ended the adding, so this one has to update the same row. The count of two
    // below would be three if it added again.
    type("txtNote", "changed later");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'fresh'"), "changed later");
    EXPECT_EQ(text("lblreccount"), "2 records");
}

TEST_F(NewAndSaveTest, RightAfterStartUpSaveActsOnTheFirstRecord)
{
    startWith({"abacus", "bezel"});
    type("txtNote", "beads on rods");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'abacus'"), "beads on rods");
    // Counts over the whole table, to show that bezel was not written as well.
    EXPECT_EQ(db("SELECT count(*) FROM TPNote WHERE Note830 IS NOT NULL"), "1");
}

TEST_F(NewAndSaveTest, EmptyStoredDatesShowEmptyBoxesThatSaveKeepsEmptyUntilTyped)
{
    startWith({"abacus"});
    EXPECT_EQ(text("txtEntryDate"), "");
    EXPECT_EQ(text("txtExpDate"), "");
    // An expiry period is set on purpose: saving a record whose expiry box was left empty must not
    // fill in a derived date.
    app.settings.DefExpDays = 10;
    type("txtNote", "beads");
    click("cmdUpdate");
    EXPECT_TRUE(messageTexts().empty()) << "no date was typed, so none is wrong";
    EXPECT_EQ(db("SELECT Note830 || '|' || quote(EntryDate) || '|' || quote(ExpireDate) FROM "
                 "TPNote"),
              "beads|NULL|NULL");
    EXPECT_EQ(text("txtEntryDate") + "|" + text("txtExpDate"), "|");

    // Typed into and emptied again, a box holds no date: it is reported.
    typeKeys("txtExpDate", "1");
    // The box is empty again, as it was when shown, but it has been edited. That makes the
    // difference: Save no longer keeps the stored NULL but reports the box and stores today plus
    // ten days, 1 January 2027. The entry date, never touched, stays NULL.
    typeKeys("txtExpDate", "");
    click("cmdUpdate");
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_TRUE(messageTexts()[0].startsWith("Error: 13 "));
    EXPECT_EQ(db("SELECT quote(EntryDate) || '|' || quote(ExpireDate) FROM TPNote"),
              "NULL|'2027-01-01 00:00:00'");
    EXPECT_EQ(text("txtEntryDate") + "|" + text("txtExpDate"), "|1/1/2027");
}

TEST_F(NewAndSaveTest, ARefusedSaveSaysSoAndKeepsWhatWasTyped)
{
    startWith({"abacus"});
    // The index makes the database itself refuse a second abacus, so the failure comes from the
    // write and not from a check in the window.
    execSql(folder.file("terms.mdb"), "CREATE UNIQUE INDEX OneEach ON TPNote(ShortDesc)");
    click("cmdNew");
    type("txtSDesc", "abacus");
    type("txtNote", "typed definition");
    click("cmdUpdate");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("The record was not saved.\nError: 3022 "));
    EXPECT_EQ(shownTerm(), "abacus");
    EXPECT_EQ(text("txtNote"), "typed definition");
    // The window is still adding after the refusal. That is why a changed term and a second click
    // on Save are enough to store the record with the note typed before.
    EXPECT_TRUE(window->addingNew());

    type("txtSDesc", "abacus 2");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'abacus 2'"), "typed definition");
    EXPECT_EQ(text("lblreccount"), "2 records");
}

TEST_F(NewAndSaveTest, WithNoGlossaryOpenNewAndSaveReportTheirFailures)
{
    // The profile names a glossary that does not exist in the folder, so the window starts with
    // none open.
    lastFilename("gone.mdb");
    ASSERT_TRUE(start());
    // Start-up may have reported the absent glossary already, so messages are counted from here.
    // More than one has to follow, as New and Save both fail.
    const std::size_t before = messages.messages().size();
    click("cmdNew");
    type("txtSDesc", "orphan");
    click("cmdUpdate");
    EXPECT_GT(messages.messages().size(), before + 1);
    EXPECT_TRUE(messages.messages()[before].text.startsWith("Error: 91 "));
}

TEST_F(NewAndSaveTest, MovingAwayFromAnUnsavedNewRecordLeavesTheShownRecordToEdit)
{
    startWith({"a", "b"});
    click("cmdNew");
    type("txtSDesc", "fresh");
    // Answers the question whether to save the changes. With No the typed record is dropped, and
    // the move goes on from a, the record current before New, to b.
    messages.queueAnswer(Answer::No);
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "b");
    type("txtNote", "edited b");
    // This Save has to edit b. If the window still took itself to be adding, it would store b a
    // second time and the count would be three.
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'b'"), "edited b");
    EXPECT_EQ(messageTexts(), std::vector<QString>{"Save the changes to this record?"})
        << "b's empty dates stay empty without a report";
    EXPECT_EQ(db("SELECT quote(EntryDate) || '|' || quote(ExpireDate) FROM TPNote WHERE "
                 "ShortDesc = 'b'"),
              "NULL|NULL");
}

TEST_F(NewAndSaveTest, ANewRecordIsSavedEvenWhenAnotherWindowMovedTheSet)
{
    startWith({"a", "b"});
    click("cmdNew");
    type("txtSDesc", "fresh");
    // A publishing run moves the set back to the first record behind the window.
    app.noteSet.moveFirst();
    // The set now stands on a, yet the Save must add a record and not write over a. The last query
    // confirms that a's note is still null.
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "3");
    EXPECT_EQ(shownTerm(), "fresh");
    EXPECT_EQ(text("lblreccount"), "3 records");
    EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'a'"), "<null>");
    EXPECT_TRUE(messages.messages().empty());
}

// Save of a new record adds its key to the window's set where a set in the
// table's order lists it, instead of reading every key of the glossary again.
TEST_F(NewAndSaveTest, ASavedNewRecordJoinsTheShownSetWithoutReadingItAgain)
{
    startWith({"a", "b"});
    // Written by another program after the window took its keys.
    execSql(folder.file("terms.mdb"), "INSERT INTO TPNote (ShortDesc) VALUES ('elsewhere')");
    click("cmdNew");
    type("txtSDesc", "fresh");
    click("cmdUpdate");
    // Four rows are stored but the label says three: the row written by the other program is not
    // among the window's keys, and Save does not fetch it.
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "4");
    EXPECT_EQ(shownTerm(), "fresh");
    EXPECT_EQ(text("lblreccount"), "3 records");
    std::vector<QString> walked;
    // The walk starts on fresh, the last in the set, so three steps wrap round and come back to
    // it. Had elsewhere joined the set, it would turn up after b.
    for (int i = 0; i < 3; ++i) {
        click("cmdNext");
        walked.push_back(shownTerm());
    }
    EXPECT_EQ(walked, (std::vector<QString>{"a", "b", "fresh"}));
    EXPECT_TRUE(messages.messages().empty());
}

// Dates the window wrote itself are stored as exactly the dates it meant;
// dates the user typed are read in the user's locale first.
using DateBoxTest = MainWindowTest;

// One run of New and Save: the locale and the day it happens on, the expiry period, the texts New
// has to show, the two dates stored, and the boxes' text after the Save.
struct NewDatesCase {
    const char* name;
    const char* locale;
    QDate today;
    // Narrowed to 16 bits when it is put into the settings, so a row has to stay within -32768 to
    // 32767.
    int defExpDays;
    const char* entryShown;
    const char* expiryShown;
    const char* stored; // EntryDate|ExpireDate
    const char* shownAfterSave;
};

// GoogleTest finds this by its name and argument types and prints the row's name in reports
// instead of the bytes of the struct.
void PrintTo(const NewDatesCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewDatesTest : public MainWindowTest, public ::testing::WithParamInterface<NewDatesCase> {};

TEST_P(NewDatesTest, NewThenSaveStoresTheDatesNewShowed)
{
    const NewDatesCase& c = GetParam();
    // The locale and the clock are set before New is clicked, because New writes today and the
    // expiry date as text in that locale.
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    clock.setNow(QDateTime(c.today, QTime(10, 30)));
    startWith({"abacus"});
    app.settings.DefExpDays = std::int16_t(c.defExpDays);
    click("cmdNew");
    EXPECT_EQ(text("txtEntryDate"), c.entryShown);
    EXPECT_EQ(text("txtExpDate"), c.expiryShown);
    typeKeys("txtSDesc", "fresh");
    click("cmdUpdate");
    EXPECT_TRUE(messages.messages().empty());
    // Both dates are stored at midnight although the clock stands at 10:30: New supplies a date,
    // not a moment.
    EXPECT_EQ(db("SELECT EntryDate || '|' || ExpireDate FROM TPNote WHERE ShortDesc = 'fresh'"),
              c.stored);
    EXPECT_EQ(text("txtEntryDate") + "|" + text("txtExpDate"), c.shownAfterSave);
}

// The name of a row becomes part of the test's name, so it may hold only letters, digits and
// underscores. The first two rows use dates that stay valid when day and month are swapped, which
// would expose a wrong reading order. The others lie decades away: 9999 days after 22 December
// 2026 is 8 May 2054, and with a two-digit year such a date could land in another century.
INSTANTIATE_TEST_SUITE_P(
    Locales, NewDatesTest,
    ::testing::Values(
        NewDatesCase{"DayFirstWithDayAndMonthBothUpTo12", "en_GB", QDate(2026, 12, 11), 90,
                     "11/12/2026", "11/03/2027", "2026-12-11 00:00:00|2027-03-11 00:00:00",
                     "11/12/2026|11/03/2027"},
        NewDatesCase{"DayFirstWithDots", "de_DE", QDate(2027, 4, 5), 30, "05.04.2027", "05.05.2027",
                     "2027-04-05 00:00:00|2027-05-05 00:00:00", "05.04.2027|05.05.2027"},
        NewDatesCase{"FullYearMoreThan20YearsAhead", "en_US", QDate(2026, 12, 22), 9999,
                     "12/22/2026", "5/8/2054", "2026-12-22 00:00:00|2054-05-08 00:00:00",
                     "12/22/2026|5/8/2054"},
        NewDatesCase{"FullYearFarBack", "en_US", QDate(2026, 12, 22), -32768, "12/22/2026",
                     "4/5/1937", "2026-12-22 00:00:00|1937-04-05 00:00:00", "12/22/2026|4/5/1937"},
        NewDatesCase{"FullYearFarBackDayFirst", "de_DE", QDate(2026, 12, 22), -32768, "22.12.2026",
                     "05.04.1937", "2026-12-22 00:00:00|1937-04-05 00:00:00",
                     "22.12.2026|05.04.1937"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DateBoxTest, TypedDatesAreReadInTheUsersLocaleFirstThenAsRecordFormThenIso)
{
    // Each text is tried in the locale's own format first: 5/3/1997 is 5 March in en_GB and 3 May
    // in en_US. 12/31/1999 has no reading in en_GB, since there is no month 31, and falls through
    // to month/day/year. For two-digit years the turn lies between 75, taken as 2075, and 76,
    // which is 50 years off either way and taken as 1976.
    struct Case {
        const char* locale;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"en_GB", "5/3/1997", "1997-03-05 00:00:00"},
        {"en_GB", "05/03/1997", "1997-03-05 00:00:00"},
        {"en_GB", "5/3/97", "1997-03-05 00:00:00"},
        // Not a day-first date, so the record form reads it.
        {"en_GB", "12/31/1999", "1999-12-31 00:00:00"},
        {"en_GB", "1997-03-05 14:30:00", "1997-03-05 14:30:00"},
        {"de_DE", "5.3.1997", "1997-03-05 00:00:00"},
        {"de_DE", "3/5/1997", "1997-03-05 00:00:00"},
        {"en_US", "5/3/1997", "1997-05-03 00:00:00"},
        // A typed two-digit year is the nearest to today (December 2026).
        {"en_US", "5/8/54", "2054-05-08 00:00:00"},
        {"en_US", "12/31/75", "2075-12-31 00:00:00"},
        {"en_US", "1/1/76", "1976-01-01 00:00:00"},
        {"C", "5/3/1997", "1997-05-03 00:00:00"},
        {"C", "5 Mar 1997", "1997-03-05 00:00:00"},
    };
    startWith({"abacus"});
    int n = 0;
    for (const Case& c : cases) {
        // The window stays open while the locale changes, so the boxes have to be read in the
        // locale of the moment, not in one remembered from start-up.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // A term of its own for each case lets the query find the row just saved among those of
        // the earlier cases.
        const QString term = QStringLiteral("typed %1").arg(++n);
        click("cmdNew");
        typeKeys("txtSDesc", term);
        typeKeys("txtEntryDate", QString::fromLatin1(c.typed));
        typeKeys("txtExpDate", QString::fromLatin1(c.typed));
        click("cmdUpdate");
        EXPECT_EQ(db(QStringLiteral("SELECT EntryDate || '|' || ExpireDate FROM TPNote "
                                    "WHERE ShortDesc = '%1'")
                         .arg(term)),
                  QStringLiteral("%1|%1").arg(QString::fromLatin1(c.stored)))
            << c.locale << " " << c.typed;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DateBoxTest, ABoxTheUserEditedIsReadAsTypedEvenWithTheTextTheWindowWrote)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    // The entry date has a time of day, which the box does not show, so it reveals whether Save
    // took the stored value or the text.
    startWithRows({{"abacus", {}, {}, {}, {}, 0, 0, "1997-03-05 14:30:45", "2054-11-12 00:00:00"}});
    EXPECT_EQ(text("txtEntryDate"), "05/03/1997");
    EXPECT_EQ(text("txtExpDate"), "12/11/2054");
    // Typed again as shown, the box holds the date it shows, at midnight:
    // the time of day it did not show is gone with the edit.
    typeKeys("txtEntryDate", "05/03/1997");
    click("cmdUpdate");
    // The two boxes are treated apart: the entry date was retyped and loses 14:30:45, the expiry
    // date was not touched and is written back as stored.
    EXPECT_EQ(db("SELECT EntryDate || '|' || ExpireDate FROM TPNote"),
              "1997-03-05 00:00:00|2054-11-12 00:00:00")
        << "the box left alone keeps its date";
    // The record form is read as a British date: 3 May.
    typeKeys("txtEntryDate", "3/5/1997");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT EntryDate FROM TPNote"), "1997-05-03 00:00:00");
    EXPECT_EQ(text("txtEntryDate"), "03/05/1997");

    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    app.settings.DefExpDays = 9999;
    click("cmdNew");
    // The box holds a date the window derived. Typing over it has to discard that date entirely:
    // 5/8/55 is read for itself and gives 2055.
    EXPECT_EQ(text("txtExpDate"), "5/8/2054");
    typeKeys("txtSDesc", "fresh");
    typeKeys("txtExpDate", "5/8/55");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT ExpireDate FROM TPNote WHERE ShortDesc = 'fresh'"), "2055-05-08 00:00:00");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DateBoxTest, ShowingAndSavingARecordKeepsItsDatesExactlyInEveryLocale)
{
    // Both rows as one string, the dates of a row joined by a bar and the rows by a semicolon, so
    // a single comparison covers the four values.
    const QString stored = QStringLiteral(
        "1997-03-05 14:30:45|2054-11-12 00:00:00;2026-01-02 08:00:00|2080-02-01 23:59:59");
    // The inner query orders the rows by rowid before they are joined; the comparison with a fixed
    // string depends on that order.
    const QString query = QStringLiteral("SELECT group_concat(EntryDate || '|' || ExpireDate, ';') "
                                         "FROM (SELECT * FROM TPNote ORDER BY rowid)");
    startWithRows({{"abacus", {}, {}, {}, {}, 0, 0, "1997-03-05 14:30:45", "2054-11-12 00:00:00"},
                   {"bezel", {}, {}, {}, {}, 0, 0, "2026-01-02 08:00:00", "2080-02-01 23:59:59"}});
    const struct {
        const char* locale;
        const char* first;
        const char* second;
    } cases[] = {
        {"C", "5 Mar 1997|12 Nov 2054", "2 Jan 2026|1 Feb 2080"},
        {"en_US", "3/5/1997|11/12/2054", "1/2/2026|2/1/2080"},
        {"en_GB", "05/03/1997|12/11/2054", "02/01/2026|01/02/2080"},
        {"de_DE", "05.03.1997|12.11.2054", "02.01.2026|01.02.2080"},
    };
    // The rows are not restored between locales. A date shifted or cut short by one Save would
    // therefore stay wrong in every later round.
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Shows the first record again, which rewrites its boxes in the locale just set. Without
        // it they would still hold text in the previous locale.
        click("cmdFirst");
        click("cmdUpdate");
        EXPECT_EQ(text("txtEntryDate") + "|" + text("txtExpDate"), c.first);
        click("cmdNext");
        click("cmdUpdate");
        EXPECT_EQ(text("txtEntryDate") + "|" + text("txtExpDate"), c.second);
        EXPECT_EQ(db(query), stored) << c.locale;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DateBoxTest, TheDerivedExpiryDateIsStoredAsDerived)
{
    startWithRows({{"abacus", {}, {}, {}, {}, 0, 0, "1997-03-05 14:30:45", {}}});
    // Leaving the entry box is what derives the expiry date, and the expiry box is empty at each
    // call here. The focus goes into the entry box first, because a box that does not have the
    // focus cannot lose it.
    const auto leaveEntryDate = [this] {
        find<QLineEdit>("txtEntryDate")->setFocus();
        find<QLineEdit>("txtSDesc")->setFocus();
    };

    // Derived from the stored entry date, in the boxes' format: the date
    // alone, as the box shows it, without the entry date's time of day.
    app.settings.DefExpDays = 90;
    leaveEntryDate();
    // 90 days after 5 March 1997: 26 days to the end of March, 30 in April, 31 in May, and the 3
    // left give 3 June.
    EXPECT_EQ(text("txtExpDate"), "6/3/1997");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT EntryDate || '|' || ExpireDate FROM TPNote WHERE ShortDesc = 'abacus'"),
              "1997-03-05 14:30:45|1997-06-03 00:00:00");

    // Derived from a typed entry date, with the year in full.
    app.settings.DefExpDays = 9999;
    click("cmdNew");
    typeKeys("txtSDesc", "fresh");
    typeKeys("txtEntryDate", "3/1/2040");
    // New has already filled this box with today plus 9999 days. It is emptied so that a date is
    // derived from the typed entry date. An emptied box would be reported at Save, but the derived
    // date fills it before that.
    typeKeys("txtExpDate", "");
    leaveEntryDate();
    EXPECT_EQ(text("txtExpDate"), "7/17/2067");
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT EntryDate || '|' || ExpireDate FROM TPNote WHERE ShortDesc = 'fresh'"),
              "2040-03-01 00:00:00|2067-07-17 00:00:00");
    EXPECT_EQ(text("txtExpDate"), "7/17/2067");

    // Day first: derived from the date the entry box shows, written as the
    // boxes write dates, and stored as written.
    const struct {
        const char* locale;
        const char* entry;
        const char* derived;
    } dayFirst[] = {{"en_GB", "05/03/2027", "04/04/2027"}, {"de_DE", "05.03.2027", "04.04.2027"}};
    // 30 days after 5 March 2027 is 4 April. Had the entry been read month first, as 3 May, the
    // result would be 2 June, so the row also checks the reading of the entry box.
    app.settings.DefExpDays = 30;
    for (const auto& c : dayFirst) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const QString term = QStringLiteral("in %1").arg(QString::fromLatin1(c.locale));
        click("cmdNew");
        typeKeys("txtSDesc", term);
        typeKeys("txtEntryDate", QString::fromLatin1(c.entry));
        typeKeys("txtExpDate", "");
        leaveEntryDate();
        EXPECT_EQ(text("txtExpDate"), c.derived) << c.locale;
        click("cmdUpdate");
        EXPECT_EQ(db(QStringLiteral("SELECT EntryDate || '|' || ExpireDate FROM TPNote WHERE "
                                    "ShortDesc = '%1'")
                         .arg(term)),
                  "2027-03-05 00:00:00|2027-04-04 00:00:00")
            << c.locale;
        // After the Save the boxes must still show what was typed and derived, in the same format
        // with its leading zeros.
        EXPECT_EQ(text("txtEntryDate") + "|" + text("txtExpDate"),
                  QString::fromLatin1(c.entry) + "|" + c.derived);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DateBoxTest, RetypingWhatTheBoxesShowStoresTheDatesTheyShowedInEveryLocale)
{
    // Day and month both up to 12, so either could be read first.
    startWithRows({{"abacus", {}, {}, {}, {}, 0, 0, "2027-04-05 00:00:00", "2027-11-03 00:00:00"}});
    for (const char* locale : {"en_US", "en_GB", "de_DE", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        click("cmdFirst");
        // The text is read from the box and typed over it, so the content is the same but the box
        // counts as edited. Save then has to read the text and cannot fall back on the stored
        // date.
        for (const char* box : {"txtEntryDate", "txtExpDate"})
            typeKeys(box, text(box));
        click("cmdUpdate");
        // Both dates are stored at midnight, because retyping a box loses its time of day and the
        // comparison would fail for that reason alone.
        EXPECT_EQ(db("SELECT EntryDate || '|' || ExpireDate FROM TPNote"),
                  "2027-04-05 00:00:00|2027-11-03 00:00:00")
            << locale;
    }
    EXPECT_TRUE(messageTexts().empty());
}

// One record whose two dates are both `stored`, shown in the window in a
// locale; the keys typed go into both boxes (each text of `typed` over the
// whole box in turn, none: left as shown); Save with no expiry days.
struct DateBoxCase {
    // Also the suffix of the test's name, so it is limited to letters, digits and underscores and
    // has to be unique in the table.
    const char* name;
    const char* locale;
    // A QVariant so that a row can also start without dates: a default QVariant() stands for NULL.
    QVariant stored;
    const char* shown;
    // More than one text tells the state of a box from its history: "6" followed by "" ends empty
    // like an untouched box, but it has been edited.
    std::vector<const char*> typed;
    const char* saved;     // both stored dates after Save, "NULL" for none
    const char* afterSave; // what both boxes show then
    // Expect two messages when this is true, one for each box, and none otherwise.
    bool reported;         // each box reports the conversion error
};

void PrintTo(const DateBoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class DateBoxCasesTest : public MainWindowTest,
                         public ::testing::WithParamInterface<DateBoxCase> {};

TEST_P(DateBoxCasesTest, WhatTheBoxShowsAndWhatSaveStores)
{
    const DateBoxCase& c = GetParam();
    // Set before the window starts, as the first display of the record is already checked in this
    // locale.
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    startWithRows({{"abacus", "a frame", {}, {}, {}, 0, 0, c.stored, c.stored}});
    // With no expiry days, the date that replaces an unreadable expiry date is today itself, the
    // same as for the entry date. One expected value can therefore serve both boxes.
    app.settings.DefExpDays = 0;
    EXPECT_EQ(text("txtEntryDate"), c.shown);
    EXPECT_EQ(text("txtExpDate"), c.shown);
    for (const char* keys : c.typed) {
        typeKeys("txtEntryDate", QString::fromLatin1(keys));
        typeKeys("txtExpDate", QString::fromLatin1(keys));
    }
    click("cmdUpdate");

    const std::vector<QString> reports = messageTexts();
    EXPECT_EQ(reports.size(), c.reported ? 2u : 0u);
    for (const QString& report : reports)
        EXPECT_TRUE(report.startsWith("Error: 13 ")) << report.toStdString();
    const QString saved = QString::fromLatin1(c.saved);
    // In SQL, joining NULL to a text gives NULL, so ifnull turns a missing date into the word NULL
    // first.
    EXPECT_EQ(db("SELECT ifnull(EntryDate, 'NULL') || '|' || ifnull(ExpireDate, 'NULL') FROM "
                 "TPNote"),
              saved + "|" + saved);
    EXPECT_EQ(text("txtEntryDate"), c.afterSave);
    EXPECT_EQ(text("txtExpDate"), c.afterSave);
}

// April 5 runs through the rows because a swap of day and month gives the valid date May 4, which
// would go unnoticed until the stored value is compared. Where a box cannot be read, be it cleared
// or holding "4/5" without a year, both boxes report and 22 December 2026, the clock's today, is
// stored.
INSTANTIATE_TEST_SUITE_P(
    Locales, DateBoxCasesTest,
    ::testing::Values(
        // Shown in the user's short date with the year in full, and saved
        // unchanged: in a day-first locale April 5 stays April 5.
        DateBoxCase{"UsShownAndSavedUnchanged",
                    "en_US",
                    "2027-04-05 00:00:00",
                    "4/5/2027",
                    {},
                    "2027-04-05 00:00:00",
                    "4/5/2027",
                    false},
        DateBoxCase{"GbShownAndSavedUnchanged",
                    "en_GB",
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    {},
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    false},
        DateBoxCase{"DeShownAndSavedUnchanged",
                    "de_DE",
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    {},
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    false},
        DateBoxCase{"GbTimeOfDayKeptWhileLeftAsShown",
                    "en_GB",
                    "2027-04-05 14:30:45",
                    "05/04/2027",
                    {},
                    "2027-04-05 14:30:45",
                    "05/04/2027",
                    false},
        // Typed again exactly as shown: the date shown.
        DateBoxCase{"UsRetypedAsShown",
                    "en_US",
                    "2027-04-05 00:00:00",
                    "4/5/2027",
                    {"4/5/2027"},
                    "2027-04-05 00:00:00",
                    "4/5/2027",
                    false},
        DateBoxCase{"GbRetypedAsShown",
                    "en_GB",
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    {"05/04/2027"},
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    false},
        DateBoxCase{"DeRetypedAsShown",
                    "de_DE",
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    {"05.04.2027"},
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    false},
        DateBoxCase{"GbRetypedWithoutLeadingZeros",
                    "en_GB",
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    {"5/4/2027"},
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    false},
        DateBoxCase{"DeRetypedWithATwoDigitYear",
                    "de_DE",
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    {"5.4.27"},
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    false},
        // The record form where the user's format does not read it, and ISO.
        DateBoxCase{"GbTypedRecordForm",
                    "en_GB",
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    {"12/31/2027"},
                    "2027-12-31 00:00:00",
                    "31/12/2027",
                    false},
        DateBoxCase{"DeTypedRecordForm",
                    "de_DE",
                    "2027-04-05 00:00:00",
                    "05.04.2027",
                    {"4/6/2027"},
                    "2027-04-06 00:00:00",
                    "06.04.2027",
                    false},
        DateBoxCase{"UsTypedIso",
                    "en_US",
                    "2027-04-05 00:00:00",
                    "4/5/2027",
                    {"2027-06-07"},
                    "2027-06-07 00:00:00",
                    "6/7/2027",
                    false},
        DateBoxCase{"GbTypedIsoWithTime",
                    "en_GB",
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    {"2027-06-07 08:09:10"},
                    "2027-06-07 08:09:10",
                    "07/06/2027",
                    false},
        // An empty stored date stays empty, silently, while left empty.
        DateBoxCase{"UsEmptyLeftEmpty", "en_US", QVariant(), "", {}, "NULL", "", false},
        DateBoxCase{"GbEmptyLeftEmpty", "en_GB", QVariant(), "", {}, "NULL", "", false},
        DateBoxCase{"DeEmptyTypedInto",
                    "de_DE",
                    QVariant(),
                    "",
                    {"6.4.2027"},
                    "2027-04-06 00:00:00",
                    "06.04.2027",
                    false},
        // A box the user cleared holds no date: reported, and today is stored.
        DateBoxCase{"GbClearedBox",
                    "en_GB",
                    "2027-04-05 00:00:00",
                    "05/04/2027",
                    {""},
                    "2026-12-22 00:00:00",
                    "22/12/2026",
                    true},
        DateBoxCase{"DeEmptyTypedIntoThenCleared",
                    "de_DE",
                    QVariant(),
                    "",
                    {"6", ""},
                    "2026-12-22 00:00:00",
                    "22.12.2026",
                    true},
        DateBoxCase{"UsNotADate",
                    "en_US",
                    "2027-04-05 00:00:00",
                    "4/5/2027",
                    {"4/5"},
                    "2026-12-22 00:00:00",
                    "12/22/2026",
                    true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DateBoxTest, ADerivedDatePastTheYear9999IsRefusedNotReadInAnotherCentury)
{
    startWith({"abacus"});
    // 9999 days are a little over 27 years, enough to carry an entry date in 9990 past the last
    // four-digit year.
    app.settings.DefExpDays = 9999;
    click("cmdNew");
    typeKeys("txtSDesc", "far");
    typeKeys("txtEntryDate", "12/31/9990");
    typeKeys("txtExpDate", "");
    // The step into the entry box and out again derives the expiry date from the typed entry date,
    // since the expiry box was emptied just before.
    find<QLineEdit>("txtEntryDate")->setFocus();
    find<QLineEdit>("txtSDesc")->setFocus();
    // The derived date is shown with its five-digit year; it is refused only when Save reads the
    // box.
    EXPECT_TRUE(text("txtExpDate").endsWith("/10018")) << text("txtExpDate").toStdString();
    click("cmdUpdate");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Error: 13 "));
    // The replacement counts from today and not from the entry date: 9999 days after 22 December
    // 2026. The entry date itself is readable and is stored as typed.
    EXPECT_EQ(text("txtExpDate"), "5/8/2054");
    EXPECT_EQ(db("SELECT EntryDate || '|' || ExpireDate FROM TPNote WHERE ShortDesc = 'far'"),
              "9990-12-31 00:00:00|2054-05-08 00:00:00");
}

using DeleteTest = MainWindowTest;

TEST_F(DeleteTest, DeletingTheThirdOfFiveShowsTheSecond)
{
    startWith({"a", "b", "c", "d", "e"});
    click("cmdNext");
    click("cmdNext");
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    messages.queueAnswer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(messages.messages().back().text, "Do you really want to delete this record?");
    // After a deletion the record before the deleted one is shown: b for c.
    EXPECT_EQ(shownTerm(), "b");
    EXPECT_EQ(text("lblreccount"), "4 records");
    EXPECT_EQ(db("SELECT group_concat(ShortDesc, '') FROM TPNote"), "abde");
}

TEST_F(DeleteTest, DeletingTheFirstShowsTheLast)
{
    startWith({"a", "b", "c"});
    messages.queueAnswer(Answer::Yes);
    click("cmdDelete");
    // There is no record before the first, so the step back wraps round to the last.
    EXPECT_EQ(shownTerm(), "c");
    // The set has closed up around the gap: cmdNext from c wraps to b, now the first record.
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "b");
}

TEST_F(DeleteTest, DeletingTheOnlyRecordEmptiesTheWindowAndDisablesDeleteAndPrint)
{
    startWith({"only"});
    messages.queueAnswer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(text("lblreccount"), "0 records");
    for (const char* box :
         {"txtSDesc", "txtNote", "txtLog", "txtCat", "txtSubCat", "txtEntryDate", "txtExpDate"})
        EXPECT_EQ(text(box), "") << box;
    EXPECT_FALSE(find<QPushButton>("cmdDelete")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("cmdPrint")->isEnabled());
    // The one message is the question before the deletion. Emptying the window reports nothing
    // more.
    EXPECT_EQ(messages.messages().size(), 1u);

    // New and Save work without a current record, and storing one turns both buttons on again.
    click("cmdNew");
    type("txtSDesc", "back");
    click("cmdUpdate");
    EXPECT_TRUE(find<QPushButton>("cmdDelete")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("cmdPrint")->isEnabled());
    EXPECT_EQ(text("lblreccount"), "1 records");
}

TEST_F(DeleteTest, AnsweringNoDeletesNothing)
{
    startWith({"a", "b"});
    // No answer is queued, and the fake's reply must not count as Yes: the record stays.
    click("cmdDelete");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "2");
    EXPECT_EQ(shownTerm(), "a");
}

TEST_F(DeleteTest, CancelShowsTheStoredValuesAgain)
{
    startWith({"a", "b"});
    type("txtSDesc", "typed over");
    type("txtNote", "typed too");
    click("cmdCancel");
    EXPECT_EQ(shownTerm(), "a");
    EXPECT_EQ(text("txtNote"), "");
}

// New stands for a record that is not stored yet: Delete and Cancel drop it
// and show the record that was current before New; no stored record goes.
TEST_F(DeleteTest, DeleteOrCancelDuringNewDropsOnlyTheNewRecord)
{
    for (const char* command : {"cmdDelete", "cmdCancel"}) {
        SCOPED_TRACE(command);
        // Ends the window of the round before, so that each command starts from a freshly built
        // glossary of three records.
        closeWindow();
        startWith({"a", "b", "c"});
        // New is started from b, the middle record, so that a return to the first or the last
        // record would be noticed.
        click("cmdNext");
        click("cmdNew");
        type("txtSDesc", "typed");
        type("txtNote", "never stored");
        // Only Delete needs this answer. What is left over when Cancel runs is thrown away with
        // the old fake below.
        messages.queueAnswer(Answer::Yes);
        click(command);
        EXPECT_EQ(db("SELECT group_concat(ShortDesc, '') FROM TPNote"), "abc");
        EXPECT_EQ(shownTerm(), "b");
        EXPECT_EQ(text("txtNote"), "");
        EXPECT_FALSE(window->addingNew());

        // The window edits b again: a Save stores nothing new and says nothing.
        type("txtNote", "b's definition");
        type("txtEntryDate", "12/22/2026");
        type("txtExpDate", "12/22/2027");
        messages = FakeMessageService();
        // Shows that the window really is editing b again: a leftover adding state would make this
        // Save store a fourth record.
        click("cmdUpdate");
        EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "3");
        EXPECT_EQ(db("SELECT Note830 FROM TPNote WHERE ShortDesc = 'b'"), "b's definition");
        EXPECT_TRUE(messageTexts().empty());
    }
}

TEST_F(DeleteTest, AnsweringNoDuringNewKeepsTheNewRecordBeingTyped)
{
    startWith({"a", "b"});
    click("cmdNew");
    type("txtSDesc", "typed");
    click("cmdDelete");
    EXPECT_EQ(shownTerm(), "typed");
    EXPECT_TRUE(window->addingNew());
    // The refused Delete left both the text and the adding state alone, so the record can still be
    // stored, as the third.
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT group_concat(ShortDesc, ' ') FROM TPNote"), "a b typed");
}

TEST_F(DeleteTest, CancelDuringNewOnAnEmptyGlossaryLeavesAnEmptyWindowAndStoresNothing)
{
    startWith({});
    click("cmdNew");
    type("txtSDesc", "typed");
    click("cmdCancel");
    for (const char* box :
         {"txtSDesc", "txtNote", "txtLog", "txtCat", "txtSubCat", "txtEntryDate", "txtExpDate"})
        EXPECT_EQ(text(box), "") << box;
    EXPECT_FALSE(window->addingNew());
    // There is neither a new record nor a stored one to edit, so this Save has nothing to write to
    // and must say so without creating a row.
    click("cmdUpdate");
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "0");
    ASSERT_EQ(messageTexts().size(), 1u) << "one message says why, no type mismatches";
    EXPECT_TRUE(messageTexts()[0].startsWith("The record was not saved.\n"));
}

TEST_F(DeleteTest, DeleteAndPrintAreEnabledOnlyWhileTheGlossaryHasARecord)
{
    startWith({});
    EXPECT_FALSE(find<QPushButton>("cmdDelete")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("cmdPrint")->isEnabled());

    // File > Open of a glossary with records enables them; of an empty one
    // disables them again.
    glossary(QStringLiteral("full.mdb"), {"x"});
    // The file dialog takes its result from this queue, so the path has to be there before the
    // menu action is triggered.
    files.queueResult(folder.file("full.mdb"));
    window->findChild<QAction*>("mnuOpen")->trigger();
    EXPECT_TRUE(find<QPushButton>("cmdDelete")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("cmdPrint")->isEnabled());
    glossary(QStringLiteral("empty.mdb"), {});
    files.queueResult(folder.file("empty.mdb"));
    window->findChild<QAction*>("mnuOpen")->trigger();
    EXPECT_FALSE(find<QPushButton>("cmdDelete")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("cmdPrint")->isEnabled());
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(NewAndSaveTest, OpeningAGlossaryEndsANewRecordBeingTyped)
{
    startWith({"a"});
    click("cmdNew");
    type("txtSDesc", "typed");
    // Opening another glossary first asks about the record being typed; No drops it.
    messages.queueAnswer(Answer::No);
    glossary(QStringLiteral("other.mdb"), {"x", "y"});
    files.queueResult(folder.file("other.mdb"));
    window->findChild<QAction*>("mnuOpen")->trigger();
    EXPECT_EQ(shownTerm(), "x");
    EXPECT_FALSE(window->addingNew());
    // If the adding state had survived the opening, this Save would store the shown x as a new
    // record, and the query would find it twice.
    click("cmdUpdate");
    EXPECT_EQ(querySql(folder.file("other.mdb"), "SELECT group_concat(ShortDesc, '') FROM TPNote"),
              "xy")
        << "the shown record was not stored a second time";
}

TEST_F(NewAndSaveTest, ASaveWhenTheShownRecordIsGoneSaysSoAndWritesNothing)
{
    startWith({"a", "b", "c"});
    click("cmdNext");
    type("txtNote", "typed over");
    // Another program deletes b, and another window moves the set and puts
    // it back, as every window that moves the set does.
    execSql(folder.file("terms.mdb"), "DELETE FROM TPNote WHERE ShortDesc = 'b'");
    {
        // Remembers the record the set stands on, so that restore() can go back to it after the
        // move.
        ShownRecordGuard shown(app.noteSet);
        app.noteSet.moveFirst();
        // restore() returns no error although b no longer exists. The loss comes to light only
        // when Save tries to write.
        ASSERT_EQ(shown.restore(), std::nullopt);
    }
    click("cmdUpdate");
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_TRUE(messageTexts()[0].startsWith("The record was not saved.\nError: 3021 "))
        << messageTexts()[0].toStdString();
    // Lists each remaining term with its note. Two empty notes show that the typed text did not
    // end up in a neighbour of the deleted record.
    EXPECT_EQ(db("SELECT group_concat(ShortDesc || '=' || ifnull(Note830, ''), ' ') FROM TPNote"),
              "a= c=");
    EXPECT_EQ(text("txtNote"), "typed over");
}

} // namespace
