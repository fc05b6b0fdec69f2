/*
 * Runs a test battle together with the systems that show it. Spawn, AddZone and StartAbility put
 * entities into the battle's world with the tags that ask for a view or an effect, and the
 * presentation systems pick these up when Show runs a frame. Show leaves the battle where it is;
 * Play takes one battle step before each frame. Views are loaded through this object, which passes
 * the requests on to the engine's assets.
 */
#include "app/battle/views/support/shown_battle.h"

#include "app/app_types.h"
#include "app/battle/views/robots/robot_view_systems.h"
#include "app/battle/views/view_types.h"
#include "app/ui/base/components.h"
#include "battle/abilities/components.h"
#include "engine/animation/animation_types.h"
#include "engine/world/world_types.h"

namespace Korvath::Testing {

using namespace App;
using namespace Battle;

ShownBattle::ShownBattle() {
    // Templates name their components by type, so the types are registered before any view can be
    // loaded.
    Engine::RegisterWorldTypes();
    Engine::RegisterPhysicsTypes();
    Engine::RegisterAnimationTypes();
    RegisterAppTypes();
    RegisterUiBaseTypes();
    RegisterBattleViewTypes();

    _presentation.AddSystem<RobotViewFactorySystem>();
    _presentation.AddSystem<RobotViewAliveCheckSystem>();
    _presentation.AddSystem<RobotViewMovementSystem>();
    _presentation.AddSystem<RobotViewTargetingSystem>();
    _presentation.AddSystem<RobotViewShootingSystem>();
    _presentation.AddSystem<RobotViewStatusTagsSystem>();
    // This system asks for ability names, which GetAbilityNameByIndex answers from the list that
    // StartAbility fills. The base is private, so the cast is made here, where it is accessible.
    _presentation.AddSystem<RobotViewVfxSystem>(static_cast<IAbilityInfoProvider&>(*this));
    _presentation.AddSystem<SpecialZoneViewFactorySystem>();
    _presentation.AddSystem<SpecialZoneViewKillerSystem>();
    _presentation.AddSystem<PresentationCleanUpSystem>();
}

ShownBattle::~ShownBattle() {
    // Disposed of here because the world, the loaders and the engine still exist while the
    // destructor's body runs.
    Robots->Dispose();
    Zones->Dispose();
}

Entity ShownBattle::Spawn(const std::string& view, Side side, const TestRobot& robot) {
    const auto entity = Fight.Spawn(side, robot);
    World.AddComponent(entity, RobotDefinitionId{.AddressIndex = RobotLoader.MakeCommand(view)});
    World.AddTag<LoadRobotViewTag>(entity);
    // The view's transform starts from the robot's own values, so the view has a place to appear
    // before the battle takes its first step.
    World.AddComponent(entity, ViewTransform::Position{robot.at});
    World.AddComponent(entity, ViewTransform::MoveDirection{Fight.Get<MoveDirection>(entity).Value});
    World.AddComponent<ViewTransform::FireTargetPosition>(entity);
    return entity;
}

Entity ShownBattle::AddZone(SpecialZoneType type, Vector3 position, float radius, float seconds) {
    const auto zone = World.CreateEntity();
    World.AddComponent(zone, SpecialZone{.Type = type});
    World.AddComponent(zone, Position{position});
    World.AddComponent(zone, Radius{radius});
    World.AddComponent(zone, TimeToAct{seconds});
    World.AddTag<ActiveTag>(zone);
    World.AddTag<LoadSpecialZoneViewTag>(zone);
    return zone;
}

Entity ShownBattle::StartAbility(Entity robot, std::string name) {
    const auto ability = World.CreateEntity();
    World.AddComponent(ability, AbilityOwner{robot});
    // The index is the size of the list before the name is added: 0 for the first ability, 1 for
    // the second. The name must therefore be pushed exactly once per ability.
    World.AddComponent(ability, AbilityDefinitionReference{static_cast<int>(_abilityNames.size())});
    World.AddTag<AbilityStartedTag>(ability);
    _abilityNames.push_back(std::move(name));
    return ability;
}

void ShownBattle::Show(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        Step();
        // Interpolation goes before presentation, so that the views are placed by this frame's
        // blend and not by the last one's.
        _interpolation.Execute(Blend);
        _presentation.Execute(TestBattle::StepTime);
    }
}

void ShownBattle::Play(float seconds) {
    // Rounded to the nearest step, so that a float quotient just under a whole number doesn't lose
    // one.
    for (auto steps = std::lround(seconds / TestBattle::StepTime); steps > 0; --steps) {
        Fight.Step();
        Show();
    }
}

RobotView* ShownBattle::ViewOf(Entity robot) {
    std::shared_ptr<RobotViewReference> reference;
    // Null covers both a robot without a reference and a reference that has no view to give, as
    // while it is still loading.
    return World.TryGetManagedComponent(robot, reference) ? reference->TryGetView() : nullptr;
}

Task<std::shared_ptr<Engine::Asset>> ShownBattle::LoadAsset(std::string address, bool, CancellationToken token) {
    // The text flag is ignored; the engine loads the asset by its address alone.
    return Engine::Assets().LoadAsync<Engine::Asset>(std::move(address), std::move(token));
}

}  // namespace Korvath::Testing
