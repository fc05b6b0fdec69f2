/*
 * Converts text to numbers and back without consulting a locale. Reading goes through Read, whose
 * error code TryParse turns into an empty optional and Parse into an exception. Writing mostly
 * goes through Decimal: the value becomes digits with a point position, the format string selects
 * a writer, and that writer rounds the digits before laying them out. Rounding can move the point
 * and clear the sign, so both are read only afterwards. Hexadecimal, infinities and NaN bypass
 * Decimal.
 */
#include "platform/numbers.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include <fmt/core.h>

#include "platform/errors.h"
#include "platform/text.h"

namespace Korvath::Numbers {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <typename T>
std::errc Read(std::string_view text, T& value) {
    text = Text::Trim(text);
    const bool isNegative = text.starts_with('-');
    const auto magnitude = text.substr(isNegative || text.starts_with('+') ? 1 : 0);
    if constexpr (std::floating_point<T>) {
        // These are the names WriteReal writes, so its output can be read back. They match in this
        // exact case only, and NaN takes no sign.
        if (text == "NaN" || magnitude == "Infinity") {
            const T infinity = std::numeric_limits<T>::infinity();
            value = text == "NaN" ? std::numeric_limits<T>::quiet_NaN() : (isNegative ? -infinity : infinity);
            return {};
        }
    }
    // std::from_chars would accept "inf" and "nan" for real types, and the minus left in "+-5"
    // once the plus is cut off. Demanding a digit or a point here refuses these and empty text.
    if (magnitude.empty() || !(IsDigit(magnitude[0]) || magnitude[0] == '.')) {
        return std::errc::invalid_argument;
    }

    // std::from_chars takes a leading minus but no plus, so only the plus is left out.
    const auto number = isNegative ? text : magnitude;
    const auto [end, error] = std::from_chars(number.begin(), number.end(), value);
    // The whole text must be used up, and this is tested before the range: for an int,
    // "3000000000" is out of range but "3000000000x" is invalid.
    if (end != number.end()) {
        return std::errc::invalid_argument;
    }
    if constexpr (std::floating_point<T>) {
        // Too small for the type is zero, not an overflow.
        if (long double wide = 0; error == std::errc::result_out_of_range &&
                                  std::from_chars(number.begin(), number.end(), wide).ec == std::errc() &&
                                  std::abs(wide) < 1) {
            // The error is the same for "1e60" and "1e-60" read as a float. Only the second is
            // below 1 as a long double, and the cast makes it 0.
            value = static_cast<T>(wide);
            return {};
        }
    }
    return error;
}

template <typename T>
std::optional<T> TryParse(std::string_view text) {
    T value{};
    return Read(text, value) == std::errc() ? std::optional(value) : std::nullopt;
}

template <typename T>
T Parse(std::string_view text) {
    T value{};
    const auto error = Read(text, value);
    if (error == std::errc::result_out_of_range) {
        throw OverflowException(fmt::format("The number '{}' is too large or too small.", text));
    }
    if (error != std::errc()) {
        throw FormatException(fmt::format("The text '{}' is not a number.", text));
    }
    return value;
}

/// A number as decimal digits: 0.`Digits` × 10^`Point`, without trailing zeros. Zero has no digits.
struct Decimal {
    bool IsNegative = false;
    std::string Digits;
    int Point = 0;

    // The sign is cut from the text because the lowest 64-bit value cannot be negated. Rounding to
    // the full length only strips zeros: 1200 becomes Digits "12" with Point 4.
    static Decimal Of(std::int64_t value) {
        Decimal number{value < 0, std::to_string(value).substr(value < 0 ? 1 : 0)};
        number.Point = number.Count();
        number.RoundTo(number.Count());
        return number;
    }

    // Needs a finite value. Scientific form has one digit before its point, so Point is the
    // exponent plus one: 1234.5 at precision 7 is "1.234500e+03", which gives Digits "12345" and
    // Point 4.
    static Decimal Of(double value, int precision) {
        const auto text = fmt::format("{:.{}e}", std::abs(value), precision - 1);
        const auto exponent = text.find('e');
        Decimal number{value < 0, text.substr(0, exponent), ParseInt(text.substr(exponent + 1)) + 1};
        std::erase(number.Digits, '.');
        number.RoundTo(precision);
        return number;
    }

    [[nodiscard]] int Count() const { return static_cast<int>(Digits.size()); }
    [[nodiscard]] bool IsZero() const { return Digits.empty(); }
    // Places outside the stored digits read as '0', which supplies both the stripped zeros and the
    // padding on either side.
    [[nodiscard]] char At(int index) const { return index >= 0 && index < Count() ? Digits[index] : '0'; }
    [[nodiscard]] std::string_view Sign() const { return IsNegative ? "-" : ""; }

