#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvath::Battle {

/// A number of an ability that may grow with the robot's level. Its script reads it as "$" and the key.
struct Option {
    /// It owns whatever it reads.
    using GetScaledValue = std::function<float(int robotLevel)>;

    std::string key{};
    float _value = 0;
    /// If empty, `_value` holds at every level.
    GetScaledValue scaledValue{};
    /// The value's place in the ability's description. A negative one keeps it out.
    int locFormatOrder = 0;

    [[nodiscard]] float GetValue(int robotLevel) const { return scaledValue ? scaledValue(robotLevel) : _value; }
};

namespace AbilityOptionKeys {

/// Seconds from the ability's end until it may start again.
inline constexpr std::string_view CooldownLocal = "CooldownLocal";
/// Seconds from its start until another ability with this option may start on the same robot.
inline constexpr std::string_view CooldownGlobal = "CooldownGlobal";
/// What is left of the local cooldown at spawn.
inline constexpr std::string_view CooldownInitial = "CooldownInitial";
inline constexpr std::string_view Radius = "Radius";

}  // namespace AbilityOptionKeys

/// One kind of ability. `battle/catalog` makes them from blueprints.
struct AbilityDefinition {
    std::string id{};
    /// The script itself, or "res:" and the path of a text asset.
    std::string source{};
    std::vector<Option> options{};

    /// The first option with the key. Without one, `value` becomes 0.
    bool TryGetOption(std::string_view key, int robotLevel, float& value) const;
};

}  // namespace Korvath::Battle
