#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/maths.h"
#include "engine/scene/object.h"
#include "platform/enum_names.h"
#include "platform/errors.h"
#include "platform/ordered_map.h"

namespace Korvath::Engine {

class Asset;
class Component;
class SceneObject;
class ReferenceResolver;

/// A fault in a scene, template or asset file. The message names the file and the place.
KORVATH_EXCEPTION(AuthoringException, Exception);

/// One value of authored data, being read into C++; see docs/scenes.md.
///
///     void Read(Field& data) override {
///         data.ReadShort("text", _text);   // also "Label": "Hello"
///         data.Read("color", _color);
///     }
///
/// It reads Booleans, numbers, texts, vectors, colours, `KORVATH_ENUM`s, optionals, `std::vector`s, `OrderedMap`s by
/// text or enumeration, `Ref`s to objects and components, `shared_ptr`s to assets, `unique_ptr`s to registered types,
/// records with a `Read(Field&)` of their own, and whatever has a `ReadValue(Field&, T&)` beside it.
class Field {
public:
    Field(const nlohmann::ordered_json& value, std::string_view place, const Field* parent,
          ReferenceResolver* references);

    /// False, and `value` keeps its default, when the member is absent or null. A member that nobody reads is an error.
    template <typename T>
    bool Read(std::string_view name, T& value) {
        auto member = Member(name);
        if (member) {
            member->Into(value);
        }
        return member.has_value();
    }

    template <typename T>
    void Require(std::string_view name, T& value) {
        if (!Read(name, value)) {
            FailMissing(name);
        }
    }

    /// As `Read`, and a value that is no object stands for this one member.
    template <typename T>
    bool ReadShort(std::string_view name, T& value) {
        if (IsObject()) {
            return Read(name, value);
        }
        Into(value);
        return true;
    }

    /// Reads this value itself.
    template <typename T>
    void Into(T& value) {
        if constexpr (requires { value.Read(*this); }) {
            value.Read(*this);
        } else {
            ReadValue(*this, value);
        }
        CheckFullyRead();
    }

    template <typename T>
    [[nodiscard]] T As() {
        T value{};
        Into(value);
        return value;
    }

    [[nodiscard]] bool IsNull() const;
    [[nodiscard]] bool IsBoolean() const;
    [[nodiscard]] bool IsNumber() const;
    [[nodiscard]] bool IsInteger() const;
    [[nodiscard]] bool IsText() const;
    [[nodiscard]] bool IsArray() const;
    [[nodiscard]] bool IsObject() const;
    [[nodiscard]] bool Has(std::string_view name) const;
    /// The elements of an array or the members of an object.
    [[nodiscard]] int Count() const;

    [[nodiscard]] std::string_view AsText();
    [[nodiscard]] std::optional<Field> Member(std::string_view name);
    /// The element of an array.
    [[nodiscard]] Field operator[](int index);
    /// Visits the members that have not been read yet, in their order.
    void ForEachMember(const std::function<void(std::string_view name, Field& value)>& visit);

    /// The component being copied, or null on a first load. What it built from its fields can be shared.
    [[nodiscard]] const Object* Original() const;

    /// The component that is being read; null in an asset.
    [[nodiscard]] Component* Reader() const;

    [[noreturn]] void Fail(std::string_view reason) const;
    void CheckFullyRead() const;

    // The untyped halves of the overloads below.
    void ReadFloats(float* values, int count);
    [[nodiscard]] int ReadEnum(const EnumTable& names, std::string_view name) const;
    [[nodiscard]] Object* ReadReference(bool (*accepts)(Object&));
    [[nodiscard]] std::shared_ptr<Asset> ReadAsset(std::shared_ptr<Asset> (*load)(std::string_view address));
    [[nodiscard]] std::unique_ptr<Authored> ReadRegistered();

private:
    friend void ReadValue(Field& data, bool& value);
    friend void ReadValue(Field& data, int& value);
    friend void ReadValue(Field& data, double& value);

