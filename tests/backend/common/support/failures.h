#pragma once

#include <string>

#include "platform/errors.h"

namespace Korvath::Testing {

/// The message of the `Error` that the action throws. Other failures pass.
template <typename Error = Exception, typename Action>
[[nodiscard]] std::string FailureOf(Action action) {
    try {
        static_cast<void>(action());
    } catch (const Error& error) {
        return error.what();
    }
    return "(no failure)";
}

}  // namespace Korvath::Testing
