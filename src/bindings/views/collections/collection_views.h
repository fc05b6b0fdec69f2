#pragma once

#include <deque>
#include <unordered_map>

#include "bindings/views/applicator.h"

namespace Korvath::Bindings {

class CollectionApplicator;

/// An object that shows one item of a collection.
class ISubViewModel {
public:
    virtual ~ISubViewModel() = default;

    [[nodiscard]] virtual const std::shared_ptr<IViewModel>& Data() const = 0;
    virtual void SetData(std::shared_ptr<IViewModel> data) = 0;
    [[nodiscard]] virtual Engine::SceneObject& Transform() const = 0;
};

/// Null for an item that is not shown.
using ItemView = Engine::Ref<ISubViewModel>;

/// The prototype of a list's item objects.
class SubViewModelFactoryBase : public ViewModelBase {
public:
    [[nodiscard]] virtual ISubViewModel& CreateInstance(Engine::SceneObject* parent) const = 0;

    /// The nearest one on this object or above.
    [[nodiscard]] Bindings::CollectionApplicator* CollectionApplicator() const;
    /// That of the items which this applicator shows.
    [[nodiscard]] const ISchema* Schema() const override;
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey&) const override { return nullptr; }
};

/// Offers the properties of its item. The object is active exactly while it has one, so the prototype never shows.
class SubViewModelFactory final : public SubViewModelFactoryBase, public ISubViewModel {
public:
    [[nodiscard]] ISubViewModel& CreateInstance(Engine::SceneObject* parent) const override;
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override;
    [[nodiscard]] bool Offers(const PropertyKey& key) const override;

    [[nodiscard]] const std::shared_ptr<IViewModel>& Data() const override { return _data; }
    /// Switches the object off and on again, which makes everything in it bind to the new item.
    void SetData(std::shared_ptr<IViewModel> data) override;
    [[nodiscard]] Engine::SceneObject& Transform() const override { return Owner(); }

private:
    void OnAfterLoad() override;
    void OnEnabled() override { ForEachSwitch(&ActivationApplicator::Bind); }
    void OnDisabled() override;
    void ForEachSwitch(void (ActivationApplicator::*action)()) const;

    std::shared_ptr<IViewModel> _data;
    std::vector<Engine::Ref<ActivationApplicator>> _switches;
};

/// Makes, pools and orders the item objects of a list.
class CollectionView : public Engine::Component {
public:
    [[nodiscard]] virtual ItemView Retain(const ICollection& collection, int index) = 0;
    virtual void Release(ISubViewModel& item) = 0;
    /// The object now shows the item at `index`.
    virtual void UpdateIndex(ISubViewModel& item, int index) = 0;
};

/// Reuses released objects, oldest first, and never destroys one.
class PoolingCollectionView : public CollectionView {
public:
    void Read(Engine::Field& data) override;
    void UpdateIndex(ISubViewModel& item, int index) final;

protected:
    struct Prototype {
        Engine::Ref<SubViewModelFactoryBase> Factory;
        std::deque<ItemView> Pool{};

        void Read(Engine::Field& data) { ReadValue(data, Factory); }
    };

    /// New objects go under "parent", or beside their prototype.
    ItemView Show(Prototype& prototype, std::shared_ptr<IViewModel> data, int index);
    static void Hide(Prototype& prototype, ISubViewModel& item);

private:
    Engine::Ref<Engine::SceneObject> _parent;
    bool _preserveOrder = true;
};

/// Copies one prototype: "factory", or else the first below its object.
class DefaultCollectionView final : public PoolingCollectionView {
public:
    void Read(Engine::Field& data) override;
    [[nodiscard]] ItemView Retain(const ICollection& collection, int index) override;
    void Release(ISubViewModel& item) override { Hide(_prototype, item); }

private:
    Prototype _prototype;
};

/// Picks the prototype by an integer or string property of the item. An item without one is not shown.
class VariantCollectionView final : public PoolingCollectionView {
public:
    void Read(Engine::Field& data) override;
    [[nodiscard]] ItemView Retain(const ICollection& collection, int index) override;
    void Release(ISubViewModel& item) override;

private:
    KeyPattern _key{PropertyType::Integer, PropertyType::String};
    std::unordered_map<std::string, Prototype> _variants;
    /// An item's variant may change while it is shown; its object stays what it was made as.
    std::unordered_map<const ISubViewModel*, Prototype*> _madeFrom;
};

/// The value of an item's integer or string property; nothing when the item has no such property.
[[nodiscard]] std::optional<Boxed> ReadItemKey(const IViewModel* item, const KeyPattern& key);

}  // namespace Korvath::Bindings
