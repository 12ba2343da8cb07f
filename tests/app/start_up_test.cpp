/*
 * Checks how the program starts: which folder its settings come from, which glossary it opens,
 * when it makes a first glossary from a template, and how the command line is parsed. The window
 * tests run with the current folder set to one temporary folder while the program folder is
 * another, so a relative name resolved against the wrong one shows up as a wrong term or a stray
 * file. A typical test writes settings and glossaries, starts a window, checks what it shows,
 * exits answering Yes, then reads the files back from disk. The window, the session, the fake
 * dialogs and the ended flag are shared through the fixture, so tests that start more than once
 * must put them back between starts. The command line test needs no fixture and calls the parser
 * directly.
 */
#include "app/start_options.h"
#include "dexil_version.h"
#include "main_window_fixture.h"
#include "platform/private_profile.h"
#include "platform/program_folder.h"

#include <functional>

using namespace dexil;
using namespace dexil::test;

namespace {

// The program folder of the window is `folder`; it starts in another
// folder, as a program started from a menu starts in the home folder.
class StartElsewhereTest : public MainWindowTest {
protected:
    // Members are initialised before this body runs, so the folder already exists here. The
    // current folder belongs to the whole process, not to this object.
    StartElsewhereTest() { QDir::setCurrent(elsewhere.path()); }

    // Starts a window on the fixture's session with a file named by the caller, and returns what
    // formLoad answers. On false the window exists but is never shown. The new window is built
    // before the assignment destroys an old one, so reset window first if two must not overlap.
    bool startWithFile(const QString& file)
    {
        window = std::make_unique<frmTPNote>(app);
        // Connected before formLoad, so that an end signalled during loading is noticed too.
        QObject::connect(window.get(), &frmTPNote::programEnded, [this] { ended = true; });
        const bool running = window->formLoad(file);
        if (running) {
            window->show();
            window->activateWindow();
            // EXPECT rather than ASSERT, because ASSERT returns without a value and does not
            // compile in a function that returns bool.
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        return running;
    }
    // Ends the program through its Exit button. A failed ASSERT in here leaves this helper only,
    // and the calling test goes on. The flag is not cleared here, so a test that exits more than
    // once sets ended to false before the next start, or an old true would satisfy the check.
    void exitAnsweringYes()
    {
        // Whatever the current folder has become meanwhile.
        QDir::setCurrent(elsewhere.path());
        // Queued before the click, since the question comes up while the click is being handled.
        messages.queueAnswer(Answer::Yes);
        click("cmdExit");
        ASSERT_TRUE(ended);
    }
    // Reads the settings file in the program folder itself, not what the window remembers. The
    // default "unset" keeps a missing entry apart from a saved name.
    QString lastFilenameSaved() const
    {
        return readProfileString("Misc", "LastFilename", "unset", 1000, folder.file("dexil.ini"));
    }
    // Hidden entries count too, so a stray dot file is noticed. Sorting by name lets the result be
    // compared with a literal list.
    QStringList elsewhereFiles() const
    {
        return QDir(elsewhere.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempFolder elsewhere;
};

// Both folders hold a dexil.ini and a terms.mdb, so only the content tells which was used:
// "abacus" comes from the program folder, "decoy" would come from the current one.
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
    EXPECT_EQ(app.currentFile, "terms.mdb");

    exitAnsweringYes();
    // 120 was read at the start, given to the window and must still be there after Exit.
    EXPECT_EQ(readProfileInt("Layout", "MainLeft", 0, folder.file("dexil.ini")), 120);
    EXPECT_EQ(lastFilenameSaved(), "terms.mdb");
    EXPECT_EQ(TempFolder::read(elsewhere.file("dexil.ini")), decoySettings);
    EXPECT_EQ(elsewhereFiles(), (QStringList{"dexil.ini", "terms.mdb"}));
}

// A first start knows no last glossary: no settings file, or one that has
// never held LastFilename.
const struct FirstStart {
    const char* name;
    const char* settings; // nullptr: no settings file
} FirstStarts[] = {
    {"no settings file", nullptr},
    {"settings without LastFilename", "[Layout]\nMainLeft=120\n[Misc]\n"},
};

TEST_F(StartElsewhereTest, AFirstStartMakesAGlossaryFromTheTemplateAndTheTemplateStaysEmpty)
{
    const QByteArray tpl = TempFolder::read(QStringLiteral(DEXIL_TEMPLATE_FILE));
    for (const FirstStart& c : FirstStarts) {
        SCOPED_TRACE(c.name);
        // Both files are left by the previous pass. Either of them would turn this start into an
        // ordinary one.
        QFile::remove(folder.file("dexil.ini"));
        QFile::remove(folder.file("glossary.mdb"));
        if (c.settings)
            settingsFile(c.settings);
        folder.write("dx-tpl.mdb", tpl);
        // Drops what the previous pass recorded at Exit, so that the check for no messages sees
        // this start alone.
        messages = FakeMessageService();

        ASSERT_TRUE(start());
        EXPECT_TRUE(files.calls().empty()) << "found without asking";
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(app.currentFile, "glossary.mdb");
        EXPECT_EQ(window->windowTitle(), "Dexil v1.1: glossary.mdb");
        EXPECT_EQ(text("lblreccount"), "0 records");
        // Compared before the first record is added, as the copy differs from the template after
        // that.
        EXPECT_EQ(TempFolder::read(folder.file("glossary.mdb")), tpl) << "a whole copy";

        click("cmdNew");
        type("txtSDesc", "abacus");
        type("txtNote", "a counting frame");
        click("cmdUpdate");
        // Joins both columns into one value, so a single comparison covers the term and its note.
        EXPECT_EQ(querySql(folder.file("glossary.mdb"), "SELECT ShortDesc || ':' || Note830 "
                                                        "FROM TPNote"),
                  "abacus:a counting frame");
        EXPECT_EQ(text("lblreccount"), "1 records");

        exitAnsweringYes();
        EXPECT_EQ(lastFilenameSaved(), "glossary.mdb");
        EXPECT_TRUE(elsewhereFiles().isEmpty()) << "nothing is written where the program started";
        window.reset();
        EXPECT_EQ(TempFolder::read(folder.file("dx-tpl.mdb")), tpl) << "the template as it was";
        EXPECT_EQ(querySql(folder.file("dx-tpl.mdb"), "SELECT count(*) FROM TPNote"), "0");

        // The next start reopens it, with the record.
        ended = false;
        // The settings now hold LastFilename=glossary.mdb from the Exit above, so this start takes
        // the ordinary way and must not copy the template over the record.
        ASSERT_TRUE(start());
        EXPECT_TRUE(files.calls().empty());
        EXPECT_EQ(shownTerm(), "abacus");
        window.reset();
        EXPECT_EQ(TempFolder::read(folder.file("dx-tpl.mdb")), tpl);
    }
}

// The template is present as well, so a start that copied it regardless would show 0 records
// instead of 2.
TEST_F(StartElsewhereTest, AFirstStartOpensAnExistingFirstGlossaryAndNeverReplacesIt)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")));
    for (const FirstStart& c : FirstStarts) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file("dexil.ini"));
        if (c.settings)
            settingsFile(c.settings);
        QFile::remove(folder.file("glossary.mdb"));
        glossary("glossary.mdb", {"lute", "lyre"});
        const QByteArray before = TempFolder::read(folder.file("glossary.mdb"));

