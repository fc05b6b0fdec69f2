#pragma once

#include "game_model/catalog/blueprints.h"
#include "game_model/catalog/bots.h"
#include "game_model/catalog/kvt_settings.h"

namespace Korvath::GameModel {

struct KvtCatalog;
using KvtCatalogPtr = std::shared_ptr<const KvtCatalog>;

/// The game's typed view of a catalog. Where no order is stated, it is the catalog's.
struct KvtCatalog {
    static constexpr std::string_view TypeName = "Korvath.Model.KvtCatalog";
    static constexpr const char* PlayerNamePrefixAttr = "player_name_prefix";
    static constexpr const char* PlayerNameTagLengthAttr = "player_tag_length";

    /// Throws `InvalidOperationException` with a report of the errors, or `ValidationException` for broken levels.
    [[nodiscard]] static KvtCatalogPtr Create(const Backend::CatalogPtr& catalog);
    /// Broken levels still throw: nothing else can be read without them.
    [[nodiscard]] static Backend::Validated<KvtCatalog> CreateWithValidation(const Backend::CatalogPtr& catalog);
    /// Where the errors of the settings lie.
    [[nodiscard]] static const Backend::ErrorLocation& ErrorLocation();

    Backend::CatalogPtr Raw{};
    std::string PlayerNamePrefix{};
    int PlayerNameTagLength = 0;
    /// By id.
    std::vector<RobotBlueprint> RobotBlueprints{};
    std::vector<AbilityBlueprint> AbilityBlueprints{};
    KvtSettings Settings{};
    /// By experience.
    std::vector<LevelBlueprint> LevelBlueprints{};
    std::vector<TechnologyBlueprint> TechnologyBlueprints{};
    std::vector<BotBlueprint> BotBlueprints{};
    /// By level number.
    std::vector<UpgradePriceBlueprint> UpgradePrices{};
    std::vector<ModuleBlueprint> ModuleBlueprints{};
    std::vector<DamageTypeBlueprint> DamageTypes{};
};

// Look-ups give null for what the catalog lacks, and their results live as long as the catalog. Ids match exactly.
namespace KvtCatalogExtensions {

[[nodiscard]] const RobotBlueprint* GetRobotBlueprint(const KvtCatalog& catalog, std::string_view robotId);
[[nodiscard]] const ModuleBlueprint* GetModuleBlueprint(const KvtCatalog& catalog, std::string_view moduleId);
[[nodiscard]] bool IsModuleTypeSuitable(const KvtCatalog& catalog, std::string_view robotId, std::string_view moduleId);
/// Never the highest level: the lobby shows the experience cap in its place.
[[nodiscard]] const LevelBlueprint* GetLevel(const KvtCatalog& catalog, int level);

}  // namespace KvtCatalogExtensions

/// The first of the items whose `key` equals the value, or null.
template <typename Items, typename Value, typename Key>
[[nodiscard]] auto* FindBy(const Items& items, const Value& value, Key key) {
    const auto found = std::ranges::find(items, value, key);
    return found == items.end() ? nullptr : &*found;
}

}  // namespace Korvath::GameModel
