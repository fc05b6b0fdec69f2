#pragma once

#include "app/battle/views/components.h"
#include "ecs/world.h"
#include "platform/disposable.h"

namespace Korvath::App {

/// Destroys the views of the listed entities and takes their references away.
template <std::derived_from<IViewReference> T>
void DestroyViewsOf(Ecs::View& entities, Ecs::World& world) {
    const auto references = entities.GetManagedComponents<T>();
    for (int i = 0; i < references.Length(); ++i) {
        references[i]->DestroyView();
    }
    world.RemoveManagedComponents<T>(entities.Entities());
}

/// Clears the scene of one kind of view when a wave has ended.
template <std::derived_from<IViewReference> T>
class VisualCleanUpView final : public IDisposable {
public:
    explicit VisualCleanUpView(Ecs::World& world) : _oneWaveView(world), _world(world) {
        _oneWaveView.RequireManaged<T>();
    }

    void DestroyViews() {
        _oneWaveView.Update();
        DestroyViewsOf<T>(_oneWaveView, _world);
    }
    void Dispose() override { _oneWaveView.Dispose(); }

private:
    Ecs::View _oneWaveView;
    Ecs::World& _world;
};

struct TeamSizes {
    int Player = 0;
    int Enemy = 0;

    bool operator==(const TeamSizes&) const = default;
};

/// Counts the robots that are alive; those in the arrangement are not yet.
class TeamsView final : public IDisposable {
public:
    explicit TeamsView(Ecs::World& world);

    [[nodiscard]] TeamSizes GetTeamSizes();
    void Dispose() override { _teamsView.Dispose(); }

private:
    Ecs::View _teamsView;
};

}  // namespace Korvath::App
