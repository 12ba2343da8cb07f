/*
 * Checks that ShownRecordGuard brings a record set back to the record it was on, including a
 * pending edit or new record, after other code has moved or replaced the set. The guard notes the
 * state when it is made and puts it back on restore() or, unless dismissed, when it goes out of
 * scope. Two of the three records share the term "twin", so only their notes tell whether the
 * right one came back.
 */
#include "glossary_fixture.h"
#include "records/record_store.h"
#include "records/shown_record.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::execSql;
using dexil::test::makeGlossary;
using dexil::test::TempFolder;

namespace {

// In natural order: twin (A), other (B), twin (C). By category the same.
class ShownRecordTest : public ::testing::Test {
protected:
    ShownRecordTest()
    {
        makeGlossary(path, {{"twin", "first", {}, "C"},
                            {"other", "between", {}, "A"},
                            {"twin", "second", {}, "B"}});
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
    }
    // Shows the second "twin" and starts editing it, as the main window does.
    void onSecondTwin()
    {
        set.moveLast();
        set.startEdit();
    }
    // The note identifies a record here, since the term does not.
    QString note() const { return set.text(u"Note830"); }

    TempFolder folder;
    QString path = folder.file("terms.mdb");
    Database db;
    RecordSet set;
};

// Each case leaves the set somewhere else: on the first twin, past the end, on the first match for
// the term, or in a new set with another order.
TEST_F(ShownRecordTest, BringsTheSetBackToTheSameRecordNotTheFirstWithItsTerm)
{
    struct Case {
        const char* name;
        std::function<void(RecordSet&, const Database&)> move;
    };
    const std::vector<Case> cases = {
        {"moved to the first", [](RecordSet& s, const Database&) { s.moveFirst(); }},
        {"walked to the end",
         [](RecordSet& s, const Database&) {
             for (s.moveFirst(); !s.atEnd(); s.moveNext()) {
             }
         }},
        {"found its term",
         [](RecordSet& s, const Database&) { s.findFirst(u"ShortDesc", "twin"); }},
        {"replaced by a sorted set",
         [](RecordSet& s, const Database& d) {
             // By Category the rows come as "between" (A), "second" (B), "first" (C), so a
             // remembered position would find the wrong record. This case has to stay last: the
             // sorted set is kept after it, and its moveLast would land on "first".
             s = d.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(u"Category"));
             s.moveFirst();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onSecondTwin();
        {
            ShownRecordGuard shown(set);
            c.move(set, db);
            // An empty result means that no error occurred; whether the record still exists is
            // asked separately through recordGone. The guard then ends with the block, and the
            // checks below it see the final state.
            EXPECT_EQ(shown.restore(), std::nullopt);
            EXPECT_FALSE(shown.recordGone());
        }
        EXPECT_EQ(note(), "second");
        EXPECT_EQ(set.editMode(), RecordSet::EditMode::Editing) << "the edit is started again";
    }
}

TEST_F(ShownRecordTest, AGoneRecordLeavesNoCurrentRecord)
{
    struct Case {
        const char* name;
        std::function<void(RecordSet&, const Database&)> move;
    };
    const std::vector<Case> cases = {
        // The set still lists the row another program deleted.
        {"deleted by another program", [](RecordSet& s, const Database&) { s.moveFirst(); }},
        // A set made after the deletion does not list it at all.
        {"not in the new set",
         [](RecordSet& s, const Database& d) { s = d.openRecordSet(QStringLiteral("TPNote")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the case before deleted the row.
        makeGlossary(path, {{"twin", "first"}, {"other", "between"}, {"twin", "second"}});
        db = Database::open(path);
        set = db.openRecordSet(QStringLiteral("TPNote"));
        onSecondTwin();
        // Goes around the set, which still lists the row and has an edit open on it when the guard
        // is made.
        execSql(path, "DELETE FROM TPNote WHERE Note830 = 'second'");
        ShownRecordGuard shown(set);
        c.move(set, db);
        // A deleted record is not a failure of the store, so restore() returns no error and only
        // recordGone reports it.
        EXPECT_EQ(shown.restore(), std::nullopt);
        EXPECT_TRUE(shown.recordGone());
        EXPECT_FALSE(set.hasCurrentRecord());
        EXPECT_EQ(set.editMode(), RecordSet::EditMode::None) << "nothing to write into";
        set.moveNext();
        EXPECT_EQ(note(), "first") << "the next move starts from the first record";
    }
}

TEST_F(ShownRecordTest, APendingNewRecordIsPendingAgainOnTheRecordBeforeIt)
{
    // The set opens on its first record, so this moves to "between", the record the new one is
    // started from.
    set.moveNext();
    set.startNew();
    {
        // Nothing calls restore() here; the end of the block does the work.
        ShownRecordGuard shown(set);
        set.moveFirst();
    }
    EXPECT_EQ(set.editMode(), RecordSet::EditMode::Adding);
    // Cancelling returns to the record that was current before startNew, which shows that the
    // guard brought back that position too and not only the adding state.
    set.cancel();
    EXPECT_EQ(note(), "between");
}

TEST_F(ShownRecordTest, NoRecordShownStaysNoRecordAndADismissedGuardLeavesTheSetWhereItIs)
{
    // With no current record there is nothing to return to, so the guard has to undo the moveLast
    // and leave the set without one.
    set.moveBeforeFirst();
    {
        ShownRecordGuard shown(set);
        set.moveLast();
    }
    EXPECT_FALSE(set.hasCurrentRecord());

    set.moveFirst();
    {
        ShownRecordGuard shown(set);
        set.moveLast();
        // After this the end of the block moves nothing, and the set stays on the last record.
        shown.dismiss();
    }
    EXPECT_EQ(note(), "second");
}

TEST_F(ShownRecordTest, AFailureOfTheStoreIsReturned)
{
    onSecondTwin();
    ShownRecordGuard shown(set);
    set.moveFirst();
    // With the table renamed, looking the record up fails in the database. Unlike a deleted
    // record, this comes back from restore() as an error, returned rather than thrown.
    execSql(path, "ALTER TABLE TPNote RENAME TO Gone");
    const std::optional<DexilError> failure = shown.restore();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->text().contains("TPNote")) << failure->text().toStdString();
}

} // namespace
