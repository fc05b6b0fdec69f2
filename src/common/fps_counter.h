#pragma once

#include "common/ring_buffer.h"
#include "common/singleton_behavior.h"

namespace Korvath::Common {

/// Records the rate of every frame.
class FPSCounterSingletonBehavior final : public SingletonBehavior<FPSCounterSingletonBehavior> {
public:
    static constexpr std::string_view TypeName = "FPSCounterSingletonBehavior";

    void SetFramesHistoryCapacity(int count) { _rates.SetCapacity(count); }

    /// The mean over up to `frameCount` frames, leaving out the newest `offset`; 0 when there are none.
    [[nodiscard]] float GetAverageFps(int frameCount, int offset = 0) const;

private:
    void OnUpdate() override;

    RingBuffer<float> _rates{36'000};
};

}  // namespace Korvath::Common