        ASSERT_TRUE(start());
        EXPECT_TRUE(files.calls().empty());
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(app.currentFile, "glossary.mdb");
        EXPECT_EQ(shownTerm(), "lute");
        EXPECT_EQ(text("lblreccount"), "2 records");
        window.reset();
        // Opening and closing without an edit must leave every byte as it was. The window is gone
        // by now, so anything written on closing is included.
        EXPECT_EQ(TempFolder::read(folder.file("glossary.mdb")), before);
    }
}

TEST_F(StartElsewhereTest, TheTemplateCanStillBeOpenedOnPurpose)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")));
    const QString tpl = folder.file("dx-tpl.mdb");
    const struct {
        const char* name;
        QByteArray settings; // empty: no settings file
        QString given;       // named at start-up
        QString picked;      // with File > Open after start-up
        QString opened;      // currentFile, then LastFilename at Exit
    } cases[] = {
        {"named by the settings", "[Misc]\nLastFilename=dx-tpl.mdb\n", "", "", "dx-tpl.mdb"},
        {"named by its path in the settings", "[Misc]\nLastFilename=" + tpl.toUtf8() + "\n", "", "",
         tpl},
        {"given at start-up", "", tpl, "", tpl},
        {"picked with File > Open", "[Misc]\nLastFilename=terms.mdb\n", "", tpl, tpl},
    };
    glossary("terms.mdb", {"abacus"});
    // The user's own glossary is there from a first start.
    ASSERT_TRUE(start());
    // There is no settings file yet, so terms.mdb is not opened although it lies in the program
    // folder.
    ASSERT_EQ(app.currentFile, "glossary.mdb");
    window.reset();
    // The baseline for all cases: opening the template must not touch the user's own glossary.
    const QByteArray first = TempFolder::read(folder.file("glossary.mdb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file("dexil.ini"));
        if (!c.settings.isEmpty())
            settingsFile(c.settings);
        ended = false;
        ASSERT_TRUE(startWithFile(c.given));
        // In this case the window has first opened terms.mdb from the settings, and the template
        // then takes its place.
        if (!c.picked.isEmpty()) {
            files.queueResult(c.picked);
            window->mnuOpenClick();
        }
        // The name is kept in the form it was given: "dx-tpl.mdb" stays relative, a full path
        // stays full, and Exit saves that same form.
        EXPECT_EQ(app.currentFile, c.opened);
        EXPECT_EQ(app.dbBaseName, "dx-tpl");
        EXPECT_EQ(text("lblreccount"), "0 records");
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(TempFolder::read(folder.file("glossary.mdb")), first);

        exitAnsweringYes();
        EXPECT_EQ(lastFilenameSaved(), c.opened);
        window.reset();
        messages = FakeMessageService();
    }
}

