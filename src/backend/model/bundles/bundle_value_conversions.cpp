/*
 * Reads booleans and durations from attributes that hold either the exact type or a text form of
 * it. The `As...` functions pass a parser to `Convert`, which returns a value of the wanted type
 * directly, parses a string and throws for the rest. The `Get...` functions look the attribute up
 * first and fall back to a default only when it is absent.
 */
#include "backend/model/bundles/bundle_value_conversions.h"

#include <array>

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend::BundleValueConversions {
namespace {

struct TimeUnit {
    char Code;
    std::int64_t Ticks;
};

// The order is part of the format: the parser tries each unit once, from first to last, so "1d2h"
// parses and "2h1d" does not.
constexpr std::array<TimeUnit, 4> TimeUnits{{
    {'d', TimeSpan::TicksPerDay},
    {'h', TimeSpan::TicksPerHour},
    {'m', TimeSpan::TicksPerMinute},
    {'s', TimeSpan::TicksPerSecond},
}};

TimeSpan ToTimeSpan(std::string_view digits, TimeUnit unit) {
    TimeSpan span;
    // The builtin reports whether the exact product fits the ticks, so an overlong amount throws
    // instead of wrapping.
    if (__builtin_mul_overflow(Numbers::ParseInt(digits), unit.Ticks, &span.Ticks)) {
        throw OverflowException("TimeSpan overflowed because the duration is too long.");
    }
    return span;
}

template <typename T>
T Convert(const BundleValue& value, const Option<BundlePath>& path, BundleType wanted,
          Option<T> (*parse)(std::string_view)) {
    if (value.UnderlyingType() == wanted) {
        // `wanted` must be the type that belongs to `T`; otherwise `std::get` throws
        // `std::bad_variant_access`.
        return std::get<T>(value.AsObject());
    }
    // Only strings are parsed. The number 1 is not accepted as a boolean and fails just as an
    // unreadable text does.
    const auto parsed = value.UnderlyingType() == BundleType::String ? parse(value.AsString()) : None;
    return parsed.GetOrThrow([&] {
        return OrvaneException(fmt::format("Can't convert {}'{}' to '{}'.",
                                           path ? "value of '" + path->Value() + "' from " : "",
                                           ToString(value.UnderlyingType()), ToString(wanted)));
    });
}

}  // namespace

Option<bool> TryConvertStringToBool(std::string_view text) {
    const auto word = Text::ToLower(text);
    if (word == "y" || word == "t" || word == "true") {
        return true;
    }
    if (word == "n" || word == "f" || word == "false") {
        return false;
    }
    return None;
}

Option<TimeSpan> TryConvertStringToTimeSpan(std::string_view text) {
    text = Text::Trim(text);
    std::vector<std::pair<std::string_view, TimeUnit>> amounts;
    for (const auto unit : TimeUnits) {
        const auto digits = text.find_first_not_of("0123456789");
        // A missing unit is skipped: in "1d30m" the hour step sees "30m" and leaves it for the
        // minutes. The tests reject a unit without digits, and digits without a unit, where the
        // search returns `npos`.
        if (digits > 0 && digits < text.size() && text[digits] == unit.Code) {
            amounts.emplace_back(text.substr(0, digits), unit);
            text.remove_prefix(digits + 1);
        }
    }
    // Leftover text is rejected before anything is multiplied, so malformed input gives `None`
    // even if one of its amounts would overflow. Blank text has no amounts and yields a default
    // `TimeSpan`.
    if (!text.empty()) {
        return None;
    }

    TimeSpan sum;
    for (const auto& [digits, unit] : amounts) {
        sum += ToTimeSpan(digits, unit);
    }
    return sum;
}

std::string AsStringWithConversion(const BundleValue& value) {
    return value.ToString();
}

bool AsBoolWithConversion(const BundleValue& value, const Option<BundlePath>& path) {
    return Convert(value, path, BundleType::Boolean, TryConvertStringToBool);
}

TimeSpan AsTimeSpanWithConversion(const BundleValue& value, const Option<BundlePath>& path) {
    return Convert(value, path, BundleType::TimeSpan, TryConvertStringToTimeSpan);
}

std::string GetStringWithConversion(const IBundleAttributeProvider& bundle, const BundlePath& path,
                                    std::string defaultValue) {
    return bundle.GetOptional(path).Map(AsStringWithConversion).GetOrElse(std::move(defaultValue));
}

bool GetBoolWithConversion(const IBundleAttributeProvider& bundle, const BundlePath& path, bool defaultValue) {
    const auto value = bundle.GetOptional(path);
    // The default covers a missing attribute only; one that is present but does not convert
    // throws.
    return value ? AsBoolWithConversion(*value) : defaultValue;
}

TimeSpan GetTimeSpanWithConversion(const IBundleAttributeProvider& bundle, const BundlePath& path,
                                   TimeSpan defaultValue) {
    const auto value = bundle.GetOptional(path);
    return value ? AsTimeSpanWithConversion(*value) : defaultValue;
}

}  // namespace Korvath::Backend::BundleValueConversions
