// Speed of the windows' term lists (the reports window, the key picker) on a
// million records: the sorted terms read from the store, then a list view
// over a model of them, shown and laid out as the windows show it.
#include "bench_glossary.h"
#include "records/record_store.h"
#include "records/term_list.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <benchmark/benchmark.h>

using namespace dexil;

namespace {

void OpenTermListWindow(benchmark::State& state)
{
    Database db = Database::open(bench::generatedGlossary(int(state.range(0))));
    RecordSet set = db.openRecordSet(QStringLiteral("TPNote"));
    for (auto _ : state) {
        QListView view;
        auto* model = new QStringListModel(&view);
        view.setModel(model);
        view.setUniformItemSizes(true);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(330, 160);
        const TermList list = sortedTerms(set);
        model->setStringList(list.terms);
        view.show();
        QApplication::processEvents();
        // Moving to the last term and selecting all of them, as a user may.
        view.setCurrentIndex(model->index(model->rowCount() - 1, 0));
        view.selectAll();
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.selectionModel()->hasSelection());
    }
}
BENCHMARK(OpenTermListWindow)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // No window system is needed to lay out and paint the list.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
