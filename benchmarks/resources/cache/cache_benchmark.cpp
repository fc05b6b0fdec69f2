/*
 * Times three parts of resource loading on their own: filling and draining the request queue, many
 * callers asking for one content, and indexing a large package. The last two need a test engine
 * for its data folder, and each prepares its files or cache before the timed loop.
 */
#include <benchmark/benchmark.h>

#include "common/support/zip_writer.h"
#include "engine/application.h"
#include "engine/support/test_engine.h"
#include "resources/cache/file_cache.h"
#include "resources/request_queue.h"
#include "resources/resource_loader.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

constexpr auto Normal = Engine::ThreadPriority::Normal;

void DrainQueue(benchmark::State& state) {
    for (auto _ : state) {
        RequestQueue queue;
        for (int i = 0; i < state.range(0); ++i) {
            // The remainder gives the priorities 0 to 3 in turn, so 10,000 requests put 2,500 in
            // each.
            queue.Enqueue(std::make_shared<ResourceRequest>(nullptr, static_cast<RequestPriority>(i % 4)));
        }
        while (queue.Dequeue()) {
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DrainQueue)->Name("resources/queue")->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void ManyCallersOfOneContent(benchmark::State& state) {
    Testing::TestEngine engine;
    const auto cache = std::make_shared<FileCache>(engine.DataFolder.Path(), Normal, FileCacheMode::ReadWrite);
    const ContentPtr content = std::make_shared<ExternalContent>("http://cdn.test/file?hashCode=1");
    for (auto _ : state) {
        // A new network and loader for each iteration keep requests of an earlier one from being
        // joined. The counter is overwritten each time and so shows the downloads of the last
        // iteration, not a sum.
        const auto network = std::make_shared<Testing::ManualFileLoader>();
        ResourceLoader loader(network, cache, std::make_shared<FileCacheFileInfoProvider>());
        for (int caller = 0; caller < 1000; ++caller) {
            loader.LoadData(content, LoadMode::Online, nullptr, [](const auto&) {});
        }
        state.counters["downloads"] = static_cast<double>(network->Downloads.size());
    }
}
BENCHMARK(ManyCallersOfOneContent)->Name("resources/callers/1000")->Unit(benchmark::kMillisecond);

void IndexPackage(benchmark::State& state) {
    Testing::TestEngine engine;
    std::vector<std::pair<std::string, std::string>> entries;
    // 70,000 entries are more than the 65,535 that the 16-bit count in a zip's ordinary end record
    // can hold.
    for (int i = 0; i < 70'000; ++i) {
        entries.emplace_back("assets/files/" + std::to_string(i) + ".hashCode=1", "");
    }
    Testing::WriteZip(engine.DataFolder / "game.apk", entries);
    Engine::App().StreamingAssetsPath = "jar:file://" + (engine.DataFolder / "game.apk!/assets").string();
    FileCache cache(Engine::App().StreamingAssetsPath, Normal, FileCacheMode::ReadOnly);
    for (auto _ : state) {
        cache.Initialize(true);
    }
    // The entry was written as "assets/files/69999.hashCode=1". It is looked up without the folder
    // that the cache is rooted in and without the hash code suffix.
    if (!cache.Contains({.Path = "files/69999"})) {
        state.SkipWithError("The last entry was not indexed.");
    }
}
BENCHMARK(IndexPackage)->Name("resources/package/70000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Resources
