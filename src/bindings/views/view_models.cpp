/*
 * Turns authored data into the stored properties behind the view models. A member's type follows
 * from the shape of its data: an object or array is a collection, a type word declares a property
 * without a value, and anything else is a value that brings its own type. Collections recurse
 * through `ReadProperties`, so templates can nest. The proxy forwards each question to its asset
 * and gives an empty answer when it has none.
 */
#include "bindings/views/view_models.h"

#include "bindings/views/key_pattern.h"

namespace Korvath::Bindings {
namespace {

StoredNode ReadProperties(Engine::Field& data);
void ReadItems(Engine::Field& data, int first, StoredProperty& collection);

/// An item that a collection starts with: the template, with the given values.
StoredNode ReadItem(Engine::Field& data, StoredNode item) {
    // Works on a copy, so the template stays as it was; a property that the data leaves out keeps
    // the template's value.
    for (auto& property : item) {
        if (auto value = data.Member(property.Id)) {
            switch (property.Type) {
                case PropertyType::Event: value->Fail("an event has no value");
                case PropertyType::Boolean: property.Value = value->As<bool>(); break;
                case PropertyType::Integer: property.Value = value->As<int>(); break;
                case PropertyType::Float: property.Value = value->As<float>(); break;
                case PropertyType::String: property.Value = value->As<std::string>(); break;
                case PropertyType::Collection: ReadItems(*value, 0, property); break;
            }
        }
    }
    data.CheckFullyRead();
    return item;
}

void ReadItems(Engine::Field& data, int first, StoredProperty& collection) {
    // An item copied from a template can bring nested items along; the given list replaces them.
    collection.Items.clear();
    // `first` is 1 where element 0 served as the template: an array of three objects gives a
    // template and two items.
    for (int i = first; i < data.Count(); ++i) {
        auto item = data[i];
        collection.Items.push_back(ReadItem(item, collection.ItemTemplate));
    }
}

StoredProperty ReadProperty(std::string_view name, Engine::Field& data) {
    // Only the part before '#' is the name: "row#2" becomes "row". Without a '#', `find` gives
    // `npos` and the whole name stays.
    StoredProperty property{std::string(name.substr(0, name.find('#'))), PropertyType::Collection};
    if (data.IsObject()) {
        property.ItemTemplate = ReadProperties(data);
    } else if (data.IsArray()) {
        auto itemTemplate = data[0];
        property.ItemTemplate = ReadProperties(itemTemplate);
        ReadItems(data, 1, property);
    } else if (const auto type = data.IsText() ? TryParseTypeWord(data.AsText()) : std::nullopt) {
        property.Type = *type;
    } else {
        property.Value = ReadBoxed(data);
        property.Type = TypeOf(property.Value);
    }
    return property;
}

StoredNode ReadProperties(Engine::Field& data) {
    StoredNode properties;
    data.ForEachMember(
        [&](std::string_view name, Engine::Field& value) { properties.push_back(ReadProperty(name, value)); });
    return properties;
}

}  // namespace

void ViewModel::Read(Engine::Field& data) {
    _table.emplace(ReadProperties(data));
}

void PersistentViewModel::Read(Engine::Field& data) {
    _table.emplace(ReadProperties(data));
}

const ISchema* ProxyViewModel::Schema() const {
    return _persistentViewModel ? _persistentViewModel->Schema() : nullptr;
}

std::shared_ptr<IReactive> ProxyViewModel::LookupProperty(const PropertyKey& key) const {
    return _persistentViewModel ? _persistentViewModel->LookupProperty(key) : nullptr;
}

DispatchLock ProxyViewModel::Lock() {
    return _persistentViewModel ? _persistentViewModel->Lock() : DispatchLock();
}

Boxed ReadBoxed(Engine::Field& data) {
    if (data.IsBoolean()) {
        return data.As<bool>();
    }
    // Asked before `IsNumber`, so that whole numbers become `int` and not `float`.
    if (data.IsInteger()) {
        return data.As<int>();
    }
    return data.IsNumber() ? Boxed(data.As<float>()) : Boxed(data.As<std::string>());
}

PropertyType TypeOf(const Boxed& value) {
    return std::visit([]<typename T>(const T&) { return PropertyTypeOf<T>; }, value);
}

}  // namespace Korvath::Bindings
