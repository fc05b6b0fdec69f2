/*
 * Turns failed checks into exceptions: those that name an argument throw `ArgumentException`, the
 * one without a name `InvalidOperationException`.
 */
#include "backend/common/ensure.h"

#include "platform/text.h"

namespace Korvath::Backend::Ensure {

std::string NotBlank(std::string_view str, std::string_view argName, CustomMessage msg) {
    // The overload with a name, so blank text counts as an argument error.
    That(!Text::IsBlank(str), argName, msg.value_or("Argument can't be null or empty string."));
    return std::string(str);
}

void That(bool condition, std::string_view msg) {
    if (!condition) {
        throw InvalidOperationException(std::string(msg));
    }
}

void That(bool condition, std::string_view argName, std::string_view msg) {
    if (!condition) {
        throw ArgumentException(std::string(msg), argName);
    }
}

}  // namespace Korvath::Backend::Ensure
