#pragma once

#include <array>

#include "engine/java/java_object.h"
#include "engine/scene/component.h"
#include "platform/enum_names.h"
#include "platform/task_owner.h"

// Lengths are milliseconds, and amplitudes run from 0 to 1. Main thread only.
namespace Korvath::Device {

KORVATH_ENUM(HapticType, None, Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact);

struct VibrationPattern {
    std::vector<std::int64_t> Timings;
    /// One for each timing, or none for the device's own.
    std::vector<float> Amplitudes;
};

namespace VibrationPatterns {

inline constexpr std::int64_t LightDuration = 20;
inline constexpr std::int64_t MediumDuration = 40;
inline constexpr std::int64_t HeavyDuration = 80;
inline constexpr float LightAmplitude = 0.16f;
inline constexpr float MediumAmplitude = 0.5f;
inline constexpr float HeavyAmplitude = 1;

inline constexpr std::array<std::int64_t, 4> SuccessPattern{0, 20, 20, 80};
inline constexpr std::array<float, 4> SuccessPatternAmplitude{0, LightAmplitude, 0, HeavyAmplitude};
inline constexpr std::array<std::int64_t, 4> WarningPattern{0, 80, 20, 40};
inline constexpr std::array<float, 4> WarningPatternAmplitude{0, HeavyAmplitude, 0, MediumAmplitude};
inline constexpr std::array<std::int64_t, 8> FailurePattern{0, 40, 20, 40, 20, 80, 20, 20};
inline constexpr std::array<float, 8> FailurePatternAmplitude{0, MediumAmplitude, 0, MediumAmplitude,
                                                              0, HeavyAmplitude,  0, LightAmplitude};
/// No request plays it.
inline constexpr std::array<std::int64_t, 2> BadRoadTiming{40, 200};
inline constexpr std::array<float, 2> BadRoadAmplitude{0.7f, 0};

/// Empty for `None`.
[[nodiscard]] VibrationPattern HapticToPattern(HapticType type);

}  // namespace VibrationPatterns

/// Something that can vibrate.
class IVibrationComponent {
public:
    virtual ~IVibrationComponent() = default;

    [[nodiscard]] virtual bool Active() const = 0;
    virtual void Vibrate(HapticType type) = 0;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    virtual void Vibrate(std::int64_t milliseconds, float amplitude) = 0;
    virtual void Vibrate(std::int64_t milliseconds, float left, float right) = 0;
    /// Goes back to the step `repeat` at its end, and stops after `milliseconds` if that is positive.
    virtual void Vibrate(const VibrationPattern& pattern, std::int64_t milliseconds, int repeat) = 0;
    virtual void CancelVibration() = 0;
};

/// Passes the requests that the settings allow to its active components. Each request ends the one before.
class Vibrator {
public:
    static constexpr float DefaultAmplitude = -1;
    static constexpr int NoRepeat = -1;
    static constexpr std::int64_t Infinitely = -1;

    [[nodiscard]] static bool Enabled();
    [[nodiscard]] static bool PatternEnabled();

    /// False when it is there already.
    bool AddComponent(std::shared_ptr<IVibrationComponent> component);
    bool RemoveComponent(const std::shared_ptr<IVibrationComponent>& component);

    void Vibrate(HapticType type);
    void Vibrate(std::int64_t milliseconds);
    void Vibrate(std::int64_t milliseconds, float amplitude);
    void Vibrate(std::int64_t milliseconds, float left, float right);
    void Vibrate(const VibrationPattern& pattern, std::int64_t milliseconds, int repeat);
    void CancelVibration();

    /// For components: calls `stop` after so much game time, unless the vibration is cancelled first.
    void StopAfter(std::int64_t milliseconds, std::function<void()> stop);

private:
    template <typename... Args>
    void Restart(bool isWorthwhile, const Args&... request);

    std::vector<std::shared_ptr<IVibrationComponent>> _components;
    TaskOwner _delayedStops;
};

/// The phone's own motor, active while the player holds the phone to touch it.
class AndroidVibrationComponent final : public IVibrationComponent {
public:
    [[nodiscard]] bool Active() const override;
    void Vibrate(HapticType type) override;
    void Vibrate(std::int64_t milliseconds) override { Vibrate(milliseconds, Vibrator::DefaultAmplitude); }
    void Vibrate(std::int64_t milliseconds, float amplitude) override;
    void Vibrate(std::int64_t milliseconds, float left, float right) override;
    void Vibrate(const VibrationPattern& pattern, std::int64_t milliseconds, int repeat) override;
    void CancelVibration() override { _vibratorClass.CallStatic("cancel"); }

private:
    Engine::JavaClass _vibratorClass{"com.talvenor.input.Vibrations"};
};

/// A target for UI events that are to be felt.
class HapticFeedback final : public Engine::Component {
public:
    /// "HapticSelection", "HapticSuccess", "HapticWarning", "HapticFailure", "HapticLightImpact", "HapticMediumImpact",
    /// "HapticHeavyImpact"
    bool OnMessage(std::string_view method, std::string_view argument) override;
};

}  // namespace Korvath::Device
