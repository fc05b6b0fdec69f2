#pragma once

#include "backend/common/lua_script_cache.h"
#include "backend/common/option.h"
#include "backend/model/bundles/bundle_value.h"
#include "backend/model/ids/ids.h"

namespace Korvath::Backend {

/// Runs a text attribute as a formula: `RunAsLuaScript(formula, {{"baseValue", 10}, {"level", 3}}).Number()`.
inline LuaValue RunAsLuaScript(const BundleValue& value, std::span<const LuaArgument> arguments) {
    return LuaScriptCache::Run(value.AsString(), arguments);
}

inline LuaValue RunAsLuaScript(const BundleValue& value, std::initializer_list<LuaArgument> arguments) {
    return RunAsLuaScript(value, std::span(arguments));
}

/// An attribute as the input of a formula. An array becomes a list, a time its ticks.
[[nodiscard]] LuaValue ConvertToLuaType(const BundleValue& value);
/// The name of the group, or nil.
[[nodiscard]] LuaValue ConvertToLuaType(const Option<ExperimentGroup>& group);

}  // namespace Korvath::Backend