// The order of the cases matters: the second one copies the template into the folder, which the
// first needs to be without.
TEST_F(StartElsewhereTest, AFirstGlossaryThatCannotBeMadeIsToldAndTheOpenDialogAsks)
{
    const QString picked = glossary("terms.mdb", {"abacus"});
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* told; // in the message
    } cases[] = {
        {"no template", [] {}, "dx-tpl.mdb\" is missing"},
        {"a link to nothing in the way",
         [&] {
             ASSERT_TRUE(
                 QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), folder.file("dx-tpl.mdb")));
             // The target does not exist, so QFile::exists answers false for the link although the
             // name is taken.
             ASSERT_TRUE(QFile::link(folder.file("gone/x.mdb"), folder.file("glossary.mdb")));
         },
         "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs once for both passes below. A second run would fail, because QFile::copy and
        // QFile::link do not overwrite.
        c.prepare();
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(cancelled ? "cancelled" : "picked");
            messages = FakeMessageService();
            files = FakeFileDialog();
            if (!cancelled)
                files.queueResult(picked);
            ended = false;
            const bool running = start();
            // ASSERT, because the next line takes the first message and must not index an empty
            // list.
            ASSERT_EQ(messages.messages().size(), 1u);
            const QString told = messages.messages()[0].text;
            EXPECT_TRUE(told.startsWith("Dexil could not make the glossary \"" +
                                        folder.file("glossary.mdb") + "\" to start with.\n"))
                << told.toStdString();
            EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
            EXPECT_TRUE(told.endsWith("\nChoose a glossary to open.")) << told.toStdString();
            EXPECT_EQ(files.calls().size(), 1u);
            // isFile follows links, so this also holds for the link to nothing, and would fail if
            // a file had been made at its target.
            EXPECT_FALSE(QFileInfo(folder.file("glossary.mdb")).isFile());
            if (cancelled) {
                EXPECT_FALSE(running) << "with nothing to open the program ends";
            } else {
                ASSERT_TRUE(running);
                EXPECT_EQ(shownTerm(), "abacus");
                exitAnsweringYes();
                EXPECT_EQ(lastFilenameSaved(), picked);
                // Exit has just saved terms.mdb as the last glossary. Left there, the next pass
                // would open it and never try to make a first one.
                QFile::remove(folder.file("dexil.ini"));
            }
            window.reset();
        }
    }
}

