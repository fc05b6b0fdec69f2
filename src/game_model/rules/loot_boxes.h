#pragma once

#include <unordered_set>

#include "game_model/player/kvt_inventory.h"

namespace Korvath::GameModel {

/// Decides the draws of one opening: never a second robot of one blueprint.
class KvtLootBoxThingsResolver final : public Backend::DefaultLootBoxResolver {
public:
    KvtLootBoxThingsResolver(KvtCatalogPtr catalog, const KvtInventory& inventory);

    using DefaultLootBoxResolver::Resolve;
    Backend::LootBoxThingDecision Resolve(const Backend::ItemBlueprintId& id,
                                          const Backend::ReadonlyBundle& attributes) override;

private:
    KvtCatalogPtr _catalog;
    std::unordered_set<Backend::ItemBlueprintId> _ownedOrDrawn;
};

/// Opens loot boxes for one player, without a price.
class LootBoxManager {
public:
    LootBoxManager(KvtInventory inventory, Backend::WalletUnion wallet, KvtCatalogPtr catalog)
        : _inventory(std::move(inventory)), _wallet(std::move(wallet)), _catalog(std::move(catalog)) {}

    Backend::LootBoxUnionOpeningResult Open(const Backend::LootBoxId& id);
    Backend::LootBoxUnionOpeningResult Open(std::string_view id) { return Open(Backend::LootBoxId(id)); }
    /// Puts the granted robots on level 1.
    void InitRobots(const Backend::LootBoxUnionOpeningResult& result) const;

private:
    KvtInventory _inventory;
    Backend::WalletUnion _wallet;
    KvtCatalogPtr _catalog;
};

/// How a custom thing shows among the `Things` of an opening: its name and quantity.
using CustomThingReward = std::pair<std::string, int>;

// Reads an opening back. An amount is that of the first matching entry.
namespace LootBoxExtensions {

inline constexpr const char* ExperienceThing = "experience";

using Opening = Backend::LootBoxUnionOpeningResult;

[[nodiscard]] int ExtractCurrencyReward(const Opening& result, const Backend::Currency& currency);
[[nodiscard]] int ExtractSilverReward(const Opening& result);
[[nodiscard]] int ExtractGoldReward(const Opening& result);
[[nodiscard]] int ExtractExperienceReward(const Opening& result);
[[nodiscard]] std::vector<std::string> ExtractRobotReward(const Opening& result, const KvtCatalog& catalog);
[[nodiscard]] std::vector<std::string> ExtractModuleReward(const Opening& result, const KvtCatalog& catalog);

}  // namespace LootBoxExtensions

}  // namespace Korvath::GameModel
