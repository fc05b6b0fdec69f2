#include "bindings/views/collections/collection_applicators.h"

namespace Korvath::Bindings {

void CollectionApplicator::Read(Engine::Field& data) {
    data.ReadShort("source", _source);
    data.Read("view", _view);
}

CollectionView& CollectionApplicator::View() {
    if (!_view) {
        auto* own = Owner().Get<CollectionView>();
        _view = own ? *own : Owner().Add<DefaultCollectionView>();
    }
    return *_view;
}

void CollectionApplicator::Release(const ItemView& item) {
    if (item) {
        View().Release(*item);
    }
}

void CollectionApplicator::OnEnabled() {
    if (const auto collection = _source.BoundCollection()) {
        _lifetime.Retain(collection, *this);
        OnBound();
        Apply(collection);
    }
}

void SimpleCollectionApplicator::Apply(const std::shared_ptr<ICollection>& collection) {
    for (auto& item : _items) {
        Release(std::exchange(item, nullptr));
    }
    _items.clear();
    for (int i = 0; collection && i < collection->Length(); ++i) {
        _items.push_back(View().Retain(*collection, i));
    }
}

void CachedCollectionApplicator::Read(Engine::Field& data) {
    CollectionApplicator::Read(data);
    data.Require("key", _key);
}

Boxed CachedCollectionApplicator::KeyOf(const IViewModel* item) const {
    auto key = ReadItemKey(item, _key);
    if (!key) {
        throw MissingObjectException(Owner().Path().append(": an item has no ").append(_key.Id().Text()));
    }
    return std::move(*key);
}

void CachedCollectionApplicator::Apply(const std::shared_ptr<ICollection>& collection) {
    const int length = collection ? collection->Length() : 0;
    _keys.clear();
    for (int i = 0; i < length; ++i) {
        _keys[KeyOf(collection->GetItem(i).get())] = i;
    }
    _needsObject.assign(length, false);
    for (const auto& [key, index] : _keys) {
        _needsObject[index] = true;
    }

    _items.swap(_previousItems);
    _items.assign(length, nullptr);
    for (; !_previousItems.empty(); _previousItems.pop_back()) {
        const auto& item = _previousItems.back();
        const auto place = item ? _keys.find(KeyOf(item->Data().get())) : _keys.end();
        if (place != _keys.end() && item->Data() == collection->GetItem(place->second) && !_items[place->second]) {
            _items[place->second] = item;
        } else {
            Release(item);
        }
    }

    // Each move shifts the siblings behind it, so only an ascending pass leaves them all in order.
    for (int i = 0; i < length; ++i) {
        if (_items[i]) {
            View().UpdateIndex(*_items[i], i);
        } else if (_needsObject[i]) {
            _items[i] = View().Retain(*collection, i);
        }
    }
}

}  // namespace Korvath::Bindings
