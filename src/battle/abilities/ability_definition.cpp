/*
 * Evaluates an ability's option at the robot's level; the result tells a missing option from one
 * worth 0.
 */
#include "battle/abilities/ability_definition.h"

#include <algorithm>

namespace Korvath::Battle {

bool AbilityDefinition::TryGetOption(std::string_view key, int robotLevel, float& value) const {
    const auto option = std::ranges::find(options, key, &Option::key);
    const bool isFound = option != options.end();
    value = isFound ? option->GetValue(robotLevel) : 0;
    return isFound;
}

}  // namespace Korvath::Battle
