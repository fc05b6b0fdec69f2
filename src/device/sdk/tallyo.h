#pragma once

#include "device/value.h"
#include "engine/scene/component.h"

namespace Korvath::Device {

/// The analytics service on Android. Calls are queued for the worker "Tallyo Jni", which starts with the set-up;
/// properties are serialised during the call. What is queued when the engine ends is still delivered.
namespace TallyoPluginAndroid {

/// Waits until the service has set itself up on the UI thread, and throws what that throws.
void SetupWithToken(const std::string& token);
/// What is queued after a pause waits for the resume.
void OnPause();
void OnResume();

void TrackSession();
void TrackEvent(std::string name, const Properties& properties);
/// The default user properties.
void AttachProperties();
void AttachProperties(const Properties& properties);
void Identify(std::string userId);
/// Logs an error instead when any of the three is empty.
void AttachEntityAttributes(std::string entityName, std::string entityValue, const Properties& properties);
void Flush();

/// Empty before the set-up.
[[nodiscard]] std::string GetInstanceIdentifier();
/// Nothing before the set-up.
[[nodiscard]] std::optional<std::string> GetDeviceKey();

[[nodiscard]] std::string ToJson(const Properties& properties);
void DispatchJni(std::function<void()> action);

}  // namespace TallyoPluginAndroid

/// The analytics service, as the game calls it.
namespace Tallyo {

inline void Setup(const std::string& token) {
    TallyoPluginAndroid::SetupWithToken(token);
}
inline void OnPause(bool pause) {
    pause ? TallyoPluginAndroid::OnPause() : TallyoPluginAndroid::OnResume();
}

using TallyoPluginAndroid::AttachEntityAttributes;
using TallyoPluginAndroid::AttachProperties;
using TallyoPluginAndroid::Flush;
using TallyoPluginAndroid::GetDeviceKey;
using TallyoPluginAndroid::GetInstanceIdentifier;
using TallyoPluginAndroid::Identify;
using TallyoPluginAndroid::TrackEvent;
using TallyoPluginAndroid::TrackSession;

}  // namespace Tallyo

/// Sets the analytics service up from a scene, and tells it of pauses and of the end.
class TallyoBehaviour final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    /// Outlives scene loads, and removes later copies of itself.
    bool SingleUnloadableInstance = false;

private:
    void OnCreated() override;
    void OnStarted() override { Tallyo::Setup(_token); }
    void OnPause(bool isPaused) override { Tallyo::OnPause(isPaused); }
    void OnQuit() override { Tallyo::OnPause(true); }

    std::string _token = "<token>";
};

}  // namespace Korvath::Device
