// Speed and memory of the web-page import: a page of 20 MB with 100,000
// entries, as documentation generators write them, read into entries; and
// read and stored into a fresh glossary.
#include "bench_glossary.h"
#include "platform/clock.h"
#include "records/record_store.h"
#include "webimport/web_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

constexpr int Entries = 100'000;

// A fresh glossary from the template at `db`.
void freshGlossary(const QString& db)
{
    bench::freshGlossary(db, QStringLiteral(DEXIL_TEMPLATE_FILE));
}

// A glossary page of `count` entries of about 200 bytes each, made once.
QString generatedPage(int count)
{
    const QString path =
        QDir(QStringLiteral(DEXIL_BENCH_DATA)).filePath(QStringLiteral("page-%1.html").arg(count));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QByteArray text = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Glossary</title>"
                      "<script>var x = '<dl>';</script></head><body>\n<dl class=\"glossary\">\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<dt id=\"term-" + n + "\">Term " + n + "<a class=\"headerlink\" href=\"#term-" +
                n +
                "\">\xC2\xB6</a></dt>\n<dd><p>The "
                "<em>definition</em> of entry " +
                n + ", with a <a href=\"https://example.org/" + n +
                "\">link</a> &amp; caf&eacute;.</p></dd>\n";
    }
    text += "</dl>\n</body></html>\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

using bench::PeakMemory;

// The page's bytes in memory read into entries: decoding, parsing, extracting.
void ReadPage(benchmark::State& state)
{
    const QString path = generatedPage(Entries);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no page");
        return;
    }
    const QByteArray page = file.readAll();
    PeakMemory memory;
    double peak = 0;
    for (auto _ : state) {
        memory.start();
        const PageDefinitions read = readDefinitionLists(page);
        peak = std::max(peak, memory.growth());
        if (qsizetype(read.entries.size()) != Entries) {
            state.SkipWithError("wrong number of entries");
            break;
        }
    }
    state.counters["bytes"] = double(page.size());
    state.counters["peak_growth_MB"] = peak / (1024 * 1024);
}
BENCHMARK(ReadPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole import: the file read, its entries stored in a fresh glossary.
void ImportPage(benchmark::State& state)
{
    const QString path = generatedPage(Entries);
    const QString db = QDir::temp().filePath(QStringLiteral("dexil-bench-web-import.mdb"));
    const SystemClock clock;
    PeakMemory memory;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshGlossary(db);
        state.ResumeTiming();
        memory.start();
        Database database = Database::open(db);
        RecordSet noteSet = database.openRecordSet(QStringLiteral("TPNote"));
        const WebImportResult result = importWebPage(path, database, noteSet, clock, 90);
        peak = std::max(peak, memory.growth());
        if (result.import.stored != Entries) {
            state.SkipWithError(result.message().toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
    state.counters["peak_growth_MB"] = peak / (1024 * 1024);
    QFile::remove(db);
}
BENCHMARK(ImportPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
