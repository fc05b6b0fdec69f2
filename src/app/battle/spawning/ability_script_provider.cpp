/*
 * Gathers the script text of one wave's abilities so that it can later be looked up by id. A
 * refresh empties the map, then loads for the player's robots, the robots to spawn and one enemy
 * wave in turn, awaiting one asset before asking for the next. Lookups do not wait for a refresh,
 * so one made before it has finished may miss scripts that are still to come.
 */
#include "app/battle/spawning/ability_script_provider.h"

#include "app/content/resource_service.h"
#include "app/match/battle_catalog.h"
#include "platform/text.h"

namespace Korvath::App {

Task<> AbilityScriptProvider::Refresh(Battle::BattleDefinition battle, int wave) {
    _scriptMap.clear();
    co_await LoadAbilities(battle.playerRobots);
    co_await LoadAbilities(battle.robotsToSpawn);
    // A battle without waves skips this step. Otherwise `at` throws if the wave is out of range.
    if (!battle.enemyWaves.empty()) {
        co_await LoadAbilities(battle.enemyWaves.at(wave).enemyRobots);
    }
}

bool AbilityScriptProvider::TryGetAbilityScript(std::string_view id, std::string& script) const {
    const auto found = _scriptMap.find(Text::ToLower(id));
    if (found == _scriptMap.end()) {
        return false;
    }
    script = found->second;
    return true;
}

Task<> AbilityScriptProvider::LoadAbilities(std::vector<Battle::BattleDefinition::Robot> robots) {
    // The list is the coroutine's own copy, so it lives across the awaits, and erasing empty slots
    // leaves the caller's battle as it was.
    std::erase_if(robots, [](const auto& robot) { return robot.id.empty(); });
    for (const auto& robot : robots) {
        for (const auto& id : robot.GetAllAbilities()) {
            auto key = Text::ToLower(id);
            // Checked before loading, so an ability shared by several robots is fetched once.
            if (key.empty() || _scriptMap.contains(key)) {
                continue;
            }
            auto source = _catalogService.GetAbilityDefinition(id).source;
            if (source.starts_with(ResourcePrefix)) {
                source = co_await LoadScript(source.substr(ResourcePrefix.size()));
            } else if (source.empty()) {
                // No entry is made, so a lookup of this ability answers false.
                continue;
            }
            _scriptMap.emplace(std::move(key), std::move(source));
        }
    }
}

Task<std::string> AbilityScriptProvider::LoadScript(std::string address) {
    // The address comes from the server. One that leaves the asset root loads as null.
    const auto asset = co_await _resourceService.Load<Engine::TextAsset>(address);
    if (!asset) {
        throw MissingObjectException("There is no ability script at '" + address + "'.");
    }
    co_return asset->Text();
}

}  // namespace Korvath::App
