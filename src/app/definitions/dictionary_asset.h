/*
 * Reads an authored table into a vector, in the order its members are visited, and finds values by
 * key or by position. Lookups by key go through an index from key to position, which is built by
 * the first of them. Later reads would not update that index, so reading has to be finished before
 * the first lookup by key.
 */
#pragma once

#include <unordered_map>

#include <fmt/core.h>

#include "engine/scene/assets.h"
#include "engine/scene/field.h"

namespace Korvath::App {

/// An authored table, `{"type": ..., "entries": {key: value, ...}}`, whose keys are texts or a named enumeration.
template <typename Key, typename Value>
class DictionaryAsset : public Engine::Asset {
public:
    void Read(Engine::Field& data) override {
        if (auto entries = data.Member("entries")) {
            entries->ForEachMember([this](std::string_view name, Engine::Field& value) {
                // The key comes from the member's name in both branches; ReadEnum is given that
                // name to parse, not the value's own text.
                if constexpr (NamedEnum<Key>) {
                    _entries.emplace_back(static_cast<Key>(value.ReadEnum(EnumTable::Of<Key>(), name)),
                                          value.As<Value>());
                } else {
                    _entries.emplace_back(name, value.As<Value>());
                }
            });
        }
    }

    [[nodiscard]] int Count() const { return static_cast<int>(_entries.size()); }

    /// Null when the key is absent.
    [[nodiscard]] const Value* TryGetValue(const Key& key) const {
        const auto found = GetMap().find(key);
        // GetMap has filled _map by this point, so it can be dereferenced. The pointer leads into
        // the vector and holds until another entry is added.
        return found == _map->end() ? nullptr : &_entries[found->second].second;
    }

    [[nodiscard]] const Value& operator[](const Key& key) const {
        const auto* value = TryGetValue(key);
        return value ? *value
                     : throw KeyNotFoundException(
                           fmt::format("The given key '{}' was not present in the dictionary.", TextOf(key)));
    }

    [[nodiscard]] const Value& GetValueByIndex(int index) const {
        return index >= 0 && index < Count()
                   ? _entries[index].second
                   : throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    }

    [[nodiscard]] std::vector<Key> GetKeys() const {
        std::vector<Key> keys;
        for (const auto& entry : _entries) {
            keys.push_back(entry.first);
        }
        return keys;
    }

    /// From key to position, built on first use. A repeated key fails that once, and hides the entries behind it.
    [[nodiscard]] const std::unordered_map<Key, int>& GetMap() const {
        // With the keys a, b, a, c the loop throws at index 2, leaving a and b in the map. Later
        // calls find the map set and return it as it is, so c is absent by key while
        // GetValueByIndex(3) still reaches it.
        if (!_map) {
            _map.emplace();
            for (int index = 0; index < Count(); ++index) {
                if (const auto& key = _entries[index].first; !_map->emplace(key, index).second) {
                    throw ArgumentException("An item with the same key has already been added. Key: " + TextOf(key));
                }
            }
        }
        return *_map;
    }

private:
    static std::string TextOf(const Key& key) {
        if constexpr (NamedEnum<Key>) {
            return NameOf(key);
        } else {
            return key;
        }
    }

    std::vector<std::pair<Key, Value>> _entries;
    mutable std::optional<std::unordered_map<Key, int>> _map;
};

}  // namespace Korvath::App
