#include <benchmark/benchmark.h>

#include "engine/scene/type_registry.h"
#include "engine/support/test_engine.h"
#include "resources/assets/support/bundle_site.h"
#include "resources/support/answers.h"

namespace Korvath::Resources {
namespace {

struct CountedAsset final : Engine::Asset {
    static inline int LoadCount = 0;
    void OnEnabled() override { ++LoadCount; }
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
        site.Publish(content, {{keys[bundle * 10], bundle > 0 ? Keys{keys[bundle * 10 - 10]} : Keys{}}});
    }
    ResourceSystem system(20);
    system.Bind(site.MakeProvider(engine.DataFolder / "cache"));
    auto& provider = ManifestProvider(system);
    const Testing::Answers<> answers;
    provider.PreLoadAssets(keys, answers.Callback());
    engine.StepUntil([&] { return !answers.All().empty(); });

    const ReferenceInfo reference{std::make_shared<Testing::Holder>(), "all"};
    for (auto _ : state) {
        CountedAsset::LoadCount = 0;
        const Testing::Answers<> loaded;
        provider.LoadAssets<CountedAsset>(keys, nullptr, loaded.Callback(), {.ForceReferenceInfo = reference});
        while (loaded.All().empty()) {
            engine.Step();
        }
        provider.Unload(keys, reference);
        if (loaded.All()[0].HasErrors() || !provider.Bundles().LoadedBundles().empty()) {
            state.SkipWithError("The assets were not loaded and released.");
        }
        state.counters["loads_per_key"] = CountedAsset::LoadCount / static_cast<double>(keys.size());
    }
}
BENCHMARK(ChainedBundles)->Name("resources/assets/10000")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Resources
