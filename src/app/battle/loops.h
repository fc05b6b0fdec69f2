#pragma once

#include "ecs/loop.h"

namespace Korvath::Battle {
class IAbilityInfoProvider;
}

namespace Korvath::Bindings {
class IViewModel;
}

// Each `Create` is called once for a world, which then owns the loop.
namespace Korvath::App {

class IKernel;

/// Gives freshly spawned robots their views. It runs in each frame of the arrangement.
class ArrangementLoop final : public Ecs::Loop {
public:
    static ArrangementLoop& Create(Ecs::World& world);
};

/// Turns the world into what the player sees. It runs in each frame of a wave, after the interpolation.
class PresentationLoop final : public Ecs::Loop {
public:
    /// The kernel must have the camera and the battle catalog. The battle log is switched off, so its view model stays
    /// untouched and may be null.
    static PresentationLoop& Create(Ecs::World& world, const IKernel& kernel, Bindings::IViewModel& hud,
                                    const Battle::IAbilityInfoProvider& abilityNames, Bindings::IViewModel* battleLog);
};

}  // namespace Korvath::App
