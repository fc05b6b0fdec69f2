/*
 * Connects the game to the publisher's Java SDK. Calls go straight to Java, while answers come in
 * through Java proxies, which read the values out of the arguments and queue a closure for the
 * main thread. The ZelkDoOnMainThread component empties that queue once per update. The queue, its
 * lock and the quitting flag live in Dispatcher, which outlasts the component, so a late answer
 * still finds a valid lock. Asking for the SDK or the consent instance also makes the component,
 * without which no answer would be run.
 */
#include "device/sdk/zelk.h"

#include "engine/java/java_vm.h"
#include "engine/process_state.h"
#include "engine/runtime.h"
#include "engine/scene/stage.h"
#include "platform/numbers.h"
#include "platform/task_owner.h"
#include "platform/unhandled.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using ZelkHelper::getCurrentActivity;

/// Apart from the component, so that the SDK's threads never touch one that is being destroyed.
struct Dispatcher final : ProcessState {
    // Guards the queue and each write of IsQuitting. Instance is left out, because only the main
    // thread uses it.
    std::mutex Mutex;
    std::vector<std::function<void()>> ExecutionQueue;
    /// Written on the main thread, under the lock.
    bool IsQuitting = false;
    // Cached so that the scenes are searched only while there is no live component.
    Ref<ZelkDoOnMainThread> Instance;
};

JavaObject Tracker() {
    return JavaClass("velmora.zelksdk.ZelkVeltrack").CallStatic<JavaObject>("getInstance");
}

JavaObject ZelkServerDataDelegateProxy(Ref<IZelkServerDataDelegate> delegate) {
    // Whether a delegate was given is noted now, so the answering thread tests a plain bool and
    // leaves the engine reference to the main thread.
    const auto finished = [delegate, isGiven = static_cast<bool>(delegate)](const JavaArguments& arguments) {
        if (isGiven) {
            // The text is taken out of the Java object here, so the queued closure holds only a
            // string and the delegate reference.
            const auto json = ZelkHelper::safeCallStringMethod(arguments.at(0).As<JavaObject>(), "asJsonString");
            ZelkDoOnMainThread::Execute([delegate, json] {
                // A second test is needed, as the delegate may have been destroyed between the
                // answer and the update that runs this.
                if (delegate) {
                    delegate->loadServerDataDidFinished(json);
                }
            });
        }
    };
    // The promo banner answer is accepted and ignored.
    return JavaObject::Implement("velmora.zelksdk.ZelkServerData$ZelkServerDataDelegate",
                                 {{"loadServerDataDidFinished", finished}, {"loadPromoBannersDidFinished", [] {}}});
}

JavaObject ZelkVeltrackListenerProxy() {
    const auto complete = [](const JavaArguments& arguments) {
        ZelkLog::getInstance().addLog("ZelkVeltrackListenerProxy onInitComplete");
        // The launch is tracked at once on the answering thread, on the tracker that came as the
        // argument; it does not wait for an update as the other answers do.
        arguments.at(0).As<JavaObject>().Call("trackLaunchManually", getCurrentActivity());
    };
    return JavaObject::Implement("velmora.zelksdk.ZelkVeltrack$ZelkVeltrackListener", {{"onInitComplete", complete}});
}

JavaObject ZelkGDPRAsyncStatusProxy(std::function<void(bool)> completion) {
    const auto answered = [completion = std::move(completion)](const JavaArguments& arguments) {
        // Without a completion nothing is queued, and the answer is dropped.
        if (completion) {
            ZelkDoOnMainThread::Execute([completion, status = arguments.at(0).As<bool>()] { completion(status); });
        }
    };
    return JavaObject::Implement("velmora.zelksdk.ZelkGDPR$ZelkGDPRAsyncStatus", {{"onAsyncStatus", answered}});
}

// The delegate is read when the action runs, not when the answer arrives. One that is set in
// between is still told, and with none set the answer is lost.
void TellConsentDelegate(std::function<void(IZelkGDPRDelegate&)> call) {
    ZelkDoOnMainThread::Execute([call = std::move(call)] {
        if (const auto delegate = ZelkGDPR::getInstance().Delegate) {
            call(*delegate);
        }
    });
}

JavaObject ZelkGDPRDelegateProxy() {
    const auto accepted = [](const JavaArguments& arguments) {
        const bool value = arguments.at(0).As<bool>();
        TellConsentDelegate([value](IZelkGDPRDelegate& delegate) { delegate.onUserHasAcceptedGDPR(value); });
    };
    // A pointer to a member function fits here, because std::function calls it on the delegate it
    // is passed.
    const auto failed = [] { TellConsentDelegate(&IZelkGDPRDelegate::onGDPRError); };
    return JavaObject::Implement("velmora.zelksdk.ZelkGDPR$ZelkGDPRDelegate",
                                 {{"userHasAcceptedGDPR", accepted}, {"errorShowingAgreement", failed}});
}

struct ZelkSdkAndroid final : ZelkSdk, ProcessState {
    // Makes the component that runs the answers before any call can ask for one. This touches the
    // scene, so the first getInstance must come from the main thread.
    ZelkSdkAndroid() { ZelkDoOnMainThread::Instance(); }

    void initWithParams(Ref<IZelkServerDataDelegate> delegate, const ZelkSdkParams& params,
                        const ZelkExternalSDKParams& externalParams) override {
        // The id and the secret travel as arguments of their own, and ToBundle leaves them out of
        // the settings. The proxy is passed even for a null delegate, and then ignores the answer.
        JavaClass("velmora.zelksdk.ZelkSdk")
            .CallStatic("service", getCurrentActivity(), ZelkServerDataDelegateProxy(delegate), params.AppId,
                        params.AppSecret, params.ToBundle().getNativeObject(),
                        externalParams.ToBundle().getNativeObject());
        Tracker().Call("setVeltrackListener", ZelkVeltrackListenerProxy());
    }
};

