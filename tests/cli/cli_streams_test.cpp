/*
 * Checks that "-" after --out or --in means the standard output or input. In the first two tests
 * run gets a pair of descriptors opened on files of the test's folder; the last one starts the
 * real program and uses its own streams. What goes to "-" has to equal the bytes written to a
 * named file, while messages stay on the error output. The tests change the shared glossary by
 * importing, so publishing and its summary of two records come before the import.
 */
#include "cli_fixture.h"
#include "glossary_fixture.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

const char* const List = "<DL>\n<DT>cedar<DD>A tree.\n<DT>delta<DD>A river's mouth.\n</DL>\n";

// "-" for the standard input and output: the descriptors are files of the
// test's folder here, and the program's own in the cases that run it.
class CliStreamsTest : public test::CliFixture {
protected:
    CliStreamsTest()
    {
        test::makeGlossary(
            db, std::vector<RawRecord>{
                    {"apple", "A round fruit.", "Notes.", "Fruit", "", 0, 1, "2026-01-05",
                     "2099-01-05"},
                    {"bezel", "A sloped edge.", {}, "Tools", "", 0, 0, "2026-02-01", "2099-01-05"},
                });
    }
    // Runs before the inherited folder is destroyed, so no descriptor stays open on its files by
    // then. A failed open leaves -1 in the list, for which close just returns an error.
    ~CliStreamsTest() override
    {
        for (const int fd : open_)
            ::close(fd);
    }
    int openFile(const QString& path, int flags)
    {
        // O_CLOEXEC keeps the descriptor out of programs started later; the mode 0600 counts only
        // when O_CREAT makes the file. The check is an EXPECT because ASSERT can't be used in a
        // function that returns a value.
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << path.toStdString();
        open_.push_back(fd);
        return fd;
    }
    QString cliProgram() const { return QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"); }

    QString db = folder.file("terms.mdb");
    std::vector<int> open_;
};

// What publish says on the error output after the page of this glossary.
const char* const PublishSummary = "dexil-cli: Records published: 2 of 2\n"
                                   "dexil-cli: Left out: 0\n"
                                   "dexil-cli:   marked don't publish: 0\n"
                                   "dexil-cli:   expired: 0\n"
                                   "dexil-cli:   never reviewed (no don't-publish flag): 0\n"
                                   "dexil-cli:   no expiry date: 0\n";

struct OutputCase {
    const char* name;
    QStringList arguments; // before --db and --out
    const char* err;       // what goes to the error output
};

// The publish title has a letter outside ASCII and characters that are special in HTML, so a
// stream that re-encoded the text would show up in the comparison. Print is silent on success,
// hence the empty messages.
const OutputCase OutputCases[] = {
    {"publish", {"publish", "--title", "Über & <more>", "--by-category"}, PublishSummary},
    {"print", {"print"}, ""},
    {"print terms", {"print", "--term", "bezel", "--term", "apple"}, ""},
};

TEST_F(CliStreamsTest, OutDashWritesTheBytesOfTheFileToTheStandardOutput)
{
    for (const OutputCase& c : OutputCases) {
        const QString file = folder.file("written.out");
        // The named file is the reference for the second run with the same arguments; without it
        // the comparison says nothing, so a failure ends the test.
        ASSERT_EQ(run(c.arguments + QStringList{"--db", db, "--out", file}), ExitSuccess)
            << err.toStdString();
        const QString standardOutput = folder.file("stdout");
        // The cases share this file, and O_TRUNC empties it, so that a longer output of the case
        // before can't leave its tail behind.
        const int fd = openFile(standardOutput, O_WRONLY | O_CREAT | O_TRUNC);
        EXPECT_EQ(run(c.arguments + QStringList{"--db", db, "--out", "-"}, {STDIN_FILENO, fd}),
                  ExitSuccess)
            << c.name << ": " << err.toStdString();
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_EQ(out, "") << c.name;
        // Read by path while the descriptor is still open, so the command has to have passed on
        // all its bytes by the time run returns, without relying on a close.
        const QByteArray bytes = test::TempFolder::read(standardOutput);
        EXPECT_FALSE(bytes.isEmpty()) << c.name;
        EXPECT_EQ(bytes, test::TempFolder::read(file)) << c.name;
        EXPECT_FALSE(QFile::exists(folder.file("-"))) << c.name << ": no file named -";
    }
}

TEST_F(CliStreamsTest, InDashReadsTheListFromTheStandardInput)
{
    const int fd = openFile(folder.write("list.htm", List), O_RDONLY);
    EXPECT_EQ(run({"import", "--db", db, "--in", "-"}, {fd, STDOUT_FILENO}), ExitSuccess)
        << err.toStdString();
    EXPECT_EQ(out, "Imported 2 records.\n");
    EXPECT_EQ(err, "");
    // The inner SELECT sorts the terms before they are joined. apple and bezel come from the
    // constructor, cedar and delta from List, so the import adds to the glossary and replaces
    // nothing.
    EXPECT_EQ(test::querySql(db, "SELECT group_concat(ShortDesc, ',') FROM "
                                 "(SELECT ShortDesc FROM TPNote ORDER BY ShortDesc)"),
              "apple,bezel,cedar,delta");
    EXPECT_FALSE(QFile::exists(folder.file("-")));

    // An empty input imports nothing and says so.
    const int empty = openFile(folder.write("empty.htm", ""), O_RDONLY);
    EXPECT_EQ(run({"import", "--db", db, "--in", "-"}, {empty, STDOUT_FILENO}), ExitFailure);
    EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("empty")) << err.toStdString();
}

