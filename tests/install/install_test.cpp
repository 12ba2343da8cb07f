/*
 * Installs this build with cmake into temporary prefixes and runs the installed programs, checking
 * their output and the files they leave behind. One installed copy serves the whole suite:
 * SetUpTestSuite makes it, SetUp fails each test if that did not work, and tests that need a
 * read-only or portable layout make their own. The run helper starts a program in a bare
 * environment with a throwaway home, and snapshot and entries record folders so that a test can
 * compare them with what it expects. cmake, readelf, desktop-file-validate, appstreamcli, groff
 * and bash must be there to start.
 */
#include "dexil_version.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>
#include <utility>

namespace dexil {
namespace {

using test::TempFolder;

struct ProgramRun {
    // Stays -1 for a program that crashed or did not finish, which no normal exit code on this
    // platform equals.
    int status = -1;
    QString out;
    QString err;
};

// Runs `program` in `folder` with HOME = `home` and nothing of the caller's
// desktop (XDG folders, display) that could lead it elsewhere.
ProgramRun run(const QString& program, const QStringList& arguments, const QString& folder,
               const QString& home, const QString& platform = QStringLiteral("offscreen"))
{
    // A default-constructed environment is empty, so the child sees only what is inserted here
    // instead of inheriting the caller's variables.
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    environment.insert("HOME", home);
    environment.insert("QT_QPA_PLATFORM", platform);
    environment.insert("LANG", "C.UTF-8");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // waitForFinished is false both after 60 seconds and for a program that could not be started,
    // so a missing tool is reported here too. The second wait lets the killed child end before its
    // QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("timed out")};
    }
    ProgramRun result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Every file and folder under `root` with its size and time of change.
std::map<QString, QString> snapshot(const QString& root)
{
    std::map<QString, QString> entries;
    // Hidden and System bring in dot files and broken links, so a stray one cannot go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // The time catches a file rewritten with the same size, and a folder's own time changes
        // when something is created or removed in it. Comparing two such maps for equality
        // therefore shows additions, removals and rewrites.
        entries[info.filePath()] = QString::number(info.size()) + u' ' +
                                   QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    return entries;
}

QStringList entries(const QString& folder)
{
    // Lists direct children, sorted by name so that the result can be compared with a literal
    // list. A folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// cmake --install of this build into `prefix` (stripped by default).
::testing::AssertionResult install(const QString& prefix)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(DEXIL_CMAKE_COMMAND),
                  {"--install", DEXIL_BUILD_DIR, "--prefix", prefix});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return ::testing::AssertionFailure() << process.readAll().toStdString();
    return ::testing::AssertionSuccess();
}

// The section names of an ELF file, as readelf lists them.
QString sections(const QString& program)
{
    QProcess process;
    // -W keeps each section on one line. A failed start is not reported here but gives an empty
    // string, which the caller has to tell from a list.
    process.start(QStringLiteral("readelf"), {"-S", "-W", program});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Makes everything under `root` read-only (or writable again).
void setWritable(const QString& root, bool writable)
{
    // The paths are collected before the first permission changes, so the walk does not depend on
    // folders being altered under it. The root is added by hand because the iterator does not
    // return it.
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths) {
        QFile::Permissions permissions = QFile::permissions(path);
        const QFile::Permissions write =
            QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        // Making read-only clears the write bits of owner, group and others; making writable sets
        // the owner's alone, which is enough to delete the folder. Read and execute bits stay, so
        // programs still run: 0755 becomes 0555 and then 0755 again, while 0775 comes back as
        // 0755.
        permissions = writable ? (permissions | QFile::WriteOwner | QFile::WriteUser)
                               : (permissions & ~write);
        QFile::setPermissions(path, permissions);
    }
}

// Keeps the files under a folder read-only for its lifetime, so that the
// folder can be removed afterwards whatever the test's outcome.
class ReadOnlyWhile {
public:
    // Uses root_ because root has been moved from. Declare the object after the TempFolder that
    // holds the root: locals are destroyed in reverse order, so the write bits are back before the
    // folder is removed.
    explicit ReadOnlyWhile(QString root) : root_(std::move(root)) { setWritable(root_, false); }
    ~ReadOnlyWhile() { setWritable(root_, true); }
    ReadOnlyWhile(const ReadOnlyWhile&) = delete;
    ReadOnlyWhile& operator=(const ReadOnlyWhile&) = delete;

private:
    QString root_;
};

// cmake --install writes its manifest into the build folder, so these
// tests run as the build's owner; the cases without write permission check
// the layout's decision, which permissions (that do not stop root) play no
// part in.

// One installed copy for the suite, in a prefix the tests do not write to.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefixFolder = new TempFolder;
        // The outcome is kept instead of asserted, so that SetUp can report it, with cmake's
        // output, in each test.
        installed = install(prefixFolder->path());
    }
    static void TearDownTestSuite()
    {
        delete prefixFolder;
        prefixFolder = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test works on a missing
    // copy.
    void SetUp() override { ASSERT_TRUE(installed); }

    // Static, so that cli can use it in a default argument; that argument is evaluated at each
    // call, by which time prefixFolder is set.
    static QString prefix(const QString& name = QString())
    {
        return name.isEmpty() ? prefixFolder->path() : prefixFolder->file(name);
    }
    // No XDG variable reaches the programs, so their documents folder is found under HOME.
    QString documents() const { return home.file("Documents/Dexil"); }
    ProgramRun cli(const QStringList& arguments, const QString& program = prefix("bin/dexil-cli"))
    {
        return run(program, arguments, work.path(), home.path());
    }

    static TempFolder* prefixFolder;
    static ::testing::AssertionResult installed;
    TempFolder home;
    TempFolder work;
    // Holds published pages and input lists, which keeps them out of the listings of work. Like
    // home and work it is new for each test, as GoogleTest builds a new fixture object each time.
    TempFolder out;
};

