/*
 * Measures how loading and releasing 10,000 small assets scales when their 1,000 bundles form one
 * long dependency chain. The bundles are published first and their manifest is preloaded, so
 * neither step falls inside the timed loop. The loop then asks for each key twice, steps the
 * engine until the answers are in, and unloads for both callers. Counters of assets asked for and
 * objects made, divided by the number of keys, show how far the two callers shared the work.
 */
#include <benchmark/benchmark.h>

#include "engine/scene/type_registry.h"
#include "engine/support/test_engine.h"
#include "resources/assets/support/bundle_site.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

struct CountedAsset final : Engine::Asset {
    // Shared by all instances, so the timed loop sets it back to zero before it loads.
    static inline int MadeCount = 0;
    void OnEnabled() override { ++MadeCount; }
};

/// Each bundle holds ten assets, the first of which needs the first of the bundle before.
void ChainedBundles(benchmark::State& state) {
    Testing::TestEngine engine;
    Engine::Types().Add<CountedAsset>("Counted");
    Testing::BundleSite site;
    Keys keys;
    for (int bundle = 0; bundle < 1000; ++bundle) {
        Engine::AssetBundleContent content{.Name = std::to_string(bundle)};
        for (int asset = 0; asset < 10; ++asset) {
            content.Documents.Add(keys.emplace_back(std::to_string(keys.size())), R"({"type": "Counted"})");
        }
        // Bundle 3 holds keys 30 to 39, and key 30 needs key 20, the first of bundle 2. Bundle 0
        // has nothing before it and gets an empty list.
        site.Publish(content, {{keys[bundle * 10], bundle > 0 ? Keys{keys[bundle * 10 - 10]} : Keys{}}});
    }
    ResourceSystem system(20);
    system.Bind(site.MakeProvider(engine.DataFolder / "cache"));
    auto& provider = ManifestProvider(system);
    const Testing::Answers<> answers;
    provider.PreLoadAssets(keys, answers.Callback());
    engine.StepUntil([&] { return !answers.All().empty(); });

    // Two callers ask for each key one after the other, so that every load is shared.
    const std::vector<ReferenceInfo> callers{{std::make_shared<Testing::Holder>(), "all"},
                                             {std::make_shared<Testing::Holder>(), "all"}};
    for (auto _ : state) {
        CountedAsset::MadeCount = 0;
        // The count keeps running across loads, so only its growth from here on is reported.
        const auto asked = Engine::AssetBundle::AssetsAsked();
        std::atomic<std::size_t> answered = 0;
        std::atomic<bool> failed = false;
        for (const auto& key : keys) {
            for (const auto& caller : callers) {
                provider.LoadAsset<CountedAsset>(key, nullptr,
                                                 [&](const auto& result) {
                                                     failed = failed || result.HasErrors();
                                                     ++answered;
                                                 },
                                                 {.ForceReferenceInfo = caller});
            }
        }
        // The callbacks hold references to locals of this iteration, so it must not end before all
        // 20,000 answers, failures included, have arrived.
        while (answered < keys.size() * callers.size()) {
            engine.Step();
        }
        for (const auto& caller : callers) {
            // The same reference info that was given at loading is handed back here, and once both
            // callers have let go no bundle may remain loaded.
            provider.Unload(keys, caller);
        }
        if (failed || !provider.Bundles().LoadedBundles().empty()) {
            state.SkipWithError("The assets were not loaded and released.");
        }
        const auto perKey = [&](double count) { return count / static_cast<double>(keys.size()); };
        state.counters["loads_per_key"] = perKey(static_cast<double>(Engine::AssetBundle::AssetsAsked() - asked));
        state.counters["made_per_key"] = perKey(CountedAsset::MadeCount);
    }
}
BENCHMARK(ChainedBundles)->Name("resources/assets/10000")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Resources
