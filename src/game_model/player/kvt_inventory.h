#pragma once

#include "backend/model/player/inventory_union.h"
#include "game_model/catalog/kvt_catalog.h"
#include "game_model/player/kvt_profile.h"

namespace Korvath::GameModel {

/// An owned robot.
class HangarRobot {
public:
    static constexpr const char* LevelAttr = "Level";
    static constexpr const char* ModuleSlotsAttr = "ModuleSlots";
    static constexpr int EmptySlot = -1;

    explicit HangarRobot(Backend::ItemUnion item) : _item(std::move(item)) {}
    /// An item becomes a robot when it gets its level.
    [[nodiscard]] static bool IsRobotItem(const Backend::ICatalog& catalog, const Backend::ItemUnion& item);

    [[nodiscard]] Backend::ItemId Id() const { return _item.Id(); }
    [[nodiscard]] const std::string& RobotBlueprintId() const { return _item.BlueprintId().Value(); }
    [[nodiscard]] int Level() const;
    /// For each slot, the item id of its module or `EmptySlot`.
    [[nodiscard]] std::vector<int> ModuleSlots() const;

    void SetLevel(int level) const;
    void SetModuleSlots(std::vector<int> slots) const;
    /// Level 1, with its slots empty.
    void Init(const KvtSettings& settings) const;
    /// Also adds the slots of that level.
    void SetNewLevel(int level, const KvtSettings& settings) const;
    /// Throws `ArgumentOutOfRangeException` for a slot that the robot lacks.
    void SetModuleInSlot(int moduleItemId, int slotIndex) const;
    /// Never removes a slot.
    void UnlockModuleSlots(const KvtSettings& settings) const;
    /// Pads or cuts the slots to exactly those of the robot's level.
    void CheckAndResizeModulesSlots(const KvtSettings& settings) const;

private:
    Backend::ItemUnion _item;
};

/// An owned module.
class HangarModule {
public:
    explicit HangarModule(Backend::ItemUnion item) : _item(std::move(item)) {}
    [[nodiscard]] static bool IsModuleItem(const Backend::ICatalog& catalog, const Backend::ItemUnion& item);

    [[nodiscard]] Backend::ItemId Id() const { return _item.Id(); }
    [[nodiscard]] const std::string& ModuleBlueprintId() const { return _item.BlueprintId().Value(); }

private:
    Backend::ItemUnion _item;
};

/// What the last level-up brought, kept until the player has seen it. Robots and modules are blueprint ids.
class LootBoxRewardItem {
public:
    using Ids = std::vector<std::string>;

    explicit LootBoxRewardItem(Backend::ItemUnion item) : _item(std::move(item)) {}

    [[nodiscard]] Backend::Option<Ids> Robots() const { return _item.Attributes().GetStringArrayOptional(RobotsPath); }
    [[nodiscard]] Backend::Option<Ids> Modules() const {
        return _item.Attributes().GetStringArrayOptional(ModulesPath);
    }
    [[nodiscard]] int Silver() const { return _item.Attributes().GetInt(SilverPath, 0); }
    [[nodiscard]] int Gold() const { return _item.Attributes().GetInt(GoldPath, 0); }

    void SetRobots(Ids robots) const { _item.Attributes().Set(RobotsPath, std::move(robots)); }
    void SetModules(Ids modules) const { _item.Attributes().Set(ModulesPath, std::move(modules)); }
    void SetSilver(int silver) const { _item.Attributes().Set(SilverPath, silver); }
    void SetGold(int gold) const { _item.Attributes().Set(GoldPath, gold); }
    void Update(int silver, int gold, Ids robots, Ids modules) const;
    void Clear() const { Update(0, 0, {}, {}); }

private:
    static constexpr const char* RobotsPath = "robots";
    static constexpr const char* ModulesPath = "modules";
    static constexpr const char* SilverPath = "silver";
    static constexpr const char* GoldPath = "gold";

    Backend::ItemUnion _item;
};

/// The robots, modules and shards of a player, in the inventory's order.
class KvtInventory final : public Backend::IInventoryProvider {
public:
    static constexpr std::string_view LevelUpRewardPath = "level-up-reward";

    KvtInventory(Backend::InventoryUnion inventory, KvtCatalogPtr catalog, KvtProfile profile)
        : _inventory(std::move(inventory)), _catalog(std::move(catalog)), _profile(std::move(profile)) {}

    // These three do not test what kind of item it is.
    [[nodiscard]] Backend::Option<Backend::ItemUnion> FindItemByItemId(Backend::ItemId id) const;
    [[nodiscard]] Backend::Option<HangarRobot> FindRobotByItemId(Backend::ItemId id) const;
    [[nodiscard]] Backend::Option<HangarModule> FindModuleByItemId(Backend::ItemId id) const;

    [[nodiscard]] Backend::Option<HangarRobot> FindRobotByBlueprintId(std::string_view id) const;
    [[nodiscard]] std::vector<HangarRobot> FindAllRobots() const;
    [[nodiscard]] std::vector<HangarModule> FindAllModules() const;
    [[nodiscard]] std::vector<Backend::StackableItemAmount> FindAllShards() const;
    [[nodiscard]] static HangarRobot WrapAsRobot(const Backend::ItemUnion& item) { return HangarRobot(item); }
    [[nodiscard]] static HangarModule WrapAsModule(const Backend::ItemUnion& item) { return HangarModule(item); }

    /// Empty when the player has that robot already.
    Backend::Option<HangarRobot> GrantRobot(const Backend::ItemBlueprintId& id) const;
    /// Empty also for an unknown robot or too few shards. The shards are taken first, even for a duplicate.
    Backend::Option<HangarRobot> GrantRobotForShards(const Backend::ItemBlueprintId& id,
                                                     const KvtCatalog& catalog) const;
    HangarModule GrantModule(const Backend::ItemBlueprintId& id) const;

    [[nodiscard]] bool IsEnoughShards(const ShardPrice& price) const;
    void WithdrawShards(const ShardPrice& price) const;

    [[nodiscard]] Backend::Option<LootBoxRewardItem> GetLevelUpReward() const;
    /// The player's one reward item, made if there is none.
    LootBoxRewardItem GrantLevelUpReward() const;

    [[nodiscard]] const Backend::InventoryUnion& BackedInventory() const { return _inventory; }
    const Backend::InventoryUnion& GetRawInventory() const override { return _inventory; }

private:
    Backend::InventoryUnion _inventory;
    KvtCatalogPtr _catalog;
    KvtProfile _profile;
};

namespace KvtInventoryExtensions {

/// Whether no robot holds the module.
[[nodiscard]] bool IsModuleAvailable(const KvtInventory& inventory, Backend::ItemId moduleItemId);
/// Whether none of the robot's slots holds a module of that blueprint.
[[nodiscard]] bool IsModuleUniqueForRobot(const KvtInventory& inventory, const HangarRobot& robot,
                                          std::string_view moduleBlueprintId);

}  // namespace KvtInventoryExtensions

}  // namespace Korvath::GameModel
