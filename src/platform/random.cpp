/*
 * Seeds generators from the clock and draws integers from a range.
 */
#include "platform/random.h"

#include "platform/clock.h"
#include "platform/errors.h"

namespace Korvath {

Random::Random() {
    static std::atomic<std::uint64_t> serial = 0;
    // The shared serial number separates generators made in the same tick.
    _state = Random(SystemClock().UtcNow().Ticks).NextBits() ^ Random(serial++).NextBits();
}

int Random::Next(int min, int max) {
    if (max < min) {
        throw ArgumentOutOfRangeException("The maximum is below the minimum.", "max");
    }
    // Subtracting in 64 bits keeps the full int range from overflowing.
    const auto range = static_cast<std::uint64_t>(std::int64_t{max} - min);
    // The upper half of the product scales the bits to [0, range): with range 6, half of 2^64
    // gives 3.
    return static_cast<int>(min + static_cast<std::int64_t>((static_cast<__uint128_t>(NextBits()) * range) >> 64));
}

}  // namespace Korvath
