/*
 * Maps case, trims, splits, replaces and mends UTF-8 text without consulting a locale.
 * `TakeCodePoint` is the one decoder: the paths for text beyond ASCII call it in a loop, and it
 * shortens the view it is given until nothing is left. Several functions ask `IsAscii` first and
 * then take a plain path over bytes. No state is shared, and `Trim` returns a view into its
 * argument's characters, which must outlive the result.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <utf8proc.h>

#include "platform/errors.h"

namespace Korvath::Text {
namespace {

bool IsWhiteSpace(char32_t codePoint) {
    // Spelled out below 0x100, since the Unicode category of tab, line feed and U+0085 is control,
    // not separator.
    if (codePoint < 0x100) {
        return codePoint == ' ' || (codePoint >= '\t' && codePoint <= '\r') || codePoint == 0x85 || codePoint == 0xA0;
    }
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

/// Most texts are identifiers and keys, and the plain form of the common cases takes them at a fraction of the cost.
/// Eight bytes at a time, since a player's texts run to a megabyte.
bool IsAscii(std::string_view text) {
    constexpr std::uint64_t HighBits = 0x8080808080808080;
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + sizeof(seen) <= text.size(); at += sizeof(seen)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof(word));
        // The words are only OR-ed together, so one byte of 0x80 or more leaves its top bit set,
        // whatever the byte order. Of 11 bytes, one word is read here and 3 bytes by the loop
        // below.
        seen |= word;
    }
    for (; at < text.size(); ++at) {
        seen |= static_cast<unsigned char>(text[at]);
    }
    return (seen & HighBits) == 0;
}

bool IsAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `mapAscii` must agree with `map` below 0x80, because the rest of the text decides which of them
// handles an ASCII letter.
template <typename MapAscii>
std::string MapCase(std::string_view text, utf8proc_int32_t (*map)(utf8proc_int32_t), MapAscii mapAscii) {
    if (IsAscii(text)) {
        std::string mapped(text);
        std::ranges::transform(mapped, mapped.begin(), mapAscii);
        return mapped;
    }
    std::string mapped;
    mapped.reserve(text.size());
    while (!text.empty()) {
        const char* start = text.data();
        const auto codePoint = TakeCodePoint(text);
        // Bad bytes and a genuine U+FFFD both come back as this value. Copying the bytes that were
        // consumed keeps either unchanged.
        if (codePoint == ReplacementCharacter) {
            mapped.append(start, text.data());
        } else {
            AppendCodePoint(mapped, static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(codePoint))));
        }
    }
    return mapped;
}

}  // namespace

std::string ToLower(std::string_view text) {
    return MapCase(text, utf8proc_tolower, [](char c) { return AsciiLower(c); });
}

std::string ToUpper(std::string_view text) {
    return MapCase(text, utf8proc_toupper, [](char c) { return AsciiUpper(c); });
}

bool EqualsIgnoreCase(std::string_view left, std::string_view right) {
    // Equal bytes settle it without the two copies that `ToUpper` makes.
    return left == right || ToUpper(left) == ToUpper(right);
}

bool IsBlank(std::string_view text) {
    // One that begins with a plain letter, as ids and keys do, is not blank whatever follows.
    const auto first = text.empty() ? '\0' : text.front();
    if (static_cast<unsigned char>(first) > ' ' && static_cast<unsigned char>(first) < 0x80) {
        return false;
    }
    return Trim(text).empty();
}

std::string_view Trim(std::string_view text) {
    if (IsAscii(text)) {
        const auto first = std::ranges::find_if_not(text, IsAsciiWhiteSpace);
        const auto last = std::find_if_not(text.rbegin(), text.rend(), IsAsciiWhiteSpace).base();
        // In a text of nothing but white space, `first` is the end and `last` the beginning, so
        // the test fails and an empty view at the end is returned.
        return first < last ? std::string_view(first, last) : text.substr(text.size());
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    while (!text.empty()) {
        const char* start = text.data();
        if (!IsWhiteSpace(TakeCodePoint(text))) {
            // `begin` is set once, while `end` moves with each code point that is not white space,
            // so white space between words stays. A bad byte counts as text, since U+FFFD is no
            // separator.
            begin = begin ? begin : start;
            end = text.data();
        }
    }
    return begin ? std::string_view(begin, end) : text;
}

std::vector<std::string> Split(std::string_view text, char separator, SplitOptions options) {
    std::vector<std::string> pieces;
    while (true) {
        const auto end = text.find(separator);
        // With `KeepEmpty`, "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
        // With `RemoveEmpty` they give "a" and "b", and no pieces.
        if (const auto piece = text.substr(0, end); !piece.empty() || options == SplitOptions::KeepEmpty) {
            pieces.emplace_back(piece);
        }
        if (end == text.npos) {
            return pieces;
        }
        text.remove_prefix(end + 1);
    }
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at 0 each time and take nothing off the text, so the loop
    // would never end.
    if (from.empty()) {
        throw ArgumentException("The text to replace is empty.", "from");
    }
    std::string replaced;
    // The search goes on behind each match, so matches do not overlap and inserted text is not
    // searched again: "aa" to "a" turns "aaaa" into "aa".
    for (auto found = text.find(from); found != text.npos; found = text.find(from)) {
        replaced.append(text.substr(0, found)).append(to);
        text.remove_prefix(found + from.size());
    }
    return replaced.append(text);
}

char32_t TakeCodePoint(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    int trail = 0;
    char32_t codePoint = lead;
    // The range of the first trailing byte, narrowed where a lead would otherwise allow an overlong form, a surrogate
    // or a number past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        codePoint = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        codePoint = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else if (lead >= 0x80) {
        // A stray trailing byte, 0xC0, 0xC1 and anything from 0xF5 up start no sequence, and cost
        // one byte each.
        text.remove_prefix(1);
        return ReplacementCharacter;
    }
    // A bad sequence ends before the first byte that cannot continue it, so that it costs one replacement.
    std::size_t length = 1;
    // The narrowed range applies to the first trailing byte only, so the step widens it again. E2
    // 82 AC builds up as 0x2, 0x82 and 0x20AC.
    for (; length <= static_cast<std::size_t>(trail) && length < text.size(); ++length, low = 0x80, high = 0xBF) {
        const auto next = static_cast<unsigned char>(text[length]);
        if (next < low || next > high) {
            break;
        }
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    text.remove_prefix(length);
    // ASCII has no trailing bytes and passes with a length of 1. A text cut off after E2 82 stops
    // at 2 where 3 are needed.
    return length == static_cast<std::size_t>(trail) + 1 ? codePoint : ReplacementCharacter;
}

void AppendCodePoint(std::string& text, char32_t codePoint) {
    // Four bytes hold the longest form. A number past U+10FFFF is encoded as nothing.
    utf8proc_uint8_t bytes[4];
    const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(codePoint), bytes);
    text.append(reinterpret_cast<const char*>(bytes), length);
}

int CountCodePoints(std::string_view text) {
    int count = 0;
    for (; !text.empty(); ++count) {
        TakeCodePoint(text);
    }
    return count;
}

std::string ToValidUtf8(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    std::string valid;
    // Only a first estimate: a lone bad byte grows to the three bytes of U+FFFD.
    valid.reserve(text.size());
    while (!text.empty()) {
        AppendCodePoint(valid, TakeCodePoint(text));
    }
    return valid;
}

}  // namespace Korvath::Text
