/*
 * Keeps the state of an upgradable item in the item's own attributes, at the configured paths, so
 * that several views of one item share it. The constructor marks the item type, `InitBackbone`
 * then adds the balance prefix and the level, and only after that does `BalancePrefix` answer.
 * Methods are const because they change the item's attributes, not the view.
 */
#include "backend/model/recipes/upgradable_trait.h"

#include <fmt/core.h>

namespace Korvath::Backend {

UpgradableBackbone::UpgradableBackbone(CatalogPtr catalog, ItemUnion item, std::string_view itemType,
                                       UpgradablePaths paths)
    : _catalog(Ensure::NotNull(std::move(catalog), "catalog")), _item(std::move(item)), _paths(std::move(paths)) {
    const auto type = Ensure::NotBlank(itemType, "itemType");
    // A readonly item is neither marked nor compared with the given type.
    if (!_item.IsReadonly()) {
        SetOnce(_paths.ItemTypeAttr, "item type", type);
    }
}

int UpgradableBackbone::Level() const {
    return _item.Attributes().Get(_paths.LevelAttr).AsInt();
}

void UpgradableBackbone::SetLevel(int value) const {
    _item.Attributes().Set(_paths.LevelAttr, value);
}

// Tests presence, not value, so a stored level of 0 counts as initialized.
bool UpgradableBackbone::IsBackboneInitialized() const {
    const auto prefix = _item.Attributes().GetStringOptional(_paths.BalancePrefixAttr);
    const auto level = _item.Attributes().GetIntOptional(_paths.LevelAttr);
    return prefix && level;
}

void UpgradableBackbone::InitBackbone(std::string_view balancePrefix, int initialLevel) const {
    const auto prefix = Ensure::NotBlank(balancePrefix, "balancePrefix");
    if (IsBackboneInitialized()) {
        throw OrvaneException(
            fmt::format("Can't initialize item with upgradable trait, because it already initialized (item_id={})",
                        _item.Id().ToString()));
    }
    // The prefix goes first, so a conflicting one throws before the level is written. An item that
    // has only one of the two gets here and is completed.
    SetOnce(_paths.BalancePrefixAttr, "balance prefix", prefix);
    if (!_item.Attributes().GetOptional(_paths.LevelAttr)) {
        SetLevel(initialLevel);
    }
}

std::string UpgradableBackbone::BalancePrefix() const {
    if (!IsBackboneInitialized()) {
        throw OrvaneException(fmt::format("Can't create UpgradableProgression for not initialized item (item_id={})",
                                          _item.Id().ToString()));
    }
    return _item.Attributes().Get(_paths.BalancePrefixAttr).AsString();
}

// With "robot" stored, "robot" again writes nothing and "hero" throws. Spaces in `what` become
// underscores for the log keys: "item type" gives `exist_item_type`.
void UpgradableBackbone::SetOnce(const BundlePath& path, std::string_view what, const std::string& text) const {
    const auto exist = _item.Attributes().GetStringOptional(path);
    if (!exist) {
        _item.Attributes().Set(path, text);
    } else if (*exist != text) {
        throw OrvaneException(
            fmt::format("Exist {0} does not correspond to specified {0} (item_id={1},exist_{2}={3},specified_{2}={4})",
                        what, _item.Id().ToString(), Text::Replace(what, " ", "_"), *exist, text));
    }
}

}  // namespace Korvath::Backend
