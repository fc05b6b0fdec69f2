#include "platform/errors.h"

#include <fmt/core.h>

namespace Korvath {

std::string MessageOf(const std::exception_ptr& error) {
    const auto* known = ErrorAs<std::exception>(error);
    return known ? known->what() : "Unknown error";
}

std::string Describe(const std::exception_ptr& error) {
    const auto* own = ErrorAs<Exception>(error);
    if (!own) {
        return "Exception: " + MessageOf(error);
    }

    auto text = fmt::format("{}: {}", own->TypeName(), own->what());
    if (const auto* argument = dynamic_cast<const ArgumentException*>(own);
        argument && !argument->ParamName().empty()) {
        text += fmt::format(" (parameter '{}')", argument->ParamName());
    }
    if (const auto* aggregate = dynamic_cast<const AggregateException*>(own)) {
        for (const auto& cause : aggregate->InnerExceptions()) {
            text += " ---> " + Describe(cause);
        }
    } else if (own->InnerException()) {
        text += " ---> " + Describe(own->InnerException());
    }
    return text;
}

}  // namespace Korvath