    // Keeps the first `count` digits, rounding half away from zero. A negative count leaves zero,
    // and zero resets the sign and Point, so -0.001 with "F2" gives "0.00".
    void RoundTo(int count) {
        const bool roundsUp = At(count) >= '5';
        Digits.resize(std::clamp(count, 0, Count()));
        // Nines would carry, so they are dropped before the digit in front is raised: "1996" cut
        // to 3 digits goes from "199" to "1" to "2". Point stays, and the dropped places read as
        // zeros.
        Digits.erase(Digits.find_last_not_of(roundsUp ? '9' : '0') + 1);
        // The carry ran past the first digit: 0.996 cut to 2 digits becomes Digits "1" with Point
        // 1, which is 1.
        if (roundsUp && Digits.empty()) {
            Digits = "1";
            ++Point;
        } else if (roundsUp) {
            ++Digits.back();
        } else if (IsZero()) {
            *this = {};
        }
    }
};

// MinWhole pads with zeros on the left, and at 0 it omits the zero before the point. Between
// MinDecimals and MaxDecimals, trailing zeros are not written.
struct Layout {
    int MinWhole = 1;
    int MinDecimals = 0;
    int MaxDecimals = 0;
    bool IsGrouped = false;
};

/// Rounds the number to the layout and writes it without its sign.
std::string WriteMagnitude(Decimal& number, const Layout& layout) {
    // Must come before Point is used below: 9.96 with one decimal becomes Digits "1" with Point 2,
    // so two whole digits are written instead of one.
    number.RoundTo(number.Point + layout.MaxDecimals);
    std::string text;
    for (int place = std::max(number.Point, layout.MinWhole); place > 0; --place) {
        text += number.At(number.Point - place);
        // `place` counts the whole digits from this one to the point. A comma follows when a
        // multiple of three remains, as after the 1 of 1234, where `place` is 4.
        if (layout.IsGrouped && place > 1 && place % 3 == 1) {
            text += ',';
        }
    }
    const int decimals = std::max(number.Count() - number.Point, layout.MinDecimals);
    text += decimals > 0 ? "." : "";
    for (int place = 0; place < decimals; ++place) {
        text += number.At(number.Point + place);
    }
    return text;
}

// The magnitude is written in its own statement because rounding may clear the sign that the next
// one reads.
std::string WriteFixed(Decimal number, const Layout& layout) {
    const auto magnitude = WriteMagnitude(number, layout);
    return fmt::format("{}{}", number.Sign(), magnitude);
}

std::string WriteGeneral(Decimal number, int precision) {
    number.RoundTo(precision);
    const int exponent = number.Point - 1;
    // At exponent -4, Point is -3, so `precision` digits need at most precision + 3 decimals and
    // the limit here cuts none. Zero has exponent -1 and also lands here.
    if (exponent > -5 && exponent < precision) {
        return WriteFixed(number, {.MaxDecimals = precision + 5});
    }
    number.Point = 1;
    return fmt::format("{}E{:+03}", WriteFixed(number, {.MaxDecimals = precision}), exponent);
}

// Replaces the span from the first to the last placeholder with the number and keeps the text
// around it. The caller's number is left rounded, which WritePicture relies on.
std::string WriteSection(Decimal& number, std::string_view picture) {
    const auto first = std::min(picture.find_first_of("0#"), picture.size());
    // A point right before the first placeholder belongs to the digits: ".00" writes 0.5 as ".50".
    const auto start = first > 0 && first < picture.size() && picture[first - 1] == '.' ? first - 1 : first;
    // Without a placeholder, find_last_of gives npos and adding 1 wraps to 0, so `digits` is empty
    // and the picture is plain text.
    const auto end = std::max(picture.find_last_of("0#") + 1, start);
    const auto digits = picture.substr(start, end - start);
    const auto whole = digits.substr(0, digits.find('.'));
    const auto decimals = digits.substr(std::min(whole.size() + 1, digits.size()));
    // Whole digits are required from the first '0' on, commas not counted: 1 for "#,##0" and 4 for
    // "0,000".
    const auto padded = whole.substr(std::min(whole.find('0'), whole.size()));

    number.Point += picture.find('%') != picture.npos && !number.IsZero() ? 2 : 0;
    const Layout layout{.MinWhole = static_cast<int>(padded.size() - std::ranges::count(padded, ',')),
                        .MinDecimals = static_cast<int>(decimals.rfind('0') + 1),
                        .MaxDecimals = static_cast<int>(decimals.size()),
                        .IsGrouped = whole.find(',') != whole.npos};
    auto text = fmt::format("{}{}{}", picture.substr(0, start), digits.empty() ? "" : WriteMagnitude(number, layout),
                            picture.substr(end));
    std::erase_if(text, [](char c) { return c == '\\' || c == '\''; });
    return text;
}

std::string WritePicture(Decimal number, std::string_view format) {
    const auto sections = Text::Split(format, ';');
    const bool hasOwnSection = number.IsNegative && sections.size() > 1 && !sections[1].empty();
    const auto text = WriteSection(number, sections[hasOwnSection ? 1 : 0]);
    // Only rounding shows this: -0.3 with "+0;-0;0" starts in the negative section, rounds to zero
    // and comes out of the third as "0".
    if (number.IsZero()) {
        return WriteSection(number, sections[sections.size() > 2 ? 2 : 0]);
    }
    // A negative section carries its own minus, so the sign is added only when the first section
    // was used.
    return fmt::format("{}{}", hasOwnSection ? "" : number.Sign(), text);
}

/// A letter and an optional count, such as "F2". The letter is 0 for a picture.
struct StandardFormat {
    char Letter = 'G';
    std::optional<int> Count;

