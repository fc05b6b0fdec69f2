#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "bindings/scripting/node.h"
#include "platform/text.h"

namespace Korvath::Bindings::Scripting {

KORVATH_EXCEPTION(JsonReaderException, Exception);

/// Scripts by name, such as the states of an ability.
using NodeMap = std::unordered_map<std::string, Node, Text::Hash, std::equal_to<>>;

/// A script is a JSON array: `["if", [">", "hp", 0], ":alive", ":dead"]`. A string is an atom unless it begins with a
/// colon, and an array that does not begin with an atom is a "do". Bad input throws `JsonReaderException`.
namespace JsonExtensions {

template <typename T>
[[nodiscard]] T Parse(std::string_view json) = delete;

/// Reads one script.
template <>
Node Parse(std::string_view json);
/// Reads an object whose values are scripts.
template <>
NodeMap Parse(std::string_view json);

}  // namespace JsonExtensions
}  // namespace Korvath::Bindings::Scripting
