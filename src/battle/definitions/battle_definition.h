#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/enum_names.h"

namespace Korvath::Battle {

KORVATH_ENUM(GameMode, Unknown, Skirmish, Gauntlet);

/// One battle's set-up, before any entity exists.
struct BattleDefinition {
    /// A robot slot. It is empty if its id is.
    struct Robot {
        std::string id{};
        int level = 0;
        std::string perkAbility{};
        /// An empty id is an empty module slot.
        std::vector<std::string> moduleAbilities{};
        int spawnPointIndex = 0;

        /// The perk, even if it is empty, then the modules that are fitted.
        [[nodiscard]] std::vector<std::string> GetFilledAbilities() const;
        /// The perk, then every module slot.
        [[nodiscard]] std::vector<std::string> GetAllAbilities() const;

        bool operator==(const Robot&) const = default;
    };

    struct Wave {
        std::string enemyName{};
        int enemyLevel = 0;
        /// Scales the enemies' durability and attack damage.
        float powerScaleMultiplayer = 0;
        std::vector<Robot> enemyRobots{};
    };

    GameMode gameMode = GameMode::Unknown;
    std::vector<Robot> playerRobots{};
    /// The player's robots chosen for the next wave.
    std::vector<Robot> robotsToSpawn{};
    /// In the order they are fought.
    std::vector<Wave> enemyWaves{};

    /// An empty slot if nobody has the id. An enemy of an unknown wave throws `IndexOutOfRangeException`.
    [[nodiscard]] Robot GetRobot(std::string_view id, bool isEnemy, int wave) const;
    /// 0 if nobody has the id.
    [[nodiscard]] int GetPlayerRobotIndex(std::string_view definitionId) const;
};

}  // namespace Korvath::Battle
