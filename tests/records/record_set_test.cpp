/*
 * Exercises the record store: the moves, edits, finds, sorts and bulk walks of a RecordSet, and
 * the sorter, held records and new-record types that work with it. A test stores rows through the
 * raw SQLite helpers, opens the file as `db` and `set`, and compares what the store gives with SQL
 * on a separate connection, with a set opened in the wanted order, or with moves made record by
 * record. execSql and querySql also play the part of another program working on the same file.
 * Failures of the store are compared by number, through errorOf.
 */
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "records/dates.h"
#include "records/glossary_order.h"
#include "records/held_records.h"
#include "records/record_sorter.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::makeGlossary;
using dexil::test::querySql;
using dexil::test::RawRecord;

namespace {

// Turns a DexilError into its number; 0 means that the action ended without one. An exception of
// another type passes through and fails the test.
int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DexilError& error) {
        return error.number();
    }
    return 0;
}

class RecordSetTest : public ::testing::Test {
protected:
    // makeGlossary rewrites the file, so `open` starts the data over. reopen() keeps the file and
    // takes a new database and set, which is how a test lets them see a change made by execSql.
    void open(const std::vector<QString>& terms)
    {
        makeGlossary(path, terms);
        reopen();
    }
    void reopen()
    {
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
    }
    QString term() const { return set.text(u"ShortDesc"); }
    // Every term of the set in its order, walking forward from the first.
    std::vector<QString> walk(RecordSet& s) const
    {
        std::vector<QString> terms;
        // moveFirst is an error on an empty set, so that case is answered before the loop.
        // Otherwise the set is left past its last record.
        if (s.recordCount() == 0)
            return terms;
        for (s.moveFirst(); !s.atEnd(); s.moveNext())
            terms.push_back(s.text(u"ShortDesc"));
        return terms;
    }

    // Members are destroyed in reverse order: the set, then the database, and the folder with the
    // file last.
    test::TempFolder folder;
    QString path = folder.file(QStringLiteral("terms.mdb"));
    Database db;
    RecordSet set;
};

TEST_F(RecordSetTest, AnEmptySetIsAtStartAndAtEndAndHasNoCurrentRecord)
{
    open({});
    EXPECT_TRUE(set.atStart());
    EXPECT_TRUE(set.atEnd());
    EXPECT_EQ(set.recordCount(), 0);
    EXPECT_FALSE(set.hasCurrentRecord());
    // The moves are called through member pointers. On an empty set these four fail, while
    // findFirst below throws nothing and answers through noMatch().
    for (auto move : {&RecordSet::moveFirst, &RecordSet::moveLast, &RecordSet::moveNext,
                      &RecordSet::movePrevious}) {
        EXPECT_EQ(errorOf([&] { (set.*move)(); }), ErrorNumber::NoCurrentRecord);
    }
    EXPECT_EQ(errorOf([&] { set.value(u"ShortDesc"); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { set.deleteCurrent(); }), ErrorNumber::NoCurrentRecord);
    set.findFirst(u"ShortDesc", QStringLiteral("x"));
    EXPECT_TRUE(set.noMatch());
}

TEST_F(RecordSetTest, OneRecordSetMovesOffBothEndsAndThenRefusesToGoFurther)
{
    open({QStringLiteral("only")});
    EXPECT_FALSE(set.atStart());
    EXPECT_FALSE(set.atEnd());
    EXPECT_EQ(term(), "only");

    // Past the last record is a position of its own: one moveNext reaches it, the next is refused,
    // and movePrevious leads from it back to the record. The place before the first record mirrors
    // this.
    set.moveNext();
    EXPECT_TRUE(set.atEnd());
    EXPECT_FALSE(set.atStart());
    EXPECT_EQ(errorOf([&] { set.value(u"ShortDesc"); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { set.moveNext(); }), ErrorNumber::NoCurrentRecord);

    set.movePrevious();
    EXPECT_EQ(term(), "only");
    set.movePrevious();
    EXPECT_TRUE(set.atStart());
    EXPECT_EQ(errorOf([&] { set.movePrevious(); }), ErrorNumber::NoCurrentRecord);
    set.moveLast();
    EXPECT_EQ(term(), "only");
}

TEST_F(RecordSetTest, NaturalOrderIsTheOrderRecordsWereAdded)
{
    open({QStringLiteral("pear"), QStringLiteral("apple"), QStringLiteral("fig"),
          QStringLiteral("date")});
    // fig had row number 3, so the walk has to go from 2 to 4 without taking the gap for the end.
    execSql(path, QStringLiteral("DELETE FROM TPNote WHERE ShortDesc = 'fig'"));
    reopen();
    EXPECT_EQ(walk(set), (std::vector<QString>{"pear", "apple", "date"}));
    set.moveLast();
    EXPECT_EQ(term(), "date");
    set.movePrevious();
    EXPECT_EQ(term(), "apple");
}

TEST_F(RecordSetTest, WalkingALargeSetBothWaysReadsEveryRecordOnce)
{
    std::vector<QString> terms;
    // The number is padded to four digits, so the order of the texts and the order of storing
    // agree, and one list can serve for the sorted set below as well.
    for (int i = 0; i < 1000; ++i)
        terms.push_back(QStringLiteral("term %1").arg(i, 4, 10, QLatin1Char('0')));
    open(terms);
    EXPECT_EQ(walk(set), terms);

    std::vector<QString> backwards;
    for (set.moveLast(); !set.atStart(); set.movePrevious())
        backwards.push_back(term());
    EXPECT_EQ(backwards, std::vector<QString>(terms.rbegin(), terms.rend()));

    // A sorted set reads its rows by key lists rather than ranges.
    RecordSet sorted = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"));
    EXPECT_EQ(walk(sorted), terms);
    // The backward walk left the set before its first record. From there moveFirst and 700 single
    // moves have to reach index 700, although another set has read the same table in between.
    set.moveFirst();
    for (int i = 0; i < 700; ++i)
        set.moveNext();
    EXPECT_EQ(term(), terms[700]);
}

// Under the C (or POSIX) locale terms sort by the Unicode root collation,
// letter case ignored, not by code points: an accented letter sorts beside
// its base letter, not after "z".
TEST_F(RecordSetTest, UnderTheCLocaleSortedSetsAndListsFollowTheRootCollation)
{
    // An object rather than two calls, so that the default locale is put back even if an exception
    // ends the test early.
    struct CLocale {
        CLocale() { QLocale::setDefault(QLocale::c()); }
        ~CLocale() { QLocale::setDefault(QLocale::system()); }
    } underC;
    const std::vector<QString> stored = {
        "Zoo", "\u00C4ngstr\u00F6m", "apple", "Angle", "\u00E9clair", "Eagle", "banana", "ZEBRA"};
    // Accents aside, angle comes before angstrom because l precedes s, and eagle before eclair
    // because a precedes c. By code points the four capitalised plain words would come first and
    // the two accented ones last.
    const std::vector<QString> expected = {"Angle", "\u00C4ngstr\u00F6m", "apple", "banana",
                                           "Eagle", "\u00E9clair",        "ZEBRA", "Zoo"};
    open(stored);
    RecordSet sorted = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"));
    EXPECT_EQ(walk(sorted), expected);

    QStringList list(stored.begin(), stored.end());
    sortGlossaryTexts(list);
    EXPECT_EQ(std::vector<QString>(list.begin(), list.end()), expected);
}

TEST_F(RecordSetTest, AnEditIsWrittenByCommitAndKeepsOtherColumns)
{
    open({QStringLiteral("alpha"), QStringLiteral("beta")});
    // A column outside the program's schema, with a value of its own in each row. Should a commit
    // rewrite the row with the column's default, beta would show kept instead of mine-beta.
    execSql(path, QStringLiteral("ALTER TABLE TPNote ADD COLUMN Extra TEXT DEFAULT 'kept';"
                                 "UPDATE TPNote SET Extra = 'mine-' || ShortDesc"));
    reopen();
    set.moveNext();
    set.startEdit();
    EXPECT_EQ(set.editMode(), RecordSet::EditMode::Editing);
    set.setValue(u"Note830", QStringLiteral("second letter"));
    set.setValue(u"PubFlag", true);
    set.setValue(u"EntryDate", QDateTime(QDate(1997, 3, 5), QTime(14, 30, 0)));
    set.commit();

    EXPECT_EQ(set.editMode(), RecordSet::EditMode::None);
    EXPECT_EQ(term(), "beta");
    EXPECT_EQ(set.text(u"Note830"), "second letter");
    EXPECT_EQ(querySql(path, "SELECT Note830 FROM TPNote WHERE ShortDesc = 'beta'"),
              "second letter");
    EXPECT_EQ(querySql(path, "SELECT PubFlag FROM TPNote WHERE ShortDesc = 'beta'"), "1");
    EXPECT_EQ(querySql(path, "SELECT EntryDate FROM TPNote WHERE ShortDesc = 'beta'"),
              "1997-03-05 14:30:00");
    EXPECT_EQ(querySql(path, "SELECT Extra FROM TPNote WHERE ShortDesc = 'beta'"), "mine-beta");
    // Log was NULL and the edit did not touch it, so it may not turn into an empty text.
    EXPECT_EQ(querySql(path, "SELECT Log FROM TPNote WHERE ShortDesc = 'beta'"), "<null>");
}

TEST_F(RecordSetTest, MovingOrCancellingDropsAnUncommittedEdit)
{
    open({QStringLiteral("alpha"), QStringLiteral("beta")});
    set.startEdit();
    set.setValue(u"ShortDesc", QStringLiteral("changed"));
    EXPECT_EQ(term(), "changed");
    // During an edit the set reads back the pending value. Moving away raises no error but gives
    // the value up, so the return finds alpha again.
    set.moveNext();
    set.movePrevious();
    EXPECT_EQ(term(), "alpha");

    set.startEdit();
    set.setValue(u"ShortDesc", QStringLiteral("changed"));
    set.cancel();
    EXPECT_EQ(term(), "alpha");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote WHERE ShortDesc = 'changed'"), "0");
    // cancel() has ended the edit, which leaves commit() with nothing to write.
    EXPECT_EQ(errorOf([&] { set.commit(); }), ErrorNumber::NotEditing);
}

TEST_F(RecordSetTest, WritingAFieldNeedsAnEditOrANewRecord)
{
    open({QStringLiteral("alpha")});
    EXPECT_EQ(errorOf([&] { set.setValue(u"ShortDesc", QStringLiteral("x")); }),
              ErrorNumber::NotEditing);
    // A commit without a change is allowed and ends the edit, after which fields are closed to
    // writing again.
    set.startEdit();
    set.commit();
    EXPECT_EQ(errorOf([&] { set.setValue(u"ShortDesc", QStringLiteral("x")); }),
              ErrorNumber::NotEditing);
}

TEST_F(RecordSetTest, ANewRecordJoinsTheSetAtItsEndAndThePositionReturns)
{
    open({QStringLiteral("alpha"), QStringLiteral("beta")});
    execSql(path, QStringLiteral("ALTER TABLE TPNote ADD COLUMN Extra TEXT DEFAULT 'kept'"));
    reopen();
    set.moveNext();
    set.startNew();
    EXPECT_EQ(set.editMode(), RecordSet::EditMode::Adding);
    EXPECT_TRUE(set.value(u"ShortDesc").isNull());
    set.setValue(u"ShortDesc", QStringLiteral("gamma"));
    // Given as 1 and read back as true. PubFlag, which is not set, stays null, and Extra takes its
    // default, which SQLite applies to a column the INSERT leaves out.
    set.setValue(u"NewFlag", 1);
    set.commit();

    EXPECT_EQ(set.recordCount(), 3);
    // Adding gamma does not move the set onto it: the position is back on beta, current before
    // startNew().
    EXPECT_EQ(term(), "beta");
    set.moveLast();
    EXPECT_EQ(term(), "gamma");
    EXPECT_EQ(set.value(u"NewFlag"), QVariant(true));
    EXPECT_TRUE(set.value(u"PubFlag").isNull());
    EXPECT_EQ(querySql(path, "SELECT Extra FROM TPNote WHERE ShortDesc = 'gamma'"), "kept");

    // A new record is given up by a move just as an edit is, so both the set and the file stay at
    // three.
    set.startNew();
    set.setValue(u"ShortDesc", QStringLiteral("dropped"));
    set.moveFirst();
    EXPECT_EQ(set.recordCount(), 3);
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote"), "3");
}

TEST_F(RecordSetTest, ADeletedRecordLeavesNoCurrentRecordUntilTheNextMove)
{
    open({"a", "b", "c", "d", "e"});
    set.moveNext();
    set.moveNext();
    // With c gone the position lies between b and d: neither end is reached, a step back gives b,
    // and a step forward would give d. Deleting b next and stepping forward therefore leads to d.
    set.deleteCurrent();
    EXPECT_EQ(set.recordCount(), 4);
    EXPECT_FALSE(set.hasCurrentRecord());
    EXPECT_FALSE(set.atStart());
    EXPECT_FALSE(set.atEnd());
    EXPECT_EQ(errorOf([&] { set.value(u"ShortDesc"); }), ErrorNumber::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { set.deleteCurrent(); }), ErrorNumber::NoCurrentRecord);
    set.movePrevious();
    EXPECT_EQ(term(), "b");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote WHERE ShortDesc = 'c'"), "0");

    set.deleteCurrent();
    set.moveNext();
    EXPECT_EQ(term(), "d");
    EXPECT_EQ(walk(set), (std::vector<QString>{"a", "d", "e"}));

    // Behind the gap left by the last record there is nothing more, so one step forward reaches
    // the end.
    set.moveLast();
    set.deleteCurrent();
    set.moveNext();
    EXPECT_TRUE(set.atEnd());
}

TEST_F(RecordSetTest, DeletingTheOnlyRecordEmptiesTheSet)
{
    open({QStringLiteral("only")});
    set.deleteCurrent();
    // After other deletions both of these are false; once the set is empty both are true, as for a
    // set opened without records.
    EXPECT_TRUE(set.atStart());
    EXPECT_TRUE(set.atEnd());
    EXPECT_EQ(set.recordCount(), 0);
    EXPECT_EQ(errorOf([&] { set.moveLast(); }), ErrorNumber::NoCurrentRecord);
}

TEST_F(RecordSetTest, FindFirstMatchesTheExactTextAsAValue)
{
    // dup is stored at places 4 and 6 with Dup between them, and o'brien must not be found
    // although O'Brien is there: a find respects letter case, which the sort order ignores. The
    // values with quotes would break or widen a condition pieced together as SQL text.
    open({"plain", "O'Brien", "say \"hi\"", "x' OR '1'='1", "dup", "Dup", "dup", "back`tick"});
    struct Case {
        QString value;
        bool found;
        int position; // how many moveNext from the first record
    } cases[] = {
        {"O'Brien", true, 1},      {"say \"hi\"", true, 2}, {"x' OR '1'='1", true, 3},
        {"dup", true, 4},          {"Dup", true, 5},        {"back`tick", true, 7},
        {"' OR 1=1 --", false, 0}, {"o'brien", false, 0},   {"", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from the last record shows that the find does not just look onward from the
        // current one, and gives the failed finds a known place to stay on.
        set.moveLast();
        set.findFirst(u"ShortDesc", c.value);
        EXPECT_EQ(!set.noMatch(), c.found) << c.value.toStdString();
        if (!c.found) {
            EXPECT_EQ(term(), "back`tick") << "a failed find keeps the position";
            continue;
        }
        EXPECT_EQ(term(), c.value);
        RecordSet probe = db.openRecordSet(QStringLiteral("TPNote"));
        for (int i = 0; i < c.position; ++i)
            probe.moveNext();
        EXPECT_EQ(probe.text(u"ShortDesc"), c.value);
    }
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote"), "8");
    EXPECT_EQ(errorOf([&] { set.findFirst(u"NoSuchField", QStringLiteral("x")); }),
              ErrorNumber::UnknownField);
}

TEST_F(RecordSetTest, FindFirstInASortedSetTakesTheFirstInThatOrder)
{
    // Both rows have the term same. The one stored first, zebra, has the later category b, so the
    // set sorted by category has to find apple and the unsorted one zebra.
    makeGlossary(path, std::vector<RawRecord>{
                           {"same", "zebra", {}, "b", {}, {}, {}, {}, {}},
                           {"same", "apple", {}, "a", {}, {}, {}, {}, {}},
                       });
    db = Database::open(path);
    RecordSet byCategory =
        db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"Category, ShortDesc"));
    byCategory.findFirst(u"shortdesc", QStringLiteral("same"));
    EXPECT_EQ(byCategory.text(u"Note830"), "apple");
    set = db.openRecordSet(QStringLiteral("TPNote"));
    set.findFirst(u"ShortDesc", QStringLiteral("same"));
    EXPECT_EQ(set.text(u"Note830"), "zebra");
}

