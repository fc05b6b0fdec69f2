/*
 * Turns boxed values into text and text into numbers. Apart from refusing an exponent, the parsers
 * only rewrite their input and leave the verdict to `Numbers::TryParseFloat`.
 */
#include "bindings/boxed_value.h"

#include <vector>

#include "platform/composite_format.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Bindings {

void ThrowInvalidCast() {
    throw InvalidCastException("Specified cast is not valid.");
}

std::string ToText(const Boxed& value) {
    // `int` and `float` land in the generic lambda; for the other kinds the overload with the
    // exact type wins.
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](bool flag) { return std::string(flag ? "True" : "False"); },
                          [](const std::string& text) { return text; },
                          [](auto number) { return Numbers::ToText(number); },
                      },
                      value);
}

std::string FormatBoxed(std::string_view pattern, std::span<const Boxed> values) {
    // None still yields an argument, so the values after it keep their pattern indexes.
    const Overloaded toArgument{
        [](std::monostate) { return Text::FormatArgument(); },
        [](const auto& value) { return Text::FormatArgument(value); },
    };
    std::vector<Text::FormatArgument> arguments;
    arguments.reserve(values.size());
    for (const auto& value : values) {
        arguments.push_back(std::visit(toArgument, value));
    }
    return Text::FormatAll(pattern, arguments);
}

std::optional<float> TryParseGroupedFloat(std::string_view text) {
    // A failed search is cut to the text's length, so text without a digit or point passes through
    // unchanged.
    const auto firstDigit = std::min(text.find_first_of("0123456789."), text.size());
    const auto wholeEnd = std::min(text.find_first_not_of("0123456789,", firstDigit), text.size());
    // "-1,234.5" splits into "-", "1,234" and ".5" and becomes "-1234.5". Commas outside the
    // middle part stay in.
    auto digits = std::string(text.substr(0, firstDigit));
    digits += Text::Replace(text.substr(firstDigit, wholeEnd - firstDigit), ",", "");
    digits += text.substr(wholeEnd);
    return Numbers::TryParseFloat(digits);
}

std::optional<float> TryParsePlainNumber(std::string_view text) {
    text = Text::Trim(text);
    if (text.find_first_of("eE") != std::string_view::npos) {
        return std::nullopt;
    }
    // Moves a trailing sign to the front: "5-" becomes "-5".
    if (text.ends_with('-') || text.ends_with('+')) {
        return TryParseGroupedFloat(text.back() + std::string(text.substr(0, text.size() - 1)));
    }
    return TryParseGroupedFloat(text);
}

}  // namespace Korvath::Bindings
