#pragma once

#include <array>
#include <compare>

#include "platform/bytes.h"

namespace Korvath {

/// A 128-bit identifier. The default one is all zeros.
struct Guid {
    /// In the order of the text form.
    std::array<std::uint8_t, 16> Value{};

    [[nodiscard]] static Guid NewGuid();
    /// Reads either text form.
    [[nodiscard]] static std::optional<Guid> TryParse(std::string_view text);

    /// "0f8fad5b-d9cb-469f-a165-70867728950e"
    [[nodiscard]] std::string ToString() const;
    /// "0f8fad5bd9cb469fa16570867728950e"
    [[nodiscard]] std::string ToDigits() const { return ToHex(Value); }

    auto operator<=>(const Guid&) const = default;
};

}  // namespace Korvath
