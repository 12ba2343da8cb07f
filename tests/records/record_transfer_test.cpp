/*
 * Checks both ways between a record set and the record window: showRecord fills the boxes from the
 * current record, and storeRecord writes them back into an edit that the test opens with startEdit
 * and ends with commit. Dates are the hard part, because a box shows neither the time of day nor
 * always the century. The view therefore remembers the date behind the text it wrote, and reads
 * the box as typed once that memory no longer applies. The tests switch the default locale to
 * cover both paths, and read the stored result with separate SQL.
 */
#include "fake_message_service.h"
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "records/record_transfer.h"
#include "temp_folder.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <map>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// Keeps the window's boxes and checks in maps that tests can read and set. The memory of written
// dates is not kept here but comes with RecordView, so a test that fills `boxes` directly goes
// round it.
class FakeRecordView final : public RecordView {
public:
    QString boxText(RecordBox box) const override
    {
        // A box that was never set reads as empty, and asking for it adds no entry to the map.
        auto found = boxes.find(box);
        return found == boxes.end() ? QString() : found->second;
    }
    void setBoxText(RecordBox box, const QString& text) override { boxes[box] = text; }
    // at() throws for a check that is not in the map, so both are entered from the start, and a
    // test that replaces the map has to give both.
    int checkValue(RecordCheck check) const override { return checks.at(check); }
    void setCheckValue(RecordCheck check, int value) override { checks[check] = value; }

    std::map<RecordBox, QString> boxes;
    std::map<RecordCheck, int> checks{{RecordCheck::PubFlag, Unchecked},
                                      {RecordCheck::New, Unchecked}};
};

class RecordTransferTest : public ::testing::Test {
protected:
    // Undoes useLocale, whose effect is process-wide, even when an assertion ends a test early.
    ~RecordTransferTest() override { QLocale::setDefault(QLocale::system()); }
    static void useLocale(const char* name)
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    QString storedDates() const
    {
        // Fits only rows where both dates are stored: in SQL, NULL joined to a text is NULL, and
        // group_concat leaves such a row out.
        return test::querySql(path, "SELECT group_concat(EntryDate || '|' || ExpireDate, ';') "
                                    "FROM (SELECT * FROM TPNote ORDER BY rowid)");
    }

    void open(const std::vector<RawRecord>& rows)
    {
        test::makeGlossary(path, rows);
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
    }
    test::TempFolder folder;
    QString path = folder.file("t.mdb");
    // Declared after the folder and before the set, so destruction closes the set first, then the
    // database, and removes the folder last.
    Database db;
    RecordSet set;
    FakeRecordView view;
    test::FakeMessageService messages;
};

TEST_F(RecordTransferTest, ShowRecordFillsEveryFieldWithDatesInTheBoxFormat)
{
    useLocale("en_US");
    open({{"abacus", "a frame", "notes", "tools", "old", 1, 0, "1997-03-05 10:00:00",
           "2001-01-05"}});
    showRecord(set, view, messages);
    EXPECT_EQ(view.boxes[RecordBox::SDesc], "abacus");
    EXPECT_EQ(view.boxes[RecordBox::Note], "a frame");
    EXPECT_EQ(view.boxes[RecordBox::Log], "notes");
    EXPECT_EQ(view.boxes[RecordBox::Cat], "tools");
    EXPECT_EQ(view.boxes[RecordBox::SubCat], "old");
    EXPECT_EQ(view.checks[RecordCheck::PubFlag], Checked);
    EXPECT_EQ(view.checks[RecordCheck::New], Unchecked);
    // The stored time, 10:00, is not shown; the box has the date alone.
    EXPECT_EQ(view.boxes[RecordBox::EntryDate], "3/5/1997");
    EXPECT_EQ(view.boxes[RecordBox::ExpDate], "1/5/2001");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, EmptyFieldsShowEmptyBoxesSilently)
{
    // One row with every field null. This is not the same as open({}), which makes a glossary
    // without rows, where showRecord would leave the stale values standing.
    open({{}});
    view.boxes[RecordBox::EntryDate] = "stale";
    view.boxes[RecordBox::ExpDate] = "stale";
    view.checks[RecordCheck::PubFlag] = Checked;
    showRecord(set, view, messages);
    for (auto& [box, text] : view.boxes)
        EXPECT_EQ(text, "") << int(box);
    EXPECT_EQ(view.checks[RecordCheck::PubFlag], Unchecked);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, AnUnreadableFieldIsReportedAndTheOthersStillShow)
{
    useLocale("de_DE");
    // Two fields cannot be read, the flag "maybe" and the date "next tuesday". Each gives its own
    // message, in that order, and the fields after them are still shown.
    open({{"odd", "text", {}, {}, {}, "maybe", 1, "next tuesday", "2001-01-05"}});
    showRecord(set, view, messages);
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_TRUE(messages.messages()[0].text.startsWith("Error: 13 "));
    EXPECT_TRUE(messages.messages()[0].text.contains("\nKey: odd\n"));
    EXPECT_TRUE(messages.messages()[1].text.contains("next tuesday"));
    EXPECT_EQ(view.boxes[RecordBox::EntryDate], "");
    EXPECT_EQ(view.boxes[RecordBox::ExpDate], "05.01.2001");
    EXPECT_EQ(view.checks[RecordCheck::New], Checked);

    // The box of the unreadable date is read as typed: empty, no date.
    set.startEdit();
    try {
        storeRecord(set, view, QDate(2026, 12, 22));
        ADD_FAILURE() << "an empty box left for an unreadable date was stored";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
    }
    EXPECT_EQ(view.boxes[RecordBox::Note], "text");
}