    explicit StandardFormat(std::string_view format) {
        if (format.empty()) {
            return;
        }
        // Clearing this bit makes an ASCII letter upper case and turns no digit or '#' into a
        // letter. A letter with up to two digits is a standard format, and anything else is a
        // picture.
        const char upper = static_cast<char>(format[0] & ~0x20);
        const auto count = format.substr(1);
        const bool isStandard =
            upper >= 'A' && upper <= 'Z' && count.size() <= 2 && std::ranges::all_of(count, IsDigit);
        Letter = isStandard ? upper : '\0';
        Count = TryParseInt(count);
    }
};

std::string Write(Decimal number, std::string_view format, int precision) {
    const StandardFormat standard(format);
    const int decimals = standard.Count.value_or(2);
    switch (standard.Letter) {
        case '\0': return WritePicture(number, format);
        case 'G': return WriteGeneral(number, standard.Count > 0 ? *standard.Count : precision);
        case 'F': return WriteFixed(number, {1, decimals, decimals});
        case 'N': return WriteFixed(number, {1, decimals, decimals, true});
        case 'P': number.Point += 2; return WriteFixed(number, {1, decimals, decimals, true}) + " %";
        default: throw FormatException(fmt::format("The number format '{}' is not valid.", format));
    }
}

template <std::floating_point T>
std::string WriteReal(T value, std::string_view format, int precision) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    }
    const StandardFormat standard(format);
    if (standard.Letter == 'R') {
        const auto text = WriteGeneral(Decimal::Of(value, precision), precision);
        // For a double, 0.1 + 0.2 gives "0.3" at 15 digits, which reads back as another value, so
        // 17 digits are written.
        return TryParse<T>(text) == value ? text : WriteGeneral(Decimal::Of(value, precision + 2), precision + 2);
    }
    // Extra digits are taken only when asked for, as in "G17". Otherwise 1.005, stored slightly
    // below that, is first taken to 15 digits and "F2" gives "1.01".
    const int digits = standard.Letter == 'G' && standard.Count > precision ? precision + 2 : precision;
    return Write(Decimal::Of(value, digits), format, precision);
}

template <std::integral T>
std::string WriteInteger(T value, std::string_view format) {
    const StandardFormat standard(format);
    const int width = std::max(standard.Count.value_or(1), 1);
    // Hexadecimal shows the bits, so there is no minus sign. The case of the format letter selects
    // the case of the digits.
    if (standard.Letter == 'X') {
        const auto text = fmt::format("{:0{}x}", static_cast<std::make_unsigned_t<T>>(value), width);
        return format[0] == 'X' ? Text::ToUpper(text) : text;
    }
    const auto number = Decimal::Of(value);
    // A 64-bit integer has at most 19 digits, so the general format without a count neither rounds
    // it nor uses an exponent.
    return standard.Letter == 'D' ? WriteFixed(number, {.MinWhole = width}) : Write(number, format, 19);
}

}  // namespace

std::optional<int> TryParseInt(std::string_view text) {
    return TryParse<int>(text);
}

std::optional<std::int64_t> TryParseLong(std::string_view text) {
    return TryParse<std::int64_t>(text);
}

std::optional<float> TryParseFloat(std::string_view text) {
    return TryParse<float>(text);
}

std::optional<double> TryParseDouble(std::string_view text) {
    return TryParse<double>(text);
}

int ParseInt(std::string_view text) {
    return Parse<int>(text);
}

std::int64_t ParseLong(std::string_view text) {
    return Parse<std::int64_t>(text);
}

float ParseFloat(std::string_view text) {
    return Parse<float>(text);
}

double ParseDouble(std::string_view text) {
    return Parse<double>(text);
}

std::string ToText(std::int64_t value, std::string_view format) {
    return WriteInteger(value, format);
}

// The width of the type shows in hexadecimal: -1 with "X" gives 8 digits here and 16 from the
// 64-bit overload.
std::string ToText(int value, std::string_view format) {
    return WriteInteger(value, format);
}

std::string ToText(float value, std::string_view format) {
    return WriteReal(value, format, 7);
}

std::string ToText(double value, std::string_view format) {
    return WriteReal(value, format, 15);
}

}  // namespace Korvath::Numbers