TEST_F(RecordSetTest, ABookmarkLeadsBackToItsRecordWhileItIsInTheSet)
{
    open({"a", "b", "c"});
    set.moveNext();
    const std::optional<qint64> mark = set.bookmark();
    ASSERT_TRUE(mark.has_value());
    set.moveLast();
    EXPECT_TRUE(set.moveToBookmark(*mark));
    EXPECT_EQ(term(), "b");

    RecordSet sorted = db.openRecordSet("TPNote", SortOrder::parse(u"ShortDesc"));
    sorted.moveLast();
    EXPECT_TRUE(sorted.moveToBookmark(*mark)) << "a mark names the record, not its place";
    EXPECT_EQ(sorted.text(u"ShortDesc"), "b");

    // The mark outlives its record. Without a current record bookmark() is empty, and going to the
    // old mark gives false and leaves the set where it was, on a.
    set.deleteCurrent();
    EXPECT_FALSE(set.bookmark().has_value());
    set.moveFirst();
    EXPECT_FALSE(set.moveToBookmark(*mark));
    EXPECT_EQ(term(), "a");
}

TEST_F(RecordSetTest, FieldNamesIgnoreLetterCaseAndUnknownNamesFail)
{
    open({QStringLiteral("alpha")});
    EXPECT_EQ(set.text(u"shortdesc"), "alpha");
    EXPECT_EQ(set.text(u"SHORTDESC"), "alpha");
    set.startEdit();
    set.setValue(u"CATEGORY", QStringLiteral("fruit"));
    set.commit();
    EXPECT_EQ(set.text(u"Category"), "fruit");
    EXPECT_EQ(errorOf([&] { set.value(u"Colour"); }), ErrorNumber::UnknownField);
    // An unknown field is refused when the order is set, not later when a set is opened in it.
    EXPECT_EQ(errorOf([&] { set.setSort(u"Category, Colour"); }), ErrorNumber::UnknownField);
}

TEST_F(RecordSetTest, StoredValuesOfEveryKindReadAsTheProgramExpects)
{
    // The first row is NULL throughout, the next two hold values that can be read although their
    // form varies, and the last has a flag and dates that cannot be read. The flags -1, 2 and the
    // text 1 read as true and 0 as false; a date without a time means midnight.
    makeGlossary(path, std::vector<RawRecord>{
                           {{}, {}, {}, {}, {}, {}, {}, {}, {}},
                           {"t", "n", "l", "c", "s", -1, 2, "1997-03-05", "2001-01-05 08:09:10"},
                           {"t", 42, {}, {}, {}, 0, "1", "1997-03-05T23:59:59", {}},
                           {"bad", {}, {}, {}, {}, "maybe", {}, "yesterday", 3.5},
                       });
    db = Database::open(path);
    set = db.openRecordSet(QStringLiteral("TPNote"));
    for (Field f : AllFields) {
        EXPECT_TRUE(set.value(f).isNull()) << fieldName(f).toStdString();
        EXPECT_EQ(set.text(fieldName(f)), QString());
    }
    set.moveNext();
    EXPECT_EQ(set.value(u"PubFlag"), QVariant(true));
    EXPECT_EQ(set.value(u"NewFlag"), QVariant(true));
    EXPECT_EQ(set.value(u"EntryDate").toDateTime(), QDateTime(QDate(1997, 3, 5), QTime(0, 0)));
    EXPECT_EQ(set.value(u"ExpireDate").toDateTime(), QDateTime(QDate(2001, 1, 5), QTime(8, 9, 10)));
    set.moveNext();
    EXPECT_EQ(set.text(u"Note830"), "42");
    EXPECT_EQ(set.value(u"PubFlag"), QVariant(false));
    EXPECT_EQ(set.value(u"NewFlag"), QVariant(true));
    EXPECT_EQ(set.value(u"EntryDate").toDateTime(),
              QDateTime(QDate(1997, 3, 5), QTime(23, 59, 59)));
    set.moveNext();
    // Moving onto the record succeeds; the error comes when an unreadable field is asked for.
    EXPECT_EQ(errorOf([&] { set.value(u"PubFlag"); }), ErrorNumber::TypeMismatch);
    EXPECT_EQ(errorOf([&] { set.value(u"EntryDate"); }), ErrorNumber::TypeMismatch);
    EXPECT_EQ(errorOf([&] { set.value(u"ExpireDate"); }), ErrorNumber::TypeMismatch);
    // A record with unreadable values can still be edited and mended.
    set.startEdit();
    set.setValue(u"EntryDate", QDate(2020, 2, 29));
    set.commit();
    EXPECT_EQ(set.value(u"EntryDate").toDateTime(), QDateTime(QDate(2020, 2, 29), QTime(0, 0)));
}

TEST_F(RecordSetTest, TheShortTermHoldsAtMostFiftyCharactersAndNoNul)
{
    open({QStringLiteral("alpha")});
    set.startEdit();
    // Fifty fit. The refused 51 leave the pending value alone, so the commit below stores the
    // fifty.
    set.setValue(u"ShortDesc", QString(50, QLatin1Char('x')));
    EXPECT_EQ(errorOf([&] { set.setValue(u"ShortDesc", QString(51, QLatin1Char('x'))); }),
              ErrorNumber::TermTooLong);
    // A text is cut at a NUL instead of being refused, so `before` is stored and `after` is
    // dropped.
    set.setValue(u"Note830",
                 QString(QStringLiteral("before")) + QChar(0) + QStringLiteral("after"));
    set.commit();
    EXPECT_EQ(term(), QString(50, QLatin1Char('x')));
    EXPECT_EQ(set.text(u"Note830"), "before");
    EXPECT_EQ(errorOf([&] {
                  set.startEdit();
                  set.setValue(u"EntryDate", QStringLiteral("not a date"));
              }),
              ErrorNumber::TypeMismatch);
}

TEST_F(RecordSetTest, TheShortTermsLimitCountsCharactersNotUtf16Units)
{
    // One character that takes two units in a QString: fifty of them are 100 units and still have
    // to fit.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString accented = QStringLiteral("e\u0301"); // a letter and its combining accent
    // 19 letters and 40 emoji are 59 characters. The part shown is 19 letters and one emoji, 20
    // characters in 21 units, which a cut after 20 units would split. 25 letters with their
    // accents count as 50 characters, and one letter more makes 51.
    const struct {
        const char* name;
        QString term;
        QString shown; // the refusal's first 20 characters; empty: the term fits
    } cases[] = {
        {"fifty emoji", emoji.repeated(50), {}},
        {"49 letters and an emoji", QString(49, u'a') + emoji, {}},
        {"fifty-one emoji", emoji.repeated(51), emoji.repeated(20)},
        {"50 letters and an emoji", QString(50, u'a') + emoji, QString(20, u'a')},
        {"19 letters, then emoji", QString(19, u'a') + emoji.repeated(40),
         QString(19, u'a') + emoji},
        // A combining mark is a character of its own.
        {"25 accented letters", accented.repeated(25), {}},
        {"25 accented letters and one more letter", accented.repeated(25) + u'x',
         accented.repeated(10)},
    };
    open({QStringLiteral("alpha")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set.startEdit();
        try {
            set.setValue(u"ShortDesc", c.term);
            set.commit();
            EXPECT_TRUE(c.shown.isEmpty()) << "stored";
            EXPECT_EQ(term(), c.term);
            EXPECT_EQ(querySql(path, "SELECT ShortDesc FROM TPNote"), c.term);
        } catch (const DexilError& error) {
            // A refusal leaves the edit open, so it is cancelled here before the next case starts
            // one.
            set.cancel();
            EXPECT_FALSE(c.shown.isEmpty()) << "refused";
            EXPECT_EQ(error.number(), ErrorNumber::TermTooLong);
            EXPECT_EQ(error.text(),
                      "The short term \"" + c.shown + "...\" is longer than 50 characters.");
        }
    }
}

TEST_F(RecordSetTest, AnUnreadableValueIsShownByItsFirst40CharactersWhole)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // 39 letters and three emoji are 42 characters. The message shows 40 of them, the letters and
    // one whole emoji, which are 41 UTF-16 units.
    const QString stored = QString(39, u'y') + emoji.repeated(3);
    makeGlossary(path, std::vector<RawRecord>{{"t", {}, {}, {}, {}, {}, {}, stored, {}}});
    reopen();
    try {
        set.value(u"EntryDate");
        ADD_FAILURE() << "no error";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TypeMismatch);
        EXPECT_EQ(error.text(), "Type mismatch: the field EntryDate holds \"" + QString(39, u'y') +
                                    emoji + "\", which is not a date.");
    }
}

