#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text, the same in every locale. Bytes that are not UTF-8 pass through unchanged unless noted.
namespace Korvath::Text {

[[nodiscard]] std::string ToLower(std::string_view text);
[[nodiscard]] std::string ToUpper(std::string_view text);
[[nodiscard]] bool EqualsIgnoreCase(std::string_view left, std::string_view right);

/// Empty, or nothing but white space.
[[nodiscard]] bool IsBlank(std::string_view text);
[[nodiscard]] std::string_view Trim(std::string_view text);

enum class SplitOptions { KeepEmpty, RemoveEmpty };
[[nodiscard]] std::vector<std::string> Split(std::string_view text, char separator,
                                             SplitOptions options = SplitOptions::KeepEmpty);
[[nodiscard]] std::string Replace(std::string_view text, std::string_view from, std::string_view to);

/// Joins the texts that `toText` gives for the items.
template <typename Range, typename ToText = std::identity>
[[nodiscard]] std::string Join(const Range& items, std::string_view separator, ToText toText = {}) {
    std::string text;
    std::string_view before;
    for (const auto& item : items) {
        text += before;
        text += std::invoke(toText, item);
        before = separator;
    }
    return text;
}

inline constexpr char32_t ReplacementCharacter = U'\uFFFD';

/// Takes the first code point off a text that is not empty. A bad sequence reads as one `ReplacementCharacter`: the
/// longest start of a well-formed sequence there, or else one byte, so E2 82 41 reads as U+FFFD and then "A". Every
/// mending of text, the wire's and the digests' of personal data alike, follows this one rule.
char32_t TakeCodePoint(std::string_view& text);
void AppendCodePoint(std::string& text, char32_t codePoint);
/// A bad sequence counts as one.
[[nodiscard]] int CountCodePoints(std::string_view text);
/// The text with every bad sequence replaced by `ReplacementCharacter`.
[[nodiscard]] std::string ToValidUtf8(std::string_view text);

/// Lets an unordered container of strings be searched by a view, together with `std::equal_to<>`.
struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
};

}  // namespace Korvath::Text