TEST_F(RecordTransferTest, WithoutACurrentRecordNothingChanges)
{
    open({});
    view.boxes[RecordBox::SDesc] = "kept";
    showRecord(set, view, messages);
    // A set that was never opened is treated like one without a current record.
    showRecord(RecordSet(), view, messages);
    EXPECT_EQ(view.boxes[RecordBox::SDesc], "kept");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, StoreRecordWritesTheFieldsAndAnyCheckedStateIsYes)
{
    useLocale("en_US");
    open({{"old"}});
    set.startEdit();
    view.boxes = {{RecordBox::SDesc, "new term"},
                  {RecordBox::Note, "def"},
                  {RecordBox::Log, ""},
                  {RecordBox::Cat, "c"},
                  {RecordBox::SubCat, "s"},
                  {RecordBox::EntryDate, "3/1/1997"},
                  {RecordBox::ExpDate, "1997-05-30"}};
    // Greyed is the third state of a check box. It is stored as 1, just as Checked would be.
    view.checks = {{RecordCheck::PubFlag, Unchecked}, {RecordCheck::New, Greyed}};
    storeRecord(set, view);
    set.commit();
    // The empty Log box has to be stored as an empty text: a NULL would turn the whole joined
    // result into NULL.
    EXPECT_EQ(test::querySql(path, "SELECT ShortDesc || '|' || Note830 || '|' || Log || '|' || "
                                   "PubFlag || '|' || NewFlag || '|' || EntryDate || '|' || "
                                   "ExpireDate FROM TPNote"),
              "new term|def||0|1|1997-03-01 00:00:00|1997-05-30 00:00:00");
}

TEST_F(RecordTransferTest, StoreRecordStopsAtTheFirstFailure)
{
    open({{"old"}});
    set.startEdit();
    view.boxes = {{RecordBox::SDesc, "x"}, {RecordBox::EntryDate, "not a date"}};
    try {
        storeRecord(set, view);
        FAIL();
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
    }
    // What was written before the failure stays in the open edit, since storeRecord does not take
    // it back. A caller that catches the error must not commit that edit if the record is to stay
    // whole.
    EXPECT_EQ(set.text(u"ShortDesc"), "x") << "the steps before the failure were written";
    EXPECT_EQ(set.text(u"ExpireDate"), "");
}

