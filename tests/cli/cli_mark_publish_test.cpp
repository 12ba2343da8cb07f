/*
 * Runs mark-publish on a glossary where two of four records have no publish flag, and checks that
 * it fills in just those. The check command is run before and after to show the effect on the
 * number of published records. The failure tests cover wrong arguments, a missing file, a glossary
 * locked by another connection and one on a read-only file system; the flags are read again after
 * most of these, as a failed run must change nothing.
 */
#include "cli_fixture.h"
#include "glossary_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::RawRecord;

namespace {

// The flag says "don't publish": 0 lets the record be published, 1 hides it, and an empty QVariant
// is stored as NULL, meaning never reviewed.
RawRecord row(const char* term, QVariant pubFlag)
{
    return RawRecord{term, "x", {}, "Cat", "", std::move(pubFlag), 0, "2026-01-05", "2027-01-05"};
}

// dexil-cli mark-publish over a glossary with imported records never
// reviewed among reviewed ones.
class CliMarkPublishTest : public test::CliFixture {
protected:
    CliMarkPublishTest()
    {
        test::makeGlossary(db,
                           std::vector<RawRecord>{row("kept", 0), row("hidden", 1),
                                                  row("imported", {}), row("imported too", {})});
    }
    QString flags() const
    {
        // quote() turns NULL into the text NULL; without it the whole entry would be NULL and
        // group_concat would drop it. The inner query puts the rows in the order they were stored,
        // to match the expected text.
        return querySql(db, "SELECT group_concat(ShortDesc || '=' || quote(PubFlag), '|') FROM "
                            "(SELECT * FROM TPNote ORDER BY rowid)");
    }

    QString db = folder.file("terms.mdb");
};

TEST_F(CliMarkPublishTest, MarksTheRecordsNeverReviewedAndSaysHowMany)
{
    // Before marking, "kept" alone counts as published: "hidden" is flagged 1 and the two imported
    // records have no flag. Marking adds those two, hence 3 of 4 below.
    EXPECT_EQ(run({"check", "--db", db}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("Records published: 1 of 4\n")) << out.toStdString();

    EXPECT_EQ(run({"mark-publish", "--db", db}), ExitSuccess) << err.toStdString();
    EXPECT_EQ(out, "Marked 2 records to be published.\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(flags(), "kept=0|hidden=1|imported=0|imported too=0");

    EXPECT_EQ(run({"check", "--db", db}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("Records published: 3 of 4\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("  never reviewed (no don't-publish flag): 0\n")) << out.toStdString();

    // A second run finds no NULL flag left, so it marks nothing and still succeeds.
    EXPECT_EQ(run({"mark-publish", "--db", db}), ExitSuccess);
    EXPECT_EQ(out, "Marked 0 records to be published.\n");
}

TEST_F(CliMarkPublishTest, UsageErrorsAndHelp)
{
    // A missing option, an option without its value, a stray word and an option of another
    // command. The flags are compared after the loop, which shows that the runs naming the real
    // glossary did not touch it.
    for (const QStringList& arguments :
         {QStringList{"mark-publish"}, QStringList{"mark-publish", "--db"},
          QStringList{"mark-publish", "--db", db, "extra"},
          QStringList{"mark-publish", "--db", db, "--in", "x.csv"}}) {
        EXPECT_EQ(run(arguments), ExitUsage) << arguments.join(' ').toStdString();
        EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
        EXPECT_TRUE(err.endsWith("\nTry 'dexil-cli --help'.\n")) << err.toStdString();
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(run({"mark-publish"}), ExitUsage);
    EXPECT_EQ(err, "dexil-cli: mark-publish needs --db FILE\nTry 'dexil-cli --help'.\n");
    EXPECT_EQ(flags(), "kept=0|hidden=1|imported=NULL|imported too=NULL");

    EXPECT_EQ(run({"mark-publish", "--help"}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("usage: dexil-cli mark-publish --db FILE\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("  --db FILE")) << out.toStdString();
    EXPECT_EQ(run({"--help"}), ExitSuccess);
    EXPECT_TRUE(out.contains("  mark-publish --db FILE\n")) << out.toStdString();
}

TEST_F(CliMarkPublishTest, AMissingOrLockedGlossaryIsAFailure)
{
    EXPECT_EQ(run({"mark-publish", "--db", folder.file("missing.mdb")}), ExitFailure);
    EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
    EXPECT_EQ(out, "");

    // Another program writing the glossary: reported after the wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, and holds it
    // until the ROLLBACK. The command runs in between and so cannot get the lock.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(run({"mark-publish", "--db", db}), ExitFailure);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(err.contains("is locked by another program")) << err.toStdString();
    EXPECT_EQ(out, "");
    EXPECT_EQ(flags(), "kept=0|hidden=1|imported=NULL|imported too=NULL");
}

// A glossary on a file system mounted read-only (as root may make one;
// permission bits do not stop root) is refused with its reason.
TEST_F(CliMarkPublishTest, AReadOnlyGlossaryIsAFailure)
{
    const QString mountPoint = folder.file("readonly");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray where = QFile::encodeName(mountPoint);
    // A tmpfs is mounted over the folder because the mount can later be switched to read-only,
    // which holds for root as well. Where mounting is not allowed the test is skipped, not failed.
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (root is needed)";
    const QString copy = mountPoint + "/terms.mdb";
    const bool copied = QFile::copy(db, copy);
    // The copy has to be in place before this remount, as nothing can be written there afterwards.
    const bool readOnly = ::mount("tmpfs", where.constData(), "tmpfs",
                                  MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=1m") == 0;
    // From here to the unmount nothing is asserted, only kept in variables: an ASSERT would leave
    // the test with the file system still mounted inside the scratch folder. The query also has to
    // come first, since the copy is gone once the folder is unmounted.
    const int status = run({"mark-publish", "--db", copy});
    const QString flagsThere = querySql(copy, "SELECT count(*) FROM TPNote WHERE PubFlag IS NULL");
    ::umount2(where.constData(), MNT_DETACH);
    ASSERT_TRUE(copied);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(status, ExitFailure);
    EXPECT_TRUE(err.contains("read-only")) << err.toStdString();
    EXPECT_EQ(out, "");
    // Both records without a flag are still without one.
    EXPECT_EQ(flagsThere, "2");
}

} // namespace