TEST_F(RecordSetTest, ASortOrderAppliesToSetsOpenedFromItLater)
{
    makeGlossary(path, std::vector<RawRecord>{
                           {"pear", {}, {}, "fruit", "green", {}, {}, {}, {}},
                           {"kale", {}, {}, "Vegetable", {}, {}, {}, {}, {}},
                           {"apple", {}, {}, "Fruit", "green", {}, {}, {}, {}},
                           {"nocat", {}, {}, {}, {}, {}, {}, {}, {}},
                           {"cherry", {}, {}, "fruit", "Red", {}, {}, {}, {}},
                           {"banana", {}, {}, "fruit", "green", {}, {}, {}, {}},
                       });
    db = Database::open(path);
    set = db.openRecordSet(QStringLiteral("TPNote"));
    set.setSort(u"Category, Subcategory, ShortDesc");
    // The order's text has the spelling of the fields themselves, whatever letter case they were
    // given in.
    EXPECT_EQ(set.sort().text(), "category, subcategory, ShortDesc");
    const std::vector<QString> natural = {"pear", "kale", "apple", "nocat", "cherry", "banana"};
    EXPECT_EQ(walk(set), natural);

    // The row without a category comes first. fruit and Fruit are one category, and within it
    // green precedes Red; the three green ones then go by term as apple, banana, pear, and
    // Vegetable ends the list.
    RecordSet sorted = set.openRecordSet();
    EXPECT_EQ(walk(sorted),
              (std::vector<QString>{"nocat", "apple", "banana", "pear", "cherry", "kale"}));
    EXPECT_EQ(walk(set), natural);

    // Opened from the table and not from `set`, so the order given to `set` has no effect here.
    // The table's name is matched without regard to letter case.
    RecordSet fromTable = db.openTable(QStringLiteral("tpnote")).openRecordSet();
    EXPECT_EQ(walk(fromTable), natural);
}

TEST_F(RecordSetTest, ASortedSetTakesANullTextAndAnEmptyOneAsOneValue)
{
    // Other tools may leave NULL where the program writes empty text. The
    // labels in Log name the rows.
    makeGlossary(path, std::vector<RawRecord>{
                           {"b", "", "r1", {}, "a", {}, {}, {}, {}},
                           {"c", "", "r2", {}, "b", {}, {}, {}, {}},
                           {"a", "", "r3", "", "a", {}, {}, {}, {}},
                           {{}, "2", "r4", "", {}, {}, {}, {}, {}},
                           {"", "1", "r5", {}, "", {}, {}, {}, {}},
                           {"d", "", "r6", "x", {}, {}, {}, {}, {}},
                       });
    db = Database::open(path);
    const auto labelsOf = [](RecordSet s) {
        std::vector<QString> labels;
        for (s.moveFirst(); !s.atEnd(); s.moveNext())
            labels.push_back(s.text(u"Log"));
        return labels;
    };
    // r4 and r5 both lack a category, a subcategory and a term, one way or the other, so the
    // table's order puts r4 first. In the second order their definitions, 2 and 1, decide and r5
    // leads.
    EXPECT_EQ(labelsOf(db.openRecordSet("TPNote", SortOrder::parse(u"Category, Subcategory, "
                                                                   u"ShortDesc"))),
              (std::vector<QString>{"r4", "r5", "r3", "r1", "r2", "r6"}));
    EXPECT_EQ(labelsOf(db.openRecordSet("TPNote", SortOrder::parse(u"ShortDesc, Note830"))),
              (std::vector<QString>{"r5", "r4", "r3", "r1", "r2", "r6"}));
}

TEST_F(RecordSetTest, UnsetAndClosedObjectsFailWithTheirOwnNumbers)
{
    // An object that was never opened reports ObjectNotSet, while one that was open and lost its
    // database reports ObjectClosed, as the end of this test shows.
    RecordSet unset;
    EXPECT_FALSE(unset.isOpen());
    EXPECT_EQ(errorOf([&] { unset.moveFirst(); }), ErrorNumber::ObjectNotSet);
    EXPECT_EQ(errorOf([&] { unset.atEnd(); }), ErrorNumber::ObjectNotSet);
    EXPECT_EQ(errorOf([&] { unset.startNew(); }), ErrorNumber::ObjectNotSet);
    EXPECT_EQ(errorOf([&] { Database().openTable(QStringLiteral("TPNote")); }),
              ErrorNumber::ObjectNotSet);

    open({QStringLiteral("alpha")});
    EXPECT_EQ(errorOf([&] { db.openTable(QStringLiteral("Other")); }), ErrorNumber::NoSuchTable);
    // Closing the database also closes the sets opened from it, though `set` itself is not touched
    // here.
    db.close();
    EXPECT_FALSE(set.isOpen());
    EXPECT_EQ(errorOf([&] { set.moveFirst(); }), ErrorNumber::ObjectClosed);
    EXPECT_EQ(errorOf([&] { set.value(u"ShortDesc"); }), ErrorNumber::ObjectClosed);
}

TEST_F(RecordSetTest, ChangesByAnotherProgramAreSeenWhenEditingStarts)
{
    open({"a", "b", "c"});
    // Read before the other program's change, so that a row remembered from this read would show
    // as the old empty text. startEdit has to fetch the record again.
    EXPECT_EQ(set.text(u"Note830"), "");
    execSql(path, QStringLiteral("UPDATE TPNote SET Note830 = 'theirs' WHERE ShortDesc = 'a'"));
    set.startEdit();
    EXPECT_EQ(set.text(u"Note830"), "theirs");
    set.cancel();

    execSql(path, QStringLiteral("DELETE FROM TPNote WHERE ShortDesc = 'b'"));
    // The set still lists b, because it keeps the keys it took. The loss is noticed when an edit
    // starts, and the set can step over the record afterwards.
    set.moveNext();
    EXPECT_EQ(errorOf([&] { set.startEdit(); }), ErrorNumber::RecordDeleted);
    set.moveNext();
    EXPECT_EQ(term(), "c");
}

TEST_F(RecordSetTest, ARefusedCommitKeepsThePendingValues)
{
    open({QStringLiteral("alpha")});
    execSql(path, QStringLiteral("CREATE UNIQUE INDEX Unique_Term ON TPNote(ShortDesc)"));
    set.startNew();
    set.setValue(u"ShortDesc", QStringLiteral("alpha"));
    // The unique index refuses a second alpha. The new record stays open with what was entered, so
    // changing the term and committing again is enough.
    EXPECT_EQ(errorOf([&] { set.commit(); }), ErrorNumber::Duplicate);
    EXPECT_EQ(set.editMode(), RecordSet::EditMode::Adding);
    EXPECT_EQ(term(), "alpha");
    set.setValue(u"ShortDesc", QStringLiteral("beta"));
    set.commit();
    EXPECT_EQ(set.recordCount(), 2);
}

TEST_F(RecordSetTest, ATransactionGroupsNewRecordsIntoOneCommit)
{
    open({});
    db.beginTransaction();
    for (const char* term : {"one", "two", "three"}) {
        set.startNew();
        set.setValue(u"ShortDesc", QString::fromLatin1(term));
        set.commit();
    }
    // querySql reads through a connection of its own, which sees nothing of the three records
    // although set.commit() has run for them.
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote"), "0") << "not visible before commit";
    db.commitTransaction();
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote"), "3");
    EXPECT_EQ(walk(set), (std::vector<QString>{"one", "two", "three"}));
}

// The labels (Log) of the rows as SQLite's own sort puts them in the order
// of `order`, through a connection of the test's that compares texts with
// the store's collation: the order every sorted set must have.
std::vector<QString> labelsSortedBySqlite(const QString& path, const SortOrder& order)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK)
        throw std::runtime_error("cannot open the glossary");
    // SQLite keeps the pointer to this object, not a copy, so it has to live until the connection
    // is closed at the end.
    const QCollator collator = glossaryCollator();
    const auto compare = [](void* c, int n1, const void* t1, int n2, const void* t2) {
        return compareGlossaryTexts(*static_cast<const QCollator*>(c), static_cast<const char*>(t1),
                                    n1, static_cast<const char*>(t2), n2);
    };
    // The unary plus turns the lambda into the plain function pointer that the C interface takes,
    // which works because it captures nothing. The collator reaches it through its first parameter
    // instead.
    sqlite3_create_collation(raw, "GLOSSARY", SQLITE_UTF8, const_cast<QCollator*>(&collator),
                             +compare);
    std::string sql = "SELECT Log FROM TPNote ORDER BY ";
    // ShortDesc and PubFlag, for example, give ifnull(ShortDesc, '') COLLATE GLOSSARY, PubFlag,
    // rowid. The ifnull makes NULL equal to an empty text, and the row number at the end keeps
    // ties in the table's order.
    for (Field field : order.fields()) {
        const std::string column = fieldName(field).toStdString();
        sql += fieldKind(field) == FieldKind::Flag ? column
                                                   : "ifnull(" + column + ", '') COLLATE GLOSSARY";
        sql += ", ";
    }
    sql += "rowid";
    sqlite3_stmt* stmt = nullptr;
    std::vector<QString> labels;
    // A statement that does not compile gives no labels, which the caller's check for 3000 rows
    // catches.
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            labels.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return labels;
}

// Sorted sets are sorted in memory: by their short fields, and by the
// definition or the notes after them only among records equal in those.
// They must give SQLite's order for every kind of value: texts differing in
// letter case, NULL and empty text, numbers and blobs, ties (kept in the
// table's order), more distinct categories than are ranked, and records
// stored out of order.
TEST_F(RecordSetTest, ASetSortedInMemoryHasTheOrderOfTheStoresSqlSort)
{
    std::vector<RawRecord> rows;
    // Next to texts that differ in letter case or accent stand an empty value in both forms and
    // plain numbers, so the comparison between kinds of value is tested too.
    const std::vector<QVariant> categories = {
        QVariant(),
        QString(""),
        QString("Fruit"),
        QString("fruit"),
        QString("FRUIT "),
        qint64(7),
        2.5,
        QByteArray("\x01z", 2),
        QString("Äpfel"),
        QString("apfel"),
        QString("zebra"),
        QString("Zebra"),
    };
    const std::vector<QVariant> notes = {
        QVariant(), QString(""), QString("Alpha"), QString("alpha"), QString("beta"),
        qint64(3),  1.5,         QString("Äpfel"), QString("apfel"), QString("Alpha"),
    };
    for (int i = 0; i < 3000; ++i) {
        RawRecord row;
        // Runs in and out of order, many repeated terms, texts and numbers.
        const int n = (i * 7919) % 3000;
        row.shortDesc = i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("Term %1").arg(n % 700));
        if (i % 13 == 0)
            row.shortDesc = qint64(n % 5);
        // The first half of the rows cycles through the twelve values above; each row of the
        // second half gets a category of its own, 1500 more.
        row.category = i < 1500 ? categories[size_t(i) % categories.size()]
                                : QVariant(QStringLiteral("many %1").arg(i));
        row.subcategory =
            i % 3 == 0 ? QVariant(QStringLiteral("Sub")) : QVariant(QStringLiteral("sub"));
        row.pubFlag = i % 4 == 0 ? QVariant() : QVariant(qint64(i % 2));
        // The label is unique, so two lists of labels agree only if the rows, ties included, stand
        // in the same places.
        row.log = QString::number(i);
        // Definitions that differ among records of one term, and some that
        // are the same.
        row.note830 = notes[size_t(i / 7) % notes.size()];
        rows.push_back(row);
    }
    makeGlossary(path, rows);
    db = Database::open(path);
    const auto logsOf = [&](const char* order) {
        RecordSet s = db.openRecordSet(QStringLiteral("TPNote"),
                                       SortOrder::parse(QString::fromLatin1(order)));
        std::vector<QString> logs;
        for (s.moveFirst(); !s.atEnd(); s.moveNext())
            logs.push_back(s.text(u"Log"));
        return logs;
    };
    // The orders start with a text or with a flag, and put the definition or the notes behind
    // short fields or, in the last one, in front.
    for (const char* order :
         {"Category, Subcategory, ShortDesc", "ShortDesc", "PubFlag, Category",
          "Subcategory, PubFlag, ShortDesc", "ShortDesc, Note830", "Category, Note830, ShortDesc",
          "Subcategory, Note830", "ShortDesc, Log", "Note830, ShortDesc"}) {
        const std::vector<QString> bySqlite =
            labelsSortedBySqlite(path, SortOrder::parse(QString::fromLatin1(order)));
        // Two lists that are empty for the same reason would be equal, so the reference must be
        // complete before it is compared.
        ASSERT_EQ(bySqlite.size(), 3000u) << order;
        EXPECT_EQ(logsOf(order), bySqlite) << order;
    }
}