TempFolder* InstallTest::prefixFolder = nullptr;
::testing::AssertionResult InstallTest::installed = ::testing::AssertionFailure();

TEST_F(InstallTest, EveryFileIsInItsPlaceAndTheProgramsAreStripped)
{
    for (const char* file :
         {"bin/dexil", "bin/dexil-cli", "share/dexil/dx-tpl.mdb", "share/dexil/dexil.hlp",
          "share/applications/dexil.desktop", "share/mime/packages/dexil.xml",
          "share/metainfo/io.github.dexil.Dexil.metainfo.xml",
          "share/icons/hicolor/scalable/apps/dexil.svg", "share/man/man1/dexil.1",
          "share/man/man1/dexil-cli.1", "share/bash-completion/completions/dexil-cli"})
        EXPECT_TRUE(QFileInfo(prefix(file)).isFile()) << file;
    EXPECT_EQ(TempFolder::read(prefix("share/dexil/dx-tpl.mdb")),
              TempFolder::read(QStringLiteral(DEXIL_BUILD_DIR "/bin/dx-tpl.mdb")));
    EXPECT_EQ(entries(prefix("bin")), (QStringList{"dexil", "dexil-cli"}));

    for (const char* program : {"bin/dexil", "bin/dexil-cli"}) {
        const QString list = sections(prefix(program));
        // An empty list would also lack .symtab and .debug_info, so .text is required first as
        // proof that readelf ran.
        ASSERT_TRUE(list.contains(".text")) << program << ": readelf lists the sections";
        EXPECT_FALSE(list.contains(".symtab")) << program;
        EXPECT_FALSE(list.contains(".debug_info")) << program;
    }

    const QString desktop =
        QString::fromUtf8(TempFolder::read(prefix("share/applications/dexil.desktop")));
    EXPECT_TRUE(desktop.contains("\nExec=dexil %f\n")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("\nMimeType=application/x-dexil-glossary;\n"));
    const QString mime =
        QString::fromUtf8(TempFolder::read(prefix("share/mime/packages/dexil.xml")));
    EXPECT_TRUE(mime.contains("type=\"application/x-dexil-glossary\""));
    EXPECT_TRUE(mime.contains("pattern=\"*.mdb\""));
    // The doubled backslash puts the four characters \000 into the search text: the XML spells out
    // the zero byte that ends SQLite's file header string.
    EXPECT_TRUE(mime.contains("value=\"SQLite format 3\\000\""));
    const QString page = QString::fromUtf8(TempFolder::read(prefix("share/man/man1/dexil.1")));
    EXPECT_TRUE(page.startsWith(".TH DEXIL 1")) << page.left(40).toStdString();
    EXPECT_TRUE(page.contains("Dexil " DEXIL_VERSION)) << "the version is filled in";
}

