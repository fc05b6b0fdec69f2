/*
 * Gathers calls into Java in a shared list and hands out filtered copies of it, as calls or as
 * text. Appending, reading and clearing take the list's lock, since calls may come from other
 * threads. A separate wait steps the engine until a marker queued on the analytics worker has run.
 */
#include "host/android/support/java_calls.h"

#include "device/sdk/tallyo.h"
#include "engine/support/test_engine.h"
#include "platform/text.h"

namespace Korvath::Testing {

using namespace Engine;

// The handler holds its own share of the store, not `this`, so it needs nothing from this object
// to stay valid.
JavaCalls::JavaCalls()
    : _subscription(JavaVm::Calling().Subscribe([store = _store](const JavaCall& call) {
          const std::lock_guard lock(store->Mutex);
          store->Calls.push_back(call);
      })) {}

std::vector<JavaCall> JavaCalls::Of(std::string_view filter) const {
    const std::lock_guard lock(_store->Mutex);
    auto calls = _store->Calls;
    // A method must match whole, a class only at its end: "Helper" finds the class TallyoHelper
    // but no method "trackHelper".
    std::erase_if(calls,
                  [&](const JavaCall& call) { return call.Method != filter && !call.ClassName.ends_with(filter); });
    return calls;
}

std::vector<std::string> JavaCalls::Texts(std::string_view filter) const {
    std::vector<std::string> texts;
    for (const auto& call : Of(filter)) {
        texts.push_back(call.Method + "(" + Text::Join(call.Arguments, ", ", &JavaValue::ToString) + ")");
    }
    return texts;
}

void JavaCalls::Clear() {
    const std::lock_guard lock(_store->Mutex);
    _store->Calls.clear();
}

void AwaitQueuedAnalytics(TestEngine& engine, std::source_location where) {
    const auto isReached = std::make_shared<std::atomic<bool>>();
    Device::TallyoPluginAndroid::DispatchJni([isReached] { *isReached = true; });
    engine.StepUntil(
        [&] { return isReached->load(); },
        [] { return "the analytics worker to reach a marker queued after the calls, but it never ran the marker"; },
        where);
}

}  // namespace Korvath::Testing
