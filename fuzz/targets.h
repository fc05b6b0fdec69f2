#pragma once

#include <functional>
#include <span>

#include "platform/bytes.h"

namespace Korvath::Fuzz {

/// A reader of something that comes from outside. It may refuse any input with an exception, and may do nothing worse.
struct Target {
    std::string_view Name;
    std::function<void(ByteView)> Read;
    /// Sound inputs to start from. They are made from the game's own content, so they never go stale.
    std::function<std::vector<Bytes>()> Seeds;

    /// False when the input was refused.
    bool Accepts(ByteView input) const;
};

[[nodiscard]] std::span<const Target> Targets();

}  // namespace Korvath::Fuzz