TEST_F(RecordTransferTest, ShowThenStoreKeepsTheStoredDatesExactlyInEveryLocale)
{
    // Record forms that a day-first locale would read as other dates, and
    // times of day that the record form does not show.
    open({{"abacus", {}, {}, {}, {}, 0, 0, "1997-03-05 14:30:45", "2054-11-12 00:00:00"},
          {"bezel", {}, {}, {}, {}, 0, 0, "2026-01-02", "2080-02-01 23:59:59"}});
    // Two of the dates were stored without a time. Storing them again adds midnight, so
    // "2026-01-02" comes back as "2026-01-02 00:00:00".
    const QString stored =
        "1997-03-05 14:30:45|2054-11-12 00:00:00;2026-01-02 00:00:00|2080-02-01 23:59:59";
    const struct {
        const char* locale;
        const char* shown; // the second record's entry and expiry boxes
    } cases[] = {
        {"C", "2 Jan 2026|1 Feb 2080"},
        {"en_US", "1/2/2026|2/1/2080"},
        {"en_GB", "02/01/2026|01/02/2080"},
        {"de_DE", "02.01.2026|01.02.2080"},
    };
    // All locales work on the same file in turn, so a date that shifted in one pass would also be
    // wrong in the passes after it.
    for (const auto& c : cases) {
        useLocale(c.locale);
        // The second record is handled last, so its dates are the ones left in the boxes for the
        // check of `shown`.
        for (bool first : {true, false}) {
            first ? set.moveFirst() : set.moveNext();
            showRecord(set, view, messages);
            set.startEdit();
            // A fixed day is passed as today, so that the result does not depend on when the test
            // runs.
            storeRecord(set, view, QDate(2026, 12, 22));
            set.commit();
        }
        EXPECT_EQ(storedDates(), stored) << c.locale;
        EXPECT_EQ(view.boxes[RecordBox::EntryDate] + "|" + view.boxes[RecordBox::ExpDate], c.shown)
            << c.locale;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(RecordTransferTest, StoreRecordReadsATypedDateInTheUsersLocaleFirst)
{
    // The user's order is tried first: in en_GB "5/3/1997" is March 5. If that gives no date, the
    // month-first form is read, so "12/31/1999" is December 31 even there, and so is "4/5/2027"
    // April 5 in German, which writes dates with dots. The two-digit year 54 becomes 2054, while a
    // year typed as 1954 stays.
    struct Case {
        const char* locale;
        const char* entry;
        const char* expiry;
        const char* stored;
    } cases[] = {
        {"en_GB", "5/3/1997", "11/12/2026", "1997-03-05 00:00:00|2026-12-11 00:00:00"},
        {"en_GB", "1/2/03", "2026-12-11 08:15:00", "2003-02-01 00:00:00|2026-12-11 08:15:00"},
        {"en_GB", "12/31/1999", "05/04/2027", "1999-12-31 00:00:00|2027-04-05 00:00:00"},
        {"de_DE", "4/5/2027", "05.04.27", "2027-04-05 00:00:00|2027-04-05 00:00:00"},
        {"en_US", "5/3/1997", "11/12/2026", "1997-05-03 00:00:00|2026-11-12 00:00:00"},
        {"en_US", "5/8/54", "5/8/1954", "2054-05-08 00:00:00|1954-05-08 00:00:00"},
        {"C", "5/3/1997", "5 Mar 1997", "1997-05-03 00:00:00|1997-03-05 00:00:00"},
    };
    open({{"old"}});
    for (const Case& c : cases) {
        useLocale(c.locale);
        set.startEdit();
        // Fills the boxes without showRecord, so no written date is remembered and both texts are
        // read as typed.
        view.boxes = {{RecordBox::SDesc, "old"},
                      {RecordBox::EntryDate, c.entry},
                      {RecordBox::ExpDate, c.expiry}};
        storeRecord(set, view, QDate(2026, 12, 22));
        set.commit();
        EXPECT_EQ(storedDates(), c.stored) << c.locale << " " << c.entry;
    }
}

TEST_F(RecordTransferTest, ADateBoxStandsForTheDateTheWindowWroteUntilItIsEdited)
{
    useLocale("en_US");
    const QDate today(2026, 12, 22);
    // Gives 0 when no error is thrown, whether boxDate returned a date or an empty optional.
    const auto errorOf = [&](RecordBox box) {
        try {
            view.boxDate(box, today);
        } catch (const DexilError& error) {
            return error.number();
        }
        return 0;
    };
    // Read as typed, "5/8/54" would be May 8, 2054 at midnight.
    const QDateTime meant(QDate(1954, 5, 8), QTime(10, 30, 15));
    view.writeDate(RecordBox::EntryDate, "5/8/54", meant);
    view.writeDate(RecordBox::ExpDate, "1/1/00", QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    EXPECT_EQ(view.boxes[RecordBox::EntryDate], "5/8/54");
    EXPECT_EQ(view.boxDate(RecordBox::EntryDate, today), meant);

    // Ends the memory although the text is still "5/8/54". The box is now read as typed, and so
    // moves from 1954 to 2054 and loses its time of day.
    view.boxEdited(RecordBox::EntryDate);
    EXPECT_EQ(view.boxDate(RecordBox::EntryDate, today), QDateTime(QDate(2054, 5, 8), QTime(0, 0)))
        << "an edit ends the memory, even one that leaves the text as it was";
    EXPECT_EQ(view.boxDate(RecordBox::ExpDate, today), QDateTime(QDate(1900, 1, 1), QTime(0, 0)))
        << "the other box keeps its own";

    view.writeDate(RecordBox::EntryDate, "5/8/54", meant);
    // Here no edit is announced. The new text alone differs from the written one, which is enough
    // for the remembered date not to be used.
    view.setBoxText(RecordBox::EntryDate, "5/9/54");
    EXPECT_EQ(view.boxDate(RecordBox::EntryDate, today), QDateTime(QDate(2054, 5, 9), QTime(0, 0)));
    view.setBoxText(RecordBox::EntryDate, "");
    EXPECT_EQ(errorOf(RecordBox::EntryDate), ErrorNumber::TypeMismatch);

    // A date that fmtDate could not write back is refused, not read anew.
    view.writeDate(RecordBox::ExpDate, "1/1/17", QDateTime(QDate(10017, 1, 1), QTime(0, 0)));
    EXPECT_EQ(errorOf(RecordBox::ExpDate), ErrorNumber::TypeMismatch);

    // A box that is no date box simply takes the text.
    view.writeDate(RecordBox::Note, "5/8/54", meant);
    EXPECT_EQ(view.boxes[RecordBox::Note], "5/8/54");

    // A stored empty date holds no date while its box stays empty; typed
    // into, or emptied for a record to be typed, the box is read as typed.
    view.writeDate(RecordBox::EntryDate, "5/8/54", meant);
    view.writeEmptyDate(RecordBox::EntryDate);
    EXPECT_EQ(view.boxes[RecordBox::EntryDate], "");
    // An empty optional means a date stored as empty, which is a valid answer. An empty box
    // without that memory is a TypeMismatch instead.
    EXPECT_EQ(view.boxDate(RecordBox::EntryDate, today), std::nullopt);
    view.setBoxText(RecordBox::EntryDate, "5/9/54");
    EXPECT_EQ(view.boxDate(RecordBox::EntryDate, today), QDateTime(QDate(2054, 5, 9), QTime(0, 0)));
    // Setting another text only suspends the memory, and the written text brings it back. After
    // boxEdited the same empty box is an error, because that call ends the memory for good.
    view.setBoxText(RecordBox::EntryDate, "");
    EXPECT_EQ(view.boxDate(RecordBox::EntryDate, today), std::nullopt)
        << "set back to the text the window wrote";
    view.boxEdited(RecordBox::EntryDate);
    EXPECT_EQ(errorOf(RecordBox::EntryDate), ErrorNumber::TypeMismatch);
    view.writeEmptyDate(RecordBox::EntryDate);
    // Empties the box as well, but remembers nothing, so the empty text is read as typed and
    // refused.
    view.clearDate(RecordBox::EntryDate);
    EXPECT_EQ(errorOf(RecordBox::EntryDate), ErrorNumber::TypeMismatch);
    view.writeEmptyDate(RecordBox::ExpDate);
    // The remembered date is returned even though the written text is empty, so the text itself is
    // not what decides.
    view.writeDate(RecordBox::ExpDate, "", meant);
    EXPECT_EQ(view.boxDate(RecordBox::ExpDate, today), meant) << "the last writing counts";
}

TEST_F(RecordTransferTest, AnEmptyStoredDateLeftEmptyIsStoredEmptyWithoutAnError)
{
    useLocale("en_GB");
    open({{"none", {}, {}, {}, {}, 0, 0, {}, {}},
          {"half", {}, {}, {}, {}, 0, 0, "2027-04-05 00:00:00", {}}});
    // ifnull keeps the rows with a null date in the result and makes the nulls visible.
    const QString query = QStringLiteral(
        "SELECT group_concat(ifnull(EntryDate, '<null>') || '|' || ifnull(ExpireDate, '<null>'), "
        "';') FROM (SELECT * FROM TPNote ORDER BY rowid)");
    // The first record has neither date, the second only an entry date. An empty date must not
    // disturb the other date of its record, nor inherit anything from the record shown before.
    for (bool first : {true, false}) {
        first ? set.moveFirst() : set.moveNext();
        view.boxes[RecordBox::EntryDate] = "stale";
        showRecord(set, view, messages);
        set.startEdit();
        storeRecord(set, view, QDate(2026, 12, 22));
        set.commit();
    }
    EXPECT_EQ(view.boxes[RecordBox::EntryDate] + "|" + view.boxes[RecordBox::ExpDate],
              "05/04/2027|");
    EXPECT_EQ(test::querySql(path, query), "<null>|<null>;2027-04-05 00:00:00|<null>");
    EXPECT_TRUE(messages.messages().empty());

    // Emptied for a new record, the same empty box is no date.
    clearFields(view);
    // The set has not moved; only the view differs. clearFields has dropped the memory of the
    // empty dates, so the same empty boxes are now refused.
    set.startEdit();
    try {
        storeRecord(set, view, QDate(2026, 12, 22));
        ADD_FAILURE() << "an empty box of a new record was stored";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
    }
}

TEST_F(RecordTransferTest, ClearFieldsLeavesANewRecordsState)
{
    view.boxes[RecordBox::Note] = "x";
    view.checks[RecordCheck::PubFlag] = Checked;
    clearFields(view);
    // The map held one box before the call, so a size of 7 shows that clearFields wrote to every
    // box, not just to those already filled.
    EXPECT_EQ(view.boxes.size(), 7u);
    for (auto& [box, text] : view.boxes)
        EXPECT_EQ(text, "");
    EXPECT_EQ(view.checks[RecordCheck::PubFlag], Unchecked);
    // A new record starts out marked as new, whereas the publish flag is cleared.
    EXPECT_EQ(view.checks[RecordCheck::New], Checked);
}

} // namespace
