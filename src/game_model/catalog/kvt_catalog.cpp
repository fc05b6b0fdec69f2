/*
 * Builds the typed `KvtCatalog` from a raw catalog and looks things up in it. `Create` goes
 * through `CatalogCache` and unwraps the outcome, while `CreateWithValidation` does the work and
 * hands errors back. Some groups feed others: levels are needed to collect robots, and robots,
 * modules and abilities to check bots.
 */
#include "game_model/catalog/kvt_catalog.h"

#include "backend/model/blueprints/attribute_checks.h"
#include "game_model/catalog/catalog_cache.h"
#include "game_model/rules/managers.h"

namespace Korvath::GameModel {

using namespace Backend;

const Backend::ErrorLocation& KvtCatalog::ErrorLocation() {
    static const Immortal<Backend::ErrorLocation> location(std::make_shared<CustomErrorLocation>("Settings"));
    return *location;
}

KvtCatalogPtr KvtCatalog::Create(const CatalogPtr& catalog) {
    // The second parameter is the cache key, which `Get` passes along and nothing here needs. A
    // failure is returned as a value, so it is cached like a success. Broken levels throw before
    // anything is stored, so the next call builds again.
    const auto make = [](const CatalogPtr& raw, std::string_view) {
        auto made = CreateWithValidation(raw);
        return made.IsFail() ? Validated<KvtCatalogPtr>::Fail(made.Errors())
                             : Validate::Success(std::make_shared<const KvtCatalog>(std::move(made).Value()));
    };
    // `Strip` stays outside the cache, so a stored failure is raised on every call. The key is
    // kept as a view, which stays valid because it points at a literal.
    return ValidationUtils::Strip(CatalogCache::Get(catalog, std::string_view("__cache_key"), make), "Catalog");
}

Validated<KvtCatalog> KvtCatalog::CreateWithValidation(const CatalogPtr& catalog) {
    const auto& settings = catalog->Settings();
    const auto prefix = Validate::ShouldHasStringAttr(settings, PlayerNamePrefixAttr, ErrorLocation());
    // A length of 0 is rejected; 1 is the shortest allowed.
    const auto tagLength = Validate::And(
        Validate::ShouldHasIntAttr(settings, PlayerNameTagLengthAttr, ErrorLocation()),
        [](int length) { return length > 0; }, PlayerNameTagLengthAttr, "Tag length should be greater then 0");
    const auto levels = ProgressManager::CollectLevels(*catalog);
    // `levels.Value()` is where broken levels throw, ahead of the error gathering below.
    const auto robots = Robots::Collect(*catalog, levels.Value());
    const auto abilities = Abilities::Collect(*catalog);
    const auto modules = Modules::Collect(*catalog);
    return Protected::Result([&](Protected::Protector& protector) {
        // The initializers run from top to bottom, and the language requires them to follow the
        // order of the fields in `KvtCatalog`.
        return KvtCatalog{
            .Raw = catalog,
            .PlayerNamePrefix = protector.Strip(prefix),
            .PlayerNameTagLength = protector.Strip(tagLength),
            .RobotBlueprints = protector.Strip(robots),
            .AbilityBlueprints = protector.Strip(abilities),
            .Settings = protector.Strip(KvtSettings::CreateFrom(settings)),
            .LevelBlueprints = protector.Strip(levels),
            .TechnologyBlueprints = protector.Strip(TechnologyBlueprint::Collect(*catalog)),
            .BotBlueprints =
                protector.Strip(Bots::Collect(*catalog, robots.Value(), modules.Value(), abilities.Value())),
            .UpgradePrices = protector.Strip(UpgradeManager::Collect(*catalog)),
            .ModuleBlueprints = protector.Strip(modules),
            .DamageTypes = protector.Strip(DamageTypeBlueprint::Collect(*catalog)),
        };
    });
}

const RobotBlueprint* KvtCatalogExtensions::GetRobotBlueprint(const KvtCatalog& catalog, std::string_view robotId) {
    return FindBy(catalog.RobotBlueprints, ItemBlueprintId(robotId), &RobotBlueprint::Id);
}

const ModuleBlueprint* KvtCatalogExtensions::GetModuleBlueprint(const KvtCatalog& catalog, std::string_view moduleId) {
    return FindBy(catalog.ModuleBlueprints, ItemBlueprintId(moduleId), &ModuleBlueprint::BlueprintId);
}

bool KvtCatalogExtensions::IsModuleTypeSuitable(const KvtCatalog& catalog, std::string_view robotId,
                                                std::string_view moduleId) {
    // An unknown robot gives false before the module is looked up; an unknown module reaches the
    // type check as null.
    const auto* robot = GetRobotBlueprint(catalog, robotId);
    return robot && RobotBlueprintExtensions::IsModuleTypeSuitable(*robot, GetModuleBlueprint(catalog, moduleId));
}

const LevelBlueprint* KvtCatalogExtensions::GetLevel(const KvtCatalog& catalog, int level) {
    const auto* found = FindBy(catalog.LevelBlueprints, level, &LevelBlueprint::LevelNumber);
    // The last level is recognised by its address. With levels 1, 2 and 3, asking for 2 finds it
    // and asking for 3 gives null. Testing `found` first also keeps `back()` from being called on
    // an empty list.
    return found && found != &catalog.LevelBlueprints.back() ? found : nullptr;
}

}  // namespace Korvath::GameModel
