/*
 * Prints from the program's windows through QtPrinter to a private CUPS scheduler, and checks both
 * the message the user gets and what reached the queue. One scheduler serves the whole suite;
 * SetUp clears its queues and lays out a folder with a glossary and settings for each case. A test
 * first arranges the queue it wants, or none, then lets runCommand open the window and click, and
 * last looks at the messages, the jobs and the PDF file.
 */
#include "app/main_window.h"
#include "cups_server.h"
#include "fake_clock.h"
#include "fake_file_dialog.h"
#include "fake_help_service.h"
#include "fake_message_service.h"
#include "glossary_fixture.h"
#include "platform/widgets/qt_printer.h"
#include "print/reports_window.h"
#include "qt_printers.h"
#include "session/session.h"
#include "temp_folder.h"

#include <QAction>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace dexil;
using namespace dexil::test;

namespace {

// A print command of the windows and the message it shows when it is done.
struct PrintCommand {
    // Names the test and also steers runCommand, where a name other than the first two ends in a
    // click on cmdAll.
    const char* name;
    const char* doneMessage;
    // The same message for a job written to the PDF file in place of paper.
    const char* pdfMessage;
};

void PrintTo(const PrintCommand& command, std::ostream* os)
{
    *os << command.name;
}

const PrintCommand Commands[] = {
    {"MainWindowPrint", "Document is done printing",
     "Document is done printing: it is in the file \"%1\"."},
    {"ReportsPrint", "Document is done printing.",
     "Document is done printing: it is in the file \"%1\"."},
    {"ReportsPrintAll", "Printing is done.", "Printing is done: it is in the file \"%1\"."},
};

// The real printer of the program (QtPrinter) under the main window, talking
// to a CUPS scheduler of the test's own, with the fake message boxes.
class CupsPrintTest : public ::testing::TestWithParam<PrintCommand> {
protected:
    static void SetUpTestSuite()
    {
        server_ = new CupsServer;
        // libcups reads these once, at its first request.
        qputenv("CUPS_SERVER", server_->socket().toLocal8Bit());
        // Either variable would name a default destination for libcups and the CUPS tools, ahead
        // of the server's own, and a value from the user's environment would hide "desk".
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope
        // with a half-finished SetUp.
        ASSERT_TRUE(server_->running()) << server_->failure().toStdString();
        // Each case starts from a scheduler without queues.
        QString queues;
        // With -e lpstat prints one destination name per line, so each line can go to lpadmin as
        // it is.
        server_->tool(QStringLiteral("lpstat"), {QStringLiteral("-e")}, &queues);
        for (const QString& queue : queues.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ASSERT_TRUE(server_->tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}));
        // Stays empty when SetUp stopped earlier, which tells TearDown that there is no folder to
        // go back to.
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(folder.path());
        makeGlossary(folder.file(QStringLiteral("terms.mdb")),
                     std::vector<QString>{QStringLiteral("apple"), QStringLiteral("pear")});
        folder.write(QStringLiteral("dexil.ini"), "[Misc]\nLastFilename=terms.mdb\n");
    }
    void TearDown() override
    {
        // The window goes first, while the test's folder is still the current one.
        window.reset();
        if (!previousFolder_.isEmpty())
            QDir::setCurrent(previousFolder_);
    }

