#pragma once

#include <source_location>

#include "engine/java/java_vm.h"

namespace Korvath::Testing {

class TestEngine;

/// Collects the calls into Java that any thread makes while the running engine lasts. They can be read after its end.
class JavaCalls {
public:
    JavaCalls();

    /// Oldest first. `filter` is a method's name, or the end of a class name: "trackEvent", "TallyoHelper".
    [[nodiscard]] std::vector<Engine::JavaCall> Of(std::string_view filter) const;
    /// The same as texts: "trackEvent(app/quit, {})".
    [[nodiscard]] std::vector<std::string> Texts(std::string_view filter) const;
    void Clear();

private:
    struct Store {
        std::mutex Mutex;
        std::vector<Engine::JavaCall> Calls;
    };

    std::shared_ptr<Store> _store = std::make_shared<Store>();
    Subscription _subscription;
};

/// Steps the engine until the analytics worker has made every call queued before this one. It makes them in order, so
/// a flush that arrives tells nothing: it may be an earlier one, with later events still on their way.
void AwaitQueuedAnalytics(TestEngine& engine, std::source_location where = std::source_location::current());

}  // namespace Korvath::Testing
