/*
 * Sends failures to the subscribers of one process-wide event, or to stderr when it has none,
 * after dropping cancellations.
 */
#include "platform/unhandled.h"

#include <cstdio>

#include "platform/errors.h"
#include "platform/immortal.h"

namespace Korvath {

Event<const std::exception_ptr&>& UnhandledErrors() {
    // Built on the first call, so a report made during static initialization finds it ready.
    static Immortal<Event<const std::exception_ptr&>> errors;
    return *errors;
}

void ReportUnhandled(const std::exception_ptr& error) noexcept {
    if (ErrorAs<OperationCanceledException>(error)) {
        return;
    }
    if (UnhandledErrors().HasSubscribers()) {
        UnhandledErrors().Raise(error);
    } else {
        std::fprintf(stderr, "Unhandled %s\n", Describe(error).c_str());
    }
}

}  // namespace Korvath
