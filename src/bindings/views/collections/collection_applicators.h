#pragma once

#include <unordered_map>
#include <vector>

#include "bindings/views/applicator.h"
#include "bindings/views/collections/collection_views.h"

namespace Korvath::Bindings {

/// Shows a collection as item objects, anew when it is enabled and at each notification. Its view is "view", or the one
/// on its own object, or else a `DefaultCollectionView` that it adds.
class CollectionApplicator : public SubscriberComponent {
public:
    void Read(Engine::Field& data) override;
    void OnChanged() final { Apply(_source.BoundCollection()); }

    [[nodiscard]] const CollectionBinding& Source() const { return _source; }
    /// That of the items.
    [[nodiscard]] const ISchema* Schema() const { return _source.Schema(); }

protected:
    /// Adds subscriptions to `Lifetime`.
    virtual void OnBound() {}
    /// `collection` is null when the binding no longer resolves.
    virtual void Apply(const std::shared_ptr<ICollection>& collection) = 0;

    [[nodiscard]] ILifetime& Lifetime() { return _lifetime; }
    [[nodiscard]] CollectionView& View();
    /// Does nothing for an item that is not shown.
    void Release(const ItemView& item);

    void OnEnabled() override;
    void OnDisabled() override { _lifetime.Release(); }

private:
    CollectionBinding _source;
    Engine::Ref<CollectionView> _view;
    DisposableCollection _lifetime{1};
};

/// Releases and retains every item object at each change.
class SimpleCollectionApplicator final : public CollectionApplicator {
    void Apply(const std::shared_ptr<ICollection>& collection) override;

    std::vector<ItemView> _items;
};

/// Keeps the object of every item that is still there. Of items with the same "key", only the last is shown.
class CachedCollectionApplicator final : public CollectionApplicator {
public:
    void Read(Engine::Field& data) override;

private:
    void Apply(const std::shared_ptr<ICollection>& collection) override;
    [[nodiscard]] Boxed KeyOf(const IViewModel* item) const;

    KeyPattern _key{PropertyType::Integer, PropertyType::String};
    /// By collection index.
    std::vector<ItemView> _items;
    // Scratch space of `Apply`.
    std::unordered_map<Boxed, int> _keys;
    std::vector<ItemView> _previousItems;
    std::vector<bool> _needsObject;
};

}  // namespace Korvath::Bindings
