#pragma once

#include <cstdint>

#include "platform/random.h"

/// The battle's three sources of chance. They are seeded from the clock and belong to the main thread.
namespace Korvath::Battle::Rolls {

[[nodiscard]] Random& CriticalHits();
[[nodiscard]] Random& Deflections();
[[nodiscard]] Random& Resists();

/// The same seed then gives the same battle.
void Seed(std::uint64_t seed);

/// A chance too small to count, or NaN, fails without a draw.
[[nodiscard]] bool Succeeds(Random& random, float chance);

}  // namespace Korvath::Battle::Rolls
