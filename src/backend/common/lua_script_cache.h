#pragma once

#include <initializer_list>
#include <span>
#include <variant>
#include <vector>

#include "backend/common/ensure.h"

namespace Korvath::Backend {

/// A formula that does not compile, fails, or exceeds its limits.
KORVATH_EXCEPTION(LuaException, OrvaneException);

/// What goes into a formula or comes out of it: nil, a Boolean, a number or a text. An input may also be a list.
struct LuaValue {
    using List = std::vector<LuaValue>;

    std::variant<std::monostate, bool, double, std::string, List> Value;

    LuaValue() = default;
    LuaValue(std::same_as<bool> auto value) : Value(value) {}
    template <typename T>
        requires(std::is_arithmetic_v<T> && !std::same_as<T, bool>)
    LuaValue(T value) : Value(static_cast<double>(value)) {}
    LuaValue(const char* value) : Value(std::string(value)) {}
    LuaValue(std::string value) : Value(std::move(value)) {}
    LuaValue(List value) : Value(std::move(value)) {}

    [[nodiscard]] bool IsNil() const { return Value.index() == 0; }
    /// 0 for anything but a number.
    [[nodiscard]] double Number() const { return std::holds_alternative<double>(Value) ? std::get<double>(Value) : 0; }

    bool operator==(const LuaValue&) const = default;
};

struct LuaArgument {
    std::string_view Name;
    LuaValue Value;
};

// Runs the Lua formulas of the catalog. Every thread has its own interpreter, which compiles a formula once for each
// set of input names. Formulas come from the server, so they get only math, string, table and the harmless base
// functions, and a bounded number of instructions and bytes.
namespace LuaScriptCache {

/// One line is an expression unless it starts with "return "; several lines need their own return statement.
/// Throws `LuaException`.
LuaValue Run(std::string_view script, std::span<const LuaArgument> arguments);

inline LuaValue Run(std::string_view script, std::initializer_list<LuaArgument> arguments) {
    return Run(script, std::span(arguments));
}

/// How many formulas the calling thread holds compiled.
[[nodiscard]] int CompiledCount();

}  // namespace LuaScriptCache
}  // namespace Korvath::Backend
