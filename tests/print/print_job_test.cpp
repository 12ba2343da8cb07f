/*
 * Runs PrintJob through a RecordPrinter on a three-term glossary and compares the PrintResult with
 * what reached the output. That output is a fake sheet, a printer that fails at a chosen line, or
 * a print file in a temporary folder. PrintToFile decides between paper and file, unless the job
 * is given a path of its own. The tests take a job to each of four ends: done, failed midway,
 * refused at the start, and printed but not ended.
 */
#include "fake_clock.h"
#include "fake_printer.h"
#include "glossary_fixture.h"
#include "print/print_job.h"
#include "print/record_printer.h"
#include "records/record_store.h"
#include "settings/settings.h"
#include "temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>

namespace dexil {
namespace {

using Status = PrintResult::Status;

// The lines a job prints before its first record. The mid-job failure test counts its failing line
// from here, so a header of another length needs a new value.
constexpr int HeaderLines = 9;

// A printer whose output fails with the store's disk error at one line, as
// the print file's does on a full disk.
class DiskFullPrinter final : public Printer {
public:
    explicit DiskFullPrinter(std::size_t failAt) : failAt_(failAt) {}
    void setFontName(const QString&) override {}
    void setFontSize(int) override {}
    void setBold(bool) override {}
    void printLine(QStringView line) override
    {
        // Checked before the line is stored, so the failing line is not recorded, and as the size
        // then stays the same, a further line would throw too.
        if (lines.size() == failAt_)
            throw DexilError(ErrorNumber::DiskError, QStringLiteral("The disk is full."),
                             QStringLiteral("Dexil.Print"));
        lines.push_back(line.toString());
    }
    void newPage() override {}
    int page() const override { return 1; }
    std::optional<DexilError> endJob() override
    {
        // Counted apart from aborted, so that a test can tell a dropped job from an ended one.
        ++ended;
        return std::nullopt;
    }
    void abortJob() override { ++aborted; }

    std::vector<QString> lines;
    int ended = 0;
    int aborted = 0;

private:
    std::size_t failAt_;
};

class PrintJobTest : public ::testing::Test {
protected:
    PrintJobTest()
    {
        test::makeGlossary(db, std::vector<QString>{"apple", "banana", "cherry"});
        // Relative print file names such as "dexil.prt" are meant to land in the temporary folder.
        QDir::setCurrent(folder.path());
    }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // folder by the time TempFolder goes.
    ~PrintJobTest() override { QDir::setCurrent(previousFolder); }

    // The short terms of the blocks on the paper, in print order.
    static std::vector<QString> termsOf(const std::vector<QString>& lines)
    {
        std::vector<QString> terms;
        for (const QString& line : lines) {
            // The prefix is six spaces and the six characters of "Term: ", hence mid(12). A term
            // printed twice is listed twice.
            if (line.startsWith(u"      Term: "))
                terms.push_back(line.mid(12).trimmed());
        }
        return terms;
    }

    // A null target stands for a machine without a printer. The printer uses the fixture's
    // settings and clock, so it must not outlive the test.
    RecordPrinter printerOn(Printer* target)
    {
        return RecordPrinter(
            settings, clock, target, [] { return QStringLiteral("Dexil v1.1"); },
            [this] { return db; });
    }

