/*
 * Checks number formatting, parsing and rounding, and text handling in UTF-8, mostly through
 * tables of input and expected output. Formatting follows .NET patterns, and patterns in
 * Text::Format pass numbers through the current marks for groups and decimals. Those marks are
 * shared state, so a test that changes them must put them back.
 */
#include "platform/text.h"

#include <tuple>

#include <gtest/gtest.h>

#include "platform/composite_format.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace Korvath {
namespace {

TEST(Numbers, AreWrittenByTheirFormat) {
    using Numbers::ToText;
    // By default 0.1 + 0.2 gives 0.3, and its full digits only with R. -0.04 loses its sign once
    // it rounds to zero, 0.03125 and 0.5 round their half away from zero, and X shows -1 as its 32
    // bits.
    const std::pair<std::string, std::string_view> cases[] = {
        {ToText(0.1f), "0.1"},
        {ToText(1234567.0f), "1234567"},
        {ToText(1e7f), "1E+07"},
        {ToText(0.0001), "0.0001"},
        {ToText(-0.000015), "-1.5E-05"},
        {ToText(0.1 + 0.2), "0.3"},
        {ToText(0.1 + 0.2, "R"), "0.30000000000000004"},
        {ToText(0.03125, "F4"), "0.0313"},
        {ToText(-0.04, "0.0"), "0.0"},
        {ToText(99.96f, "0.0"), "100.0"},
        {ToText(0.5, "0"), "1"},
        {ToText(2.5f, "0.##"), "2.5"},
        {ToText(0.256f, "0%"), "26%"},
        {ToText(1234567, "N0"), "1,234,567"},
        {ToText(-1234.5, "#,##0.00"), "-1,234.50"},
        {ToText(3, "+0;-0;0"), "+3"},
        {ToText(-3, "+0;-0;0"), "-3"},
        {ToText(0, "+0;-0;0"), "0"},
        {ToText(7, "00"), "07"},
        {ToText(-1, "X"), "FFFFFFFF"},
        {ToText(255, "x8"), "000000ff"},
        {ToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST(Numbers, ReadOnlyWholeNumbers) {
    EXPECT_EQ(Numbers::TryParseInt(" +12 "), 12);
    EXPECT_EQ(Numbers::TryParseDouble("-.5e1"), -5);
    EXPECT_EQ(Numbers::TryParseFloat("1e-60"), 0);
    // Spaces around a number and a leading plus are accepted above, but not a decimal comma, a
    // second sign, hex, a named infinity or a second number.
    for (const auto* bad : {"", "1,5", "+-1", "inf", "0x10", "1 2"}) {
        EXPECT_FALSE(Numbers::TryParseDouble(bad)) << bad;
    }
    EXPECT_THROW((void)Numbers::ParseInt("2147483648"), OverflowException);
    EXPECT_THROW((void)Numbers::ParseInt("1.0"), FormatException);
}

TEST(Numbers, SaturateWhereACastWouldBeUndefined) {
    EXPECT_EQ(Numbers::Saturate(3e9f), std::numeric_limits<int>::max());
    EXPECT_EQ(Numbers::Saturate(-1.9), -1);
    // NaN has no nearest integer and becomes 0. Other values lose their fraction toward zero and
    // stop at the limits of the target type.
    EXPECT_EQ(Numbers::Saturate(std::nanf("")), 0);
    EXPECT_EQ(Numbers::Saturate<std::int64_t>(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Numbers::Saturate<std::uint8_t>(300.0f), 255);
}

TEST(Numbers, RoundHalvesEitherToEvenOrAwayFromZero) {
    // Each row holds the value, then its rounding with halves to even and with halves away from
    // zero. The halves are exact in float too, so the float overload must agree.
    const std::tuple<double, double, double> cases[] = {
        {0.5, 0, 1}, {1.5, 2, 2}, {2.5, 2, 3}, {-2.5, -2, -3}, {-0.4, -0.0, -0.0}, {2.6, 3, 3},
    };
    for (const auto& [value, even, away] : cases) {
        EXPECT_EQ(Numbers::RoundHalfToEven(value), even) << value;
        EXPECT_EQ(Numbers::RoundHalfAway(value), away) << value;
        EXPECT_EQ(Numbers::RoundHalfToEven(static_cast<float>(value)), static_cast<float>(even)) << value;
    }
}

TEST(Text, PatternsAlignFormatAndEscape) {
    // Doubled braces stand for single ones. 2.25 becomes 2.3, set right in 5 places; a negative
    // width sets left. щит gets one space, so width 4 counts its 3 letters, not its 6 bytes.
    EXPECT_EQ(Text::Format("{{{1,5:0.0}|{0,-4}|{2}}}", "щит", 2.25f, true), "{  2.3|щит |True}");
    for (const auto* bad : {"{1}", "{0", "}", "{}", "{0,99999999}"}) {
        EXPECT_THROW((void)Text::Format(bad, 1), FormatException) << bad;
    }
}

TEST(Text, PatternsMarkNumbersAsTheLanguageDoesAndLeaveTextAlone) {
    Text::SetNumberMarks({.Group = "\u00a0", .Decimal = ","});
    EXPECT_EQ(
        Text::Format("{0:N0} · {1:N1} · {2:0.0#} · {3:+#,##0;-#,##0;0} · {4}", 2200, 12345.5, 0.25f, -4000, "1,5."),
        "2\u00a0200 · 12\u00a0345,5 · 0,25 · -4\u00a0000 · 1,5.");
    EXPECT_EQ(Text::Format("{0}", 1.5f), "1,5");
    // Goes back to the default marks; otherwise later tests would print decimal commas.
    Text::SetNumberMarks({});
    EXPECT_EQ(Text::Format("{0:N0} {1}", 2200, 1.5f), "2,200 1.5");
}

TEST(Text, KnowsCyrillicAndUnicodeSpace) {
    // Ё lies outside the run from А to Я and needs its own mapping; the stray byte FF must pass
    // through unchanged.
    EXPECT_EQ(Text::ToUpper("Ёж ok\xFF"), "ЁЖ OK\xFF");
    EXPECT_EQ(Text::ToLower("РОБОТ"), "робот");
    EXPECT_EQ(Text::Trim("\u00A0 а б\u2003\n"), "а б");
    EXPECT_TRUE(Text::IsBlank(" \t"));
}

// E2 82 before a letter is a true start and gives one mark. ED A0 80 would be a surrogate: A0
// cannot follow ED, so each byte stands alone and gives three. The split literals keep the b, c
// and d from being read as further hex digits of an escape.
TEST(Text, EachBadSequenceBecomesOneReplacementCharacter) {
    // A bad sequence is the longest start of a well-formed one, or else a single byte.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\xE2\x82\x41", "\uFFFDA"},
        {"\xE2\x82", "\uFFFD"},
        {"\xE2\x82\xAC\xE2", "\u20AC\uFFFD"},
        {"\xF0\x9F\x98!\xF0\x9F\x98\x80", "\uFFFD!\U0001F600"},
        {"\x80\xBF", "\uFFFD\uFFFD"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},
        {"\xC2\x41", "\uFFFDA"},
        {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"\xED\x9F\xBF", "\uD7FF"},
        {"\xF4\x8F\xBF\xBF", "\U0010FFFF"},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF5\xFE\xFF", "\uFFFD\uFFFD\uFFFD"},
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"\xEF\xBF\xBD", "\uFFFD"},
    };
    for (const auto& [text, valid] : cases) {
        const auto mended = Text::ToValidUtf8(text);
        EXPECT_EQ(mended, valid) << testing::PrintToString(std::string(text));
        EXPECT_EQ(Text::CountCodePoints(text), Text::CountCodePoints(valid))
            << testing::PrintToString(std::string(text));
        // The replacement character is itself well formed, so a second pass must change nothing.
        EXPECT_EQ(Text::ToValidUtf8(mended), mended);
    }
}

TEST(Text, PlainTextsMapAsAnyOther) {
    // The characters @ [ ` { are the direct neighbours of A to Z and a to z, where a range one too
    // wide would show.
    for (const std::string plain : {"", " ", "Robot-7 ID_z", "\t\vAz@[`{\r\n", "\x7F~ "}) {
        // The same letters with one more beyond the plain range take the general path.
        const auto wide = plain + "\u00E9";
        EXPECT_EQ(Text::ToLower(plain) + "\u00E9", Text::ToLower(wide)) << plain;
        EXPECT_EQ(Text::ToUpper(plain) + "\u00C9", Text::ToUpper(wide)) << plain;
        EXPECT_EQ(Text::ToValidUtf8(plain), plain);
        EXPECT_EQ(std::string(Text::Trim("\u00A0" + plain + "\u00A0")), std::string(Text::Trim(plain))) << plain;
        for (const auto& text : {plain, plain + "\u2003", "\u00A0" + plain, "\x01" + plain}) {
            EXPECT_EQ(Text::IsBlank(text), Text::Trim(text).empty()) << text;
        }
    }
    EXPECT_EQ(Text::ToLower("Robot-7 ID_z"), "robot-7 id_z");
    EXPECT_EQ(Text::Trim(" \t id \r\n"), "id");
    EXPECT_TRUE(Text::Trim("  \f ").empty());
}

}  // namespace
}  // namespace Korvath
