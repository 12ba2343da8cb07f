/*
 * Tests dexil-cli's general behaviour and its publish command: page contents, styles, settings,
 * help, usage errors and failures. A glossary of three records, one of them expired, is built for
 * each test, and run() calls the commands in this process under a fixed clock. Pages are compared
 * either with text written out here or with expectedPage(), which calls the publishing code
 * directly. Some tests start the built program as a process of its own, which uses the real date,
 * so the fixture's clock has to be set to the present before their pages are compared.
 */
#include "cli_fixture.h"
#include "dexil_version.h"
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "publish/new_badge.h"
#include "publish/page_file.h"
#include "records/dates.h"
#include "session/session.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

// What publish says on the error output for the glossary of these tests.
const QString PublishSummary = "dexil-cli: Records published: 2 of 3\n"
                               "dexil-cli: Left out: 1\n"
                               "dexil-cli:   marked don't publish: 0\n"
                               "dexil-cli:   expired: 1\n"
                               "dexil-cli:   never reviewed (no don't-publish flag): 0\n"
                               "dexil-cli:   no expiry date: 0\n";

// Holds the glossary and the page path the tests share. At the fixture's date of 22 Dec 2026
// "apple" and "bezel" can be published and "gone" has expired, which gives the "2 of 3" of
// PublishSummary; "apple" is also the one marked new. The default locale belongs to the whole test
// process, so it is set to C for a test and put back to the system's afterwards.
class CliTest : public test::CliFixture {
protected:
    // Starts the built dexil-cli as a process of its own in the test's
    // folder, under the C locale.
    void startInC(QProcess& cli, const QStringList& arguments) const
    {
        // The present environment is the starting point, so that the program still finds what it
        // needs to run; just the locale is replaced. LC_ALL wins over the other locale variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C");
        environment.insert("LANG", "C");
        cli.setProcessEnvironment(environment);
        cli.setWorkingDirectory(folder.path());
        cli.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"), arguments);
    }
    CliTest()
    {
        QLocale::setDefault(QLocale::c());
        test::makeGlossary(
            db,
            std::vector<RawRecord>{
                {"apple", "A round fruit.", {}, "Fruit", "", 0, 1, "2026-01-05", "2099-01-05"},
                {"bezel", "A sloped edge.", {}, "Tools", "", 0, 0, "2026-02-01", "2099-01-05"},
                {"gone", "Expired long ago.", {}, "Tools", "", 0, 0, "2026-02-01", "2001-01-05"},
            });
    }
    ~CliTest() override { QLocale::setDefault(QLocale::system()); }

    // The page the publishing code writes for the same glossary and choices,
    // for the real program to be compared with.
    QByteArray expectedPage(const PageOptions& options, int boldTerms = 1)
    {
        Database database = Database::open(db);
        RecordSet set = database.openRecordSet("TPNote");
        const QString path = folder.file("expected.htm");
        // The context has to match what the command passes on: the default title is replaced by
        // that of the options, while the date, the record count and the time are taken from the
        // same glossary and clock. A page from the real program therefore matches only when
        // `clock` shows the real day.
        const PageContext context{boldTerms, Session::title(), shortDate(clock.today()),
                                  set.recordCount(), clock.now()};
        // publishPage() gives a result that counts as true when it failed, hence EXPECT_FALSE.
        EXPECT_FALSE(publishPage(path, database, set, options, context));
        return test::TempFolder::read(path);
    }

    QString db = folder.file("terms.mdb");
    QString page = folder.file("terms.htm");
};

// A page with a term marked new gets the program's new.gif beside it when
// nothing has that name; the user's own picture is kept.
TEST_F(CliTest, PublishWritesThePictureOfNewTermsOnlyWhereThereIsNone)
{
    // A folder below the scratch folder, so that new.gif has to appear beside the page and not in
    // the current folder.
    ASSERT_TRUE(QDir(folder.path()).mkpath("site"));
    const QString sitePage = folder.file("site/terms.htm");
    const QString picture = folder.file("site/new.gif");
    EXPECT_EQ(run({"publish", "--db", db, "--out", sitePage}), ExitSuccess);
    EXPECT_TRUE(test::TempFolder::read(sitePage).contains("apple</b><img src='new.gif'>"));
    EXPECT_EQ(test::TempFolder::read(picture), newBadgeGif().toByteArray());

    // The picture written by the first run is overwritten with other bytes, and the second run
    // must leave these alone.
    folder.write("site/new.gif", "GIF89a of the user's own");
    EXPECT_EQ(run({"publish", "--db", db, "--out", sitePage}), ExitSuccess);
    // Only the publishing summary: keeping the user's picture is no failure.
    EXPECT_TRUE(err.startsWith("dexil-cli: Records published:")) << err.toStdString();
    EXPECT_EQ(test::TempFolder::read(picture), "GIF89a of the user's own");
}

