/*
 * Handles drags in the arrangement before a wave: robots between spawn points, and an ability's
 * icon over robots. For robots, SetSpawnPoints must come first; a drag's beginning picks the robot
 * and notes where it stood, moves slide it at that height, and the end either settles it on a
 * point or sends it back. The map from robot to point decides both who may be dragged and who has
 * to swap. The icon's handler shares only the ray cast with this and reports through events.
 */
#include "app/battle/arrangement/drag_handlers.h"

#include <algorithm>

#include "app/battle/views/components.h"
#include "app/battle/views/robots/robot_view.h"
#include "battle/robots/components.h"
#include "ecs/world.h"
#include "engine/log.h"
#include "engine/physics/physics_scene.h"

namespace Korvath::App {

namespace {

using Battle::Team;
using Engine::PointerEventData;

// Casts a ray from the camera through the pixel and gives null when it hits nothing, so callers
// must check the result.
RobotView* RobotAt(const Engine::Camera& camera, Engine::Vector2 pixel) {
    const auto hit = Engine::Physics().Raycast(camera.ScreenPointToRay(pixel));
    return hit ? hit->Target->Owner().Get<RobotView>() : nullptr;
}

}  // namespace

void RobotDragHandler::Read(Engine::Field& data) {
    data.Require("marker", _marker);
}

void RobotDragHandler::SetSpawnPoints(const SpawnPointsSet& spawnPointsSet, Ecs::World& world) {
    _spawnPoints = spawnPointsSet.ExtractPoints(Engine::Maths::Forward);
    // Emptying the map makes the next drag read the robots' places afresh from the new world.
    _filledSpawnPoints.clear();
    _world = &world;

    if (_spawnVisualHolder) {
        _spawnVisualHolder->Destroy();
    }
    _spawnVisualHolder = Engine::SceneObject::Create("SpawnPoints");
    // The markers hang under one hidden holder, so that a single switch shows or hides them all
    // and a later call can destroy them together.
    _spawnVisualHolder->SetActive(false);
    for (const auto& point : _spawnPoints) {
        auto& marker = _marker->Instantiate(_spawnVisualHolder.Get());
        marker.SetPosition(point.Position);
        marker.SetRotation(point.Rotation);
    }
}

void RobotDragHandler::CancelDrag() {
    if (_movedRobot) {
        _movedRobot->SetPosition(_initialPosition);
        LetGo();
    }
}

void RobotDragHandler::OnBeginDrag(PointerEventData& pointer) {
    // A robot still held from an earlier drag goes back first. Otherwise its start position would
    // be overwritten below and it would stay where it hung.
    CancelDrag();
    // Before SetSpawnPoints there is no world, so the map stays empty and the check below lets no
    // robot be picked up.
    if (_world && _filledSpawnPoints.empty()) {
        FillSpawnPoints();
    }
    _camera = Engine::Camera::Main();
    // A quick pointer has left the robot by the time that its move counts as a drag.
    auto* robot = _camera ? RobotAt(*_camera, pointer.PressPosition) : nullptr;
    // The map holds only the player's team, so enemy robots cannot be dragged.
    if (robot && _filledSpawnPoints.contains({robot->EntityId})) {
        _movedRobot = robot;
        _initialPosition = robot->Position();
        _spawnVisualHolder->SetActive(true);
    }
}

void RobotDragHandler::OnDrag(PointerEventData& pointer) {
    if (!_movedRobot || !_camera) {
        return;
    }
    const auto ray = _camera->ScreenPointToRay(pointer.Position);
    // An empty distance compares as less than zero, so this one test rejects both a ray that
    // misses the plane and a crossing that is not in front of the ray's start. The robot then
    // stays where the last move put it.
    if (const auto distance = Engine::DistanceToHeight(ray, _initialPosition.y); distance > 0.0f) {
        _movedRobot->SetPosition(ray.At(*distance));
    }
}

void RobotDragHandler::OnEndDrag(PointerEventData& /*pointer*/) {
    if (_movedRobot) {
        Drop(*_movedRobot);
        LetGo();
    }
}

// Each point owns an open square and height is ignored. For a point at x 100, a drop at x 124
// counts and one at x 125 does not. Where squares overlap, the first point in the list wins, not
// the nearest.
int RobotDragHandler::PointAt(Engine::Vector3 position) const {
    const auto found = std::ranges::find_if(_spawnPoints, [&](const Pose& point) {
        const auto offset = glm::abs(point.Position - position);
        return offset.x < SpawnPointSize && offset.z < SpawnPointSize;
    });
    return found == _spawnPoints.end() ? NoPoint : static_cast<int>(found - _spawnPoints.begin());
}

void RobotDragHandler::FillSpawnPoints() {
    Ecs::View robots(*_world);
    robots.Require<ViewTransform::Position, Team>().Update();
    const auto positions = robots.GetComponentsAccess<ViewTransform::Position>();
    const auto teams = robots.GetComponentsAccess<Team>();
    for (int i = 0; i < robots.Length(); ++i) {
        if (teams[i].Id == Team::PlayerTeam) {
            // A robot that stands beside every point is still entered, with NoPoint, so it can be
            // dragged too.
            _filledSpawnPoints[robots.Entities()[i]] = PointAt(positions[i].Value);
        }
    }
}

// Settles the robot on the point under it and keeps the map in step with the views. The robot must
// be in the map, which OnBeginDrag has checked; `at` throws otherwise.
void RobotDragHandler::Drop(RobotView& robot) {
    const int target = PointAt(robot.Position());
    if (target == NoPoint) {
        return robot.SetPosition(_initialPosition);
    }
    auto& ownPoint = _filledSpawnPoints.at({robot.EntityId});
    // The occupant takes over the old point before that entry is overwritten below. If A from
    // point 0 lands on B at point 2, B gets 0 and then A gets 2; in the other order B would read
    // 2. A robot dropped on its own point finds itself here, and ends up back on that point.
    for (auto& [other, point] : _filledSpawnPoints) {
        if (point == target) {
            std::shared_ptr<RobotViewReference> reference;
            if (_world->TryGetManagedComponent(other, reference) && reference->IsLoaded()) {
                reference->View->SetPosition(_initialPosition);
                point = ownPoint;
            }
            break;
        }
    }
    // The view snaps to the exact point, since the drop may have been anywhere in its square.
    robot.SetPosition(_spawnPoints[target].Position);
    ownPoint = target;
}

void RobotDragHandler::LetGo() {
    _movedRobot = nullptr;
    _spawnVisualHolder->SetActive(false);
}

void AbilityDragHandler::Read(Engine::Field& data) {
    data.Read("onDragStart", OnDragStart);
    data.Read("onDrag", OnDragged);
    data.Read("onDragEnd", OnDragEnd);
    data.Require("movingImage", _movingImage);
}

void AbilityDragHandler::OnBeginDrag(PointerEventData& pointer) {
    // Fires before the place is noted, so if a listener moves the icon, that is the place to which
    // it returns.
    OnDragStart.Invoke();
    _initialPosition = _movingImage->ScreenPosition();
    _movingImage->SetScreenPosition(pointer.Position);
    _movingImage->Owner().SetActive(true);
}

void AbilityDragHandler::OnDrag(PointerEventData& pointer) {
    if (!_camera) {
        return;
    }
    _movingImage->SetScreenPosition(pointer.Position);
    const auto* robot = RobotAt(*_camera, pointer.Position);
    const int id = robot ? static_cast<int>(robot->EntityId) : NoRobot;
    // The exchange stores the new id before the event fires, so listeners already read it from
    // SelectedEntityId. Starting from NoRobot, moves over 7, 7 and then nothing fire twice: on
    // reaching 7 and on leaving it.
    if (std::exchange(_selectedRobotEntityId, id) != id) {
        OnDragged.Invoke();
    }
}

void AbilityDragHandler::OnEndDrag(PointerEventData& /*pointer*/) {
    // Listeners run while the icon is still shown where it was dropped and SelectedEntityId still
    // gives what was last under it.
    OnDragEnd.Invoke();
    _movingImage->SetScreenPosition(_initialPosition);
    _movingImage->Owner().SetActive(false);
}

void BeginDragTrigger::OnBeginDrag(PointerEventData& pointer) {
    Engine::Log::Info("Begin");
    OnBegun.Invoke();
    pointer.Reset();
}

}  // namespace Korvath::App
