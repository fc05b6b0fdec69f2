/*
 * Holds an attribute value as a shared pointer to an immutable variant and reads it back in the
 * type a caller asks for. Constructors pick the stored alternative and reuse instances for small
 * whole numbers, booleans and interned strings. Numeric accessors visit the variant and convert,
 * while the others mostly need the exact alternative; a mismatch ends in `CannotConvertTo`.
 * Equality, hashing and printing each visit the same variant with their own function object, so a
 * new alternative has to be considered in those visitors and in the type tables.
 */
#include "backend/model/bundles/bundle_value.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "backend/common/text_form.h"
#include "backend/model/bundles/intern_table.h"
#include "platform/immortal.h"
#include "platform/overloaded.h"

namespace Korvath::Backend {
namespace {

using Plain = BundleValue::Plain;

// The cache spans -10,000 to 10,000 inclusive, and a number sits at its value plus this offset: -3
// is at index 9,997.
constexpr int IntCacheOffset = 10'000;
constexpr double Tolerance = 1e-7;

template <typename T>
concept Number = std::same_as<T, int> || std::same_as<T, std::int64_t> || std::same_as<T, double>;

/// For what lives as long as the process: copying this pointer counts no references.
std::shared_ptr<const Plain> Unowned(const Plain& value) {
    // The aliasing constructor with an empty owner yields a pointer without a control block.
    // Nothing is ever freed through it, so the target must outlive every copy.
    return {std::shared_ptr<const Plain>(), &value};
}

template <Number To, Number From>
To Convert(From value) {
    // This test comes first because `std::in_range` accepts integer types only. A double therefore
    // saturates at the bounds of the target instead of throwing.
    if constexpr (std::integral<To> && std::floating_point<From>) {
        return Numbers::Saturate<To>(value);
    } else {
        // Only whole-number targets are range-tested: 3,000,000,000 read as `int` throws. A
        // conversion to double skips the test and may round a large 64-bit number.
        if constexpr (std::integral<To>) {
            if (!std::in_range<To>(value)) {
                throw OverflowException("Arithmetic operation resulted in an overflow.");
            }
        }
        return static_cast<To>(value);
    }
}

[[noreturn]] void CannotConvertTo(std::string_view target, const BundleValue& value) {
    throw OrvaneException(fmt::format("Can't convert '{}' to '{}'.", ToString(value.UnderlyingType()), target));
}

/// Converts by the case that takes exactly the stored kind.
template <typename To, typename... Cases>
To Read(const BundleValue& value, std::string_view target, Cases... cases) {
    // The generic lambda is the fallback. Overload resolution prefers a non-template case or a
    // more constrained one, so it runs only for kinds that no case accepts. `Number` excludes
    // `bool`, so a boolean ends here and is not read as 0 or 1.
    return std::visit(Overloaded{cases..., [&](const auto&) -> To { CannotConvertTo(target, value); }},
                      value.AsObject());
}

template <typename To>
const To& ReadStored(const BundleValue& value, std::string_view target) {
    // The reference points into the shared variant, so it is valid only while some `BundleValue`
    // still holds that variant.
    if (const auto* stored = std::get_if<To>(&value.AsObject())) {
        return *stored;
    }
    CannotConvertTo(target, value);
}

template <Number To>
constexpr auto FromNumber = []<Number From>(const From& number) { return Convert<To>(number); };

/// As a single value converts, except that a 64-bit element read as 32 bits keeps its low 32 bits, unchecked.
template <Number To>
constexpr auto FromElement = []<Number From>(const From& number) {
    // Only this pair of types wraps: 2,147,483,648 becomes -2,147,483,648. A double element read
    // as `int` still goes through `Convert` and saturates.
    if constexpr (std::same_as<To, int> && std::same_as<From, std::int64_t>) {
        return static_cast<int>(number);
    } else {
        return Convert<To>(number);
    }
};

template <Number To>
std::vector<To> ReadNumbers(const BundleValue& value, std::string_view target) {
    // Accepts vectors of the three number types and always builds a new vector, even when the
    // element type already matches. An empty vector gives an empty result.
    return Read<std::vector<To>>(value, target, []<Number From>(const std::vector<From>& numbers) {
        std::vector<To> converted(numbers.size());
        std::ranges::transform(numbers, converted.begin(), FromElement<To>);
        return converted;
    });
}

struct AreEqual {
    // The bound is strict: 1.0 and 1.00000005 are equal, 1.0 and 1.000001 are not.
    bool operator()(double left, double right) const { return std::abs(left - right) < Tolerance; }
    bool operator()(const std::vector<double>& left, const std::vector<double>& right) const {
        // Passing this object on applies the tolerance to each element. Without this overload the
        // template below would compare the doubles exactly. Vectors of different lengths are
        // unequal.
        return std::ranges::equal(left, right, *this);
    }
    template <typename T>
    bool operator()(const T& left, const T& right) const {
        return left == right;
    }
};

struct HashOf {
    std::size_t operator()(TimeSpan span) const { return (*this)(span.Ticks); }
    // Hashes the UTC ticks, so the same instant written with different offsets gives one hash.
    std::size_t operator()(DateTimeOffset time) const { return (*this)(time.Utc().Ticks); }
    template <typename T>
    std::size_t operator()(const T& value) const {
        return std::hash<T>()(value);
    }
    template <typename T>
    std::size_t operator()(const std::vector<T>& values) const {
        std::size_t hash = 0;
        for (const T& value : values) {
            // Multiplying before mixing makes the order count. If integers hash to themselves, {1,
            // 2} gives 399 and {2, 1} gives 795. An empty vector hashes to 0.
            hash = (hash * 397) ^ (*this)(value);
        }
        return hash;
    }
};

struct Print {
    std::string operator()(double number) const { return Numbers::ToText(number, "0.0000"); }
    std::string operator()(DateTimeOffset time) const { return time.ToString("dd.MM.yyyy HH:mm:ss"); }
    // Two hexadecimal digits for each byte: 10 and 255 print as "0A-FF".
    std::string operator()(const Bytes& bytes) const { return fmt::format("{:02X}", fmt::join(bytes, "-")); }
    template <typename T>
    std::string operator()(const T& value) const {
        return TextOf(value);
    }
    template <typename T>
    std::string operator()(const std::vector<T>& values) const {
        // Elements print through this same object, so a list of doubles uses the format for single
        // doubles. The numbers 1 and 2 give "[1,2]".
        return "[" + Text::Join(values, ",", *this) + "]";
    }
};

}  // namespace

std::string_view ToString(BundleType type) {
    // Indexed by the numeric value of the enum, so the names must stay in the order of
    // `BundleType`. A value past the end makes `at` throw.
    constexpr std::array Names{"Int64",  "Double",  "Boolean",  "String",    "TimeSpan", "DateTimeOffset",
                               "Byte[]", "Int64[]", "Double[]", "Boolean[]", "String[]", "TimeSpan[]"};
    return Names.at(static_cast<std::size_t>(type));
}

BundleValue::BundleValue(int value) {
    // Built once, on first use, with 20,001 entries; initialization of a local static is
    // thread-safe.
    static const Immortal<std::vector<Plain>> cache([] {
        std::vector<Plain> numbers(2 * IntCacheOffset + 1);
        std::ranges::generate(numbers, [next = -IntCacheOffset]() mutable { return next++; });
        return numbers;
    }());
    // Both ends are included: 10,000 maps to the last index, 20,000, while 10,001 gets an
    // allocation of its own.
    const bool isCached = value >= -IntCacheOffset && value <= IntCacheOffset;
    _value = isCached ? Unowned((*cache)[value + IntCacheOffset]) : Own(value);
}

// Narrowing here gives 5 the same alternative whichever width it came in. `Equals` relies on that,
// because it compares only values held in the same alternative.
BundleValue::BundleValue(std::int64_t value)
    : _value(std::in_range<int>(value) ? BundleValue(static_cast<int>(value))._value : Own(value)) {}

BundleValue::BundleValue(std::string_view str) {
    static Immortal<InternTable<Plain>> cache;
    // The lambda allocates only when the text is not in the table. Equal interned texts share one
    // instance, which lets `operator==` succeed on the pointer comparison alone.
    _value = cache->GetOrAdd(str, [&] { return Own(std::string(str)); });
}

std::shared_ptr<const Plain> BundleValue::Own(Plain value) {
    return std::make_shared<const Plain>(std::move(value));
}

std::shared_ptr<const Plain> BundleValue::Shared(bool value) {
    // Two permanent instances serve all booleans, so making one allocates nothing.
    static const Immortal<Plain> yes(true);
    static const Immortal<Plain> no(false);
    return Unowned(value ? *yes : *no);
}

BundleType BundleValue::UnderlyingType() const {
    using enum BundleType;
    // Must follow the order of the alternatives in `Plain`. Both integer widths, single or in
    // arrays, map to one type. An alternative added without an entry here would still compile and
    // report `Int64`, the zero value of the enum.
    constexpr std::array<BundleType, std::variant_size_v<Plain>> Types{
        Int64,     Int64,      Double,     Boolean,     String,       TimeSpan,    DateTimeOffset,
        ByteArray, Int64Array, Int64Array, DoubleArray, BooleanArray, StringArray, TimeSpanArray};
    return Types[_value->index()];
}

int BundleValue::AsInt() const {
    return Read<int>(*this, "Int32", FromNumber<int>);
}

std::int64_t BundleValue::AsLong() const {
    // Times are accepted here as ticks, a date by its UTC ticks. `AsInt` has no such cases and
    // throws for them.
    return Read<std::int64_t>(
        *this, "Int64", FromNumber<std::int64_t>, [](const TimeSpan& span) { return span.Ticks; },
        [](const DateTimeOffset& time) { return time.Utc().Ticks; });
}

double BundleValue::AsDouble() const {
    // A `TimeSpan` is accepted as ticks, but a `DateTimeOffset` is not.
    return Read<double>(*this, "Double", FromNumber<double>,
                        [](const TimeSpan& span) { return static_cast<double>(span.Ticks); });
}

bool BundleValue::AsBool() const {
    return ReadStored<bool>(*this, "Boolean");
}

const std::string& BundleValue::AsString() const {
    return ReadStored<std::string>(*this, "String");
}

TimeSpan BundleValue::AsTimeSpan() const {
    // `Int64` covers both stored widths. A number is taken as ticks through `AsLong`, so a double
    // loses its fraction: 2.9 becomes 2 ticks.
    const bool isNumber = UnderlyingType() == BundleType::Int64 || UnderlyingType() == BundleType::Double;
    return isNumber ? TimeSpan{AsLong()} : ReadStored<TimeSpan>(*this, "TimeSpan");
}

DateTimeOffset BundleValue::AsDateTime() const {
    if (const auto* ticks = std::get_if<std::int64_t>(&AsObject())) {
        return {DateTime::FromTicks(*ticks)};
    }
    return ReadStored<DateTimeOffset>(*this, "DateTimeOffset");
}

const Bytes& BundleValue::AsByteArray() const {
    return ReadStored<Bytes>(*this, "Byte[]");
}

std::vector<int> BundleValue::AsIntArray() const {
    return ReadNumbers<int>(*this, "Int32[]");
}

std::vector<std::int64_t> BundleValue::AsLongArray() const {
    return ReadNumbers<std::int64_t>(*this, "Int64[]");
}

std::vector<double> BundleValue::AsDoubleArray() const {
    return ReadNumbers<double>(*this, "Double[]");
}

std::vector<bool> BundleValue::AsBoolArray() const {
    return ReadStored<std::vector<bool>>(*this, "Boolean[]");
}

std::vector<std::string> BundleValue::AsStringArray() const {
    return ReadStored<std::vector<std::string>>(*this, "String[]");
}

std::vector<TimeSpan> BundleValue::AsTimeSpanArray() const {
    return ReadStored<std::vector<TimeSpan>>(*this, "TimeSpan[]");
}

bool BundleValue::IsCompatibleWith(const BundleValue& other) const {
    // Only dates are folded into the whole numbers. A `TimeSpan` and a whole number stay
    // incompatible, and so do a whole number and a double.
    const auto group = [](BundleType type) { return type == BundleType::DateTimeOffset ? BundleType::Int64 : type; };
    return group(UnderlyingType()) == group(other.UnderlyingType());
}

bool BundleValue::Equals(const BundleValue& other) const {
    return std::visit(
        [&]<typename T>(const T& value) {
            // Looks for the same alternative, not the same `BundleType`: an `int` array and a
            // 64-bit array with equal numbers both report `Int64Array`, yet are unequal.
            const auto* otherValue = std::get_if<T>(&other.AsObject());
            return otherValue && AreEqual()(value, *otherValue);
        },
        AsObject());
}

std::size_t BundleValue::GetHashCode() const {
    return std::visit(HashOf(), AsObject());
}

std::string BundleValue::ToString() const {
    return std::visit(Print(), AsObject());
}

}  // namespace Korvath::Backend
