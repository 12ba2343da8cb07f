/*
 * Checks the one-step marking of records that carry no don't-publish flag: they get 0, meaning
 * publish, and the call returns how many it changed. Each test builds a glossary outside the
 * store, opens it as a Database and then reads the file through separate SQL, so what counts is
 * what reached the disk. The failing cases, a lock held elsewhere and a trigger that refuses, must
 * leave the flags of all rows as they were.
 */
#include "glossary_fixture.h"
#include "records/publish_marks.h"
#include "records/record_store.h"
#include "temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::RawRecord;

namespace {

// Every kind of don't-publish flag a glossary may hold: none, an empty text,
// the two flags, and a value that is no flag at all.
std::vector<RawRecord> mixedFlags()
{
    // The sixth value is PubFlag and the seventh NewFlag. Three rows count as unflagged, "none",
    // "empty" and "none too", which is where the expected count of 3 comes from.
    return {
        {"none", {}, {}, {}, {}, {}, 1, {}, {}},     {"empty", {}, {}, {}, {}, "", 1, {}, {}},
        {"publish", {}, {}, {}, {}, 0, 1, {}, {}},   {"keep back", {}, {}, {}, {}, 1, 0, {}, {}},
        {"odd", {}, {}, {}, {}, "maybe", 0, {}, {}}, {"none too", {}, {}, {}, {}, {}, {}, {}, {}},
    };
}

QString flags(const QString& path)
{
    // quote() keeps NULL, '' and 'maybe' apart from the numbers. Without it a NULL flag would make
    // its whole entry NULL, and group_concat would drop the row.
    return querySql(path, "SELECT group_concat(ShortDesc || '=' || quote(PubFlag), '|') FROM "
                          "(SELECT * FROM TPNote ORDER BY rowid)");
}

TEST(MarkUnreviewedToPublish, MarksOnlyTheRecordsWithoutAFlagAndCountsThem)
{
    test::TempFolder folder;
    const QString path = folder.file("g.mdb");
    test::makeGlossary(path, mixedFlags());
    Database database = Database::open(path);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    // Reads the record before the marking, so that the later check proves the open set does not go
    // on showing the old value.
    EXPECT_TRUE(set.value(Field::PubFlag).isNull());

    EXPECT_EQ(database.markUnreviewedToPublish(), 3);
    EXPECT_EQ(flags(path), "none=0|empty=0|publish=0|keep back=1|odd='maybe'|none too=0");
    EXPECT_EQ(querySql(path, "SELECT group_concat(quote(NewFlag), '|') FROM TPNote"),
              "1|1|1|0|0|NULL")
        << "nothing else changes";
    // The set reads the record again: it is marked now.
    EXPECT_EQ(set.value(Field::PubFlag), QVariant(false));
    EXPECT_FALSE(database.inTransaction());

    // A flag of 0 is no longer a missing one, so a second run finds nothing.
    EXPECT_EQ(database.markUnreviewedToPublish(), 0) << "nothing is left to mark";
    EXPECT_EQ(markedToPublishSummary(3), "Marked 3 records to be published.");
}

TEST(MarkUnreviewedToPublish, AnEmptyGlossaryMarksNone)
{
    test::TempFolder folder;
    const QString path = folder.file("g.mdb");
    test::makeGlossary(path);
    Database database = Database::open(path);
    EXPECT_EQ(database.markUnreviewedToPublish(), 0);
}

// Another program writing the glossary: the change waits, then says the
// file is locked, and nothing is marked.
TEST(MarkUnreviewedToPublish, AFileAnotherProgramWritesIsReportedAsLocked)
{
    test::TempFolder folder;
    const QString path = folder.file("g.mdb");
    test::makeGlossary(path, mixedFlags());
    Database database = Database::open(path, 100);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing a row, and holds it
    // until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        database.markUnreviewedToPublish();
        ADD_FAILURE() << "marked through another program's lock";
    } catch (const DexilError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::Locked);
        EXPECT_TRUE(error.text().contains("locked by another program"))
            << error.text().toStdString();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(flags(path), "none=NULL|empty=''|publish=0|keep back=1|odd='maybe'|none too=NULL");
    EXPECT_EQ(database.markUnreviewedToPublish(), 3) << "the lock gone, it works";
}

// A rule of the table that refuses one change refuses them all: the UPDATE
// is one, and its transaction is rolled back.
TEST(MarkUnreviewedToPublish, ARuleThatRefusesARecordLeavesEveryRecordAsItWas)
{
    test::TempFolder folder;
    const QString path = folder.file("g.mdb");
    test::makeGlossary(path, mixedFlags());
    // The refused row is the last by rowid, so rows before it may already have been changed when
    // the trigger aborts. Their old flags show that those changes were undone too.
    test::execSql(path, "CREATE TRIGGER Rule BEFORE UPDATE ON TPNote WHEN old.ShortDesc = 'none "
                        "too' BEGIN SELECT RAISE(ABORT, 'reviewed by hand'); END");
    Database database = Database::open(path);
    try {
        database.markUnreviewedToPublish();
        ADD_FAILURE() << "marked past the rule";
    } catch (const DexilError& error) {
        EXPECT_TRUE(error.text().contains("reviewed by hand")) << error.text().toStdString();
    }
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(flags(path), "none=NULL|empty=''|publish=0|keep back=1|odd='maybe'|none too=NULL");
}

TEST(MarkUnreviewedToPublish, AClosedDatabaseIsAFailure)
{
    // A default-constructed Database has no file open.
    Database closed;
    EXPECT_THROW(closed.markUnreviewedToPublish(), DexilError);
}

} // namespace