    void Expect(bool isMet, std::string_view what);
    [[noreturn]] void FailMissing(std::string_view name) const;
    [[nodiscard]] std::string Place() const;

    const nlohmann::ordered_json* _value;
    std::string_view _place;
    int _index = -1;
    const Field* _parent;
    ReferenceResolver* _references;
    /// One bit for each of the first members.
    std::uint64_t _readMembers = 0;
    bool _isWhollyRead = false;
};

/// Finds what a reference in data names.
class ReferenceResolver {
public:
    /// Null when nothing acceptable is there.
    virtual Object* Resolve(std::string_view path, bool (*accepts)(Object&)) = 0;
    [[nodiscard]] virtual Component* Reader() const { return nullptr; }
    [[nodiscard]] virtual const Object* Original() const { return nullptr; }

protected:
    ~ReferenceResolver() = default;
};

void ReadValue(Field& data, bool& value);
void ReadValue(Field& data, int& value);
void ReadValue(Field& data, float& value);
void ReadValue(Field& data, double& value);
void ReadValue(Field& data, std::string& value);
/// "#rgb", "#rrggbb", "#rrggbbaa", or three or four numbers from 0 to 1.
void ReadValue(Field& data, Color& value);

/// An array, or one number for all axes.
template <glm::length_t N>
void ReadValue(Field& data, glm::vec<N, float>& value) {
    data.ReadFloats(&value.x, N);
}

template <NamedEnum E>
void ReadValue(Field& data, E& value) {
    value = static_cast<E>(data.ReadEnum(EnumTable::Of<E>(), data.AsText()));
}

template <typename T>
void ReadValue(Field& data, std::optional<T>& value) {
    if (!data.IsNull()) {
        data.Into(value.emplace());
    }
}

/// A value that is no array stands for a list of one.
template <typename T>
void ReadValue(Field& data, std::vector<T>& values) {
    values.clear();
    values.resize(data.IsArray() ? data.Count() : 1);
    if (!data.IsArray()) {
        return data.Into(values[0]);
    }
    for (int i = 0; i < data.Count(); ++i) {
        data[i].Into(values[i]);
    }
}

template <typename Key, typename T>
void ReadValue(Field& data, OrderedMap<Key, T>& values) {
    data.ForEachMember([&](std::string_view name, Field& member) {
        if constexpr (NamedEnum<Key>) {
            member.Into(values[static_cast<Key>(member.ReadEnum(EnumTable::Of<Key>(), name))]);
        } else {
            member.Into(values[Key(name)]);
        }
    });
}

template <typename T>
void ReadValue(Field& data, Ref<T>& value) {
    value = dynamic_cast<T*>(data.ReadReference([](Object& found) { return dynamic_cast<T*>(&found) != nullptr; }));
}

/// {"type": "Name", ...its fields}; null leaves it empty.
template <typename T>
void ReadValue(Field& data, std::unique_ptr<T>& value) {
    auto made = data.ReadRegistered();
    if (made && !dynamic_cast<T*>(made.get())) {
        data.Fail("this type does not belong here");
    }
    value.reset(dynamic_cast<T*>(made.release()));
}

namespace Detail {
std::shared_ptr<Asset> LoadAsset(std::string_view address);
std::shared_ptr<Asset> LoadText(std::string_view address);
}  // namespace Detail

class TextAsset;

/// An address, or the asset in place: {"type": "Name", ...its fields}.
template <typename T>
void ReadValue(Field& data, std::shared_ptr<T>& value) {
    const auto asset =
        data.ReadAsset(std::is_same_v<std::remove_const_t<T>, TextAsset> ? Detail::LoadText : Detail::LoadAsset);
    value = std::dynamic_pointer_cast<T>(asset);
    if (asset && !value) {
        data.Fail("this asset is of another type");
    }
}

}  // namespace Korvath::Engine
