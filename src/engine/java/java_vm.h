#pragma once

#include "engine/java/java_object.h"
#include "platform/event.h"

namespace Korvath::Engine {

struct JavaCall {
    std::string ClassName;
    std::string Method;
    JavaArguments Arguments;
};

/// The Java side of the bridge. It starts with the player class and its activity; the host defines the other classes.
/// Any thread may use it, and it is forgotten when the engine ends.
namespace JavaVm {

/// Its static field "currentActivity" holds the activity, which has "runOnUiThread".
inline constexpr std::string_view PlayerClassName = "com.vessa.player.VessaPlayer";

[[nodiscard]] JavaObject CurrentActivity();

/// Adds or replaces a class, and answers the object that has its static members.
JavaObject DefineClass(const std::string& name, JavaMethods staticMethods);
void RemoveClass(const std::string& name);
/// Null when there is no such class.
[[nodiscard]] JavaObject FindClass(std::string_view name);

/// From now on `body` answers this method, for the class and for all its objects.
void ReplaceMethod(const std::string& className, const std::string& method, JavaMethod body);
/// Raised on the calling thread before each call.
Event<const JavaCall&>& Calling();

/// Only attached threads may call Java. The main thread always is.
void AttachCurrentThread();
void DetachCurrentThread();
[[nodiscard]] bool IsCurrentThreadAttached();

/// Checks the thread and raises `Calling`; answers the method's replacement if it has one.
[[nodiscard]] std::optional<JavaMethod> BeginCall(const JavaCall& call);

}  // namespace JavaVm
}  // namespace Korvath::Engine
