#pragma once

#include <concepts>

#include "bindings/collection_extensions.h"
#include "bindings/lifetime.h"

namespace Korvath::App {

/// A collection of a view model, for as long as a lifetime: it starts empty, and is emptied and notified on release.
class ItemList {
public:
    ItemList(const Bindings::IViewModel& model, Bindings::NameId key, Bindings::ILifetime& lifetime)
        : _collection(GetMutableCollection(model, key)) {
        Clear(ClearWith(_collection, lifetime));
    }

    /// Replaces the items with one for each record, written by `fill(record, IViewModel& item)`, and notifies once.
    template <typename Records, typename Fill>
    void Show(Records&& records, Fill fill) const {
        Map(*_collection, records, std::move(fill)).Notify();
    }

    /// The same, for a `fill` that keeps its item: it takes a `std::shared_ptr<IViewModel>`.
    template <typename Records, typename Fill>
    void ShowShared(Records&& records, Fill fill) const {
        int index = 0;
        Show(records, [&](auto&& record, Bindings::IViewModel&) { fill(record, _collection->GetItem(index++)); });
    }

    Bindings::IMutableCollection& operator*() const { return *_collection; }
    Bindings::IMutableCollection* operator->() const { return _collection.get(); }

private:
    Bindings::CollectionProperty _collection;
};

}  // namespace Korvath::App