class ZelkGDPRAndroid final : public ZelkGDPR, public ProcessState {
public:
    ZelkGDPRAndroid() {
        // _consent is ready here, since members are initialised before the constructor's body. The
        // proxy stays valid when the game changes Delegate, because it looks the delegate up for
        // each answer.
        _consent.Call("setDelegate", ZelkGDPRDelegateProxy());
        ZelkDoOnMainThread::Instance();
    }

    void shouldShowGDPR(const std::string& appId, bool onlyEU, std::function<void(bool)> completion) override {
        _consent.Call("shouldShowGDPR", getCurrentActivity(), appId, onlyEU,
                      ZelkGDPRAsyncStatusProxy(std::move(completion)));
    }

    void setUserHasAcceptedAgreement(bool advertising, bool status, int appId) override {
        // The id is an int here but crosses to Java as text.
        _consent.Call("setUserHasAcceptedAgreement", getCurrentActivity(), advertising, status, Numbers::ToText(appId));
    }

private:
    JavaObject _consent = JavaClass("velmora.zelksdk.ZelkGDPR$ZelkGDPRFactory").CallStatic<JavaObject>("getZelkGDPR");
};

struct ZelkUsersAndroid final : ZelkUsers, ProcessState {
    void setUserId(const std::string& userId) override {
        JavaClass("velmora.zelksdk.ZelkUsers").CallStatic<JavaObject>("instance").Call("setUserId", userId);
    }
};

struct ZelkVeltrackAndroid final : ZelkVeltrack, ProcessState {
    void trackLoginEvent() override { Tracker().Call("trackLoginEvent"); }
    void flush() override { Tracker().Call("flush"); }
};

struct ZelkLogAndroid final : ZelkLog, ProcessState {
    void addLog(const std::string& message) override {
        // The prefix marks the game's own lines: "ready" is logged as "ZelkVessa ready".
        JavaClass("velmora.zelksdk.ZelkLog").CallStatic("vp", "ZelkVessa " + message);
    }
};

}  // namespace

ZelkSdk& ZelkSdk::getInstance() {
    return *StateOf<ZelkSdkAndroid>();
}

ZelkGDPR& ZelkGDPR::getInstance() {
    return *StateOf<ZelkGDPRAndroid>();
}

ZelkUsers& ZelkUsers::getInstance() {
    return *StateOf<ZelkUsersAndroid>();
}

ZelkVeltrack& ZelkVeltrack::getInstance() {
    return *StateOf<ZelkVeltrackAndroid>();
}

ZelkLog& ZelkLog::getInstance() {
    return *StateOf<ZelkLogAndroid>();
}

JavaObject ZelkHelper::getCurrentActivity() {
    return JavaVm::CurrentActivity();
}

std::optional<std::string> ZelkHelper::safeCallStringMethod(const JavaObject& object, std::string_view method,
                                                            const JavaArguments& arguments) {
    return object.Invoke(method, arguments).As<std::optional<std::string>>();
}

ZelkDoOnMainThread* ZelkDoOnMainThread::Instance() {
    const auto dispatcher = StateOf<Dispatcher>();
    auto& instance = dispatcher->Instance;
    // Nothing is made once the component was destroyed or the engine is stopping, as a new object
    // would appear in the middle of the teardown. IsQuitting is read without the lock, which is
    // sound because this thread is also the one that writes it.
    if (!instance && !dispatcher->IsQuitting && !Runtime::Current().IsStopping()) {
        // A component already placed in a scene is preferred to a new one, so that two do not
        // share the queue.
        instance = Scenes().FindFirst<ZelkDoOnMainThread>();
        if (!instance) {
            auto& object = SceneObject::Create("(singleton) Zelk.ZelkDoOnMainThread");
            object.KeepAcrossScenes();
            instance = object.Add<ZelkDoOnMainThread>();
        }
    }
    return instance.Get();
}

void ZelkDoOnMainThread::Execute(std::function<void()> action) {
    const auto dispatcher = StateOf<Dispatcher>();
    // The lock is held over both the test and the push. Otherwise the component could be destroyed
    // between them, and the action would be queued with nobody left to run it.
    if (const std::lock_guard lock(dispatcher->Mutex); action && !dispatcher->IsQuitting) {
        dispatcher->ExecutionQueue.push_back(std::move(action));
    }
}

void ZelkDoOnMainThread::ExecuteRoutine(std::function<Task<>()> routine) {
    Execute([routine = std::move(routine)] {
        // The component owns the running task. The closure that holds `routine` dies at the end of
        // the update, perhaps while the coroutine is still suspended, so a coroutine lambda would
        // lose its captures.
        if (auto* instance = Instance()) {
            instance->Tasks().Run(routine());
        }
    });
}

void ZelkDoOnMainThread::OnUpdate() {
    const auto dispatcher = StateOf<Dispatcher>();
    std::unique_lock lock(dispatcher->Mutex);
    // The whole queue is taken and the lock released before anything runs, because an action may
    // call Execute, which takes the same lock. If A and B are queued and A queues C, this update
    // runs A and B, and the next runs C.
    const auto actions = std::exchange(dispatcher->ExecutionQueue, {});
    lock.unlock();
    for (const auto& action : actions) {
        RunGuarded(action);
    }
}

void ZelkDoOnMainThread::OnDestroyed() {
    const auto dispatcher = StateOf<Dispatcher>();
    const std::lock_guard lock(dispatcher->Mutex);
    // Nothing sets this back, so actions still in the queue are never run and Instance makes no
    // successor.
    dispatcher->IsQuitting = true;
}

}  // namespace Korvath::Device
