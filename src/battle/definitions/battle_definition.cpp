/*
 * Answers questions about a battle's set-up by searching its lists in order, so the first match
 * wins when ids repeat.
 */
#include "battle/definitions/battle_definition.h"

#include <algorithm>

#include "platform/errors.h"

namespace Korvath::Battle {

std::vector<std::string> BattleDefinition::Robot::GetFilledAbilities() const {
    auto abilities = GetAllAbilities();
    // Starting at the second element keeps the perk in place. `GetAllAbilities` puts it first, so
    // `begin() + 1` is valid even without modules.
    abilities.erase(std::remove(abilities.begin() + 1, abilities.end(), ""), abilities.end());
    return abilities;
}

std::vector<std::string> BattleDefinition::Robot::GetAllAbilities() const {
    std::vector<std::string> abilities{perkAbility};
    abilities.insert(abilities.end(), moduleAbilities.begin(), moduleAbilities.end());
    return abilities;
}

// `wave` is ignored for the player's robots.
BattleDefinition::Robot BattleDefinition::GetRobot(std::string_view id, bool isEnemy, int wave) const {
    if (isEnemy && (wave < 0 || wave >= std::ssize(enemyWaves))) {
        throw IndexOutOfRangeException("The battle has no wave " + std::to_string(wave));
    }
    const auto& robots = isEnemy ? enemyWaves[wave].enemyRobots : playerRobots;
    const auto found = std::ranges::find(robots, id, &Robot::id);
    return found == robots.end() ? Robot{} : *found;
}

// 0 is also the first robot's index, so the result cannot tell an unknown id from that robot.
int BattleDefinition::GetPlayerRobotIndex(std::string_view definitionId) const {
    const auto found = std::ranges::find(playerRobots, definitionId, &Robot::id);
    return found == playerRobots.end() ? 0 : static_cast<int>(found - playerRobots.begin());
}

}  // namespace Korvath::Battle
