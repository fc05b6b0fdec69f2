#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvath {

/// A length of time in ticks of 100 ns.
struct TimeSpan {
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 1000 * TicksPerMillisecond;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;
    using Duration = std::chrono::duration<std::int64_t, std::ratio<1, TicksPerSecond>>;

    std::int64_t Ticks = 0;

    // These round to the nearest tick, and throw `OverflowException` for NaN and for what does not fit.
    [[nodiscard]] static TimeSpan FromMilliseconds(double milliseconds);
    [[nodiscard]] static TimeSpan FromSeconds(double seconds);
    [[nodiscard]] static TimeSpan FromMinutes(double minutes);
    [[nodiscard]] static TimeSpan FromHours(double hours);
    [[nodiscard]] static TimeSpan FromDays(double days);

    [[nodiscard]] constexpr double TotalMilliseconds() const {
        return static_cast<double>(Ticks) / TicksPerMillisecond;
    }
    [[nodiscard]] constexpr double TotalSeconds() const { return static_cast<double>(Ticks) / TicksPerSecond; }
    [[nodiscard]] constexpr double TotalMinutes() const { return static_cast<double>(Ticks) / TicksPerMinute; }
    [[nodiscard]] constexpr Duration ToDuration() const { return Duration(Ticks); }

    /// "[-][d.]hh:mm:ss[.fffffff]"
    [[nodiscard]] std::string ToString() const;

    // Sums that do not fit throw `OverflowException`.
    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
    TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }
    auto operator<=>(const TimeSpan&) const = default;
};

/// A date and a time of day, field by field.
struct CalendarTime {
    int Year = 1;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    /// Ticks within the second.
    int Fraction = 0;
};

/// An instant in ticks since 0001-01-01 00:00:00; UTC unless its holder says otherwise. Operations that would leave the
/// years 1 to 9999 throw `ArgumentOutOfRangeException`.
struct DateTime {
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

    std::int64_t Ticks = 0;

    [[nodiscard]] static DateTime FromTicks(std::int64_t ticks);
    [[nodiscard]] static DateTime FromCalendar(const CalendarTime& time);
    [[nodiscard]] static DateTime FromUnixMilliseconds(std::int64_t milliseconds);

    [[nodiscard]] CalendarTime ToCalendar() const;
    [[nodiscard]] std::int64_t ToUnixMilliseconds() const;

    /// Replaces yyyy, MM, dd, HH, mm, ss and one to seven f; everything else is copied.
    [[nodiscard]] std::string ToString(std::string_view pattern = "yyyy-MM-dd HH:mm:ss") const;

    DateTime operator+(TimeSpan span) const;
    DateTime operator-(TimeSpan span) const;
    TimeSpan operator-(DateTime other) const { return {Ticks - other.Ticks}; }
    auto operator<=>(const DateTime&) const = default;
};

/// What a clock showed, and how far that clock is ahead of UTC. Two are compared by their UTC instants.
struct DateTimeOffset {
    DateTime Clock;
    int OffsetMinutes = 0;

    [[nodiscard]] DateTime Utc() const { return {Clock.Ticks - OffsetMinutes * TimeSpan::TicksPerMinute}; }

    /// As `DateTime::ToString`, and zzz gives the offset as "+03:00".
    [[nodiscard]] std::string ToString(std::string_view pattern = "yyyy-MM-dd HH:mm:ss zzz") const;

    DateTimeOffset operator+(TimeSpan span) const { return {Clock + span, OffsetMinutes}; }
    DateTimeOffset operator-(TimeSpan span) const { return {Clock - span, OffsetMinutes}; }
    TimeSpan operator-(const DateTimeOffset& other) const { return Utc() - other.Utc(); }
    bool operator==(const DateTimeOffset& other) const { return Utc() == other.Utc(); }
    auto operator<=>(const DateTimeOffset& other) const { return Utc() <=> other.Utc(); }
};

}  // namespace Korvath
