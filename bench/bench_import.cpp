// Speed of the definition-list import: 100,000 entries from one HTML file
// into a fresh glossary.
#include "import/definition_import.h"
#include "platform/clock.h"
#include "records/record_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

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
        QFile::remove(db);
        QFile::copy(QStringLiteral(DEXIL_TEMPLATE_FILE), db);
        QFile(db).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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

} // namespace