    // Initialized before the constructor's body changes the current folder, so it holds the one to
    // go back to.
    QString previousFolder = QDir::currentPath();
    test::TempFolder folder;
    QString db = folder.file("terms.mdb");
    Settings settings;
    // A fixed time keeps the output the same from run to run.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(9, 5, 7))};
    test::FakePrinter paper;
};

struct SourceCase {
    const char* name;
    std::function<PrintResult(PrintJob&, RecordSet&)> print;
    std::vector<QString> printed;
    QStringList missing;
};

TEST_F(PrintJobTest, EachRecordSourcePrintsTheHeaderItsRecordsAndEndsTheJob)
{
    const SourceCase cases[] = {
        {"current record",
         [](PrintJob& job, RecordSet& set) {
             // A newly opened set stands on apple, so one step leads to banana.
             set.moveNext();
             return job.printCurrent();
         },
         {"banana"},
         {}},
        {"all records",
         [](PrintJob& job, RecordSet& set) {
             // Starting from the last record shows that printAll goes back to the first by itself.
             set.moveLast();
             return job.printAll();
         },
         {"apple", "banana", "cherry"},
         {}},
        {"terms, one missing",
         [](PrintJob& job, RecordSet&) {
             // The terms are out of alphabetical order on purpose: both the printed and the
             // missing ones must follow the order asked for.
             return job.printTerms({"cherry", "kiwi", "apple", "plum"});
         },
         {"cherry", "apple"},
         {"kiwi", "plum"}},
        {"callback",
         [](PrintJob& job, RecordSet&) {
             return job.run([&job] {
                 // Leaves the set on banana, so the printRecord after it prints banana a second
                 // time.
                 job.printTerm("banana");
                 job.printRecord();
             });
         },
         {"banana", "banana"},
         {}},
    };
    settings.PrintToFile = 0;
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePrinter sheet;
        RecordPrinter printer = printerOn(&sheet);
        Database database = Database::open(db);
        RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
        PrintJob job(printer, set);
        const PrintResult result = c.print(job, set);
        EXPECT_EQ(result.status, Status::Done);
        EXPECT_TRUE(result.done());
        EXPECT_EQ(result.missing, c.missing);
        EXPECT_FALSE(result.error.has_value());
        // Stops the test here if the header is short, as the next check reads the fourth line.
        ASSERT_GE(sheet.texts().size(), std::size_t(HeaderLines));
        EXPECT_TRUE(sheet.texts()[3].startsWith(u"      Dexil v1.1"));
        EXPECT_EQ(termsOf(sheet.texts()), c.printed);
        EXPECT_EQ(sheet.endedJobs(), 1);
        EXPECT_EQ(sheet.abortedJobs(), 0);
    }
}

TEST_F(PrintJobTest, AStoreFailureMidJobDropsItAndNamesTheRecord)
{
    settings.PrintToFile = 0;
    // The header, apple's three lines, then banana's first two.
    DiskFullPrinter full(HeaderLines + 5);
    RecordPrinter printer = printerOn(&full);
    Database database = Database::open(db);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    PrintJob job(printer, set);

    // Kiwi prints nothing, so 9 header lines, 3 of apple and 2 of banana make the 14 accepted
    // lines. Banana's third line throws, and cherry is not reached.
    const PrintResult result = job.printTerms({"kiwi", "apple", "banana", "cherry"});

    EXPECT_EQ(result.status, Status::Failed);
    EXPECT_FALSE(result.done());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->number(), ErrorNumber::DiskError);
    EXPECT_EQ(result.error->text(), "The disk is full.");
    EXPECT_EQ(result.failedKey, "banana");
    EXPECT_EQ(result.missing, QStringList{"kiwi"}) << "the terms missing before the failure";
    EXPECT_EQ(full.aborted, 1);
    EXPECT_EQ(full.ended, 0);
    // Banana is listed although its block was cut short: its term line was already out.
    EXPECT_EQ(termsOf(full.lines), (std::vector<QString>{"apple", "banana"}));
}

TEST_F(PrintJobTest, AStoreFailureLeavesTheOldPrintFile)
{
    folder.write("dexil.prt", "old report\r\n");
    settings.PrintToFile = 1;
    settings.PrintFilename = QStringLiteral("dexil.prt");
    RecordPrinter printer = printerOn(&paper);
    Database database = Database::open(db);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    PrintJob job(printer, set);

    // A record is printed before the throw, so there is new output to discard.
    const PrintResult result = job.run([&job] {
        job.printRecord();
        throw DexilError(ErrorNumber::DiskError, QStringLiteral("gone"), QString());
    });

    EXPECT_EQ(result.status, Status::Failed);
    // Apple was printed in full, yet it is named, being the record the set still stood on.
    EXPECT_EQ(result.failedKey, "apple");
    EXPECT_EQ(test::TempFolder::read(folder.file("dexil.prt")), "old report\r\n");
    // The whole folder is compared, so a leftover temporary file would fail the test as well.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), (QStringList{"dexil.prt", "terms.mdb"}));
}

