/*
 * Makes typed records from the catalog's item blueprints and computes the numbers that depend on a
 * level. Each `CreateFrom` reads attributes by name and returns a validated record, though some
 * missing texts throw; `CollectByTag` turns such a throw into an error of that blueprint. A
 * `Collect` function gives all records of its kind or only errors, so one bad blueprint fails the
 * whole kind. Robots need the level records first, because the level-up boxes decide their unlock
 * levels. Formulas are stored as text and run as Lua whenever a value is asked for.
 */
#include "game_model/catalog/blueprints.h"

#include <algorithm>
#include <unordered_map>

#include "backend/model/blueprints/attribute_checks.h"
#include "backend/model/bundles/formulas.h"
#include "platform/immortal.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

// A script that runs but yields something other than a number is treated as an error, with the
// formula's text in the message.
double Evaluate(const BundleValue& formula, std::initializer_list<LuaArgument> arguments) {
    const auto result = RunAsLuaScript(formula, arguments);
    if (!std::holds_alternative<double>(result.Value)) {
        throw LuaException("The formula gives no number: " + formula.AsString());
    }
    return result.Number();
}

// `name` is the variable under which the script sees the base value, so it has to match the
// spelling used in the catalog's formulas. The level is passed as `level`.
int AtLevel(const BundleValue& formula, std::string_view name, int baseValue, int level, int factor = 1) {
    return RoundUtils::Round(Evaluate(formula, {{name, baseValue}, {"level", level}}), factor);
}

// Throws for an absent attribute instead of returning a failure, so code that calls a `CreateFrom`
// directly must be ready for both.
std::string RequiredText(const ReadonlyBundle& attributes, const BundlePath& key, std::string_view argName) {
    return *Ensure::NotNull(attributes.GetStringOptional(key), argName);
}

// The value is already built when the tag is checked. A blueprint that lacks both its tag and a
// required text therefore throws and never reaches the tag failure.
template <typename T>
Validated<T> IfTagged(const ItemBlueprintPtr& blueprint, const Tag& tag, T value) {
    const auto tagged = Validate::ShouldHasTag(blueprint, tag);
    return tagged.IsFail() ? Validated<T>::Fail(tagged.Errors()) : Validate::Success(std::move(value));
}

/// For every item of a level-up box, the first level that brings it.
std::unordered_map<std::string, int> UnlockLevels(const ICatalog& catalog, const std::vector<LevelBlueprint>& levels) {
    std::unordered_map<std::string, int> unlockLevels;
    for (const auto& level : levels) {
        if (Text::IsBlank(level.LevelUpLootBoxId)) {
            continue;
        }
        const auto box = catalog.FindLootBox(LootBoxId(level.LevelUpLootBoxId));
        // A box counts only if its id is spelled exactly as in the level; that the lookup found
        // one isn't enough.
        if (!box || box->Id.Value() != level.LevelUpLootBoxId) {
            continue;
        }
        for (const auto& group : box->Groups) {
            for (const auto& entry : group.Entries) {
                // Entries that hold another kind of thing are passed over. Items of every kind are
                // recorded, not only robots.
                if (const auto* item = std::get_if<LootBoxThingItem>(&entry.Thing)) {
                    // `try_emplace` keeps an existing entry, so the order of `levels` decides. An
                    // item in the boxes of levels 3 and 7 gets 3 if the list is ascending, but 7
                    // if level 7 comes first.
                    unlockLevels.try_emplace(item->ItemId.Value(), level.LevelNumber);
                }
            }
        }
    }
    return unlockLevels;
}

}  // namespace

const std::vector<Currency>& KvtCurrency::All() {
    // The accessors below pick currencies by position, so reordering this list would silently swap
    // them. New ones belong at the end.
    static const Immortal<std::vector<Currency>> all(
        std::vector{Currency("gold"), Currency("silver"), Currency("iridium")});
    return *all;
}

const Currency& KvtCurrency::Gold() {
    return All()[0];
}

