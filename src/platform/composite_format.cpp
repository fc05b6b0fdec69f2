/*
 * Fills patterns with arguments at run time. `FormatAll` copies plain text and hands the inside of
 * each pair of braces to `FillItem`, which picks the argument, converts it and pads it. Numbers
 * pass through `WithMarks`, which reads the marks last set by `SetNumberMarks`.
 */
#include "platform/composite_format.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Text {
namespace {

constexpr int MaxWidth = 10'000;

NumberMarks& Marks() {
    static NumberMarks marks;
    return marks;
}

/// Numbers are written with "," and "."; the player's language may mark them otherwise.
std::string WithMarks(std::string number) {
    const auto& marks = Marks();
    if (marks == NumberMarks()) {
        return number;
    }
    std::string text;
    for (const char c : number) {
        // One pass over the characters lets the two marks trade places: with "." for groups and
        // "," for decimals, "2,200.5" becomes "2.200,5".
        text += c == ',' ? marks.Group : c == '.' ? marks.Decimal : std::string(1, c);
    }
    return text;
}

/// Cuts `text` at the first `mark` and returns what followed it.
std::optional<std::string_view> CutAt(std::string_view& text, char mark) {
    const auto at = text.find(mark);
    if (at == text.npos) {
        return std::nullopt;
    }
    return std::exchange(text, text.substr(0, at)).substr(at + 1);
}

std::optional<std::string> FillItem(std::string_view item, std::span<const FormatArgument> arguments) {
    // The format is cut off first, so a comma after the colon belongs to it. "0,-8:0.0" gives the
    // format "0.0", then the width "-8", and leaves the index "0".
    const auto format = CutAt(item, ':').value_or("");
    const auto width = Numbers::TryParseInt(CutAt(item, ',').value_or("0"));
    const auto index = Numbers::TryParseInt(item);
    if (!index || *index < 0 || *index >= std::ssize(arguments) || !width || *width < -MaxWidth || *width > MaxWidth) {
        return std::nullopt;
    }

    const auto text = std::visit(Overloaded{[](std::string_view value) { return std::string(value); },
                                            [](bool value) { return std::string(value ? "True" : "False"); },
                                            [&](auto number) { return WithMarks(Numbers::ToText(number, format)); }},
                                 arguments[*index]);
    // The width counts code points, not bytes, so accented letters still line up. Text longer than
    // the width is kept whole.
    const std::string padding(std::max(std::abs(*width) - CountCodePoints(text), 0), ' ');
    // A negative width aligns to the left: "abc" at -5 gets two spaces after it, at 5 two before
    // it.
    return *width < 0 ? text + padding : padding + text;
}

}  // namespace

void SetNumberMarks(NumberMarks marks) {
    Marks() = std::move(marks);
}

const NumberMarks& GetNumberMarks() {
    return Marks();
}

std::string FormatAll(std::string_view pattern, std::span<const FormatArgument> arguments) {
    std::string text;
    for (auto rest = pattern; !rest.empty();) {
        // Doubled braces are tested before single ones, so "{{0}}" prints "{0}" and fills nothing.
        const bool isEscape = rest.starts_with("{{") || rest.starts_with("}}");
        if (isEscape || (rest[0] != '{' && rest[0] != '}')) {
            text += rest[0];
            rest.remove_prefix(isEscape ? 2 : 1);
            continue;
        }
        // An `end` of 0 means a "}" that nothing opened, and `npos` a "{" that is never closed.
        const auto end = rest.find('}');
        const auto item = end == 0 || end == rest.npos ? std::nullopt : FillItem(rest.substr(1, end - 1), arguments);
        if (!item) {
            throw FormatException(fmt::format("The pattern '{}' does not fit its arguments.", pattern));
        }
        text += *item;
        rest.remove_prefix(end + 1);
    }
    return text;
}

}  // namespace Korvath::Text
