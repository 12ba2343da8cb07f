// Speed of the record store on a generated glossary of a million records:
// opening with the first record and the count, moves, and finding a term.
#include "records/record_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>
#include <stdexcept>

using namespace dexil;

namespace {

constexpr int RecordCount = 1'000'000;

QString term(int i)
{
    // 50 characters, like a full short term.
    return QStringLiteral("glossary term %1 ")
        .arg(i, 7, 10, QLatin1Char('0'))
        .leftJustified(50, u'x');
}

// Builds the glossary once and keeps it in the build tree for later runs.
QString glossary()
{
    const QString folder = QStringLiteral(DEXIL_BENCH_DATA);
    const QString path = folder + QStringLiteral("/glossary-1m.mdb");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(folder);
    QFile schemaFile(QStringLiteral(DEXIL_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema missing");
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(building).constData(), &db);
    sqlite3_exec(db, schemaFile.readAll().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TPNote (ShortDesc, Note830, Log, category, subcategory, "
                       "PubFlag, NewFlag, EntryDate, ExpireDate) VALUES (?,?,?,?,?,0,1,"
                       "'2026-01-05 10:00:00','2027-04-05 10:00:00')",
                       -1, &insert, nullptr);
    const QByteArray definition =
        QByteArray("A definition of a couple of sentences, as most glossary entries have. ")
            .repeated(3);
    for (int i = 0; i < RecordCount; ++i) {
        const QByteArray t = term(i).toUtf8();
        const QByteArray category = "category " + QByteArray::number(i % 40);
        sqlite3_bind_text(insert, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, definition.constData(), int(definition.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "other notes", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, category.constData(), int(category.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, "sub", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::rename(building, path);
    return path;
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    glossary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
