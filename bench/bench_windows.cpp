// Speed of the real windows on a generated glossary of a million records,
// over fake services: start-up to the first record shown, a move, a Save of
// a new record and of an edit, and the reports window and the key picker
// opened until their lists are filled and shown. The argument is how the
// table holds the records: 0 in term order (a list imported), 1 in no order
// (a glossary that grew record by record).
#include "app/main_window.h"
#include "bench_glossary.h"
#include "dialogs/key_picker.h"
#include "fake_clock.h"
#include "fake_file_dialog.h"
#include "fake_help_service.h"
#include "fake_message_service.h"
#include "fake_printer.h"
#include "print/reports_window.h"
#include "session/session.h"
#include "temp_folder.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

using namespace dexil;
using namespace dexil::test;

namespace {

constexpr int Records = 1'000'000;

// A copy of the generated glossary in a scratch program folder whose
// settings name it, so that Saves do not change the shared one.
class WindowBench {
public:
    explicit WindowBench(bool shuffled)
    {
        const QString copy = folder_.file(QStringLiteral("terms.mdb"));
        copied_ =
            QFile::copy(bench::generatedGlossary(Records), copy) && (!shuffled || shuffle(copy));
        folder_.write(QStringLiteral("dexil.ini"), "[Misc]\nLastFilename=terms.mdb\n");
    }
    bool copied() const { return copied_; }

    // A window started over a session of its own, its first record shown.
    struct Started {
        std::unique_ptr<Session> app;
        std::unique_ptr<frmTPNote> window;
    };
    Started start()
    {
        Started s;
        s.app = std::make_unique<Session>(AppServices{messages_, files_, help_, clock_, printer_},
                                          folder_.path());
        s.window = std::make_unique<frmTPNote>(*s.app);
        if (s.window->formLoad())
            s.window->show();
        QApplication::processEvents();
        return s;
    }
    static QString shownTerm(const frmTPNote& window)
    {
        return window.findChild<QLineEdit*>(QStringLiteral("txtSDesc"))->text();
    }
    bool quiet() const { return messages_.messages().empty(); }

private:
    // Stores the records again in an order unrelated to their terms, the
    // same order every time.
    static bool shuffle(const QString& path)
    {
        sqlite3* db = nullptr;
        bool done = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db,
                                 "BEGIN; CREATE TEMP TABLE s AS SELECT * FROM TPNote "
                                 "ORDER BY (rowid * 7919) % 1000003; DELETE FROM TPNote; "
                                 "INSERT INTO TPNote SELECT * FROM s; DROP TABLE s; COMMIT",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return done;
    }

