/*
 * Runs the export and import-csv commands against two scratch glossaries, one with two records and
 * one empty, and holds what they write against a single expected CSV text. The tests call the
 * commands in this process through run(), which also takes the descriptors that "-" stands for;
 * the last test starts the built program instead, so that its standard output is a real pipe.
 * Refused commands are followed by a look at the glossary or its record count, because a refusal
 * must leave the stored records as they were.
 */
#include "cli_fixture.h"
#include "glossary_fixture.h"
#include "platform/file_kind.h"
#include "temp_folder.h"

#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dexil;
using dexil::test::querySql;
using dexil::test::RawRecord;
using dexil::test::TempFolder;

namespace {

// What an export of `db` must give, byte for byte: a UTF-8 byte order mark, CRLF after each row,
// quotes doubled inside a quoted field, and a line break kept inside one. A NULL flag is an empty
// field while 0 is written as 0, so bezel's PubFlag differs from apple's. A stored date without a
// time, 2026-01-05, comes out with 00:00:00.
const QByteArray Csv =
    "\xEF\xBB\xBF"
    "ShortDesc,Note830,Log,category,subcategory,PubFlag,NewFlag,EntryDate,ExpireDate\r\n"
    "apple,\"A round, red fruit.\",,Fruit,,0,1,2026-01-05 00:00:00,2099-01-05 00:00:00\r\n"
    "bezel,\"A \"\"sloped\"\"\r\nedge.\",,Tools,,,0,2026-02-01 09:30:00,\r\n";

// dexil-cli export and import-csv, with files and with "-".
class CliCsvTest : public test::CliFixture {
protected:
    CliCsvTest()
    {
        // bezel is stored before apple, the reverse of the order in Csv, so the expected text also
        // shows that the export sorts by term.
        test::makeGlossary(db, std::vector<RawRecord>{
                                   {"bezel",
                                    "A \"sloped\"\r\nedge.",
                                    {},
                                    "Tools",
                                    "",
                                    {},
                                    0,
                                    "2026-02-01 09:30:00",
                                    {}},
                                   {"apple", "A round, red fruit.", "", "Fruit", "", 0, 1,
                                    "2026-01-05", "2099-01-05"},
                               });
        test::makeGlossary(empty, std::vector<RawRecord>{});
    }
    ~CliCsvTest() override
    {
        // Closed here and not in the tests, so that an ASSERT that leaves a test early does not
        // leak a descriptor.
        for (const int fd : open_)
            ::close(fd);
    }
    int openFile(const QString& path, int flags)
    {
        // O_CLOEXEC keeps the descriptor out of any child process. The mode counts only when
        // O_CREAT is among the flags. The check below is EXPECT, since ASSERT cannot be used in a
        // function that returns a value.
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << path.toStdString();
        open_.push_back(fd);
        return fd;
    }

