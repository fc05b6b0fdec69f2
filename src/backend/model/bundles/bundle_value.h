#pragma once

#include <concepts>
#include <memory>
#include <variant>
#include <vector>

#include "backend/common/ensure.h"
#include "backend/model/ids/item_ids.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace Korvath::Backend {

/// What a bundle value stands for. Whole numbers of both widths are `Int64`.
enum class BundleType {
    Int64,
    Double,
    Boolean,
    String,
    TimeSpan,
    DateTimeOffset,
    ByteArray,
    Int64Array,
    DoubleArray,
    BooleanArray,
    StringArray,
    TimeSpanArray,
};

/// "Int64", "String[]" and so on.
[[nodiscard]] std::string_view ToString(BundleType type);

/// The immutable value of an attribute. Copying one allocates nothing.
///
/// An accessor that does not fit the value throws `OrvaneException`. Numbers convert among themselves (a double is
/// truncated) and to and from ticks; a whole number that is too wide throws `OverflowException`.
class BundleValue {
public:
    /// A single whole number is an `int` whenever it fits; an array keeps the width it was given.
    using Plain = std::variant<int, std::int64_t, double, bool, std::string, TimeSpan, DateTimeOffset, Bytes,
                               std::vector<int>, std::vector<std::int64_t>, std::vector<double>, std::vector<bool>,
                               std::vector<std::string>, std::vector<TimeSpan>>;

    BundleValue(int value);
    BundleValue(std::int64_t value);
    BundleValue(double value) : _value(Own(value)) {}
    BundleValue(std::same_as<bool> auto value) : _value(Shared(value)) {}
    BundleValue(std::string_view str);
    BundleValue(const char* str) : BundleValue(std::string_view(Ensure::NotNull(str, "str"))) {}
    BundleValue(const std::string& str) : BundleValue(std::string_view(str)) {}
    BundleValue(TimeSpan value) : _value(Own(value)) {}
    BundleValue(DateTimeOffset value) : _value(Own(value)) {}
    BundleValue(ItemId value) : BundleValue(value.Value()) {}
    BundleValue(const std::vector<float>& value) : BundleValue(std::vector<double>(value.begin(), value.end())) {}
    template <typename T>
        requires std::constructible_from<Plain, std::vector<T>>
    BundleValue(std::vector<T> value) : _value(Own(std::move(value))) {}

    [[nodiscard]] BundleType UnderlyingType() const;

    [[nodiscard]] int AsInt() const;
    [[nodiscard]] std::int64_t AsLong() const;
    [[nodiscard]] double AsDouble() const;
    [[nodiscard]] bool AsBool() const;
    [[nodiscard]] const std::string& AsString() const;
    [[nodiscard]] TimeSpan AsTimeSpan() const;
    [[nodiscard]] DateTimeOffset AsDateTime() const;
    [[nodiscard]] const Bytes& AsByteArray() const;
    /// A 64-bit element keeps its low 32 bits, with no range test: 4,294,967,301 reads as 5.
    [[nodiscard]] std::vector<int> AsIntArray() const;
    [[nodiscard]] std::vector<std::int64_t> AsLongArray() const;
    [[nodiscard]] std::vector<double> AsDoubleArray() const;
    [[nodiscard]] std::vector<bool> AsBoolArray() const;
    [[nodiscard]] std::vector<std::string> AsStringArray() const;
    [[nodiscard]] std::vector<TimeSpan> AsTimeSpanArray() const;
    [[nodiscard]] const Plain& AsObject() const { return *_value; }

    /// Whether one may replace the other in a bundle: the same type, or a whole number and a date.
    [[nodiscard]] bool IsCompatibleWith(const BundleValue& other) const;
    /// Values of different kinds are never equal. Doubles are equal when they differ by less than 1e-7.
    [[nodiscard]] bool Equals(const BundleValue& other) const;
    [[nodiscard]] std::size_t GetHashCode() const;
    [[nodiscard]] std::string ToString() const;

    bool operator==(const BundleValue& other) const { return _value == other._value || Equals(other); }

private:
    [[nodiscard]] static std::shared_ptr<const Plain> Own(Plain value);
    [[nodiscard]] static std::shared_ptr<const Plain> Shared(bool value);

    std::shared_ptr<const Plain> _value;
};

}  // namespace Korvath::Backend

template <>
struct std::hash<Korvath::Backend::BundleValue> {
    std::size_t operator()(const Korvath::Backend::BundleValue& value) const { return value.GetHashCode(); }
};
