/*
 * Keeps the entries in a linked list, which sets the order, and finds them through a hash index of
 * list iterators. Every change must keep the two in step, with exactly one index element per list
 * entry. List nodes do not move, so pointers, references and iterators to an entry survive
 * additions and the removal of other entries.
 */
#pragma once

#include <initializer_list>
#include <list>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/errors.h"

namespace Korvath {

/// A hash map that iterates in the order of insertion. An entry stays where it is until it is erased.
template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class OrderedMap {
    using Entries = std::list<std::pair<const Key, Value>>;

public:
    using key_type = Key;
    using mapped_type = Value;
    using value_type = Entries::value_type;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    OrderedMap() = default;
    // Throws ArgumentException when a key occurs twice.
    OrderedMap(std::initializer_list<value_type> entries) { AddAll(entries); }
    // The index holds iterators into its own list, so a copy must build a new one. Copying it
    // member by member would leave it pointing into `other`.
    OrderedMap(const OrderedMap& other) { AddAll(other); }
    // Moving a list hands over its nodes, so the iterators in the index stay valid.
    OrderedMap(OrderedMap&&) = default;
    // The copy is complete before this map changes, so a copy that throws leaves it as it was, and
    // assigning a map to itself works.
    OrderedMap& operator=(const OrderedMap& other) { return *this = OrderedMap(other); }
    OrderedMap& operator=(OrderedMap&&) = default;

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    [[nodiscard]] std::size_t size() const { return _entries.size(); }
    [[nodiscard]] bool empty() const { return _entries.empty(); }

    [[nodiscard]] bool Contains(const Key& key) const { return _index.contains(key); }

    /// Null when the key is absent.
    [[nodiscard]] const Value* Find(const Key& key) const {
        const auto found = _index.find(key);
        return found == _index.end() ? nullptr : &found->second->second;
    }
    [[nodiscard]] Value* Find(const Key& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

    [[nodiscard]] const Value& At(const Key& key) const {
        if (const auto* value = Find(key)) {
            return *value;
        }
        throw KeyNotFoundException("The key is not in the map.");
    }
    [[nodiscard]] Value& At(const Key& key) { return const_cast<Value&>(std::as_const(*this).At(key)); }

    // An absent key is added at the end with a default value, so this cannot be used on a const
    // map. Find and At look without adding.
    Value& operator[](const Key& key) {
        auto* value = Find(key);
        return value ? *value : Append(key, Value());
    }

    /// False, and no change, when the key is present.
    bool TryAdd(const Key& key, Value value) {
        if (Contains(key)) {
            return false;
        }
        Append(key, std::move(value));
        return true;
    }

    void Add(const Key& key, Value value) {
        if (!TryAdd(key, std::move(value))) {
            throw ArgumentException("An item with the same key has already been added.", "key");
        }
    }

    /// A key that is present keeps its place.
    Value& Set(const Key& key, Value value) {
        auto* present = Find(key);
        return present ? *present = std::move(value) : Append(key, std::move(value));
    }

    // The index node comes out first because it holds the list iterator. `key` may refer to the
    // key inside the entry itself, so it must not be used after the erase.
    bool Remove(const Key& key) {
        const auto node = _index.extract(key);
        if (node) {
            _entries.erase(node.mapped());
        }
        return !node.empty();
    }

    void Clear() {
        _index.clear();
        _entries.clear();
    }

    /// Equal maps have the same entries in the same order.
    bool operator==(const OrderedMap& other) const { return _entries == other._entries; }

private:
    template <typename Range>
    void AddAll(const Range& entries) {
        for (const auto& [key, value] : entries) {
            Add(key, value);
        }
    }

    // The key must be absent, which callers check first. With a present key the index would keep
    // its old iterator, and the new list entry could not be found or removed by key.
    Value& Append(const Key& key, Value value) {
        const auto entry = _entries.emplace(_entries.end(), key, std::move(value));
        _index.emplace(key, entry);
        return entry->second;
    }

    Entries _entries;
    // Holds its own copy of each key. The iterators point into _entries.
    std::unordered_map<Key, iterator, Hash, Equal> _index;
};

}  // namespace Korvath
