// Speed of printing: Print All of a generated glossary into the print file,
// record by record from the set (the third argument 0) or read in one walk
// as Print All reads it (1). The second argument is PageBreak.
#include "bench_glossary.h"
#include "platform/clock.h"
#include "print/record_printer.h"
#include "records/record_store.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

void PrintAll(benchmark::State& state)
{
    const QString path = bench::generatedGlossary(int(state.range(0)));
    const QString out = QDir::temp().filePath(QStringLiteral("dexil-bench-report.prt"));
    Settings settings;
    settings.PrintToFile = 1;
    settings.PageBreak = std::int16_t(state.range(1));
    const SystemClock clock;
    Database db = Database::open(path);
    RecordPrinter printer(
        settings, clock, nullptr, [] { return QStringLiteral("Dexil v1.1"); },
        [path] { return path; });
    for (auto _ : state) {
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        if (!printer.openPrintFile(out)) {
            state.SkipWithError(printer.failure().toStdString().c_str());
            break;
        }
        printer.printHeader();
        if (state.range(2) == 1) {
            printer.printAll(set);
        } else {
            for (; !set.atEnd(); set.moveNext())
                printer.printRecord(set);
        }
        if (!printer.endJob()) {
            state.SkipWithError(printer.failure().toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFile(out).size());
    QFile::remove(out);
}
BENCHMARK(PrintAll)
    ->Args({100'000, 0, 0})
    ->Args({100'000, 1, 0})
    ->Args({100'000, 0, 1})
    ->Args({100'000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
