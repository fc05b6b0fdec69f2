#pragma once

#include "game_model/catalog/blueprint_utils.h"

// The typed records of the catalog. Each is a plain value that is made from the item blueprint with its tag.
namespace Korvath::GameModel {

namespace KvtCurrency {
[[nodiscard]] const Backend::Currency& Gold();
[[nodiscard]] const Backend::Currency& Silver();
[[nodiscard]] const Backend::Currency& Iridium();
[[nodiscard]] const std::vector<Backend::Currency>& All();
}  // namespace KvtCurrency

/// One level of the player.
struct LevelBlueprint {
    static constexpr const char* LevelTag = "level";

    Backend::ItemBlueprintId Id;
    /// The total at which the level is reached.
    int Experience = 0;
    int LevelNumber = 0;
    std::string BattleRewardLootBoxId{};
    std::string LevelUpLootBoxId{};

    [[nodiscard]] static bool IsLevelItem(const Backend::ItemBlueprint& item) { return item.HasTag(LevelTag); }
    [[nodiscard]] static Backend::Validated<LevelBlueprint> CreateFrom(const Backend::ItemBlueprintPtr& blueprint);
};

/// What it costs to bring any robot to a level.
struct UpgradePriceBlueprint {
    static constexpr const char* UpgradePriceTag = "upgrade_price";

    Backend::ItemBlueprintId Id;
    /// Empty when the upgrade costs nothing.
    Backend::Option<Backend::Price> Price{};
    int LevelNumber = 0;

    [[nodiscard]] static bool IsUpgradePriceItem(const Backend::ItemBlueprint& item) {
        return item.HasTag(UpgradePriceTag);
    }
    [[nodiscard]] static Backend::Validated<UpgradePriceBlueprint> CreateFrom(
        const Backend::ItemBlueprintPtr& blueprint);
};

/// The shards that unlock a robot.
struct ShardPrice {
    static const ShardPrice Empty;

    ShardPrice() = default;
    ShardPrice(std::string_view id, int amount) : Id(Backend::StackableItemId::ValueOf(id)), Amount(amount) {}

    Backend::Option<Backend::StackableItemId> Id;
    int Amount = 0;

    bool operator==(const ShardPrice&) const = default;
};

inline const ShardPrice ShardPrice::Empty{};

struct RobotBlueprint {
    static constexpr const char* RobotTag = "robot";

    Backend::ItemBlueprintId Id;
    std::string View{};
    float Speed = 0;
    float Weight = 1;
    float ReAggroRadius = 10;
    int FireRange = 0;
    int FireRangeOverlap = 0;
    float FireRate = 0;
    int ProjectileSpeed = 0;
    int BaseAttackDamage = 0;
    Backend::BundleValue AttackDamageFormula = "attackDamage";
    float CritChance = 0;
    float CritFactor = 0;
    int Accuracy = 0;
    int Deflection = 0;
    int DebuffEfficiency = 0;
    int DebuffDefence = 0;
    int BaseDurability = 0;
    Backend::BundleValue DurabilityFormula = "durability";
    int BaseArmor = 0;
    Backend::BundleValue ArmorFormula = "armor";
    int BaseArmorPiercing = 0;
    Backend::BundleValue ArmorPiercingFormula = "armorPiercing";
    ShardPrice Price{};
    std::string PerkId{};
    int PerkEnergyMax = 0;
    int PerkEnergyPerAttack = 0;
    int PerkEnergyPerSecond = 0;
    std::string Technology{};
    /// The robot's class.
    std::string Type{};
    int BasePower = 0;
    Backend::BundleValue PowerFormula = "power";
    std::string Rarity{};
    /// The player level whose box holds the robot, or -1.
    int UnlockLevel = -1;
    std::string DamageType{};

    [[nodiscard]] static bool IsRobotItem(const Backend::ItemBlueprint& item) { return item.HasTag(RobotTag); }
    /// Throws when one of the five formulas is missing or an attribute has the wrong kind.
    [[nodiscard]] static Backend::Validated<RobotBlueprint> CreateFrom(const Backend::ItemBlueprintPtr& blueprint,
                                                                       int unlockLevel);

    // A formula that fails or gives no number throws `LuaException`. Durability is a multiple of 5.
    [[nodiscard]] int GetDurability(int level) const;
    [[nodiscard]] int GetAttackDamage(int level) const;
    [[nodiscard]] int GetArmor(int level) const;
    [[nodiscard]] int GetArmorPiercing(int level) const;
    [[nodiscard]] int GetPower(int level) const;
};

struct TechnologyBlueprint {
    static constexpr const char* TechnologyTag = "technology";

