#pragma once

#include <map>
#include <set>

#include "app/match/battle_catalog.h"
#include "backend/common/random.h"
#include "battle/abilities/ability.h"
#include "battle/zones/components.h"
#include "game_model/battle/battle_records.h"
#include "game_model/catalog/kvt_catalog.h"
#include "platform/random.h"

namespace Korvath::Testing {

using Squad = std::vector<GameModel::BattleRobot>;
/// The durability that the player's robots have left, by robot id.
using Wear = std::map<std::string, float>;

struct WaveOutcome {
    bool IsWon = false;
    float Seconds = 0;
    Wear Left{};
    /// Of both sides.
    std::set<std::string> StartedAbilities{};
    std::set<Battle::SpecialZoneType> Zones{};
};

/// Fights waves with a catalog's robots and scripts on the real battle loop, in an arena without scenery. The player
/// puts the squad on the default points in any order, and fires each perk a second after it is ready.
class BattleSimulator final : public Backend::IRandom {
public:
    static constexpr int SpawnPointCount = 15;

    explicit BattleSimulator(GameModel::KvtCatalogPtr catalog, std::uint64_t seed = 1);

    [[nodiscard]] WaveOutcome Fight(Squad squad, const GameModel::BattlePlayer& enemy, const Wear& wear = {});
    /// Against a squad that is placed as carelessly as the player's.
    [[nodiscard]] WaveOutcome Fight(Squad squad, Squad enemies);

    /// Different robots without modules.
    [[nodiscard]] Squad RandomSquad(int size, int level);
    [[nodiscard]] const GameModel::KvtCatalog& Catalog() const { return *_catalog; }
    [[nodiscard]] const GameModel::KvtCatalogPtr& SharedCatalog() const { return _catalog; }
    [[nodiscard]] const App::IBattleCatalogService& Definitions() const { return _definitions; }
    /// Inline or from its asset.
    [[nodiscard]] std::string ScriptOf(std::string_view abilityId) const;

    int Next(int from, int to) override { return _random.Next(from, to); }

private:
    class Wave;

    void Shuffle(Squad& squad);

    GameModel::KvtCatalogPtr _catalog;
    App::BattleCatalogService _definitions;
    std::shared_ptr<const Battle::IAbilityScriptProvider> _scripts;
    Random _random;
};

}  // namespace Korvath::Testing
