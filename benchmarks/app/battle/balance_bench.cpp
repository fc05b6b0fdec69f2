// These measure the starter catalog in the battle scene that the game plays, not speed: docs/content.md says how to
// read them.
#include <benchmark/benchmark.h>

#include "app/battle/support/test_battle_scene.h"
#include "app/hangar/hangar_storage.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/meta/reactive_models.h"
#include "battle/robots/components.h"
#include "battle/rolls.h"
#include "game_model/battle/battle_records.h"
#include "game_model/commands/developer_commands.h"

namespace Korvath::Benchmarks {
namespace {

using App::PopupDefinition;
using Battle::Team;

/// What the player does with the perk buttons.
enum class Perks { Untouched, Tapped, Automatic };

/// Between two looks at the perk buttons, as a person reacts.
constexpr double ReactionSeconds = 0.5;

/// A new player of that level, who fields the robots in the order that the hangar shows them and leaves each match
/// once its wave has ended. Leaving loses the match, and a defeat brings experience, so a level lasts a few matches.
class Recruit : public Testing::TestBattleScene {
public:
    Recruit(int level, Perks perks) : _perks(perks) {
        Play();
        for (int reached = 1; reached < level; ++reached) {
            Execute(GameModel::CheatLevelUpCommand());
        }
        // The silver of the first wins buys every robot its next level. An upgrade sorts the hangar again.
        std::vector<std::pair<std::string, int>> robots;
        for (const auto& [id, robot] : Locate<App::HangarStorage>().Robots()) {
            robots.emplace_back(id, robot->Level());
        }
        for (const auto& [id, reached] : robots) {
            for (int next = reached; next < level; ++next) {
                Execute(GameModel::CheatUpgradeRobotNextLevelCommand(id));
            }
        }
        WaitForLobby();
    }

    /// True for a victory.
    bool Fight(std::uint64_t seed) {
        std::vector<std::string> squad;
        for (const auto& [id, robot] : Locate<App::HangarStorage>().Robots()) {
            squad.push_back(id);
        }
        PrepareGame(GameModel::GameMode::Skirmish, squad);
        // As the squad screen shows the two sides.
        const auto& catalog = Locate<App::IBattleCatalogService>();
        const auto& definition = Locate<App::BattleParametersService>().BattleDefinition();
        IsShownAhead = catalog.GetTotalPower(definition.playerRobots) >
                       catalog.GetTotalPower(definition.enemyWaves.at(0).enemyRobots);
        EnterBattle();
        WaitForArrangement();
        Battle::Rolls::Seed(seed);
        StartWave();
        if (_perks == Perks::Automatic && !std::exchange(_isAutoOn, true)) {
            Player.Click("AutoPerks");
        }
        while (Service().IsWorldReady() && CurrentPopup() != PopupDefinition::PostCombat) {
            StepFor(ReactionSeconds);
            if (_perks == Perks::Tapped) {
                for (auto* ready : Player.FindAll("Perks/Perk/Ready")) {
                    Player.Click(*ready->Parent());
                }
            }
        }
        Bot = Kernel().FindProperty<GameModel::KvtBattleDefinition>()->Opponents.at(0).BotId;
        Seconds = Locate<App::IBattleCatalogService>().WaveDuration() - Service().TimeLeft();
        const bool isWon = Standing(Team::PlayerTeam) > 0 && Standing(Team::EnemyTeam) == 0;
        Service().LeaveBattle();
        WaitForLobby();
        return isWon;
    }

    [[nodiscard]] int Level() const { return Kernel().RequireProperty<App::ReactivePlayer>()->Level(); }

    float Seconds = 0;
    std::string Bot;
    /// The squad's power was above the enemy's.
    bool IsShownAhead = false;

private:
    int Standing(int team) const {
        return static_cast<int>(std::ranges::count_if(
            Robots(team), [&](Ecs::Entity robot) { return World().HasTag<Battle::AliveTag>(robot); }));
    }

    Perks _perks;
    bool _isAutoOn = false;
};

/// A new player's skirmishes against the bots of the level, by what the player does with the perks.
void SceneSkirmish(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const auto perks = static_cast<Perks>(state.range(1));
    std::optional<Recruit> player;
    std::map<std::string, std::pair<double, int>> wins;
    double seconds = 0;
    double shownAhead = 0;
    for (std::uint64_t seed = 1; auto _ : state) {
        if (!player || player->Level() != level) {
            player.reset();
            player.emplace(level, perks);
        }
        const bool isWon = player->Fight(seed++);
        std::vector<std::string> names{"won", "bot/" + player->Bot};
        if (player->IsShownAhead) {
            names.emplace_back("shown_ahead/won");
        }
        for (const auto& name : names) {
            wins[name].first += isWon;
            ++wins[name].second;
        }
        shownAhead += player->IsShownAhead;
        seconds += player->Seconds;
    }
    for (const auto& [name, tally] : wins) {
        state.counters[name] = tally.first / tally.second;
    }
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["shown_ahead"] = shownAhead / static_cast<double>(state.iterations());
}
BENCHMARK(SceneSkirmish)
    ->Name("balance/scene_skirmish")
    ->ArgNames({"level", "perks"})
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2}})
    ->Iterations(60)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace Korvath::Benchmarks