TEST_F(CliTest, PublishWritesTheStyleAsked)
{
    EXPECT_EQ(run({"publish", "--db", db, "--out", page}), ExitSuccess);
    // This page is the measure for the rest of the test: naming "designed", on its own or over
    // settings that say modern, must give the same bytes.
    const QByteArray designed = test::TempFolder::read(page);
    ASSERT_TRUE(designed.startsWith("<html>\r\n"));

    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--style", "designed"}), ExitSuccess);
    EXPECT_EQ(test::TempFolder::read(page), designed);

    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--style", "modern"}), ExitSuccess);
    EXPECT_EQ(err, PublishSummary);
    const QByteArray modern = test::TempFolder::read(page);
    EXPECT_TRUE(modern.startsWith("<!DOCTYPE html>\r\n<html lang=\"")) << modern.left(80).data();
    EXPECT_TRUE(modern.contains("<dt id=\"apple\">"));

    // The style is checked before the page is opened for writing, so a wrong name cannot damage a
    // page published earlier.
    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--style", "fancy"}), ExitUsage);
    EXPECT_EQ(err, "dexil-cli: --style is designed or modern, not \"fancy\"\n"
                   "Try 'dexil-cli --help'.\n");
    // The page of the run before stays.
    EXPECT_EQ(test::TempFolder::read(page), modern);

    // The settings' style when none is given; the option over it.
    const QString settings = folder.write("dexil.ini", "[Preferences]\nPageStyle=modern\n");
    // The settings ask for modern and no option says otherwise, so the result must equal the page
    // that --style modern gave.
    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--settings", settings}), ExitSuccess);
    EXPECT_EQ(test::TempFolder::read(page), modern);
    EXPECT_EQ(
        run({"publish", "--db", db, "--out", page, "--settings", settings, "--style", "designed"}),
        ExitSuccess);
    EXPECT_EQ(test::TempFolder::read(page), designed);
}

TEST_F(CliTest, CountPrintsTheNumberOfRecords)
{
    // The count takes in the expired record too: three here, where publish reports 2 of 3.
    EXPECT_EQ(run({"count", "--db", db}), ExitSuccess);
    EXPECT_EQ(out, "3 records\n");
    EXPECT_EQ(err, "");
}