    TempFolder folder_;
    bool copied_ = false;
    FakeMessageService messages_;
    FakeFileDialog files_;
    FakeHelpService help_;
    FakeClock clock_{QDateTime(QDate(2026, 12, 22), QTime(10, 30))};
    FakePrinter printer_;
};

WindowBench& bench(const benchmark::State& state)
{
    static WindowBench inTermOrder(false);
    if (state.range(0) == 0)
        return inTermOrder;
    static WindowBench inNoOrder(true);
    return inNoOrder;
}

// False, and the run skipped, when the glossary could not be made.
bool ready(benchmark::State& state)
{
    if (bench(state).copied())
        return true;
    state.SkipWithError("the glossary could not be copied");
    return false;
}

void StartUpToFirstRecord(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        WindowBench::Started started = bench(state).start();
        if (WindowBench::shownTerm(*started.window).isEmpty()) {
            state.SkipWithError("no record was shown");
            break;
        }
        state.PauseTiming();
        started.window.reset();
        started.app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(StartUpToFirstRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The move buttons and Save, one click at a time, in one started window;
// the second argument 1 sorts the window's set by term first, as a page by
// category leaves it.
void WindowCommand(benchmark::State& state, void (frmTPNote::*command)(), bool editFirst,
                   bool newFirst)
{
    if (!ready(state))
        return;
    WindowBench::Started started = bench(state).start();
    frmTPNote& window = *started.window;
    if (state.range(1) == 1) {
        // As after a page by category: the window's set sorted by term.
        started.app->noteSet = started.app->currentDb.openRecordSet(
            QStringLiteral("TPNote"), SortOrder::parse(u"ShortDesc, Note830"),
            Database::Keys::AtFirstUse);
        window.cmdFirstClick();
    }
    auto* note = window.findChild<QLineEdit*>(QStringLiteral("txtSDesc"));
    int made = 0;
    for (auto _ : state) {
        if (newFirst) {
            window.cmdNewClick();
            note->setText(QStringLiteral("bench term %1").arg(++made));
        } else if (editFirst) {
            note->setText(QStringLiteral("bench edit %1").arg(++made));
        }
        (window.*command)();
        benchmark::DoNotOptimize(WindowBench::shownTerm(window));
    }
    if (!bench(state).quiet())
        state.SkipWithError("the window reported something");
}
// Each command over both table shapes and both orders of the window's set:
// the moves timed in microseconds, the Saves in milliseconds.
void registerWindowCommands()
{
    const struct {
        const char* name;
        void (frmTPNote::*command)();
        bool editFirst;
        bool newFirst;
    } commands[] = {
        {"Next", &frmTPNote::cmdNextClick, false, false},
        {"Previous", &frmTPNote::cmdPreviousClick, false, false},
        {"Last", &frmTPNote::cmdLastClick, false, false},
        {"First", &frmTPNote::cmdFirstClick, false, false},
        {"SaveNew", &frmTPNote::cmdUpdateClick, false, true},
        {"SaveEdit", &frmTPNote::cmdUpdateClick, true, false},
    };
    for (const auto& c : commands) {
        auto* timed =
            benchmark::RegisterBenchmark((std::string("WindowCommand/") + c.name).c_str(),
                                         WindowCommand, c.command, c.editFirst, c.newFirst)
                ->ArgsProduct({{0, 1}, {0, 1}});
        if (c.editFirst || c.newFirst)
            timed->Unit(benchmark::kMillisecond)->MinTime(1.0);
        else
            timed->Unit(benchmark::kMicrosecond);
    }
}

// File > Reports until its list of every term is filled and shown; the
// close box unloads it, so each run loads it afresh.
void OpenReportsWindow(benchmark::State& state)
{
    if (!ready(state))
        return;
    WindowBench::Started started = bench(state).start();
    for (auto _ : state) {
        started.window->mnuReportsClick();
        QApplication::processEvents();
        QPointer<frmTPReports> reports = started.window->findChild<frmTPReports*>();
        auto* list = reports ? reports->findChild<QListView*>(QStringLiteral("lstKeys")) : nullptr;
        if (!list || list->model()->rowCount() < Records) {
            state.SkipWithError("the reports window did not list every term");
            break;
        }
        state.PauseTiming();
        reports->close();
        if (!QTest::qWaitFor([&reports] { return reports.isNull(); })) {
            state.SkipWithError("the reports window did not unload");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(OpenReportsWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The key picker, shown and filled as it is when it becomes active.
void OpenKeyPicker(benchmark::State& state)
{
    if (!ready(state))
        return;
    WindowBench::Started started = bench(state).start();
    frmTPNote& window = *started.window;
    for (auto _ : state) {
        auto picker = std::make_unique<frmSearch>(
            *started.app, [&window](const QString& key) { window.showPickedRecord(key); },
            [&window] { return window.mayLeaveShownRecord(); }, &window);
        picker->show();
        picker->formActivate();
        QApplication::processEvents();
        auto* list = picker->findChild<QListView*>(QStringLiteral("lstKeys"));
        if (!list || list->model()->rowCount() < Records) {
            state.SkipWithError("the key picker did not list every term");
            break;
        }
        state.PauseTiming();
        picker.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenKeyPicker)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    registerWindowCommands();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
