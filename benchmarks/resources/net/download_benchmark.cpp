/*
 * Downloads 256 MB from a local test server to a file and reports how far the peak memory of the
 * process grew, which shows whether the body is held in memory.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "resources/net/remote_file_loader.h"
#include "resources/net/support/http_server.h"
#include "resources/support/answers.h"
#include "support/temp_folder.h"

namespace Korvath::Resources {
namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this peak in kilobytes. It never falls, so only growth beyond the earlier peak
    // can be seen.
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void LargeDownload(benchmark::State& state) {
    // One block of 65,536 bytes repeated 4,096 times makes 268,435,456 bytes.
    const Testing::HttpServer server(
        [](const auto&) { return Testing::HttpServer::Reply{.Body = std::string(1 << 16, 'x'), .Repeats = 4096}; });
    const Testing::TempFolder folder;
    RemoteFileLoader loader(1, 1, 10'000);
    const double before = PeakMegabytes();
    for (auto _ : state) {
        const Testing::Answers<> answers;
        loader.LoadFile(server.Url(), folder / "large", nullptr, answers.Callback());
        if (answers.Wait().HasErrors()) {
            state.SkipWithError("The download failed.");
        }
    }
    state.counters["peak_growth_mb"] = PeakMegabytes() - before;
}
BENCHMARK(LargeDownload)->Name("resources/download/256MB")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Resources
