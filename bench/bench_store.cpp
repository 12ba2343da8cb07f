// Speed of the record store on a generated glossary of a million records:
// opening with the first record and the count, moves, finding a term, and
// saving a new or an edited record as the main window does, and the sorted
// sets the windows open.
#include "bench_glossary.h"
#include "records/record_store.h"
#include "records/term_list.h"

#include <QFile>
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

// What dexil-cli count does: open, then count(*).
void OpenAndCount(benchmark::State& state)
{
    const QString path = glossary();
    for (auto _ : state) {
        const Database db = Database::open(path);
        benchmark::DoNotOptimize(db.recordCount());
    }
}
BENCHMARK(OpenAndCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

// A copy of the glossary to write to, so the shared one stays as generated.
struct WritableGlossary {
    WritableGlossary()
    {
        QFile::remove(path);
        QFile::copy(glossary(), path);
        db = Database::open(path);
        table = db.openTable(QStringLiteral("TPNote"));
        set = table.openRecordSet();
    }
    ~WritableGlossary()
    {
        set.close();
        db.close();
        QFile::remove(path);
    }
    QString path = glossary() + QStringLiteral(".save.mdb");
    Database db;
    Table table;
    RecordSet set;
};

// Save of a new record: stored with a full sync, its key added to the set,
// then found again by its term and shown.
void SaveNewRecordAndShow(benchmark::State& state)
{
    WritableGlossary glossary;
    RecordSet& set = glossary.set;
    int i = 0;
    for (auto _ : state) {
        const QString newTerm = QStringLiteral("new term %1").arg(i++);
        set.startNew();
        set.setValue(Field::ShortDesc, newTerm);
        set.setValue(Field::Note830, QStringLiteral("A new definition."));
        set.setValue(Field::EntryDate, QDateTime::currentDateTime());
        set.commit();
        set.findFirst(u"ShortDesc", newTerm);
        readRecord(set);
        benchmark::DoNotOptimize(set.recordCount());
    }
}
BENCHMARK(SaveNewRecordAndShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Save of an edit of the shown record.
void SaveEditAndShow(benchmark::State& state)
{
    WritableGlossary glossary;
    RecordSet& set = glossary.set;
    set.moveFirst();
    int i = 0;
    for (auto _ : state) {
        set.startEdit();
        set.setValue(Field::Note830, QStringLiteral("Edited %1 times.").arg(++i));
        set.commit();
        readRecord(set);
    }
}
BENCHMARK(SaveEditAndShow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The sorted term list the reports window and the key picker show.
void SortedTermList(benchmark::State& state)
{
    RecordSet& set = shared().set;
    set.moveFirst();
    for (auto _ : state) {
        const TermList list = sortedTerms(set);
        if (list.failure || list.terms.size() != RecordCount)
            state.SkipWithError("terms missing");
    }
}
BENCHMARK(SortedTermList)->Unit(benchmark::kMillisecond);

// The window's set sorted again as a page by category leaves it, and by
// category as that page reads it: the keys of every record in that order.
void OpenSortedSet(benchmark::State& state, const char16_t* order)
{
    const QString path = glossary();
    Database db = Database::open(path);
    for (auto _ : state) {
        RecordSet set = db.openRecordSet(QStringLiteral("TPNote"), SortOrder::parse(order));
        if (set.recordCount() != RecordCount)
            state.SkipWithError("records missing");
    }
}
BENCHMARK_CAPTURE(OpenSortedSet, ByTermThenDefinition, u"ShortDesc, Note830")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenSortedSet, ByCategory, u"category, subcategory, ShortDesc")
    ->Unit(benchmark::kMillisecond);

} // namespace