TEST_F(RecordSetTest, AWalkReadsTheRecordsInTheSetsOrderAndEndsAfterThem)
{
    open({QStringLiteral("pear"), QStringLiteral("apple"), QStringLiteral("fig"),
          QStringLiteral("Banana")});
    const auto termsOf = [](RecordSet& s, qint64 limit) {
        std::vector<QString> terms;
        // A walk starts at the set's first record wherever the set stands: the second call below
        // gives pear and apple although the first one left the set at its end.
        s.walk(limit, {Field::ShortDesc}, [&](const StoredRecord& record) {
            std::string text;
            record.appendText(text, Field::ShortDesc);
            terms.push_back(QString::fromStdString(text));
        });
        return terms;
    };
    EXPECT_EQ(termsOf(set, 99), (std::vector<QString>{"pear", "apple", "fig", "Banana"}));
    EXPECT_TRUE(set.atEnd());
    EXPECT_EQ(termsOf(set, 2), (std::vector<QString>{"pear", "apple"}));
    EXPECT_EQ(term(), "fig") << "on the record after the walked ones";

    RecordSet sorted = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"));
    EXPECT_EQ(termsOf(sorted, 99), (std::vector<QString>{"apple", "Banana", "fig", "pear"}));
    EXPECT_TRUE(sorted.atEnd());
    // A walk of no records hands over nothing, yet puts the set on its first record, as the next
    // line shows.
    EXPECT_TRUE(termsOf(sorted, 0).empty());
    EXPECT_EQ(sorted.text(u"ShortDesc"), "apple");

    // A record deleted by another program since the set opened.
    execSql(path, QStringLiteral("DELETE FROM TPNote WHERE ShortDesc = 'fig'"));
    // Both sets took their keys before the deletion and still list fig, so the walk has to fail in
    // the table's order as well as in the sorted one.
    for (RecordSet* s : {&set, &sorted}) {
        EXPECT_EQ(errorOf([&] { termsOf(*s, 99); }), ErrorNumber::RecordDeleted);
    }
    // The walk's read transaction has ended: another program can write.
    execSql(path, QStringLiteral("INSERT INTO TPNote (ShortDesc) VALUES ('kiwi')"));
}

// Records whose categories are stored out of their sorted order, with
// texts, numbers, empty fields and blobs among the values a walk holds.
std::vector<RawRecord> mixedCategories()
{
    std::vector<RawRecord> rows;
    const QVariant categories[] = {QString("pear"), QString("Apple"), QVariant(),
                                   QString("fig"),  QString("apple"), QString("")};
    // The terms count down from term 13 to term 00 while the row numbers rise, so an order by term
    // reverses the table's. The six categories are dealt out in turn; Apple and apple are equal in
    // the sort.
    for (int i = 0; i < 14; ++i) {
        RawRecord row;
        row.shortDesc = QString("term %1").arg(13 - i, 2, 10, QChar('0'));
        row.category = categories[i % 6];
        row.subcategory = i % 4 == 0 ? QVariant(qint64(i)) : QVariant(QString("sub"));
        // The literal is split after the escape because the letter f is a hexadecimal digit and
        // would be read as part of it.
        row.note830 = i % 5 == 0 ? QVariant(QByteArray("blob\0x", 6))
                                 : QVariant(QString::fromUtf8("d\xC3\xA9"
                                                              "f %1")
                                                .arg(i));
        row.pubFlag = qint64(i % 2);
        row.entryDate = QString("2026-01-%1 10:00:00").arg(i + 1, 2, 10, QChar('0'));
        rows.push_back(row);
    }
    return rows;
}

// Each record of a walk as "term|category|subcategory|definition|flag|date".
std::vector<std::string> walkedRows(RecordSet& s, qint64 limit)
{
    std::vector<std::string> rows;
    s.walk(limit,
           {Field::ShortDesc, Field::Category, Field::Subcategory, Field::Note830, Field::PubFlag,
            Field::EntryDate},
           [&](const StoredRecord& record) {
               std::string row;
               record.appendText(row, Field::ShortDesc);
               row += '|';
               record.appendText(row, Field::Category);
               row += '|' + record.value(Field::Subcategory).toString().toStdString() + '|';
               record.appendText(row, Field::Note830);
               row += '|' + std::to_string(record.flag(Field::PubFlag).value_or(false)) + '|';
               // The optional date is dereferenced directly, so the rows walked here need an entry
               // date. They come from mixedCategories, which sets one in each.
               row += record.date(Field::EntryDate)->toDateTime().toString().toStdString();
               rows.push_back(row);
           });
    return rows;
}

TEST_F(RecordSetTest, AWalkInChunksGivesTheSortedOrderAcrossTheChunksBoundaries)
{
    makeGlossary(path, mixedCategories());
    db = Database::open(path);
    const SortOrder order = SortOrder::parse(u"Category, Subcategory, ShortDesc");
    RecordSet whole = db.openRecordSet(QStringLiteral("TPNote"), order);
    // A walk with the default chunk size serves as the reference. It is first checked against
    // single moves, and the walks in chunks are then compared with it.
    const std::vector<std::string> expected = walkedRows(whole, 99);
    ASSERT_EQ(expected.size(), 14u);

    // The order the set moves in, record by record.
    std::vector<std::string> moved;
    RecordSet byMoves = db.openRecordSet(QStringLiteral("TPNote"), order);
    for (byMoves.moveFirst(); !byMoves.atEnd(); byMoves.moveNext())
        moved.push_back(byMoves.text(u"ShortDesc").toStdString());
    ASSERT_EQ(moved.size(), expected.size());
    // The term is the part of a walked row in front of the first bar.
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(expected[i].substr(0, expected[i].find('|')), moved[i]) << i;

    // Of the 14 records, chunks of 1, 3 and 5 need several reads, 13 leaves a single record for
    // the second, 14 fits exactly and 100 is larger than the set.
    for (qint64 chunk : {1, 3, 5, 13, 14, 100}) {
        RecordSet chunked = db.openRecordSet(QStringLiteral("TPNote"), order);
        chunked.setWalkChunk(chunk);
        EXPECT_EQ(walkedRows(chunked, 99), expected) << "chunk " << chunk;
        EXPECT_TRUE(chunked.atEnd());
        // A walk that stops inside a chunk leaves the set on the next record.
        chunked.moveFirst();
        // With chunks of 3, for example, seven records are two full chunks and one record of the
        // third. The set has to stand on index 7 even if more records of that chunk were read
        // already.
        const std::vector<std::string> first = walkedRows(chunked, 7);
        EXPECT_EQ(first, std::vector<std::string>(expected.begin(), expected.begin() + 7));
        EXPECT_EQ(chunked.text(u"ShortDesc").toStdString(),
                  expected[7].substr(0, expected[7].find('|')))
            << "chunk " << chunk;
    }
}

// Records gathered from a walk in one order and sorted come out as a set
// opened in the other order lists them: NULL beside empty texts, numbers
// before texts, categories equal in the collation together, equal terms
// by their place in the table.
TEST_F(RecordSetTest, RecordsSortedFromAWalkComeInTheOrderOfASortedSet)
{
    std::vector<RawRecord> rows = mixedCategories();
    for (int i = 0; i < 3; ++i) {
        // rows[3] is looked up again after each insertion, which shifts the list, so the twins
        // copy three different rows: the fourth of the original list, then the third, then the
        // second. A twin shares its original's term, category and subcategory, which makes ties
        // for the table's order to settle.
        RawRecord twin = rows[3];
        twin.note830 = QString("twin %1").arg(i);
        rows.insert(rows.begin() + 2 * i, twin);
    }
    makeGlossary(path, rows);
    db = Database::open(path);
    // The records are gathered in the table's order, in a different sort, and in that sort read in
    // chunks of four; a chunk of 0 leaves the default in place.
    const struct {
        const char16_t* walkedIn;
        qint64 chunk;
    } walks[] = {{u"", 0}, {u"ShortDesc, Note830", 0}, {u"ShortDesc, Note830", 4}};
    for (const char16_t* sortedBy : {u"Category, Subcategory, ShortDesc", u"ShortDesc",
                                     u"PubFlag, Subcategory", u"Subcategory, Category"}) {
        const SortOrder order = SortOrder::parse(sortedBy);
        RecordSet sortedSet = db.openRecordSet(QStringLiteral("TPNote"), order);
        const std::vector<std::string> expected = walkedRows(sortedSet, 99);
        ASSERT_EQ(expected.size(), rows.size());
        for (const auto& walk : walks) {
            RecordSet walked =
                db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(walk.walkedIn));
            if (walk.chunk > 0)
                walked.setWalkChunk(walk.chunk);
            RecordSorter sorter(db, order);
            sorter.reserve(walked.recordCount());
            std::vector<std::string> visited;
            walked.walk(99,
                        {Field::ShortDesc, Field::Category, Field::Subcategory, Field::Note830,
                         Field::PubFlag, Field::EntryDate},
                        [&](const StoredRecord& record) { sorter.add(record); });
            // The set is walked again for its texts. sorted() names a record by when it was added,
            // 0 for the first, and that number is also its index in `visited`.
            walked.moveFirst();
            visited = walkedRows(walked, 99);
            EXPECT_EQ(sorter.size(), qint64(rows.size()));
            std::vector<std::string> sorted;
            for (const quint32 n : sorter.sorted())
                sorted.push_back(visited[n]);
            EXPECT_EQ(sorted, expected) << QString::fromUtf16(sortedBy).toStdString() << " from "
                                        << QString::fromUtf16(walk.walkedIn).toStdString();
        }
    }
}

// Records held from a walk read back after it as the walk gave them:
// texts, numbers where texts belong, blobs, NULLs, flags and dates, of the
// fields held and of those alone.
TEST_F(RecordSetTest, RecordsHeldFromAWalkReadBackAsTheWalkGaveThem)
{
    makeGlossary(path, mixedCategories());
    db = Database::open(path);
    RecordSet s = db.openRecordSet(QStringLiteral("TPNote"));
    // The held fields stand in another order than the walk reads them in, and leave out Log, which
    // the walk does read. Asking a held record for Log is therefore an error.
    const std::vector<Field> fields = {Field::Category,    Field::ShortDesc, Field::Note830,
                                       Field::Subcategory, Field::PubFlag,   Field::EntryDate};
    const auto describe = [](const StoredRecord& record) {
        std::string row = std::to_string(record.value(Field::ShortDesc).isNull()) + '|';
        for (Field field : {Field::ShortDesc, Field::Category, Field::Subcategory, Field::Note830})
            record.appendText(row, field), row += '|';
        row += std::to_string(record.flag(Field::PubFlag).value_or(false)) + '|';
        row += record.date(Field::EntryDate)->toDateTime().toString().toStdString();
        return row;
    };
    std::vector<std::string> walked;
    std::vector<HeldRecords> held(2, HeldRecords(fields));
    s.walk(99,
           {Field::ShortDesc, Field::Note830, Field::Log, Field::Category, Field::Subcategory,
            Field::PubFlag, Field::EntryDate},
           [&](const StoredRecord& record) {
               walked.push_back(describe(record));
               // The description was pushed just before, so the size is 1 for the first record,
               // which goes to held[1]; the second goes to held[0], and so on in turn.
               held[walked.size() % 2].add(record);
           });
    ASSERT_EQ(walked.size(), 14u);
    std::vector<std::string> readBack;
    for (HeldRecords& records : held) {
        records.visit([&](const StoredRecord& record) {
            readBack.push_back(describe(record));
            EXPECT_EQ(errorOf([&] { record.value(Field::Log); }), ErrorNumber::Other)
                << "a field not held is not read";
        });
    }
    std::vector<std::string> expected;
    // held[0] is read back first and has the records at indices 1, 3, 5 and on; held[1] follows
    // with 0, 2, 4.
    for (size_t from : {1, 0})
        for (size_t i = from; i < walked.size(); i += 2)
            expected.push_back(walked[i]);
    EXPECT_EQ(readBack, expected);
    held[0].clear();
    EXPECT_TRUE(held[0].empty());
}