TEST_F(CliTest, PublishWritesThePageOfTheSettingsAndOfTheOptionsGiven)
{
    // Neither a title nor a page style is set, so these keep their defaults: "Title" and the
    // designed page. The colour names appear in the page as codes, teal as #008080 and white as
    // #FFFFFF.
    const QString settings = folder.write("dexil.ini", "[Preferences]\nBGColor=teal\n"
                                                       "TextColor=white\nBoldTerms=0\n");
    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--settings", settings}), ExitSuccess);
    EXPECT_EQ(err, PublishSummary);
    // The colours and the plain terms of the settings; the expired record left out.
    const QByteArray expected = "<html>\r\n"
                                "<head>\r\n"
                                "<meta charset=\"utf-8\">\r\n"
                                "<title> Title </title>\r\n"
                                "</head>\r\n"
                                " \r\n"
                                "<body bgcolor='#008080' text='#FFFFFF'>\r\n"
                                "<h3 align=center>Title </h3>\r\n"
                                " \r\n"
                                "<p>Last update: 22 Dec 2026\r\n"
                                " \r\n"
                                "<h4>Table of Contents</h4>\r\n"
                                "<p>\r\n"
                                "<a href=\"#apple\">apple</a> | \r\n"
                                "<a href=\"#bezel\">bezel</a>\r\n"
                                "<p>\r\n"
                                "<hr>\r\n"
                                "<dl>\r\n"
                                "<dt><a name=\"apple\"></a>apple<img src='new.gif'>\r\n"
                                " \r\n"
                                "<dd>A round fruit.\r\n"
                                " \r\n"
                                "<br>Date: 5 Jan 2026\r\n"
                                " \r\n"
                                "<dt><a name=\"bezel\"></a>bezel\r\n"
                                " \r\n"
                                "<dd>A sloped edge.\r\n"
                                " \r\n"
                                "<br>Date: 1 Feb 2026\r\n"
                                " \r\n"
                                "</dl>\r\n"
                                " \r\n"
                                "<hr>\r\n"
                                "This file created by Dexil v1.1\r\n"
                                "</body>\r\n"
                                "</html>\r\n";
    // The whole page is compared, so a change to a blank line or a line end fails too. The date
    // under a term is its entry date, not its expiry date, and the last update is the fixture's
    // clock.
    EXPECT_EQ(test::TempFolder::read(page), expected);

    // The same settings file is given again, with options for the title and both colours. An
    // option replaces its own value and no other: BoldTerms=0 still holds, so the terms below stay
    // plain.
    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--settings", settings, "--title",
                   "My terms", "--bg", "black", "--text", "yellow", "--by-category"}),
              ExitSuccess);
    // The options given over the settings' colours, and a heading before each category.
    const QByteArray byCategory = "<html>\r\n"
                                  "<head>\r\n"
                                  "<meta charset=\"utf-8\">\r\n"
                                  "<title> My terms </title>\r\n"
                                  "</head>\r\n"
                                  " \r\n"
                                  "<body bgcolor='#000000' text='#FFFF00'>\r\n"
                                  "<h3 align=center>My terms </h3>\r\n"
                                  " \r\n"
                                  "<p>Last update: 22 Dec 2026\r\n"
                                  " \r\n"
                                  "<h4>Table of Contents</h4>\r\n"
                                  "<p>\r\n"
                                  "<a href=\"#apple\">apple</a> | \r\n"
                                  "<a href=\"#bezel\">bezel</a>\r\n"
                                  "<p>\r\n"
                                  "<hr>\r\n"
                                  "<dl>\r\n"
                                  " \r\n"
                                  "<h3>Category: Fruit </h3>\r\n"
                                  " \r\n"
                                  "<dt><a name=\"apple\"></a>apple<img src='new.gif'>\r\n"
                                  " \r\n"
                                  "<dd>A round fruit.\r\n"
                                  " \r\n"
                                  "<br>Date: 5 Jan 2026\r\n"
                                  " \r\n"
                                  " \r\n"
                                  "<h3>Category: Tools </h3>\r\n"
                                  " \r\n"
                                  "<dt><a name=\"bezel\"></a>bezel\r\n"
                                  " \r\n"
                                  "<dd>A sloped edge.\r\n"
                                  " \r\n"
                                  "<br>Date: 1 Feb 2026\r\n"
                                  " \r\n"
                                  "</dl>\r\n"
                                  " \r\n"
                                  "<hr>\r\n"
                                  "This file created by Dexil v1.1\r\n"
                                  "</body>\r\n"
                                  "</html>\r\n";
    // "gone" belongs to Tools but has expired, so that category lists "bezel" alone.
    EXPECT_EQ(test::TempFolder::read(page), byCategory);
}

TEST_F(CliTest, WithoutASettingsFileTheDefaultsApply)
{
    // The scratch folder is both the current folder and the program folder, and it has no
    // dexil.ini, so no settings can be found. The default background is written in small letters,
    // #d3d3d3, unlike the #FFFFFF of a named white, and the comparison is exact about that.
    EXPECT_EQ(run({"publish", "--db", db, "--out", page}), ExitSuccess);
    // The default title and colours (black text on lightgray), and bold terms.
    const QByteArray expected = "<html>\r\n"
                                "<head>\r\n"
                                "<meta charset=\"utf-8\">\r\n"
                                "<title> Title </title>\r\n"
                                "</head>\r\n"
                                " \r\n"
                                "<body bgcolor='#d3d3d3' text='#000000'>\r\n"
                                "<h3 align=center>Title </h3>\r\n"
                                " \r\n"
                                "<p>Last update: 22 Dec 2026\r\n"
                                " \r\n"
                                "<h4>Table of Contents</h4>\r\n"
                                "<p>\r\n"
                                "<a href=\"#apple\">apple</a> | \r\n"
                                "<a href=\"#bezel\">bezel</a>\r\n"
                                "<p>\r\n"
                                "<hr>\r\n"
                                "<dl>\r\n"
                                "<dt><a name=\"apple\"></a><b>apple</b><img src='new.gif'>\r\n"
                                " \r\n"
                                "<dd>A round fruit.\r\n"
                                " \r\n"
                                "<br>Date: 5 Jan 2026\r\n"
                                " \r\n"
                                "<dt><a name=\"bezel\"></a><b>bezel</b>\r\n"
                                " \r\n"
                                "<dd>A sloped edge.\r\n"
                                " \r\n"
                                "<br>Date: 1 Feb 2026\r\n"
                                " \r\n"
                                "</dl>\r\n"
                                " \r\n"
                                "<hr>\r\n"
                                "This file created by Dexil v1.1\r\n"
                                "</body>\r\n"
                                "</html>\r\n";
    EXPECT_EQ(test::TempFolder::read(page), expected);
}

