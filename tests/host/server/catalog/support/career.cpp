/*
 * Plays a player's progress against a running server, while the fights themselves run in the
 * simulator. Squads are built from the inventory that the client holds, and enemies come either
 * from the server's matchmaking over the connection or from the same matchmaking code called here
 * with the simulator as its source of chance. Only PlaySkirmish reports a result and so earns
 * anything; VisitHangar spends it through commands. Spar and TryGauntlet leave the server's player
 * alone but advance the simulator's generator.
 */
#include "host/server/catalog/support/career.h"

#include "game_model/battle/formations.h"
#include "game_model/commands/commands.h"
#include "game_model/player/kvt_wallet.h"
#include "host/server/game/matchmaking.h"
#include "platform/stable_sort.h"

namespace Korvath::Testing {

using namespace GameModel;

Career::Career(int port, BattleSimulator& simulator) : _client(port), _simulator(simulator) {
    _client.LogIn();
}

Career::Skirmish Career::PlaySkirmish() {
    const auto game = _client.FindGame(GameMode::Skirmish);
    const auto skirmish = Fight(game.Opponents.at(0));
    // Reported with the level at which the fight was fought, read before the reward could raise
    // it.
    _client.Finish(game.GameId, SkirmishGameStatistics(skirmish.PlayerLevel, skirmish.Outcome.IsWon));
    return skirmish;
}

Career::Skirmish Career::Spar() {
    return Fight(DrawEnemies(GameMode::Skirmish).at(0));
}

int Career::TryGauntlet() {
    Wear wear;
    // A robot that has not fought yet counts with the full durability of its level.
    const auto durabilityOf = [&](const BattleRobot& robot) {
        const auto& definition = _simulator.Definitions().GetRobotDefinition(robot.Id);
        return wear.contains(robot.Id) ? wear[robot.Id] : definition.GetDurability(robot.Level);
    };
    int won = 0;
    for (const auto& enemy : DrawEnemies(GameMode::Gauntlet)) {
        auto squad = Robots();
        // Stable, so robots of equal durability stay in the hangar's order.
        StableSort(squad, [&](const auto& a, const auto& b) { return durabilityOf(a) > durabilityOf(b); });
        squad.resize(std::min(squad.size(), SquadSize()));
        auto outcome = _simulator.Fight(squad, enemy, wear);
        if (!outcome.IsWon) {
            break;
        }
        ++won;
        // Merging adds only the robots missing from this wave's result, so new values win and
        // rested robots keep theirs: {a: 2} merged with {a: 5, b: 3} gives {a: 2, b: 3}.
        outcome.Left.merge(wear);
        wear = std::move(outcome.Left);
    }
    return won;
}

void Career::VisitHangar() {
    // Upgrades come first: a module is tried only when no upgrade was made, and the visit ends
    // when neither changed anything.
    while (TryUpgrade() || TryFitModule()) {
    }
}

Squad Career::Robots() {
    const auto inventory = _client.Inventory();
    auto robots = inventory.FindAllRobots();
    // As the hangar lists them, and so as the squad fills its slots.
    const auto rank = [&](const HangarRobot& robot) {
        // Power and level are negated to sort them downwards, while the id breaks ties upwards.
        const auto& definition = _simulator.Definitions().GetRobotDefinition(robot.RobotBlueprintId());
        return std::tuple(-definition.GetPower(robot.Level()), -robot.Level(), robot.RobotBlueprintId());
    };
    StableSort(robots, [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    Squad squad;
    for (const auto& robot : robots) {
        auto& modules = squad.emplace_back(BattleRobot{robot.RobotBlueprintId(), robot.Level()}).Modules;
        for (const int slot : robot.ModuleSlots()) {
            if (slot != HangarRobot::EmptySlot) {
                modules.push_back({inventory.FindModuleByItemId(Backend::ItemId(slot))->ModuleBlueprintId()});
            }
        }
    }
    return squad;
}

std::vector<BattlePlayer> Career::DrawEnemies(GameMode mode) {
    const auto team =
        Server::Matchmaking::CreateEnemyTeam(_simulator.SharedCatalog(), *_client.Replica().Snapshot, mode, _simulator);
    return KvtBattleDefinitionUtils::ParseTeamMembersFormation(team, mode);
}

Career::Skirmish Career::Fight(const BattlePlayer& enemy) {
    auto squad = Robots();
    squad.resize(std::min(squad.size(), SquadSize()));
    return {Level(), enemy.BotId, _simulator.Fight(squad, enemy)};
}

std::vector<HangarRobot> Career::RobotsByLevel() {
    auto robots = _client.Inventory().FindAllRobots();
    StableSort(robots, [](const auto& a, const auto& b) { return a.Level() > b.Level(); });
    return robots;
}

bool Career::TryUpgrade() {
    auto robots = RobotsByLevel();
    // Puts the weakest of the squad first and leaves the reserve behind it: with a squad of three,
    // levels 5, 4, 3, 2, 1 become 3, 4, 5, 2, 1.
    std::reverse(robots.begin(), robots.begin() + std::min(robots.size(), SquadSize()));
    const int level = Level();
    // A robot is raised no further than the player's own level.
    const auto robot = std::ranges::find_if(robots, [&](const auto& owned) { return owned.Level() < level; });
    if (robot == robots.end()) {
        return false;
    }
    const auto* upgrade =
        FindBy(_simulator.Catalog().UpgradePrices, robot->Level() + 1, &UpgradePriceBlueprint::LevelNumber);
    // The first candidate decides: if it is too dear, no other robot is tried.
    if (!KvtWallet(nullptr, _client.Replica().Snapshot->Wallet).CanAfford(upgrade->Price)) {
        return false;
    }
    _client.Execute<UpgradeRobotCommand>(robot->Id().Value());
    return true;
}

bool Career::TryFitModule() {
    using namespace KvtInventoryExtensions;
    const auto inventory = _client.Inventory();
    auto spare = inventory.FindAllModules();
    std::erase_if(spare, [&](const auto& module) { return !IsModuleAvailable(inventory, module.Id()); });
    for (const auto& robot : RobotsByLevel()) {
        const auto slots = robot.ModuleSlots();
        const auto slot = std::ranges::find(slots, HangarRobot::EmptySlot);
        const auto module = std::ranges::find_if(spare, [&](const auto& candidate) {
            const auto& id = candidate.ModuleBlueprintId();
            return KvtCatalogExtensions::IsModuleTypeSuitable(_simulator.Catalog(), robot.RobotBlueprintId(), id) &&
                   IsModuleUniqueForRobot(inventory, robot, id);
        });
        // Installs one module and returns, because the inventory and the spare list read above are
        // out of date after the command.
        if (slot != slots.end() && module != spare.end()) {
            _client.Execute<InstallModuleCommand>(robot.Id().Value(), module->Id().Value(),
                                                  static_cast<int>(slot - slots.begin()));
            return true;
        }
    }
    return false;
}

}  // namespace Korvath::Testing
