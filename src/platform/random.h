#pragma once

#include <cstdint>

namespace Korvath {

/// A fast generator that gives the same numbers for the same seed everywhere. Not for secrets, nor for two threads.
class Random {
public:
    /// Seeded from the clock; two made at the same instant still differ.
    Random();
    explicit Random(std::uint64_t seed) : _state(seed) {}

    /// 64 random bits (SplitMix64).
    std::uint64_t NextBits() {
        auto bits = _state += 0x9E3779B97F4A7C15;
        bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9;
        bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EB;
        return bits ^ (bits >> 31);
    }

    /// In [min, max), or `min` when they are equal. Throws `ArgumentOutOfRangeException` when `max` is the smaller.
    int Next(int min, int max);
    int Next(int max) { return Next(0, max); }

    /// In [0, 1).
    double NextDouble() { return static_cast<double>(NextBits() >> 11) * 0x1p-53; }
    float NextFloat() { return static_cast<float>(NextBits() >> 40) * 0x1p-24f; }
    float NextFloat(float min, float max) { return min + (max - min) * NextFloat(); }

private:
    std::uint64_t _state;
};

}  // namespace Korvath
