#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/errors.h"

namespace Korvath::Backend {

/// The base of every failure that the backend defines.
class OrvaneException : public Exception {
public:
    using Exception::Exception;
    OrvaneException() : Exception("Exception of type 'OrvaneException' was thrown.") {}

    [[nodiscard]] std::string_view TypeName() const override { return "OrvaneException"; }
};

/// Replaces the default message of a check.
using CustomMessage = std::optional<std::string_view>;

// The checks at the top of constructors and operations.
namespace Ensure {

/// Hands a pointer or function back, or throws `ArgumentNullException`.
template <typename T>
T NotNull(T value, std::string_view argName, CustomMessage msg = {}) {
    if (!value) {
        throw ArgumentNullException(std::string(msg.value_or("Argument can't be null.")), argName);
    }
    return value;
}

/// Hands the text back, or throws `ArgumentException` if it is empty or only white space.
std::string NotBlank(std::string_view str, std::string_view argName, CustomMessage msg = {});

/// Throws `InvalidOperationException`.
void That(bool condition, std::string_view msg);
/// Throws `ArgumentException`.
void That(bool condition, std::string_view argName, std::string_view msg);

}  // namespace Ensure
}  // namespace Korvath::Backend
