#pragma once

#include "common/invoke_safe.h"
#include "engine/java/java_object.h"

namespace Korvath::Device {

/// The worker "Native Services JNI", which runs queued calls into Java in order and logs their failures. Any thread may
/// dispatch; an empty action is ignored. What is queued when the engine ends still runs.
namespace JniDispatcher {

/// Starts the worker unless it runs.
void Initialize();
/// Null when the application has no such class.
[[nodiscard]] Engine::JavaClass LoadJavaClass(std::string_view name);
[[nodiscard]] Engine::JavaObject GetAndroidContext();

void Dispatch(std::function<void()> action);
/// Passes the function's result to the callback, on the worker.
template <typename Function, typename Callback>
void Dispatch(Function function, Callback callback) {
    Dispatch([=] { callback(function()); });
}
/// Queues the call of a static method.
void DispatchStatic(std::string className, std::string method, Engine::JavaArguments arguments = {});

/// By way of the worker, on the activity's UI thread.
void DispatchOnUi(std::function<void()> action);
/// By way of the worker, on the engine's main thread.
void DispatchOnVessa(std::function<void()> action);

}  // namespace JniDispatcher

namespace NativeDispatcher {

/// Calls the action on the main thread later, with copies of the arguments.
template <typename... Params, typename... Args>
void DispatchOnVessaThread(std::function<void(Params...)> action, Args... arguments) {
    if (action) {
        JniDispatcher::DispatchOnVessa([=] { action(arguments...); });
    }
}

}  // namespace NativeDispatcher

namespace ActionThreadExtensions {

/// The same, with a failure logged.
template <typename... Params, typename... Args>
void InvokeOnVessaThread(std::function<void(Params...)> action, Args... arguments) {
    JniDispatcher::DispatchOnVessa([=] { Common::InvokeSafe(action, arguments...); });
}

/// For those who subscribe at the time of the call. One that fails does not stop the others.
template <typename... Params, typename... Args>
void InvokeOnVessaThread(const Event<Params...>& event, Args... arguments) {
    event.ForEach([&](const auto& handler) { InvokeOnVessaThread(handler, arguments...); });
}

}  // namespace ActionThreadExtensions

using MessageDelegate = std::function<void(const std::string& data)>;

/// Runs the handler of each named message of the plugin, on the thread that delivers it.
namespace MessageRouter {

/// Throws when the name is taken.
void Register(const std::string& message, MessageDelegate handler);
void Register(const std::vector<std::pair<std::string, MessageDelegate>>& handlers);
/// Unknown names are ignored.
void RouteMessage(const std::string& message, const std::string& data);

}  // namespace MessageRouter

namespace JavaMessageHandler {
/// Gives the plugin a listener that passes its messages to the router.
void Register();
}  // namespace JavaMessageHandler

namespace CoreInitialization {
/// A start-up hook.
void Initialize();
}  // namespace CoreInitialization

}  // namespace Korvath::Device