// The sorter's thread learns, category by category, where the walk's
// records already run in order. "Fruit" and "fruit" are one category in the
// sort but two texts: a record of one is never taken as in order after a
// record of the other without comparing them. Batches of every size give
// the same order. Terms are too many to rank, as in a real glossary. The
// caller's function is given each record, in the order added, with the
// fields it asked for besides the order's.
TEST_F(RecordSetTest, RecordsSortedOnTheSortersThreadKeepCategoriesEqualInTheCollationApart)
{
    std::vector<RawRecord> rows;
    // The fields are given by position: term, definition, notes left empty, category. The fillers
    // share one category and their numbers count down, so the table's order is not the sorted one.
    for (int i = 0; i < 1100; ++i)
        rows.push_back(RawRecord{
            QString("filler %1").arg(1100 - i), QString("note %1").arg(i), {}, QString("more")});
    // Within the spelling Fruit the terms ascend as a, b, b, but across the spellings they do not:
    // c of fruit is followed by b of Fruit. The b of Fruit and the z of veg occur twice and have
    // to keep their table order.
    const struct {
        const char* category;
        const char* term;
    } records[] = {{"Fruit", "a"}, {"fruit", "c"}, {"Fruit", "b"}, {"fruit", "d"},  {"veg", "z"},
                   {"Fruit", "b"}, {"veg", "y"},   {"fruit", "a"}, {"FRUIT", "bb"}, {"veg", "z"}};
    for (const auto& r : records)
        rows.push_back(RawRecord{QString(r.term), {}, {}, QString(r.category)});
    makeGlossary(path, rows);
    db = Database::open(path);
    const SortOrder order = SortOrder::parse(u"Category, Subcategory, ShortDesc");
    RecordSet sortedSet = db.openRecordSet(QStringLiteral("TPNote"), order);
    // Terms repeat, so records are identified by bookmark: the sorter's numbers are translated
    // through walkedKeys and compared with the bookmarks of the sorted set.
    std::vector<qint64> expected;
    for (sortedSet.moveFirst(); !sortedSet.atEnd(); sortedSet.moveNext())
        expected.push_back(*sortedSet.bookmark());
    ASSERT_EQ(expected.size(), rows.size());

    // Batches of 1 to 3 split the table at many places, while 4096 exceeds its 1110 rows, so they
    // fit into a single batch.
    for (const int batch : {1, 2, 3, 4096}) {
        RecordSet walked = db.openRecordSet(QStringLiteral("TPNote"));
        std::vector<qint64> walkedKeys;
        const auto textsOf = [](const StoredRecord& record) {
            std::string texts;
            record.appendText(texts, Field::Category);
            texts.append("|");
            record.appendText(texts, Field::Note830);
            return texts;
        };
        std::vector<std::string> walkedTexts;
        std::vector<std::string> gatheredTexts;
        RecordSorter sorter(
            db, order,
            [&](const StoredRecord& fields) { gatheredTexts.push_back(textsOf(fields)); },
            {Field::Note830, Field::Category}, batch);
        walked.walk(qint64(rows.size()),
                    {Field::ShortDesc, Field::Category, Field::Subcategory, Field::Note830},
                    [&](const StoredRecord& record) {
                        walkedTexts.push_back(textsOf(record));
                        sorter.add(record);
                    });
        // The same set is run through again, record by record, so index n of walkedKeys belongs to
        // the n-th record added to the sorter.
        for (walked.moveFirst(); !walked.atEnd(); walked.moveNext())
            walkedKeys.push_back(*walked.bookmark());
        std::vector<qint64> sorted;
        for (const quint32 n : sorter.sorted())
            sorted.push_back(walkedKeys[n]);
        EXPECT_EQ(sorted, expected) << "batches of " << batch;
        // The callback fills gatheredTexts as the sorter works through its batches, so the list is
        // compared after sorted() has returned the whole order.
        EXPECT_EQ(gatheredTexts, walkedTexts) << "batches of " << batch;
    }
}

// Terms too many to rank are sorted on the sorter's thread as they come:
// whatever order the table holds them in (ascending, descending, shuffled,
// in runs), however they are handed over, they come out as the sorted set
// lists them, equal terms and terms equal in the collation by their place
// in the table, empty ones and numbers where the set puts them.
TEST_F(RecordSetTest, ManyTermsSortedAsTheyComeComeInTheOrderOfASortedSet)
{
    std::vector<QString> terms;
    for (int i = 0; i < 1500; ++i)
        terms.push_back(QString("term %1").arg(i));
    // The fixed seed makes the shuffle repeatable with a given standard library, so a failure can
    // be seen again.
    std::mt19937 random(11);
    std::vector<QString> shuffled = terms;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<QString> runs;
    // Five passes over the terms: the numbers 0, 5, 10 and on, then 1, 6, 11 and on, up to the
    // pass that starts at 4.
    for (int run = 0; run < 5; ++run) {
        for (int i = run; i < 1500; i += 5)
            runs.push_back(terms[size_t(i)]);
    }
    const struct {
        const char* name;
        std::vector<QString> terms;
    } tables[] = {{"ascending", terms},
                  {"descending", std::vector<QString>(terms.rbegin(), terms.rend())},
                  {"shuffled", shuffled},
                  {"in runs", runs}};
    for (const auto& table : tables) {
        std::vector<RawRecord> rows;
        for (size_t i = 0; i < table.terms.size(); ++i) {
            rows.push_back(RawRecord{table.terms[i], QString("note %1").arg(i % 3)});
            // Twins, letter case apart, empty terms and numbers in between.
            if (i % 97 == 0)
                rows.push_back(RawRecord{QString("Same"), QString("note %1").arg(i % 2)});
            if (i % 89 == 0)
                rows.push_back(RawRecord{QString("same")});
            // The multiples of 101 are even and odd in turn, 0, 101, 202, so the table gets empty
            // texts as well as NULLs for an empty term.
            if (i % 101 == 0)
                rows.push_back(RawRecord{i % 2 ? QVariant() : QVariant(QString())});
            if (i % 211 == 0)
                rows.push_back(RawRecord{qlonglong(i)});
        }
        makeGlossary(path, rows);
        db = Database::open(path);
        for (const char16_t* sortedBy : {u"ShortDesc", u"ShortDesc, Note830"}) {
            const SortOrder order = SortOrder::parse(sortedBy);
            RecordSet sortedSet = db.openRecordSet(QStringLiteral("TPNote"), order);
            std::vector<qint64> expected;
            for (sortedSet.moveFirst(); !sortedSet.atEnd(); sortedSet.moveNext())
                expected.push_back(*sortedSet.bookmark());
            ASSERT_EQ(expected.size(), rows.size());
            for (const int batch : {1, 7, 1024}) {
                RecordSorter sorter(db, order, {}, {}, batch);
                std::vector<qint64> walkedKeys;
                // walkTable goes through the table without a set, in the same order as the
                // unsorted set opened next. That set's bookmarks can therefore translate the
                // sorter's numbers.
                db.walkTable({Field::ShortDesc, Field::Note830},
                             [&](const StoredRecord& record) { sorter.add(record); });
                RecordSet walked = db.openRecordSet(QStringLiteral("TPNote"));
                for (walked.moveFirst(); !walked.atEnd(); walked.moveNext())
                    walkedKeys.push_back(*walked.bookmark());
                std::vector<qint64> sorted;
                for (const quint32 n : sorter.sorted())
                    sorted.push_back(walkedKeys[n]);
                EXPECT_EQ(sorted, expected)
                    << table.name << ", by " << QString::fromUtf16(sortedBy).toStdString()
                    << ", batches of " << batch;
            }
        }
        // Closed before the file is removed, since the next table is written to the same path.
        db.close();
        QFile::remove(path);
    }
}

// What fails on the sorter's thread stops the walk that feeds it, and the
// sort, with that error.
TEST_F(RecordSetTest, AFailureOnTheSortersThreadStopsTheWalkWithIt)
{
    makeGlossary(path, mixedCategories());
    db = Database::open(path);
    RecordSet walked = db.openRecordSet(QStringLiteral("TPNote"));
    int gathered = 0;
    RecordSorter sorter(
        db, SortOrder::parse(u"Category, ShortDesc"),
        [&](const StoredRecord&) {
            // Thrown at the third record the callback gets. With a batch size of 1 this can happen
            // while the walk is still adding, which gives add() the chance to report it before the
            // 14 records are through.
            if (++gathered == 3)
                throw DexilError(ErrorNumber::DiskFull, QStringLiteral("full"),
                                 QStringLiteral("test"));
        },
        {}, 1);
    int added = 0;
    EXPECT_EQ(errorOf([&] {
                  walked.walk(99, {Field::ShortDesc, Field::Category}, [&](const StoredRecord& r) {
                      sorter.add(r);
                      // Not reached when add() throws, so this counts the records the sorter
                      // accepted.
                      ++added;
                  });
              }),
              ErrorNumber::DiskFull);
    EXPECT_LT(added, 14) << "the walk stops once the failure is known";
    // Asking for the order afterwards gives the same error again instead of an order that lacks
    // records.
    EXPECT_EQ(errorOf([&] { sorter.sorted(); }), ErrorNumber::DiskFull);
}

TEST_F(RecordSetTest, AWalkInChunksVisitsTheRecordsBeforeOneDeletedAndStopsOnIt)
{
    makeGlossary(path, mixedCategories());
    db = Database::open(path);
    RecordSet s = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"));
    s.setWalkChunk(3);
    // "term 04" is the fifth in the set's order, in its second chunk.
    execSql(path, QStringLiteral("DELETE FROM TPNote WHERE ShortDesc = 'term 04'"));
    std::vector<std::string> visited;
    EXPECT_EQ(errorOf([&] {
                  s.walk(99, {Field::ShortDesc}, [&](const StoredRecord& record) {
                      std::string text;
                      record.appendText(text, Field::ShortDesc);
                      visited.push_back(text);
                  });
              }),
              ErrorNumber::RecordDeleted);
    // The terms run from 00 to 13, so the second chunk of three holds 03, 04 and 05. 03 still has
    // to be handed over before the walk stops on 04.
    EXPECT_EQ(visited, (std::vector<std::string>{"term 00", "term 01", "term 02", "term 03"}));
    EXPECT_EQ(errorOf([&] { s.text(u"ShortDesc"); }), ErrorNumber::RecordDeleted)
        << "the set is on the deleted record";
    s.moveNext();
    EXPECT_EQ(s.text(u"ShortDesc"), "term 05");
}

