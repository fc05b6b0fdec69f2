#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvath {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

[[nodiscard]] inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] inline Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

/// Two lower-case digits a byte.
[[nodiscard]] std::string ToHex(ByteView bytes);
[[nodiscard]] std::optional<Bytes> TryFromHex(std::string_view text);

[[nodiscard]] std::string ToBase64(ByteView bytes);
/// Skips white space. Throws `FormatException` for anything else that is not base64.
[[nodiscard]] Bytes FromBase64(std::string_view text);

}  // namespace Korvath
