/*
 * Reads one JSON value at a time into C++ and refuses what is left over. A `Field` points into the
 * document and at its parent field, so neither may go away while it is in use. `Into` hands the
 * value to a `Read` or `ReadValue`, these mark what they take, and `CheckFullyRead` then throws
 * for a member that nobody took. The checks here report through `Fail`, which puts the path of the
 * value before the reason.
 */
#include "engine/scene/field.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/scene/assets.h"
#include "engine/scene/type_registry.h"
#include "platform/bytes.h"

namespace Korvath::Engine {
namespace {

constexpr int TrackedMembers = 64;

const auto& MembersOf(const nlohmann::ordered_json& object) {
    return object.get_ref<const nlohmann::ordered_json::object_t&>();
}

// Shifting a 64-bit value by 64 or more is undefined, so later members get no bit instead.
std::uint64_t BitOf(int member) {
    return member < TrackedMembers ? std::uint64_t{1} << member : 0;
}

}  // namespace

Field::Field(const nlohmann::ordered_json& value, std::string_view place, const Field* parent,
             ReferenceResolver* references)
    : _value(&value), _place(place), _parent(parent), _references(references) {}

bool Field::IsNull() const {
    return _value->is_null();
}

bool Field::IsBoolean() const {
    return _value->is_boolean();
}

bool Field::IsNumber() const {
    return _value->is_number();
}

bool Field::IsInteger() const {
    return _value->is_number_integer();
}

bool Field::IsText() const {
    return _value->is_string();
}

bool Field::IsArray() const {
    return _value->is_array();
}

bool Field::IsObject() const {
    return _value->is_object();
}

// Asks a copy, since `Member` would mark the name as read on this field and hide a leftover from
// `CheckFullyRead`.
bool Field::Has(std::string_view name) const {
    return Field(*this).Member(name).has_value();
}

int Field::Count() const {
    return _value->is_structured() ? static_cast<int>(_value->size()) : 0;
}

std::string_view Field::AsText() {
    Expect(IsText(), "a text");
    return _value->get_ref<const std::string&>();
}

std::optional<Field> Field::Member(std::string_view name) {
    if (!IsObject()) {
        return std::nullopt;
    }
    int index = 0;
    for (const auto& [key, value] : MembersOf(*_value)) {
        if (key == name) {
            _readMembers |= BitOf(index);
            return value.is_null() ? std::nullopt : std::optional(Field(value, key, this, _references));
        }
        ++index;
    }
    return std::nullopt;
}

Field Field::operator[](int index) {
    Expect(IsArray() && index >= 0 && index < Count(), "a longer array");
    Field element((*_value)[index], {}, this, _references);
    element._index = index;
    return element;
}

void Field::ForEachMember(const std::function<void(std::string_view, Field&)>& visit) {
    Expect(IsObject(), "an object");
    int index = 0;
    for (const auto& [key, value] : MembersOf(*_value)) {
        // The index moves on for read and unread members alike, because the bits go by position in
        // the object.
        if (!(_readMembers & BitOf(index++)) && !value.is_null()) {
            Field member(value, key, this, _references);
            visit(key, member);
        }
    }
}

const Object* Field::Original() const {
    return _references ? _references->Original() : nullptr;
}

Component* Field::Reader() const {
    return _references ? _references->Reader() : nullptr;
}

void Field::Fail(std::string_view reason) const {
    throw AuthoringException(fmt::format("{}: {}", Place(), reason));
}

// A value of the wrong kind is noticed here: a record given 5 finds no members, keeps its defaults
// and then fails with "expected an object". An empty array passes, like a record with nothing in
// it.
void Field::CheckFullyRead() const {
    if (_isWhollyRead || IsNull() || (IsArray() && Count() == 0)) {
        return;
    }
    if (!IsObject()) {
        Fail("expected an object");
    }
    int index = 0;
    for (const auto& [key, value] : MembersOf(*_value)) {
        if (!(_readMembers & BitOf(index++)) && !value.is_null()) {
            Fail(fmt::format("unknown field '{}'", key));
        }
    }
}

// A single 2 read into three axes gives 2, 2, 2, while an array must have exactly `count`
// elements.
void Field::ReadFloats(float* values, int count) {
    Expect(IsNumber() || (IsArray() && Count() == count), "a number for each axis, or one for all");
    for (int i = 0; i < count; ++i) {
        values[i] = IsNumber() ? As<float>() : (*this)[i].As<float>();
    }
}

int Field::ReadEnum(const EnumTable& names, std::string_view name) const {
    const auto value = names.Find(name);
    if (!value) {
        Fail(fmt::format("unknown choice '{}'", name));
    }
    return *value;
}

// Null returns before the resolver is asked, so it adds nothing to the recorded answers that a
// copy goes through by position.
Object* Field::ReadReference(bool (*accepts)(Object&)) {
    if (IsNull()) {
        return nullptr;
    }
    const auto path = AsText();
    auto* found = _references ? _references->Resolve(path, accepts) : nullptr;
    if (!found) {
        Fail(fmt::format("'{}' names nothing that fits here", path));
    }
    return found;
}

std::shared_ptr<Asset> Field::ReadAsset(std::shared_ptr<Asset> (*load)(std::string_view)) {
    if (!IsText()) {
        // An asset written in place does not go through `load`, so it gets its `OnAfterLoad` here,
        // once its fields are read.
        std::shared_ptr<Asset> asset = As<std::unique_ptr<Asset>>();
        if (asset) {
            asset->OnAfterLoad();
        }
        return asset;
    }
    auto asset = load(AsText());
    if (!asset) {
        Fail(fmt::format("there is no asset at '{}'", AsText()));
    }
    return asset;
}

std::unique_ptr<Authored> Field::ReadRegistered() {
    if (IsNull()) {
        return nullptr;
    }
    std::string name;
    // Reading "type" through this same field marks it, so `Into` does not report it as unknown
    // after the made object has read the rest.
    Require("type", name);
    const auto factory = Types().Find(name);
    if (!factory) {
        Fail(fmt::format("unknown type '{}'", name));
    }
    auto made = factory();
    made->Read(*this);
    return made;
}

// Meeting the expectation also marks the value as wholly read, which lets numbers, texts and
// arrays pass `CheckFullyRead`.
void Field::Expect(bool isMet, std::string_view what) {
    if (!isMet) {
        Fail(fmt::format("expected {}", what));
    }
    _isWhollyRead = true;
}

void Field::FailMissing(std::string_view name) const {
    Fail(fmt::format("the field '{}' is missing", name));
}

// Climbs to the root, whose place is used as it stands. Member "points", element 2 and member "x"
// under the root "a" give "a.points[2].x".
std::string Field::Place() const {
    if (!_parent) {
        return std::string(_place);
    }
    return _index < 0 ? fmt::format("{}.{}", _parent->Place(), _place)
                      : fmt::format("{}[{}]", _parent->Place(), _index);
}

void ReadValue(Field& data, bool& value) {
    data.Expect(data.IsBoolean(), "true or false");
    value = data._value->get<bool>();
}

void ReadValue(Field& data, int& value) {
    const double number = data.As<double>();
    // Takes 3.0 as well as 3 and refuses 2.5. The range is checked before the cast, as casting a
    // double that does not fit an int is undefined.
    data.Expect(number == std::trunc(number) && std::abs(number) <= std::numeric_limits<int>::max(), "a whole number");
    value = static_cast<int>(number);
}

void ReadValue(Field& data, float& value) {
    constexpr double limit = std::numeric_limits<float>::max();
    // Clamped first because a double beyond the range of float has no defined conversion; 1e300
    // becomes the largest float.
    value = static_cast<float>(std::clamp(data.As<double>(), -limit, limit));
}

void ReadValue(Field& data, double& value) {
    data.Expect(data.IsNumber(), "a number");
    value = data._value->get<double>();
}

void ReadValue(Field& data, std::string& value) {
    value = data.AsText();
}

void ReadValue(Field& data, Color& value) {
    if (data.IsArray()) {
        const auto channels = data.Count() == 3 ? Vector4(data.As<Vector3>(), 1) : data.As<Vector4>();
        value = {channels.x, channels.y, channels.z, channels.w};
        return;
    }
    const auto text = data.AsText();
    // Without a leading '#' nothing is kept, so the text fails below. "#f80" is doubled to
    // "ff8800", gets the opaque "ff" and ends as 1, 0.533, 0, 1.
    std::string digits(text.substr(text.starts_with('#') ? 1 : text.size()));
    if (digits.size() == 3) {
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    }
    const auto bytes = TryFromHex(digits.size() == 6 ? digits + "ff" : digits);
    if (!bytes || bytes->size() != 4) {
        data.Fail(fmt::format("'{}' is no colour", text));
    }
    value = {(*bytes)[0] / 255.0f, (*bytes)[1] / 255.0f, (*bytes)[2] / 255.0f, (*bytes)[3] / 255.0f};
}

}  // namespace Korvath::Engine
