#pragma once

#include "backend/model/blueprints/parsers.h"
#include "backend/model/player/item.h"

namespace Korvath::Backend {

/// Where on an item the trait keeps its state.
struct UpgradablePaths {
    BundlePath ItemTypeAttr = "__item_type";
    BundlePath BalancePrefixAttr = "__balance_prefix";
    BundlePath LevelAttr = "__level";
};

/// What an upgradable item stores: its type, the name of the progression with its balance, and its level.
class UpgradableBackbone {
public:
    /// Marks a writable item with the type; one that has another type throws `OrvaneException`.
    UpgradableBackbone(CatalogPtr catalog, ItemUnion item, std::string_view itemType, UpgradablePaths paths);

    [[nodiscard]] const CatalogPtr& Catalog() const { return _catalog; }
    [[nodiscard]] const ItemUnion& Item() const { return _item; }

    [[nodiscard]] int Level() const;
    void SetLevel(int value) const;

    [[nodiscard]] bool IsBackboneInitialized() const;
    /// Once for an item. A level that the item already has stays.
    void InitBackbone(std::string_view balancePrefix, int initialLevel) const;

protected:
    /// Throws `OrvaneException` before the backbone is initialized.
    [[nodiscard]] std::string BalancePrefix() const;

private:
    void SetOnce(const BundlePath& path, std::string_view what, const std::string& text) const;

    CatalogPtr _catalog;
    ItemUnion _item;
    UpgradablePaths _paths;
};

/// A view of an item whose balance depends on its level. It finds its progression when first asked for a balance.
template <NamedType T>
class UpgradableTrait : public UpgradableBackbone {
public:
    using ProgressionFactory =
        std::function<UpgradableProgression<T>(const CatalogPtr&, const std::string& balancePrefix)>;

    UpgradableTrait(CatalogPtr catalog, ItemUnion item,
                    UpgradableBalanceFactory<ItemBlueprintPtr, T> balanceEntryFactory, std::string_view itemType,
                    UpgradablePaths paths = {})
        : UpgradableTrait(
              std::move(catalog), std::move(item),
              [factory = Ensure::NotNull(std::move(balanceEntryFactory), "balanceEntryFactory")](
                  const CatalogPtr& source, const std::string& prefix) {
                  return UpgradableProgression<T>::Create(*source, prefix, std::identity(), factory);
              },
              itemType, std::move(paths)) {}

    UpgradableTrait(CatalogPtr catalog, ItemUnion item, UpgradableProgression<T> progression, std::string_view itemType,
                    UpgradablePaths paths = {})
        : UpgradableBackbone(std::move(catalog), std::move(item), itemType, std::move(paths)),
          _progression(std::move(progression)) {}

    // The factory is checked before the base writes to the item.
    UpgradableTrait(CatalogPtr catalog, ItemUnion item, ProgressionFactory progression, std::string_view itemType,
                    UpgradablePaths paths = {})
        : UpgradableBackbone((Ensure::NotNull(progression, "progression"), std::move(catalog)), std::move(item),
                             itemType, std::move(paths)),
          _progressionFactory(std::move(progression)) {}

    [[nodiscard]] const T& Balance() const {
        const auto& progression = GetProgression();
        return progression[Level()];
    }
    [[nodiscard]] const auto& Progression() const { return GetProgression().Entries(); }

private:
    const UpgradableProgression<T>& GetProgression() const {
        if (!_progression) {
            _progression = _progressionFactory(Catalog(), BalancePrefix());
        }
        return *_progression;
    }

    ProgressionFactory _progressionFactory;
    mutable Option<UpgradableProgression<T>> _progression;
};

/// A trait whose balances are parsed models. Faulty blueprints throw `ValidationException` at the first balance.
template <NamedType T>
[[nodiscard]] UpgradableTrait<T> CreateUpgradableTrait(ItemUnion item, CatalogPtr catalog, std::string_view itemType,
                                                       UpgradablePaths paths = {}) {
    const auto parse = [](const CatalogPtr& source, const std::string& prefix) {
        return CatalogExtensions::CreateProgression<T>(source, prefix).Value();
    };
    return {std::move(catalog), std::move(item), parse, itemType, std::move(paths)};
}

}  // namespace Korvath::Backend
