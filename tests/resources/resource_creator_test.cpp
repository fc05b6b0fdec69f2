/*
 * Checks how Detail::ParseJson decodes text in UTF-8, UTF-16 and UTF-32, above all when the text
 * holds malformed sequences. Each case parses a document with the one member "a" and compares its
 * value, as UTF-8, with the expected string.
 */
#include "resources/resource_creator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Korvath::Resources {
namespace {

using namespace std::string_literals;

/// The member "a" of a one-member document whose text is given in UTF-16 code units after a byte-order mark.
std::string ReadWide(const std::u16string& value, bool isBigEndian) {
    std::u16string units = u"{\"a\":\"";
    units.append(value).append(u"\"}");
    std::string bytes = isBigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : units) {
        // Splits the unit by hand, so the result doesn't depend on the host's byte order: 0x00E4
        // becomes 00 E4 in big-endian and E4 00 in little-endian.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes.append(isBigEndian ? std::string{high, low} : std::string{low, high});
    }
    return Detail::ParseJson(AsBytes(bytes))->at("a").get<std::string>();
}

TEST(JsonResources, ABadSequenceReadsAsOneReplacementCharacterInEveryEncoding) {
    // A cut-off sequence gives one replacement character, not one per byte, and must not swallow
    // what follows: E2 82 41 reads as U+FFFD and then "A".
    const std::pair<std::string, std::string> utf8[] = {
        {"\xEF\xBB\xBF{\"a\":\"Spiel\"}", "Spiel"},
        {"{\"a\":\"x\xFFy\"}", "x\uFFFDy"},
        {"{\"a\":\"\xE2\x82\x41\"}", "\uFFFDA"},
        {"{\"a\":\"\xC3\xA4\xF0\x9F\x98\"}", "\u00E4\uFFFD"},
    };
    for (const auto& [text, value] : utf8) {
        EXPECT_EQ(Detail::ParseJson(AsBytes(text))->at("a").get<std::string>(), value) << text;
    }

    // A surrogate without its partner is replaced alone. In D83D D83D DE00 the first unit is bad,
    // yet the second still pairs with the third.
    const std::pair<std::u16string, std::string> utf16[] = {
        {{u'\u00E4', 0xD83D, 0xDE00}, "\u00E4\U0001F600"}, {{0xD83D, u'x'}, "\uFFFDx"}, {{0xDE00, u'x'}, "\uFFFDx"},
        {{0xD83D, 0xD83D, 0xDE00}, "\uFFFD\U0001F600"},    {{u'x', 0xD83D}, "x\uFFFD"},
    };
    for (const auto isBigEndian : {false, true}) {
        for (const auto& [units, value] : utf16) {
            EXPECT_EQ(ReadWide(units, isBigEndian), value) << testing::PrintToString(value);
        }
    }

    // UTF-32, little-endian: a unit past the last character.
    const auto past = "\xFF\xFE\0\0{\0\0\0\"\0\0\0a\0\0\0\"\0\0\0:\0\0\0\"\0\0\0\0\0\x11\0\"\0\0\0}\0\0\0"s;
    // The value's bytes 00 00 11 00 are 0x110000, one above the last code point, 0x10FFFF. The s
    // suffix on the literal keeps its embedded zeros.
    EXPECT_EQ(Detail::ParseJson(AsBytes(past))->at("a").get<std::string>(), "\uFFFD");
}

}  // namespace
}  // namespace Korvath::Resources
