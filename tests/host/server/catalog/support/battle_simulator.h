#pragma once

#include <map>
#include <set>

#include "app/battle/arrangement/spawn_points.h"
#include "app/battle/views/robots/robot_views_factory.h"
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

/// What the player does with the perk buttons.
enum class PerkHabit {
    Untouched,
    /// Each button as soon as it is seen to be ready, at a look every half second.
    Tapped,
    /// The automatic switch is on.
    Automatic,
};

/// Fights waves with a catalog's robots and scripts on the real battle loop, as the battle scene does: its robots come
/// from the scene's spawner, with the bodies of their views, on the points of the scene's first arena, which has no
/// scenery. The player's squad takes the default points slot by slot, and the enemies the points of their formation.
class BattleSimulator final : public Backend::IRandom {
public:
    static constexpr int SpawnPointCount = 15;

    explicit BattleSimulator(GameModel::KvtCatalogPtr catalog, std::uint64_t seed = 1);

    [[nodiscard]] WaveOutcome Fight(const Squad& squad, const GameModel::BattlePlayer& enemy, const Wear& wear = {});
    /// Against a squad that also takes the default points slot by slot.
    [[nodiscard]] WaveOutcome Fight(const Squad& squad, Squad enemies);

    /// Different robots without modules, in any order.
    [[nodiscard]] Squad RandomSquad(int size, int level);
    [[nodiscard]] const GameModel::KvtCatalog& Catalog() const { return *_catalog; }
    [[nodiscard]] const GameModel::KvtCatalogPtr& SharedCatalog() const { return _catalog; }
    [[nodiscard]] const App::IBattleCatalogService& Definitions() const { return _definitions; }
    /// Inline or from its asset.
    [[nodiscard]] std::string ScriptOf(std::string_view abilityId) const;

    int Next(int from, int to) override { return _random.Next(from, to); }

    PerkHabit Perks = PerkHabit::Automatic;

private:
    class Wave;

    GameModel::KvtCatalogPtr _catalog;
    App::BattleCatalogService _definitions;
    std::shared_ptr<const Battle::IAbilityScriptProvider> _scripts;
    Random _random;
    /// From the game's assets, as the battle scene has them.
    std::optional<App::SpawnPointsSet> _points;
    std::map<std::string, App::RobotBody> _bodies;
};

}  // namespace Korvath::Testing
