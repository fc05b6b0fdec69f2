/*
 * Runs the benchmarks that the command line selects, then drains the shared thread pool before
 * exiting.
 */
#include <benchmark/benchmark.h>

#include "platform/thread_pool.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Korvath::ThreadPool::Shared().Drain();
}
