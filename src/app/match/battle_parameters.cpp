/*
 * Builds the battle's set-up from the found game and the player's picks, or from authored data.
 * `FillBattleDefinition` comes first: it resets `_definition`, sizes the squad lists from the
 * catalog and turns the game's opponents into enemy waves. The slot methods then edit the lists
 * and finish in `OnDefinitionChanged`, which signals. They share `_spawnsWholeSquad`: while it is
 * set, `robotsToSpawn` is kept as a copy of `playerRobots`. The authored variant also goes the
 * other way and makes a game record out of its definition.
 */
#include "app/match/battle_parameters.h"

#include "app/hangar/hangar_storage.h"
#include "app/match/authored_definitions.h"
#include "app/match/battle_catalog.h"
#include "app/match/matchmaking_service.h"
#include "app/meta/reactive_models.h"
#include "platform/guid.h"

namespace Korvath::App {
namespace {

using Battle::GameMode;
using GameModel::KvtBattleDefinition;
using Robot = Battle::BattleDefinition::Robot;

bool IsFilled(const Robot& slot) {
    return !slot.id.empty();
}

// No game gives Unknown, so a caller that compares with Skirmish or Gauntlet takes neither path.
GameMode ModeOf(const KvtBattleDefinition* game) {
    return game ? static_cast<GameMode>(game->GameMode) : GameMode::Unknown;
}

std::vector<Robot> RobotsOf(const GameModel::BattleFormation& formation, const GameModel::KvtCatalog& catalog) {
    using namespace GameModel::KvtCatalogExtensions;
    std::vector<Robot> robots;
    for (int place = 0; place < std::ssize(formation.Robots); ++place) {
        const auto& robot = formation.Robots[place];
        const auto* blueprint = GetRobotBlueprint(catalog, robot.Id);
        if (!blueprint) {
            continue;
        }
        const auto& spawnPoints = formation.SpawnPointIndexes;
        // `place` counts skipped robots too, so the fallback spawn point is the position in the
        // formation, not in the result. With robots A, unknown, C and no spawn points, C comes
        // second in the list but spawns at 2.
        auto& slot =
            robots.emplace_back(Robot{.id = robot.Id,
                                      .level = robot.Level,
                                      .perkAbility = blueprint->PerkId,
                                      .spawnPointIndex = place < std::ssize(spawnPoints) ? spawnPoints[place] : place});
        for (const auto& fitted : robot.Modules) {
            if (const auto* module = GetModuleBlueprint(catalog, fitted.Id)) {
                slot.moduleAbilities.push_back(module->AbilityId);
            }
        }
    }
    return robots;
}

}  // namespace

bool BattleParametersService::IsRobotSelectionComplete() {
    // `game` wraps a pointer. An empty wrapper counts as a complete selection, while a null
    // pointer inside it gives the mode Unknown and so false.
    const auto game = Kernel().TryResolveProperty<KvtBattleDefinition>();
    if (!game) {
        return true;
    }
    // The flag is exchanged only in a Skirmish, and the squad is copied only on the first such
    // call. After that `OnDefinitionChanged` keeps the two lists equal. The copy here sends no
    // signal.
    if (ModeOf(*game) == GameMode::Skirmish && !std::exchange(_spawnsWholeSquad, true)) {
        _definition.robotsToSpawn = _definition.playerRobots;
    }
    // In a Gauntlet one filled slot is enough.
    return ModeOf(*game) == GameMode::Skirmish ||
           (ModeOf(*game) == GameMode::Gauntlet && std::ranges::any_of(_definition.robotsToSpawn, IsFilled));
}

void BattleParametersService::ClearRobotsToSpawn() {
    if (ModeOf(Kernel().FindProperty<KvtBattleDefinition>()) == GameMode::Gauntlet) {
        // The slots are emptied but not removed, because `FillRobotsToSpawn` writes by position
        // and needs the list at its full size.
        std::ranges::fill(_definition.robotsToSpawn, Robot());
        OnDefinitionChanged();
    }
}

void BattleParametersService::FillBattleDefinition() {
    const auto* game = Kernel().FindProperty<KvtBattleDefinition>();
    if (!game) {
        throw InvalidOperationException("No game has been found.");
    }
    // Replaces the whole definition, so it has to come before the lists and waves are filled. The
    // mode set here is the one that the rest of the set-up carries.
    _definition = {.gameMode = ModeOf(game)};
    SetWave(0);
    CreateRobotList(game->GameMode, Kernel().Locate<IBattleCatalogService>().MaxRobotsCount());
    FillEnemy();
}

void BattleParametersService::CreateRobotList(int gameMode, int maxRobots) {
    // The count comes from the catalog, and sizes these lists.
    constexpr int robotLimit = 1000;
    if (maxRobots < 0 || maxRobots > robotLimit) {
        throw ArgumentOutOfRangeException("The size of a squad is out of range.", "maxRobots");
    }
    _spawnsWholeSquad = false;
    // A Gauntlet squad has twice the slots that can spawn at once: with `maxRobots` 5 it holds 10
    // robots, of which up to 5 are picked to spawn. Other modes get 5 and 5.
    _definition.playerRobots.assign(static_cast<GameMode>(gameMode) == GameMode::Gauntlet ? 2 * maxRobots : maxRobots,
                                    {});
    _definition.robotsToSpawn.assign(maxRobots, {});
}

void BattleParametersService::FillEnemy() {
    const auto* catalog = Kernel().FindProperty<ReactiveCatalog>();
    const auto* game = Kernel().FindProperty<KvtBattleDefinition>();
    // Returns before the clear, so the waves that were there stay when the catalog, the game or
    // its opponents are missing.
    if (!catalog || !game || game->Opponents.empty()) {
        return;
    }
    _definition.enemyWaves.clear();
    for (const auto& opponent : game->Opponents) {
        const auto& formation = opponent.BattleFormation;
        // An opponent without a formation still makes a wave, with no robots, so that a wave's
        // index matches the opponent's.
        _definition.enemyWaves.push_back({opponent.PlayerName, opponent.PlayerLevel, opponent.PowerScalingMultiplier,
                                          formation ? RobotsOf(*formation, catalog->Catalog()) : std::vector<Robot>()});
    }
}

void BattleParametersService::FillRobotSlot(const HangarRobotModel& robot) {
    auto& slots = _definition.playerRobots;
    // The spawn point is the slot's own index, so a robot put in the third slot gets 2. When the
    // squad is full the robot is not placed, but the signal is sent all the same.
    if (const auto slot = std::ranges::find_if_not(slots, IsFilled); slot != slots.end()) {
        *slot = {robot.BlueprintId(), robot.Level(), robot.Definition().perk, robot.ModuleAbilities(),
                 static_cast<int>(slot - slots.begin())};
    }
    OnDefinitionChanged();
}

void BattleParametersService::ClearRobotSlot(int index) {
    if (index >= 0 && index < std::ssize(_definition.playerRobots)) {
        _definition.playerRobots[index] = {};
        OnDefinitionChanged();
    }
}

void BattleParametersService::FillRobotsToSpawn(const std::vector<int>& slotIndexes) {
    // Once the whole squad spawns, the squad itself is the target, since `OnDefinitionChanged`
    // would overwrite anything written to `robotsToSpawn`. Places beyond the end of `slotIndexes`
    // keep what they held, and an index out of range throws before the signal.
    auto& target = _spawnsWholeSquad ? _definition.playerRobots : _definition.robotsToSpawn;
    for (std::size_t place = 0; place < slotIndexes.size(); ++place) {
        target.at(place) = _definition.playerRobots.at(slotIndexes[place]);
    }
    OnDefinitionChanged();
}

bool BattleParametersService::IsPlayerRobotsListReady() const {
    return RobotsPlaced() >= RobotsNeeded();
}

// With 5 slots and 3 robots in the hangar this is 3. An empty hangar gives 0, so an empty squad
// then counts as ready.
int BattleParametersService::RobotsNeeded() const {
    return static_cast<int>(
        std::min(_definition.playerRobots.size(), Kernel().Locate<HangarStorage>().Robots().size()));
}

int BattleParametersService::RobotsPlaced() const {
    return static_cast<int>(std::ranges::count_if(_definition.playerRobots, IsFilled));
}

void BattleParametersService::OnDefinitionChanged() {
    if (_spawnsWholeSquad) {
        _definition.robotsToSpawn = _definition.playerRobots;
    }
    // Signals last, so that listeners find both lists already in step.
    Signal();
}

void PersistentBattleData::Read(Engine::Field& data) {
    data.Read("environment", _environment);
    data.Read("battleDefinition", _battleDefinition);
    // Must follow the read, and replaces any spawn list that the data held.
    _battleDefinition.robotsToSpawn = _battleDefinition.playerRobots;
}

KvtBattleDefinition PersistentBattleData::GetKvtBattleDefinition() const {
    KvtBattleDefinition game{.GameId = Guid::NewGuid().ToString(),
                             .GameMode = static_cast<int>(_battleDefinition.gameMode)};
    for (const auto& wave : _battleDefinition.enemyWaves) {
        GameModel::BattleFormation formation;
        for (const auto& robot : wave.enemyRobots) {
            // The reference stays valid through the inner loop because `formation.Robots` grows
            // only on the next pass. Each ability of the robot becomes one entry in its modules.
            auto& modules = formation.Robots.emplace_back(GameModel::BattleRobot{robot.id, robot.level}).Modules;
            for (const auto& ability : robot.GetAllAbilities()) {
                modules.push_back({ability});
            }
            formation.SpawnPointIndexes.push_back(robot.spawnPointIndex);
        }
        game.Opponents.push_back({Guid::NewGuid().ToString(), wave.enemyName, wave.enemyLevel, wave.enemyName,
                                  wave.powerScaleMultiplayer, std::move(formation)});
    }
    return game;
}

}  // namespace Korvath::App
