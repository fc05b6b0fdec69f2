/*
 * Keeps the process-wide state behind the Java objects: classes by name, replaced methods and a
 * thread that plays Android's UI thread. `JavaObject::Invoke` passes through `BeginCall`, which
 * checks the attachment, raises `Calling` and looks for a replacement. One mutex guards both maps;
 * it is not recursive, so handlers and method bodies run outside it.
 */
#include "engine/java/java_vm.h"

#include "engine/java/java_thread.h"
#include "engine/process_state.h"
#include "platform/main_thread.h"

namespace Korvath::Engine::JavaVm {
namespace {

thread_local bool isAttached = false;

JavaObject MakeClass(const std::string& name, JavaMethods staticMethods) {
    // `emplace` keeps a "getName" that the caller has supplied.
    staticMethods.emplace("getName", [name] { return name; });
    return JavaObject::Implement(name, std::move(staticMethods));
}

struct Machine final : ProcessState {
    Machine() {
        const auto runOnUiThread = [](const JavaArguments& arguments) {
            const auto machine = StateOf<Machine>();
            // The runnable is queued even when the caller is the UI thread. A null one throws only
            // there, where the failure is logged.
            machine->UiThread.Post([runnable = arguments.at(0).As<JavaObject>()] { runnable.Call("run"); });
            // The first use starts the thread; later calls change nothing.
            machine->UiThread.Start();
        };
        const auto player = MakeClass(std::string(PlayerClassName), {});
        player.SetField("currentActivity",
                        JavaObject::Implement("android.app.Activity", {{"runOnUiThread", runOnUiThread}}));
        Classes.emplace(PlayerClassName, player);
    }

    void Stop() override { UiThread.Stop(); }

    std::mutex Mutex;
    std::map<std::string, JavaObject, std::less<>> Classes;
    std::map<std::pair<std::string, std::string>, JavaMethod> Replacements;
    Event<const JavaCall&> Calling;
    // Declared last, so it is destroyed, and thereby joined, before the other members.
    JavaThread UiThread{"Android UI", JavaThread::Attachment::UntilPaused};
};

}  // namespace

JavaObject CurrentActivity() {
    return JavaClass(PlayerClassName).GetStatic("currentActivity").As<JavaObject>();
}

JavaObject DefineClass(const std::string& name, JavaMethods staticMethods) {
    const auto machine = StateOf<Machine>();
    const std::lock_guard lock(machine->Mutex);
    // Handles to an earlier class of this name keep the old object.
    return machine->Classes[name] = MakeClass(name, std::move(staticMethods));
}

void RemoveClass(const std::string& name) {
    const auto machine = StateOf<Machine>();
    const std::lock_guard lock(machine->Mutex);
    machine->Classes.erase(name);
}

JavaObject FindClass(std::string_view name) {
    const auto machine = StateOf<Machine>();
    const std::lock_guard lock(machine->Mutex);
    const auto found = machine->Classes.find(name);
    return found == machine->Classes.end() ? JavaObject() : found->second;
}

void ReplaceMethod(const std::string& className, const std::string& method, JavaMethod body) {
    const auto machine = StateOf<Machine>();
    const std::lock_guard lock(machine->Mutex);
    // A class object and its instances can carry the same class name, so one replacement serves
    // static and instance calls alike.
    machine->Replacements.insert_or_assign({className, method}, std::move(body));
}

Event<const JavaCall&>& Calling() {
    return StateOf<Machine>()->Calling;
}

void AttachCurrentThread() {
    isAttached = true;
}

void DetachCurrentThread() {
    // This is a flag, not a count: one detach undoes any number of attaches.
    isAttached = false;
}

bool IsCurrentThreadAttached() {
    // The main thread counts as attached without a call to `AttachCurrentThread`.
    return isAttached || MainThread::IsCurrent();
}

std::optional<JavaMethod> BeginCall(const JavaCall& call) {
    if (!IsCurrentThreadAttached()) {
        throw JavaException("java.lang.IllegalStateException: the thread is not attached");
    }
    const auto machine = StateOf<Machine>();
    // Raised before the lock is taken, since a handler may call `FindClass` or `ReplaceMethod`. A
    // replacement it adds already serves this call.
    machine->Calling.Raise(call);
    const std::lock_guard lock(machine->Mutex);
    const auto found = machine->Replacements.find({call.ClassName, call.Method});
    // The caller gets a copy, which it runs after the lock is released.
    return found == machine->Replacements.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace Korvath::Engine::JavaVm
