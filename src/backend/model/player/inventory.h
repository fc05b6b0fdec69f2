#pragma once

#include "backend/model/loot/opening.h"
#include "backend/model/player/item.h"
#include "backend/model/player/wallet.h"
#include "platform/event.h"

namespace Korvath::Backend {

KORVATH_EXCEPTION(InventoryException, OrvaneException);

/// The items and stacks of a player. What the catalog does not know cannot be granted or bought (`CatalogException`).
/// An operation that pays or grants several times can fail halfway: its caller then discards the player.
class IInventory {
public:
    virtual ~IInventory() = default;

    [[nodiscard]] virtual Option<ItemPtr> FindItem(ItemId id) const = 0;
    /// Throws `OrvaneException` for an item that is not held.
    [[nodiscard]] ItemPtr GetItem(ItemId id) const;
    /// The items whose blueprint has the tag.
    [[nodiscard]] virtual std::vector<ItemPtr> FindItems(const Tag& tag) const = 0;
    [[nodiscard]] virtual std::vector<ItemPtr> FindAllItems() const = 0;

    virtual ItemPtr BuyItem(const ItemBlueprintId& id, IWallet& wallet, const Currency& currency,
                            std::vector<SpentMoney>* spentMoney = nullptr) = 0;
    ItemPtr BuyItem(const ItemBlueprint& blueprint, IWallet& wallet, const Currency& currency,
                    std::vector<SpentMoney>* spentMoney = nullptr) {
        return BuyItem(blueprint.Id, wallet, currency, spentMoney);
    }
    virtual ItemPtr GrantItem(const ItemBlueprintId& id, bool checkBlueprint = true) = 0;
    /// Its id is never given again.
    virtual ItemPtr WithdrawItem(ItemId id) = 0;

    // Money from a box counts as `CurrencySource::LootBox` unless a source is given.
    virtual LootBoxOpeningResult BuyAndOpenLootBox(const LootBoxId& id, IWallet& wallet,
                                                   std::vector<SpentMoney>* spentMoney = nullptr,
                                                   Option<CurrencySource> source = None) = 0;
    virtual LootBoxOpeningResult OpenLootBox(const LootBoxId& id, IWallet& wallet, Option<CurrencySource> source = None,
                                             ILootBoxOpenResolver* resolver = nullptr) = 0;

    [[nodiscard]] virtual std::vector<StackableItemAmount> FindAllStackableItems() const = 0;
    [[nodiscard]] virtual std::vector<StackableItemAmount> FindStackableItemsByTag(const Tag& tag) const = 0;
    /// The amount held.
    [[nodiscard]] virtual int operator[](const StackableItemId& id) const = 0;
    virtual void GrantStackableItems(const StackableItemId& id, int amount) = 0;
    virtual void WithdrawStackableItems(const StackableItemId& id, int amount) = 0;

    [[nodiscard]] virtual InventorySnapshot CreateSnapshot() const = 0;
};

// A subscriber may change the inventory. What the last one puts into the `Things` joins the result of an opening.
using ItemAddedEvent = Event<const ItemPtr&, Things&>;
using CustomThingAddsEvent = Event<const std::string&, int, Things&>;

class Inventory final : public IEventsPlayerEntity<InventorySnapshot>, public IInventory {
public:
    static constexpr std::string_view InventoryPath = "inv";

    [[nodiscard]] static Inventory Empty(IOperationContext& context, const EventPath& parentPath, CatalogPtr catalog,
                                         const ILootBoxOpenStrategy* strategy = nullptr);
    /// Without a catalog, whatever consults one throws `InvalidOperationException`. The strategy must outlive the
    /// inventory; null means the default one.
    [[nodiscard]] static Inventory Restore(IOperationContext& context, const EventPath& parentPath,
                                           const InventorySnapshot& snapshot, CatalogPtr catalog = nullptr,
                                           const ILootBoxOpenStrategy* strategy = nullptr);
    ~Inventory() override;

    ItemAddedEvent OnItemAdded;
    /// The name and quantity of a custom thing from a loot box. Without a subscriber the thing is dropped.
    CustomThingAddsEvent OnCustomThingsAdds;

    /// Throws `OrvaneException` for an item that is not held.
    [[nodiscard]] ItemPtr GetItemById(ItemId id) const;

    using IInventory::BuyItem;
    Option<ItemPtr> FindItem(ItemId id) const override;
    std::vector<ItemPtr> FindItems(const Tag& tag) const override;
    std::vector<ItemPtr> FindAllItems() const override;
    /// The items held, without the stackable ones.
    [[nodiscard]] std::size_t ItemCount() const { return _items.size(); }
    ItemPtr BuyItem(const ItemBlueprintId& id, IWallet& wallet, const Currency& currency,
                    std::vector<SpentMoney>* spentMoney = nullptr) override;
    ItemPtr GrantItem(const ItemBlueprintId& id, bool checkBlueprint = true) override;
    ItemPtr WithdrawItem(ItemId id) override;
    LootBoxOpeningResult BuyAndOpenLootBox(const LootBoxId& id, IWallet& wallet,
                                           std::vector<SpentMoney>* spentMoney = nullptr,
                                           Option<CurrencySource> source = None) override;
    LootBoxOpeningResult OpenLootBox(const LootBoxId& id, IWallet& wallet, Option<CurrencySource> source = None,
                                     ILootBoxOpenResolver* resolver = nullptr) override;
    std::vector<StackableItemAmount> FindAllStackableItems() const override;
    std::vector<StackableItemAmount> FindStackableItemsByTag(const Tag& tag) const override;
    int operator[](const StackableItemId& id) const override;
    void GrantStackableItems(const StackableItemId& id, int amount) override;
    void WithdrawStackableItems(const StackableItemId& id, int amount) override;
    InventorySnapshot CreateSnapshot() const override;
    /// The held item that an event at `path`, below the inventory, changes; null for an event of the inventory itself.
    [[nodiscard]] const Item* ItemAt(const EventPath& path) const;

    std::vector<IEventsPlayer*> Underlying() override;
    void Play(const IEvent& event) override;

private:
    Inventory(IOperationContext& context, const EventPath& parentPath, const InventorySnapshot& snapshot,
              CatalogPtr catalog, const ILootBoxOpenStrategy* strategy);

    IEventsPlayer* FindChild(const EventPath& path) override;
    [[nodiscard]] const ICatalog& Catalog() const;
    ItemPtr AddItem(const ItemBlueprintId& id, Things& things);
    void Register(const ItemGranted& granted);
    void AddToStack(const StackableItemId& id, std::int64_t amount);

    const ILootBoxOpenStrategy& _lootBoxOpenStrategy;
    CatalogPtr _catalog;
    OrderedMap<ItemId, std::shared_ptr<Item>> _items;
    OrderedMap<StackableItemId, int> _stackableItems;
    ItemId _lastRegisteredItemId;
};

using InventoryEventsPlayer = ReplayOnly<Inventory>;

[[noreturn]] void ThrowItemNotFound(ItemId id);

}  // namespace Korvath::Backend
