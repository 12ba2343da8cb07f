// Speed of the record store on a generated glossary of a million records:
// opening with the first record and the count, moves, and finding a term.
#include "bench_glossary.h"
#include "records/record_store.h"

#include <benchmark/benchmark.h>
#include <random>

using namespace dexil;

namespace {

constexpr int RecordCount = 1'000'000;

QString glossary()
{
    return bench::generatedGlossary(RecordCount);
}

QString term(int i)
{
    return bench::generatedTerm(i);
}

// What the window reads of a record to show it.
void readRecord(const RecordSet& set)
{
    for (Field field : AllFields)
        benchmark::DoNotOptimize(set.value(field));
}

void OpenWithFirstRecordAndCount(benchmark::State& state)
{
    const QString path = glossary();
    for (auto _ : state) {
        Database db = Database::open(path);
        Table table = db.openTable(QStringLiteral("TPNote"));
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
        readRecord(set);
        benchmark::DoNotOptimize(set.recordCount());
    }
}
BENCHMARK(OpenWithFirstRecordAndCount)->Unit(benchmark::kMillisecond)->MinTime(3.0);

struct OpenGlossary {
    Database db = Database::open(glossary());
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
};

OpenGlossary& shared()
{
    static OpenGlossary open;
    return open;
}

void MoveNextAndShow(benchmark::State& state)
{
    RecordSet& set = shared().set;
    set.moveFirst();
    for (auto _ : state) {
        set.moveNext();
        if (set.atEnd())
            set.moveFirst();
        readRecord(set);
    }
}
BENCHMARK(MoveNextAndShow)->Unit(benchmark::kMicrosecond);

void MovePreviousAndShow(benchmark::State& state)
{
    RecordSet& set = shared().set;
    set.moveLast();
    for (auto _ : state) {
        set.movePrevious();
        if (set.atStart())
            set.moveLast();
        readRecord(set);
    }
}
BENCHMARK(MovePreviousAndShow)->Unit(benchmark::kMicrosecond);

void MoveFirstThenLastAndShow(benchmark::State& state)
{
    RecordSet& set = shared().set;
    for (auto _ : state) {
        set.moveFirst();
        readRecord(set);
        set.moveLast();
        readRecord(set);
    }
}
BENCHMARK(MoveFirstThenLastAndShow)->Unit(benchmark::kMicrosecond);

void FindFirstTermAndShow(benchmark::State& state)
{
    RecordSet& set = shared().set;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, RecordCount - 1);
    for (auto _ : state) {
        set.findFirst(u"ShortDesc", term(pick(random)));
        if (set.noMatch())
            state.SkipWithError("term not found");
        readRecord(set);
    }
}
BENCHMARK(FindFirstTermAndShow)->Unit(benchmark::kMicrosecond);

} // namespace
