/*
 * Holds a player's items and stacks, and carries out buying, granting, withdrawing and the opening
 * of loot boxes. Public operations check their input first and then pass an event; `Play` applies
 * it to the two maps, which is also how a replay rebuilds them. Prices are paid through the wallet
 * before anything is granted. Hooks are raised by the operations and not by `Play`, so a replay
 * does not run them again. Item numbers follow from the last registered one, which is kept in the
 * snapshot.
 */
#include "backend/model/player/inventory.h"

#include <fmt/core.h>

#include "platform/numbers.h"

namespace Korvath::Backend {
namespace {

/// Raises the event, and keeps the things of its last subscriber.
template <typename TEvent, typename... Args>
void Notify(const TEvent& event, Things& things, const Args&... args) {
    Things last;
    event.ForEach([&](const auto& subscriber) {
        // Cleared before each call, so that with several subscribers only what the last one adds
        // is kept. Without subscribers nothing is added.
        last.clear();
        subscriber(args..., last);
    });
    things.insert(things.end(), last.begin(), last.end());
}

// `spentMoney` is an optional output: null means that the caller does not want the breakdown by
// source.
void Pay(IWallet& wallet, const Price& price, std::vector<SpentMoney>* spentMoney) {
    auto spent = wallet.Withdraw(price);
    if (spentMoney) {
        *spentMoney = std::move(spent);
    }
}

void EnsureNotNegative(int amount) {
    if (amount < 0) {
        throw InvalidOperationException(fmt::format("Amount must be positive: {}", amount));
    }
}

// A definition that the catalog does not find counts as untagged, so a search by tag leaves such
// entries out instead of failing.
bool HasTag(const auto& definition, const Tag& tag) {
    return definition && definition->HasTag(tag);
}

}  // namespace

void ThrowItemNotFound(ItemId id) {
    throw OrvaneException(fmt::format("Could not find item ({})", LogEntry::With(id).ToString()));
}

ItemPtr IInventory::GetItem(ItemId id) const {
    return FindItem(id).GetOrThrow(
        [&] { return OrvaneException(fmt::format("Can't find item with id '{}'", id.Value())); });
}

// The strategy is held by reference and must outlive the inventory; null selects the shared
// default. The snapshot fills the maps directly, without events. The last number comes from the
// snapshot and not from the items, as the item that had it may have been withdrawn since.
Inventory::Inventory(IOperationContext& context, const EventPath& parentPath, const InventorySnapshot& snapshot,
                     CatalogPtr catalog, const ILootBoxOpenStrategy* strategy)
    : IEventsPlayerEntity(context, parentPath, InventoryPath),
      _lootBoxOpenStrategy(strategy ? *strategy : LootBoxOpenStrategy::Default()),
      _catalog(std::move(catalog)),
      _lastRegisteredItemId(snapshot.LastRegisteredItemId) {
    for (const auto& item : snapshot.Items) {
        _items.Add(item.Id, Item::Restore(context, Path(), item));
    }
    for (const auto& stack : snapshot.StackableItems) {
        _stackableItems.Add(stack.Id, stack.Amount);
    }
}

// Others may hold an item for longer than its context lives.
Inventory::~Inventory() {
    for (const auto& [id, item] : _items) {
        item->Detach();
    }
}

Inventory Inventory::Empty(IOperationContext& context, const EventPath& parentPath, CatalogPtr catalog,
                           const ILootBoxOpenStrategy* strategy) {
    return Restore(context, parentPath, {}, std::move(catalog), strategy);
}

Inventory Inventory::Restore(IOperationContext& context, const EventPath& parentPath, const InventorySnapshot& snapshot,
                             CatalogPtr catalog, const ILootBoxOpenStrategy* strategy) {
    return {context, parentPath, snapshot, std::move(catalog), strategy};
}

ItemPtr Inventory::GetItemById(ItemId id) const {
    const auto* item = _items.Find(id);
    if (!item) {
        ThrowItemNotFound(id);
    }
    return *item;
}

Option<ItemPtr> Inventory::FindItem(ItemId id) const {
    const auto* item = _items.Find(id);
    return item ? Some<ItemPtr>(*item) : None;
}

std::vector<ItemPtr> Inventory::FindItems(const Tag& tag) const {
    auto items = FindAllItems();
    std::erase_if(items,
                  [&](const ItemPtr& item) { return !HasTag(Catalog().FindItemBlueprint(item->BlueprintId()), tag); });
    return items;
}

std::vector<ItemPtr> Inventory::FindAllItems() const {
    std::vector<ItemPtr> items;
    items.reserve(_items.size());
    for (const auto& [id, item] : _items) {
        items.push_back(item);
    }
    return items;
}

ItemPtr Inventory::BuyItem(const ItemBlueprintId& id, IWallet& wallet, const Currency& currency,
                           std::vector<SpentMoney>* spentMoney) {
    const auto blueprint = Catalog().GetItemBlueprint(id);
    const auto price = blueprint->FindPriceIn(currency);
    if (!price) {
        throw InventoryException(
            fmt::format("Could not buy item because price is not specified "
                        "(item_blueprint_id={},item_blueprint_name={},currency={})",
                        id.Value(), blueprint->Name, currency.Name()));
    }
    // Payment comes first: if the withdrawal throws, no item has been granted.
    Pay(wallet, *price, spentMoney);
    // The blueprint was fetched above, so it is not checked a second time.
    return GrantItem(blueprint->Id, false);
}

ItemPtr Inventory::GrantItem(const ItemBlueprintId& id, bool checkBlueprint) {
    if (checkBlueprint) {
        Catalog().GetItemBlueprint(id);
    }
    // This way of granting returns only the item, so whatever the hooks hand back is discarded.
    Things dropped;
    return AddItem(id, dropped);
}

ItemPtr Inventory::WithdrawItem(ItemId id) {
    // Fetched before the event, which takes the item out of the map. The pointer held here keeps
    // it alive for the caller, though detached. An unknown number throws before any event is
    // passed.
    auto item = GetItemById(id);
    Pass(ItemRemoved{id});
    return item;
}

LootBoxOpeningResult Inventory::BuyAndOpenLootBox(const LootBoxId& id, IWallet& wallet,
                                                  std::vector<SpentMoney>* spentMoney, Option<CurrencySource> source) {
    const auto lootBox = Catalog().GetLootBox(id);
    if (!lootBox->Price) {
        throw InventoryException("Could not buy loot box because price is not specified (id=" + id.Value());
    }
    Pay(wallet, *lootBox->Price, spentMoney);
    return OpenLootBox(id, wallet, source);
}

LootBoxOpeningResult Inventory::OpenLootBox(const LootBoxId& id, IWallet& wallet, Option<CurrencySource> source,
                                            ILootBoxOpenResolver* resolver) {
    // The whole draw is made before anything is granted, so the resolver decides without seeing
    // changes from this opening. A null resolver grants everything.
    const auto blank = _lootBoxOpenStrategy.CreateBlank(*Catalog().GetLootBox(id),
                                                        resolver ? *resolver : DefaultLootBoxResolver::Instance());
    LootBoxOpeningResult result{.StackableItems = blank.StackableItems, .Money = blank.Money};
    for (const auto& blueprintId : blank.Items) {
        // Called for its check alone; the result is not used.
        Catalog().GetItemBlueprint(blueprintId);
        result.Items.push_back(AddItem(blueprintId, result.Things));
    }
    for (const auto& stack : blank.StackableItems) {
        // A stack of zero passes no event, yet it still appears in the result, which was copied
        // from the blank.
        GrantStackableItems(stack.Id, stack.Amount);
    }
    for (const auto& money : blank.Money) {
        // Money is booked under the loot box source unless the caller names another.
        wallet.Grant(money.Amount, money.Currency, source.GetOrElse(CurrencySource::LootBox));
    }
    // Custom things have no place in the inventory's state: they exist only as calls to the hook
    // and as the things that it hands back.
    for (const auto& custom : blank.Customs) {
        Notify(OnCustomThingsAdds, result.Things, custom.Name, custom.Quantity);
    }
    return result;
}

std::vector<StackableItemAmount> Inventory::FindAllStackableItems() const {
    std::vector<StackableItemAmount> stacks;
    stacks.reserve(_stackableItems.size());
    for (const auto& [id, amount] : _stackableItems) {
        stacks.push_back(StackableItemAmount::Held(id, amount));
    }
    return stacks;
}

std::vector<StackableItemAmount> Inventory::FindStackableItemsByTag(const Tag& tag) const {
    auto stacks = FindAllStackableItems();
    std::erase_if(stacks, [&](const auto& stack) { return !HasTag(Catalog().FindStackableItem(stack.Id), tag); });
    return stacks;
}

// Gives 0 for a stack that is not held, and does not create an entry for it.
int Inventory::operator[](const StackableItemId& id) const {
    return GetOptional(_stackableItems, id).GetOrElse(0);
}

void Inventory::GrantStackableItems(const StackableItemId& id, int amount) {
    EnsureNotNegative(amount);
    // Returns ahead of the catalog lookup, so a zero amount passes no event whatever the id.
    if (amount == 0) {
        return;
    }
    Catalog().GetStackableItem(id);
    // Tests the new total before the event is passed, so that an overflow is refused here and not
    // while the event is applied. With 2147483647 held, granting 1 throws.
    std::ignore = CheckedAmount(std::int64_t{(*this)[id]} + amount);
    Pass(StackableItemsReceived{id, amount});
}

void Inventory::WithdrawStackableItems(const StackableItemId& id, int amount) {
    EnsureNotNegative(amount);
    if (amount == 0) {
        return;
    }
    // Spending exactly what is held is allowed: 5 out of 5 passes and removes the stack, while 5
    // out of 3 throws. The catalog is not asked, so a stack can be spent after its definition is
    // gone.
    if (const int held = (*this)[id]; held < amount) {
        throw OrvaneException(
            fmt::format("Error on handle withdraw stackable items operation. Player does not have enough '{}': {}/{}",
                        id.Value(), held, amount));
    }
    Pass(StackableItemsSpent{id, amount});
}

InventorySnapshot Inventory::CreateSnapshot() const {
    InventorySnapshot snapshot{_lastRegisteredItemId, {}, FindAllStackableItems()};
    snapshot.Items.reserve(_items.size());
    for (const auto& [id, item] : _items) {
        snapshot.Items.push_back(item->CreateSnapshot());
    }
    return snapshot;
}

// The pointers are borrowed from the map, so they must not be kept past the removal of an item.
std::vector<IEventsPlayer*> Inventory::Underlying() {
    std::vector<IEventsPlayer*> children;
    for (const auto& [id, item] : _items) {
        children.push_back(item.get());
    }
    return children;
}

void Inventory::Play(const IEvent& event) {
    if (const auto* granted = std::get_if<ItemGranted>(&event)) {
        Register(*granted);
    } else if (const auto* removed = std::get_if<ItemRemoved>(&event)) {
        // Detached while it is still in the map, because others may go on holding the item
        // afterwards. A number that is not found detaches nothing.
        FindItem(removed->Id).Just(&IItem::Detach);
        _items.Remove(removed->Id);
    } else if (const auto* received = std::get_if<StackableItemsReceived>(&event)) {
        AddToStack(received->Id, received->Amount);
    } else if (const auto* spent = std::get_if<StackableItemsSpent>(&event)) {
        // Widened before the sign is changed, since negating the smallest `int` would overflow.
        AddToStack(spent->Id, -std::int64_t{spent->Amount});
    } else if (!std::holds_alternative<LootBoxGranted>(event) && !std::holds_alternative<LootBoxOpened>(event)) {
        // `LootBoxGranted` and `LootBoxOpened` are accepted but change nothing here; any other
        // event is an error.
        ThrowUnexpectedEventType(event);
    }
}

// The next segment is the item's number, which spares a replay the search through all items.
IEventsPlayer* Inventory::FindChild(const EventPath& path) {
    // The lookup is const; the cast is sound because this method is not, and the map holds items
    // that may be changed.
    return const_cast<Item*>(ItemAt(path));
}

// Expects a path that starts with the inventory's own, which is not compared. Gives null if
// nothing follows that part, if the next segment is not a number, or if no such item is held.
const Item* Inventory::ItemAt(const EventPath& path) const {
    if (path.Value().size() <= Path().Value().size()) {
        return nullptr;
    }
    // The extra 1 skips the delimiter between the inventory's path and the item's number.
    const auto below = std::string_view(path.Value()).substr(Path().Value().size() + 1);
    // Takes the text up to the next delimiter, or all of it if there is none: with segments "12"
    // and "attr" below the inventory, this reads 12.
    const auto number = Numbers::TryParseInt(below.substr(0, below.find(EventPath::Delimiter)));
    const auto* item = number ? _items.Find(ItemId(*number)) : nullptr;
    return item ? item->get() : nullptr;
}

const ICatalog& Inventory::Catalog() const {
    // An inventory without a catalog can still be restored, replayed and listed; only operations
    // that look up a definition end here.
    Ensure::That(_catalog != nullptr, "The inventory has no catalog.");
    return *_catalog;
}

ItemPtr Inventory::AddItem(const ItemBlueprintId& id, Things& things) {
    const auto itemId = _lastRegisteredItemId.Next();
    Pass(ItemGranted{itemId, id, Context().CreatedAt()});
    // Relies on the event having been applied by now: `Play` has put the item into the map. The
    // hook therefore runs with the item already in place.
    auto item = GetItemById(itemId);
    Notify(OnItemAdded, things, item);
    return item;
}

void Inventory::Register(const ItemGranted& granted) {
    const auto id = granted.ItemId;
    // A number that is already held throws, and leaves the held item and the last number as they
    // were.
    if (!_items.TryAdd(id, Item::Restore(Context(), Path(), {id, granted.ItemBlueprintId, granted.ItemGrantedAt}))) {
        throw InvalidOperationException(fmt::format("Inventory already contains item with id = {}.", id.ToString()));
    }
    // Taken from the event as it is, so that after a replay `AddItem` goes on from the same number
    // as before.
    _lastRegisteredItemId = id;
}

// Replay takes what it is given: a spending below what is held leaves a negative amount.
void Inventory::AddToStack(const StackableItemId& id, std::int64_t amount) {
    // Added in 64 bits and then narrowed, so a total outside `int` throws before the map is
    // touched.
    const int held = CheckedAmount((*this)[id] + amount);
    if (held == 0) {
        // A stack that comes to zero is dropped, so that it no longer shows up in lists and
        // snapshots: 5 held and 5 spent leaves no entry.
        _stackableItems.Remove(id);
    } else {
        _stackableItems.Set(id, held);
    }
}

}  // namespace Korvath::Backend