    Backend::ItemBlueprintId Id;
    std::string AdvantageOver{};

    [[nodiscard]] static bool IsTechnologyItem(const Backend::ItemBlueprint& item) {
        return item.HasTag(TechnologyTag);
    }
    [[nodiscard]] static Backend::Validated<TechnologyBlueprint> CreateFrom(const Backend::ItemBlueprintPtr& blueprint);
    [[nodiscard]] static Collected<TechnologyBlueprint> Collect(const Backend::ICatalog& catalog);
};

struct DamageTypeBlueprint {
    static constexpr const char* DamageTypeTag = "damagetype";

    Backend::ItemBlueprintId Id;
    /// Names separated by '|'.
    std::string Flags{};

    [[nodiscard]] static bool IsDamageTypeItem(const Backend::ItemBlueprint& item) {
        return item.HasTag(DamageTypeTag);
    }
    [[nodiscard]] static Backend::Validated<DamageTypeBlueprint> CreateFrom(const Backend::ItemBlueprintPtr& blueprint);
    [[nodiscard]] static Collected<DamageTypeBlueprint> Collect(const Backend::ICatalog& catalog);
};

/// A number of an ability that may grow with the robot's level.
struct AbilityOption {
    float BaseValue = 0;
    Backend::BundleValue Formula = "";
    /// Its place among the arguments of the ability's description; negative when it is not shown.
    int LocFormatOrder = -1;

    /// Results above 1 are rounded to whole numbers. Without a formula, or when it fails, this is the base value.
    [[nodiscard]] float GetValue(int robotLevel) const;
};

/// An ability or a perk. Its options are the blueprints whose ids begin with its own id and "-option".
struct AbilityBlueprint {
    static constexpr const char* AbilityTag = "ability";
    static constexpr const char* AbilityOptionTag = "ability_option";

    Backend::ItemBlueprintId Id;
    OrderedMap<std::string, AbilityOption> ScaledOptions{};
    /// The script, or "res:" and the name of the asset that holds it.
    std::string Source{};

    [[nodiscard]] static bool IsAbilityItem(const Backend::ItemBlueprint& item) { return item.HasTag(AbilityTag); }
    /// Throws `ArgumentException` for an option without a key of its own.
    [[nodiscard]] static Backend::Validated<AbilityBlueprint> CreateFrom(
        const Backend::ItemBlueprintPtr& blueprint, const std::vector<Backend::ItemBlueprintPtr>& options);
};

struct ModuleBlueprint {
    static constexpr const char* ModuleTag = "module";

    Backend::ItemBlueprintId BlueprintId;
    /// Empty when the module fits every class.
    std::vector<std::string> RobotTypes{};
    std::string AbilityId{};

    [[nodiscard]] static bool IsModuleItem(const Backend::ItemBlueprint& item) { return item.HasTag(ModuleTag); }
    [[nodiscard]] static Backend::Validated<ModuleBlueprint> CreateFrom(const Backend::ItemBlueprintPtr& blueprint);
};

namespace Robots {
/// Sorted by id.
[[nodiscard]] Collected<RobotBlueprint> Collect(const Backend::ICatalog& catalog,
                                                const std::vector<LevelBlueprint>& levels);
[[nodiscard]] bool IsRobotItem(const Backend::ICatalog& catalog, const Backend::ItemBlueprintId& blueprintId);
}  // namespace Robots

namespace Abilities {
[[nodiscard]] Collected<AbilityBlueprint> Collect(const Backend::ICatalog& catalog);
}

namespace Modules {
[[nodiscard]] Collected<ModuleBlueprint> Collect(const Backend::ICatalog& catalog);
}

namespace RobotBlueprintExtensions {
/// False for a null module.
[[nodiscard]] bool IsModuleTypeSuitable(const RobotBlueprint& robot, const ModuleBlueprint* module);
}  // namespace RobotBlueprintExtensions

namespace KvtCatalogExtensions {
/// The first of the levels whose level-up box holds the robot, or -1.
[[nodiscard]] int GetRobotUnlockLevel(const Backend::ICatalog& catalog, const std::vector<LevelBlueprint>& levels,
                                      const std::string& robotBlueprintId);
}  // namespace KvtCatalogExtensions

}  // namespace Korvath::GameModel
