/*
 * Times how long the hangar takes to open with catalogs of two sizes, and what an idle frame costs
 * on three lobby screens. For the hangar, the real assets are copied into a temporary folder, the
 * catalog and the English texts are edited there, and a game is started on the copy. The order
 * matters: the files must be complete before the game is constructed from their path. Both
 * benchmarks change screens by stepping the game until the requested one is current.
 */
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/startup/support/test_game.h"
#include "game_model/commands/developer_commands.h"
#include "platform/files.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

using App::ScreenDefinition;
using Json = nlohmann::ordered_json;

// Parses with exceptions on and comments ignored, so a malformed file throws instead of giving an
// empty catalog. The comments are lost when the text is written back, but the ordered JSON type
// keeps the keys in their order.
void Edit(const std::filesystem::path& file, const std::function<void(Json&)>& change) {
    auto json = Json::parse(Files::Read(file), nullptr, true, true);
    change(json);
    Files::Replace(file, json.dump());
}

/// Copies the game's assets, with as many robots in the catalog.
void CopyAssets(const std::filesystem::path& root, int robotCount) {
    std::filesystem::copy(Engine::DefaultAssetRoot(), root, std::filesystem::copy_options::recursive);
    std::vector<std::string> ids;
    Edit(root / "catalog/robots.json", [&](Json& catalog) {
        auto& robots = catalog["items"]["robot"];
        // A copy, not a reference: adding keys to an ordered JSON object may move its entries.
        const auto original = robots["kiln"];
        // One entry holds the defaults of the others.
        while (std::ssize(robots) <= robotCount) {
            // The number is read before the id is appended, so the ids run copy_0, copy_1 and so
            // on. They are kept because each one needs a name in the texts below.
            robots[ids.emplace_back("copy_" + std::to_string(ids.size()))] = original;
        }
    });
    Edit(root / "streaming/languages/en.hashCode=1.json", [&](Json& texts) {
        for (const auto& id : ids) {
            texts["robot/" + id + "/name"] = id;
        }
    });
}

// Returns on the first step at which the screen is current, and would loop without end if the
// screen never came.
void Show(Testing::TestGame& game, ScreenDefinition screen) {
    App::Forget(game.Locate<App::IScreenService>().ShowScreen(screen));
    while (game.CurrentScreen() != screen) {
        game.Step();
    }
}

/// From the request to the laid-out screen.
void OpenHangar(benchmark::State& state) {
    const Testing::TempFolder assets;
    CopyAssets(assets.Path(), static_cast<int>(state.range(0)));
    Testing::TestGame game(assets.Path());
    game.Play();
    game.Execute(GameModel::CheatUnlockAllRobotsCommand());
    Show(game, ScreenDefinition::Hangar);

    for (auto _ : state) {
        // Going back home is not timed, but it is needed: a hangar that is already current would
        // end the wait at once.
        state.PauseTiming();
        Show(game, ScreenDefinition::Home);
        state.ResumeTiming();
        Show(game, ScreenDefinition::Hangar);
    }
    state.counters["tiles"] = static_cast<double>(game.Player.FindAll("Tile").size());
}
BENCHMARK(OpenHangar)->Name("lobby/open_hangar")->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond);

void IdleFrame(benchmark::State& state, ScreenDefinition screen) {
    Testing::TestGame game;
    game.Play();
    Show(game, screen);
    // Two seconds pass before counting begins, so that what opening the screen sets off is not
    // taken for idle cost.
    game.StepFor(2);

    const AllocationCounter allocations(state);
    for (auto _ : state) {
        game.Step();
    }
}
BENCHMARK_CAPTURE(IdleFrame, , ScreenDefinition::Home)->Name("lobby/idle_home");
BENCHMARK_CAPTURE(IdleFrame, , ScreenDefinition::Hangar)->Name("lobby/idle_hangar");
BENCHMARK_CAPTURE(IdleFrame, , ScreenDefinition::RobotInfo)->Name("lobby/idle_robot");

}  // namespace
}  // namespace Korvath::Benchmarks
