/*
 * Makes Dexil's outputs fail, on a full disk, in a read-only folder, into a closed pipe or onto
 * the open glossary itself, and checks that the failure is reported with its reason while the old
 * file stays unchanged. The window tests click through the real controls and read the queued
 * messages; the dexil-cli tests look at the exit code and the standard error. Where a folder is
 * made to fail, the order is fixed: make the FailingFolder, skip if it gives a reason to, write
 * the files the test needs, call fail(), and only then run the output. Most tests compare a
 * FileSnapshot from before the output with one from after it.
 */
#include "cli/cli.h"
#include "dialogs/create_dialog.h"
#include "robust_window_fixture.h"
#include "robustness_support.h"

#include <QFileInfo>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace dexil;
using namespace dexil::test;

namespace {

// The one record of the glossaries these tests start on.
RawRecord oneRecord()
{
    // The values are positional and must follow the order of RawRecord's fields. The term is also
    // what startOnTheGlossary expects to see shown.
    return {"abacus",
            "A counting frame.",
            {},
            "Tools",
            "",
            0,
            0,
            "2026-01-05 10:00:00",
            "2099-01-05 10:00:00"};
}

// The outputs Dexil writes into its program folder (the current folder of
// dexil-cli), each with the old file it must leave as it was.
enum class Output { Page, PrintFile, NewDatabase, Settings };

// One parameter of the output tests: what is written and how its folder fails. GoogleTest makes
// name a part of the test's name, so it must be unique within a suite and hold no blanks or
// punctuation.
struct OutputCase {
    std::string name;
    Output output;
    FailingFolder::Kind kind;
};

// GoogleTest finds this overload by the type of its argument and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string outputCaseName(const ::testing::TestParamInfo<OutputCase>& info)
{
    return info.param.name;
}

// Crosses each output with both ways to fail: {"Page", Output::Page} gives PageOntoAFullDisk and
// PageIntoAReadOnlyFolder. The four outputs of the window suite thus make eight tests, and the
// three of the dexil-cli suite make six.
std::vector<OutputCase> outputCases(std::initializer_list<std::pair<const char*, Output>> outputs)
{
    std::vector<OutputCase> cases;
    for (const auto& [name, output] : outputs) {
        cases.push_back(
            {std::string(name) + "OntoAFullDisk", output, FailingFolder::Kind::FullDisk});
        cases.push_back(
            {std::string(name) + "IntoAReadOnlyFolder", output, FailingFolder::Kind::ReadOnly});
    }
    return cases;
}

const char* const OldPage = "the old page\r\n";
const char* const OldPrintFile = "the old print file\r\n";
const char* const OldDatabase = "an old file under the new database's name\n";

// What stands in the output folder before the failing write: the template
// and the old outputs.
void fillOutputFolder(const QString& folder, bool withOldDatabase)
{
    QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder + "/dx-tpl.mdb");
    // An ASSERT returns from the function it stands in, which must return void. Here it leaves the
    // lambda only: the test is marked as failed, but fillOutputFolder goes on with the next file.
    const auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile file(folder + '/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    write("page.htm", OldPage);
    write("dexil.prt", OldPrintFile);
    // The window asks before it replaces fresh.mdb, so its tests need an old one there; the
    // dexil-cli tests leave the name free.
    if (withOldDatabase)
        write("fresh.mdb", OldDatabase);
}

// The file each output replaces, or would create.
QString targetName(Output output)
{
    switch (output) {
    case Output::Page:
        return QStringLiteral("page.htm");
    case Output::PrintFile:
        return QStringLiteral("dexil.prt");
    case Output::NewDatabase:
        return QStringLiteral("fresh.mdb");
    case Output::Settings:
        return QStringLiteral("dexil.ini");
    }
    // Reached by none of the four outputs; it only gives the function a value on every path.
    return {};
}

// RobustWindowTest is already a fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class OutputFailureWindowTest : public RobustWindowTest,
                                public ::testing::WithParamInterface<OutputCase> {
protected:
    // The glossary lives elsewhere: only the outputs meet the failing folder.
    void startOnTheGlossary()
    {
        const QString path = glossaryFolder.file("terms.mdb");
        makeGlossary(path, std::vector<RawRecord>{oneRecord()});
        // The last glossary is gone, so the start asks for one; this is
        // also the old settings file.
        settingsFile("[Misc]\nLastFilename=gone.mdb\n");
        // Must be queued before start(), because the question for a glossary comes up while the
        // window starts.
        files.queueResult(path);
        ASSERT_TRUE(start());
        // Makes sure that the chosen glossary is open before the folder begins to fail, so that a
        // later failure is that of the output and not of the start.
        ASSERT_EQ(shownTerm(), "abacus");
    }

    // Starts an output the way a user would. An answer is queued before the click that raises its
    // question, since the click does not return until the question is answered.
    void runOutput(Output output)
    {
        switch (output) {
        case Output::Page:
            publishWithTheDialog(QStringLiteral("page.htm"));
            break;
        case Output::PrintFile:
            app.settings.PrintToFile = 1;
            app.settings.PrintFilename = QStringLiteral("dexil.prt");
            click("cmdPrint");
            break;
        case Output::NewDatabase: {
            menu("mnuCreate");
            // A QPointer becomes null when its dialog is deleted. The check after the click
            // therefore works in both cases: OK has closed and deleted the dialog, or the failure
            // has left it open and it must be closed here.
            QPointer<frmCreate> dialog = window->findChild<frmCreate*>();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("txtNewName")->setText(QStringLiteral("fresh"));
            messages.queueAnswer(Answer::Yes); // replace the old file
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            if (dialog)
                dialog->close();
            break;
        }
        case Output::Settings:
            messages.queueAnswer(Answer::Yes); // do you really want to exit?
            // The settings have no command of their own here; leaving the program is what saves
            // them.
            click("cmdExit");
            EXPECT_TRUE(ended) << "a failed save does not keep the program from ending";
            break;
        }
    }

    // The message that reports the failure: it names the file and the reason.
    void expectReported(Output output, const FailingFolder& failing)
    {
        // Two leads stop where the message goes on with varying text, so only the beginning is
        // compared. Settings has no message of success: success stays null and the last check is
        // left out.
        const char* lead = nullptr;
        const char* success = nullptr;
        switch (output) {
        case Output::Page:
            lead = "The page was not written.\n";
            success = "Done writing HTML file.";
            break;
        case Output::PrintFile:
            lead = "The print file ";
            success = "Document is done printing to file.";
            break;
        case Output::NewDatabase:
            lead = "Dexil could not ";
            success = "Done creating file fresh";
            break;
        case Output::Settings:
            lead = "The settings were not saved.\n";
            break;
        }
        const std::vector<QString> texts = messageTexts();
        // Searches all the messages, since the report need not be the first or the only one. The
        // ASSERT after it keeps the end iterator from being dereferenced.
        const auto report = std::find_if(texts.begin(), texts.end(), [&](const QString& text) {
            return text.startsWith(QLatin1String(lead));
        });
        ASSERT_NE(report, texts.end()) << "no message starts with: " << lead;
        EXPECT_TRUE(report->contains(targetName(output))) << report->toStdString();
        EXPECT_TRUE(report->contains(failing.reasonText())) << report->toStdString();
        if (success) {
            // Compares whole texts. If the program's wording changes, success must change with it,
            // or this count would be 0 whatever the program says.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), QString::fromLatin1(success)), 0)
                << "a failure is never called done";
        }
    }

    TempFolder glossaryFolder;
};

TEST_P(OutputFailureWindowTest, TheFailureIsReportedAndTheOldFileStaysWithNothingBeside)
{
    const OutputCase& c = GetParam();
    // Made before any file is written: a file system mounted on the folder would hide what was in
    // it already.
    FailingFolder failing(c.kind, folder.path());
    if (!failing.skipReason().isEmpty())
        GTEST_SKIP() << failing.skipReason().toStdString();
    // A mount covers the folder the test entered before it.
    QDir::setCurrent(folder.path());
    fillOutputFolder(folder.path(), true);
    startOnTheGlossary();

    // Comes after the old files and the settings file are written, which the failing folder would
    // refuse. The snapshot follows it, so that whatever fail() itself changes is not taken for the
    // program's doing.
    failing.fail();
    const QString target = folder.file(targetName(c.output));
    const FileSnapshot before = FileSnapshot::of(target);
    runOutput(c.output);
    expectReported(c.output, failing);
    EXPECT_EQ(FileSnapshot::of(target), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputFailureWindowTest,
                         ::testing::ValuesIn(outputCases({{"Page", Output::Page},
                                                          {"PrintFile", Output::PrintFile},
                                                          {"NewDatabase", Output::NewDatabase},
                                                          {"Settings", Output::Settings}})),
                         outputCaseName);

// dexil-cli writes its outputs into the current folder; none replaces an old
// file it cannot write whole, and each failure exits with 1.
class OutputFailureCliTest : public ::testing::TestWithParam<OutputCase> {
protected:
    // The outputs have relative names and so land in the current folder, the one that fails; the
    // glossary has its full path because it lies elsewhere.
    QStringList arguments(Output output) const
    {
        switch (output) {
        case Output::Page:
            return {"publish", "--db", glossary, "--out", "page.htm"};
        case Output::PrintFile:
            return {"print", "--db", glossary, "--out", "dexil.prt"};
        case Output::NewDatabase:
        case Output::Settings:
            break;
        }
        // Meant for NewDatabase, which new names without the extension: "fresh" becomes fresh.mdb.
        // Settings would get here too, but this suite has no such case.
        return {"new", "--name", "fresh"};
    }

    TempFolder out;
    TempFolder glossaryFolder;
    // Initialised from glossaryFolder, so it must stay declared after it.
    QString glossary = glossaryFolder.file("terms.mdb");
};

TEST_P(OutputFailureCliTest, TheFailureExitsWithOneAndTheOldFileStaysWithNothingBeside)
{
    const OutputCase& c = GetParam();
    FailingFolder failing(c.kind, out.path());
    if (!failing.skipReason().isEmpty())
        GTEST_SKIP() << failing.skipReason().toStdString();
    makeGlossary(glossary, std::vector<QString>{"abacus", "bezel"});
    // new never replaces a file, so it has no old one: it must create nothing.
    fillOutputFolder(out.path(), false);
    failing.fail();
    const QString target = out.file(targetName(c.output));
    // For NewDatabase there is no file yet, so equal snapshots mean that none was created.
    const FileSnapshot before = FileSnapshot::of(target);

    const CliRun run = runCliProgram(arguments(c.output), out.path());
    EXPECT_EQ(run.exitCode, ExitFailure) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("dexil-cli: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(targetName(c.output))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(failing.reasonText())) << run.err.toStdString();
    EXPECT_EQ(FileSnapshot::of(target), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputFailureCliTest,
                         ::testing::ValuesIn(outputCases({{"Page", Output::Page},
                                                          {"PrintFile", Output::PrintFile},
                                                          {"NewDatabase", Output::NewDatabase}})),
                         outputCaseName);

// dexil-cli's standard output that cannot take what is written to it: a
// file on a full disk (`> file`), or a pipe whose reader has gone (`| head`
// with SIGPIPE ignored). Each failure exits with 1 and says why.
enum class StandardOutput { FullDisk, ClosedPipe };

// One command whose standard output fails. message must be the exact text between the program's
// name and the reason, because the test compares the whole standard error.
struct StandardOutputCase {
    std::string name;
    QStringList arguments; // the glossary follows
    QString message;       // before the reason
    StandardOutput output;
};

void PrintTo(const StandardOutputCase& c, std::ostream* out)
{
    *out << c.name;
}

// Crosses four commands with two kinds of output, eight cases in all, with names such as
// CsvIntoAClosedPipe.
std::vector<StandardOutputCase> standardOutputCases()
{
    const std::pair<const char*, StandardOutput> outputs[] = {
        {"OntoAFullDisk", StandardOutput::FullDisk},
        {"IntoAClosedPipe", StandardOutput::ClosedPipe}};
    std::vector<StandardOutputCase> cases;
    for (const auto& [where, output] : outputs) {
        cases.push_back({std::string("Page") + where,
                         {"publish", "--out", "-"},
                         "The page could not be written to the standard output: ",
                         output});
        cases.push_back({std::string("PrintFile") + where,
                         {"print", "--out", "-"},
                         "The print file could not be written to the standard output: ",
                         output});
        cases.push_back({std::string("Csv") + where,
                         {"export", "--out", "-"},
                         "The CSV file could not be written to the standard output: ",
                         output});
        // count gets no --out: its line goes to the standard output anyway, and the message speaks
        // of that output instead of a file.
        cases.push_back({std::string("Count") + where,
                         {"count"},
                         "The standard output could not be written: ",
                         output});
    }
    return cases;
}

class StandardOutputFailureCliTest : public ::testing::TestWithParam<StandardOutputCase> {
protected:
    // The glossary and the full disk are in separate folders, so that reading the glossary works
    // and only the output fails.
    TempFolder folder;
    TempFolder disk;
};

TEST_P(StandardOutputFailureCliTest, AWriteErrorExitsWithOneAndTheReason)
{
    const StandardOutputCase& c = GetParam();
    makeGlossary(folder.file("terms.mdb"), std::vector<QString>{"abacus", "bezel"});
    int outFd = -1;
    QString reason;
    // Declared outside the branch so that the disk stays full until the program has run; the pipe
    // cases leave it empty.
    std::optional<FailingFolder> full;
    if (c.output == StandardOutput::FullDisk) {
        full.emplace(FailingFolder::Kind::FullDisk, disk.path());
        if (!full->skipReason().isEmpty())
            GTEST_SKIP() << full->skipReason().toStdString();
        const QByteArray file = QFile::encodeName(disk.file("out.txt"));
        // Opened while there is still room: it is the write that must fail, not the creation of
        // the file.
        outFd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(outFd, 0);
        full->fail();
        reason = full->reasonText();
    } else {
        int ends[2];
        // Once the only reading end is closed, a write to the other end fails with EPIPE, whose
        // text is "Broken pipe". That needs SIGPIPE ignored in the program; otherwise the signal
        // would end it before it could report anything.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        outFd = ends[1];
        reason = QStringLiteral("Broken pipe");
    }
    const CliRun run =
        runCliWithOutput(c.arguments + QStringList{"--db", "terms.mdb"}, folder.path(), outFd);
    ::close(outFd);
    EXPECT_EQ(run.exitCode, ExitFailure) << run.err.toStdString();
    // For the page and a closed pipe this is "dexil-cli: The page could not be written to the
    // standard output: Broken pipe." and a line break, with nothing before or after.
    EXPECT_EQ(run.err, "dexil-cli: " + c.message + reason + ".\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, StandardOutputFailureCliTest,
                         ::testing::ValuesIn(standardOutputCases()),
                         [](const auto& param) { return param.param.name; });

// The glossary itself on a full disk: what cannot be written is refused
// whole, with the reason, and the file stays as it was.
class FullGlossaryDiskTest : public RobustWindowTest {
protected:
    // The glossary is made while the disk has room, and the snapshot is taken once it is full. A
    // skip in SetUp also keeps the test body from running, so the tests can use failing without
    // checking it.
    void SetUp() override
    {
        failing.emplace(FailingFolder::Kind::FullDisk, disk.path());
        if (!failing->skipReason().isEmpty())
            GTEST_SKIP() << failing->skipReason().toStdString();
        makeGlossary(path, std::vector<RawRecord>{oneRecord()});
        failing->fail();
        before = FileSnapshot::of(path);
    }
    void expectTheGlossaryAsItWas()
    {
        // Compared before querySql opens the file: SQLite may roll back a journal it finds beside
        // a database and so remove the trace of an unfinished write.
        EXPECT_EQ(FileSnapshot::of(path), before);
        EXPECT_EQ(querySql(path, "PRAGMA integrity_check"), "ok");
    }

    // Members are destroyed in reverse order, so the folder outlives failing, which works on it.
    // path is taken from disk and must follow it too.
    TempFolder disk;
    std::optional<FailingFolder> failing;
    const QString path = disk.file("terms.mdb");
    FileSnapshot before;
};

TEST_F(FullGlossaryDiskTest, ASaveIsRefusedWithTheReasonAndWhatWasTypedStays)
{
    lastFilename(path);
    ASSERT_TRUE(start());
    // More than a database page of 4096 bytes, SQLite's usual size, can hold, so that saving the
    // record needs more room in the file.
    type("txtNote", QString(5000, u'n'));
    click("cmdUpdate");
    ASSERT_EQ(messageTexts().size(), 1u);
    EXPECT_TRUE(messageTexts()[0].startsWith(
        QStringLiteral("The record was not saved.\nError: %1 ").arg(ErrorNumber::DiskFull)))
        << messageTexts()[0].toStdString();
    EXPECT_TRUE(messageTexts()[0].contains("no space left on the disk"));
    EXPECT_EQ(text("txtNote"), QString(5000, u'n'));
    // Destroys the window first, so that the comparison also covers anything written while it
    // closes.
    window.reset();
    expectTheGlossaryAsItWas();
}

TEST_F(FullGlossaryDiskTest, AnImportStopsAtTheFirstRecordWithOneMessage)
{
    QByteArray list = "<DL>\n";
    // Fifty definitions of 300 bytes are 15,000 bytes, more than free space within the existing
    // pages is likely to take.
    for (int i = 0; i < 50; ++i)
        list += "<DT>term " + QByteArray::number(i) + "<DD>" + QByteArray(300, 'd') + "\n";
    const QString in = folder.write("list.htm", list + "</DL>\n");
    const CliRun run = runCliProgram({"import", "--db", path, "--in", in}, folder.path());
    EXPECT_EQ(run.exitCode, ExitFailure);
    EXPECT_EQ(run.out, "Imported 0 records.\n");
    // One line break means one message, although fifty records were waiting.
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("no space left on the disk")) << run.err.toStdString();
    // SQLite rolls the transaction back itself; no rule of the table did.
    EXPECT_FALSE(run.err.contains("rule")) << run.err.toStdString();
    expectTheGlossaryAsItWas();
}

// An output given the open glossary's own name would be put in its place:
// it is refused, and the glossary stays as it was and open.
using OutputOntoTheGlossaryTest = RobustWindowTest;

TEST_F(OutputOntoTheGlossaryTest, ThePageAndThePrintFileAreRefusedInTheWindows)
{
    startWith({"abacus", "bezel"});
    // Taken after the start, so that nothing the opening does to the file counts as a change.
    const FileSnapshot before = FileSnapshot::of(folder.file("terms.mdb"));
    publishWithTheDialog(QStringLiteral("terms.mdb"));
    app.settings.PrintToFile = 1;
    // Another spelling of the same file, which a plain comparison of the names would not
    // recognise.
    app.settings.PrintFilename = QStringLiteral("./terms.mdb");
    click("cmdPrint");
    // One message for the page and one for the print file, in the order of the two commands; the
    // indexes below rely on it.
    ASSERT_EQ(messageTexts().size(), 2u);
    EXPECT_TRUE(messageTexts()[0].startsWith("The page was not written.\nThe page "))
        << messageTexts()[0].toStdString();
    EXPECT_TRUE(messageTexts()[1].startsWith("The print file ")) << messageTexts()[1].toStdString();
    for (const QString& message : messageTexts())
        EXPECT_TRUE(message.contains("is the glossary itself")) << message.toStdString();
    EXPECT_EQ(FileSnapshot::of(folder.file("terms.mdb")), before);
    // Moving to the second record shows that the glossary is still open and can be read after both
    // refusals.
    click("cmdNext");
    EXPECT_EQ(shownTerm(), "bezel");
}

TEST(OutputOntoTheGlossaryCli, PublishAndPrintAreRefused)
{
    TempFolder folder;
    const QString path = folder.file("terms.mdb");
    makeGlossary(path, std::vector<QString>{"abacus"});
    const FileSnapshot before = FileSnapshot::of(path);
    // --db has the full path and --out the bare name, so the file must be recognised under two
    // spellings. The one snapshot after the loop covers both commands.
    for (const char* command : {"publish", "print"}) {
        const CliRun run =
            runCliProgram({command, "--db", path, "--out", "terms.mdb"}, folder.path());
        EXPECT_EQ(run.exitCode, ExitFailure) << command;
        EXPECT_TRUE(run.err.contains("is the glossary itself")) << run.err.toStdString();
    }
    EXPECT_EQ(FileSnapshot::of(path), before);
}

} // namespace