    QString db = folder.file("terms.mdb");
    QString empty = folder.file("empty.mdb");
    std::vector<int> open_;
};

TEST_F(CliCsvTest, ExportWritesTheFileAndImportReadsItBack)
{
    ASSERT_EQ(run({"export", "--db", db, "--out", "out.csv"}), ExitSuccess) << err.toStdString();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(TempFolder::read(folder.file("out.csv")), Csv);
    // The round trip: importing into the empty glossary and exporting again must give the same
    // bytes, so bezel's missing flag and the line break in its note survive both ways.
    ASSERT_EQ(run({"import-csv", "--db", empty, "--in", "out.csv"}), ExitSuccess)
        << err.toStdString();
    EXPECT_EQ(out, "Imported 2 records.\n");
    ASSERT_EQ(run({"export", "--db", empty, "--out", "again.csv"}), ExitSuccess);
    EXPECT_EQ(TempFolder::read(folder.file("again.csv")), Csv);
}

TEST_F(CliCsvTest, DashIsTheStandardOutputAndInput)
{
    const QString standardOutput = folder.file("stdout");
    const int outFd = openFile(standardOutput, O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_EQ(run({"export", "--db", db, "--out", "-"}, {STDIN_FILENO, outFd}), ExitSuccess)
        << err.toStdString();
    EXPECT_EQ(TempFolder::read(standardOutput), Csv);
    // The current folder is the scratch folder, so a "-" taken for a file name would have left a
    // file here.
    EXPECT_FALSE(QFile::exists(folder.file("-")));

    folder.write("in.csv", "ShortDesc\nnew one\n\"too\",many\n");
    const int inFd = openFile(folder.file("in.csv"), O_RDONLY);
    EXPECT_EQ(run({"import-csv", "--db", empty, "--in", "-"}, {inFd, STDOUT_FILENO}), ExitFailure);
    EXPECT_EQ(out, "Imported 1 records.\nThey are marked to be published.\n");
    EXPECT_EQ(err, "dexil-cli: Line 3: 2 fields, but the header names 1.\n");
    EXPECT_EQ(querySql(empty, "SELECT group_concat(ShortDesc) FROM TPNote"), "new one");
}

TEST_F(CliCsvTest, UsageErrorsRefusalsAndHelp)
{
    EXPECT_EQ(run({"export", "--db", db}), ExitUsage);
    EXPECT_TRUE(err.startsWith("dexil-cli: export needs --db FILE and --out FILE\n"));
    EXPECT_EQ(run({"import-csv", "--in", "x.csv"}), ExitUsage);
    EXPECT_TRUE(err.startsWith("dexil-cli: import-csv needs --db FILE and --in FILE\n"));

    // The bytes of the glossary are kept, so that the check after both refused exports would
    // notice any change to the file, not just lost records.
    const QByteArray before = TempFolder::read(db);
    EXPECT_EQ(run({"export", "--db", db, "--out", db}), ExitFailure);
    EXPECT_TRUE(err.contains("is the glossary itself")) << err.toStdString();
    EXPECT_EQ(run({"export", "--db", db, "--out", folder.path()}), ExitFailure);
    EXPECT_EQ(TempFolder::read(db), before);

    EXPECT_EQ(run({"import-csv", "--db", db, "--in", "missing.csv"}), ExitFailure);
    EXPECT_TRUE(err.contains("cannot be opened")) << err.toStdString();
    // An unknown column is found in the header, before a row is stored, so the count stays at the
    // two records of the constructor.
    folder.write("bad.csv", "ShortDesc,Colour\na,b\n");
    EXPECT_EQ(run({"import-csv", "--db", db, "--in", "bad.csv"}), ExitFailure);
    EXPECT_EQ(err, "dexil-cli: Line 1: the column \"Colour\" is not a field of the glossary.\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(querySql(db, "SELECT count(*) FROM TPNote"), "2");

    EXPECT_EQ(run({"export", "--help"}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("usage: dexil-cli export --db FILE --out FILE\n"))
        << out.toStdString();
    EXPECT_EQ(run({"import-csv", "--help"}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("usage: dexil-cli import-csv --db FILE --in FILE\n"));
    EXPECT_EQ(run({"--help"}), ExitSuccess);
    EXPECT_TRUE(out.contains("  export  --db FILE --out FILE\n"));
    EXPECT_TRUE(out.contains("  import-csv --db FILE --in FILE\n"));
}

// A FIFO is neither read (which would wait for a writer) nor replaced.
TEST_F(CliCsvTest, AFifoIsRefusedAsInputAndAsOutput)
{
    const QString fifo = folder.file("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(run({"import-csv", "--db", db, "--in", fifo}), ExitFailure);
    EXPECT_TRUE(err.contains("named pipe")) << err.toStdString();
    EXPECT_EQ(run({"export", "--db", db, "--out", fifo}), ExitFailure);
    EXPECT_TRUE(err.contains("named pipe")) << err.toStdString();
    EXPECT_EQ(fileKind(fifo), FileKind::Fifo);
    EXPECT_EQ(querySql(db, "SELECT count(*) FROM TPNote"), "2");
}

// The real program: its standard output through a pipe.
TEST_F(CliCsvTest, TheProgramExportsToAPipe)
{
    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    // DEXIL_PROGRAM_DIR is joined to the path as adjacent string literals, so the build must
    // define it as a quoted string. QProcess gathers the output through a pipe, and it must hold
    // the CSV with no message mixed in.
    cli.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"), {"export", "--db", db, "--out", "-"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(cli.readAllStandardOutput(), Csv);
}

} // namespace
