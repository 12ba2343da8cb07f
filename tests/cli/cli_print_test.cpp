/*
 * Compares the file that the print command of dexil-cli writes, byte for byte, with the one
 * RecordPrinter and PrintJob make from the same glossary, settings and time. The fixture builds
 * the glossary and stops the clock; a test calls run, checks the exit code, out and err, and lets
 * expectedFile make the reference. Both sides share db, folder and clock, so a change to any of
 * them has to come before the run that should see it. The last test starts the real program, whose
 * clock can't be set, and leaves the time line out.
 */
#include "cli_fixture.h"
#include "fake_clock.h"
#include "glossary_fixture.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "records/record_store.h"
#include "session/session.h"
#include "settings/settings.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace dexil;
using dexil::test::RawRecord;

namespace {

class CliPrintTest : public test::CliFixture {
protected:
    CliPrintTest()
    {
        // The values go by position, so their order has to follow RawRecord. The last date of
        // cedar lies in 2001, long before the clock's day, yet a test below expects it in the
        // printout: print doesn't drop a record for that date.
        std::vector<RawRecord> rows{
            {"apple", "A round fruit.", "Keeps the doctor away.", "Fruit", "Tree", 0, 1,
             "2026-01-05", "2099-01-05"},
            {"bezel", "A sloped edge.", {}, "Tools", "", 1, 0, "2026-02-01", "2099-01-05"},
            {"cedar", {}, {}, "Trees", "", 0, 0, "2026-02-01", "2001-01-05"},
        };
        // Enough records for page breaks to matter.
        for (int i = 0; i < 12; ++i) {
            rows.push_back({QStringLiteral("term %1").arg(i),
                            "A definition.",
                            "Some notes.",
                            "Misc",
                            "",
                            0,
                            0,
                            {},
                            {}});
        }
        test::makeGlossary(db, rows);
        // The header shows the time and date, so the command and expectedFile both have to see
        // this fixed moment; with a running clock the two files could differ by a second.
        clock.setNow(QDateTime(QDate(2026, 12, 22), QTime(10, 30, 15)));
    }

    // The print file the windows' record printer writes for these terms
    // (every record when none), with the given settings.
    QByteArray expectedFile(const Settings& preferences, const QString& currentFile,
                            const QStringList& terms = {})
    {
        Settings settings = preferences;
        settings.PrintToFile = 1;
        // A name without a folder: the file is read back from the test's folder below, which
        // therefore has to be the current one. It differs from report.prt, so the reference
        // doesn't overwrite the file under test.
        settings.PrintFilename = QStringLiteral("expected.prt");
        RecordPrinter printer(settings, clock, nullptr, &Session::title,
                              [currentFile] { return currentFile; });
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        PrintJob job(printer, noteSet);
        const PrintResult result = terms.isEmpty() ? job.printAll() : job.printTerms(terms);
        // Names passed in terms have to exist in the glossary; a missing one already fails the
        // test here, before the caller compares anything.
        EXPECT_TRUE(result.missing.isEmpty());
        EXPECT_TRUE(result.done()) << result.reason.toStdString();
        return test::TempFolder::read(folder.file("expected.prt"));
    }

