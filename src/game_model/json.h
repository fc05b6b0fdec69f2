#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "backend/common/option.h"

// A record lists its fields once, and that list both writes and reads it:
//
//     void Fields(JsonNode json) { json("Id", Id)("Level", Level); }
//
// Reading matches names in any case, ignores other members and leaves missing ones at their defaults.
namespace Korvath::GameModel {

/// Text that is no JSON, or a member of the wrong kind or range.
KORVATH_EXCEPTION(JsonException, Exception);

/// A text or an array that JSON may give as null. It starts as null, and a null one reads as empty.
template <typename T>
class OrNull : public T {
public:
    using T::T;
    OrNull() : _isGiven(false) {}
    OrNull(T value) : T(std::move(value)) {}

    [[nodiscard]] bool IsNull() const { return !_isGiven && this->empty(); }
    /// Throws `ArgumentNullException` for null.
    [[nodiscard]] const T& Required(std::string_view argName) const {
        return *Backend::Ensure::NotNull(IsNull() ? nullptr : this, argName);
    }

private:
    bool _isGiven = true;
};

using JsonText = OrNull<std::string>;
template <typename T>
using JsonArray = OrNull<std::vector<T>>;

/// One value of a document that is being read or written.
class JsonNode {
public:
    using Visit = std::function<void(JsonNode)>;

    /// A blank text reads as null.
    static void Read(std::string_view text, const Visit& visit);
    [[nodiscard]] static std::string Write(const Visit& visit);

    template <typename T>
    JsonNode operator()(std::string_view name, T& field) const {
        Member(name, [&](JsonNode member) { member.Map(field); });
        return *this;
    }

    void Map(bool& value) const;
    void Map(int& value) const;
    void Map(float& value) const;
    void Map(std::string& value) const;

    template <typename T>
    void Map(std::vector<T>& items) const {
        if (const auto size = Array(items.size()); _in) {
            items.assign(size, T());
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            Element(i).Map(items[i]);
        }
    }

    template <typename T>
    void Map(OrNull<T>& value) const {
        if (_in) {
            value = IsNull() ? OrNull<T>() : OrNull<T>(T());
        }
        if (!value.IsNull()) {
            Map(static_cast<T&>(value));
        }
    }

    template <typename T>
    void Map(Backend::Option<T>& value) const {
        if (_in) {
            value = IsNull() ? Backend::None : Backend::Some(T());
        }
        if (value) {
            Map(const_cast<T&>(*value));
        }
    }

    template <typename T>
        requires requires(T& record, JsonNode json) { record.Fields(json); }
    void Map(T& record) const {
        Object();
        record.Fields(*this);
    }

private:
    JsonNode(const nlohmann::json* in, nlohmann::ordered_json* out, std::string_view name)
        : _in(in), _out(out), _name(name) {}

    [[nodiscard]] bool IsNull() const;
    void Object() const;
    void Member(std::string_view name, const Visit& visit) const;
    /// Gives the size of the array, which is `size` when writing.
    std::size_t Array(std::size_t size) const;
    [[nodiscard]] JsonNode Element(std::size_t index) const;
    void Expect(bool condition, std::string_view kind) const;

    const nlohmann::json* _in;
    nlohmann::ordered_json* _out;
    std::string_view _name;
};

namespace Json {

/// Throws `JsonException`.
template <typename T>
[[nodiscard]] T Read(std::string_view text) {
    T value{};
    JsonNode::Read(text, [&](JsonNode json) { json.Map(value); });
    return value;
}

template <typename T>
[[nodiscard]] std::string Write(const T& value) {
    // The field list is shared with reading; writing changes nothing through it.
    return JsonNode::Write([&](JsonNode json) { json.Map(const_cast<T&>(value)); });
}

}  // namespace Json

/// Makes `T`, which declares its `TypeName` and its fields, a command or a statistics record.
template <typename T, typename Interface>
class JsonRecord : public Interface {
public:
    [[nodiscard]] std::string_view TypeFullName() const final { return T::TypeName; }
    [[nodiscard]] std::string ToJson() const final { return Json::Write(static_cast<const T&>(*this)); }
    void Fields(JsonNode) {}
};

}  // namespace Korvath::GameModel