TEST_F(CliStreamsTest, TheProgramsStandardStreamsCarryThePageTheListAndThePrintFile)
{
    // The relative page.htm lands in the test's folder because that is the working directory; it
    // is the reference for the second run below.
    QProcess toFile;
    toFile.setWorkingDirectory(folder.path());
    toFile.start(cliProgram(), {"publish", "--db", db, "--out", "page.htm"});
    ASSERT_TRUE(toFile.waitForFinished(30000));
    ASSERT_EQ(toFile.exitCode(), ExitSuccess) << toFile.readAllStandardError().toStdString();

    QProcess toOutput;
    toOutput.setWorkingDirectory(folder.path());
    toOutput.start(cliProgram(), {"publish", "--db", db, "--out", "-"});
    ASSERT_TRUE(toOutput.waitForFinished(30000));
    EXPECT_EQ(toOutput.exitCode(), ExitSuccess);
    // QProcess keeps the two channels apart by default, so this shows that the summary never mixes
    // with the page on the standard output.
    EXPECT_EQ(toOutput.readAllStandardError(), PublishSummary) << "the summary, not in the page";
    EXPECT_EQ(toOutput.readAllStandardOutput(), test::TempFolder::read(folder.file("page.htm")));

    QProcess import;
    import.setWorkingDirectory(folder.path());
    import.start(cliProgram(), {"import", "--db", db, "--in", "-"});
    // The list can be written once the program runs. Closing the write channel afterwards gives it
    // the end of its input; without that it would wait for more until the 30 seconds below run
    // out.
    ASSERT_TRUE(import.waitForStarted(30000));
    import.write(List);
    import.closeWriteChannel();
    ASSERT_TRUE(import.waitForFinished(30000));
    EXPECT_EQ(import.exitCode(), ExitSuccess) << import.readAllStandardError().toStdString();
    EXPECT_EQ(import.readAllStandardOutput(), "Imported 2 records.\n");

    QProcess print;
    print.setWorkingDirectory(folder.path());
    // delta is in the glossary only because of the import just above, so the two steps can't
    // change places.
    print.start(cliProgram(), {"print", "--db", db, "--out", "-", "--term", "delta"});
    ASSERT_TRUE(print.waitForFinished(30000));
    EXPECT_EQ(print.exitCode(), ExitSuccess) << print.readAllStandardError().toStdString();
    const QByteArray printed = print.readAllStandardOutput();
    EXPECT_TRUE(printed.contains("      Term: delta")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("\r\n      " + QFile::encodeName(db) + "\r\n"));
}

} // namespace
