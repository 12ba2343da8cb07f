// Speed and memory of the two page styles on the same generated glossary:
// the modern page is to take at most half as long again as the designed one,
// and its memory is to stay flat as the glossary grows (each entry is
// written as it is read). Run one case at a time (--benchmark_filter) to
// read its own peak resident size.
#include "bench_glossary.h"
#include "publish/page_file.h"
#include "publish/page_style.h"

#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace dexil;

namespace {

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void PublishStyle(benchmark::State& state)
{
    const QString path = bench::generatedGlossary(int(state.range(0)));
    const bool byCategory = state.range(1) != 0;
    const PageStyle style = state.range(2) != 0 ? PageStyle::Modern : PageStyle::Designed;
    const QString out = QDir::temp().filePath(QStringLiteral("dexil-bench-style-page.htm"));
    Database db = Database::open(path);
    for (auto _ : state) {
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        const PageContext context{1, QStringLiteral("Dexil v1.1"), QStringLiteral("12/22/26"),
                                  set.recordCount(), QDateTime::currentDateTime()};
        const std::optional<DexilError> error = publishPage(
            out, db, set,
            {QStringLiteral("Bench"), QStringLiteral("white"), QStringLiteral("black"), byCategory},
            context, nullptr, style);
        if (error)
            state.SkipWithError(error->text().toStdString().c_str());
    }
    state.counters["page_MB"] = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.SetLabel(pageStyleName(style).toStdString() + (byCategory ? " by category" : " by term"));
    QFile::remove(out);
}
BENCHMARK(PublishStyle)
    ->ArgNames({"records", "by_category", "modern"})
    ->Args({100'000, 0, 0})
    ->Args({100'000, 0, 1})
    ->Args({100'000, 1, 0})
    ->Args({100'000, 1, 1})
    ->Args({1'000'000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
