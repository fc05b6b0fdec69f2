#pragma once

#include <atomic>

#include "platform/date_time.h"

namespace Korvath {

/// Where time comes from. Any thread may read a clock.
class IClock {
public:
    virtual ~IClock() = default;

    [[nodiscard]] virtual DateTime UtcNow() const = 0;
    /// Time since an arbitrary start. Unlike the date, it never jumps: use it for time-outs.
    [[nodiscard]] virtual TimeSpan Monotonic() const = 0;
};

[[nodiscard]] const IClock& SystemClock();

/// A clock that stands still until it is told to move.
class ManualClock final : public IClock {
public:
    explicit ManualClock(DateTime start = DateTime::FromCalendar({.Year = 2025})) : _start(start) {}

    void Advance(TimeSpan span) { _elapsedTicks += span.Ticks; }

    [[nodiscard]] DateTime UtcNow() const override { return _start + Monotonic(); }
    [[nodiscard]] TimeSpan Monotonic() const override { return {_elapsedTicks}; }

private:
    DateTime _start;
    std::atomic<std::int64_t> _elapsedTicks = 0;
};

/// Measures the time since it was last restarted, by the system's monotonic clock.
class Stopwatch {
public:
    Stopwatch() : _start(SystemClock().Monotonic()) {}

    void Restart() { _start = SystemClock().Monotonic(); }
    [[nodiscard]] TimeSpan Elapsed() const { return SystemClock().Monotonic() - _start; }
    [[nodiscard]] std::int64_t ElapsedMilliseconds() const { return Elapsed().Ticks / TimeSpan::TicksPerMillisecond; }

private:
    TimeSpan _start;
};

}  // namespace Korvath
