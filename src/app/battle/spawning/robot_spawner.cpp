/*
 * Builds the entity of one robot, with the data that the battle and the views work on, and then
 * the entities of its abilities. The robot's definition and its pose are settled first, then
 * components, tags and buffers are written to a fresh entity through a small helper. The abilities
 * come last, because they copy the robot's `RobotDefinitionId` from the finished entity. The team
 * index decides both the side of the field and the player or opponent tag.
 */
#include "app/battle/spawning/robot_spawner.h"

#include "app/battle/views/components.h"
#include "app/battle/views/view_loader.h"
#include "app/match/battle_catalog.h"
#include "battle/abilities/ability_spawning.h"
#include "battle/abilities/components.h"
#include "battle/damage/components.h"
#include "battle/effects/components.h"
#include "battle/lifetime/lifetime.h"
#include "battle/movement/components.h"
#include "battle/robots/components.h"
#include "battle/robots/parameters.h"
#include "battle/robots/perk_energy.h"
#include "battle/shooting/components.h"
#include "battle/targeting/components.h"
#include "ecs/world.h"

namespace Korvath::App {

namespace {

using namespace Battle;
using Engine::Maths::Forward;

/// Writes the records of one entity.
struct Outfitter {
    Ecs::World& World;
    Entity Target;

    template <typename... Components>
    void Add(const Components&... components) const {
        (World.AddComponent(Target, components), ...);
    }

    template <typename... Tags>
    void Tag() const {
        (World.AddTag<Tags>(Target), ...);
    }

    template <typename... Items>
    void AddBuffers() const {
        (World.RequireBuffer<Items>(Target), ...);
    }
};

/// An opponent's index comes from another player's device, and may be negative.
template <typename T>
const T& Wrapped(const std::vector<T>& values, int index) {
    // The count is signed, so a negative index stays negative in the first remainder, and adding
    // the count brings it into range. With 5 values, -1 becomes 4 and 7 becomes 2. The list must
    // not be empty, since its size is the divisor.
    const auto count = std::ssize(values);
    return values[(index % count + count) % count];
}

Pose PoseOf(const SpawnPointsSet& points, int spawnPointIndex, const RobotSpawner::Options& options) {
    if (options.TeamIndex != Team::PlayerTeam && options.TeamIndex != Team::EnemyTeam) {
        throw ArgumentOutOfRangeException("A battle has two teams.", "teamIndex");
    }
    // With default points the index wraps twice: first into the defaults, whose entry is itself an
    // index, then into the team's points. With defaults {2, 4} and spawn index 3, entry 1 gives 4,
    // which among 6 points is point 4. The two teams ask for their points with opposite
    // directions.
    return Wrapped(points.ExtractPoints(options.TeamIndex == Team::PlayerTeam ? Forward : -Forward),
                   options.UseDefaultPoint ? Wrapped(points.Defaults(), spawnPointIndex) : spawnPointIndex);
}

}  // namespace

Entity RobotSpawner::Spawn(Ecs::World& world, const SpawnPointsSet& spawnPointsSet,
                           const BattleDefinition::Robot& robot, const Options& options) {
    if (robot.id.empty()) {
        return {};
    }
    const auto& definition = _catalogService.GetRobotDefinition(robot.id);
    const auto [position, rotation] = PoseOf(spawnPointsSet, robot.spawnPointIndex, options);
    const auto direction = rotation * Forward;
    // Created only after the definition and pose are known, so an exception from either leaves no
    // half-built robot in the world.
    const Outfitter entity{world, WorldExtensions::CreateOneWaveEntity(world)};

    // What it is
    entity.Add(RobotDefinitionId{_viewLoader.MakeCommand(definition.view), _catalogService.GetRobotIndex(robot.id)});
    // No view exists yet; the tag leaves its loading to a later step, which finds the address in
    // the component above.
    entity.Tag<LoadRobotViewTag, RobotTag, TargetTag, Parameters::ResetTag>();
    Parameters::ExposeParameters(world, entity.Target, definition, robot.level, options.PowerScalingMultiplier);
    entity.Add(
        TechnologyData{definition.technologyInt, _catalogService.AttackerHasAdvantageOver(definition.technologyInt)},
        DamageTypes::Flags{_catalogService.GetDamageTypeFlags(definition.damageType)}, Team{options.TeamIndex});
    // `PoseOf` has already thrown for any third team, so whatever is not the player's is the
    // enemy's.
    options.TeamIndex == Team::PlayerTeam ? entity.Tag<PlayerTag>() : entity.Tag<OpponentTag>();

    // Where it stands
    entity.Add(Position{position}, Origin{position, direction}, MoveDirection{direction}, FireTargetPosition{});
    // The view values start equal to the simulated ones, so the robot is not shown at the zero
    // position before the first blend.
    entity.Add(ViewTransform::Position{position}, ViewTransform::MoveDirection{direction},
               ViewTransform::FireTargetPosition{});
    entity.Tag<InterpolatedTag>();

    // What the fight fills in
    entity.Add(CurrentTarget{}, ReAggroTimer{}, ShotCounter{}, RobotHealthStats{}, StatusEffectsStats{});
    entity.AddBuffers<ScheduledShot, ProjectileData, DamageInfo, HealInfo, StatusTags>();
    entity.AddBuffers<StatusEffectItem, StatusEffectAdded, StatusEffectRemoved, StatusEffectResisted>();
    entity.AddBuffers<AppliedHeal, AppliedDamage, DamageMissed, KilledInfo, DamageAttemptInfo>();

    // The energy itself starts at its default, while the three rates of gain come from the
    // definition.
    entity.Add(PerkEnergy{}, PerkEnergyPerAttack{definition.perkEnergyPerAttack},
               PerkEnergyPerSecond{definition.perkEnergyPerSecond}, PerkEnergyPerKill{definition.perkEnergyPerKill});
    if (options.IsAutoPerkActive) {
        entity.Tag<AutoPerkActiveTag>();
    }
    SpawnAbilities(world, robot, entity.Target);
    return entity.Target;
}

void RobotSpawner::SpawnAbilities(Ecs::World& world, const BattleDefinition::Robot& robot, Entity entity) {
    std::vector<AbilityDefinition> definitions;
    for (const auto& id : robot.GetFilledAbilities()) {
        // Skipped ids leave no gap, so a position in this list need not match the robot's ability
        // slot.
        if (!id.empty()) {
            definitions.push_back(_catalogService.GetAbilityDefinition(id));
        }
    }
    // The qualified name is needed: inside this class, a plain `SpawnAbilities` would find the
    // member itself.
    const auto abilities = Battle::SpawnAbilities(world, _abilitiesFactory, entity, definitions, robot.level,
                                                  _catalogService.AbilitiesInitialCooldown());
    for (const auto ability : abilities) {
        // Every ability carries its robot's definition id, so the robot type can be told from the
        // ability alone.
        world.AddComponent(ability, world.GetComponentOrDefault<RobotDefinitionId>(entity));
    }
    // Without a perk, the first ability is a module like the others.
    if (robot.perkAbility.empty() && !abilities.empty()) {
        // The emptiness check above has to come first, since `front` needs at least one element.
        world.RemoveTagComponents<IsPerkTag>(Ecs::AsSlice(abilities.front()));
    }
}

}  // namespace Korvath::App