TEST_F(CliTest, FailuresExitWithOneAndAClearMessage)
{
    // Every line of a message carries the program's name.
    const auto eachLineNamesTheProgram = [this] {
        // The message ends with a newline, which leaves an empty last part; skipping empty parts
        // keeps it from being checked for the prefix.
        const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
        // Without this check an empty message would pass, as the loop would have nothing to look
        // at.
        EXPECT_FALSE(lines.isEmpty());
        for (const QString& line : lines)
            EXPECT_TRUE(line.startsWith("dexil-cli: ")) << err.toStdString();
    };
    EXPECT_EQ(run({"count", "--db", folder.file("missing.mdb")}), ExitFailure);
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
    eachLineNamesTheProgram();

    // A file that exists but is no database is told apart from a missing one, and no page is
    // started for it.
    folder.write("notes.txt", "not a database");
    EXPECT_EQ(run({"publish", "--db", folder.file("notes.txt"), "--out", page}), ExitFailure);
    EXPECT_TRUE(err.contains("not a glossary")) << err.toStdString();
    eachLineNamesTheProgram();
    EXPECT_FALSE(QFile::exists(page));

    // The folder in the path does not exist. It must not be created on the way, so the command
    // fails and nothing is found at that path.
    const QString nowhere = folder.file("no folder/terms.htm");
    EXPECT_EQ(run({"publish", "--db", db, "--out", nowhere}), ExitFailure);
    EXPECT_TRUE(err.contains("cannot be written")) << err.toStdString();
    eachLineNamesTheProgram();
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(CliTest, AUsageErrorIsOneLineAndAPointerToTheHelp)
{
    // Commands that are wrong before any file matters: no command, an unknown one, missing options
    // or values, and stray words. x.mdb does not exist in the scratch folder, yet the result is
    // ExitUsage and not ExitFailure, so the arguments are checked before the glossary is opened.
    // "Modern" shows that style names are case-sensitive, and the case with two unknown options
    // that they still make a single line.
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"count"},
        {"count", "--db"},
        {"publish", "--db", "x.mdb"},
        {"publish", "--out", "x.htm"},
        {"publish", "--db", "x.mdb", "--out", "x.htm", "--style", "fancy"},
        {"publish", "--db", "x.mdb", "--out", "x.htm", "--style", "Modern"},
        {"count", "--db", "x.mdb", "--colour", "red"},
        {"count", "--db", "x.mdb", "--colour", "red", "--size", "9"},
        {"count", "--db", "x.mdb", "stray"},
        {"--frobnicate"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_EQ(run(arguments), ExitUsage) << arguments.join(' ').toStdString();
        // Two lines that each end in a newline split into three parts, the last one empty. Empty
        // parts are kept here, so that an extra blank line would be noticed.
        const QStringList lines = err.split(u'\n');
        // ASSERT and not EXPECT, because the lines are indexed below and a shorter list would be
        // read past its end.
        ASSERT_EQ(lines.size(), 3) << err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("dexil-cli: ")) << err.toStdString();
        // The prefix alone is not enough; some text has to follow it.
        EXPECT_GT(lines[0].size(), QString("dexil-cli: ").size()) << err.toStdString();
        EXPECT_EQ(lines[1], "Try 'dexil-cli --help'.");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(out, "");
    }
    EXPECT_EQ(run({"--help"}), ExitSuccess);
    EXPECT_TRUE(out.contains("publish --db FILE --out FILE"));
    EXPECT_EQ(err, "");
}

