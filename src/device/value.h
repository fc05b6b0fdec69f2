#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "platform/ordered_map.h"

namespace Korvath::Device {

class Value;
using ValueList = std::vector<Value>;
/// `Properties{{"step", name}, {"duration", 120}, {"enemy_id", nullptr}}`
using Properties = OrderedMap<std::string, Value>;

/// A loosely typed value on its way to or from a plugin: null, a Boolean, a number, a text, a list or a map.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, int, std::int64_t, std::uint64_t, float, double, std::string,
                                 ValueList, Properties>;

    Value() = default;
    Value(std::nullptr_t) {}
    template <typename T>
        requires std::is_arithmetic_v<T>
    Value(T number) : _value(number) {}
    Value(char character) : _value(std::string(1, character)) {}
    Value(const char* text) : _value(std::string(text)) {}
    Value(std::string_view text) : _value(std::string(text)) {}
    Value(std::string text) : _value(std::move(text)) {}
    Value(ValueList list) : _value(std::move(list)) {}
    Value(Properties map) : _value(std::move(map)) {}
    template <typename T>
    Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value()) {}

    [[nodiscard]] const Storage& Get() const { return _value; }
    [[nodiscard]] bool IsNull() const { return _value.index() == 0; }

    /// Null when it holds something else.
    template <typename T>
    [[nodiscard]] const T* If() const {
        return std::get_if<T>(&_value);
    }
    /// Throws `InvalidCastException` when it holds something else.
    template <typename T>
    [[nodiscard]] const T& As() const {
        if (!If<T>()) {
            ThrowWrongType();
        }
        return *If<T>();
    }
    /// Any number, or a text that holds one.
    [[nodiscard]] std::int64_t ToLong() const;
    [[nodiscard]] float ToFloat() const;

    /// The member of a map; null when it is absent or this is no map.
    [[nodiscard]] const Value* Find(const std::string& key) const;

    /// Fills a record's field from the member of that name, in any case if none has it exactly. An absent member
    /// leaves the field as it is.
    void ReadMember(const std::string& name, bool& field) const;
    void ReadMember(const std::string& name, std::string& field) const;
    void ReadMember(const std::string& name, std::optional<std::string>& field) const;
    [[nodiscard]] const Value* FindMember(const std::string& name) const;

    /// A text as it is, null as the empty text, anything else as JSON.
    [[nodiscard]] std::string ToString() const;

    bool operator==(const Value& other) const;

private:
    [[noreturn]] void ThrowWrongType() const;

    Storage _value;
};

/// Whole numbers become 64-bit integers and others doubles. Throws `FormatException`.
[[nodiscard]] Value ParseJson(std::string_view text);

namespace Serializer {
/// Compact JSON in ASCII. Numbers that are not finite become null.
[[nodiscard]] std::string Serialize(const Value& value);
}  // namespace Serializer

}  // namespace Korvath::Device