TEST_F(InstallTest, TheDesktopEntryTheAppStreamFileAndTheManualPagesAreValid)
{
    const ProgramRun desktop =
        run("desktop-file-validate", {prefix("share/applications/dexil.desktop")}, work.path(),
            home.path());
    EXPECT_EQ(desktop.status, 0) << desktop.out.toStdString() << desktop.err.toStdString();
    // Hints and warnings can be printed with exit code 0, so silence is required as well.
    EXPECT_EQ(desktop.out + desktop.err, "");
    const ProgramRun metainfo =
        run("appstreamcli",
            {"validate", "--no-net", prefix("share/metainfo/io.github.dexil.Dexil.metainfo.xml")},
            work.path(), home.path());
    EXPECT_EQ(metainfo.status, 0) << metainfo.out.toStdString() << metainfo.err.toStdString();
    for (const char* page : {"share/man/man1/dexil.1", "share/man/man1/dexil-cli.1"}) {
        // -z suppresses the formatted page and -ww turns on groff's warnings, which go to the
        // error output without changing the exit code.
        const ProgramRun check =
            run("groff", {"-man", "-ww", "-z", prefix(page)}, work.path(), home.path());
        EXPECT_EQ(check.status, 0) << page;
        EXPECT_EQ(check.err, "") << page;
    }
}

TEST_F(InstallTest, TheBashCompletionOffersTheCommandsAndTheirOptions)
{
    // Plays the part of bash: words are the command line with the program at index 0, and current
    // is the index of the word being completed. "dexil-cli e" with 1 completes "e" and yields
    // "export"; '' stands for a word not begun yet. The replies come back joined by spaces.
    const auto complete = [&](const QString& words, int current) {
        const QString script =
            QStringLiteral("source '%1'; COMP_WORDS=(%2); COMP_CWORD=%3; _dexil_cli; "
                           "echo \"${COMPREPLY[*]}\"")
                .arg(prefix("share/bash-completion/completions/dexil-cli"), words)
                .arg(current);
        return run("bash", {"-c", script}, work.path(), home.path()).out.trimmed();
    };
    EXPECT_EQ(
        complete("dexil-cli ''", 1),
        "publish print import import-html export import-csv new count check mark-publish --help "
        "--version");
    EXPECT_EQ(complete("dexil-cli e", 1), "export");
    EXPECT_EQ(complete("dexil-cli import-csv --", 2), "--db --in --settings --help");
    EXPECT_EQ(complete("dexil-cli p", 1), "publish print");
    EXPECT_EQ(complete("dexil-cli publish --", 2),
              "--db --out --title --bg --text --by-category --style --settings --help");
    EXPECT_EQ(complete("dexil-cli new --", 2), "--name --settings --help");
    EXPECT_EQ(complete("dexil-cli count --s", 2), "--settings");
    EXPECT_EQ(complete("dexil-cli check --", 2), "--db --list --settings --help");
    EXPECT_EQ(complete("dexil-cli m", 1), "mark-publish");
    EXPECT_EQ(complete("dexil-cli mark-publish --", 2), "--db --settings --help");
    EXPECT_EQ(complete("dexil-cli import-html --", 2), "--db --in --dry-run --settings --help");
}