    // A queue "desk" that is the default; a stopped one keeps what it takes
    // in the queue, where the test finds it.
    void addDesk()
    {
        ASSERT_TRUE(server_->addQueue(QStringLiteral("desk"), true));
        // Disabling stops the printing but not the accepting, so a job is taken and then waits.
        // The queue has to exist before this call.
        ASSERT_TRUE(server_->tool(QStringLiteral("cupsdisable"), {QStringLiteral("desk")}));
    }
    QStringList queuedJobs() const
    {
        // One line per job, starting with the job's id, such as "desk-1". The check is an EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        QString jobs;
        EXPECT_TRUE(server_->tool(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &jobs))
            << jobs.toStdString();
        return jobs.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Starts the main window on the glossary and runs the command.
    void runCommand(const PrintCommand& command)
    {
        // A failed ASSERT leaves only this method; the calling test goes on to its own checks.
        window = std::make_unique<frmTPNote>(app);
        ASSERT_TRUE(window->formLoad());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QString name = QString::fromLatin1(command.name);
        if (name == u"MainWindowPrint") {
            QTest::mouseClick(window->findChild<QPushButton*>("cmdPrint"), Qt::LeftButton);
            return;
        }
        window->findChild<QAction*>("mnuReports")->trigger();
        auto* reports = window->findChild<frmTPReports*>();
        ASSERT_NE(reports, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(reports));
        // Being exposed means that the window is on the screen, not that it is active, so the
        // activation step is called directly instead of waiting for the focus.
        reports->formActivate();
        auto* list = reports->findChild<QListView*>("lstKeys");
        ASSERT_NE(list, nullptr);
        // The two keys are the words SetUp put into the glossary; the count must hold before row
        // 1, the second of them, is selected.
        ASSERT_EQ(list->model()->rowCount(), 2);
        list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
        QTest::mouseClick(
            reports->findChild<QPushButton*>(name == u"ReportsPrint" ? "cmdPrint" : "cmdAll"),
            Qt::LeftButton);
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto& message : messages.messages())
            texts << message.text;
        return texts;
    }

    // Static because GoogleTest builds a new fixture object for each case, while the scheduler has
    // to outlast them.
    static CupsServer* server_;
    // The order of these members matters: printer and app are built from the folder's path, and
    // app from the services above it. Destruction runs the other way, so the window goes before
    // the session it was given and the folder goes last.
    TempFolder folder;
    FakeMessageService messages;
    FakeFileDialog files;
    FakeHelpService help;
    FakeClock clock{QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    QtPrinter printer{folder.path()};
    Session app{{messages, files, help, clock, printer}, folder.path()};
    std::unique_ptr<frmTPNote> window;

private:
    QString previousFolder_;
};

CupsServer* CupsPrintTest::server_ = nullptr;

TEST_P(CupsPrintTest, AnAcceptingQueueGetsTheDocumentAndTheJobIsCalledDone)
{
    addDesk();
    runCommand(GetParam());
    // The whole list is compared, so a second message would fail the test too.
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(GetParam().doneMessage)});
    const QStringList jobs = queuedJobs();
    // Must stop here on an empty list, because front() needs an element.
    ASSERT_EQ(jobs.size(), 1) << jobs.join('\n').toStdString();
    EXPECT_TRUE(jobs.front().startsWith(QStringLiteral("desk-"))) << jobs.front().toStdString();
    const QList<QByteArray> documents = server_->spooledDocuments();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_TRUE(documents.front().startsWith("%PDF-")) << documents.front().toStdString();
    // The PDF file stands in for paper only when there is no printer.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("dexil.pdf"))));
}

TEST_P(CupsPrintTest, AQueueThatRejectsJobsFailsTheJobWithCupssReason)
{
    addDesk();
    // The queue still exists and is still the default, so the job has to fail with the reason
    // given here and not turn into a PDF file.
    ASSERT_TRUE(server_->tool(
        QStringLiteral("cupsreject"),
        {QStringLiteral("-r"), QStringLiteral("Out of paper"), QStringLiteral("desk")}));
    runCommand(GetParam());
    const QStringList texts = messageTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.front(), QStringLiteral("The printer \"desk\" did not take the document: "
                                            "Destination \"desk\" is not accepting jobs. "
                                            "(Out of paper)"));
    EXPECT_TRUE(queuedJobs().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("dexil.pdf"))));
}

TEST_P(CupsPrintTest, WithoutAPrinterTheDoneMessageNamesThePdfFile)
{
    // No queue is added, and SetUp has removed those of earlier cases.
    runCommand(GetParam());
    const QString pdf = QDir(folder.path()).absoluteFilePath(QStringLiteral("dexil.pdf"));
    EXPECT_EQ(messageTexts(), QStringList{QString::fromUtf8(GetParam().pdfMessage).arg(pdf)});
    EXPECT_TRUE(TempFolder::read(pdf).startsWith("%PDF-"));
    EXPECT_TRUE(queuedJobs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Commands, CupsPrintTest, ::testing::ValuesIn(Commands),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
