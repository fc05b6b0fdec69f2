// These measure the starter catalog, not speed: docs/content.md says how to read them.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "host/server/catalog/catalog_files.h"
#include "host/server/catalog/support/career.h"
#include "host/server/local_server.h"
#include "support/temp_folder.h"

namespace Korvath::Testing {
namespace {

constexpr int SquadSize = 6;
constexpr int RobotLevel = 5;

std::string LevelName(int level) {
    return fmt::format("level_{:02}", level);
}

/// Averages by name.
class Tally {
public:
    void Add(const std::string& name, double value) {
        _samples[name].first += value;
        ++_samples[name].second;
    }

    void AddWave(const std::string& name, const WaveOutcome& outcome) {
        Add(name + "/won", outcome.IsWon);
        Add(name + "/seconds", outcome.Seconds);
        Add(name + "/20_to_45_s", outcome.Seconds >= 20 && outcome.Seconds <= 45);
    }

    void AddSkirmish(const Career::Skirmish& skirmish) {
        AddWave("all", skirmish.Outcome);
        AddWave(LevelName(skirmish.PlayerLevel), skirmish.Outcome);
        Add("bot/" + skirmish.BotId, skirmish.Outcome.IsWon);
    }

    void Report(benchmark::State& state) const {
        for (const auto& [name, samples] : _samples) {
            state.counters[name] = samples.first / samples.second;
        }
    }

private:
    std::map<std::string, std::pair<double, int>> _samples;
};

BattleSimulator StarterSimulator() {
    return BattleSimulator(Server::CatalogFiles::Load(Server::CatalogFiles::StarterFolder()), Random().NextBits());
}

/// How often a random squad wins against another, by the robots that only it has.
void Robots(benchmark::State& state) {
    auto simulator = StarterSimulator();
    Tally tally;
    const auto credit = [&](const Squad& squad, const Squad& others, bool isWon) {
        for (const auto& robot : squad) {
            if (std::ranges::count(others, robot) == 0) {
                tally.Add(robot.Id, isWon);
            }
        }
    };
    for (auto _ : state) {
        const auto squad = simulator.RandomSquad(SquadSize, RobotLevel);
        const auto enemies = simulator.RandomSquad(SquadSize, RobotLevel);
        const auto outcome = simulator.Fight(squad, enemies);
        credit(squad, enemies, outcome.IsWon);
        credit(enemies, squad, !outcome.IsWon);
        tally.AddWave("all", outcome);
    }
    tally.Report(state);
}
BENCHMARK(Robots)->Name("balance/robots");

/// How often a squad beats its own double when two of its robots carry the module.
void Modules(benchmark::State& state) {
    auto simulator = StarterSimulator();
    Tally tally;
    for (auto _ : state) {
        for (const auto& module : simulator.Catalog().ModuleBlueprints) {
            const auto bare = simulator.RandomSquad(SquadSize, RobotLevel);
            const auto& id = module.BlueprintId.Value();
            auto squad = bare;
            for (int left = 2; auto& robot : squad) {
                if (GameModel::KvtCatalogExtensions::IsModuleTypeSuitable(simulator.Catalog(), robot.Id, id) &&
                    left-- > 0) {
                    robot.Modules.push_back({id});
                }
            }
            tally.Add(module.AbilityId, simulator.Fight(squad, bare).IsWon);
        }
    }
    tally.Report(state);
}
BENCHMARK(Modules)->Name("balance/modules");

/// The first skirmish, of which the careers hold too few, by what the player does with the perks.
void FirstBattle(benchmark::State& state) {
    const TempFolder folder;
    const Server::LocalServer server({.DataFolder = folder.Path()});
    auto simulator = StarterSimulator();
    simulator.Perks = static_cast<PerkHabit>(state.range(0));
    Career career(server.Port(), simulator);
    Tally tally;
    for (auto _ : state) {
        tally.AddSkirmish(career.Spar());
    }
    tally.Report(state);
}
BENCHMARK(FirstBattle)->Name("balance/first_battle")->ArgName("perks")->DenseRange(0, 2);

/// New players fight skirmishes on the real server until they have won a few at the top level, by what they do with
/// the perks.
void Careers(benchmark::State& state) {
    constexpr int WinsAtTheTop = 4;
    constexpr int MostBattles = 150;
    constexpr int SparsPerBattle = 8;
    const TempFolder folder;
    const Server::LocalServer server({.DataFolder = folder.Path()});
    auto simulator = StarterSimulator();
    simulator.Perks = static_cast<PerkHabit>(state.range(0));
    const int topLevel = simulator.Catalog().LevelBlueprints.back().LevelNumber;
    Tally tally;
    for (auto _ : state) {
        Career career(server.Port(), simulator);
        int battles = 0;
        for (int wins = 0; wins < WinsAtTheTop && battles < MostBattles; ++battles) {
            career.VisitHangar();
            const int level = career.Level();
            const auto name = LevelName(level);
            tally.Add(name + "/robots_at_level",
                      std::ranges::count(career.Robots(), level, &GameModel::BattleRobot::Level));
            tally.Add(name + "/gauntlet_waves", career.TryGauntlet());
            // Counting the real skirmishes would overstate the wins: a level always ends with one.
            for (int i = 0; i < SparsPerBattle; ++i) {
                tally.AddSkirmish(career.Spar());
            }
            wins += career.PlaySkirmish().Outcome.IsWon && level == topLevel;
        }
        tally.Add("all/battles", battles);
    }
    tally.Report(state);
}
BENCHMARK(Careers)->Name("balance/careers")->ArgName("perks")->DenseRange(1, 2)->UseRealTime();

}  // namespace
}  // namespace Korvath::Testing
