#pragma once

#include "device/sdk/zelk_params.h"
#include "engine/scene/component.h"
#include "platform/task.h"

// The publisher's SDK. Calls go to Java at once and throw what it throws; answers come on the main thread in a later
// frame, so never block for one. Ask for an instance on the main thread first.
namespace Korvath::Device {

class IZelkServerDataDelegate {
public:
    virtual ~IZelkServerDataDelegate() = default;
    virtual void loadServerDataDidFinished(const std::optional<std::string>& json) = 0;
};

class IZelkGDPRDelegate {
public:
    virtual ~IZelkGDPRDelegate() = default;
    virtual void onUserHasAcceptedGDPR(bool withAdvertising) = 0;
    virtual void onGDPRError() = 0;
};

class ZelkSdk {
public:
    [[nodiscard]] static ZelkSdk& getInstance();
    virtual ~ZelkSdk() = default;

    /// The delegate, a component or another engine object, may be null and is not called once it is destroyed.
    virtual void initWithParams(Engine::Ref<IZelkServerDataDelegate> delegate, const ZelkSdkParams& params,
                                const ZelkExternalSDKParams& externalParams) = 0;
};

/// The player's consent.
class ZelkGDPR {
public:
    [[nodiscard]] static ZelkGDPR& getInstance();
    virtual ~ZelkGDPR() = default;

    virtual void shouldShowGDPR(const std::string& appId, bool onlyEU, std::function<void(bool)> completion) = 0;
    virtual void setUserHasAcceptedAgreement(bool advertising, bool status, int appId) = 0;

    /// Hears what the SDK's own dialog was answered.
    Engine::Ref<IZelkGDPRDelegate> Delegate;
};

class ZelkUsers {
public:
    [[nodiscard]] static ZelkUsers& getInstance();
    virtual ~ZelkUsers() = default;

    virtual void setUserId(const std::string& userId) = 0;
};

/// The publisher's tracker.
class ZelkVeltrack {
public:
    [[nodiscard]] static ZelkVeltrack& getInstance();
    virtual ~ZelkVeltrack() = default;

    virtual void trackLoginEvent() = 0;
    virtual void flush() = 0;
};

class ZelkLog {
public:
    [[nodiscard]] static ZelkLog& getInstance();
    virtual ~ZelkLog() = default;

    virtual void addLog(const std::string& message) = 0;
};

namespace ZelkHelper {
[[nodiscard]] Engine::JavaObject getCurrentActivity();
/// Nothing when the method answers null.
[[nodiscard]] std::optional<std::string> safeCallStringMethod(const Engine::JavaObject& object, std::string_view method,
                                                              const Engine::JavaArguments& arguments = {});
}  // namespace ZelkHelper

/// Runs the SDK's answers in the next update, in the order of arrival. A failure is logged and the rest go on.
class ZelkDoOnMainThread final : public Engine::Component {
public:
    /// Finds or makes it; null once it has been destroyed. Main thread only.
    static ZelkDoOnMainThread* Instance();

    // Any thread. Once the instance has been destroyed, nothing more is run.
    static void Execute(std::function<void()> action);
    /// `routine` calls a coroutine function, and is not one itself.
    static void ExecuteRoutine(std::function<Task<>()> routine);

private:
    void OnUpdate() override;
    void OnDestroyed() override;
};

}  // namespace Korvath::Device
