/*
 * Loads what a fight needs once, in the constructor: definitions and ability scripts from the
 * catalog, spawn points and robot bodies from the engine's assets. Each fight then builds a fresh
 * wave on those shared parts, adds the player's squad before the enemies and steps the loop until
 * a side has no robot alive or the wave's time is up. Battle seeds, random squads and draws
 * through the simulator's own random interface advance one seeded generator, so the order of calls
 * on a simulator decides its results.
 */
#include "host/server/catalog/support/battle_simulator.h"

#include "app/battle/spawning/robot_spawner.h"
#include "app/startup/game.h"
#include "battle/abilities/components.h"
#include "battle/loop/support/test_battle.h"
#include "engine/scene/assets.h"
#include "engine/support/test_engine.h"
#include "host/server/catalog/catalog_files.h"
#include "platform/files.h"

namespace Korvath::Testing {

using namespace Battle;
using namespace GameModel;

namespace {

/// Between two looks at the perk buttons.
constexpr float ReactionTime = 0.5f;

class Scripts final : public IAbilityScriptProvider {
public:
    explicit Scripts(const KvtCatalog& catalog) {
        // A source that starts with this prefix names an asset, and any other is the script
        // itself. For example, "res:a/b" is read from a/b.json beside the starter catalog's
        // folder.
        constexpr std::string_view AssetPrefix = "res:";
        const auto assets = Server::CatalogFiles::StarterFolder().parent_path();
        for (const auto& ability : catalog.AbilityBlueprints) {
            const auto& source = ability.Source;
            _byId[ability.Id.Value()] = source.starts_with(AssetPrefix)
                                            ? Files::Read(assets / (source.substr(AssetPrefix.size()) + ".json"))
                                            : source;
        }
    }

    // Never returns false: an id that the catalog lacks throws from the map instead.
    bool TryGetAbilityScript(std::string_view id, std::string& script) const override {
        script = _byId.at(std::string(id));
        return true;
    }

private:
    std::map<std::string, std::string> _byId;
};

}  // namespace

// One instance fights one wave and keeps a reference to the simulator, which must outlive it.
class BattleSimulator::Wave : private TestBattle {
public:
    // The seed is drawn from the simulator's generator, so the same fight asked for twice runs on
    // two seeds. The spawner is built from the addresses, which therefore have to be declared
    // before it.
    explicit Wave(BattleSimulator& simulator)
        : TestBattle({simulator._definitions.TechnologyAdvantageMultiplier(), simulator._definitions.AllDamageTypes()},
                     simulator._random.NextBits()),
          _simulator(simulator),
          _spawner(_addresses, simulator._definitions, Loop.AbilitiesFactory()) {
        Loop.AbilitiesFactory().SetScriptProvider(simulator._scripts);
        World.AddComponent(WorldExtensions::CreateOneWaveEntity(World), simulator._points->MakeWaveData());
    }

    // The place in the squad serves as the spawn point index, and the player's power multiplier is
    // fixed at 1.
    void AddPlayers(const Squad& squad, const Wear& wear) {
        for (int slot = 0; slot < std::ssize(squad); ++slot) {
            const auto& robot = squad[slot];
            const auto entity = Add(Team::PlayerTeam, robot, slot, 1);
            // A robot without an entry keeps the durability that it spawned with. Wear is looked
            // up by robot id, so two robots of one id in a squad would share an entry.
            if (const auto worn = wear.find(robot.Id); worn != wear.end()) {
                World.AddComponent(entity, BattleState::Durability{worn->second});
                World.AddTag<BattleState::BattleStateApplyTag>(entity);
            }
        }
    }

    // A formation with fewer spawn point indexes than robots throws here.
    void AddEnemies(const BattleFormation& formation, float power) {
        for (std::size_t i = 0; i < formation.Robots.size(); ++i) {
            Add(Team::EnemyTeam, formation.Robots[i], formation.SpawnPointIndexes.at(i), power);
        }
    }

