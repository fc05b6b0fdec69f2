#pragma once

#include "backend/model/player/inventory.h"

namespace Korvath::Backend {

/// A snapshot of an inventory, indexed by id and by the tags that the catalog gives its content.
class ReadonlyInventory {
public:
    ReadonlyInventory(InventorySnapshot inventory, const ICatalogData& catalog);

    [[nodiscard]] const std::vector<StackableItemAmount>& StackableItems() const { return _inventory.StackableItems; }
    [[nodiscard]] Option<ItemUnion> FindItem(ItemId id) const { return GetOptional(_itemsById, id); }
    [[nodiscard]] std::vector<ItemUnion> FindItems(const Tag& tag) const;
    [[nodiscard]] std::vector<ItemUnion> FindAllItems() const;
    [[nodiscard]] std::vector<StackableItemAmount> FindStackableItemsByTag(const Tag& tag) const;
    [[nodiscard]] const InventorySnapshot& CreateSnapshot() const { return _inventory; }

private:
    InventorySnapshot _inventory;
    OrderedMap<ItemId, ItemUnion> _itemsById;
    std::unordered_map<Tag, std::vector<ItemUnion>> _itemsByTag;
    std::unordered_map<Tag, std::vector<StackableItemAmount>> _stackableItemsByTag;
};

/// What an opening granted, with its items as unions.
struct LootBoxUnionOpeningResult {
    std::vector<ItemUnion> Items;
    std::vector<StackableItemAmount> StackableItems;
    std::vector<Backend::Money> Money;
    Backend::Things Things;
};

class InventoryUnion;

class IInventoryProvider {
public:
    virtual ~IInventoryProvider() = default;
    [[nodiscard]] virtual const InventoryUnion& GetRawInventory() const = 0;
};

/// A handle to a live inventory, or to a snapshot that refuses changes. The operations are those of `IInventory`.
class InventoryUnion final : public IInventoryProvider {
public:
    explicit InventoryUnion(IInventory& inventory) : _inventory(inventory) {}
    InventoryUnion(const ICatalogData& catalog, InventorySnapshot inventory)
        : _inventory(ReadonlyInventory(std::move(inventory), catalog)) {}

    [[nodiscard]] bool IsReadonly() const { return _inventory.IsReadonly(); }
    [[nodiscard]] ItemUnion GetItemById(ItemId id) const;
    [[nodiscard]] Option<ItemUnion> FindItemById(ItemId id) const;
    [[nodiscard]] std::vector<ItemUnion> FindItemsByTag(const Tag& tag) const;
    [[nodiscard]] std::vector<ItemUnion> FindAllItems() const;
    [[nodiscard]] std::vector<StackableItemAmount> FindAllStackableItems() const;
    [[nodiscard]] std::vector<StackableItemAmount> FindStackableItemsByTag(const Tag& tag) const;
    [[nodiscard]] int operator[](const StackableItemId& id) const;
    [[nodiscard]] InventorySnapshot CreateSnapshot() const;

    ItemUnion BuyItem(const ItemBlueprintId& id, IWallet& wallet, const Currency& currency,
                      std::vector<SpentMoney>* spentMoney = nullptr) const;
    ItemUnion GrantItem(const ItemBlueprintId& id, bool checkBlueprint = true) const;
    ItemUnion WithdrawItem(ItemId id) const;
    LootBoxUnionOpeningResult BuyAndOpenLootBox(const LootBoxId& id, IWallet& wallet,
                                                std::vector<SpentMoney>* spentMoney = nullptr,
                                                Option<CurrencySource> source = None) const;
    LootBoxUnionOpeningResult OpenLootBox(const LootBoxId& id, IWallet& wallet, Option<CurrencySource> source = None,
                                          ILootBoxOpenResolver* resolver = nullptr) const;
    void GrantStackableItems(const StackableItemId& id, int amount) const;
    void WithdrawStackableItems(const StackableItemId& id, int amount) const;

    const InventoryUnion& GetRawInventory() const override { return *this; }

private:
    [[nodiscard]] IInventory& Mutable() const { return _inventory.Mutable("Can't mutate readonly inventory."); }

    SnapshotOrLive<ReadonlyInventory, IInventory> _inventory;
};

}  // namespace Korvath::Backend
