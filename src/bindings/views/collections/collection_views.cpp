#include "bindings/views/collections/collection_views.h"

#include "bindings/views/collections/collection_applicators.h"

namespace Korvath::Bindings {

CollectionApplicator* SubViewModelFactoryBase::CollectionApplicator() const {
    return Owner().GetInParents<Bindings::CollectionApplicator>();
}

const ISchema* SubViewModelFactoryBase::Schema() const {
    const auto* applicator = CollectionApplicator();
    // An applicator on the item's own object shows a collection within the item, whose schema would lead back here.
    if (applicator && &applicator->Owner() == &Owner()) {
        applicator = Owner().Parent() ? Owner().Parent()->GetInParents<Bindings::CollectionApplicator>() : nullptr;
    }
    return applicator ? applicator->Schema() : nullptr;
}

ISubViewModel& SubViewModelFactory::CreateInstance(Engine::SceneObject* parent) const {
    return Engine::Instantiate(*this, parent);
}

std::shared_ptr<IReactive> SubViewModelFactory::LookupProperty(const PropertyKey& key) const {
    return _data ? _data->LookupProperty(key) : nullptr;
}

bool SubViewModelFactory::Offers(const PropertyKey& key) const {
    if (_data) {
        return ViewModelBase::Offers(key);
    }
    std::vector<PropertyKey> keys;
    if (const auto* schema = Schema()) {
        schema->GetProperties(keys);
    }
    return std::ranges::count(keys, key) > 0;
}

void SubViewModelFactory::SetData(std::shared_ptr<IViewModel> data) {
    if (data == _data) {
        return;
    }
    Owner().SetActive(false);
    ForEachSwitch(&ActivationApplicator::Unbind);
    _data = std::move(data);
    Owner().SetActive(_data != nullptr);
}

void SubViewModelFactory::OnAfterLoad() {
    const auto switches = Owner().GetAllInChildren<ActivationApplicator>(Engine::Search::IncludeInactive);
    _switches.assign(switches.begin(), switches.end());
    Owner().SetActive(false);
}

void SubViewModelFactory::OnDisabled() {
    // Hidden with its list, which then hears nothing of the item's removal. One that hid itself must go on listening.
    if (Owner().IsActiveSelf()) {
        ForEachSwitch(&ActivationApplicator::Unbind);
    }
}

void SubViewModelFactory::ForEachSwitch(void (ActivationApplicator::*action)()) const {
    for (const auto& each : _switches) {
        if (each) {
            (*each.*action)();
        }
    }
}

void PoolingCollectionView::Read(Engine::Field& data) {
    data.Read("parent", _parent);
    data.Read("preserveOrder", _preserveOrder);
}

void PoolingCollectionView::UpdateIndex(ISubViewModel& item, int index) {
    if (_preserveOrder) {
        item.Transform().SetSiblingIndex(index);
    }
}

ItemView PoolingCollectionView::Show(Prototype& prototype, std::shared_ptr<IViewModel> data, int index) {
    ItemView item;
    for (auto& pool = prototype.Pool; !item && !pool.empty(); pool.pop_front()) {
        item = pool.front();
    }
    if (!item) {
        item = prototype.Factory->CreateInstance(_parent ? _parent.Get() : prototype.Factory->Owner().Parent());
    }
    UpdateIndex(*item, index);
    item->SetData(std::move(data));
    return item;
}

void PoolingCollectionView::Hide(Prototype& prototype, ISubViewModel& item) {
    item.SetData(nullptr);
    prototype.Pool.emplace_back(item);
}

void DefaultCollectionView::Read(Engine::Field& data) {
    data.ReadShort("factory", _prototype);
    PoolingCollectionView::Read(data);
}

ItemView DefaultCollectionView::Retain(const ICollection& collection, int index) {
    if (!_prototype.Factory) {
        auto below = Owner().GetAllInChildren<SubViewModelFactoryBase>(Engine::Search::IncludeInactive);
        std::erase_if(below, [this](const auto* factory) { return &factory->Owner() == &Owner(); });
        if (below.empty()) {
            throw MissingObjectException("There is no SubViewModelFactory below " + Owner().Path());
        }
        _prototype.Factory = below.front();
    }
    return Show(_prototype, collection.GetItem(index), index);
}

void VariantCollectionView::Read(Engine::Field& data) {
    PoolingCollectionView::Read(data);
    data.Require("key", _key);
    if (auto variants = data.Member("variants")) {
        variants->ForEachMember(
            [this](std::string_view id, Engine::Field& factory) { factory.Into(_variants[std::string(id)]); });
    }
}

ItemView VariantCollectionView::Retain(const ICollection& collection, int index) {
    auto data = collection.GetItem(index);
    const auto id = ToText(ReadItemKey(data.get(), _key).value_or(Boxed()));
    const auto variant = _variants.find(id);
    if (id.empty() || variant == _variants.end()) {
        return nullptr;
    }
    auto item = Show(variant->second, std::move(data), index);
    _madeFrom[item.Get()] = &variant->second;
    return item;
}

void VariantCollectionView::Release(ISubViewModel& item) {
    Hide(*_madeFrom.at(&item), item);
}

std::optional<Boxed> ReadItemKey(const IViewModel* item, const KeyPattern& key) {
    const auto found = item ? key.LookupIn(*item) : KeyPattern::Found();
    if (!found.Property) {
        return std::nullopt;
    }
    return BoxProperty(*found.Property, found.Type);
}

}  // namespace Korvath::Bindings
