#include "platform/date_time.h"

#include <cmath>

#include <fmt/core.h>

#include "platform/errors.h"
#include "platform/text.h"

namespace Korvath {
namespace {

constexpr std::chrono::sys_days FirstDay = std::chrono::year(1) / 1 / 1;

[[noreturn]] void ThrowTooLong() {
    throw OverflowException("The time span is too long.");
}

[[noreturn]] void ThrowNoSuchDate() {
    throw ArgumentOutOfRangeException("There is no such date and time.");
}

TimeSpan FromUnits(double count, std::int64_t ticksPerUnit) {
    const long double ticks = std::round(static_cast<long double>(count) * ticksPerUnit);
    if (!(std::abs(ticks) < 0x1p63L)) {
        ThrowTooLong();
    }
    return {static_cast<std::int64_t>(ticks)};
}

}  // namespace

TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
    return FromUnits(milliseconds, TicksPerMillisecond);
}

TimeSpan TimeSpan::FromSeconds(double seconds) {
    return FromUnits(seconds, TicksPerSecond);
}

TimeSpan TimeSpan::FromMinutes(double minutes) {
    return FromUnits(minutes, TicksPerMinute);
}

TimeSpan TimeSpan::FromHours(double hours) {
    return FromUnits(hours, TicksPerHour);
}

TimeSpan TimeSpan::FromDays(double days) {
    return FromUnits(days, TicksPerDay);
}

std::string TimeSpan::ToString() const {
    const auto ticks = Ticks < 0 ? 0 - static_cast<std::uint64_t>(Ticks) : static_cast<std::uint64_t>(Ticks);
    const auto days = ticks / TicksPerDay;
    const auto fraction = ticks % TicksPerSecond;
    return fmt::format("{}{}{:02}:{:02}:{:02}{}", Ticks < 0 ? "-" : "", days ? fmt::format("{}.", days) : "",
                       ticks / TicksPerHour % 24, ticks / TicksPerMinute % 60, ticks / TicksPerSecond % 60,
                       fraction ? fmt::format(".{:07}", fraction) : "");
}

TimeSpan TimeSpan::operator+(TimeSpan other) const {
    TimeSpan sum;
    if (__builtin_add_overflow(Ticks, other.Ticks, &sum.Ticks)) {
        ThrowTooLong();
    }
    return sum;
}

TimeSpan TimeSpan::operator-(TimeSpan other) const {
    TimeSpan difference;
    if (__builtin_sub_overflow(Ticks, other.Ticks, &difference.Ticks)) {
        ThrowTooLong();
    }
    return difference;
}

DateTime DateTime::FromTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > MaxTicks) {
        ThrowNoSuchDate();
    }
    return {ticks};
}

DateTime DateTime::FromCalendar(const CalendarTime& time) {
    const auto within = [](int value, int min, int max) { return value >= min && value <= max; };
    const auto date = std::chrono::year(time.Year) / time.Month / time.Day;
    if (!within(time.Year, 1, 9999) || !within(time.Month, 1, 12) || !within(time.Day, 1, 31) || !date.ok() ||
        !within(time.Hour, 0, 23) || !within(time.Minute, 0, 59) || !within(time.Second, 0, 59) ||
        !within(time.Fraction, 0, TimeSpan::TicksPerSecond - 1)) {
        ThrowNoSuchDate();
    }
    const int seconds = (time.Hour * 60 + time.Minute) * 60 + time.Second;
    return {(std::chrono::sys_days(date) - FirstDay).count() * TimeSpan::TicksPerDay +
            seconds * TimeSpan::TicksPerSecond + time.Fraction};
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds) {
    TimeSpan sinceEpoch;
    if (__builtin_mul_overflow(milliseconds, TimeSpan::TicksPerMillisecond, &sinceEpoch.Ticks)) {
        ThrowNoSuchDate();
    }
    return DateTime{UnixEpochTicks} + sinceEpoch;
}

CalendarTime DateTime::ToCalendar() const {
    const std::chrono::year_month_day date(FirstDay + std::chrono::days(Ticks / TimeSpan::TicksPerDay));
    const int seconds = static_cast<int>(Ticks % TimeSpan::TicksPerDay / TimeSpan::TicksPerSecond);
    return {.Year = static_cast<int>(date.year()),
            .Month = static_cast<int>(static_cast<unsigned>(date.month())),
            .Day = static_cast<int>(static_cast<unsigned>(date.day())),
            .Hour = seconds / 3600,
            .Minute = seconds / 60 % 60,
            .Second = seconds % 60,
            .Fraction = static_cast<int>(Ticks % TimeSpan::TicksPerSecond)};
}

std::int64_t DateTime::ToUnixMilliseconds() const {
    return Ticks / TimeSpan::TicksPerMillisecond - UnixEpochTicks / TimeSpan::TicksPerMillisecond;
}

std::string DateTime::ToString(std::string_view pattern) const {
    const auto time = ToCalendar();
    std::string text;
    while (!pattern.empty()) {
        const auto run = pattern.substr(0, pattern.find_first_not_of(pattern[0]));
        const auto field = [&](int value) { return fmt::format("{:0{}}", value, run.size()); };
        switch (run[0]) {
            case 'y': text += field(time.Year); break;
            case 'M': text += field(time.Month); break;
            case 'd': text += field(time.Day); break;
            case 'H': text += field(time.Hour); break;
            case 'm': text += field(time.Minute); break;
            case 's': text += field(time.Second); break;
            case 'f': text += fmt::format("{:07}", time.Fraction).substr(0, run.size()); break;
            default: text += run;
        }
        pattern.remove_prefix(run.size());
    }
    return text;
}

DateTime DateTime::operator+(TimeSpan span) const {
    std::int64_t ticks = 0;
    return FromTicks(__builtin_add_overflow(Ticks, span.Ticks, &ticks) ? -1 : ticks);
}

DateTime DateTime::operator-(TimeSpan span) const {
    std::int64_t ticks = 0;
    return FromTicks(__builtin_sub_overflow(Ticks, span.Ticks, &ticks) ? -1 : ticks);
}

std::string DateTimeOffset::ToString(std::string_view pattern) const {
    const int minutes = std::abs(OffsetMinutes);
    const auto offset = fmt::format("{}{:02}:{:02}", OffsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return Text::Replace(Clock.ToString(pattern), "zzz", offset);
}

}  // namespace Korvath