TEST_F(InstallTest, DexilPrintsItsVersionAndUsageWithoutAWindowOrADisplay)
{
    const auto before = snapshot(prefix());
    for (const char* platform : {"offscreen", "xcb"}) {
        // Without DISPLAY, xcb would end the program if it built a window.
        const ProgramRun version = run(prefix("bin/dexil"), {"--version"}, work.path(), home.path(),
                                       QString::fromLatin1(platform));
        EXPECT_EQ(version.status, 0) << platform << version.err.toStdString();
        EXPECT_EQ(version.out, DEXIL_PROGRAM_NAME " " DEXIL_VERSION "\n");
        EXPECT_EQ(version.err, "");
        const ProgramRun help = run(prefix("bin/dexil"), {"--help"}, work.path(), home.path(),
                                    QString::fromLatin1(platform));
        EXPECT_EQ(help.status, 0) << platform;
        EXPECT_TRUE(help.out.startsWith("Usage: dexil [FILE]\n")) << help.out.toStdString();
        EXPECT_EQ(help.err, "");
    }
    const ProgramRun bogus = run(prefix("bin/dexil"), {"--bogus"}, work.path(), home.path());
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.out, "");
    EXPECT_EQ(bogus.err.count(u'\n'), 1) << bogus.err.toStdString();
    EXPECT_TRUE(bogus.err.contains("--bogus"));
    EXPECT_TRUE(entries(work.path()).isEmpty());
    EXPECT_TRUE(entries(home.path()).isEmpty()) << "no program folder is needed for these";
    EXPECT_EQ(snapshot(prefix()), before);
}