// A walk in the order that reads the fewest pages gives every record of the
// set once, with its place in the set's order, whatever the keys look like:
// rows numbered without a gap, with gaps, or far apart; sets in the table's
// order, sorted with keys that ascend, or sorted with keys that do not. The
// term alone is read from its index, in the index's order.
TEST_F(RecordSetTest, AWalkInReadOrderGivesEveryRecordOnceInItsPlace)
{
    struct Case {
        const char* name;
        QString sql; // run on the stored glossary before it is opened
        QString order;
    };
    // Moves the even row numbers far away on both sides: 2 becomes -2000000000, 4 becomes 0 and 6
    // becomes 2000000000, while the odd ones stay close together.
    const QString farApart = QStringLiteral(
        "UPDATE TPNote SET rowid = rowid * 1000000000 - 4000000000 WHERE rowid % 2 = 0");
    const QString gaps = QStringLiteral("DELETE FROM TPNote WHERE rowid % 3 = 0");
    // The two ends of SQLite's 64-bit row numbers. Their difference does not fit into a signed
    // 64-bit integer, so a key range cannot be measured by plain subtraction. With the largest
    // number taken, SQLite picks a free one at random for a record added later.
    const QString extremes =
        QStringLiteral("UPDATE TPNote SET rowid = CASE rowid WHEN 1 THEN -9223372036854775808 "
                       "WHEN 2 THEN 9223372036854775807 ELSE rowid END");
    const Case cases[] = {
        {"no gap, table order", QString(), QString()},
        {"gaps, table order", gaps, QString()},
        {"far apart, table order", farApart, QString()},
        {"the smallest and the largest, table order", extremes, QString()},
        {"no gap, sorted, keys in no order", QString(), QStringLiteral("ShortDesc")},
        {"far apart, sorted, keys in no order", farApart, QStringLiteral("ShortDesc")},
        {"no gap, sorted, keys ascending", QString(), QStringLiteral("Note830")},
        {"gaps, sorted, keys ascending", gaps, QStringLiteral("Note830")},
    };
    using Placed = std::pair<QString, qint64>; // the term, the row number
    for (const Case& c : cases) {
        std::vector<RawRecord> rows;
        for (int i = 0; i < 40; ++i) {
            RawRecord row;
            // Terms out of their order and some equal; definitions in the rows' order.
            row.shortDesc = QStringLiteral("term %1").arg((i * 17) % 23, 2, 10, QChar('0'));
            row.note830 = QStringLiteral("d%1").arg(i, 2, 10, QChar('0'));
            rows.push_back(row);
        }
        makeGlossary(path, rows);
        if (!c.sql.isEmpty())
            execSql(path, c.sql);
        db = Database::open(path);
        RecordSet s = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(c.order));
        std::vector<Placed> expected;
        QStringList rowNumbers;
        // Single moves give the reference: the record at index n of `expected` has to be handed
        // over with the place n.
        for (s.moveFirst(); !s.atEnd(); s.moveNext()) {
            expected.emplace_back(s.text(u"ShortDesc"), s.bookmark().value_or(0));
            rowNumbers << QString::number(expected.back().second);
        }
        if (c.order.isEmpty()) {
            // The term's index gives the row numbers in no order; the set
            // lists them in the table's.
            EXPECT_EQ(rowNumbers.join(','),
                      querySql(path, QStringLiteral("SELECT group_concat(rowid) FROM "
                                                    "(SELECT rowid FROM TPNote ORDER BY rowid)")))
                << c.name;
        }
        // A record added by another program since the set opened is not read.
        execSql(path, QStringLiteral("INSERT INTO TPNote (ShortDesc) VALUES ('added')"));

        // The slots start with an empty term, and the stored terms are not empty, so a slot that
        // is filled already tells that a place was given twice.
        std::vector<Placed> placed(expected.size());
        size_t visits = 0;
        s.walkInReadOrder({Field::ShortDesc}, [&](qint64 place, const StoredRecord& record) {
            ++visits;
            // A failed assertion leaves the callback, not the test. It keeps a wrong place from
            // being used as an index below.
            ASSERT_GE(place, 0) << c.name;
            ASSERT_LT(size_t(place), placed.size()) << c.name;
            EXPECT_TRUE(placed[size_t(place)].first.isEmpty()) << c.name;
            std::string text;
            record.appendText(text, Field::ShortDesc);
            placed[size_t(place)] = {QString::fromStdString(text), record.rowNumber()};
        });
        EXPECT_EQ(visits, expected.size()) << c.name;
        EXPECT_EQ(placed, expected) << c.name;
        EXPECT_TRUE(s.atEnd()) << c.name;

        // A record another program deleted: the set is put on it.
        execSql(path,
                QStringLiteral("DELETE FROM TPNote WHERE rowid = %1").arg(expected[5].second));
        EXPECT_EQ(errorOf([&] { s.walkInReadOrder({Field::ShortDesc}, [](qint64, auto&) {}); }),
                  ErrorNumber::RecordDeleted)
            << c.name;
        EXPECT_EQ(errorOf([&] { s.text(u"ShortDesc"); }), ErrorNumber::RecordDeleted) << c.name;
        // The set stands on the deleted record at place 5, so one step leads to place 6.
        s.moveNext();
        EXPECT_EQ(s.bookmark(), expected[6].second) << c.name;
        // Both are closed before the file is removed and written again for the next case.
        s.close();
        db.close();
        QFile::remove(path);
    }
}

