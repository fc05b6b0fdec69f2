/*
 * Keeps a player's robots, modules and shards as ordinary items of one inventory, storing a
 * robot's level and module slots as attributes on its item. Granting a robot runs from the
 * duplicate check through the backend grant to Init, which writes the attributes that later
 * lookups rely on to recognise it. The wrappers hold item handles, so their const setters change
 * the stored item. Slots refer to modules by item id, and the availability and uniqueness checks
 * read those ids back.
 */
#include "game_model/player/kvt_inventory.h"

#include <algorithm>

#include "platform/text.h"

namespace Korvath::GameModel {

using namespace Backend;

bool HangarRobot::IsRobotItem(const ICatalog& catalog, const ItemUnion& item) {
    // The level test keeps out a granted item that Init has not reached yet, on which Level would
    // have nothing to read.
    return item.Attributes().GetOptional(LevelAttr) && Robots::IsRobotItem(catalog, item.BlueprintId());
}

int HangarRobot::Level() const {
    return _item.Attributes().Get(LevelAttr).AsInt();
}

std::vector<int> HangarRobot::ModuleSlots() const {
    return _item.Attributes().Get(ModuleSlotsAttr).AsIntArray();
}

void HangarRobot::SetLevel(int level) const {
    _item.Attributes().Set(LevelAttr, level);
}

void HangarRobot::SetModuleSlots(std::vector<int> slots) const {
    _item.Attributes().Set(ModuleSlotsAttr, std::move(slots));
}

void HangarRobot::Init(const KvtSettings& settings) const {
    // The list must be emptied first: SetNewLevel reads it back and keeps the entries it finds. If
    // level 1 gives 2 slots, {} becomes {-1, -1}.
    SetModuleSlots({});
    SetNewLevel(1, settings);
}

void HangarRobot::SetNewLevel(int level, const KvtSettings& settings) const {
    // The level goes in first because UnlockModuleSlots reads it back to look up the slot count.
    SetLevel(level);
    UnlockModuleSlots(settings);
}

void HangarRobot::SetModuleInSlot(int moduleItemId, int slotIndex) const {
    // ModuleSlots returns a copy, so the edited list has to be written back whole. Passing
    // EmptySlot clears the slot; whether the module is owned or free is left to the caller.
    auto slots = ModuleSlots();
    if (slotIndex < 0 || slotIndex >= std::ssize(slots)) {
        throw ArgumentOutOfRangeException("The robot has no slot " + std::to_string(slotIndex) + ".", "slotIndex");
    }
    slots[slotIndex] = moduleItemId;
    SetModuleSlots(std::move(slots));
}

void HangarRobot::UnlockModuleSlots(const KvtSettings& settings) const {
    // Resizes only upwards. With slots {7, -1}, an amount of 3 gives {7, -1, -1}, while an amount
    // of 1 leaves both in place.
    if (KvtCatalogExtensions::GetRobotModuleSlotsAmount(settings, Level()) > std::ssize(ModuleSlots())) {
        CheckAndResizeModulesSlots(settings);
    }
}

void HangarRobot::CheckAndResizeModulesSlots(const KvtSettings& settings) const {
    const int count = KvtCatalogExtensions::GetRobotModuleSlotsAmount(settings, Level());
    if (auto slots = ModuleSlots(); count != std::ssize(slots)) {
        // Cutting drops the ids at the end: {7, 9} cut to 1 becomes {7}. Module 9 stays in the
        // inventory and just loses its slot.
        slots.resize(count, EmptySlot);
        SetModuleSlots(std::move(slots));
    }
}

bool HangarModule::IsModuleItem(const ICatalog& catalog, const ItemUnion& item) {
    const auto blueprint = catalog.FindItemBlueprint(item.BlueprintId());
    // The first star opens the option and the second the blueprint handle; an item whose blueprint
    // is not in the catalog is no module.
    return blueprint && ModuleBlueprint::IsModuleItem(**blueprint);
}

// Overwrites all four values, so nothing of an earlier reward is mixed into the new one.
void LootBoxRewardItem::Update(int silver, int gold, Ids robots, Ids modules) const {
    SetRobots(std::move(robots));
    SetModules(std::move(modules));
    SetSilver(silver);
    SetGold(gold);
}

Option<ItemUnion> KvtInventory::FindItemByItemId(ItemId id) const {
    return _inventory.FindItemById(id);
}

Option<HangarRobot> KvtInventory::FindRobotByItemId(ItemId id) const {
    return FindItemByItemId(id).Map(WrapAsRobot);
}

Option<HangarModule> KvtInventory::FindModuleByItemId(ItemId id) const {
    return FindItemByItemId(id).Map(WrapAsModule);
}

Option<HangarRobot> KvtInventory::FindRobotByBlueprintId(std::string_view id) const {
    const auto robots = FindAllRobots();
    const auto* robot = FindBy(robots, id, &HangarRobot::RobotBlueprintId);
    // The pointer leads into the local list, so the robot is copied out before that list is gone.
    return robot ? Some(*robot) : None;
}

// The list is built anew on each call, so one obtained earlier does not show robots granted since.
std::vector<HangarRobot> KvtInventory::FindAllRobots() const {
    std::vector<HangarRobot> robots;
    for (auto& item : _inventory.FindAllItems()) {
        if (HangarRobot::IsRobotItem(*_catalog->Raw, item)) {
            robots.emplace_back(std::move(item));
        }
    }
    return robots;
}

std::vector<HangarModule> KvtInventory::FindAllModules() const {
    std::vector<HangarModule> modules;
    for (auto& item : _inventory.FindAllItems()) {
        if (HangarModule::IsModuleItem(*_catalog->Raw, item)) {
            modules.emplace_back(std::move(item));
        }
    }
    return modules;
}

std::vector<StackableItemAmount> KvtInventory::FindAllShards() const {
    return _inventory.FindStackableItemsByTag(StackableTags::Shard);
}

Option<HangarRobot> KvtInventory::GrantRobot(const ItemBlueprintId& id) const {
    // Searches levelled robots only, so an item of this blueprint that has no level yet does not
    // count as a duplicate.
    if (FindRobotByBlueprintId(id.Value())) {
        return None;
    }
    const HangarRobot robot(_inventory.GrantItem(id));
    robot.Init(_catalog->Settings);
    return robot;
}

Option<HangarRobot> KvtInventory::GrantRobotForShards(const ItemBlueprintId& id, const KvtCatalog& catalog) const {
    const auto* blueprint = KvtCatalogExtensions::GetRobotBlueprint(catalog, id.Value());
    // Both tests come before the withdrawal, so an unknown robot or a short stack costs nothing.
    if (!blueprint || !IsEnoughShards(blueprint->Price)) {
        return None;
    }
    WithdrawShards(blueprint->Price);
    return GrantRobot(id);
}

// Unlike a robot, a module may be owned several times and needs no attributes set.
HangarModule KvtInventory::GrantModule(const ItemBlueprintId& id) const {
    return HangarModule(_inventory.GrantItem(id));
}

bool KvtInventory::IsEnoughShards(const ShardPrice& price) const {
    // A price below 1 is met without any stack or id. Otherwise a single stack of that id must
    // cover it: 50 is met by a stack of 50 but not by one of 49, and a price without an id is
    // never met.
    return price.Amount < 1 || std::ranges::any_of(
                                   FindAllShards(),
                                   [&](const StackableItemAmount& stack) {
                                       return price.Id == Some(stack.Id) && stack.Amount >= price.Amount;
                                   });
}

void KvtInventory::WithdrawShards(const ShardPrice& price) const {
    // A free price may carry no id, and then there is nothing to take.
    if (price.Id) {
        _inventory.WithdrawStackableItems(*price.Id, price.Amount);
    }
}

Option<LootBoxRewardItem> KvtInventory::GetLevelUpReward() const {
    const auto items = _inventory.FindAllItems();
    const auto* item = FindBy(items, ItemBlueprintId(LevelUpRewardPath), &ItemUnion::BlueprintId);
    return item ? Some(LootBoxRewardItem(*item)) : None;
}

LootBoxRewardItem KvtInventory::GrantLevelUpReward() const {
    // Later calls find the item that the first one made, with its contents as Update or Clear last
    // left them.
    return GetLevelUpReward().GetOr([&] { return _inventory.GrantItem(ItemBlueprintId(LevelUpRewardPath), false); });
}

bool KvtInventoryExtensions::IsModuleAvailable(const KvtInventory& inventory, ItemId moduleItemId) {
    // Looks at all robots, including the one about to be equipped. With slots {5, -1} and {7, -1},
    // module 7 is taken and module 9 is available.
    return std::ranges::none_of(inventory.FindAllRobots(), [&](const HangarRobot& robot) {
        return std::ranges::count(robot.ModuleSlots(), moduleItemId.Value()) > 0;
    });
}

bool KvtInventoryExtensions::IsModuleUniqueForRobot(const KvtInventory& inventory, const HangarRobot& robot,
                                                    std::string_view moduleBlueprintId) {
    return std::ranges::none_of(robot.ModuleSlots(), [&](int slot) {
        const auto module = inventory.FindModuleByItemId(ItemId(slot));
        // A slot whose id finds no item cannot match, so it never blocks a module.
        return module && Text::EqualsIgnoreCase(module->ModuleBlueprintId(), moduleBlueprintId);
    });
}

}  // namespace Korvath::GameModel
