/*
 * Turns the unscaled length of frames into rates and averages a run of them on request.
 */
#include "common/fps_counter.h"

#include "engine/frame_time.h"

namespace Korvath::Common {

float FPSCounterSingletonBehavior::GetAverageFps(int frameCount, int offset) const {
    const int count = std::min(_rates.Count(), frameCount);
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += _rates[offset + i];
    }
    return count > 0 ? static_cast<float>(sum / count) : 0;
}

void FPSCounterSingletonBehavior::OnUpdate() {
    // A frame without length is skipped, as its rate would be infinite; 0.02 seconds gives 50.
    if (const float length = Engine::Time().UnscaledDeltaTime(); length > 0) {
        _rates.Add(1 / length);
    }
}

}  // namespace Korvath::Common
