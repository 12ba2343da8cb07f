// Speed of the summary of what a page leaves out: one pass over a
// generated glossary of a million records, without and with the terms.
#include "bench_glossary.h"
#include "publish/publish_report.h"

#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

void CountPublishing(benchmark::State& state)
{
    const QString path = bench::generatedGlossary(int(state.range(0)));
    const bool withTerms = state.range(1) != 0;
    const Database db = Database::open(path);
    for (auto _ : state) {
        const PublishReport report = countPublishing(db, QDateTime::currentDateTime(), withTerms);
        benchmark::DoNotOptimize(report.published);
    }
}
BENCHMARK(CountPublishing)
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