const Currency& KvtCurrency::Silver() {
    return All()[1];
}

const Currency& KvtCurrency::Iridium() {
    return All()[2];
}

Validated<LevelBlueprint> LevelBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint) {
    // Box ids are optional: an absent one stays empty, and `UnlockLevels` skips a level whose
    // level-up box id is blank.
    const auto battleBox = blueprint->Attributes.GetString("BattleRewardLootBoxId", "");
    const auto levelUpBox = blueprint->Attributes.GetString("LevelUpRewardLootBoxId", "");
    return Validate::From(Validate::ShouldHasIntAttr(blueprint, "Experience"),
                          Validate::ShouldHasIntAttr(blueprint, "LevelNumber"), [&](int experience, int number) {
                              // Filled by position. The two numbers share a type, as do the two
                              // box ids, so a swap here or in the struct would still compile.
                              return LevelBlueprint{blueprint->Id, experience, number, battleBox, levelUpBox};
                          });
}

Validated<UpgradePriceBlueprint> UpgradePriceBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint) {
    return Validate::Map(Validate::ShouldHasIntAttr(blueprint, "LevelNumber"), [&](int number) {
        // Only the first price is kept; further ones are ignored, and an empty list means a free
        // upgrade.
        const auto& prices = blueprint->Prices.Values;
        return UpgradePriceBlueprint{blueprint->Id, prices.empty() ? None : Some(prices.front()), number};
    });
}

Validated<RobotBlueprint> RobotBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint, int unlockLevel) {
    const auto& attributes = blueprint->Attributes;
    const auto text = [&](const char* key) { return attributes.GetString(key, ""); };
    const auto whole = [&](const char* key) { return attributes.GetInt(key, 0); };
    // `absent` stands in for a missing attribute. The values given for `Weight` and
    // `ReAggroRadius` repeat the struct's defaults and should change together with them.
    const auto number = [&](const char* key, double absent = 0) {
        return static_cast<float>(attributes.GetDouble(key, absent));
    };
    const auto formula = [&](const char* key) { return BundleValue(RequiredText(attributes, key, "str")); };
    // Designated initializers must follow the order of declaration, so moving a field in the
    // struct means moving it here. They are also evaluated in that order, so the first missing
    // formula is the one that throws. Without a `ShardsType` the price stays empty and
    // `ShardsAmount` is not read.
    RobotBlueprint robot{
        .Id = blueprint->Id,
        .View = text("View"),
        .Speed = number("Speed"),
        .Weight = number("Weight", 1),
        .ReAggroRadius = number("ReAggroRadius", 10),
        .FireRange = whole("FireRange"),
        .FireRangeOverlap = whole("FireRangeOverlap"),
        .FireRate = number("FireRate"),
        .ProjectileSpeed = whole("ProjectileSpeed"),
        .BaseAttackDamage = whole("AttackDamage"),
        .AttackDamageFormula = formula("AttackDamageFormula"),
        .CritChance = number("CritChance"),
        .CritFactor = number("CritFactor"),
        .Accuracy = whole("Accuracy"),
        .Deflection = whole("Deflection"),
        .DebuffEfficiency = whole("DebuffEfficiency"),
        .DebuffDefence = whole("DebuffDefence"),
        .BaseDurability = whole("Durability"),
        .DurabilityFormula = formula("DurabilityFormula"),
        .BaseArmor = whole("Armor"),
        .ArmorFormula = formula("ArmorFormula"),
        .BaseArmorPiercing = whole("ArmorPiercing"),
        .ArmorPiercingFormula = formula("ArmorPiercingFormula"),
        .Price = text("ShardsType").empty() ? ShardPrice() : ShardPrice(text("ShardsType"), whole("ShardsAmount")),
        .PerkId = text("Perk"),
        .PerkEnergyMax = whole("PerkEnergyMax"),
        .PerkEnergyPerAttack = whole("PerkEnergyPerAttack"),
        .PerkEnergyPerSecond = whole("PerkEnergyPerSecond"),
        .Technology = text("Technology"),
        .Type = text("Type"),
        .BasePower = whole("Power"),
        .PowerFormula = formula("PowerFormula"),
        .Rarity = text("Rarity"),
        .UnlockLevel = unlockLevel,
        .DamageType = text("DamageType"),
    };
    return IfTagged(blueprint, RobotTag, std::move(robot));
}

