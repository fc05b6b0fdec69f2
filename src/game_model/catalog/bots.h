#pragma once

#include "game_model/battle/battle_records.h"
#include "game_model/catalog/blueprints.h"

namespace Korvath::GameModel {

/// An opponent that the catalog supplies, with a fixed formation.
struct BotBlueprint {
    static constexpr const char* BotTag = "bot";

    Backend::ItemBlueprintId Id;
    BattleFormation Formation{};
    float PowerScalingMultiplier = 1;

    [[nodiscard]] static Backend::Validated<BotBlueprint> CreateFrom(const Backend::ItemBlueprintPtr& blueprint);
};

namespace BotUtils {
/// Reads "robot:module,module;robot". The robots have level 0.
[[nodiscard]] std::vector<BattleRobot> SplitBotRobots(std::string_view text);
}  // namespace BotUtils

namespace Bots {

inline constexpr std::size_t MaxRobots = 6;

/// A bot reports the errors of the first check that it fails.
[[nodiscard]] Collected<BotBlueprint> Collect(const Backend::ICatalog& catalog,
                                              const std::vector<RobotBlueprint>& robots,
                                              const std::vector<ModuleBlueprint>& modules,
                                              const std::vector<AbilityBlueprint>& abilities);

}  // namespace Bots

}  // namespace Korvath::GameModel
