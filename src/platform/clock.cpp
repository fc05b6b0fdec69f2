/*
 * Supplies the system clock, reading the date from the wall clock and time spans from the steady
 * clock, both converted to ticks.
 */
#include "platform/clock.h"

#include "platform/immortal.h"

namespace Korvath {
namespace {

template <typename Source>
std::int64_t TicksOf() {
    return std::chrono::duration_cast<TimeSpan::Duration>(Source::now().time_since_epoch()).count();
}

class RealClock final : public IClock {
public:
    // The system clock counts from the Unix epoch, so that epoch's own ticks are added.
    DateTime UtcNow() const override { return {DateTime::UnixEpochTicks + TicksOf<std::chrono::system_clock>()}; }
    TimeSpan Monotonic() const override { return {TicksOf<std::chrono::steady_clock>()}; }
};

}  // namespace

const IClock& SystemClock() {
    static const Immortal<RealClock> clock;
    return *clock;
}

}  // namespace Korvath