int RobotBlueprint::GetDurability(int level) const {
    // The factor of 5 applies to the formula's result, not to the base: a result of 112 gives
    // 22.4, then 22, then 110.
    return AtLevel(DurabilityFormula, "durability", BaseDurability, level, 5);
}

int RobotBlueprint::GetAttackDamage(int level) const {
    // Rounds to whole numbers, as do the three methods below: 10.5 gives 10 and 11.5 gives 12.
    return AtLevel(AttackDamageFormula, "attackDamage", BaseAttackDamage, level);
}

int RobotBlueprint::GetArmor(int level) const {
    return AtLevel(ArmorFormula, "armor", BaseArmor, level);
}

int RobotBlueprint::GetArmorPiercing(int level) const {
    return AtLevel(ArmorPiercingFormula, "armorPiercing", BaseArmorPiercing, level);
}

int RobotBlueprint::GetPower(int level) const {
    return AtLevel(PowerFormula, "power", BasePower, level);
}

Validated<TechnologyBlueprint> TechnologyBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint) {
    // `Collect` already selects by this tag; the check matters to code that passes in a blueprint
    // of its own.
    return IfTagged(blueprint, TechnologyTag,
                    TechnologyBlueprint{blueprint->Id, blueprint->Attributes.GetString("AdvantageOver", "")});
}

Collected<TechnologyBlueprint> TechnologyBlueprint::Collect(const ICatalog& catalog) {
    return CollectByTag(catalog, TechnologyTag, CreateFrom);
}

Validated<DamageTypeBlueprint> DamageTypeBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint) {
    return IfTagged(blueprint, DamageTypeTag,
                    DamageTypeBlueprint{blueprint->Id, blueprint->Attributes.GetString("Flags", "")});
}

Collected<DamageTypeBlueprint> DamageTypeBlueprint::Collect(const ICatalog& catalog) {
    return CollectByTag(catalog, DamageTypeTag, CreateFrom);
}

float AbilityOption::GetValue(int robotLevel) const {
    try {
        if (Formula.AsString().empty()) {
            // The base value is returned unrounded, so 2.5 without a formula stays 2.5.
            return BaseValue;
        }
        const double value = Evaluate(Formula, {{"baseValue", BaseValue}, {"robotLevel", robotLevel}});
        // 0.35 is kept as it is, 1.4 becomes 1 and 7.5 becomes 8. Negative results also count as
        // at most 1 and keep their fraction.
        return static_cast<float>(value <= 1 ? value : RoundUtils::Round(value, 1));
    } catch (const Exception&) {
        return BaseValue;
    }
}

Validated<AbilityBlueprint> AbilityBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint,
                                                         const std::vector<ItemBlueprintPtr>& options) {
    AbilityBlueprint ability{.Id = blueprint->Id, .Source = blueprint->Attributes.GetString("Source", "")};
    for (const auto& option : options) {
        const auto& attributes = option->Attributes;
        // The key identifies the option within its ability, and a second option with the same key
        // makes `Add` throw.
        const auto key = RequiredText(attributes, "OptionKey", "key");
        ability.ScaledOptions.Add(
            key, {static_cast<float>(attributes.GetDouble("OptionValue", 0)), attributes.GetString("OptionFormula", ""),
                  attributes.GetInt("OptionLocFormatOrder", -1)});
    }
    return IfTagged(blueprint, AbilityTag, std::move(ability));
}