TEST_F(CliTest, VersionPrintsTheProgramsNameAndVersion)
{
    EXPECT_EQ(run({"--version"}), ExitSuccess);
    // The name and the version come from the same macros the build defines, so the test need not
    // change with a new version.
    EXPECT_EQ(out, QStringLiteral("dexil-cli (%1) %2\n")
                       .arg(QStringLiteral(DEXIL_PROGRAM_NAME), QStringLiteral(DEXIL_VERSION)));
    EXPECT_EQ(err, "");
}

TEST_F(CliTest, ACommandsHelpShowsItsOwnOptions)
{
    // One row for a command: what its help has to list, and what it must not mention.
    struct HelpCase {
        const char* command;
        QStringList options;
        QStringList others; // options of other commands, not shown
    };
    // The space after "--in" keeps that entry from matching a longer option that begins with the
    // same letters.
    const HelpCase cases[] = {
        {"publish",
         {"--db FILE", "--out FILE", "--title TEXT", "--bg COLOUR", "--text COLOUR",
          "--by-category"},
         {"--term", "--in ", "--name"}},
        {"print", {"--db FILE", "--out FILE", "--term TEXT"}, {"--title", "--in ", "--name"}},
        {"import", {"--db FILE", "--in FILE"}, {"--out", "--term", "--name"}},
        {"new", {"--name NAME"}, {"--db", "--out", "--in "}},
        {"count", {"--db FILE"}, {"--out", "--in ", "--term"}},
    };
    for (const HelpCase& c : cases) {
        // The long and the short form are both tried, after the command and with none of the
        // options it otherwise needs: help comes before the check for a missing --db.
        for (const char* help : {"--help", "-h"}) {
            EXPECT_EQ(run({c.command, help}), ExitSuccess) << c.command;
            EXPECT_EQ(err, "") << c.command;
            EXPECT_TRUE(out.startsWith(QStringLiteral("usage: dexil-cli %1 ").arg(c.command)))
                << out.toStdString();
            // The options shared by these commands are added to the row's own. The two spaces in
            // front match an entry of the option list, so a mention in the usage line alone does
            // not count.
            for (const QString& option : c.options + QStringList{"--settings FILE", "-h, --help"})
                EXPECT_TRUE(out.contains("  " + option))
                    << c.command << " " << option.toStdString();
            // These are looked for without the spaces, so they may not appear anywhere in the
            // text, the usage line included.
            for (const QString& option : c.others)
                EXPECT_FALSE(out.contains(option)) << c.command << " " << option.toStdString();
        }
    }
}

TEST_F(CliTest, AGivenSettingsFileThatCannotBeReadStopsTheCommand)
{
    // A folder exists and so passes a plain test of existence, but it cannot be read as settings;
    // it has a message of its own.
    const QString folderAsSettings = folder.file("settings.d");
    ASSERT_TRUE(QDir().mkdir(folderAsSettings));
    struct SettingsCase {
        QString given;
        QString message;
    };
    // The message repeats the path as it was given: the relative "missing.ini" is not turned into
    // a full path.
    const SettingsCase cases[] = {
        {folder.file("missing.ini"),
         "dexil-cli: Cannot read " + folder.file("missing.ini") + ": No such file or directory\n"},
        {"missing.ini", "dexil-cli: Cannot read missing.ini: No such file or directory\n"},
        {folderAsSettings, "dexil-cli: Cannot read " + folderAsSettings + ": it is a folder\n"},
    };
    for (const SettingsCase& c : cases) {
        // Settings named by the user must be read or the command stops; falling back to the
        // defaults would publish a page that looks wrong. No case writes the page, so its absence
        // can be checked after each one, and the run that does succeed has to come last.
        EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--settings", c.given}), ExitFailure);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(out, "");
        EXPECT_FALSE(QFile::exists(page)) << "no page of default settings";
    }
    // Without --settings, a missing dexil.ini is no error: the defaults apply.
    EXPECT_EQ(run({"publish", "--db", db, "--out", page}), ExitSuccess);
    EXPECT_EQ(err, PublishSummary);
}

