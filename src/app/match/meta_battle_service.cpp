/*
 * Sends the squad and the battle's progress to the server as commands, and rebuilds the squad from
 * the stored formation. Each public method starts with `FoundGame`, whose null covers both a
 * missing service and a missing game. A formation is two parallel lists with one entry per squad
 * slot. Restoring fills the slots of `BattleParametersService`, so its squad list must have been
 * sized before.
 */
#include "app/match/meta_battle_service.h"

#include "app/hangar/hangar_storage.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/meta/meta_service.h"
#include "game_model/battle/battle_items.h"
#include "game_model/commands/commands.h"

namespace Korvath::App {
namespace {

constexpr int EmptyPlace = -1;

}  // namespace

Task<> MetaBattleService::UpdateBattleProgress(int waveFinished) {
    const auto* game = FoundGame();
    if (!game) {
        return CompletedTask();
    }
    return _metaService->ExecuteCommand(
        std::make_shared<GameModel::UpdateBattleProgressCommand>(game->GameId, game->GameMode, waveFinished),
        UntilUnmounted());
}

Task<> MetaBattleService::UpdateBattleFormation() {
    if (!FoundGame()) {
        return CompletedTask();
    }
    const auto& battle = Kernel().Locate<BattleParametersService>().BattleDefinition();
    const auto& hangar = Kernel().Locate<HangarStorage>();
    std::vector<int> robots;
    std::vector<int> spawnPoints;
    for (const auto& slot : battle.playerRobots) {
        const auto robot = hangar.FindRobot(slot.id);
        // Taken before the push, so it equals the slot's index. A squad with an empty middle slot
        // gives robots {12, -1, 30} and spawn points {0, 1, 2}: the gap is sent, which keeps the
        // lists aligned.
        spawnPoints.push_back(static_cast<int>(robots.size()));
        robots.push_back(robot ? robot->ItemId() : EmptyPlace);
    }
    return _metaService->ExecuteCommand(
        std::make_shared<GameModel::UpdateBattleFormationCommand>(static_cast<int>(battle.gameMode), std::move(robots),
                                                                  std::move(spawnPoints)),
        UntilUnmounted());
}

void MetaBattleService::RestoreBattleFormation() {
    if (!FoundGame()) {
        return;
    }
    auto& parameters = Kernel().Locate<BattleParametersService>();
    const auto& player = *Kernel().RequireProperty<ReactivePlayer>();
    const auto stored = GameModel::BattleUtils::GetBattleFormationItem(
        player.Profile(), player.Inventory(), static_cast<GameModel::GameMode>(parameters.BattleDefinition().gameMode));
    // Negative ids are skipped and each robot goes into the first empty slot, so gaps close up:
    // {12, -1, 30} fills slots 0 and 1 of an empty squad. No stored formation leaves the squad as
    // it was.
    for (const int itemId : stored ? stored->Robots() : std::vector<int>()) {
        const auto owned = itemId < 0 ? Backend::None : player.Inventory().FindRobotByItemId(Backend::ItemId(itemId));
        if (const auto robot =
                owned ? Kernel().Locate<HangarStorage>().FindRobot(owned->RobotBlueprintId()) : nullptr) {
            parameters.FillRobotSlot(*robot);
        }
    }
}

void MetaBattleService::OnMount() {
    // Either lookup may find nothing; the null is kept and `FoundGame` checks it.
    _metaService = Kernel().TryLocate<MetaService>();
    _battleDefinitionService = Kernel().TryLocate<BattleDefinitionService>();
}

const GameModel::KvtBattleDefinition* MetaBattleService::FoundGame() const {
    return _metaService && _battleDefinitionService ? _battleDefinitionService->BattleDefinition() : nullptr;
}

}  // namespace Korvath::App
