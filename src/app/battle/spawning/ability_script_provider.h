#pragma once

#include <map>
#include <string>
#include <vector>

#include "battle/abilities/ability.h"
#include "battle/definitions/battle_definition.h"
#include "platform/task.h"

namespace Korvath::App {

class IBattleCatalogService;
class IResourceService;

/// The scripts of the abilities that take part in a wave, by id in any case.
class AbilityScriptProvider final : public Battle::IAbilityScriptProvider {
public:
    /// A source that begins with it is the address of a text asset.
    static constexpr std::string_view ResourcePrefix = "res:";

    AbilityScriptProvider(const IBattleCatalogService& catalogService, IResourceService& resourceService)
        : _catalogService(catalogService), _resourceService(resourceService) {}

    /// Starts over with the whole squad and that wave's enemies. An unknown ability or a missing asset fails it.
    Task<> Refresh(Battle::BattleDefinition battle, int wave);

    bool TryGetAbilityScript(std::string_view id, std::string& script) const override;

private:
    Task<> LoadAbilities(std::vector<Battle::BattleDefinition::Robot> robots);
    Task<std::string> LoadScript(std::string address);

    const IBattleCatalogService& _catalogService;
    IResourceService& _resourceService;
    /// By id in lower case.
    std::map<std::string, std::string> _scriptMap;
};

}  // namespace Korvath::App