TEST_F(PrintJobTest, ARefusedJobPrintsNothingAndSaysWhy)
{
    settings.PrintToFile = 1;
    settings.PrintFilename = QString();
    RecordPrinter printer = printerOn(&paper);
    Database database = Database::open(db);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));

    PrintJob job(printer, set);
    // The refused job is used again below: printAll must report the same reason and not fall back
    // to paper.
    EXPECT_FALSE(job.start());
    EXPECT_EQ(job.refusal(), RecordPrinter::NoFileNameMessage);
    const PrintResult result = job.printAll();
    EXPECT_EQ(result.status, Status::NotStarted);
    EXPECT_EQ(result.reason, RecordPrinter::NoFileNameMessage);
    EXPECT_TRUE(paper.lines().empty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"terms.mdb"});

    settings.PrintToFile = 0;
    RecordPrinter noPaper = printerOn(nullptr);
    const PrintResult refused = PrintJob(noPaper, set).printCurrent();
    EXPECT_EQ(refused.status, Status::NotStarted);
    EXPECT_EQ(refused.reason, RecordPrinter::NoPrinterMessage);
}

TEST_F(PrintJobTest, AJobThatCannotEndSaysWhy)
{
    settings.PrintToFile = 0;
    paper.failEndingWith("The printer is out of paper.");
    RecordPrinter printer = printerOn(&paper);
    Database database = Database::open(db);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));

    // The record is already on paper when ending fails, so the status is NotEnded, with the
    // printer's text as the reason, and not Failed.
    const PrintResult result = PrintJob(printer, set).printCurrent();
    EXPECT_EQ(result.status, Status::NotEnded);
    EXPECT_FALSE(result.done());
    EXPECT_EQ(result.reason, "The printer is out of paper.");
    EXPECT_EQ(termsOf(paper.texts()), std::vector<QString>{"apple"});
}

TEST_F(PrintJobTest, ADoneJobThePrinterWroteToAFileNamesItAndItsDoneMessageToo)
{
    Database database = Database::open(db);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));
    settings.PrintToFile = 0;
    RecordPrinter printer = printerOn(&paper);

    // On paper: the designed message.
    PrintResult result = PrintJob(printer, set).printAll();
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.file, "");
    EXPECT_EQ(doneMessage(QStringLiteral("Printing is done."), result), "Printing is done.");

    // The PDF file of a machine without a printer.
    paper.endInFile(QStringLiteral("/home/ann/Dexil/dexil.pdf"));
    result = PrintJob(printer, set).printAll();
    ASSERT_TRUE(result.done());
    EXPECT_EQ(result.file, "/home/ann/Dexil/dexil.pdf");
    // The closing full stop gives way to the colon. The message checked next has no full stop and
    // must come out in the same form.
    EXPECT_EQ(doneMessage(QStringLiteral("Printing is done."), result),
              "Printing is done: it is in the file \"/home/ann/Dexil/dexil.pdf\".");
    EXPECT_EQ(doneMessage(QStringLiteral("Document is done printing"), result),
              "Document is done printing: it is in the file \"/home/ann/Dexil/dexil.pdf\".");

    // The print file is not the printer's file: its message is the window's own.
    settings.PrintToFile = 1;
    settings.PrintFilename = QStringLiteral("report.prt");
    // The settings were changed after the printer was built and must still count for this job, so
    // RecordPrinter cannot work from an earlier copy.
    result = PrintJob(printer, set).printAll();
    ASSERT_TRUE(result.done()) << result.reason.toStdString();
    EXPECT_EQ(result.file, "");
}

TEST_F(PrintJobTest, AJobIntoAGivenFileIgnoresThePrintToFileSetting)
{
    // Zero would send the job to paper, so the empty paper below shows that the given path won.
    settings.PrintToFile = 0;
    RecordPrinter printer = printerOn(&paper);
    Database database = Database::open(db);
    RecordSet set = database.openRecordSet(QStringLiteral("TPNote"));

    const PrintResult result =
        PrintJob(printer, set, folder.file("out.prt")).printTerms({"cherry"});
    EXPECT_TRUE(result.done()) << result.reason.toStdString();
    EXPECT_TRUE(paper.lines().empty());
    const QByteArray file = test::TempFolder::read(folder.file("out.prt"));
    EXPECT_TRUE(file.contains("      Term: cherry")) << file.toStdString();
    EXPECT_FALSE(file.contains("apple"));
}

} // namespace
} // namespace dexil
