/*
 * Puts together the systems of the arrangement and of a running wave. Both loops include the robot
 * view factory, so robots get views in either phase. The wave's loop adds the systems that update
 * those views, the HUD and the special zones, and closes with the clean-up.
 */
#include "app/battle/loops.h"

#include "app/battle/flow/battle_environment_service.h"
#include "app/battle/hud/hud_systems.h"
#include "app/battle/views/robots/robot_view_systems.h"
#include "app/battle/views/zones/special_zone_systems.h"
#include "app/match/battle_catalog.h"
#include "ecs/world.h"

namespace Korvath::App {

ArrangementLoop& ArrangementLoop::Create(Ecs::World& world) {
    auto& loop = world.GetOrCreateLoop<ArrangementLoop>();
    loop.AddSystem<RobotViewFactorySystem>();
    return loop;
}

PresentationLoop& PresentationLoop::Create(Ecs::World& world, const IKernel& kernel, Bindings::IViewModel& hud,
                                           const Battle::IAbilityInfoProvider& abilityNames,
                                           Bindings::IViewModel* /*battleLog*/) {
    auto& loop = world.GetOrCreateLoop<PresentationLoop>();
    // Added ahead of the systems that work on robot views, so that a new robot's view is requested
    // before they look for it.
    loop.AddSystem<RobotViewFactorySystem>();
    loop.AddSystem<RobotViewAliveCheckSystem>();
    loop.AddSystem<RobotViewMovementSystem>();
    loop.AddSystem<RobotViewTargetingSystem>();
    loop.AddSystem<RobotViewShootingSystem>();
    loop.AddSystem<RobotViewStatusTagsSystem>();
    loop.AddSystem<RobotViewVfxSystem>(abilityNames);
    loop.AddSystem<RobotStatsSystem>(kernel.RequireProperty<Engine::Camera>(), hud);
    loop.AddSystem<PerkViewSystem>(hud, kernel.Locate<IBattleCatalogService>());
    loop.AddSystem<SpecialZoneViewFactorySystem>();
    loop.AddSystem<SpecialZoneViewKillerSystem>();
    // Must stay last: it forgets the frame's events, and a system placed after it would miss them.
    loop.AddSystem<PresentationCleanUpSystem>();
    return loop;
}

}  // namespace Korvath::App
