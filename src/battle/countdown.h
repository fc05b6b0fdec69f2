#pragma once

namespace Korvath::Battle {

/// Counts down, and winds up again when the time is over. Being late shortens the next wait, so the period holds on
/// average.
[[nodiscard]] inline bool IsDue(float& countdown, float timeDelta, float period) {
    countdown -= timeDelta;
    if (countdown > 0) {
        return false;
    }
    countdown += period;
    return true;
}

}  // namespace Korvath::Battle
