/*
 * Turns requests for a vibration into calls on the motor. Vibrator checks a request against the
 * settings, ends what was playing and passes the request to the components that are active; the
 * Android one converts it to arguments for the Java class. A pattern with a length also leaves a
 * delayed stop with Vibrator, which the next cancel drops. HapticFeedback feeds UI messages into
 * the same path.
 */
#include "device/input/vibration.h"

#include "device/input/input_system_manager.h"
#include "engine/waits.h"
#include "platform/numbers.h"

namespace Korvath::Device {
namespace {

int ToAndroidAmplitude(float amplitude) {
    // A negative amplitude becomes -1, the value of DefaultAmplitude; 0.5 becomes 127.5 before
    // Saturate makes it an int.
    return amplitude < 0 ? -1 : Numbers::Saturate(amplitude * 255);
}

template <std::size_t Length>
VibrationPattern Pattern(const std::array<std::int64_t, Length>& timings, const std::array<float, Length>& amplitudes) {
    return {{timings.begin(), timings.end()}, {amplitudes.begin(), amplitudes.end()}};
}

// The parameters are taken by value because the coroutine outlives the call, and references could
// dangle across the wait.
Task<> CallAfter(TimeSpan delay, std::function<void()> action) {
    co_await Engine::Delay(delay);
    action();
}

}  // namespace

VibrationPattern VibrationPatterns::HapticToPattern(HapticType type) {
    switch (type) {
        case HapticType::Selection:
        case HapticType::LightImpact: return {{LightDuration}, {LightAmplitude}};
        case HapticType::MediumImpact: return {{MediumDuration}, {MediumAmplitude}};
        case HapticType::HeavyImpact: return {{HeavyDuration}, {HeavyAmplitude}};
        // This one starts with a wait of 0 ms, then has 20 ms at 0.16, a pause of 20 ms and 80 ms
        // at 1, so 120 ms in all.
        case HapticType::Success: return Pattern(SuccessPattern, SuccessPatternAmplitude);
        case HapticType::Warning: return Pattern(WarningPattern, WarningPatternAmplitude);
        case HapticType::Failure: return Pattern(FailurePattern, FailurePatternAmplitude);
        default: return {};
    }
}

bool Vibrator::Enabled() {
    return InputSystemManager::Instance().Settings().VibrationEnabled;
}

bool Vibrator::PatternEnabled() {
    return InputSystemManager::Instance().Settings().VibrationPatterns;
}

bool Vibrator::AddComponent(std::shared_ptr<IVibrationComponent> component) {
    if (std::ranges::count(_components, component) > 0) {
        return false;
    }
    _components.push_back(std::move(component));
    return true;
}

bool Vibrator::RemoveComponent(const std::shared_ptr<IVibrationComponent>& component) {
    return std::erase(_components, component) > 0;
}

template <typename... Args>
void Vibrator::Restart(bool isWorthwhile, const Args&... request) {
    // Runs even when the new request is refused below, so a plain length of 0 works as a cancel.
    // It also drops the old delayed stop, which would otherwise cut the new vibration short.
    CancelVibration();
    for (const auto& component : _components) {
        if (isWorthwhile && Enabled() && component->Active()) {
            component->Vibrate(request...);
        }
    }
}

void Vibrator::Vibrate(HapticType type) {
    // These checks come before Restart, so a refused haptic leaves the present vibration running,
    // unlike the other overloads.
    if (type != HapticType::None && Enabled() && InputSystemManager::Instance().Settings().HapticVibration) {
        Restart(true, type);
    }
}

void Vibrator::Vibrate(std::int64_t milliseconds) {
    Restart(milliseconds > 0, milliseconds);
}

void Vibrator::Vibrate(std::int64_t milliseconds, float amplitude) {
    Restart(amplitude > 0, milliseconds, amplitude);
}

void Vibrator::Vibrate(std::int64_t milliseconds, float left, float right) {
    Restart(milliseconds != 0 && (left > 0 || right > 0), milliseconds, left, right);
}

void Vibrator::Vibrate(const VibrationPattern& pattern, std::int64_t milliseconds, int repeat) {
    Restart(!pattern.Timings.empty() && PatternEnabled(), pattern, milliseconds, repeat);
}

void Vibrator::CancelVibration() {
    _delayedStops.Clear();
    for (const auto& component : _components) {
        if (component->Active()) {
            component->CancelVibration();
        }
    }
}

void Vibrator::StopAfter(std::int64_t milliseconds, std::function<void()> stop) {
    _delayedStops.Run(CallAfter(TimeSpan::FromMilliseconds(static_cast<double>(milliseconds)), std::move(stop)));
}

bool AndroidVibrationComponent::Active() const {
    return InputSystemManager::Instance().IsTouchControl();
}

void AndroidVibrationComponent::Vibrate(HapticType type) {
    // Infinitely is -1, so no delayed stop is set, and the pattern ends by itself after one pass.
    Vibrate(VibrationPatterns::HapticToPattern(type), Vibrator::Infinitely, Vibrator::NoRepeat);
}

void AndroidVibrationComponent::Vibrate(std::int64_t milliseconds, float amplitude) {
    _vibratorClass.CallStatic("vibrate", milliseconds, ToAndroidAmplitude(amplitude));
}

void AndroidVibrationComponent::Vibrate(std::int64_t milliseconds, float left, float right) {
    // One strength has to stand for both sides: 1 and 0 give 0.5.
    Vibrate(milliseconds, (left + right) * 0.5f);
}

void AndroidVibrationComponent::Vibrate(const VibrationPattern& pattern, std::int64_t milliseconds, int repeat) {
    std::vector<int> amplitudes;
    std::ranges::transform(pattern.Amplitudes, std::back_inserter(amplitudes), ToAndroidAmplitude);
    _vibratorClass.CallStatic("vibrate", pattern.Timings, amplitudes, repeat);
    if (milliseconds > 0) {
        // The lambda copies the Java class handle, so the stop does not depend on this component
        // still existing.
        InputSystemManager::Instance().Vibrator.StopAfter(milliseconds,
                                                          [motor = _vibratorClass] { motor.CallStatic("cancel"); });
    }
}

bool HapticFeedback::OnMessage(std::string_view method, std::string_view) {
    constexpr std::string_view prefix = "Haptic";
    // "HapticSuccess" gives Success. "HapticNone" is accepted too, though Vibrator then plays
    // nothing; an unknown name or another prefix answers false.
    const auto type =
        method.starts_with(prefix) ? TryParseEnum<HapticType>(method.substr(prefix.size())) : std::nullopt;
    if (type) {
        InputSystemManager::Instance().Vibrator.Vibrate(*type);
    }
    return type.has_value();
}

}  // namespace Korvath::Device
