// The main of every benchmark program: a QCoreApplication, as the programs
// have, then Google Benchmark. A program that needs its data built before
// timing starts does it in a benchmark's set-up.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
