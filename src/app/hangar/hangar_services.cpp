/*
 * Answers what the player can do with robots, modules, shards and level-ups, and sends the
 * matching commands through the meta service. Most services fetch their collaborators in OnMount,
 * so their queries need a mounted service. Prices, levels and module fits are worked out from the
 * player and the catalog at each call, while shard amounts are a copy that is rebuilt when the
 * player changes. Level-ups are driven by signals from the player and the screens.
 */
#include "app/hangar/hangar_services.h"

#include "app/definitions/navigation.h"
#include "app/kernel/trace.h"
#include "app/meta/meta_service.h"
#include "game_model/commands/commands.h"

namespace Korvath::App {
namespace {

using Backend::Option;
using Backend::Price;

[[noreturn]] void RefuseUpgrade(const std::string& reason) {
    Trace("UpgradeService").Error("{}", reason);
    throw Exception(reason);
}

}  // namespace

Option<Price> UpgradeService::GetUpgradePrice(const std::string& robotBlueprintId) const {
    const auto robot = FindRobot(robotBlueprintId);
    return robot ? GetUpgradePrice(*robot) : Backend::None;
}

Option<Price> UpgradeService::GetUpgradePrice(const HangarRobotModel& robot) const {
    const auto& prices = _catalog->Catalog().UpgradePrices;
    // Matched by level number, not by position: a robot at level 3 gets the price listed for level
    // 4, and none if no row has that number.
    const auto next = std::ranges::find(prices, robot.Level() + 1, &GameModel::UpgradePriceBlueprint::LevelNumber);
    return next == prices.end() ? Backend::None : next->Price;
}

bool UpgradeService::IsNextLevelAvailable(const std::string& robotBlueprintId) const {
    const auto robot = FindRobot(robotBlueprintId);
    // Strictly greater, because the upgrade adds a level: a player at level 5 can take a robot
    // from 4 to 5, but not from 5 to 6.
    return robot && _player->Level() > robot->Level();
}

bool UpgradeService::IsMaxLevel(const std::string& robotBlueprintId) const {
    const auto robot = FindRobot(robotBlueprintId);
    const auto& levels = _catalog->Catalog().LevelBlueprints;
    // The last blueprint counts as the top level, so the list has to be in ascending order. The
    // player must be there as well as the robot: if the list ends at 20, a robot at 20 with its
    // player at 20 gives true, and a robot at 19 gives false. The check for an empty list must
    // precede back().
    return robot && !levels.empty() && _player->Level() == levels.back().LevelNumber &&
           robot->Level() == levels.back().LevelNumber;
}

Task<> UpgradeService::UpgradeRobot(std::string robotBlueprintId) {
    // Comes before the checks, so even a refused request has cancelled the upgrade that was still
    // running.
    Cancel();
    if (!IsNextLevelAvailable(robotBlueprintId)) {
        RefuseUpgrade("next level for " + robotBlueprintId + " isn't available");
    }
    // Not null here: IsNextLevelAvailable is false for a robot that is not found, and
    // RefuseUpgrade does not return.
    const auto robot = FindRobot(robotBlueprintId);
    if (const auto price = GetUpgradePrice(*robot); !price || !CanAfford(price)) {
        RefuseUpgrade("price for robot " + robotBlueprintId + " wasn't found or player can't afford this upgrade");
    }
    // A new source is needed because Cancel has used up the old one, whose token would stop this
    // upgrade at once.
    _cancellation = {};
    co_await _metaService->UpgradeRobot(robot->ItemId(), _cancellation.Token());
}

void UpgradeService::OnMount() {
    _metaService = &Kernel().Locate<MetaService>();
    _storage = &Kernel().Locate<HangarStorage>();
    _player = Kernel().RequireProperty<ReactivePlayer>();
    _catalog = Kernel().RequireProperty<ReactiveCatalog>();
}

Task<> ModuleService::InstallModule(int robotItemId, int moduleItemId, int slotIndex) {
    // Removal comes through here too, with -1 as the module id; any id below 1 stands for an empty
    // slot.
    return _metaService->ExecuteCommand(
        std::make_shared<GameModel::InstallModuleCommand>(robotItemId, moduleItemId, slotIndex), UntilUnmounted());
}

bool ModuleService::CanBeInstalled(const HangarRobotModel& robot, const HangarModuleModel& module) const {
    using namespace GameModel;
    return KvtInventoryExtensions::IsModuleAvailable(_player->Inventory(), module.Id()) &&
           KvtInventoryExtensions::IsModuleUniqueForRobot(_player->Inventory(), robot.HangarRobot(),
                                                          module.BlueprintId()) &&
           KvtCatalogExtensions::IsModuleTypeSuitable(_catalog->Catalog(), robot.BlueprintId(), module.BlueprintId());
}

std::vector<int> ModuleService::GetAvailableModulesIds(const HangarRobotModel& robot) const {
    std::vector<int> itemIds;
    for (const auto& [itemId, module] : _storage->Modules()) {
        if (CanBeInstalled(robot, *module)) {
            itemIds.push_back(itemId);
        }
    }
    return itemIds;
}

void ModuleService::OnMount() {
    _metaService = &Kernel().Locate<MetaService>();
    _storage = &Kernel().Locate<HangarStorage>();
    _player = Kernel().RequireProperty<ReactivePlayer>();
    _catalog = Kernel().RequireProperty<ReactiveCatalog>();
}

Task<> RobotsService::Unlock(std::string robotBlueprintId) {
    constexpr Trace log("RobotsService");
    log.Info("Try to unlock robot {}", robotBlueprintId);
    co_await Kernel().Locate<MetaService>().UnlockRobot(robotBlueprintId, UntilUnmounted());
    // Reached only if the command did not throw.
    log.Info("Unlock robot command finish");
}

int ShardService::GetShardsAmount(const std::string& shardId) const {
    const auto found = _amounts.find(shardId);
    return found == _amounts.end() ? 0 : found->second;
}

bool ShardService::IsEnoughForRobot(const GameModel::RobotBlueprint& robot) const {
    // Without a price id the player counts as holding 0, so a positive amount is refused. Holding
    // exactly the price is enough: 30 shards pay for 30.
    return (robot.Price.Id ? GetShardsAmount(robot.Price.Id->Value()) : 0) >= robot.Price.Amount;
}

void ShardService::OnMount() {
    Lifetime().Retain(Kernel().Subscribe<ReactivePlayer>([this](ReactivePlayer& player) { OnPlayerUpdated(player); }));
    // Fills the amounts from the current player at mount, so that queries need not wait for the
    // first change.
    OnPlayerUpdated(*Kernel().RequireProperty<ReactivePlayer>());
}

void ShardService::OnPlayerUpdated(const ReactivePlayer& player) {
    // Shards the player no longer holds are gone, not kept at their last amount: a stale count would let
    // `IsEnoughForRobot` say yes to a robot the player cannot pay for.
    _amounts.clear();
    for (const auto& shards : player.Inventory().FindAllShards()) {
        _amounts[shards.Id.Value()] = shards.Amount;
    }
}

void LevelUpService::CheckLevelUp() {
    // IsDefaultScreen is false while a screen loads, so further signals during the opening of the
    // level-up screen do not request it again.
    if (_player && _player->LevelUpInfo() > 0 && !_isMarking && _screens->IsDefaultScreen()) {
        Trace("LevelUpService").Info("Level up data has been found: {}", _player->LevelUpInfo());
        Tasks().Run(_screens->ShowScreen(ScreenDefinition::LevelUp));
    }
}

void LevelUpService::MarkLevelUpAsRead() {
    // Raised before the task starts, so that a signal arriving while the command is under way
    // already finds it set. Mark lowers it on success, failure and cancellation alike.
    _isMarking = true;
    Tasks().Run(Mark());
}

Task<> LevelUpService::Mark() {
    // The meta service logs a failure; the marker then stays, and the next check, on a change of the player or of the
    // screen, shows the screen again.
    const ScopeExit over([this] { _isMarking = false; });
    co_await Kernel().Locate<MetaService>().ExecuteCommand(std::make_shared<GameModel::MarkLevelUpAsReadCommand>(),
                                                           UntilUnmounted());
}

void LevelUpService::OnMount() {
    _player = Kernel().FindProperty<ReactivePlayer>();
    _screens = &Kernel().Locate<IScreenService>();
    // Both pointers are set before this, because CheckLevelUp reads them as soon as a signal
    // arrives.
    Lifetime().Retain(Kernel().Subscribe<ReactivePlayer>([this] { CheckLevelUp(); }));
    Lifetime().Retain(*_screens, [this] { CheckLevelUp(); });
}

}  // namespace Korvath::App
