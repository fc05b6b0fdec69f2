/*
 * Passes analytics calls to a Java SDK through one worker thread, so that the game does not wait
 * for them. Set-up is the exception: it blocks until the UI thread has run it, stores the
 * identifier in the shared Binding and only then starts the worker. Later calls go through Queue
 * and DispatchJni to the worker. GetInstanceIdentifier reads the stored text, while GetDeviceKey
 * asks Java directly. The scene component drives the set-up and the pauses.
 */
#include "device/sdk/tallyo.h"

#include <future>

#include "engine/java/java_thread.h"
#include "engine/java/java_vm.h"
#include "engine/log.h"
#include "engine/process_state.h"
#include "engine/scene/field.h"
#include "engine/scene/stage.h"

namespace Korvath::Device {
namespace TallyoPluginAndroid {
namespace {

using namespace Engine;

constexpr auto SdkClassName = "com.tallyo.android.Tallyo";
constexpr auto HelperClassName = "com.tallyo.android.integration.TallyoHelper";

struct Binding final : ProcessState {
    void Stop() override { Worker.Stop(); }

    // Main thread only.
    std::optional<JavaClass> Helper;
    std::string InstanceIdentifier;

    JavaThread Worker{"Tallyo Jni", JavaThread::Attachment::UntilPaused};
};

template <typename... Args>
void Queue(const char* className, const char* method, Args... arguments) {
    // The class and method names are captured as bare pointers and must outlive the queue, so
    // callers pass constants and literals. The other arguments are copied by value.
    DispatchJni([=] { JavaClass(className).CallStatic(method, arguments...); });
}

}  // namespace

void SetupWithToken(const std::string& token) {
    JavaVm::AttachCurrentThread();
    const auto binding = StateOf<Binding>();
    const JavaClass sdk(SdkClassName);
    binding->Helper.emplace(HelperClassName);

    const auto activity = JavaVm::CurrentActivity();
    // std::packaged_task cannot be copied, so it is shared to keep the runnable's closure
    // copyable. It also catches what the Java calls throw, and get() rethrows that on the calling
    // thread instead of the UI thread.
    const auto setUp = std::make_shared<std::packaged_task<std::string()>>([=] {
        sdk.CallStatic("setup", token, activity);
        return sdk.CallStatic<std::optional<std::string>>("getInstanceIdentifier").value_or("");
    });
    auto identifier = setUp->get_future().share();
    activity.Call("runOnUiThread", JavaObject::Runnable([setUp] { (*setUp)(); }));
    // The UI thread must not be waiting for this thread here, or both would hang. Called on the UI
    // thread itself, runOnUiThread has already run the task, and the answer is ready.
    binding->InstanceIdentifier = identifier.get();
    binding->Worker.Start();
}

void OnPause() {
    StateOf<Binding>()->Worker.PostPause([] { JavaClass(SdkClassName).CallStatic("onPause"); });
}

void OnResume() {
    StateOf<Binding>()->Worker.Resume();
    // The activity is looked up when the worker runs this, not when it is queued.
    DispatchJni([] { JavaClass(SdkClassName).CallStatic("onResume", JavaVm::CurrentActivity()); });
}

void TrackSession() {
    Queue(HelperClassName, "trackSession");
}

void TrackEvent(std::string name, const Properties& properties) {
    Queue(HelperClassName, "trackEvent", std::move(name), ToJson(properties));
}

void AttachProperties() {
    Queue(HelperClassName, "attachProperties");
}

void AttachProperties(const Properties& properties) {
    Queue(HelperClassName, "attachProperties", ToJson(properties));
}

void Identify(std::string userId) {
    Queue(HelperClassName, "identify", std::move(userId));
}

void AttachEntityAttributes(std::string entityName, std::string entityValue, const Properties& properties) {
    if (entityName.empty() || entityValue.empty()) {
        return Log::Error("AttachEntityAttributes has empty entity name or value. Aborted");
    }
    if (properties.empty()) {
        return Log::Error("AttachEntityAttributes has empty properties dictionary. Aborted");
    }
    Queue(HelperClassName, "attachEntityAttributes", std::move(entityName), std::move(entityValue), ToJson(properties));
}

void Flush() {
    Queue(SdkClassName, "flush");
}

std::string GetInstanceIdentifier() {
    return StateOf<Binding>()->InstanceIdentifier;
}

std::optional<std::string> GetDeviceKey() {
    const auto helper = StateOf<Binding>()->Helper;
    // Runs on the calling thread because the answer is needed now, so it can overtake calls that
    // are still queued.
    return helper ? helper->CallStatic<std::optional<std::string>>("getDeviceKey") : std::nullopt;
}

std::string ToJson(const Properties& properties) {
    return Serializer::Serialize(properties);
}

void DispatchJni(std::function<void()> action) {
    StateOf<Binding>()->Worker.Post(std::move(action));
}

}  // namespace TallyoPluginAndroid

void TallyoBehaviour::Read(Engine::Field& data) {
    data.Read("token", _token);
    data.Read("singleUnloadableInstance", SingleUnloadableInstance);
}

void TallyoBehaviour::OnCreated() {
    if (SingleUnloadableInstance) {
        // The count includes this component. The first copy finds 1 and is kept; a copy from a
        // later scene finds 2 and destroys its whole owner, not just itself.
        Engine::Scenes().FindAll<TallyoBehaviour>().size() > 1 ? Owner().Destroy() : Owner().KeepAcrossScenes();
    }
}

}  // namespace Korvath::Device