TEST_F(CliTest, TheTitleIsCutAsThePublishDialogsTitleBoxCutsIt)
{
    // QString counts UTF-16 units, so size() gives 2 for this one character. That makes it fit to
    // tell a limit in characters from a limit in units.
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const QString fortyFive(45, u'a');
    struct TitleCase {
        QString given;
        QString published;
    };
    // The limit is 50 characters. The first title has 45 letters and 10 emoji; 5 emoji fit, which
    // makes 50 characters but 55 units. A cut at 50 units would leave two emoji and half of a
    // third. The next two rows stand at the limit and one above it, and the last is not touched.
    const TitleCase cases[] = {
        {fortyFive + grin.repeated(10), fortyFive + grin.repeated(5)},
        {QString(50, u'b'), QString(50, u'b')},
        {QString(51, u'c'), QString(50, u'c')},
        {"Short", "Short"},
    };
    for (const TitleCase& c : cases) {
        EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--title", c.given}), ExitSuccess);
        // With no settings file and no other options, the page has the default colours and no
        // categories, so the title is what can differ.
        EXPECT_EQ(test::TempFolder::read(page),
                  expectedPage({c.published, "lightgray", "black", false}))
            << c.given.toStdString();
    }
}

TEST_F(CliTest, TheProgramWritesTheSameBytesAsThePublishingCode)
{
    QProcess cli;
    // Taken before the program starts, to be compared again once it is done. The page contains the
    // day it was written, so a run across midnight would differ for a reason that has nothing to
    // do with the code.
    const QDate today = QDate::currentDate();
    // The title has a letter outside ASCII, to go through the command line under the C locale, and
    // characters that have a meaning in HTML.
    startInC(cli, {"publish", "--db", db, "--out", page, "--title", "Über & <more>"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), ExitSuccess) << cli.readAllStandardError().toStdString();
    ASSERT_EQ(QDate::currentDate(), today) << "the day changed while the page was written";

    // The program used the real time, so the fixture's clock is moved from 2026 to the present
    // before expectedPage() writes the date.
    clock.setNow(QDateTime::currentDateTime());
    EXPECT_EQ(test::TempFolder::read(page),
              expectedPage({"Über & <more>", "lightgray", "black", false}));

    QProcess count;
    // Started without startInC(), so in the environment and folder of the test program; `db` is a
    // full path and is found from there.
    count.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"), {"count", "--db", db});
    ASSERT_TRUE(count.waitForFinished(30000));
    EXPECT_EQ(count.readAllStandardOutput(), "3 records\n");
    EXPECT_EQ(count.exitCode(), ExitSuccess);
}

// A fresh dexil-cli, with no page by category before, writes the page by
// term sorted by term in either style: letter case ignored, equal terms in
// the order the glossary holds them.
TEST_F(CliTest, APageByTermFromAFreshProgramIsSortedByTerm)
{
    // The rows differ in term and note alone. The note tells records with equal terms apart, so
    // the order of the notes shows the order of the records.
    const auto row = [](const char* term, const char* note) {
        return RawRecord{term, note, {}, "c", "", 0, 0, "2026-01-05", "2099-01-05"};
    };
    const QString unsorted = folder.file("unsorted.mdb");
    // The three spellings of apple are stored third, fifth and last, and the two mangos first and
    // fourth, so neither the stored order nor a sort by term that shuffles equal terms gives the
    // expected result.
    test::makeGlossary(unsorted, std::vector<RawRecord>{
                                     row("mango", "m first"),
                                     row("Zebra", "z"),
                                     row("apple", "a first"),
                                     row("mango", "m second"),
                                     row("Apple", "a second"),
                                     row("kiwi", "k"),
                                     row("APPLE", "a third"),
                                 });
    // The notes in the order of the page: the three apples as stored, then kiwi, the two mangos
    // and Zebra. A sort by plain character codes would put APPLE, Apple and Zebra in front of the
    // terms in small letters.
    const QStringList sortedNotes = {"a first", "a second", "a third", "k",
                                     "m first", "m second", "z"};
    // The pattern that picks out a definition differs by style, since the designed page leaves
    // <dd> open and the modern one closes it.
    const struct {
        const char* style;
        QString note; // an entry's definition
    } cases[] = {
        {"designed", "^<dd>(.*)$"},
        {"modern", "^<dd>(.*)</dd>$"},
    };
    for (const auto& c : cases) {
        QProcess cli;
        // A new process for each style, so that nothing an earlier run set up can help with the
        // sorting.
        startInC(cli, {"publish", "--db", unsorted, "--out", page, "--style", c.style});
        ASSERT_TRUE(cli.waitForFinished(30000));
        ASSERT_EQ(cli.exitCode(), ExitSuccess) << cli.readAllStandardError().toStdString();
        QStringList notes;
        for (const QByteArray& line : test::TempFolder::read(page).split('\n')) {
            // The lines end in CRLF. The '\r' left by the split has to go, or it would be captured
            // as part of a designed note and keep the modern pattern from matching at the end.
            const QRegularExpressionMatch note =
                QRegularExpression(c.note).match(QString::fromUtf8(line).remove(u'\r'));
            if (note.hasMatch())
                notes << note.captured(1);
        }
        EXPECT_EQ(notes, sortedNotes) << c.style;
        // The contents list has to follow the same order as the definitions. Its links keep the
        // letter case of the term, so apple, Apple and APPLE have different targets, while the two
        // mangos point to the same one.
        if (QString(c.style) == "designed") {
            const QByteArray written = test::TempFolder::read(page);
            EXPECT_TRUE(written.contains("<a href=\"#apple\">apple</a> | \r\n"
                                         "<a href=\"#Apple\">Apple</a> | \r\n"
                                         "<a href=\"#APPLE\">APPLE</a> | \r\n"
                                         "<a href=\"#kiwi\">kiwi</a> | \r\n"
                                         "<a href=\"#mango\">mango</a> | \r\n"
                                         "<a href=\"#mango\">mango</a> | \r\n"
                                         "<a href=\"#Zebra\">Zebra</a>\r\n"))
                << written.toStdString();
        }
    }
}

