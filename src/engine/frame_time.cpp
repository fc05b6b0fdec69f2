/*
 * Advances the time once per frame and hands the scaled part out in fixed steps, carrying any
 * remainder over.
 */
#include "engine/frame_time.h"

#include <algorithm>
#include <cmath>

namespace Korvath::Engine {

void FrameTime::SetTimeScale(float scale) {
    _timeScale = scale > 0 ? std::min(scale, 100.0f) : 0;
}

void FrameTime::BeginFrame() {
    ++_frameCount;
    _unscaledDelta = _clock.Monotonic() - _start - _unscaled;
    _unscaled += _unscaledDelta;
    _scaledDelta.Ticks = std::llround(static_cast<double>(std::min(_unscaledDelta, MaxFrame).Ticks) * _timeScale);
    _scaled += _scaledDelta;
}

bool FrameTime::NextFixedStep() {
    // A first frame of 50 ms at scale 1 gives steps at 20 and 40, then false; 10 ms remain.
    _isInFixedStep = _fixed + FixedStep <= _scaled;
    if (_isInFixedStep) {
        _fixed += FixedStep;
    }
    return _isInFixedStep;
}

}  // namespace Korvath::Engine