Validated<ModuleBlueprint> ModuleBlueprint::CreateFrom(const ItemBlueprintPtr& blueprint) {
    // Absent types become an empty list, which `IsModuleTypeSuitable` reads as fitting every
    // robot.
    const auto types = BlueprintUtils::SplitStrings(*blueprint, "RobotTypes").value_or(std::vector<std::string>());
    return Validate::Map(Validate::ShouldHasStringAttr(blueprint, "AbilityId"),
                         [&](const std::string& ability) { return ModuleBlueprint{blueprint->Id, types, ability}; });
}

Collected<RobotBlueprint> Robots::Collect(const ICatalog& catalog, const std::vector<LevelBlueprint>& levels) {
    // Worked out once for all robots, since it walks the boxes of all levels.
    const auto unlockLevels = UnlockLevels(catalog, levels);
    const auto create = [&](const ItemBlueprintPtr& blueprint) {
        // -1 marks a robot that no level-up box holds.
        return RobotBlueprint::CreateFrom(blueprint, GetOptional(unlockLevels, blueprint->Id.Value()).GetOrElse(-1));
    };
    return SortedBy(CollectByTag(catalog, RobotBlueprint::RobotTag, create), &RobotBlueprint::Id);
}

bool Robots::IsRobotItem(const ICatalog& catalog, const ItemBlueprintId& blueprintId) {
    // An unknown id gives false, not an exception.
    const auto blueprint = catalog.FindItemBlueprint(blueprintId);
    return blueprint && RobotBlueprint::IsRobotItem(**blueprint);
}

Collected<AbilityBlueprint> Abilities::Collect(const ICatalog& catalog) {
    constexpr std::string_view Marker = "-option";
    // Options are grouped by ability in one pass, before any ability is built. The keys only view
    // the ids' text, so the option blueprints must outlive the map.
    std::unordered_map<std::string_view, std::vector<ItemBlueprintPtr>> optionsByAbility;
    for (const auto& option : catalog.FindItemBlueprints(AbilityBlueprint::AbilityOptionTag)) {
        const std::string_view id = option->Id.Value();
        // An ability's own id may hold the marker too.
        for (auto end = id.find(Marker); end != id.npos; end = id.find(Marker, end + 1)) {
            // "fire-option-heat" is filed under "fire", and "fire-option-x-option-y" under both
            // "fire" and "fire-option-x". Groups whose key is no ability's id are simply never
            // asked for.
            optionsByAbility[id.substr(0, end)].push_back(option);
        }
    }
    return CollectByTag(catalog, AbilityBlueprint::AbilityTag, [&](const ItemBlueprintPtr& ability) {
        // An ability without options gets an empty list here, which is valid.
        return AbilityBlueprint::CreateFrom(ability, optionsByAbility[ability->Id.Value()]);
    });
}

Collected<ModuleBlueprint> Modules::Collect(const ICatalog& catalog) {
    return CollectByTag(catalog, ModuleBlueprint::ModuleTag, ModuleBlueprint::CreateFrom);
}

bool RobotBlueprintExtensions::IsModuleTypeSuitable(const RobotBlueprint& robot, const ModuleBlueprint* module) {
    const auto isRobotsType = [&](const std::string& type) { return Text::EqualsIgnoreCase(type, robot.Type); };
    // The null test comes first because the rest dereferences `module`. Types match regardless of
    // letter case, and one match is enough.
    return module && (module->RobotTypes.empty() || std::ranges::any_of(module->RobotTypes, isRobotsType));
}

int KvtCatalogExtensions::GetRobotUnlockLevel(const ICatalog& catalog, const std::vector<LevelBlueprint>& levels,
                                              const std::string& robotBlueprintId) {
    // Builds the whole map for a single answer; for many robots, `Robots::Collect` does this work
    // once and stores the result in `UnlockLevel`.
    return GetOptional(UnlockLevels(catalog, levels), robotBlueprintId).GetOrElse(-1);
}

}  // namespace Korvath::GameModel
