#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace Korvath::Engine {

/// The time of the current frame, in seconds. It counts whole ticks, so the fixed steps do not depend on the frame
/// rate.
class FrameTime {
public:
    static constexpr TimeSpan FixedStep{20 * TimeSpan::TicksPerMillisecond};
    /// A longer frame slows the game down instead of piling up fixed steps.
    static constexpr TimeSpan MaxFrame{TimeSpan::TicksPerSecond / 3};

    explicit FrameTime(const IClock& clock) : _clock(clock), _start(clock.Monotonic()) {}

    /// Scaled time since the start. Inside a fixed step, that step's time.
    [[nodiscard]] double Now() const { return (_isInFixedStep ? _fixed : _scaled).TotalSeconds(); }
    /// The scaled length of this frame. Inside a fixed step, that step's length.
    [[nodiscard]] float DeltaTime() const { return Seconds(_isInFixedStep ? FixedStep : _scaledDelta); }
    /// The time of the latest fixed step.
    [[nodiscard]] double FixedTime() const { return _fixed.TotalSeconds(); }
    [[nodiscard]] float FixedDeltaTime() const { return Seconds(FixedStep); }
    [[nodiscard]] double UnscaledTime() const { return _unscaled.TotalSeconds(); }
    [[nodiscard]] float UnscaledDeltaTime() const { return Seconds(_unscaledDelta); }
    /// Read from the clock, so it also moves within a frame.
    [[nodiscard]] double RealtimeSinceStartup() const { return (_clock.Monotonic() - _start).TotalSeconds(); }
    /// 0 before the first frame.
    [[nodiscard]] std::int64_t FrameCount() const { return _frameCount; }

    [[nodiscard]] float TimeScale() const { return _timeScale; }
    /// From 0 (paused) to 100; it applies from the next frame.
    void SetTimeScale(float scale);

    [[nodiscard]] TimeSpan ScaledTicks() const { return _scaled; }
    [[nodiscard]] TimeSpan UnscaledTicks() const { return _unscaled; }

private:
    friend class Runtime;

    static float Seconds(TimeSpan span) { return static_cast<float>(span.TotalSeconds()); }
    void BeginFrame();
    /// False once the fixed steps have caught up with the frame.
    bool NextFixedStep();

    const IClock& _clock;
    TimeSpan _start;
    TimeSpan _scaled;
    TimeSpan _scaledDelta;
    TimeSpan _unscaled;
    TimeSpan _unscaledDelta;
    TimeSpan _fixed;
    std::int64_t _frameCount = 0;
    float _timeScale = 1;
    bool _isInFixedStep = false;
};

/// The time of the running engine. Main thread only.
[[nodiscard]] FrameTime& Time();

}  // namespace Korvath::Engine
