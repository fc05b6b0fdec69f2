/*
 * Keeps three separate generators, each created on first use, so extra draws from one do not shift
 * the rolls of another.
 */
#include "battle/rolls.h"

#include "battle/basics.h"

namespace Korvath::Battle::Rolls {

Random& CriticalHits() {
    static Random random;
    return random;
}

Random& Deflections() {
    static Random random;
    return random;
}

Random& Resists() {
    static Random random;
    return random;
}

// The order of this list decides which generator gets which seed; changing it changes every seeded
// battle.
void Seed(std::uint64_t seed) {
    Random seeds(seed);
    for (Random* random : {&CriticalHits(), &Deflections(), &Resists()}) {
        *random = Random(seeds.NextBits());
    }
}

bool Succeeds(Random& random, float chance) {
    return chance > Epsilon && random.NextDouble() < static_cast<double>(chance);
}

}  // namespace Korvath::Battle::Rolls