    // Set after the inherited folder and before the constructor body runs, which already needs db
    // for makeGlossary.
    QString db = folder.file("terms.mdb");
    QString printFile = folder.file("report.prt");
};

TEST_F(CliPrintTest, PrintsWhatPrintAllPrintsWithTheSettingsFromTheFile)
{
    // PrintToFile=0 is there on purpose: --out has to send the printout to a file even when the
    // settings say otherwise.
    const QString ini =
        folder.write("prefs.ini", "[Preferences]\nPrintSmall=1\nPageBreak=1\nPrintToFile=0\n");
    EXPECT_EQ(run({"print", "--db", db, "--out", printFile, "--settings", ini}), ExitSuccess);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
    Settings settings;
    settings.PrintSmall = 1;
    settings.PageBreak = 1;
    const QByteArray expected = expectedFile(settings, db);
    EXPECT_EQ(test::TempFolder::read(printFile), expected);
    // Small print and a second page from the settings.
    EXPECT_TRUE(expected.contains(" Page 2\r\n"));
    // Pins the width of the line in small print: 6 spaces, 13 characters of time, 50 spaces and 15
    // of date make 84 columns.
    EXPECT_TRUE(expected.contains("      Time 10:30:15" + QByteArray(50, ' ') + "Date 12-22-2026"));

    // Without a settings file: the defaults, and the dexil.ini of the current folder.
    EXPECT_EQ(run({"print", "--db", db, "--out", printFile}), ExitSuccess);
    // prefs.ini still lies in this folder, but without --settings it isn't picked up, and no
    // dexil.ini exists yet, so the plain defaults are the reference.
    EXPECT_EQ(test::TempFolder::read(printFile), expectedFile(Settings(), db));
    folder.write("dexil.ini", "[Preferences]\nPrintSmall=1\n");
    EXPECT_EQ(run({"print", "--db", db, "--out", printFile}), ExitSuccess);
    // The dexil.ini above sets PrintSmall alone, so the PageBreak left over from the first
    // comparison has to go back to 0.
    settings.PageBreak = 0;
    EXPECT_EQ(test::TempFolder::read(printFile), expectedFile(settings, db));
}

TEST_F(CliPrintTest, TheHeaderNamesTheDatabaseByItsFullPath)
{
    // As the window's header does, however the glossary was named.
    for (const QString& given : {QStringLiteral("terms.mdb"), QStringLiteral("./terms.mdb"), db}) {
        EXPECT_EQ(run({"print", "--db", given, "--out", "report.prt"}), ExitSuccess);
        const QByteArray file = test::TempFolder::read(printFile);
        EXPECT_TRUE(file.contains("\r\n      " + QFile::encodeName(db) + "\r\n"))
            << file.left(400).toStdString();
        EXPECT_EQ(file, expectedFile(Settings(), db));
    }
}

TEST_F(CliPrintTest, NamedTermsPrintInTheOrderGiven)
{
    EXPECT_EQ(run({"print", "--db", db, "--out", printFile, "--term", "cedar", "--term", "apple",
                   "--term", "cedar"}),
              ExitSuccess);
    EXPECT_EQ(err, "");
    const QByteArray file = test::TempFolder::read(printFile);
    // A term named twice is printed twice, at the places where it was given; the glossary's own
    // order plays no part.
    EXPECT_EQ(file, expectedFile(Settings(), db, {"cedar", "apple", "cedar"}));
    const qsizetype cedar = file.indexOf("Term: cedar");
    const qsizetype apple = file.indexOf("Term: apple");
    EXPECT_LT(cedar, apple);
    EXPECT_GT(file.indexOf("Term: cedar", apple), apple);
    EXPECT_FALSE(file.contains("Term: bezel"));
}

TEST_F(CliPrintTest, AMissingTermIsReportedAndTheOthersStillPrint)
{
    // A missing term doesn't stop the job: bezel and apple, on either side of durian, are both in
    // the file, and just the exit code and err tell of the gap.
    EXPECT_EQ(run({"print", "--db", db, "--out", printFile, "--term", "bezel", "--term", "durian",
                   "--term", "apple"}),
              ExitFailure);
    EXPECT_EQ(err, "dexil-cli: no record has the short term \"durian\".\n");
    EXPECT_EQ(test::TempFolder::read(printFile), expectedFile(Settings(), db, {"bezel", "apple"}));
}

TEST_F(CliPrintTest, AnEmptyGlossaryPrintsTheHeaderOnly)
{
    // Building the glossary again at the same path leaves none of the constructor's 15 records, so
    // the nine lines counted below are the header alone.
    test::makeGlossary(db, std::vector<RawRecord>{});
    EXPECT_EQ(run({"print", "--db", db, "--out", printFile}), ExitSuccess);
    const QByteArray file = test::TempFolder::read(printFile);
    EXPECT_EQ(file.count("\r\n"), 9);
    EXPECT_EQ(file, expectedFile(Settings(), db));
}

TEST_F(CliPrintTest, FailuresLeaveNoPrintFileAndTheOldOneAsItWas)
{
    // An older report stands in the way, to prove that a glossary that can't be opened fails the
    // command before the output file is touched.
    folder.write("report.prt", "old report\r\n");
    EXPECT_EQ(run({"print", "--db", folder.file("missing.mdb"), "--out", printFile}), ExitFailure);
    EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
    EXPECT_EQ(test::TempFolder::read(printFile), "old report\r\n");

    const QString nowhere = folder.file("no folder/report.prt");
    EXPECT_EQ(run({"print", "--db", db, "--out", nowhere}), ExitFailure);
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
    // The full listing also catches leftovers under other names, such as a half-written temporary
    // file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"report.prt", "terms.mdb"}));
}

TEST_F(CliPrintTest, UsageErrorsExitWithTwoAndShowTheUsage)
{
    // In turn: no options, no --out, no --db, --term without its value, an option the print
    // command doesn't have, and a stray word. Several name a usable --out, yet no file may appear,
    // so the arguments are checked before anything is written.
    const QStringList cases[] = {
        {"print"},
        {"print", "--db", db},
        {"print", "--out", printFile},
        {"print", "--db", db, "--out", printFile, "--term"},
        {"print", "--db", db, "--out", printFile, "--title", "x"},
        {"print", "--db", db, "--out", printFile, "apple"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_EQ(run(arguments), ExitUsage) << arguments.join(' ').toStdString();
        // One line that says what is wrong, and where to look.
        EXPECT_TRUE(err.startsWith("dexil-cli: ")) << err.toStdString();
        EXPECT_TRUE(err.endsWith("\nTry 'dexil-cli --help'.\n")) << err.toStdString();
        EXPECT_EQ(err.count(u'\n'), 2) << err.toStdString();
        EXPECT_EQ(out, "");
        EXPECT_FALSE(QFile::exists(printFile));
    }
    EXPECT_EQ(run({"print", "--help"}), ExitSuccess);
    EXPECT_TRUE(out.startsWith("usage: dexil-cli print --db FILE --out FILE [--term TEXT]...\n"))
        << out.toStdString();
}

TEST_F(CliPrintTest, TheProgramWritesTheSameBytesAsTheRecordPrinter)
{
    QProcess cli;
    // The program reads a dexil.ini of its current folder, so it is started in the test's folder,
    // which has none, and not wherever the tests were launched.
    cli.setWorkingDirectory(folder.path());
    const QDateTime before = QDateTime::currentDateTime();
    cli.start(QStringLiteral(DEXIL_PROGRAM_DIR "/dexil-cli"),
              {"print", "--db", db, "--out", printFile, "--term", "apple"});
    // The exit code and the file mean something only once the program has ended, so the test stops
    // here if it can't start or takes over 30 seconds.
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), ExitSuccess) << cli.readAllStandardError().toStdString();

    // The time line aside, which names the moment the program ran.
    const auto withoutTime = [](QByteArray file) {
        // Splitting at the line feed leaves each carriage return in its piece, so the join
        // restores the other bytes exactly. Index 4 is the fifth line; a file with fewer lines is
        // returned whole.
        QList<QByteArray> lines = file.split('\n');
        if (lines.size() > 4)
            lines.removeAt(4);
        return lines.join('\n');
    };
    clock.setNow(before);
    const QByteArray file = test::TempFolder::read(printFile);
    EXPECT_TRUE(file.contains("Term: apple"));
    EXPECT_EQ(withoutTime(file), withoutTime(expectedFile(Settings(), db, {"apple"})));
}

} // namespace
