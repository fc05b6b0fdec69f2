/*
 * Assembles the fight: it adds the battle's systems to one loop in a fixed order and sizes the
 * world for the largest wave. Within a step, effects on a robot turn into modifications, movement
 * and shooting follow, damage and heals are gathered and applied, and abilities then start on the
 * outcome. What a system produces is therefore seen in the same step by those added after it, and
 * only in the next step by those before it. `Create` must come before `Reserve`, which uses the
 * abilities factory installed there.
 */
#include "battle/loop/battle_loop.h"

#include "battle/abilities/ability_systems.h"
#include "battle/abilities/perk_systems.h"
#include "battle/damage/damage_systems.h"
#include "battle/effects/control_systems.h"
#include "battle/effects/defence_systems.h"
#include "battle/effects/duration_system.h"
#include "battle/effects/over_time_systems.h"
#include "battle/effects/stat_systems.h"
#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime_systems.h"
#include "battle/movement/movement_systems.h"
#include "battle/robots/robot_systems.h"
#include "battle/shooting/shooting_systems.h"
#include "battle/targeting/targeting_systems.h"
#include "battle/zones/special_zone_system.h"

namespace Korvath::Battle {

namespace {

BattleCapacity CapacityOf(const std::vector<BattleDefinition::Robot>& robots) {
    BattleCapacity capacity;
    for (const auto& robot : robots) {
        // A robot with an empty id counts for nothing, and its abilities are left out with it.
        if (!robot.id.empty()) {
            ++capacity.Robots;
            capacity.Abilities += static_cast<int>(robot.GetFilledAbilities().size());
        }
    }
    return capacity;
}

}  // namespace

BattleCapacity BattleCapacity::Of(const BattleDefinition& definition) {
    BattleCapacity largestWave;
    for (const auto& wave : definition.enemyWaves) {
        const auto capacity = CapacityOf(wave.enemyRobots);
        // Waves are compared by total entities, not by robots: 3 robots with 2 abilities each need
        // 3 * 9 + 6 = 33, so 4 robots without any, at 4 * 9 = 36, win. Both counts are taken from
        // the one winning wave, and a definition without waves leaves them at 0.
        if (capacity.Entities() > largestWave.Entities()) {
            largestWave = capacity;
        }
    }
    const auto players = CapacityOf(definition.playerRobots);
    return {players.Robots + largestWave.Robots, players.Abilities + largestWave.Abilities};
}

void BattleLoop::Reserve(BattleCapacity capacity) const {
    auto& world = World();
    world.Reserve(capacity.Entities());
    // Asking for the type is what makes its table, so the result is dropped. The lambda's unnamed
    // argument only carries the type.
    AllEffects::ForEach([&]<typename Effect>(Effect) { (void)world.GetComponentType<Effect>(); });
    (void)world.GetComponentType<SpecialShotHolder>();
    _abilitiesFactory->Reserve(capacity.Robots);
}

BattleLoop& BattleLoop::Create(Ecs::World& world, const BattleLoopSetting& setting,
                               const Engine::IPhysicsQueries& physics) {
    auto& loop = world.GetOrCreateLoop<BattleLoop>();
    // The loop shares ownership of the factory, so `AbilitiesFactory()` stays valid for as long as
    // the loop lives.
    loop.SetAbilitiesFactory(
        AbilitiesFactory::Install({world, physics, {setting.DamageTypes.begin(), setting.DamageTypes.end()}}));

    // A clean slate. Deferred damage comes in after the buffers were emptied.
    loop.AddSystems<InterpolationInitializeSystem, InterpolationShiftSystem, ResetFrameSystem, ResetParametersSystem,
                    BattleStateApplySystem, ResetModificationsSystem, DeferredApplicationSystem, TimeToActSystem,
                    TimeToLiveSystem>();

    // Effects become this step's modifications, before anything reads those.
    loop.AddSystems<EffectDamageSystem, EffectSpeedSystem, EffectRangeSystem, EffectArmorSystem,
                    EffectCooldownRechargeSystem, EffectLastStandSystem, EffectAirSupportSystem, EffectFlagsSystem,
                    EffectAttractToSystem, EffectDeflectSystem, EffectFireRateSystem, EffectAccuracySystem,
                    EffectArmorPiercingSystem, EffectCritChanceSystem, EffectVulnerableSystem>();

    // Walking and aiming.
    loop.AddSystem<RepathTimerSystem>();
    // `AddSystems` passes no constructor arguments, so a system that needs one is added by itself,
    // at its exact place in the order.
    loop.AddSystem<RepathSystem>(physics);
    loop.AddSystems<MotionSystem, EffectProvokeSystem, EffectShieldSystem, EffectAdditionalShieldEndedSystem,
                    ReAggroTimerSystem, TargetTrackingSystem, TargetDetectionSystem>();

    // Shooting. The shot effects rework new projectiles before any can land.
    loop.AddSystems<ShootingTimerSystem, ProjectileEmissionSystem, EffectPunishSystem, EffectBlindSystem,
                    EffectOverloadSystem, EffectSpecialShotSystem, ProjectileCollisionSystem>();

    // Damage is gathered and changed, then applied, after the heals.
    loop.AddSystems<SpecialZoneSystem, EffectProtectSystem>();
    // This has to stay ahead of `DamageCalculationSystem`, so that the technology multiplier can
    // enter the damage worked out there.
    loop.AddSystem<TechnologyAffectionSystem>(setting.TechnologyAdvantageMultiplier);
    // `EffectsDurationSystem` stands behind the systems that turn effects into modifications and
    // damage, so an effect that ends in this step has still acted in it. An effect added further
    // down the order first becomes a modification in the next step.
    loop.AddSystems<DamageCalculationSystem, EffectReflectDamageSystem, EffectAbsoluteDotSystem,
                    EffectAbsoluteHotSystem, EffectRelativeDotSystem, EffectAbsorbSystem, HealingApplicationSystem,
                    DamageApplicationSystem, EffectsDurationSystem, StatsCollectingSystem>();

    // Perks charge on what has just happened.
    loop.AddSystems<PerkEnergyStateSystem, PerkEnergyGainPerAttackSystem, PerkEnergyGainPerDamageSystem,
                    PerkEnergyGainPerKillSystem, PerkEnergyGainPerSecondSystem, AutoPerkTimerSystem,
                    AutoPerkLaunchSystem>();

    // Every ability becomes a candidate, and those that no rule strikes out start and run in this same step.
    loop.AddSystems<AbilityCooldownSystem, AbilityStateSystem, PerkConditionSystem, AbilityConditionSystem,
                    PerkLaunchSystem, AbilityActivationSystem, PerkResetSystem, AbilityResetSystem,
                    AbilityApplicationSystem, AbilityHaltSystem, AutoPerkStartSystem, AutoPerkStopSystem>();

    // Positions are corrected after everything that can move a robot.
    loop.AddSystems<AntiCollisionSystem, ArenaBorderSystem, RefDependentSystem, ContinueMotionSystem>();
    return loop;
}

}  // namespace Korvath::Battle
