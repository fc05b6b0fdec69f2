#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

/// Gives the effects of each active zone to the robots that touch it.
class SpecialZoneSystem final : public GroupSystem {
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    Ecs::Group* _robots = nullptr;
};

}  // namespace Korvath::Battle
