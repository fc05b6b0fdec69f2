/*
 * Loads a view for each new robot and equips the robot from it. `Install` registers the factory
 * with the world, `Create` hands out empty references and starts a load for each, and `Load` goes
 * on once the view is there. It then joins the two: the view gets the robot's id, team and place,
 * and the robot gets its body and shot counter.
 */
#include "app/battle/views/robots/robot_views_factory.h"

#include "battle/movement/components.h"

namespace Korvath::App {

std::shared_ptr<RobotViewsFactory> RobotViewsFactory::Install(Ecs::World& world, ViewLoader<RobotView>& loader) {
    std::shared_ptr<RobotViewsFactory> factory(new RobotViewsFactory(world, loader));
    world.SetupManagedFactory<RobotViewReference>(factory);
    return factory;
}

void RobotBody::Give(Ecs::World& world, Ecs::Entity robot) const {
    using namespace Battle;
    world.AddComponent(robot, Battle::Radius{Radius});
    // The template has degrees and the battle takes radians: 90 becomes about 1.57.
    world.AddComponent(robot, RepathSettings{.ScanDistance = Repath.ScanDistance,
                                             .StepAngle = Repath.StepAngle * Engine::Maths::DegreesToRadians,
                                             .Steps = static_cast<float>(Repath.Steps)});
    world.AddComponent(robot, Battle::AimPointOffset{AimPointOffset});
    // A rate per second becomes the seconds between two re-paths, so 4 gives 0.25. Without the
    // cast, whole-number division would make that 0.
    world.AddComponent(robot, RepathInterval{1 / static_cast<float>(Repath.Rate)});
    world.AddComponent(robot, RepathTimer{});
}

void RobotViewsFactory::Create(Ecs::EntityBatch entities, std::span<std::shared_ptr<RobotViewReference>> items) {
    for (int i = 0; i < entities.Length(); ++i) {
        items[i] = std::make_shared<RobotViewReference>();
        // The load gets a weak pointer, so it does not by itself keep the reference of a removed
        // robot alive.
        Loads.Run(Load(entities[i], items[i]));
    }
}

Task<> RobotViewsFactory::Load(Ecs::Entity robot, std::weak_ptr<RobotViewReference> reference) {
    using namespace Battle;
    const auto view =
        co_await LoadView(World.GetComponentOrDefault<RobotDefinitionId>(robot).AddressIndex, robot, reference);
    // Without a view the robot gets neither body nor counter, and `RobotViewShootingSystem` leaves
    // it out.
    if (!view) {
        co_return;
    }
    view->EntityId = robot.Id;
    view->SetTeamId(World.GetComponentOrDefault<Team>(robot).Id);

    RobotBody::Of(*view).Give(World, robot);

    // Read after the wait, so the view appears where the robot is now and not where it was when
    // the load began.
    view->SetPosition(World.GetComponentOrDefault<ViewTransform::Position>(robot).Value);
    view->Owner().SetRotation(
        Engine::Maths::LookRotation(World.GetComponentOrDefault<ViewTransform::MoveDirection>(robot).Value));
    // Shots from before the view get no effect.
    World.AddComponent(robot, AnimatedShotCounter{World.GetComponentOrDefault<ShotCounter>(robot).TotalShots});
}

}  // namespace Korvath::App
