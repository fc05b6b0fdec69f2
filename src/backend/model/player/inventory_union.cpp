#include "backend/model/player/inventory_union.h"

namespace Korvath::Backend {
namespace {

std::vector<ItemUnion> Wrap(const std::vector<ItemPtr>& items) {
    return {items.begin(), items.end()};
}

LootBoxUnionOpeningResult Wrap(LootBoxOpeningResult result) {
    return {Wrap(result.Items), std::move(result.StackableItems), std::move(result.Money), std::move(result.Things)};
}

template <typename T>
void IndexByTags(std::unordered_map<Tag, std::vector<T>>& index, const auto& definition, const T& value) {
    if (definition) {
        for (const auto& tag : definition->Tags) {
            index[tag].push_back(value);
        }
    }
}

}  // namespace

ReadonlyInventory::ReadonlyInventory(InventorySnapshot inventory, const ICatalogData& catalog)
    : _inventory(std::move(inventory)) {
    for (const auto& snapshot : _inventory.Items) {
        IndexByTags(_itemsByTag, catalog.FindItemBlueprint(snapshot.BlueprintId),
                    _itemsById.Set(snapshot.Id, snapshot));
    }
    for (const auto& stack : _inventory.StackableItems) {
        IndexByTags(_stackableItemsByTag, catalog.FindStackableItem(stack.Id), stack);
    }
}

std::vector<ItemUnion> ReadonlyInventory::FindItems(const Tag& tag) const {
    const auto found = _itemsByTag.find(tag);
    return found != _itemsByTag.end() ? found->second : std::vector<ItemUnion>();
}

std::vector<ItemUnion> ReadonlyInventory::FindAllItems() const {
    std::vector<ItemUnion> items;
    items.reserve(_itemsById.size());
    for (const auto& [id, item] : _itemsById) {
        items.push_back(item);
    }
    return items;
}

std::vector<StackableItemAmount> ReadonlyInventory::FindStackableItemsByTag(const Tag& tag) const {
    return GetOptional(_stackableItemsByTag, tag).GetOrElse({});
}

ItemUnion InventoryUnion::GetItemById(ItemId id) const {
    auto item = FindItemById(id);
    if (!item) {
        ThrowItemNotFound(id);
    }
    return *std::move(item);
}

Option<ItemUnion> InventoryUnion::FindItemById(ItemId id) const {
    return IsReadonly() ? _inventory.Snapshot().FindItem(id)
                        : _inventory.Live().FindItem(id).Map([](const ItemPtr& item) { return ItemUnion(item); });
}

std::vector<ItemUnion> InventoryUnion::FindItemsByTag(const Tag& tag) const {
    return IsReadonly() ? _inventory.Snapshot().FindItems(tag) : Wrap(_inventory.Live().FindItems(tag));
}

std::vector<ItemUnion> InventoryUnion::FindAllItems() const {
    return IsReadonly() ? _inventory.Snapshot().FindAllItems() : Wrap(_inventory.Live().FindAllItems());
}

std::vector<StackableItemAmount> InventoryUnion::FindAllStackableItems() const {
    return IsReadonly() ? _inventory.Snapshot().StackableItems() : _inventory.Live().FindAllStackableItems();
}

std::vector<StackableItemAmount> InventoryUnion::FindStackableItemsByTag(const Tag& tag) const {
    return IsReadonly() ? _inventory.Snapshot().FindStackableItemsByTag(tag)
                        : _inventory.Live().FindStackableItemsByTag(tag);
}

int InventoryUnion::operator[](const StackableItemId& id) const {
    if (!IsReadonly()) {
        return _inventory.Live()[id];
    }
    const auto& stacks = _inventory.Snapshot().StackableItems();
    const auto found = std::ranges::find(stacks, id, &StackableItemAmount::Id);
    return found != stacks.end() ? found->Amount : 0;
}

InventorySnapshot InventoryUnion::CreateSnapshot() const {
    return IsReadonly() ? _inventory.Snapshot().CreateSnapshot() : _inventory.Live().CreateSnapshot();
}

ItemUnion InventoryUnion::BuyItem(const ItemBlueprintId& id, IWallet& wallet, const Currency& currency,
                                  std::vector<SpentMoney>* spentMoney) const {
    return ItemUnion(Mutable().BuyItem(id, wallet, currency, spentMoney));
}

ItemUnion InventoryUnion::GrantItem(const ItemBlueprintId& id, bool checkBlueprint) const {
    return ItemUnion(Mutable().GrantItem(id, checkBlueprint));
}

ItemUnion InventoryUnion::WithdrawItem(ItemId id) const {
    return ItemUnion(Mutable().WithdrawItem(id));
}

LootBoxUnionOpeningResult InventoryUnion::BuyAndOpenLootBox(const LootBoxId& id, IWallet& wallet,
                                                            std::vector<SpentMoney>* spentMoney,
                                                            Option<CurrencySource> source) const {
    return Wrap(Mutable().BuyAndOpenLootBox(id, wallet, spentMoney, source));
}

LootBoxUnionOpeningResult InventoryUnion::OpenLootBox(const LootBoxId& id, IWallet& wallet,
                                                      Option<CurrencySource> source,
                                                      ILootBoxOpenResolver* resolver) const {
    return Wrap(Mutable().OpenLootBox(id, wallet, source, resolver));
}

void InventoryUnion::GrantStackableItems(const StackableItemId& id, int amount) const {
    Mutable().GrantStackableItems(id, amount);
}

void InventoryUnion::WithdrawStackableItems(const StackableItemId& id, int amount) const {
    Mutable().WithdrawStackableItems(id, amount);
}

}  // namespace Korvath::Backend
