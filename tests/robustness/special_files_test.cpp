// Names that stand for something other than a regular file (a FIFO, a device,
// a socket, a folder, links), SQLite databases, and settings files too large
// to be ones. An output is refused and leaves what is there as it was; an
// input is refused without waiting on a FIFO or reading a device without
// end, and a settings file that is not read is reported and the defaults
// are used. Through dexil-cli and the windows.
#include "cli/cli.h"
#include "dialogs/create_dialog.h"
#include "dialogs/message_window.h"
#include "robust_window_fixture.h"
#include "robustness_support.h"

#include <QFileInfo>
#include <sys/stat.h>

using namespace dexil;
using namespace dexil::test;

namespace {

// The body tag of a page published with the default colours; #d3d3d3 is the lightgray that the
// window test below expects as BGColor. The oversized settings file asks for red, so finding this
// tag in the page shows that nothing was taken from that file.
const char* const DefaultColours = "<body bgcolor='#d3d3d3' text='#000000'>";

// stat follows links, so a link to a FIFO counts as a FIFO too, while a link that leads nowhere
// makes stat fail and gives false. The file is never opened, so the check itself cannot wait for a
// writer.
bool isFifo(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// The outputs, each with the name it is written under in the program folder.
enum class Output { Page, PrintFile, NewDatabase };

// The result becomes the start of a test name, so it has to stay within letters, digits and
// underscores, as GoogleTest requires.
const char* outputName(Output output)
{
    switch (output) {
    case Output::Page:
        return "Page";
    case Output::PrintFile:
        return "PrintFile";
    case Output::NewDatabase:
        return "NewDatabase";
    }
    return "";
}

// The last name has to stay in step with the places that ask for a new glossary: both the command
// line and the dialog are given "fresh", and the special file must already stand at "fresh.mdb" to
// be in the way.
QString targetName(Output output)
{
    switch (output) {
    case Output::Page:
        return QStringLiteral("page.htm");
    case Output::PrintFile:
        return QStringLiteral("dexil.prt");
    case Output::NewDatabase:
        return QStringLiteral("fresh.mdb");
    }
    return {};
}

// Copying a SpecialFile copies the pointers to its name and reasonPart, not the text, so those
// strings must outlive the cases.
struct TargetCase {
    std::string name;
    Output output;
    SpecialFile target;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string specialName(const ::testing::TestParamInfo<SpecialFile>& info)
{
    return info.param.name;
}

// Works for a case type whose `name` is already the whole test name and unique within its suite,
// since GoogleTest rejects duplicates.
template <typename Case> std::string nameOfCase(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// Every output onto every special file; the page and the print file onto
// databases as well. A new glossary may replace another glossary, once the
// user has agreed.
std::vector<TargetCase> targetCases()
{
    std::vector<TargetCase> cases;
    for (const Output output : {Output::Page, Output::PrintFile, Output::NewDatabase}) {
        // Takes `output` by reference from the loop, so it may only be used within the same pass.
        // For Output::Page and the special file named "Device" it adds "PageOntoDevice".
        const auto add = [&](const SpecialFile& target) {
            cases.push_back(
                {std::string(outputName(output)) + "Onto" + target.name, output, target});
        };
        std::for_each(specialFiles().begin(), specialFiles().end(), add);
        if (output != Output::NewDatabase)
            std::for_each(databaseFiles().begin(), databaseFiles().end(), add);
    }
    return cases;
}

// The program runs in `out`, where the special file stands, and the glossary is kept in a folder
// of its own. The snapshot lists every name in the target's folder, so a journal beside the
// glossary would otherwise count as something the output left behind.
class SpecialTargetCliTest : public ::testing::TestWithParam<TargetCase> {
protected:
    // The glossary goes in by its full path because the program's current folder is `out`; the
    // output goes in by its bare name, so that it is resolved there. "new" takes no --out, and its
    // file name follows from --name.
    QStringList arguments(Output output) const
    {
        switch (output) {
        case Output::Page:
            return {"publish", "--db", glossary, "--out", targetName(output)};
        case Output::PrintFile:
            return {"print", "--db", glossary, "--out", targetName(output)};
        case Output::NewDatabase:
            break;
        }
        return {"new", "--name", "fresh"};
    }

    TempFolder out;
    TempFolder glossaryFolder;
    // Initialised from glossaryFolder, so it has to be declared after it.
    QString glossary = glossaryFolder.file("terms.mdb");
};

TEST_P(SpecialTargetCliTest, TheOutputIsRefusedWithWhatStandsThereAndLeavesItAsItWas)
{
    const TargetCase& c = GetParam();
    makeGlossary(glossary, std::vector<QString>{"abacus", "bezel"});
    // Put in the program's folder before the snapshot, which would otherwise differ by this name.
    // It also keeps a missing template from being the reason why "new" fails.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), out.file("dx-tpl.mdb")));
    const QString target = out.file(targetName(c.output));
    // `make` returns an empty string on success and otherwise why this machine cannot make such a
    // file, for example a device node without the needed rights. The case is then skipped, not
    // failed.
    if (const QString cannot = c.target.make(target); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    const FileSnapshot before = FileSnapshot::of(target);

    // A run that waits on a FIFO is killed after the default 30 seconds and comes back with
    // timedOut set, so a hang is reported as a failure here and does not stop the whole suite.
    const CliRun run = runCliWatched(arguments(c.output), out.path());
    EXPECT_FALSE(run.timedOut) << "dexil-cli waited on the output";
    EXPECT_EQ(run.exitCode, ExitFailure) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("dexil-cli: ")) << run.err.toStdString();
    // One newline means one line of error: the refusal comes alone, with no second message or
    // summary after it.
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(targetName(c.output))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.target.reasonPart))) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    // Equal bytes are not enough: the snapshot also holds type, inode and device, so a target
    // deleted and made anew fails, and so does a temporary file left in the folder.
    EXPECT_EQ(FileSnapshot::of(target), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, SpecialTargetCliTest, ::testing::ValuesIn(targetCases()),
                         nameOfCase<TargetCase>);

// Uses WithParamInterface and not TestWithParam, because RobustWindowTest already brings in
// GoogleTest's Test class and a second copy of it would be ambiguous.
class SpecialTargetWindowTest : public RobustWindowTest,
                                public ::testing::WithParamInterface<TargetCase> {
protected:
    // The glossary lives elsewhere: only the outputs meet the special file.
    void startOnTheGlossary()
    {
        const QString path = glossaryFolder.file("terms.mdb");
        makeGlossary(path, std::vector<QString>{"abacus"});
        // The settings name a glossary that does not exist, so the start asks for one and gets the
        // path queued below. The result has to be queued before start(), which is what uses it up.
        settingsFile("[Misc]\nLastFilename=gone.mdb\n");
        files.queueResult(path);
        ASSERT_TRUE(start());
        ASSERT_EQ(shownTerm(), "abacus");
    }

    // Goes through the window's own controls for each output. It judges nothing itself; the test
    // reads the outcome from the messages and the snapshot.
    void runOutput(Output output)
    {
        switch (output) {
        case Output::Page:
            publishWithTheDialog(targetName(output));
            break;
        case Output::PrintFile:
            app.settings.PrintToFile = 1;
            app.settings.PrintFilename = targetName(output);
            click("cmdPrint");
            break;
        case Output::NewDatabase: {
            menu("mnuCreate");
            // The pointer turns null if the dialog is deleted while OK is handled, so close() is
            // called only on a dialog that still exists after a refusal.
            QPointer<frmCreate> dialog = window->findChild<frmCreate*>();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>("txtNewName")->setText(QStringLiteral("fresh"));
            // Would the user be asked to replace what is there, the answer is yes.
            messages.queueAnswer(Answer::Yes);
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
            if (dialog)
                dialog->close();
            break;
        }
        }
    }

    TempFolder glossaryFolder;
};

TEST_P(SpecialTargetWindowTest, TheOutputIsRefusedWithAMessageAndWhatStandsThereStays)
{
    const TargetCase& c = GetParam();
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")));
    const QString target = folder.file(targetName(c.output));
    if (const QString cannot = c.target.make(target); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    startOnTheGlossary();
    const FileSnapshot before = FileSnapshot::of(target);
    // Messages shown during the start are left out: with two so far, the slice below begins at
    // index 2 and holds just what the output caused.
    const std::size_t earlier = messages.messages().size();

    runOutput(c.output);
    const std::vector<FakeMessageService::Message> shown(
        messages.messages().begin() + qsizetype(earlier), messages.messages().end());
    std::vector<QString> texts;
    for (const auto& message : shown)
        texts.push_back(message.text);
    // The output may show more than one message, so it is enough that one of them gives the
    // reason. The assertion after this has to stop the test, as the iterator is dereferenced next.
    const auto refusal = std::find_if(texts.begin(), texts.end(), [&](const QString& text) {
        return text.contains(QLatin1String(c.target.reasonPart));
    });
    ASSERT_NE(refusal, texts.end()) << "no message says: " << c.target.reasonPart;
    EXPECT_TRUE(refusal->contains(targetName(c.output))) << refusal->toStdString();
    for (const auto& message : shown) {
        EXPECT_NE(message.kind, FakeMessageService::Kind::Question)
            << "nobody is asked to replace it: " << message.text.toStdString();
        // All three success texts are checked for every output, so a message that reports success
        // beside the refusal fails the case as well.
        for (const char* success : {"Done writing HTML file.", "Document is done printing to file.",
                                    "Done creating file"}) {
            EXPECT_FALSE(message.text.startsWith(QLatin1String(success)))
                << message.text.toStdString();
        }
    }
    EXPECT_EQ(FileSnapshot::of(target), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, SpecialTargetWindowTest, ::testing::ValuesIn(targetCases()),
                         nameOfCase<TargetCase>);

// A settings file of more than 1 MB that would make the page red.
QString makeTooLargeSettings(const QString& path)
{
    // Keeps to the contract of SpecialFile::make: an empty string when the file was made, else the
    // reason.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the settings file");
    // The setting stands at the very top, so even a reader that took in only the first part of the
    // file would turn the page red and be noticed.
    QByteArray text = "[Preferences]\nBGColor=red\n";
    // Stops at the first size above 1048576 bytes: 26 bytes of settings and 14364 comment lines of
    // 73 bytes make 1048598, just 22 over the limit.
    while (text.size() <= 1024 * 1024)
        text += "; a comment line that makes the file larger than a settings file ever is\n";
    return file.write(text) == text.size() ? QString()
                                           : QStringLiteral("cannot write the settings file");
}

const SpecialFile TooLargeSettings{"TooLarge", makeTooLargeSettings, "larger than 1 MB"};

// What a settings file must not be. A link that leads nowhere counts as no
// file: the defaults, with nothing to report.
std::vector<SpecialFile> settingsInputs()
{
    std::vector<SpecialFile> inputs;
    for (const SpecialFile& special : specialFiles()) {
        // Compared through string_view because `name` is a char pointer, and == on two pointers
        // would compare addresses, not text.
        if (std::string_view(special.name) != "LinkLeadingNowhere")
            inputs.push_back(special);
    }
    inputs.push_back(TooLargeSettings);
    return inputs;
}

struct SettingsCase {
    std::string name;
    SpecialFile input;
    bool given; // by --settings, else dexil.ini in the current folder
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

// The prefix keeps the two suites apart in the test names: the oversized file gives
// "GivenTooLarge" when `given` is true and "InTheCurrentFolderTooLarge" when it is false.
std::vector<SettingsCase> settingsCases(bool given)
{
    std::vector<SettingsCase> cases;
    for (const SpecialFile& input : settingsInputs())
        cases.push_back(
            {std::string(given ? "Given" : "InTheCurrentFolder") + input.name, input, given});
    return cases;
}

// What the command makes of it: a settings file named on the command line
// that cannot be read stops it; dexil.ini in the current folder is reported
// and the defaults are used.
CliRun runWithSettings(const SettingsCase& c, TempFolder& folder, TempFolder& out,
                       FileSnapshot* before)
{
    // The glossary is made before the snapshot is taken, since its name belongs to the folder
    // listing that is compared after the run.
    makeGlossary(folder.file("terms.mdb"), std::vector<QString>{"abacus"});
    const QString settings = folder.file(c.given ? "given.ini" : "dexil.ini");
    // An exit code of -2 tells the caller to skip, with the reason in `err`; a CliRun starts at
    // -1, so the two cannot be confused. `before` is left untouched in this case, so callers have
    // to test for -2 before they use it.
    if (const QString cannot = c.input.make(settings); !cannot.isEmpty())
        return CliRun{-2, QString(), cannot};
    *before = FileSnapshot::of(settings);
    // The glossary is named relative to the folder the program runs in, but the page goes by full
    // path into the other folder, so that it does not appear in the settings file's snapshot.
    QStringList arguments{"publish", "--db", "terms.mdb", "--out", out.file("page.htm")};
    if (c.given)
        arguments << "--settings"
                  << "given.ini";
    return runCliWatched(arguments, folder.path());
}

using SpecialSettingsCliTest = ::testing::TestWithParam<SettingsCase>;

TEST_P(SpecialSettingsCliTest, IsReportedAndTheCommandRunsWithTheDefaults)
{
    const SettingsCase& c = GetParam();
    TempFolder folder;
    // Elsewhere, so that the settings file's folder shows anything left beside it.
    TempFolder out;
    FileSnapshot before;
    const CliRun run = runWithSettings(c, folder, out, &before);
    if (run.exitCode == -2)
        GTEST_SKIP() << run.err.toStdString();
    EXPECT_FALSE(run.timedOut) << "dexil-cli waited on its settings file";
    EXPECT_FALSE(run.tooMuchMemory) << "dexil-cli read its settings file without end";
    EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("dexil-cli: The settings were not read; the defaults are used."))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.input.reasonPart))) << run.err.toStdString();
    // The report is one line; the page's summary of what it left out follows.
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    // The report and six lines of summary. SkipEmptyParts drops the empty piece after the last
    // newline, and the assertion guards the access to lines[1] below.
    ASSERT_EQ(lines.size(), 7) << run.err.toStdString();
    EXPECT_TRUE(lines[1].startsWith("dexil-cli: Records published: ")) << run.err.toStdString();
    EXPECT_TRUE(TempFolder::read(out.file("page.htm")).contains(DefaultColours));
    EXPECT_EQ(FileSnapshot::of(folder.file("dexil.ini")), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SpecialSettingsCliTest, ::testing::ValuesIn(settingsCases(false)),
                         nameOfCase<SettingsCase>);

using SpecialGivenSettingsCliTest = ::testing::TestWithParam<SettingsCase>;

TEST_P(SpecialGivenSettingsCliTest, StopsTheCommandWithTheReason)
{
    const SettingsCase& c = GetParam();
    TempFolder folder;
    TempFolder out;
    FileSnapshot before;
    const CliRun run = runWithSettings(c, folder, out, &before);
    if (run.exitCode == -2)
        GTEST_SKIP() << run.err.toStdString();
    EXPECT_FALSE(run.timedOut) << "dexil-cli waited on its settings file";
    EXPECT_FALSE(run.tooMuchMemory) << "dexil-cli read its settings file without end";
    EXPECT_EQ(run.exitCode, ExitFailure) << run.err.toStdString();
    // The file is named as it was given on the command line, not by its full path.
    EXPECT_TRUE(run.err.startsWith("dexil-cli: Cannot read given.ini: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.input.reasonPart))) << run.err.toStdString();
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out.file("page.htm"))) << "no page of settings not asked for";
    EXPECT_EQ(FileSnapshot::of(folder.file("given.ini")), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SpecialGivenSettingsCliTest,
                         ::testing::ValuesIn(settingsCases(true)), nameOfCase<SettingsCase>);

// An import's list must be a regular file; a link that leads nowhere is
// named for what it is.
using SpecialImportCliTest = ::testing::TestWithParam<SpecialFile>;

TEST_P(SpecialImportCliTest, TheListIsRefusedAndNothingIsStored)
{
    const SpecialFile& input = GetParam();
    TempFolder folder;
    const QString glossary = folder.file("terms.mdb");
    makeGlossary(glossary, std::vector<QString>{"abacus"});
    const QString list = folder.file("list.htm");
    if (const QString cannot = input.make(list); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    // Both files lie in one folder, so each snapshot also lists the other's name, and a journal
    // left by a half-begun import would show in both.
    const FileSnapshot glossaryBefore = FileSnapshot::of(glossary);
    const FileSnapshot listBefore = FileSnapshot::of(list);

    const CliRun run =
        runCliWatched({"import", "--db", "terms.mdb", "--in", "list.htm"}, folder.path());
    EXPECT_FALSE(run.timedOut) << "dexil-cli waited on its list";
    EXPECT_FALSE(run.tooMuchMemory) << "dexil-cli read its list without end";
    EXPECT_EQ(run.exitCode, ExitFailure) << run.err.toStdString();
    // The whole line is compared here, so reasonPart must be the complete reason between the colon
    // and the full stop. Elsewhere it only has to occur somewhere in the message, so a shortened
    // text would fail only the import tests.
    EXPECT_EQ(run.err, QStringLiteral("dexil-cli: The file \"list.htm\" cannot be opened: %1.\n")
                           .arg(QLatin1String(input.reasonPart)));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FileSnapshot::of(glossary), glossaryBefore);
    EXPECT_EQ(FileSnapshot::of(list), listBefore);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SpecialImportCliTest, ::testing::ValuesIn(specialFiles()),
                         specialName);

// The window reads its settings file in this process: a device read without
// end would take the test's own memory, so it is left to dexil-cli above.
std::vector<SpecialFile> windowInputs(const std::vector<SpecialFile>& inputs)
{
    std::vector<SpecialFile> kept;
    for (const SpecialFile& input : inputs) {
        if (std::string_view(input.name) != "Device")
            kept.push_back(input);
    }
    return kept;
}

class SpecialSettingsWindowTest : public RobustWindowTest,
                                  public ::testing::WithParamInterface<SpecialFile> {};

TEST_P(SpecialSettingsWindowTest, AtStartItIsReportedTheDefaultsAreUsedAndExitLeavesIt)
{
    const SpecialFile& input = GetParam();
    const QString glossaryPath = glossary(QStringLiteral("terms.mdb"), {"abacus"});
    const QString ini = folder.file("dexil.ini");
    if (const QString cannot = input.make(ini); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    const FileSnapshot before = FileSnapshot::of(ini);
    // The defaults name a glossary that is not there, so the start asks.
    files.queueResult(glossaryPath);
    // Opening a FIFO would block this very thread, and no time limit stops the test from outside.
    // The watch runs a thread of its own that frees such a wait after 5 seconds, so it has to
    // exist before start().
    std::optional<FifoWatch> watch;
    if (isFifo(ini))
        watch.emplace(ini);

    ASSERT_TRUE(start());
    ASSERT_FALSE(messageTexts().empty());
    EXPECT_TRUE(
        messageTexts()[0].startsWith("The settings were not read; the defaults are used.\n"))
        << messageTexts()[0].toStdString();
    EXPECT_TRUE(messageTexts()[0].contains(QLatin1String(input.reasonPart)))
        << messageTexts()[0].toStdString();
    EXPECT_EQ(app.settings.BGColor.text(), "lightgray");
    EXPECT_EQ(shownTerm(), "abacus");

    messages.queueAnswer(Answer::Yes); // do you really want to exit?
    click("cmdExit");
    EXPECT_TRUE(ended);
    // Leaving the program tries to write the settings back, and that must be refused as well; the
    // snapshot below then shows that the special file was not replaced on exit.
    EXPECT_TRUE(messageTexts().back().startsWith("The settings were not saved.\n"))
        << messageTexts().back().toStdString();
    EXPECT_EQ(FileSnapshot::of(ini), before);
    // Checked last, so that it covers both the reading at the start and the saving on exit.
    if (watch) {
        EXPECT_FALSE(watch->released()) << "the window waited on its settings file";
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SpecialSettingsWindowTest,
                         ::testing::ValuesIn(windowInputs(settingsInputs())), specialName);

class SpecialImportWindowTest : public RobustWindowTest,
                                public ::testing::WithParamInterface<SpecialFile> {};

TEST_P(SpecialImportWindowTest, TheListIsRefusedInTheMessageWindowAndNothingIsStored)
{
    const SpecialFile& input = GetParam();
    startWith({"abacus"});
    const QString list = folder.file("list.htm");
    if (const QString cannot = input.make(list); !cannot.isEmpty())
        GTEST_SKIP() << cannot.toStdString();
    std::optional<FifoWatch> watch;
    if (isFifo(list))
        watch.emplace(list);

    // Queued before the call, because the import asks for its list through the same fake file
    // dialog that the start uses.
    files.queueResult(list);
    window->importDefinitionList();
    const auto* message = window->findChild<frmMsg*>("frmMsg");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->message(), QStringLiteral("The file \"list.htm\" cannot be opened: %1.")
                                      .arg(QLatin1String(input.reasonPart)));
    // The one record is "abacus" from the start; a second would mean that something of the refused
    // list was stored.
    EXPECT_EQ(db("SELECT count(*) FROM TPNote"), "1");
    if (watch) {
        EXPECT_FALSE(watch->released()) << "the import waited on its list";
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SpecialImportWindowTest,
                         ::testing::ValuesIn(windowInputs(specialFiles())), specialName);

// A list of `lines` lines of plain text before one entry, written a block at
// a time.
QString writeLongList(const QString& path, qint64 lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the list");
    // 98 characters and the line end make exactly 100 bytes, so a block of 10000 lines is
    // 1,000,000 bytes.
    const QByteArray line = QByteArray(98, 'x') + "\r\n";
    QByteArray block;
    for (int i = 0; i < 10000; ++i)
        block += line;
    // Writes whole blocks only, so `lines` should be a multiple of 10000: asking for 25000 would
    // write three blocks, 30000 lines.
    for (qint64 written = 0; written < lines; written += 10000) {
        if (file.write(block) != block.size())
            return QStringLiteral("cannot write the list");
    }
    const QByteArray entry = "<DL>\r\n<DT>last<DD>the one entry\r\n</DL>\r\n";
    return file.write(entry) == entry.size() ? QString() : QStringLiteral("cannot write the list");
}

TEST(ImportOfALargeListCli, HoldsABlockOfTheFileNotTheWholeFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory back on purpose";
#endif
    TempFolder folder;
    // Uses EXPECT throughout, because the ASSERT macros return without a value and this lambda
    // returns the peak.
    const auto peakFor = [&](const QString& name, qint64 lines) {
        const QString glossary = folder.file(name + ".mdb");
        makeGlossary(glossary, std::vector<QString>{});
        const QString written = writeLongList(folder.file(name + ".htm"), lines);
        EXPECT_EQ(written, "");
        // Allows two minutes in place of the default 30 seconds, as the large list takes longer to
        // read.
        const CliRun run = runCliWatched({"import", "--db", name + ".mdb", "--in", name + ".htm"},
                                         folder.path(), 120000);
        EXPECT_EQ(run.exitCode, ExitSuccess) << run.err.toStdString();
        EXPECT_EQ(run.out, "Imported 1 records.\n");
        // The stored text ends in a space: the line end between the entry and the closing tag is
        // kept as one.
        EXPECT_EQ(querySql(glossary, "SELECT ShortDesc || '=' || Note830 FROM TPNote"),
                  "last=the one entry ");
        return run.peakKiB;
    };
    // The small run measures what the program needs anyway, so that the comparison is about the
    // growth with the file and not about the program's own size.
    const qint64 small = peakFor(QStringLiteral("small"), 10000);
    // 1.5 million lines of 100 bytes: 150 MB.
    const qint64 large = peakFor(QStringLiteral("large"), 1'500'000);
    // The lists differ by about 149 MB. An import that held the whole file would grow by far more
    // than the 32 MiB allowed here, while one that reads in blocks stays well below it.
    EXPECT_LT(large - small, 32 * 1024)
        << "peak " << large << " KiB against " << small << " KiB for a list of 1 MB";
}

} // namespace