// A walk of every record gives what a walk of the set's count gives, and
// leaves the set as that walk does; a set in the table's order whose keys
// were not taken yet takes them from the walk, so that the set then moves
// as one opened with its keys; a walk that fails midway leaves the set to
// take its keys afresh.
TEST_F(RecordSetTest, AWalkOfEveryRecordTakesTheKeysOfASetNotYetUsed)
{
    makeGlossary(path, std::vector<QString>{"pear", "apple", "fig", "Banana", "kiwi"});
    // Row numbers out of their terms' order, one far from the others.
    execSql(path, QStringLiteral("UPDATE TPNote SET rowid = -7 WHERE ShortDesc = 'kiwi'"));
    db = Database::open(path);
    const auto walkedTerms = [](RecordSet& s) {
        std::vector<QString> terms;
        s.walkAll({Field::ShortDesc}, [&](const StoredRecord& record) {
            std::string text;
            record.appendText(text, Field::ShortDesc);
            terms.push_back(QString::fromStdString(text));
        });
        return terms;
    };
    // kiwi was stored last, as row 5, and was then moved to -7, which puts it in front of rows 1
    // to 4.
    const std::vector<QString> inTableOrder{"kiwi", "pear", "apple", "fig", "Banana"};
    // With keys taken at opening and with keys taken from the walk, the list, the end position,
    // the count and the later moves have to be the same.
    for (const Database::Keys keys : {Database::Keys::AtOpen, Database::Keys::AtFirstUse}) {
        RecordSet s = db.openRecordSet(QStringLiteral("TPNote"), {}, keys);
        EXPECT_EQ(walkedTerms(s), inTableOrder);
        EXPECT_TRUE(s.atEnd());
        EXPECT_EQ(s.recordCount(), 5);
        EXPECT_EQ(walk(s), inTableOrder);
        s.moveLast();
        EXPECT_EQ(s.text(u"ShortDesc"), "Banana");
    }
    RecordSet sorted = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"),
                                        Database::Keys::AtFirstUse);
    EXPECT_EQ(walkedTerms(sorted),
              (std::vector<QString>{"apple", "Banana", "fig", "kiwi", "pear"}));

    // The callback below fails on the third of five records, when the walk has seen part of the
    // keys. The count of 5 afterwards shows that the set did not keep such a partial list.
    RecordSet failing = db.openRecordSet(QStringLiteral("TPNote"), {}, Database::Keys::AtFirstUse);
    int visited = 0;
    EXPECT_THROW(failing.walkAll({Field::ShortDesc},
                                 [&](const StoredRecord&) {
                                     if (++visited == 3)
                                         throw std::runtime_error("the printer failed");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(failing.recordCount(), 5);
    EXPECT_EQ(walk(failing), inTableOrder);
    EXPECT_EQ(walkedTerms(failing), inTableOrder);
}

TEST_F(RecordSetTest, AWalkGivesTextsDatesAndFlagsAsTheSetReadsThem)
{
    // The second row stores a number as its term, and the third a term with a NUL inside, which is
    // read as nul. The expiry date of the second and the PubFlag of the third cannot be read.
    makeGlossary(
        path, std::vector<RawRecord>{
                  {QString("caf\u00e9 'x'"),
                   {},
                   {},
                   {},
                   {},
                   qint64(0),
                   QString("yes"),
                   QString("2026-01-05 10:00:00"),
                   {}},
                  {qint64(42), {}, {}, {}, {}, {}, qint64(3), {}, QString("no date")},
                  {QString::fromUtf8("nul\0cut", 7), {}, {}, {}, {}, QString("maybe"), {}, {}, {}},
              });
    db = Database::open(path);
    set = db.openRecordSet(QStringLiteral("TPNote"));
    std::vector<std::string> texts;
    std::vector<QVariant> values;
    // PubFlag and ExpireDate are among the fields fetched, but the callback does not read them, so
    // their bad values raise no error in this walk.
    set.walk(
        3, {Field::ShortDesc, Field::PubFlag, Field::NewFlag, Field::EntryDate, Field::ExpireDate},
        [&](const StoredRecord& record) {
            std::string text;
            record.appendText(text, Field::ShortDesc);
            texts.push_back(text);
            values.push_back(record.value(Field::ShortDesc));
            EXPECT_EQ(record.value(Field::NewFlag).isNull(),
                      !record.flag(Field::NewFlag).has_value());
            if (!record.value(Field::NewFlag).isNull()) {
                EXPECT_EQ(record.value(Field::NewFlag).toBool(), *record.flag(Field::NewFlag));
            }
        });
    EXPECT_EQ(texts, (std::vector<std::string>{"caf\xc3\xa9 'x'", "42", "nul"}));
    EXPECT_EQ(values[1].toString(), "42");

    set.moveFirst();
    int row = 0;
    set.walk(
        3, {Field::PubFlag, Field::EntryDate, Field::ExpireDate}, [&](const StoredRecord& record) {
            ++row;
            if (row == 1) {
                EXPECT_EQ(record.date(Field::EntryDate)->toDateTime(),
                          QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
                EXPECT_EQ(record.flag(Field::PubFlag), std::optional<bool>(false));
            }
            if (row == 2) {
                // The error comes from reading the field and is caught inside the callback, so the
                // walk goes on to the third record.
                EXPECT_EQ(errorOf([&] { record.date(Field::ExpireDate); }),
                          ErrorNumber::TypeMismatch);
            }
            if (row == 3) {
                EXPECT_EQ(errorOf([&] { record.flag(Field::PubFlag); }), ErrorNumber::TypeMismatch);
            }
        });
    EXPECT_EQ(row, 3);
}

// A walk appends a stored text as the value it reads: valid UTF-8 as it is,
// and what decoding changes (a byte-order mark in front, a NUL, bytes that
// are not UTF-8) as the value has it.
TEST_F(RecordSetTest, AWalkAppendsEveryStoredTextAsItsValueReads)
{
    const char* const stored[] = {"C3A9",   "EFBBBF78", "78EFBBBF", "6100C3A9", "E974",
                                  "EFBFBE", "F09F9880", "C3",       ""};
    makeGlossary(path, std::vector<QString>{});
    QString sql;
    // The bytes are written in hexadecimal because some of them are not valid text. The cast marks
    // them as text without checking or changing them.
    for (const char* hex : stored)
        sql += QStringLiteral("INSERT INTO TPNote (ShortDesc) VALUES (CAST(X'%1' AS TEXT));")
                   .arg(QLatin1StringView(hex));
    execSql(path, sql);
    reopen();
    int visited = 0;
    set.walk(set.recordCount(), {Field::ShortDesc}, [&](const StoredRecord& record) {
        std::string text;
        record.appendText(text, Field::ShortDesc);
        // The expectation is the decoded value encoded again, so whatever decoding replaces or
        // drops has to be replaced or dropped by appendText too.
        EXPECT_EQ(QByteArray::fromStdString(text),
                  record.value(Field::ShortDesc).toString().toUtf8())
            << stored[visited];
        ++visited;
    });
    EXPECT_EQ(visited, int(std::size(stored)));
}

TEST_F(RecordSetTest, ASetOpenedForLaterTakesItsKeysAtItsFirstUse)
{
    open({QStringLiteral("b"), QStringLiteral("a")});
    RecordSet later = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc"),
                                       Database::Keys::AtFirstUse);
    // Stored after the set was opened but before its first use. The count of 3 shows that the keys
    // are taken by the recordCount() call below and not at opening.
    execSql(path, QStringLiteral("INSERT INTO TPNote (ShortDesc) VALUES ('c')"));
    EXPECT_EQ(later.recordCount(), 3);
    EXPECT_EQ(later.text(u"ShortDesc"), "a");
    EXPECT_EQ(walk(later), (std::vector<QString>{"a", "b", "c"}));
}

TEST_F(RecordSetTest, TheDatabaseCountsItsRecordsAsStoredNow)
{
    open({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(db.recordCount(), 2);
    execSql(path, QStringLiteral("INSERT INTO TPNote (ShortDesc) VALUES ('c')"));
    // The database counts in the file at each call, so it sees the other program's record at once,
    // unlike the set.
    EXPECT_EQ(db.recordCount(), 3);
    EXPECT_EQ(set.recordCount(), 2) << "a set keeps the keys it took";
    EXPECT_EQ(errorOf([] { Database().recordCount(); }), ErrorNumber::ObjectNotSet);
}

TEST_F(RecordSetTest, ANewRecordMadeReadyElsewhereIsStoredAsStartNewAndCommitStoreIt)
{
    open({QStringLiteral("first")});
    NewRecord record;
    record.set(Field::ShortDesc, QString::fromUtf8("caf\xC3\xA9 'x'"));
    // The explicit length keeps the NUL in the argument; the record then takes the text in front
    // of it, which is why the file shows just `with`.
    record.set(Field::Note830, QString::fromUtf8("with\0cut", 8));
    record.set(Field::NewFlag, true);
    NewRecord dates;
    dates.set(Field::EntryDate, QStringLiteral("2026-01-05 10:00:00"));
    record.take(Field::EntryDate, dates);
    record.take(Field::ExpireDate, dates); // not set there: stays empty
    set.addNew(record);
    EXPECT_EQ(set.recordCount(), 2);
    // A NULL anywhere in a chain of || makes the whole text NULL, so the empty ExpireDate has to
    // go through ifnull.
    EXPECT_EQ(querySql(path, "SELECT ShortDesc || '|' || Note830 || '|' || NewFlag || '|' || "
                             "EntryDate || '|' || ifnull(ExpireDate, 'null') FROM TPNote "
                             "WHERE rowid = 2"),
              QString::fromUtf8("caf\xC3\xA9 'x'|with|1|2026-01-05 10:00:00|null"));
    EXPECT_EQ(walk(set), (std::vector<QString>{"first", QString::fromUtf8("caf\xC3\xA9 'x'")}));

    NewRecord tooLong;
    // The limit is checked when the value is set, before the record meets a set or a table.
    EXPECT_EQ(errorOf([&] { tooLong.set(Field::ShortDesc, QString(51, u'x')); }),
              ErrorNumber::TermTooLong);
}

// A text or a date given as UTF-8 is stored as the text it decodes to
// would be: valid UTF-8 as it is, the rest converted or refused the same way.
TEST_F(RecordSetTest, AFieldGivenAsUtf8IsStoredAsItsDecodedTextWouldBe)
{
    const QByteArray fifty(50, 'x');
    QByteArray accented;
    for (int i = 0; i < 50; ++i)
        accented += "\xC3\xA9";
    // The terms lie around the limit: 50 and 51 plain characters, 50 and 51 accented ones of two
    // bytes each, 49 with an emoji, and 50 followed by a NUL and more. Among the dates, 29
    // February exists in 2024 but not in 1900, and 30 February in no year.
    const struct {
        Field field;
        QByteArray utf8;
    } cases[] = {
        {Field::ShortDesc, "plain"},
        {Field::ShortDesc, fifty},
        {Field::ShortDesc, fifty + "x"},
        {Field::ShortDesc, accented},
        {Field::ShortDesc, accented + "\xC3\xA9"},
        {Field::ShortDesc, fifty.left(49) + "\xF0\x9F\x98\x80"},
        {Field::ShortDesc, fifty + QByteArray("\0cut after fifty", 16)},
        {Field::Note830, QByteArray("with\0cut", 8)},
        {Field::Note830, "\xEF\xBB\xBFmark in front"},
        {Field::Note830, "mark \xEF\xBB\xBF inside"},
        {Field::Note830, "\xE9t\xE9 not UTF-8"},
        {Field::Note830, "\xEF\xBF\xBE"},
        {Field::Note830, ""},
        {Field::EntryDate, "2026-01-05 10:00:00"},
        {Field::EntryDate, "2024-02-29 23:59:59"},
        {Field::EntryDate, "2026-01-05T10:00:00"},
        {Field::EntryDate, "2026-01-05"},
        {Field::EntryDate, "2026-02-30 10:00:00"},
        {Field::EntryDate, "1900-02-29 00:00:00"},
        {Field::EntryDate, "0000-01-01 00:00:00"},
        {Field::ExpireDate, "not a date"},
    };
    open({QStringLiteral("first")});
    // Each record takes a field after another of its own, so what is kept
    // of a text before must not show.
    NewRecord asUtf8;
    asUtf8.setUtf8(Field::Log, "a longer text that was there before");
    asUtf8.clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8.toStdString());
        NewRecord asText;
        // What the QString path does is the expectation, its error number included: the UTF-8 path
        // has to fail with the same number or store the same value.
        int textError = 0;
        try {
            asText.set(c.field, QString::fromUtf8(c.utf8));
        } catch (const DexilError& error) {
            textError = error.number();
        }
        asUtf8.clear();
        asUtf8.setUtf8(Field::Log, "a longer text that was there before");
        asUtf8.clear();
        EXPECT_EQ(errorOf([&] { asUtf8.setUtf8(c.field, c.utf8); }), textError);
        // Both forms refused the value, so there is nothing to store and compare.
        if (textError != 0)
            continue;
        set.addNew(asText);
        set.addNew(asUtf8);
        const QString column = fieldName(c.field);
        const auto stored = [&](qint64 record) {
            // typeof and hex show the stored type and bytes, where a comparison as text could hide
            // a difference. Log IS NULL shows that the longer text set earlier was cleared.
            return querySql(path, QStringLiteral("SELECT typeof(%1) || ':' || hex(%1) || ':' || "
                                                 "(Log IS NULL) FROM TPNote WHERE rowid = %2")
                                      .arg(column)
                                      .arg(record));
        };
        // Nothing is deleted in this test, so the count is also the last row number: that row
        // holds the record made from UTF-8, the one before it the record made from text.
        const qint64 count = set.recordCount();
        EXPECT_EQ(stored(count), stored(count - 1));
    }
}

// Records stored with one INSERT join the set in order, as addNew would
// add them; a table with a rule that could refuse or drop one of them
// alone takes none of them so, and they are left to addNew.
TEST_F(RecordSetTest, RecordsAddedTogetherNeedATableWithNoRuleOfItsOwn)
{
    const QString columns = QStringLiteral(
        "ShortDesc TEXT, Note830 TEXT, Log TEXT, category TEXT, subcategory TEXT, PubFlag "
        "INTEGER, NewFlag INTEGER, EntryDate TEXT, ExpireDate TEXT");
    // A primary key and a CHECK over the table belong to CREATE TABLE, so the table is renamed,
    // created again with the rule and refilled with the terms.
    const auto remade = [&](const QString& table) {
        return QStringLiteral("ALTER TABLE TPNote RENAME TO Old; CREATE TABLE TPNote (%1); "
                              "INSERT INTO TPNote (ShortDesc) SELECT ShortDesc FROM Old; DROP "
                              "TABLE Old;")
            .arg(table);
    };
    // `together` tells whether one INSERT may store the records. The plain index on category
    // cannot refuse a record, so it does not stand in the way, unlike the unique one.
    const struct {
        const char* name;
        QString sql;
        bool together;
    } cases[] = {
        {"the template's table", QString(), true},
        {"an index of its own", "CREATE INDEX Other ON TPNote(category)", true},
        {"a trigger", "CREATE TRIGGER Rule AFTER INSERT ON TPNote BEGIN SELECT 1; END", false},
        {"a unique index", "CREATE UNIQUE INDEX OneEach ON TPNote(ShortDesc)", false},
        {"a check", remade(columns + ", CHECK (length(ShortDesc) < 40)"), false},
        {"a column not null", remade(columns + ", Extra TEXT NOT NULL DEFAULT ''"), false},
        {"a key", remade("Id INTEGER PRIMARY KEY, " + columns), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The set and the database of the case before are let go first, because the file under
        // them is about to be replaced.
        set = RecordSet();
        db = Database();
        makeGlossary(path, {QStringLiteral("first")});
        if (!c.sql.isEmpty())
            execSql(path, c.sql);
        reopen();
        NewRecord a;
        a.set(Field::ShortDesc, QStringLiteral("a"));
        a.set(Field::NewFlag, true);
        // Copied from `a`, so both records have the same fields set. Otherwise a refusal could
        // come from that and not from the table's rule.
        NewRecord b = a;
        b.set(Field::ShortDesc, QString::fromUtf8("caf\xC3\xA9"));
        // Outside a transaction each record would be its own commit.
        EXPECT_FALSE(set.addNewTogether({&a, &b}));
        db.beginTransaction();
        EXPECT_EQ(set.addNewTogether({&a, &b}), c.together);
        db.commitTransaction();
        // A refused pair is not stored in some other way: the table keeps first alone, and adding
        // the records one by one is left to the caller.
        const std::vector<QString> expected =
            c.together ? std::vector<QString>{"first", "a", QString::fromUtf8("caf\xC3\xA9")}
                       : std::vector<QString>{"first"};
        EXPECT_EQ(walk(set), expected);
        // group_concat leaves out NULLs, so without ifnull the record first, which has no NewFlag,
        // would be missing from the text.
        EXPECT_EQ(querySql(path, "SELECT group_concat(ShortDesc || NewFlag, '|') FROM (SELECT "
                                 "ShortDesc, ifnull(NewFlag, '') AS NewFlag FROM TPNote ORDER BY "
                                 "rowid)"),
                  c.together ? QString::fromUtf8("first|a1|caf\xC3\xA9"
                                                 "1")
                             : QStringLiteral("first"));
    }
}

// Stored together, records keep each of their values: a field the same in
// every record is given once, and values alike but not the same (an empty
// text and none, 0 and 1, two times a minute apart) stay apart.
TEST_F(RecordSetTest, RecordsAddedTogetherStoreWhatEachRecordHolds)
{
    // Each row is one field, in the order of `fields` below, and its three columns are the values
    // in the three records.
    const QVariant values[][3] = {
        {QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("same")},
        {QString(""), QVariant(), QString("")},
        {QVariant(qint64(0)), QVariant(qint64(1)), QVariant(qint64(0))},
        {QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4))),
         QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4))),
         QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 5)))},
        {QVariant(), QVariant(), QVariant()},
    };
    const Field fields[] = {Field::Note830, Field::Log, Field::PubFlag, Field::EntryDate,
                            Field::Category};
    const auto records = [&] {
        std::vector<NewRecord> made(3);
        for (int r = 0; r < 3; ++r) {
            made[size_t(r)].set(Field::ShortDesc, QString("t%1").arg(r));
            for (size_t f = 0; f < std::size(fields); ++f)
                made[size_t(r)].set(fields[f], values[f][r]);
        }
        return made;
    };
    // quote() writes NULL as a bare word and an empty text as two quotation marks, so the two stay
    // apart in the dump, as do numbers and texts.
    const QString dump = QStringLiteral(
        "SELECT group_concat(quote(ShortDesc) || quote(Note830) || quote(Log) || quote(PubFlag) "
        "|| quote(EntryDate) || quote(category), '|') FROM (SELECT * FROM TPNote ORDER BY rowid)");
    open({});
    execSql(path, "DELETE FROM TPNote");
    reopen();
    // The records are stored one by one first. Their dump is the expectation for the same records
    // stored with one INSERT.
    db.beginTransaction();
    for (NewRecord& record : records())
        set.addNew(record);
    db.commitTransaction();
    const QString oneByOne = querySql(path, dump);
    execSql(path, "DELETE FROM TPNote");
    // The rows were deleted on another connection, so a new set is needed whose keys match the
    // emptied table.
    reopen();
    const std::vector<NewRecord> together = records();
    db.beginTransaction();
    ASSERT_TRUE(set.addNewTogether({&together[0], &together[1], &together[2]}));
    db.commitTransaction();
    EXPECT_EQ(querySql(path, dump), oneByOne);
    EXPECT_EQ(set.recordCount(), 3);
}

