#include "backend/common/validated.h"

#include <unordered_set>

#include <fmt/core.h>

#include "platform/immortal.h"

namespace Korvath::Backend {
namespace {

std::string ListErrors(std::string_view message, const ValidationErrors& errors) {
    auto text = fmt::format("{}\n", message);
    for (const auto& error : errors) {
        text += fmt::format("- {} (prop={},location={})\n", error.ErrorMessage(), error.PropertyName(),
                            error.Location()->ToString());
    }
    return text;
}

}  // namespace

const ErrorLocation& UnknownErrorLocation::Instance() {
    static const Immortal<ErrorLocation> instance(std::make_shared<UnknownErrorLocation>());
    return *instance;
}

ValidationError::ValidationError(std::string_view propertyName, std::string_view errorMessage, ErrorLocation location)
    : _propertyName(Ensure::NotBlank(propertyName, "propertyName")),
      _errorMessage(Ensure::NotBlank(errorMessage, "errorMessage")),
      _location(Ensure::NotNull(std::move(location), "location")) {}

std::size_t ValidationError::GetHashCode() const {
    const std::hash<std::string> hash;
    return (((hash(_propertyName) * 397) ^ hash(_errorMessage)) * 397) ^ std::hash<ErrorLocation>()(_location);
}

ValidationException::ValidationException(std::string_view message, ValidationErrors errors)
    : OrvaneException(ListErrors(message, errors)), _errors(std::move(errors)) {}

ValidationOutcome::ValidationOutcome(const ValidationErrors& errors) {
    Ensure::That(!errors.empty(), "Failed validation result should contains at least 1 error.");
    const auto hash = [](const ValidationError& error) { return error.GetHashCode(); };
    std::unordered_set<ValidationError, decltype(hash)> seen;
    for (const auto& error : errors) {
        if (seen.insert(error).second) {
            _errors.push_back(error);
        }
    }
}

void ValidationOutcome::AppendErrorsTo(ValidationErrors& errors) const {
    errors.insert(errors.end(), _errors.begin(), _errors.end());
}

void ValidationOutcome::ThrowIfFailed() const {
    if (IsFail()) {
        throw ValidationException("Can't get success validation result, because validation is failed.", _errors);
    }
}

}  // namespace Korvath::Backend
