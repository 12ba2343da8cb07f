// Speed of Find on generated glossaries of 100,000 and 1,000,000 terms:
// building the folded copy, one search over every term, a keystroke until
// its first and its last results reach the list, and reading a glossary
// file into the copy, with every term distinct and with shared terms.
#include "bench_glossary.h"
#include "find/find_index.h"
#include "find/find_results.h"
#include "find/find_search.h"
#include "find/text_fold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

using namespace dexil;

namespace {

// Generated terms in a shuffled order, one in eight with accents, so that
// the folding and the sort do real work.
std::vector<FindRecord> records(int count)
{
    std::vector<FindRecord> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        QString term = bench::generatedTerm(i);
        if (i % 8 == 0)
            term.replace(0, 8, QStringLiteral("Glössäry"));
        made.push_back({i + 1, term.toStdString(), {}, {}, {}});
    }
    std::shuffle(made.begin(), made.end(), std::mt19937(7));
    return made;
}

std::shared_ptr<const FindIndex> index(int count)
{
    static std::map<int, std::shared_ptr<const FindIndex>> made;
    auto& one = made[count];
    if (!one)
        one = std::make_shared<const FindIndex>(records(count), false);
    return one;
}

void BuildIndex(benchmark::State& state)
{
    const std::vector<FindRecord> source = records(int(state.range(0)));
    for (auto _ : state) {
        std::vector<FindRecord> copy = source;
        FindIndex built(std::move(copy), false);
        benchmark::DoNotOptimize(built.size());
    }
}
BENCHMARK(BuildIndex)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One whole search, as the worker runs it: a rare text, one that every
// term holds, and one in the middle.
void SearchAll(benchmark::State& state, const char* typed)
{
    const auto terms = index(int(state.range(0)));
    const std::string needle = foldUtf8(typed);
    std::vector<std::uint32_t> hits;
    for (auto _ : state) {
        hits.clear();
        for (std::size_t from = 0; from < terms->size(); from += FindSearch::BlockSize)
            terms->search(needle, FindScope::Term, from, from + FindSearch::BlockSize, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
}
BENCHMARK_CAPTURE(SearchAll, rare, "term 0012345")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchAll, every, "GLOSSARY")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchAll, tenth, "9 x")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// A keystroke as the window handles it: the search starts on the worker,
// and the list model receives what it finds through the event loop. Timed
// until the first rows are in the list, or until the search has ended.
void Keystroke(benchmark::State& state, const char* typed, bool toTheEnd)
{
    const auto terms = index(int(state.range(0)));
    FindSearch search;
    FindResults list;
    search.setIndex(terms);
    bool done = false;
    QObject::connect(&search, &FindSearch::found, &list, &FindResults::append);
    QObject::connect(&search, &FindSearch::finished, [&done] { done = true; });
    for (auto _ : state) {
        done = false;
        list.reset(terms);
        search.start(QString::fromUtf8(typed), FindScope::Term);
        while (!done && (toTheEnd || list.rowCount() == 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // The worker has ended before the next set-up.
    search.cancel();
    state.counters["rows"] = double(list.rowCount());
}
BENCHMARK_CAPTURE(Keystroke, first_rows_every, "glossary", false)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Keystroke, all_rows_every, "glossary", true)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Keystroke, all_rows_rare, "term 0012345", true)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The generated glossary of `count` records with some terms given to two
// records each: one pair in `pairEvery` records (2: every record shares
// its term), built once beside it.
QString sharedGlossary(int count, int pairEvery)
{
    const QString generated = bench::generatedGlossary(count);
    const QString path = QFileInfo(generated).dir().filePath(
        QStringLiteral("glossary-%1-shared-%2.mdb").arg(count).arg(pairEvery));
    if (QFile::exists(path))
        return path;
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    if (!QFile::copy(generated, building))
        throw std::runtime_error("cannot copy the glossary");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(building).constData(), &db);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE TPNote SET ShortDesc = printf('shared term %07d', rowid / 2) "
                       "WHERE rowid % ? < 2",
                       -1, &update, nullptr);
    sqlite3_bind_int(update, 1, pairEvery);
    const int rc = sqlite3_step(update);
    sqlite3_finalize(update);
    sqlite3_close(db);
    if (rc != SQLITE_DONE || !QFile::rename(building, path))
        throw std::runtime_error("cannot share the terms");
    return path;
}

// Reading a glossary file into the folded copy, as the window does when it
// opens: every term distinct, or one pair in range(2) records sharing a
// term, whose rows read their categories too.
void LoadGlossary(benchmark::State& state)
{
    const int pairEvery = int(state.range(2));
    const QString path = pairEvery == 0 ? bench::generatedGlossary(int(state.range(0)))
                                        : sharedGlossary(int(state.range(0)), pairEvery);
    const bool withTexts = state.range(1) != 0;
    for (auto _ : state) {
        FindIndex loaded = FindIndex::load(path, withTexts);
        benchmark::DoNotOptimize(loaded.size());
    }
}
BENCHMARK(LoadGlossary)
    ->ArgNames({"records", "texts", "pair_every"})
    ->Args({100'000, 0, 0})
    ->Args({100'000, 1, 0})
    ->Args({1'000'000, 0, 0})
    ->Args({1'000'000, 0, 100})
    ->Args({1'000'000, 0, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace
