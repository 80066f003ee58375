// The benchmarks of zendrel: Google Benchmark with a Qt application (offscreen, so that the
// analysis panel and its plots can be built anywhere) and a summary table at the end.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "summaryreporter.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // ZENDREL_BENCH_DETAILS=1 adds Google Benchmark's full table (every counter, CPU time).
    SummaryReporter reporter(qEnvironmentVariableIntValue("ZENDREL_BENCH_DETAILS") != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