TEST_F(StartElsewhereTest, AnInstalledProgramMakesTheFirstGlossaryInItsDocumentsFolder)
{
    // An installed tree: bin/ beside share/dexil with the template.
    TempFolder prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    ASSERT_TRUE(QDir(prefix.path()).mkpath("share/dexil"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), prefix.file("share/dexil/dx-tpl.mdb")));
    const QByteArray tpl = TempFolder::read(prefix.file("share/dexil/dx-tpl.mdb"));
    TempFolder documents;
    const ProgramLayout layout = programLayout(prefix.file("bin"));
    ASSERT_TRUE(layout.installed);
    // The named template is expected to be copied into the chosen folder, as the comparison near
    // the end checks.
    const ProgramFolder chosen = chooseProgramFolder(layout, documents.path(), {"dx-tpl.mdb"});
    ASSERT_EQ(chosen.path, documents.file("Dexil")) << chosen.errorText.toStdString();

    Session installed{{messages, files, help, clock, printer}, chosen.path};
    // The window goes before the session it works on, however the test ends.
    const struct WindowFirst {
        // Refers to the fixture's window, which would otherwise outlive the local session. Locals
        // are destroyed in reverse order, so this must stay declared after the session; it also
        // works when an ASSERT returns early.
        std::unique_ptr<frmTPNote>& window;
        ~WindowFirst() { window.reset(); }
    } windowFirst{window};
    // Built by hand, because startWithFile uses the fixture's own session and its program folder.
    window = std::make_unique<frmTPNote>(installed);
    QObject::connect(window.get(), &frmTPNote::programEnded, [this] { ended = true; });
    ASSERT_TRUE(window->formLoad());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(files.calls().empty());
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(installed.currentFile, "glossary.mdb");
    click("cmdNew");
    type("txtSDesc", "abacus");
    click("cmdUpdate");
    EXPECT_EQ(querySql(documents.file("Dexil/glossary.mdb"), "SELECT ShortDesc FROM TPNote"),
              "abacus");
    messages.queueAnswer(Answer::Yes);
    window->cmdExitClick();
    ASSERT_TRUE(ended);
    window.reset();
    EXPECT_EQ(
        readProfileString("Misc", "LastFilename", "unset", 1000, documents.file("Dexil/dexil.ini")),
        "glossary.mdb");
    EXPECT_EQ(TempFolder::read(documents.file("Dexil/dx-tpl.mdb")), tpl);
    EXPECT_EQ(TempFolder::read(prefix.file("share/dexil/dx-tpl.mdb")), tpl);
    EXPECT_FALSE(QFile::exists(folder.file("glossary.mdb")));
    EXPECT_TRUE(elsewhereFiles().isEmpty());
}

TEST_F(StartElsewhereTest, AFileGivenAtStartUpIsOpenedAndIsTheLastGlossaryAtExit)
{
    glossary("terms.mdb", {"abacus"});
    lastFilename("terms.mdb");
    makeGlossary(elsewhere.file("given.mdb"), std::vector<QString>{"lute", "lyre"});
    // The current folder is elsewhere, so "given.mdb" becomes the full path there. The window gets
    // that path and does not look in the program folder.
    const StartOptions options = parseStartOptions({"dexil", "given.mdb"}, QDir::currentPath());
    ASSERT_EQ(options.action, StartOptions::Action::Run);

    ASSERT_TRUE(startWithFile(options.file));
    EXPECT_TRUE(files.calls().empty());
    EXPECT_EQ(shownTerm(), "lute");
    EXPECT_EQ(text("lblreccount"), "2 records");
    EXPECT_EQ(app.currentFile, elsewhere.file("given.mdb"));
    EXPECT_EQ(app.dbBaseName, "given");
    EXPECT_EQ(window->windowTitle(), "Dexil v1.1: " + elsewhere.file("given.mdb"));

    exitAnsweringYes();
    EXPECT_EQ(lastFilenameSaved(), elsewhere.file("given.mdb"));
}

// The dialog comes up once and its answer is opened. The last glossary from the settings does not
// step in, and no file is made under the missing name.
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
    // A QIcon made from a file name that cannot be loaded is still not null, so an actual pixmap
    // is asked for.
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull()) << "the icon can be drawn";
}

TEST(StartOptions, TheCommandLineIsReadWithoutQt)
{
    const QString here = QStringLiteral("/home/user/work");
    using A = StartOptions::Action;
    // The first argument is the program name. Options with a value use up the next argument: in
    // "-platform offscreen g.mdb" the file is g.mdb. Relative names are joined to the given folder
    // and tidied, so "../old/terms.mdb" from /home/user/work gives /home/user/old/terms.mdb. After
    // "--" a leading dash is part of a name. An unknown option is refused even when --help follows
    // it.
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
        EXPECT_TRUE(options.text.contains(QString::fromUtf8(c.text))) << what;
        // A refusal holds no line break at all, not even at its end, unlike the version text.
        if (c.action == A::Refused) {
            EXPECT_FALSE(options.text.contains(u'\n')) << what << ": one line";
        }
    }
    // Spelled out rather than built from the macros, so a new version number has to be changed
    // here too, as in the window titles above.
    EXPECT_EQ(parseStartOptions({"dexil", "--version"}, here).text, "Dexil 1.1\n");
}

} // namespace
