/*
 * Loads and shows one robot model and lets a drag steer it between spawn points. Apply starts or
 * stops the model as the bound number changes, OnDrag only picks a target position, and
 * OnLateUpdate moves the model towards it frame by frame. Until the load ends there is no model,
 * and drags are ignored.
 */
#include "app/battle/arrangement/robot_arrangement.h"

#include <algorithm>

#include "engine/frame_time.h"
#include "engine/physics/physics_scene.h"
#include "platform/task_owner.h"

namespace Korvath::App {

using Engine::Vector3;

void RobotArrangement::Read(Engine::Field& data) {
    ValueApplicator::Read(data);
    data.Require("gameCamera", _gameCamera);
    data.Require("robotAddress", _robotAddress);
    data.Require("preset", _preset);
    data.Read("snapDamping", _snapDamping);
}

void RobotArrangement::Apply(int value) {
    // A model that nobody holds any more would stay in the scene for good.
    Tasks().Clear();
    if (_target) {
        _target->Destroy();
    }
    // Only the sign matters: the address is fixed in the data, so 0 and 5 load the same model, and
    // -1 just removes it.
    if (value >= 0) {
        Tasks().Run(LoadModel());
    }
}

Task<> RobotArrangement::LoadModel() {
    const auto model = co_await Engine::Assets().LoadAsync<Engine::Template>(_robotAddress);
    if (!model) {
        throw MissingObjectException("There is no model at '" + _robotAddress + "'.");
    }
    _target = model->Instantiate();
}

void RobotArrangement::OnDrag(Engine::PointerEventData& pointer) {
    if (_target) {
        const auto ray = _gameCamera->ScreenPointToRay(pointer.Position);
        // The drag is followed on the plane at height 0. A ray that does not meet it falls back to
        // its own origin, which still snaps to some point.
        _targetPosition = Snap(ray.At(Engine::DistanceToHeight(ray, 0).value_or(0)));
    }
}

Vector3 RobotArrangement::Snap(Vector3 position) const {
    // Squared lengths rank the points as real ones would, without the root. With no points at all
    // the position is used unsnapped.
    const auto nearest = std::ranges::min_element(
        _points, {}, [&](const Pose& point) { return Engine::Maths::LengthSquared(point.Position - position); });
    return nearest == _points.end() ? position : nearest->Position;
}

void RobotArrangement::OnLateUpdate() {
    if (_target) {
        // Each frame covers a share of the way that is left: at 60 frames a second and a damping
        // of 10, about a sixth. Before the first drag the target is the world's origin.
        _target->SetPosition(
            Engine::Maths::Lerp(_target->Position(), _targetPosition, Engine::Time().DeltaTime() * _snapDamping));
    }
}

}  // namespace Korvath::App
