#pragma once

#include <iterator>
#include <ranges>

#include "bindings/lifetime.h"
#include "bindings/view_model.h"

namespace Korvath::Bindings {

/// The items of a collection, for a range loop. The length is read anew at every step.
class EnumerableCollection {
public:
    class Enumerator {
    public:
        explicit Enumerator(const ICollection& collection) : _collection(&collection) {}

        [[nodiscard]] std::shared_ptr<IViewModel> operator*() const { return _collection->GetItem(_index); }
        void operator++() { ++_index; }
        bool operator==(std::default_sentinel_t) const { return _index >= _collection->Length(); }
        void Reset() { _index = 0; }

    private:
        const ICollection* _collection;
        int _index = 0;
    };

    explicit EnumerableCollection(const ICollection& collection) : _collection(collection) {}

    [[nodiscard]] Enumerator begin() const { return Enumerator(_collection); }
    [[nodiscard]] std::default_sentinel_t end() const { return {}; }

private:
    const ICollection& _collection;
};

/// None of these notifies: a batch ends with `Notify`. `fill(record, IViewModel& item)` writes a record into its item.
///
///     Map(*robots, owned, [](const Robot& robot, IViewModel& item) { ... }).Notify();
inline namespace CollectionExtensions {

template <typename T, std::invocable<const T&, IViewModel&> Fill>
IMutableCollection& Append(IMutableCollection& collection, const T& record, Fill fill) {
    const int index = collection.Length();
    collection.Insert(index, 1);
    fill(record, *collection.GetItem(index));
    return collection;
}

/// Appends an item for each record of a range.
template <typename Records, typename Fill>
IMutableCollection& AppendReadonly(IMutableCollection& collection, Records&& records, Fill fill) {
    int index = collection.Length();
    collection.Insert(index, static_cast<int>(std::ranges::distance(records)));
    for (auto&& record : records) {
        fill(record, *collection.GetItem(index++));
    }
    return collection;
}

inline IMutableCollection& Clear(IMutableCollection& collection) {
    collection.Remove(0, collection.Length());
    return collection;
}

/// Replaces all items.
template <typename Records, typename Fill>
IMutableCollection& Map(IMutableCollection& collection, Records&& records, Fill fill) {
    return AppendReadonly(Clear(collection), records, std::move(fill));
}

inline IMutableCollection& RemoveAt(IMutableCollection& collection, int index) {
    collection.Remove(index, 1);
    return collection;
}

/// Clears the collection when the lifetime is released.
IMutableCollection& ClearWith(const CollectionProperty& collection, ILifetime& lifetime, bool notify = true);

[[nodiscard]] inline EnumerableCollection Enumerate(const ICollection& collection) {
    return EnumerableCollection(collection);
}

}  // namespace CollectionExtensions
}  // namespace Korvath::Bindings
