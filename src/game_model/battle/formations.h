#pragma once

#include "backend/common/random.h"
#include "backend/model/player/inventory.h"
#include "backend/model/player/profile.h"
#include "backend/model/records/game.h"
#include "game_model/catalog/kvt_catalog.h"

namespace Korvath::GameModel {

namespace GameModeUtils {

[[nodiscard]] int GetBotRandomLevelSkirmish(int playerLevel);
/// Grows with the round, within 1 to 20.
[[nodiscard]] int GetBotRandomLevelGauntlet(int playerLevel, int round,
                                            Backend::IRandom& random = Backend::SystemRandom::Instance());
/// Up to three below the bot's own level.
[[nodiscard]] int BotRobotRandomLevel(int botLevel, Backend::IRandom& random = Backend::SystemRandom::Instance());

}  // namespace GameModeUtils

// Between the formation that a player stores and the opponent that others meet.
namespace KvtBattleDefinitionUtils {

inline constexpr const char* PowerScalingMultiplierPath = "power_scaling_multiplier";
inline constexpr const char* BotLevelPath = "bot_level";
inline constexpr const char* GameModePath = "game_mode";

/// Empty places and empty module slots are left out. Any other id that names no item, and a member who has no
/// formation for the mode, throw `InvalidOperationException`.
[[nodiscard]] BattlePlayer ParsePlayerFormation(const Backend::IGameMember& member, GameMode mode);
[[nodiscard]] std::vector<BattlePlayer> ParseTeamMembersFormation(const Backend::Team& team, GameMode mode);

/// Gives the live entities of a bot the robots, modules and formation of its blueprint.
void CreatePlayerFormation(Backend::IProfile& profile, Backend::IInventory& inventory, const KvtCatalog& catalog,
                           GameMode mode, const BotBlueprint& bot, int botLevel,
                           Backend::IRandom& random = Backend::SystemRandom::Instance());

}  // namespace KvtBattleDefinitionUtils

}  // namespace Korvath::GameModel
