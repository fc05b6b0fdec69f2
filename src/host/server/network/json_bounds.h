#pragma once

#include <cstddef>
#include <string_view>

namespace Korvath::Server {

/// What stops a body of JSON from being read whole.
enum class JsonFault { None, TooDeep, TextTooLong };

/// Reads `json` with the JSON reader, building nothing, up to its first nesting deeper than `maxDepth` or its first
/// text, a string or a key, longer than `maxText` bytes. Text that is no JSON has no fault here: what reads it refuses
/// it.
[[nodiscard]] JsonFault FindJsonFault(std::string_view json, int maxDepth, std::size_t maxText);

}  // namespace Korvath::Server
