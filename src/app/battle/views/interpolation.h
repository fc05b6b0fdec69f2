#pragma once

#include "ecs/loop.h"

namespace Korvath::App {

struct BlendData {
    float Blend = 0;
};

/// Lets the views move smoothly between two steps of the battle.
class InterpolationLoop final : public Ecs::BasicLoop<BlendData> {
public:
    /// The world's loop, with its one system added.
    static InterpolationLoop& Create(Ecs::World& world);

    /// At 0 the `ViewTransform`s are as before the last step, at 1 as after it; it is clamped to that.
    void Execute(float blend);
};

class InterpolationSystem final : public Ecs::BasicComponentSystem<BlendData> {
    void Initialize() override;
    void Execute() override;

    Ecs::Group* _group = nullptr;
};

}  // namespace Korvath::App
