/*
 * Gives Java code the few system classes it creates or asks for by name. Constructors are
 * registered as functions that build a new object, whose state lives in what its methods capture.
 * Resources work differently: one object is made up front and attached to the current activity,
 * which must therefore exist before DefineSystemClasses runs.
 */
#include <fmt/core.h>

#include "host/android/stand_ins.h"
#include "platform/ordered_map.h"
#include "platform/text.h"

namespace Korvath::Android {
namespace {

using namespace Engine;

/// Its text is "{key=value, ...}", in the order of insertion.
JavaObject NewBundle() {
    // Each bundle has its own entries, kept alive by the methods that share them.
    const auto entries = std::make_shared<OrderedMap<std::string, JavaValue>>();
    // One function serves every put method, because the value is stored with whatever type it came
    // with.
    const auto put = [=](const JavaArguments& arguments) {
        entries->Set(arguments.at(0).As<std::string>(), arguments.at(1));
    };
    const auto get = [=](const JavaArguments& arguments) {
        const auto* value = entries->Find(arguments.at(0).As<std::string>());
        // An unknown key gives null, not an exception.
        return value ? *value : JavaValue();
    };
    const auto toString = [=] {
        const auto entryText = [](const auto& entry) {
            // Boxing lets each value write its own text, so a bundle within a bundle nests: {a=1,
            // b={c=x}}.
            return entry.first + "=" + JavaObject::Box(entry.second).template Call<std::string>("toString");
        };
        return "{" + Text::Join(*entries, ", ", entryText) + "}";
    };
    return JavaObject::Implement(
        "android.os.Bundle",
        {{"putString", put}, {"putBoolean", put}, {"putBundle", put}, {"get", get}, {"toString", toString}});
}

JavaObject NewException(const JavaArguments& arguments) {
    // Starts as an empty array, so asking for the trace before one is set does not give null.
    const auto frames = std::make_shared<JavaValue>(std::vector<JavaObject>());
    return JavaObject::Implement("java.lang.Exception",
                                 {{"getMessage", [message = arguments.at(0)] { return message; }},
                                  {"setStackTrace", [=](const JavaArguments& trace) { *frames = trace.at(0); }},
                                  {"getStackTrace", [=] { return *frames; }}});
}

JavaObject NewStackTraceElement(const JavaArguments& arguments) {
    const auto text = fmt::format("{}.{}({}:{})", arguments.at(0).As<std::string>(), arguments.at(1).As<std::string>(),
                                  arguments.at(2).As<std::string>(), arguments.at(3).As<int>());
    return JavaObject::Implement("java.lang.StackTraceElement", {{"toString", [=] { return text; }}});
}

}  // namespace

void DefineSystemClasses() {
    // The Java virtual machine's own name for a constructor, which is what New looks for on the
    // class.
    JavaVm::DefineClass("android.os.Bundle", {{"<init>", NewBundle}});
    JavaVm::DefineClass("java.lang.Exception", {{"<init>", NewException}});
    JavaVm::DefineClass("java.lang.StackTraceElement", {{"<init>", NewStackTraceElement}});

    const auto configuration = JavaObject::Implement("android.content.res.Configuration");
    const auto resources =
        JavaObject::Implement("android.content.res.Resources", {{"getConfiguration", [=] { return configuration; }}});
    JavaVm::CurrentActivity().SetMethod("getResources", [=] { return resources; });
}

}  // namespace Korvath::Android
