#pragma once

#include "battle/basics.h"
#include "ecs/loop.h"

namespace Korvath::Battle {

/// A rule of the battle. It does not lock the world: what it adds or removes shows at once.
class BattleSystem : public Ecs::ComponentSystem {
protected:
    BattleSystem() : ComponentSystem(false) {}

    /// A new group that the dead drop out of.
    Ecs::Group& CreateAliveRobotsGroup();

    /// Scratch room for a choice among the entities of a group.
    [[nodiscard]] NativeMemory::Reducer<Entity> ChooseAmong(const Ecs::Group& group) const;
};

/// A rule about one group. It rests while the group is empty.
class GroupSystem : public BattleSystem {
protected:
    /// Called once, to create the group.
    virtual Ecs::Group& Select() = 0;
    virtual void Process(Ecs::Group& group) = 0;

private:
    void Initialize() final;
    void Execute() final;

    Ecs::Group* _group = nullptr;
};

/// Declares a `GroupSystem` that keeps nothing but its group.
#define KORVATH_GROUP_SYSTEM(Name)                \
    class Name final : public GroupSystem {       \
        Ecs::Group& Select() override;            \
        void Process(Ecs::Group& group) override; \
    }

}  // namespace Korvath::Battle