    WaveOutcome Run() {
        WaveOutcome outcome;
        float sinceLook = 0;
        // The conditions are checked after a step, so even a wave with an empty side runs one step
        // and reports its time.
        do {
            Step();
            ClearEvents();
            outcome.Seconds += StepTime;
            // The rest past the reaction time is dropped, so looks fall on whole steps: with a
            // step of 0.2 seconds they would come every 0.6.
            if ((sinceLook += StepTime) >= ReactionTime) {
                sinceLook = 0;
                TapReadyPerks();
            }
        } while (IsStanding(Team::PlayerTeam) && IsStanding(Team::EnemyTeam) &&
                 outcome.Seconds < _simulator._definitions.WaveDuration());

        // Running out of time with both sides standing is no win, and neither is both sides
        // falling in the same step.
        outcome.IsWon = IsStanding(Team::PlayerTeam) && !IsStanding(Team::EnemyTeam);
        // Fallen robots are listed as well, so the caller finds an entry for each robot id that
        // was fielded.
        for (const auto& [robot, id] : _robots[Team::PlayerTeam]) {
            outcome.Left[id] = DurabilityOf(robot);
        }
        // Without a presentation to remove it, the tag stays.
        for (const auto& [ability, id] : _abilities) {
            if (World.HasTag<AbilityStartedTag>(ability) || World.HasTag<AbilityIsActiveTag>(ability)) {
                outcome.StartedAbilities.insert(id);
            }
        }
        // Looked for once, after the last step: a zone that left the world earlier is not
        // reported.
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

    Entity Add(int team, const BattleRobot& fielded, int spawnPointIndex, float power) {
        const auto& definition = _simulator._definitions.GetRobotDefinition(fielded.Id);
        BattleDefinition::Robot robot{.id = fielded.Id,
                                      .level = fielded.Level,
                                      .perkAbility = definition.perk,
                                      .spawnPointIndex = spawnPointIndex};
        for (const auto& [id] : fielded.Modules) {
            robot.moduleAbilities.push_back(
                KvtCatalogExtensions::GetModuleBlueprint(*_simulator._catalog, id)->AbilityId);
        }
        // Enemies launch their perks automatically whatever the habit is; the setting concerns the
        // player's robots.
        const bool isPlayer = team == Team::PlayerTeam;
        const auto entity = _spawner.Spawn(World, *_simulator._points, robot,
                                           {.TeamIndex = team,
                                            .PowerScalingMultiplier = power,
                                            .UseDefaultPoint = isPlayer,
                                            .IsAutoPerkActive = !isPlayer || _simulator.Perks == PerkHabit::Automatic});
        _simulator._bodies.at(robot.id).Give(World, entity);
        _robots[team].emplace_back(entity, robot.id);

        auto abilities = robot.GetFilledAbilities();
        // Empty slots make no ability, so they are removed to let the n-th ability item be paired
        // with the n-th remaining id.
        std::erase(abilities, "");
        const auto items = World.GetBuffer<AbilityItem>(entity).Items();
        for (int i = 0; i < items.Length(); ++i) {
            _abilities.emplace_back(items[i].AbilityEntity, abilities.at(i));
        }
        return entity;
    }

    /// As a click on the button does.
    void TapReadyPerks() {
        if (_simulator.Perks != PerkHabit::Tapped) {
            return;
        }
        for (const auto& [robot, id] : _robots[Team::PlayerTeam]) {
            if (IsAlive(robot) && World.HasTag<PerkReadyForLaunchTag>(robot)) {
                World.AddTag<PerkLaunchRequestedTag>(robot);
            }
        }
    }

    // A side without robots is not standing, as any_of is false for an empty list.
    bool IsStanding(int team) {
        return std::ranges::any_of(_robots[team], [&](const Named& robot) { return IsAlive(robot.first); });
    }

    BattleSimulator& _simulator;
    App::ViewAddresses _addresses;
    App::RobotSpawner _spawner;
    std::map<int, std::vector<Named>> _robots;
    std::vector<Named> _abilities;
};

// The scripts are read through the member, since the parameter has been moved from by then; the
// catalog must stay the first member.
BattleSimulator::BattleSimulator(KvtCatalogPtr catalog, std::uint64_t seed)
    : _catalog(std::move(catalog)), _scripts(std::make_shared<Scripts>(*_catalog)), _random(seed) {
    _definitions.FillMaps(*_catalog);
    // Only while it reads them: the server's client would wait on the engine's clock.
    const TestEngine engine;
    App::RegisterGameTypes();
    _points = Engine::Assets().Load<App::SpawnPointsPreset>("battle/spawn_points")->ObtainSet();
    for (const auto& robot : _catalog->RobotBlueprints) {
        const auto& id = robot.Id.Value();
        _bodies.emplace(id, App::RobotBody::Of(*Engine::Assets().Load<App::RobotView>(robot.View)));
    }
}

WaveOutcome BattleSimulator::Fight(const Squad& squad, const BattlePlayer& enemy, const Wear& wear) {
    Wave wave(*this);
    wave.AddPlayers(squad, wear);
    wave.AddEnemies(*enemy.BattleFormation, enemy.PowerScalingMultiplier);
    return wave.Run();
}

// There may be no more enemies than default points, because the range is cut by their number
// without a check.
WaveOutcome BattleSimulator::Fight(const Squad& squad, Squad enemies) {
    const auto& defaults = _points->Defaults();
    const std::vector<int> points(defaults.begin(), defaults.begin() + std::ssize(enemies));
    return Fight(squad, {.PowerScalingMultiplier = 1, .BattleFormation = BattleFormation{std::move(enemies), points}});
}

Squad BattleSimulator::RandomSquad(int size, int level) {
    Squad squad;
    for (const auto& robot : _catalog->RobotBlueprints) {
        squad.push_back({robot.Id.Value(), level});
    }
    // Shuffles from the end: of three robots, the last is swapped with one of the three, then the
    // second with one of the first two.
    for (int count = static_cast<int>(squad.size()); count > 1; --count) {
        std::swap(squad[count - 1], squad[_random.Next(count)]);
    }
    // A size over the catalog's number of robots would append robots with empty ids.
    squad.resize(size);
    return squad;
}

std::string BattleSimulator::ScriptOf(std::string_view abilityId) const {
    std::string script;
    _scripts->TryGetAbilityScript(abilityId, script);
    return script;
}

}  // namespace Korvath::Testing
