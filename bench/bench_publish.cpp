// Speed of publishing: the whole page of a generated glossary, by term and
// by category, into a file.
#include "bench_glossary.h"
#include "publish/page_file.h"

#include <QDir>
#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

void Publish(benchmark::State& state)
{
    // The first run for a count may have to generate the glossary, which happens before the loop
    // and so is not timed.
    const QString path = bench::generatedGlossary(int(state.range(0)));
    const bool byCategory = state.range(1) != 0;
    const QString out = QDir::temp().filePath(QStringLiteral("dexil-bench-page.htm"));
    Database db = Database::open(path);
    for (auto _ : state) {
        // Each pass opens its own set, and that is part of the time, while the database stays open
        // across passes. The set must come before the context, which takes its record count.
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        const PageContext context{1, QStringLiteral("Dexil v1.1"), QStringLiteral("12/22/26"),
                                  set.recordCount(), QDateTime::currentDateTime()};
        const std::optional<DexilError> error = publishPage(
            out, db, set,
            {QStringLiteral("Bench"), QStringLiteral("white"), QStringLiteral("black"), byCategory},
            context);
        if (error)
            state.SkipWithError(error->text().toStdString().c_str());
    }
    QFile::remove(out);
}
// The pairs are record count and page order, 1 meaning by category.
BENCHMARK(Publish)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
