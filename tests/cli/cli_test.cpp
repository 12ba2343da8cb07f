#include "cli_fixture.h"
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
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

class CliTest : public test::CliFixture {
protected:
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

    // The page the publish dialog writes for the same glossary and choices.
    QByteArray expectedPage(const PageOptions& options, int boldTerms = 1)
    {
        Database database = Database::open(db);
        RecordSet set = database.openRecordSet("TPNote");
        const QString path = folder.file("expected.htm");
        const PageContext context{boldTerms, Session::title(), shortDate(clock.today()),
                                  set.recordCount(), clock.now()};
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
    ASSERT_TRUE(QDir(folder.path()).mkpath("site"));
    const QString sitePage = folder.file("site/terms.htm");
    const QString picture = folder.file("site/new.gif");
    EXPECT_EQ(run({"publish", "--db", db, "--out", sitePage}), ExitSuccess);
    EXPECT_TRUE(test::TempFolder::read(sitePage).contains("apple</b><img src='new.gif'>"));
    EXPECT_EQ(test::TempFolder::read(picture), newBadgeGif().toByteArray());

    folder.write("site/new.gif", "GIF89a of the user's own");
    EXPECT_EQ(run({"publish", "--db", db, "--out", sitePage}), ExitSuccess);
    EXPECT_EQ(err, "");
    EXPECT_EQ(test::TempFolder::read(picture), "GIF89a of the user's own");
}

TEST_F(CliTest, CountPrintsTheNumberOfRecords)
{
    EXPECT_EQ(run({"count", "--db", db}), ExitSuccess);
    EXPECT_EQ(out, "3 records\n");
    EXPECT_EQ(err, "");
}

TEST_F(CliTest, PublishWritesThePageOfTheSettingsAndOfTheOptionsGiven)
{
    const QString settings = folder.write("dexil.ini", "[Preferences]\nBGColor=teal\n"
                                                       "TextColor=white\nBoldTerms=0\n");
    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--settings", settings}), ExitSuccess);
    EXPECT_EQ(err, "");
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
    EXPECT_EQ(test::TempFolder::read(page), expected);

    EXPECT_EQ(run({"publish", "--db", db, "--out", page, "--settings", settings, "--title",
                   "My terms", "--bg", "black", "--text", "yellow", "--by-category"}),
              ExitSuccess);
    EXPECT_EQ(test::TempFolder::read(page), expectedPage({"My terms", "black", "yellow", true}, 0));
}

TEST_F(CliTest, WithoutASettingsFileTheDefaultsApply)
{
    EXPECT_EQ(run({"publish", "--db", db, "--out", page}), ExitSuccess);
    EXPECT_EQ(test::TempFolder::read(page), expectedPage({"Title", "lightgray", "black", false}));
}

TEST_F(CliTest, FailuresExitWithOneAndAClearMessage)
{
    EXPECT_EQ(run({"count", "--db", folder.file("missing.mdb")}), ExitFailure);
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();

    folder.write("notes.txt", "not a database");
    EXPECT_EQ(run({"publish", "--db", folder.file("notes.txt"), "--out", page}), ExitFailure);
    EXPECT_TRUE(err.contains("not a glossary")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(page));

    const QString nowhere = folder.file("no folder/terms.htm");
    EXPECT_EQ(run({"publish", "--db", db, "--out", nowhere}), ExitFailure);
    EXPECT_TRUE(err.contains("cannot be written")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndShowTheUsage)
{
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"count"},
        {"count", "--db"},
        {"publish", "--db", "x.mdb"},
        {"publish", "--out", "x.htm"},
        {"count", "--db", "x.mdb", "--colour", "red"},
        {"count", "--db", "x.mdb", "stray"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_EQ(run(arguments), ExitUsage) << arguments.join(' ').toStdString();
        EXPECT_TRUE(err.contains("usage: dexil-cli")) << arguments.join(' ').toStdString();
        EXPECT_EQ(out, "");
    }
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"publish", "--help"}}) {
        EXPECT_EQ(run(arguments), ExitSuccess);
        EXPECT_TRUE(out.contains("publish --db FILE --out FILE"));
    }
}

TEST_F(CliTest, TheProgramWritesTheSameBytesAsThePublishingCode)
{
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    environment.insert("LANG", "C");
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(folder.path());
    const QDate today = QDate::currentDate();
    cli.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"),
              {"publish", "--db", db, "--out", page, "--title", "Über & <more>"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), ExitSuccess) << cli.readAllStandardError().toStdString();
    ASSERT_EQ(QDate::currentDate(), today) << "the day changed while the page was written";

    clock.setNow(QDateTime::currentDateTime());
    EXPECT_EQ(test::TempFolder::read(page),
              expectedPage({"Über & <more>", "lightgray", "black", false}));

    QProcess count;
    count.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"), {"count", "--db", db});
    ASSERT_TRUE(count.waitForFinished(30000));
    EXPECT_EQ(count.readAllStandardOutput(), "3 records\n");
    EXPECT_EQ(count.exitCode(), ExitSuccess);
}

} // namespace
