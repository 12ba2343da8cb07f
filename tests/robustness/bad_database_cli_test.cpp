/*
 * Runs dexil-cli on glossaries it cannot use, on one with odd values and on ones whose names look
 * like URIs, and compares exit codes, output text and files with what is expected. Each test
 * builds its files in a temporary folder, records their state, runs the commands with that folder
 * as the working directory, and then looks at the files again. The working directory matters
 * because outputs are given as bare names such as old.htm and are looked up in the temporary
 * folder afterwards. The first suite runs once for each entry of badDatabases(); the other two
 * tests make their own glossaries.
 */
#include "cli/cli.h"
#include "glossary_fixture.h"
#include "robustness_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace dexil;
using namespace dexil::test;

namespace {

class BadDatabaseCliTest : public ::testing::TestWithParam<BadDatabase> {
protected:
    // The test has its bad file made in this subfolder, so it must exist before the test body
    // runs.
    BadDatabaseCliTest() { QDir(folder.path()).mkdir(QStringLiteral("bad")); }

    // Must stay the first member: members are initialised in the order they are declared, and the
    // two old outputs below are written into this folder.
    TempFolder folder;
    const QString oldPage = folder.write("old.htm", "the old page\r\n");
    const QString oldPrint = folder.write("old.prt", "the old print file\r\n");
};

// count, publish and print each exit with 1 and say what is wrong; the bad
// file and the old outputs stay exactly as they were.
TEST_P(BadDatabaseCliTest, EachCommandReportsTheFaultAndChangesNoFile)
{
    const BadDatabase& bad = GetParam();
    if (bad.readOnly() && runningAsRoot())
        GTEST_SKIP() << "root may write any file, so permissions cannot make one read-only";
    const QString path = bad.make(folder.file("bad"));
    // Taken before the condition is applied and compared once it has ended, so both snapshots read
    // the file under the same circumstances.
    const FileSnapshot before = FileSnapshot::of(path);
    const FileSnapshot pageBefore = FileSnapshot::of(oldPage);
    const FileSnapshot printBefore = FileSnapshot::of(oldPrint);
    const std::vector<QStringList> commands = {
        {"count", "--db", path},
        {"publish", "--db", path, "--out", "old.htm"},
        {"print", "--db", path, "--out", "old.prt"},
    };
    // Declared outside the block because the results are checked after the condition has ended.
    std::vector<CliRun> runs;
    {
        // Keeps the file locked or its permissions changed for the length of this block, so the
        // commands must finish inside it.
        BadCondition condition(bad, path);
        // Together, so a locked file's wait is waited out once.
        runs = runCliTogether(commands, folder.path());
    }
    // The results come in the order of the commands, so the same index gives the command's name
    // for the trace.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(commands[i].front().toStdString());
        EXPECT_EQ(runs[i].exitCode, ExitFailure) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.startsWith("dexil-cli: ")) << runs[i].err.toStdString();
        EXPECT_TRUE(runs[i].err.contains(QLatin1String(bad.textPart))) << runs[i].err.toStdString();
        // One line feed means a single line of output; a usage text after the message would add
        // more.
        EXPECT_EQ(runs[i].err.count(u'\n'), 1) << "one message, no usage";
        EXPECT_EQ(runs[i].out, "");
    }
    EXPECT_EQ(FileSnapshot::of(path), before);
    EXPECT_EQ(FileSnapshot::of(oldPage), pageBefore);
    EXPECT_EQ(FileSnapshot::of(oldPrint), printBefore);

    // With no condition it is the file's content that is bad, and a later count would fail just
    // the same.
    if (bad.condition != BadDatabase::Condition::None) {
        // Once the permissions or the lock are gone it is a good glossary.
        const CliRun count = runCliProgram({"count", "--db", path}, folder.path());
        EXPECT_EQ(count.exitCode, ExitSuccess) << count.err.toStdString();
        EXPECT_EQ(count.out, "1 records\n");
    }
}

INSTANTIATE_TEST_SUITE_P(BadDatabases, BadDatabaseCliTest, ::testing::ValuesIn(badDatabases()),
                         caseName);

