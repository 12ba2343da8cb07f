/*
 * Checks where the program looks for its settings and glossaries when it starts in a folder other
 * than its own, and how its command line is read. The fixture makes a second folder current, and
 * the tests put decoys or given files there to see which folder each name is resolved against.
 * Most tests start the window, look at what it opened, then exit and read back the settings
 * written on the way out. The command line parser is tested on its own, with a table of arguments
 * and a fixed folder.
 */
#include "app/start_options.h"
#include "dexil_version.h"
#include "main_window_fixture.h"
#include "platform/private_profile.h"

using namespace dexil;
using namespace dexil::test;

namespace {

// The program folder of the window is `folder`; it starts in another
// folder, as a program started from a menu starts in the home folder.
class StartElsewhereTest : public MainWindowTest {
protected:
    // Members are constructed before this body runs, so the folder already exists when it becomes
    // the current one.
    StartElsewhereTest() { QDir::setCurrent(elsewhere.path()); }

    // Starts the window as with a file on the command line, handing the name to Form_Load. The
    // result of Form_Load decides whether the window is shown at all; when it is, the wait for
    // activation matters because Qt sends focus events only within an active window.
    bool startWithFile(const QString& file)
    {
        window = std::make_unique<frmTPNote>(app);
        QObject::connect(window.get(), &frmTPNote::programEnded, [this] { ended = true; });
        const bool running = window->Form_Load(file);
        if (running) {
            window->show();
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        return running;
    }
    // Making the other folder current again means that settings written under a relative name
    // would land there, where the tests look for stray files.
    void exitAnsweringYes()
    {
        // Whatever the current folder has become meanwhile.
        QDir::setCurrent(elsewhere.path());
        messages.queueAnswer(Answer::Yes);
        click("cmdExit");
        ASSERT_TRUE(ended);
    }
    // The default, unset, tells a missing entry from one that was saved empty.
    QString lastFilenameSaved() const
    {
        return readProfileString("Misc", "LastFilename", "unset", 1000, folder.file("dexil.ini"));
    }
    // Hidden files are included so that nothing written there goes unnoticed, and sorting by name
    // allows comparison with a fixed list.
    QStringList elsewhereFiles() const
    {
        return QDir(elsewhere.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempFolder elsewhere;
};

// Both folders hold a dexil.ini and a terms.mdb, so a wrong lookup opens the decoy instead of
// failing. The name also has to stay relative through loading and saving. At the end the other
// folder must hold the same two files, with its settings unchanged byte for byte.
TEST_F(StartElsewhereTest, TheSettingsOfTheProgramFolderAreReadAndWrittenThere)
{
    glossary("terms.mdb", {"abacus"});
    settingsFile("[Layout]\nMainLeft=120\n[Misc]\nLastFilename=terms.mdb\n");
    // A settings file and a glossary of the same names where the program starts.
    elsewhere.write("dexil.ini", "[Misc]\nLastFilename=terms.mdb\n");
    makeGlossary(elsewhere.file("terms.mdb"), std::vector<QString>{"decoy"});
    const QByteArray decoySettings = TempFolder::read(elsewhere.file("dexil.ini"));

    ASSERT_TRUE(start());
    EXPECT_TRUE(files.calls().empty());
    EXPECT_EQ(shownTerm(), "abacus") << "the glossary named relative to the program folder";
    EXPECT_EQ(window->left(), 120);
    EXPECT_EQ(app.CurrentFile, "terms.mdb");

    exitAnsweringYes();
    EXPECT_EQ(readProfileInt("Layout", "MainLeft", 0, folder.file("dexil.ini")), 120);
    EXPECT_EQ(lastFilenameSaved(), "terms.mdb");
    EXPECT_EQ(TempFolder::read(elsewhere.file("dexil.ini")), decoySettings);
    EXPECT_EQ(elsewhereFiles(), (QStringList{"dexil.ini", "terms.mdb"}));
}

// With no dexil.ini there is no last glossary, so the template beside the program is opened
// without a dialog. The settings file appears in the program folder on exit.
TEST_F(StartElsewhereTest, WithoutSettingsTheTemplateOfTheProgramFolderOpens)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")));
    ASSERT_TRUE(start());
    EXPECT_TRUE(files.calls().empty()) << "found without asking";
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: dx-tpl.mdb");
    EXPECT_EQ(text("lblreccount"), "0 records");

    exitAnsweringYes();
    EXPECT_TRUE(QFile::exists(folder.file("dexil.ini")));
    EXPECT_TRUE(elsewhereFiles().isEmpty()) << "nothing is written where the program started";
}

// The file given at start takes precedence over the last glossary in the settings. Its relative
// name is resolved against the current folder before the window sees it, so the full path is what
// the title shows and what is saved on exit.
TEST_F(StartElsewhereTest, AFileGivenAtStartUpIsOpenedAndIsTheLastGlossaryAtExit)
{
    glossary("terms.mdb", {"abacus"});
    lastFilename("terms.mdb");
    makeGlossary(elsewhere.file("given.mdb"), std::vector<QString>{"lute", "lyre"});
    const StartOptions options = parseStartOptions({"dexil", "given.mdb"}, QDir::currentPath());
    ASSERT_EQ(options.action, StartOptions::Action::Run);

    ASSERT_TRUE(startWithFile(options.file));
    EXPECT_TRUE(files.calls().empty());
    EXPECT_EQ(shownTerm(), "lute");
    EXPECT_EQ(text("lblreccount"), "2 records");
    EXPECT_EQ(app.CurrentFile, elsewhere.file("given.mdb"));
    EXPECT_EQ(app.DBBaseName, "given");
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: " + elsewhere.file("given.mdb"));

    exitAnsweringYes();
    EXPECT_EQ(lastFilenameSaved(), elsewhere.file("given.mdb"));
}

// A missing given file leads to one Open dialog, not to a quiet return to terms.mdb from the
// settings, and no empty glossary is created under the missing name.
TEST_F(StartElsewhereTest, AGivenFileThatIsMissingIsAskedForAsAMissingLastGlossaryIs)
{
    glossary("terms.mdb", {"abacus"});
    lastFilename("terms.mdb");
    const QString other = glossary("other.mdb", {"oud"});
    files.queueResult(other);
    ASSERT_TRUE(startWithFile(elsewhere.file("gone.mdb")));
    EXPECT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(shownTerm(), "oud");
    EXPECT_FALSE(QFile::exists(elsewhere.file("gone.mdb")));
}

TEST_F(StartElsewhereTest, TheWindowHasTheProgramsIcon)
{
    glossary("terms.mdb", {"abacus"});
    lastFilename("terms.mdb");
    ASSERT_TRUE(start());
    EXPECT_FALSE(window->windowIcon().isNull());
    // An icon whose image cannot be loaded may still not be null, so drawing it at a real size is
    // the stronger check.
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull()) << "the icon can be drawn";
}

TEST(StartOptions, TheCommandLineIsReadWithoutQt)
{
    const QString here = QStringLiteral("/home/user/work");
    using A = StartOptions::Action;
    const struct {
        QStringList arguments;
        A action;
        QString file;
        const char* text; // contained in the text
    } cases[] = {
        {{"dexil"}, A::Run, "", ""},
        {{"dexil", "terms.mdb"}, A::Run, "/home/user/work/terms.mdb", ""},
        {{"dexil", "../old/terms.mdb"}, A::Run, "/home/user/old/terms.mdb", ""},
        {{"dexil", "/srv/g.mdb"}, A::Run, "/srv/g.mdb", ""},
        {{"dexil", "--", "-odd.mdb"}, A::Run, "/home/user/work/-odd.mdb", ""},
        {{"dexil", "-platform", "offscreen", "g.mdb"}, A::Run, "/home/user/work/g.mdb", ""},
        {{"dexil", "--style", "Fusion"}, A::Run, "", ""},
        {{"dexil", "-reverse"}, A::Run, "", ""},
        {{"dexil", "-session", "1a2b", "g.mdb"}, A::Run, "/home/user/work/g.mdb", ""},
        {{"dexil", "--help"}, A::Help, "", "Usage: dexil [FILE]"},
        {{"dexil", "-h", "g.mdb"}, A::Help, "", "--version"},
        {{"dexil", "--version"}, A::Version, "", DEXIL_PROGRAM_NAME " " DEXIL_VERSION "\n"},
        {{"dexil", "-v"}, A::Version, "", DEXIL_VERSION},
        {{"dexil", "--bogus"}, A::Refused, "", "dexil: unknown option --bogus"},
        {{"dexil", "-x", "--help"}, A::Refused, "", "unknown option -x"},
        {{"dexil", "a.mdb", "b.mdb"}, A::Refused, "", "only one glossary"},
        {{"dexil", "-platform"}, A::Refused, "", "needs a value"},
        {{"dexil", ""}, A::Refused, "", "empty"},
    };
    for (const auto& c : cases) {
        const StartOptions options = parseStartOptions(c.arguments, here);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.action, c.action) << what;
        EXPECT_EQ(options.file, c.file) << what;
        // Every string contains the empty one, so the rows that run the program check nothing
        // about the text here.
        EXPECT_TRUE(options.text.contains(QString::fromUtf8(c.text))) << what;
        if (c.action == A::Refused) {
            EXPECT_FALSE(options.text.contains(u'\n')) << what << ": one line";
        }
    }
    // Spelled out in full because the version row of the table is built from the same macros as
    // the program and would follow any change to them.
    EXPECT_EQ(parseStartOptions({"dexil", "--version"}, here).text, "Dexil 1.1\n");
}

} // namespace
