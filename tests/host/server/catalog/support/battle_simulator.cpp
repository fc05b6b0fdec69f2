#include "host/server/catalog/support/battle_simulator.h"

#include "battle/abilities/ability_spawning.h"
#include "battle/abilities/components.h"
#include "battle/loop/support/test_battle.h"
#include "host/server/catalog/catalog_files.h"
#include "platform/files.h"

namespace Korvath::Testing {

using namespace Battle;
using namespace GameModel;

namespace {

constexpr float ReactionTime = 1;
constexpr float RobotRadius = 10;
constexpr float ArenaHalfSize = 300;
const std::vector<int> DefaultPoints{2, 6, 8, 12, 5, 9};

/// Three rows of five, the first in front.
Vector3 SpawnPoint(Side side, int index) {
    const Vector3 point(50 * (index % 5) - 100, 0, -110 - 50 * (index / 5));
    return side == Side::Player ? point : -point;
}

class Scripts final : public IAbilityScriptProvider {
public:
    explicit Scripts(const KvtCatalog& catalog) {
        constexpr std::string_view AssetPrefix = "res:";
        const auto assets = Server::CatalogFiles::StarterFolder().parent_path();
        for (const auto& ability : catalog.AbilityBlueprints) {
            const auto& source = ability.Source;
            _byId[ability.Id.Value()] = source.starts_with(AssetPrefix)
                                            ? Files::Read(assets / (source.substr(AssetPrefix.size()) + ".json"))
                                            : source;
        }
    }

    bool TryGetAbilityScript(std::string_view id, std::string& script) const override {
        script = _byId.at(std::string(id));
        return true;
    }

private:
    std::map<std::string, std::string> _byId;
};

}  // namespace

class BattleSimulator::Wave : private TestBattle {
public:
    explicit Wave(BattleSimulator& simulator)
        : TestBattle({simulator._definitions.TechnologyAdvantageMultiplier(), simulator._definitions.AllDamageTypes()},
                     simulator._random.NextBits()),
          _catalog(*simulator._catalog),
          _definitions(simulator._definitions) {
        Loop.AbilitiesFactory().SetScriptProvider(simulator._scripts);
        AddArena(ArenaHalfSize);
    }

    void AddPlayers(const Squad& squad, const Wear& wear) {
        for (std::size_t i = 0; i < squad.size(); ++i) {
            const auto robot = Add(Side::Player, squad[i], DefaultPoints.at(i), 1);
            World.AddComponent(robot, Parameters::AutoPerkDelay{ReactionTime});
            if (const auto worn = wear.find(squad[i].Id); worn != wear.end()) {
                World.AddComponent(robot, BattleState::Durability{worn->second});
                World.AddTag<BattleState::BattleStateApplyTag>(robot);
            }
        }
    }

    void AddEnemies(const BattleFormation& formation, float power) {
        for (std::size_t i = 0; i < formation.Robots.size(); ++i) {
            Add(Side::Enemy, formation.Robots[i], formation.SpawnPointIndexes.at(i), power);
        }
    }

    WaveOutcome Run() {
        WaveOutcome outcome;
        do {
            Step();
            ClearEvents();
            outcome.Seconds += StepTime;
        } while (IsStanding(Side::Player) && IsStanding(Side::Enemy) && outcome.Seconds < _definitions.WaveDuration());

        outcome.IsWon = IsStanding(Side::Player) && !IsStanding(Side::Enemy);
        for (const auto& [robot, id] : _robots[Side::Player]) {
            outcome.Left[id] = DurabilityOf(robot);
        }
        // Without a presentation to remove it, the tag stays.
        for (const auto& [ability, id] : _abilities) {
            if (World.HasTag<AbilityStartedTag>(ability) || World.HasTag<AbilityIsActiveTag>(ability)) {
                outcome.StartedAbilities.insert(id);
            }
        }
        Ecs::View zones(World);
        zones.Require<SpecialZone>();
        zones.Update();
        for (const auto zone : zones.Entities()) {
            outcome.Zones.insert(Get<SpecialZone>(zone).Type);
        }
        return outcome;
    }

private:
    using Named = std::pair<Entity, std::string>;