TEST(OddGlossaryCli, CountPublishAndPrintTakeWhatCanBeReadAndChangeNothing)
{
    TempFolder folder;
    // In a folder of its own, whose listing shows anything left beside it.
    QDir(folder.path()).mkdir(QStringLiteral("db"));
    const QString path = folder.file("db/odd.mdb");
    makeOddGlossary(path);
    const FileSnapshot before = FileSnapshot::of(path);
    const std::vector<CliRun> runs = runCliTogether(
        {
            {"count", "--db", path},
            {"publish", "--db", path, "--out", "odd.htm"},
            {"print", "--db", path, "--out", "odd.prt"},
        },
        folder.path());
    for (const CliRun& run : runs)
        EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
    // The results are in the order count, publish, print; the counts of publishing go to standard
    // error, not standard output.
    EXPECT_EQ(runs[0].err, "");
    // The unreadable don't-publish flag and the empty one both count as none.
    EXPECT_EQ(runs[1].err, "dexil-cli: Records published: 1 of 3\n"
                           "dexil-cli: Left out: 2\n"
                           "dexil-cli:   marked don't publish: 0\n"
                           "dexil-cli:   expired: 0\n"
                           "dexil-cli:   never reviewed (no don't-publish flag): 2\n"
                           "dexil-cli:   no expiry date: 0\n");
    EXPECT_EQ(runs[2].err, "");
    EXPECT_EQ(runs[0].out, "3 records\n");

    const QByteArray page = TempFolder::read(folder.file("odd.htm"));
    EXPECT_TRUE(page.contains("<a href=\"#plain\">plain</a>\r\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("<dd>An ordinary definition.\r\n"));
    EXPECT_TRUE(page.endsWith("</html>\r\n"));
    const QByteArray printed = TempFolder::read(folder.file("odd.prt"));
    // Printing includes the two records that publishing left out, so the heading of a term appears
    // three times.
    EXPECT_EQ(printed.count("      Term: "), 3) << printed.toStdString();
    EXPECT_TRUE(printed.contains("\r\n            abc\r\n"));
    for (const QByteArray& output : {page, printed})
        EXPECT_FALSE(output.contains(QByteArray(1, '\0'))) << "no zero byte is ever written";
    EXPECT_EQ(FileSnapshot::of(path), before);
}

// A name that starts as a URI does is the name of a file: each command
// reads or writes that file, never the one the URI would name.
TEST(UriLikeNameCli, EachCommandUsesTheFileOfThatName)
{
    TempFolder folder;
    // One record here and two in the next glossary, so a count shows which of the two files was
    // opened.
    makeGlossary(folder.file("x.mdb"), std::vector<QString>{"x"});
    makeGlossary(folder.file("file:x.mdb"), std::vector<QString>{"a", "b"});
    makeGlossary(folder.file("only.mdb"), std::vector<QString>{"only"});
    const QByteArray x = TempFolder::read(folder.file("x.mdb"));
    const QByteArray only = TempFolder::read(folder.file("only.mdb"));
    const QString list = folder.write("list.htm", "<DL><DT>c<DD>3</DL>");

    CliRun run = runCliProgram({"count", "--db", "file:x.mdb"}, folder.path());
    EXPECT_EQ(run.out, "2 records\n") << run.err.toStdString();
    // As a URI this would name x.mdb, opened read-only. As a plain name the question mark and what
    // follows belong to it, and no such file was made.
    run = runCliProgram({"import", "--db", "file:x.mdb?mode=ro", "--in", list}, folder.path());
    EXPECT_EQ(run.exitCode, ExitFailure);
    EXPECT_TRUE(run.err.contains("does not exist")) << run.err.toStdString();
    // The two records a and b and the imported c make the three that the print and the query below
    // find.
    run = runCliProgram({"import", "--db", "file:x.mdb", "--in", list}, folder.path());
    EXPECT_EQ(run.out, "Imported 1 records.\n") << run.err.toStdString();
    run = runCliProgram({"print", "--db", "file:x.mdb", "--out", "x.prt"}, folder.path());
    EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
    EXPECT_EQ(TempFolder::read(folder.file("x.prt")).count("      Term: "), 3);
    // As a URI this would find only.mdb and count one record; as a plain name it matches no file.
    run = runCliProgram({"count", "--db", "file:only.mdb"}, folder.path());
    EXPECT_EQ(run.exitCode, ExitFailure);
    EXPECT_TRUE(run.err.contains("does not exist")) << run.err.toStdString();

    EXPECT_EQ(querySql(folder.file("file:x.mdb"), "SELECT count(*) FROM TPNote"), "3");
    EXPECT_EQ(TempFolder::read(folder.file("x.mdb")), x) << "the file a URI would name";
    EXPECT_EQ(TempFolder::read(folder.file("only.mdb")), only);
}

} // namespace
