/*
 * Times the making of the typed catalog from content for 100, 200 or 400 robots, which is built
 * once, outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "game_model/support/game_catalog.h"

namespace Korvath::Benchmarks {
namespace {

/// Every robot brings a level, a box, a bot, and an ability with ten options.
void BuildTypedCatalog(benchmark::State& state) {
    Testing::GameCatalog content;
    for (int i = 0; i < state.range(0); ++i) {
        // The number ties a robot's entries together: for 7, "level7" names "box7" as its reward,
        // and "box7" holds "robot7".
        const auto n = std::to_string(i);
        content.Robot("robot" + n)
            .Box("box" + n, {Backend::LootBoxThingItem{Backend::ItemBlueprintId("robot" + n)}})
            .Add("level" + n, "level", {{"LevelNumber", i}, {"Experience", i}, {"LevelUpRewardLootBoxId", "box" + n}})
            .Add("bot" + n, "bot", {{"Robots", "robot" + n}, {"SpawnPositionIndexes", "0"}})
            .Add("ability" + n, "ability");
        for (int option = 0; option < 10; ++option) {
            const auto key = std::to_string(option);
            // Option keys start again at 0 for each ability, so the id carries the robot's number
            // too, as in "ability7-option-3".
            content.Add("ability" + n + "-option-" + key, "ability_option", {{"OptionKey", key}});
        }
    }
    const auto catalog = content.Build();

    for (auto _ : state) {
        benchmark::DoNotOptimize(GameModel::KvtCatalog::Create(catalog));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BuildTypedCatalog)->Name("game_model/catalog/build")->Arg(100)->Arg(200)->Arg(400);

}  // namespace
}  // namespace Korvath::Benchmarks
