#pragma once

#include <string>
#include <string_view>

#include "battle/basics.h"

namespace Korvath::Battle {

/// The behaviour of an ability entity.
class IAbility {
public:
    KORVATH_BATTLE_RECORD(ManagedName, IAbility);

    virtual ~IAbility() = default;

    [[nodiscard]] virtual bool IsActive() const = 0;
    /// Returns to the entry state and forgets the ability's own timers.
    virtual void Reset() = 0;
    /// Runs one step on behalf of the robot.
    virtual void Integrate(Entity robotEntity, float timeDelta) = 0;
    [[nodiscard]] virtual bool CheckActivationCondition(Entity robotEntity) = 0;
};

class IAbilityScriptProvider {
public:
    virtual ~IAbilityScriptProvider() = default;
    virtual bool TryGetAbilityScript(std::string_view id, std::string& script) const = 0;
};

class IAbilityInfoProvider {
public:
    virtual ~IAbilityInfoProvider() = default;
    /// The id behind an `AbilityDefinitionReference`; empty past the last one.
    [[nodiscard]] virtual std::string GetAbilityNameByIndex(int index) const = 0;
};

}  // namespace Korvath::Battle