TEST_F(InstallTest, DexilCliFromAnotherFolderUsesTheProgramFolderInDocuments)
{
    const auto before = snapshot(prefix());

    // The template is found, and the program folder made and seeded with it.
    ProgramRun r = cli({"new", "--name", "gloss"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Done creating file gloss\n");
    EXPECT_EQ(entries(documents()), QStringList{"dx-tpl.mdb"}) << "the help file is not copied";
    EXPECT_EQ(TempFolder::read(work.file("gloss.mdb")),
              TempFolder::read(prefix("share/dexil/dx-tpl.mdb")));
    EXPECT_EQ(entries(work.path()), QStringList{"gloss.mdb"});

    // The program folder's settings are read.
    QFile settings(documents() + "/dexil.ini");
    // This open depends on the new command above having created the folder; QFile does not make
    // missing folders.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Preferences]\nBGColor=teal\n");
    settings.close();
    // Publishes over the same page each time and returns the 7 characters of the colour, such as
    // #008080, from just after the 9 characters of bgcolor='. A page without the attribute gives
    // an empty array, which equals no colour. The status check is an EXPECT because ASSERT needs a
    // function returning void.
    const auto pageColour = [&](const QStringList& extra) {
        const ProgramRun publish =
            cli(QStringList{"publish", "--db", "gloss.mdb", "--out", out.file("page.htm")} + extra);
        EXPECT_EQ(publish.status, 0) << publish.err.toStdString();
        const QByteArray page = TempFolder::read(out.file("page.htm"));
        const qsizetype at = page.indexOf("bgcolor='");
        return at < 0 ? QByteArray() : page.mid(at + 9, 7);
    };
    EXPECT_EQ(pageColour({}), "#008080");
    // A dexil.ini of the current folder comes first, --settings before both.
    work.write("dexil.ini", "[Preferences]\nBGColor=black\n");
    EXPECT_EQ(pageColour({}), "#000000");
    const QString given = out.write("given.ini", "[Preferences]\nBGColor=blue\n");
    EXPECT_EQ(pageColour({"--settings", given}), "#0000FF");
    QFile::remove(work.file("dexil.ini"));

    // The user's template is theirs: it is never replaced by the installed one.
    const QString list = out.write("list.htm", "<DL><DT>abacus<DD>a frame</DL>\n");
    r = cli({"import", "--db", "gloss.mdb", "--in", list});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // QFile::copy does not overwrite, so the seeded template has to go first.
    QFile::remove(documents() + "/dx-tpl.mdb");
    ASSERT_TRUE(QFile::copy(work.file("gloss.mdb"), documents() + "/dx-tpl.mdb"));
    r = cli({"new", "--name", "second"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The one record is the imported abacus, so second.mdb was made from the user's template; the
    // installed one has none.
    EXPECT_EQ(cli({"count", "--db", "second.mdb"}).out, "1 records\n");
    EXPECT_EQ(TempFolder::read(documents() + "/dx-tpl.mdb"),
              TempFolder::read(work.file("gloss.mdb")));

    // Nothing else was written where the program runs, in its prefix or its program folder.
    EXPECT_EQ(entries(work.path()), (QStringList{"gloss.mdb", "second.mdb"}));
    EXPECT_EQ(entries(documents()), (QStringList{"dexil.ini", "dx-tpl.mdb"}));
    EXPECT_EQ(snapshot(prefix()), before);
}

TEST_F(InstallTest, APrefixWithoutWritePermissionIsLeftAloneAndTheTemplateComesFromIt)
{
    // Permissions do not stop root, so what is checked is that the layout,
    // not what can be written, sends every file to the documents folder.
    TempFolder readOnly;
    ASSERT_TRUE(install(readOnly.path()));
    const ReadOnlyWhile readOnlyPrefix(readOnly.path());
    const auto before = snapshot(readOnly.path());
    const QString program = readOnly.file("bin/dexil-cli");

    ProgramRun r = cli({"new", "--name", "gloss"}, program);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = cli({"publish", "--db", "gloss.mdb", "--out", out.file("page.htm")}, program);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(cli({"count", "--db", "gloss.mdb"}, program).out, "0 records\n");
    const ProgramRun version =
        run(readOnly.file("bin/dexil"), {"--version"}, work.path(), home.path());
    EXPECT_EQ(version.status, 0);

    EXPECT_EQ(entries(documents()), QStringList{"dx-tpl.mdb"});
    EXPECT_EQ(entries(work.path()), QStringList{"gloss.mdb"});
    EXPECT_EQ(snapshot(readOnly.path()), before);
}

TEST_F(InstallTest, APortableCopyWorksInItsOwnFolderEvenWithoutWritePermission)
{
    // The programs and the template in a folder with no share/dexil beside it.
    TempFolder place;
    const QString portable = place.file("dexil");
    ASSERT_TRUE(QDir().mkpath(portable));
    // fileName drops the subfolders, so program and template end up side by side; QFile::copy also
    // copies permissions, which keeps the program executable.
    for (const char* file : {"bin/dexil-cli", "share/dexil/dx-tpl.mdb"})
        ASSERT_TRUE(QFile::copy(prefix(file), portable + '/' + QFileInfo(file).fileName()));
    // Written before the folder turns read-only; its colour in the published page later proves
    // that this file was read.
    place.write("dexil/dexil.ini", "[Preferences]\nBGColor=brass\n");
    const ReadOnlyWhile readOnlyCopy(portable);
    const QString program = portable + "/dexil-cli";

    ProgramRun r = cli({"new", "--name", "gloss"}, program);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = cli({"publish", "--db", "gloss.mdb", "--out", out.file("page.htm")}, program);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(TempFolder::read(out.file("page.htm")).contains("bgcolor='#b5a642'"))
        << "the settings of the portable folder";
    EXPECT_TRUE(entries(home.path()).isEmpty()) << "no documents folder is made";
    EXPECT_EQ(entries(portable), (QStringList{"dexil-cli", "dexil.ini", "dx-tpl.mdb"}));
}

} // namespace
} // namespace dexil