TEST_F(CliTest, TheSettingsAreGivenOrOfTheCurrentFolderOrOfTheProgramFolder)
{
    // A second scratch folder, as the fixture otherwise uses one folder for both places and could
    // not show which dexil.ini was read.
    const test::TempFolder program;
    programFolderPath = program.path();
    int asked = 0;
    // Takes the place of the fixture's function and counts the calls. It refers to a local
    // variable, so it may be called only while this test runs.
    programFolder = [&] {
        ++asked;
        return programFolderPath;
    };
    // Where the settings come from, in order: the file given, dexil.ini in the current folder,
    // dexil.ini in the program folder, then the defaults. Each place has a colour of its own:
    // blue, black, brass and the default light gray. The program folder is asked for only when the
    // first two places give nothing, as in the third and the last case, where `asked` is 1.
    const struct {
        bool given;
        bool here;
        bool inProgramFolder;
        const char* colour; // the page's background
        int asked;          // how often the program folder was looked for
    } cases[] = {
        {true, true, true, "#0000FF", 0},    {false, true, true, "#000000", 0},
        {false, false, true, "#b5a642", 1},  {true, false, true, "#0000FF", 0},
        {false, false, false, "#d3d3d3", 1},
    };
    for (const auto& c : cases) {
        // The index of the case, from its address in the array, to name it in a failure message.
        const std::string what = std::to_string(&c - cases);
        // Both files are removed first, or one left by the case before would be found in a case
        // that should have none.
        QFile::remove(folder.file("dexil.ini"));
        QFile::remove(program.file("dexil.ini"));
        // Written for every case but passed on in some. Its name is not dexil.ini, so it has no
        // effect unless --settings names it.
        const QString given = program.write("given.ini", "[Preferences]\nBGColor=blue\n");
        if (c.here)
            folder.write("dexil.ini", "[Preferences]\nBGColor=black\n");
        if (c.inProgramFolder)
            program.write("dexil.ini", "[Preferences]\nBGColor=brass\n");
        // Reset just before the run, so that the count covers this case alone.
        asked = 0;
        QStringList arguments{"publish", "--db", db, "--out", page};
        if (c.given)
            arguments << "--settings" << given;
        EXPECT_EQ(run(arguments), ExitSuccess) << what << err.toStdString();
        EXPECT_EQ(err, PublishSummary) << what;
        // The colour in the page tells which file was used, or that none was.
        EXPECT_TRUE(test::TempFolder::read(page).contains(QByteArray("bgcolor='") + c.colour))
            << what;
        EXPECT_EQ(asked, c.asked) << what;
    }

    // Without a program folder the defaults are used, and nothing is read elsewhere.
    QFile::remove(folder.file("dexil.ini"));
    programFolderPath.clear();
    EXPECT_EQ(run({"publish", "--db", db, "--out", page}), ExitSuccess);
    EXPECT_EQ(err, PublishSummary);
}

} // namespace
