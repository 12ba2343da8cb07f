// Speed of the definition-list import: 100,000 entries from one HTML file
// into a fresh glossary; and one long line full of "<" without ">", whose
// time and memory grow with the line's length and no faster.
#include "bench_glossary.h"
#include "import/definition_import.h"
#include "platform/clock.h"
#include "records/record_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

// A fresh glossary from the template at `db`.
void freshGlossary(const QString& db)
{
    bench::freshGlossary(db, QStringLiteral(DEXIL_TEMPLATE_FILE));
}

// A definition list of `count` entries of about 260 bytes, made once.
QString generatedList(int count)
{
    const QString path =
        QDir(QStringLiteral(DEXIL_BENCH_DATA)).filePath(QStringLiteral("list-%1.htm").arg(count));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QByteArray text = "<HTML><BODY>\r\n<DL>\r\n";
    for (int i = 0; i < count; ++i) {
        text += "<DT><b>Term number " + QByteArray::number(i) + " of the glossary</b><DD>";
        text += "The definition of entry " + QByteArray::number(i) +
                " runs over two lines of text, with <i>some</i> markup in it\r\n";
        text += "and a second line that says a little more about it, &amp; ends here, at the "
                "end of the definition.\r\n";
    }
    text += "</DL>\r\n</BODY></HTML>\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

void ImportList(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString list = generatedList(count);
    const QString db = QDir::temp().filePath(QStringLiteral("dexil-bench-import.mdb"));
    const SystemClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        freshGlossary(db);
        state.ResumeTiming();
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const ImportResult result = importDefinitionFile(list, database, noteSet, clock, 90);
        if (result.stored != count) {
            state.SkipWithError(result.message().toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(list).size());
    QFile::remove(db);
}
BENCHMARK(ImportList)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr qint64 MB = 1024 * 1024;

using bench::PeakMemory;

// One entry whose definition is a line of `size` bytes of `pattern`
// repeated, made once.
QString longLineList(const char* name, QByteArrayView pattern, qint64 size)
{
    const QString path = QDir(QStringLiteral(DEXIL_BENCH_DATA))
                             .filePath(QStringLiteral("line-%1-%2.htm").arg(name).arg(size));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray text =
        "<DL><DT>Term<DD>" + pattern.toByteArray().repeated(size / pattern.size()) + "\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

// Remembers the length of what it is given instead of storing it.
class MeasuringSink final : public RecordSink {
public:
    std::optional<QString> store(const QString& term, const QString& definition) override
    {
        stored += term.size() + definition.size();
        return std::nullopt;
    }
    qint64 stored = 0;
};

// The line scan alone: a file's bytes in memory read into entries.
void ScanLongLine(benchmark::State& state, const char* name, const char* pattern)
{
    const qint64 size = state.range(0) * MB;
    QFile file(longLineList(name, pattern, size));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot make the list");
        return;
    }
    const QByteArray bytes = file.readAll();
    const qint64 line = bytes.size() - qsizetype(strlen("<DL><DT>Term<DD>\r\n"));
    double peak = 0;
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        memory.start();
        state.ResumeTiming();
        EncodedLines lines(bytes);
        MeasuringSink sink;
        importDefinitions(lines, sink);
        peak = std::max(peak, memory.growth());
        // Every character of the line once, and the term.
        if (sink.stored != line + 4) {
            state.SkipWithError("the line was not taken once");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["input_MB"] = double(bytes.size()) / MB;
    state.counters["peak_MB"] = peak / MB;
    state.counters["peak_per_input"] = peak / double(bytes.size());
}
BENCHMARK_CAPTURE(ScanLongLine, lt, "lt", "<")
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanLongLine, a_lt_b, "a_lt_b", "a<b")
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);

// The whole import of such a file into a fresh glossary: reading the file,
// the scan, and storing the one long record.
void ImportLongLine(benchmark::State& state, const char* name, const char* pattern)
{
    const qint64 size = state.range(0) * MB;
    const QString list = longLineList(name, pattern, size);
    const QString db = QDir::temp().filePath(QStringLiteral("dexil-bench-line.mdb"));
    const SystemClock clock;
    double peak = 0;
    PeakMemory memory;
    for (auto _ : state) {
        state.PauseTiming();
        freshGlossary(db);
        memory.start();
        state.ResumeTiming();
        {
            Database database = Database::open(db);
            RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
            const ImportResult result = importDefinitionFile(list, database, noteSet, clock, 90);
            if (result.stored != 1) {
                state.SkipWithError(result.message().toStdString().c_str());
                break;
            }
        }
        peak = std::max(peak, memory.growth());
    }
    const double bytes = double(QFileInfo(list).size());
    state.SetBytesProcessed(qint64(state.iterations() * bytes));
    state.counters["input_MB"] = bytes / MB;
    state.counters["peak_MB"] = peak / MB;
    state.counters["peak_per_input"] = peak / bytes;
    QFile::remove(db);
}
BENCHMARK_CAPTURE(ImportLongLine, lt, "lt", "<")
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportLongLine, a_lt_b, "a_lt_b", "a<b")
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);

} // namespace
