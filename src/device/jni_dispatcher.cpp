#include "device/jni_dispatcher.h"

#include "engine/java/java_thread.h"
#include "engine/java/java_vm.h"
#include "engine/process_state.h"

namespace Korvath::Device {
namespace {

using namespace Engine;

constexpr auto CoreUtilsClassName = "com.talvenor.nativeservices.core.CoreUtils";

/// The worker and the plugin's routes. `Engine::Runtime` joins the worker as the engine ends, through `Stop`; the
/// start-up hook asks for this state on the main thread, which ties it to the runtime.
struct Bridge final : ProcessState {
    void Stop() override { Worker.Stop(); }

    std::mutex Mutex;
    std::optional<JavaClass> CoreUtilsJClass;
    std::map<std::string, MessageDelegate> Route;
    JavaThread Worker{"Native Services JNI", JavaThread::Attachment::PerBatch};
};

JavaClass StartedCoreUtils() {
    const auto bridge = StateOf<Bridge>();
    const std::lock_guard lock(bridge->Mutex);
    if (!bridge->CoreUtilsJClass) {
        bridge->CoreUtilsJClass.emplace(CoreUtilsClassName);
        bridge->Worker.Start();
    }
    return *bridge->CoreUtilsJClass;
}

}  // namespace

void JniDispatcher::Initialize() {
    StartedCoreUtils();
}

JavaClass JniDispatcher::LoadJavaClass(std::string_view name) {
    return JavaClass(StartedCoreUtils().CallStatic<JavaObject>("getJavaClass", name));
}

JavaObject JniDispatcher::GetAndroidContext() {
    return LoadJavaClass(JavaVm::PlayerClassName).GetStatic("currentActivity").As<JavaObject>();
}

void JniDispatcher::Dispatch(std::function<void()> action) {
    StateOf<Bridge>()->Worker.Post(std::move(action));
}

void JniDispatcher::DispatchStatic(std::string className, std::string method, JavaArguments arguments) {
    Dispatch([=] { StartedCoreUtils().CallStatic<JavaObject>("getJavaClass", className).Invoke(method, arguments); });
}

void JniDispatcher::DispatchOnUi(std::function<void()> action) {
    if (action) {
        Dispatch([=] { GetAndroidContext().Call("runOnUiThread", JavaObject::Runnable(action)); });
    }
}

void JniDispatcher::DispatchOnVessa(std::function<void()> action) {
    if (action) {
        Dispatch([=] { StartedCoreUtils().CallStatic("runOnVessaThread", JavaObject::Runnable(action)); });
    }
}

void MessageRouter::Register(const std::string& message, MessageDelegate handler) {
    const auto bridge = StateOf<Bridge>();
    const std::lock_guard lock(bridge->Mutex);
    if (!bridge->Route.emplace(message, std::move(handler)).second) {
        throw Exception("Message delegate for " + message + " already registered");
    }
}

void MessageRouter::Register(const std::vector<std::pair<std::string, MessageDelegate>>& handlers) {
    for (const auto& [message, handler] : handlers) {
        Register(message, handler);
    }
}

void MessageRouter::RouteMessage(const std::string& message, const std::string& data) {
    const auto bridge = StateOf<Bridge>();
    std::unique_lock lock(bridge->Mutex);
    const auto found = bridge->Route.find(message);
    if (!message.empty() && found != bridge->Route.end() && found->second) {
        lock.unlock();
        found->second(data);
    }
}

void JavaMessageHandler::Register() {
    const auto onMessage = [](const JavaArguments& arguments) {
        const auto text = [&](int index) { return arguments.at(index).As<std::optional<std::string>>().value_or(""); };
        MessageRouter::RouteMessage(text(0), text(1));
    };
    const auto listener =
        JavaObject::Implement("com.talvenor.nativeservices.core.VessaMessageListener", {{"OnMessage", onMessage}});
    JavaClass(CoreUtilsClassName).CallStatic("registerVessaMessageListener", listener);
}

void CoreInitialization::Initialize() {
    JniDispatcher::Initialize();
    JavaMessageHandler::Register();
}

}  // namespace Korvath::Device
