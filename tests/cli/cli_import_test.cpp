/*
 * Tests the import command on small definition lists written by each test, with the expiry days
 * taken from a settings file in the scratch folder. The database is queried after each kind of
 * run, so that the counts in the messages are checked against what was really stored.
 */
#include "cli_fixture.h"
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::TempFolder;

namespace {

// dexil-cli import, run in a scratch folder with its own settings file.
class CliImportTest : public test::CliFixture {
protected:
    // Writes the settings before any run, as the expected expiry dates depend on the 10 days. The
    // glossary starts with one record, which every count below includes.
    CliImportTest()
    {
        folder.write("dexil.ini", "[Preferences]\nDefExpDays=10\n");
        test::makeGlossary(folder.file("g.mdb"), std::vector<QString>{"kept"});
    }

    QString sql(const QString& query) const { return querySql(folder.file("g.mdb"), query); }
};

TEST_F(CliImportTest, StoresTheEntriesWithTheExpiryDaysOfTheSettings)
{
    folder.write("list.htm", "<DL><DT>a<DD>one<DT>b<DD>two</DL>");
    EXPECT_EQ(run({"import", "--db", "g.mdb", "--in", "list.htm"}), ExitSuccess);
    EXPECT_EQ(out, "Imported 2 records.\n");
    EXPECT_EQ(err, "");
    // The condition on rowid leaves out the seeded record. 22 December plus 10 days is 1 January
    // 2027, at the clock's own time of 10:30.
    EXPECT_EQ(sql("SELECT group_concat(ShortDesc || '=' || Note830 || ' ' || NewFlag || ' ' || "
                  "ExpireDate, '|') FROM TPNote WHERE rowid > 1"),
              "a=one 1 2027-01-01 10:30:00|b=two 1 2027-01-01 10:30:00");
}

TEST_F(CliImportTest, ASkippedEntryIsNamedOnTheErrorOutputAndFailsTheRun)
{
    const QByteArray longTerm(51, 'x');
    // The entry that is too long stands between two good ones, to show that the import goes on
    // after a skip.
    folder.write("list.htm", "<DT>a<DD>1\n<DT>" + longTerm + "<DD>2\n<DT>b<DD>3\n");
    EXPECT_EQ(run({"import", "--db", "g.mdb", "--in", "list.htm"}), ExitFailure);
    EXPECT_EQ(out, "Imported 2 records.\n");
    EXPECT_TRUE(err.contains(QString::fromLatin1(longTerm))) << err.toStdString();
    // The seeded record plus "a" and "b".
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "3");
}

TEST_F(CliImportTest, MissingOptionsAndUnreadableFilesAreReported)
{
    EXPECT_EQ(run({"import", "--db", "g.mdb"}), ExitUsage);
    EXPECT_TRUE(err.startsWith("dexil-cli: import needs --db FILE and --in FILE\n"));
    EXPECT_EQ(run({"import", "--db", "g.mdb", "--in", "missing.htm"}), ExitFailure);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(err.contains("cannot be opened")) << err.toStdString();
    folder.write("list.htm", "<DT>a<DD>1");
    EXPECT_EQ(run({"import", "--db", "nothere.mdb", "--in", "list.htm"}), ExitFailure);
    // After a missing page and a missing glossary, g.mdb must still hold only its first record.
    EXPECT_EQ(sql("SELECT count(*) FROM TPNote"), "1");
}

} // namespace
