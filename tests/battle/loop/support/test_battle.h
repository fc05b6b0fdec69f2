#pragma once

#include <functional>
#include <source_location>
#include <vector>

#include "battle/definitions/robot_definition.h"
#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"
#include "battle/loop/battle_loop.h"
#include "battle/movement/components.h"
#include "battle/robots/modifications.h"
#include "battle/robots/perk_energy.h"
#include "battle/shooting/components.h"
#include "battle/zones/components.h"

namespace Korvath::Battle {

enum class Side { Player = Team::PlayerTeam, Enemy = Team::EnemyTeam };

/// By default a robot that stands still and never fires. Give it a `fireRate` and a `speed` to make it fight.
struct TestRobot {
    Vector3 at{};
    float durability = 100;
    /// Of one shot.
    float damage = 10;
    float fireRate = 0;
    float range = 50;
    float projectileSpeed = 100;
    float speed = 0;
    float radius = 1;
    float weight = 1;
    float reAggroRadius = 0;
    int armor = 0;
    int armorPiercing = 0;
    int accuracy = 0;
    int deflection = 0;
    float critChance = 0;
    int debuffEfficiency = 0;
    int debuffDefence = 0;
    Technologies technology = Technologies::RedCore;
    Technologies advantageOver = Technologies::GreenCore;
    DamageTypeFlags weapon{};
    int perkEnergyMax = 100;
    int perkEnergyPerAttack = 0;
    int perkEnergyPerSecond = 0;
    int perkEnergyPerKill = 0;
    float autoPerkDelay = 0;
};

/// An arena's obstacles as spheres.
class TestPhysics final : public Engine::IPhysicsQueries {
public:
    struct Sphere {
        Vector3 Center;
        float Radius;
    };
    std::vector<Sphere> Obstacles;

    [[nodiscard]] bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                  Engine::LayerMask layers) const override;
    [[nodiscard]] bool CheckSphere(Vector3 center, float radius, Engine::LayerMask layers) const override;
};

/// The real loop on a world of its own, with seeded rolls. A fixture derives from it; a benchmark just makes one.
class TestBattle {
public:
    static constexpr float StepTime = 0.02f;

    explicit TestBattle(const BattleLoopSetting& setting = {.TechnologyAdvantageMultiplier = 1.5f},
                        std::uint64_t seed = 1);

    /// The robot comes to life in the next step.
    Entity Spawn(Side side, const TestRobot& robot = {});
    /// Walls around a square that is centred on the origin.
    Entity AddArena(float halfSize, float angle = 0);

    void Step(int count = 1);
    void StepFor(float seconds);
    /// Returns the number of steps. Throws `TimeoutException`, naming the line that waited, if it takes longer than
    /// that.
    int StepUntil(const std::function<bool()>& condition, float maxSeconds = 120,
                  std::source_location where = std::source_location::current());
    /// Empties the event buffers, as the presentation does.
    void ClearEvents();

    /// Both arrive in the next step.
    void Hit(Entity robot, const DamageInfo& damage);
    void Heal(Entity robot, float amount);
    /// Takes one step.
    void Kill(Entity robot);

    /// It cannot be resisted.
    template <IStatusEffect T>
    void Give(Entity robot, const T& effect, float duration = 1000) {
        StatusEffects::AddStatusEffect(World, robot, effect, duration, 0, true);
    }

    template <Ecs::IComponentData T>
    [[nodiscard]] T Get(Entity entity) {
        return World.GetComponentOrDefault<T>(entity);
    }
    /// A copy; empty if the entity has no such buffer.
    template <Ecs::IBufferItemData T>
    [[nodiscard]] std::vector<T> ItemsOf(Entity entity) {
        const auto buffer = World.GetBuffer<T>(entity);
        return buffer.IsValid() ? buffer.Items().ToArray() : std::vector<T>{};
    }
    [[nodiscard]] bool IsAlive(Entity robot) { return World.HasTag<AliveTag>(robot); }
    [[nodiscard]] float DurabilityOf(Entity robot) { return Get<Durability>(robot).Value; }
    [[nodiscard]] float ShieldOf(Entity robot) { return Get<Shield>(robot).Value; }
    [[nodiscard]] Vector3 PositionOf(Entity robot) { return Get<Position>(robot).Value; }
    /// None if it has lost its target.
    [[nodiscard]] Entity TargetOf(Entity robot);
    [[nodiscard]] int ShotsInFlight(Entity robot);

    TestPhysics Physics;
    Ecs::World World;
    BattleLoop& Loop;
};

}  // namespace Korvath::Battle
