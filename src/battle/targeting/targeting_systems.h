#pragma once

#include "battle/battle_system.h"
#include "engine/physics_queries.h"

namespace Korvath::Battle {

/// Lets a walking robot begin to steer.
KORVATH_GROUP_SYSTEM(RepathTimerSystem);

/// Heads robots for their targets, around obstacles.
class RepathSystem final : public GroupSystem {
public:
    explicit RepathSystem(const Engine::IPhysicsQueries& physics) : _physics(physics) {}

private:
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    const Engine::IPhysicsQueries& _physics;
};

/// Makes robots look for a target from time to time.
KORVATH_GROUP_SYSTEM(ReAggroTimerSystem);

/// Stops a robot whose target is in range, and lets go of a target that is dead or cannot be targeted.
class TargetTrackingSystem final : public GroupSystem {
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    Ecs::Group* _allRobots = nullptr;
};

/// A robot without a target takes the nearest enemy. One with a target changes only to a nearer enemy that is close by
/// or attacks it.
class TargetDetectionSystem final : public GroupSystem {
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    Ecs::Group* _targetsGroup = nullptr;
};

}  // namespace Korvath::Battle
