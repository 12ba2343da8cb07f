// Speed of CSV in and out beside the definition-list import of the same
// 100,000 entries: the import of the list, the import of a CSV file of the
// same records, and the export of the glossary that makes.
#include "bench_glossary.h"
#include "csv/csv_export.h"
#include "csv/csv_import.h"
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

// Both generated files take their terms from here, so the two imports read the same markup. The
// term holds no comma and no quote, so generatedCsv can write it as a bare field.
QByteArray term(int i)
{
    return "<b>Term number " + QByteArray::number(i) + " of the glossary</b>";
}

QByteArray definition(int i)
{
    return "The definition of entry " + QByteArray::number(i) +
           " runs over two lines of text, with <i>some</i> markup in it";
}

QByteArray secondLine()
{
    return "and a second line that says a little more about it, &amp; ends here, at the end of "
           "the definition.";
}

// Makes the folder first, since opening a QFile for writing creates the file but not the folders
// above it.
QString dataFile(const QString& name)
{
    const QString path = QDir(QStringLiteral(DEXIL_BENCH_DATA)).filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

// A short write counts as failure too. The file is closed when `file` goes out of scope, before a
// caller uses the path.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The definition list of `count` entries, as bench_import makes it.
QString generatedList(int count)
{
    const QString path = dataFile(QStringLiteral("csv-list-%1.htm").arg(count));
    // The name carries just the count, so a list from an earlier run is taken as it stands. After
    // a change to term(), definition() or secondLine(), delete this file and the CSV, or the
    // imports go on reading the old text.
    if (QFileInfo::exists(path))
        return path;
    QByteArray text = "<HTML><BODY>\r\n<DL>\r\n";
    for (int i = 0; i < count; ++i)
        text += "<DT>" + term(i) + "<DD>" + definition(i) + "\r\n" + secondLine() + "\r\n";
    text += "</DL>\r\n</BODY></HTML>\r\n";
    return writeFile(path, text) ? path : QString();
}

// The same records as CSV, with the fields the import of the list writes.
QString generatedCsv(int count)
{
    const QString path = dataFile(QStringLiteral("csv-%1.csv").arg(count));
    if (QFileInfo::exists(path))
        return path;
    QByteArray text =
        "ShortDesc,Note830,Log,category,subcategory,PubFlag,NewFlag,EntryDate,ExpireDate\r\n";
    // The definition is quoted because commas inside it would otherwise split the row. The five
    // commas after it leave Log, category, subcategory and PubFlag empty and bring the 1 to
    // NewFlag. The two dates lie 90 days apart, matching the 90 that DefinitionListImport passes.
    for (int i = 0; i < count; ++i)
        text += term(i) + ",\"" + definition(i) + " " + secondLine() + " \",,,,,1," +
                "2026-12-22 10:30:00,2027-03-22 10:30:00\r\n";
    return writeFile(path, text) ? path : QString();
}

// One path serves the three benchmarks, which run one after another; each makes the file anew
// before opening it.
const QString Db = QDir::temp().filePath(QStringLiteral("dexil-bench-csv.mdb"));

void DefinitionListImport(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString list = generatedList(count);
    const SystemClock clock;
    for (auto _ : state) {
        // Copying the template is left out of the time; opening the database, the import and the
        // closing at the end of the pass are in it. The previous pass's set and database are
        // already destroyed here, so the file can be replaced.
        state.PauseTiming();
        freshGlossary(Db);
        state.ResumeTiming();
        Database database = Database::open(Db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const ImportResult result = importDefinitionFile(list, database, noteSet, clock, 90);
        if (result.stored != count) {
            // SkipWithError marks the run as failed but does not leave the loop, hence the break.
            state.SkipWithError(result.message().toStdString().c_str());
            break;
        }
    }
    QFile::remove(Db);
}
BENCHMARK(DefinitionListImport)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void CsvImport(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString csv = generatedCsv(count);
    for (auto _ : state) {
        state.PauseTiming();
        freshGlossary(Db);
        state.ResumeTiming();
        Database database = Database::open(Db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const CsvImportResult result = importCsvFile(csv, database, noteSet);
        if (result.stored != count) {
            state.SkipWithError(result.message().toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(csv).size());
    QFile::remove(Db);
}
BENCHMARK(CsvImport)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void CsvExport(benchmark::State& state)
{
    const int count = int(state.range(0));
    freshGlossary(Db);
    {
        // The inner scope destroys the set and the database before the timed loop opens the same
        // file. This import is not timed, as timing starts with the loop.
        Database database = Database::open(Db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        if (importCsvFile(generatedCsv(count), database, noteSet).stored != count) {
            state.SkipWithError("the glossary was not made");
            return;
        }
    }
    const QString out = QDir::temp().filePath(QStringLiteral("dexil-bench-csv.csv"));
    for (auto _ : state) {
        const Database database = Database::open(Db);
        CsvExportReport report;
        // Without an error the number of exported records must still match, or an incomplete file
        // would pass as a fast export; "short" is the message for that case.
        if (const std::optional<DexilError> error = exportCsvFile(out, database, &report);
            error || report.exported != count) {
            state.SkipWithError(error ? error->text().toStdString().c_str() : "short");
            break;
        }
    }
    // The size has to be read before the file is removed.
    state.counters["bytes"] = double(QFileInfo(out).size());
    QFile::remove(out);
    QFile::remove(Db);
}
BENCHMARK(CsvExport)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
