/*
 * Opens loot boxes so that a player does not draw a robot twice, and reads the results back. Open
 * builds a resolver from the current inventory, lets the backend draw through it, then initialises
 * the robots that were granted. The extraction functions work on the finished result alone and
 * change nothing.
 */
#include "game_model/rules/loot_boxes.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

std::vector<std::string> GrantedWithTag(const LootBoxUnionOpeningResult& result, const KvtCatalog& catalog,
                                        const Tag& tag) {
    std::vector<std::string> ids;
    for (const auto& item : result.Items) {
        const auto blueprint = catalog.Raw->FindItemBlueprint(item.BlueprintId());
        // Items whose blueprint is not in the catalog are skipped; two items of one blueprint give
        // its id twice, in the order of the result.
        if (blueprint && blueprint->HasTag(tag)) {
            ids.push_back(item.BlueprintId().Value());
        }
    }
    return ids;
}

}  // namespace

KvtLootBoxThingsResolver::KvtLootBoxThingsResolver(KvtCatalogPtr catalog, const KvtInventory& inventory)
    : _catalog(std::move(catalog)) {
    // Every item counts: when experience from a box opens a level's box, the outer box's robots have no level yet.
    for (const auto& item : inventory.BackedInventory().FindAllItems()) {
        _ownedOrDrawn.insert(item.BlueprintId());
    }
}

LootBoxThingDecision KvtLootBoxThingsResolver::Resolve(const ItemBlueprintId& id, const ReadonlyBundle&) {
    // The insert both tests and records: it fails when the id is already in the set. A new robot
    // drawn twice is granted the first time and declined the second. Items that are not robots
    // never reach the insert, so they may repeat.
    const bool isSecondRobot = Robots::IsRobotItem(*_catalog->Raw, id) && !_ownedOrDrawn.insert(id).second;
    return isSecondRobot ? DeclineDecreaseVolume : Grant;
}

LootBoxUnionOpeningResult LootBoxManager::Open(const LootBoxId& id) {
    // Made anew for each opening and before it, so that the set holds what the player owns at that
    // moment.
    KvtLootBoxThingsResolver resolver(_catalog, _inventory);
    auto result = _inventory.BackedInventory().OpenLootBox(id, _wallet, CurrencySource::LootBox, &resolver);
    // Must follow the opening: until Init gives them a level, the new robots are missing from
    // FindAllRobots.
    InitRobots(result);
    return result;
}

void LootBoxManager::InitRobots(const LootBoxUnionOpeningResult& result) const {
    for (const auto& item : result.Items) {
        // Tests the blueprint alone, because HangarRobot::IsRobotItem would reject these items for
        // having no level yet. Init resets level and slots, so pass only freshly granted items.
        if (Robots::IsRobotItem(*_catalog->Raw, item.BlueprintId())) {
            HangarRobot(item).Init(_catalog->Settings);
        }
    }
}

int LootBoxExtensions::ExtractCurrencyReward(const Opening& result, const Currency& currency) {
    const auto* money = FindBy(result.Money, currency, &Money::Currency);
    return money ? money->Amount : 0;
}

int LootBoxExtensions::ExtractSilverReward(const Opening& result) {
    return ExtractCurrencyReward(result, KvtCurrency::Silver());
}

int LootBoxExtensions::ExtractGoldReward(const Opening& result) {
    return ExtractCurrencyReward(result, KvtCurrency::Gold());
}

int LootBoxExtensions::ExtractExperienceReward(const Opening& result) {
    for (const auto& thing : result.Things) {
        // The pointer form of any_cast gives null for an entry of another type instead of
        // throwing. The stored type must be exactly CustomThingReward; an entry {"experience", 30}
        // yields 30.
        const auto* reward = std::any_cast<CustomThingReward>(&thing);
        if (reward && reward->first == ExperienceThing) {
            return reward->second;
        }
    }
    return 0;
}

std::vector<std::string> LootBoxExtensions::ExtractRobotReward(const Opening& result, const KvtCatalog& catalog) {
    return GrantedWithTag(result, catalog, RobotBlueprint::RobotTag);
}

std::vector<std::string> LootBoxExtensions::ExtractModuleReward(const Opening& result, const KvtCatalog& catalog) {
    return GrantedWithTag(result, catalog, ModuleBlueprint::ModuleTag);
}

}  // namespace Korvath::GameModel