// A run gathered ahead (the values all its records share once, the others
// record by record in one buffer) stores what each record holds, as the
// records stored one by one; the same run is gathered again for records of
// other fields. A run of records with other fields, or with nothing that
// differs, is not gathered.
TEST_F(RecordSetTest, ARunGatheredAheadStoresWhatEachRecordHolds)
{
    const QDateTime time(QDate(2026, 1, 2), QTime(3, 4));
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<Field, QVariant>>> records;
        bool gathered;
    };
    // The entry date moves on by a second after every `stride` records. With a stride of 1 it
    // differs in each of three records; with 10 it is the same in four, which leaves the term as
    // the field that differs.
    const auto texts = [&](int count, int stride) {
        std::vector<std::vector<std::pair<Field, QVariant>>> made;
        for (int r = 0; r < count; ++r)
            made.push_back({{Field::ShortDesc, QString::fromUtf8("t\xC3\xA9rm %1").arg(r)},
                            {Field::Note830, QStringLiteral("same text")},
                            {Field::Log, QString("")},
                            {Field::Category, QVariant()},
                            {Field::PubFlag, true},
                            {Field::EntryDate, time.addSecs(r / stride)},
                            {Field::ExpireDate, time.addDays(90)}});
        return made;
    };
    // A single record has nothing to differ from, so it is not gathered, like the last case. A
    // field set to a null value counts as set, which is why the cases with QVariant() still have
    // the same fields throughout.
    const std::vector<Case> cases = {
        {"texts and a date that differ", texts(3, 1), true},
        {"only the term differs", texts(4, 10), true},
        {"one record", texts(1, 1), false},
        {"flags differ",
         {{{Field::ShortDesc, QStringLiteral("a")}, {Field::PubFlag, true}},
          {{Field::ShortDesc, QStringLiteral("a")}, {Field::PubFlag, false}},
          {{Field::ShortDesc, QStringLiteral("a")}, {Field::PubFlag, QVariant()}}},
         true},
        {"an empty text and none",
         {{{Field::ShortDesc, QStringLiteral("a")}, {Field::Log, QString("")}},
          {{Field::ShortDesc, QStringLiteral("b")}, {Field::Log, QVariant()}},
          {{Field::ShortDesc, QStringLiteral("c")}, {Field::Log, QStringLiteral("x")}}},
         true},
        {"other fields",
         {{{Field::ShortDesc, QStringLiteral("a")}},
          {{Field::ShortDesc, QStringLiteral("b")}, {Field::Note830, QStringLiteral("c")}}},
         false},
        {"nothing differs",
         {{{Field::ShortDesc, QStringLiteral("a")}}, {{Field::ShortDesc, QStringLiteral("a")}}},
         false},
    };
    const QString dump = QStringLiteral(
        "SELECT group_concat(quote(ShortDesc) || quote(Note830) || quote(Log) || quote(category) "
        "|| quote(PubFlag) || quote(EntryDate) || quote(ExpireDate), '|') FROM (SELECT * FROM "
        "TPNote ORDER BY rowid)");
    open({});
    // One run, gathered again for each case, as an import fills it again.
    NewRun run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made in its full size at once: gather() takes pointers into it, which would become
        // invalid if the vector grew.
        std::vector<NewRecord> made(c.records.size());
        std::vector<const NewRecord*> records;
        for (size_t r = 0; r < made.size(); ++r) {
            for (const auto& [field, value] : c.records[r])
                made[r].set(field, value);
            records.push_back(&made[r]);
        }
        execSql(path, "DELETE FROM TPNote");
        reopen();
        db.beginTransaction();
        for (const NewRecord& record : made)
            set.addNew(record);
        db.commitTransaction();
        const QString oneByOne = querySql(path, dump);
        execSql(path, "DELETE FROM TPNote");
        reopen();
        // gather() needs neither a set nor a transaction. It reads the records alone, and the
        // finished run is stored afterwards in one call.
        ASSERT_EQ(run.gather(records.data(), records.size()), c.gathered);
        if (!c.gathered)
            continue;
        EXPECT_EQ(run.size(), qsizetype(made.size()));
        db.beginTransaction();
        ASSERT_TRUE(set.addNewTogether(run));
        db.commitTransaction();
        EXPECT_EQ(querySql(path, dump), oneByOne);
        // The set has to list the new records as well, not just the file.
        EXPECT_EQ(set.recordCount(), qint64(made.size()));
    }
}

// A run of records stored together after another program added records
// between two transactions takes the row numbers after those: the set
// lists each record by its own row.
TEST_F(RecordSetTest, RecordsAddedTogetherAfterAnotherProgramsRecordsGetTheirOwnRows)
{
    open({QStringLiteral("first")});
    const auto run = [&](const QString& prefix) {
        std::vector<NewRecord> made(3);
        std::vector<const NewRecord*> records;
        for (int i = 0; i < 3; ++i) {
            made[size_t(i)].set(Field::ShortDesc, prefix + QString::number(i));
            records.push_back(&made[size_t(i)]);
        }
        db.beginTransaction();
        EXPECT_TRUE(set.addNewTogether(records));
        db.commitTransaction();
    };
    // The rows are first 1, a 2 to 4, the other program's 5 and 6, b 7 to 9 and c 10 to 12.
    // Counting on from the end of a would run into the other program's rows, and before c comes a
    // transaction that was rolled back without storing anything.
    run("a");
    execSql(path, "INSERT INTO TPNote (ShortDesc) VALUES ('other1'), ('other2')");
    run("b");
    db.beginTransaction();
    db.rollbackTransaction();
    run("c");
    // The set took its keys before other1 and other2 were stored, so it does not list them, though
    // the file has them between a and b.
    EXPECT_EQ(walk(set), (std::vector<QString>{"first", "a0", "a1", "a2", "b0", "b1", "b2", "c0",
                                               "c1", "c2"}));
    EXPECT_EQ(querySql(path, "SELECT group_concat(ShortDesc, ' ') FROM (SELECT ShortDesc FROM "
                             "TPNote ORDER BY rowid)"),
              "first a0 a1 a2 other1 other2 b0 b1 b2 c0 c1 c2");
}

// A glossary that can grow by a few pages only, as on a disk that is all
// but full: every connection opened while it lives is given that limit.
class FewPagesLeft {
public:
    explicit FewPagesLeft(const QString& path)
    {
        // Two pages more than the file has at this moment, so the file must have its final content
        // before this object is made.
        limit_ = querySql(path, "PRAGMA page_count").toInt() + 2;
        // SQLite keeps max_page_count per connection and not in the file, so it is set by a
        // function that runs for each connection opened from now on, the store's included. The
        // destructor withdraws it, or it would reach the tests that follow.
        sqlite3_auto_extension(reinterpret_cast<Entry>(+limit));
    }
    ~FewPagesLeft() { sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(+limit)); }
    FewPagesLeft(const FewPagesLeft&) = delete;
    FewPagesLeft& operator=(const FewPagesLeft&) = delete;

private:
    using Entry = void (*)();
    static int limit(sqlite3* connection, char**, const sqlite3_api_routines*)
    {
        const std::string pragma = "PRAGMA max_page_count=" + std::to_string(limit_);
        // The result goes back to SQLite, which lets the opening fail if the limit could not be
        // set.
        return sqlite3_exec(connection, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    // SQLite calls limit() without an object, so the number has to be static. Two of these objects
    // alive at once would share it.
    static inline int limit_ = 0;
};

// A run of records stored together that fills the disk ends the transaction
// it was stored in: each form of the run reports the full disk and that the
// records written before it in the transaction are gone too, and none of
// them is listed.
TEST_F(RecordSetTest, ARunStoredTogetherOntoAFullDiskReportsTheTransactionRolledBack)
{
    // Definitions of 20000 characters need more than the two pages left, while the short record
    // stored before the run still fits.
    const QString big(20000, QLatin1Char('x'));
    std::vector<NewRecord> made(2);
    for (size_t i = 0; i < made.size(); ++i) {
        made[i].set(Field::ShortDesc, QStringLiteral("big%1").arg(i));
        made[i].set(Field::Note830, big + QString::number(i));
    }
    const std::vector<const NewRecord*> records{&made[0], &made[1]};
    // The same two records in each form that addNewTogether takes: pointers to records, a table of
    // texts, and a run gathered beforehand.
    const struct {
        const char* form;
        std::function<bool(RecordSet&)> store;
    } cases[] = {
        {"records", [&](RecordSet& s) { return s.addNewTogether(records); }},
        {"texts",
         [&](RecordSet& s) {
             NewTexts texts({Field::ShortDesc, Field::Note830});
             for (int i = 0; i < 2; ++i) {
                 const QByteArray term = QStringLiteral("big%1").arg(i).toUtf8();
                 const QByteArray note = (big + QString::number(i)).toUtf8();
                 texts.append({term, note});
             }
             return s.addNewTogether(NewRecord(), texts, 0, texts.size());
         }},
        {"gathered run",
         [&](RecordSet& s) {
             NewRun run;
             EXPECT_TRUE(run.gather(records.data(), records.size()));
             return s.addNewTogether(run);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QFile::remove(path);
        makeGlossary(path, std::vector<QString>{QStringLiteral("first")});
        // Made before reopen(), because the limit reaches connections opened after it, and after
        // makeGlossary, whose pages are counted as the starting size.
        const FewPagesLeft full(path);
        reopen();
        db.beginTransaction();
        NewRecord before;
        before.set(Field::ShortDesc, QStringLiteral("before"));
        set.addNew(before);
        try {
            c.store(set);
            ADD_FAILURE() << "the full disk was not reported";
        } catch (const DexilError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::DiskFull);
            EXPECT_TRUE(error.text().contains(QStringLiteral(
                "The whole transaction was rolled back with it, so the records written in it "
                "since it began are not stored either.")))
                << error.text().toStdString();
        }
        // The rollback happened inside the failed call. The test calls neither commit nor
        // rollback, and the database has to know that no transaction is open.
        EXPECT_FALSE(db.inTransaction());
        // "first" and "before": the set keeps the key of a record a rollback
        // took back, as after any rollback, and takes none of the run's.
        EXPECT_EQ(set.recordCount(), 2);
        db = Database();
        EXPECT_EQ(querySql(path, "SELECT group_concat(ShortDesc) FROM TPNote"), "first");
    }
}

// Records with different fields set are not stored together.
TEST_F(RecordSetTest, RecordsWithDifferentFieldsAreNotAddedTogether)
{
    open({QStringLiteral("first")});
    NewRecord a;
    a.set(Field::ShortDesc, QStringLiteral("a"));
    NewRecord b = a;
    // `b` now has a definition set and `a` does not, while one INSERT has a single list of columns
    // for its rows.
    b.set(Field::Note830, QStringLiteral("more"));
    db.beginTransaction();
    EXPECT_FALSE(set.addNewTogether({&a, &b}));
    db.commitTransaction();
    EXPECT_EQ(set.recordCount(), 1);
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM TPNote"), "1");
}

} // namespace

// A walk that reads each page once keeps the small page cache throughout,
// however many counts and sets are taken inside it: the glossary's pages
// are not all kept in memory.
namespace {

// A glossary of about 40 MB of records: more than the small page cache holds
// and less than the large one.
QString makeBigGlossary(const test::TempFolder& folder)
{
    const QString path = folder.file(QStringLiteral("big.mdb"));
    makeGlossary(path, std::vector<QString>{QStringLiteral("first")});
    // The rows are generated inside SQLite by a recursive query. The hex text of 1000 random bytes
    // has 2000 characters, so 20000 rows come to about 40 MB, and with first there are 20001
    // records.
    execSql(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 20000) INSERT INTO TPNote (ShortDesc, Note830) "
                                 "SELECT 'term ' || i, hex(randomblob(1000)) FROM n"));
    return path;
}

} // namespace

TEST(SmallPageCacheTest, CountsAndSetsTakenInsideItKeepTheCacheSmall)
{
    test::TempFolder folder;
    const QString path = makeBigGlossary(folder);
    Database db = Database::open(path);
    // Both objects last to the end of the test and are released in reverse order, the read
    // transaction before the small cache.
    const SmallPageCache cache(db);
    const ReadTransaction snapshot(db);
    ASSERT_EQ(db.recordCount(), 20001);
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
    // Measured after the count and the opening of the set, so that what the walk itself adds is
    // compared with the bound.
    const sqlite3_int64 before = sqlite3_memory_used();
    sqlite3_int64 most = before;
    set.walk(set.recordCount(), {Field::ShortDesc, Field::Note830},
             [&](const StoredRecord&) { most = std::max(most, sqlite3_memory_used()); });
    // sqlite3_memory_used covers SQLite's memory in the whole process, page caches included, and
    // `most` is its highest value over the records. 16 << 20 is 16 MiB, far below the 40 MB of
    // records, so a cache that kept the pages would exceed it.
    EXPECT_LT(most - before, sqlite3_int64(16) << 20);
}

// A walk of every record that takes the set's keys as it goes reads each page
// once, so it keeps the page cache small by itself.
TEST(SmallPageCacheTest, AWalkOfEveryRecordTakingTheKeysKeepsTheCacheSmall)
{
    test::TempFolder folder;
    const QString path = makeBigGlossary(folder);
    Database db = Database::open(path);
    // AtFirstUse leaves the set without keys, and a call such as recordCount() before the walk
    // would take them. No SmallPageCache is made here, since the walk has to keep the cache small
    // itself.
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"), {}, Database::Keys::AtFirstUse);
    const sqlite3_int64 before = sqlite3_memory_used();
    sqlite3_int64 most = before;
    qint64 walked = 0;
    set.walkAll({Field::ShortDesc, Field::Note830}, [&](const StoredRecord&) {
        ++walked;
        most = std::max(most, sqlite3_memory_used());
    });
    // Shows that the memory was watched over the whole glossary and not over a walk that ended
    // early.
    EXPECT_EQ(walked, 20001);
    EXPECT_LT(most - before, sqlite3_int64(16) << 20);
}