    Entity Add(Side side, const BattleRobot& robot, int spawnPoint, float power) {
        const auto& definition = _definitions.GetRobotDefinition(robot.Id);
        const int beaten = _definitions.AttackerHasAdvantageOver(definition.technologyInt);
        const auto entity = Spawn(side, {.at = SpawnPoint(side, spawnPoint),
                                         .radius = RobotRadius,
                                         .technology = static_cast<Technologies>(definition.technologyInt),
                                         .advantageOver = static_cast<Technologies>(beaten),
                                         .weapon = _definitions.GetDamageTypeFlags(definition.damageType),
                                         .perkEnergyPerAttack = definition.perkEnergyPerAttack,
                                         .perkEnergyPerSecond = definition.perkEnergyPerSecond,
                                         .perkEnergyPerKill = definition.perkEnergyPerKill});
        Parameters::ExposeParameters(World, entity, definition, robot.Level, power);
        World.AddTag<AutoPerkActiveTag>(entity);
        _robots[side].emplace_back(entity, robot.Id);

        std::vector abilities{_definitions.GetAbilityDefinition(definition.perk)};
        for (const auto& [id] : robot.Modules) {
            const auto* module = KvtCatalogExtensions::GetModuleBlueprint(_catalog, id);
            abilities.push_back(_definitions.GetAbilityDefinition(module->AbilityId));
        }
        const auto entities = SpawnAbilities(World, Loop.AbilitiesFactory(), entity, abilities, robot.Level,
                                             _definitions.AbilitiesInitialCooldown());
        for (std::size_t i = 0; i < entities.size(); ++i) {
            _abilities.emplace_back(entities[i], abilities[i].id);
        }
        return entity;
    }

    bool IsStanding(Side side) {
        return std::ranges::any_of(_robots[side], [&](const Named& robot) { return IsAlive(robot.first); });
    }

    const KvtCatalog& _catalog;
    const App::IBattleCatalogService& _definitions;
    std::map<Side, std::vector<Named>> _robots;
    std::vector<Named> _abilities;
};

BattleSimulator::BattleSimulator(KvtCatalogPtr catalog, std::uint64_t seed)
    : _catalog(std::move(catalog)), _scripts(std::make_shared<Scripts>(*_catalog)), _random(seed) {
    _definitions.FillMaps(*_catalog);
}

WaveOutcome BattleSimulator::Fight(Squad squad, const BattlePlayer& enemy, const Wear& wear) {
    Shuffle(squad);
    Wave wave(*this);
    wave.AddPlayers(squad, wear);
    wave.AddEnemies(*enemy.BattleFormation, enemy.PowerScalingMultiplier);
    return wave.Run();
}

WaveOutcome BattleSimulator::Fight(Squad squad, Squad enemies) {
    Shuffle(enemies);
    return Fight(std::move(squad),
                 {.PowerScalingMultiplier = 1, .BattleFormation = BattleFormation{std::move(enemies), DefaultPoints}});
}

Squad BattleSimulator::RandomSquad(int size, int level) {
    Squad squad;
    for (const auto& robot : _catalog->RobotBlueprints) {
        squad.push_back({robot.Id.Value(), level});
    }
    Shuffle(squad);
    squad.resize(size);
    return squad;
}

std::string BattleSimulator::ScriptOf(std::string_view abilityId) const {
    std::string script;
    _scripts->TryGetAbilityScript(abilityId, script);
    return script;
}

void BattleSimulator::Shuffle(Squad& squad) {
    for (int count = static_cast<int>(squad.size()); count > 1; --count) {
        std::swap(squad[count - 1], squad[_random.Next(count)]);
    }
}

}  // namespace Korvath::Testing
