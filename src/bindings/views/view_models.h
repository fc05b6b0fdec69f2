#pragma once

#include <memory>
#include <vector>

#include "bindings/table.h"
#include "engine/scene/assets.h"
#include "engine/scene/field.h"

namespace Korvath::Bindings {

/// A component that offers properties to the bindings on and below its object. See docs/bindings.md.
class ViewModelBase : public Engine::Component, public virtual IViewModel {
public:
    /// May be null.
    [[nodiscard]] virtual const ISchema* Schema() const = 0;
    /// Whether a binding that searches for this key should stop here.
    [[nodiscard]] virtual bool Offers(const PropertyKey& key) const { return LookupProperty(key) != nullptr; }
};

/// A view model that is its own schema.
class SelfDescribingViewModel : public ViewModelBase, public ISchema {
public:
    [[nodiscard]] const ISchema* Schema() const final { return this; }
    [[nodiscard]] const ISchema* GetNestedSchema(const PropertyKey&) const override { return nullptr; }
};

/// The properties of a screen, which its presenter writes.
class ViewModel final : public ViewModelBase, public ILockableViewModel {
public:
    explicit ViewModel(const StoredNode& properties = {}) : _table(std::in_place, properties) {}

    void Read(Engine::Field& data) override;
    [[nodiscard]] const ISchema* Schema() const override { return &_table->Schema(); }
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override {
        return _table->LookupProperty(key);
    }
    DispatchLock Lock() override { return _table->Lock(); }

private:
    void OnAfterLoad() override { _table->SetOwner(Owner().Path(), "_table"); }
    void OnDestroyed() override { _table->Clear(); }

    std::optional<Table> _table;
};

/// Properties that live in an asset, so that several scenes can share them.
class PersistentViewModel final : public Engine::Asset, public ILockableViewModel {
public:
    void Read(Engine::Field& data) override;
    [[nodiscard]] const ISchema* Schema() const { return &_table->Schema(); }
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override {
        return _table->LookupProperty(key);
    }
    DispatchLock Lock() override { return _table->Lock(); }

    void OnAfterLoad() override { _table->SetOwner(Address(), "_table"); }
    void OnDisabled() override { _table->Clear(); }

private:
    std::optional<Table> _table{std::in_place};
};

/// Offers a `PersistentViewModel` in a scene. Without its asset it answers none to everything.
class ProxyViewModel final : public ViewModelBase, public ILockableViewModel {
public:
    void Read(Engine::Field& data) override { data.ReadShort("persistentViewModel", _persistentViewModel); }
    [[nodiscard]] const ISchema* Schema() const override;
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override;
    DispatchLock Lock() override;

private:
    std::shared_ptr<PersistentViewModel> _persistentViewModel;
};

/// A property that never changes, so subscribing to it gives an empty subscription.
template <typename T>
class ConstantValue final : public IProperty<T> {
public:
    explicit ConstantValue(T value) : _value(std::move(value)) {}

    [[nodiscard]] T Value() const override { return _value; }
    Subscription Subscribe(Subscriber) override { return {}; }

private:
    T _value;
};

/// Named constants of one type: `"ConstantIntegers": {"max-level": 12}`.
template <typename T>
class ConstantValues final : public SelfDescribingViewModel {
public:
    void Read(Engine::Field& data) override {
        data.ForEachMember([this](std::string_view name, Engine::Field& value) {
            _constants.push_back({{name, PropertyTypeOf<T>}, std::make_shared<ConstantValue<T>>(value.As<T>())});
        });
    }

    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override {
        const auto found = std::ranges::find(_constants, key, &Constant::Key);
        return found == _constants.end() ? nullptr : found->Property;
    }

    void GetProperties(std::vector<PropertyKey>& properties) const override {
        std::ranges::transform(_constants, std::back_inserter(properties), &Constant::Key);
    }

private:
    struct Constant {
        PropertyKey Key;
        std::shared_ptr<IReactive> Property;
    };

    std::vector<Constant> _constants;
};

using ConstantBooleans = ConstantValues<bool>;
using ConstantIntegers = ConstantValues<int>;
using ConstantFloats = ConstantValues<float>;
using ConstantStrings = ConstantValues<OptionalString>;

/// A Boolean, a whole number, a number with a fraction part, or a text.
[[nodiscard]] Boxed ReadBoxed(Engine::Field& data);
/// None counts as a string.
[[nodiscard]] PropertyType TypeOf(const Boxed& value);

}  // namespace Korvath::Bindings
