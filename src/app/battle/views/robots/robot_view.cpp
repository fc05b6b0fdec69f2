/*
 * Puts a robot's state on its scene objects. The root carries the position, the animator's object
 * the heading and the tower's bone the aim, so body and tower are turned separately. `Read`
 * supplies these objects, then `OnCreated` gathers the modules and meshes below the root; the
 * later calls build on both. Shots go to the modules, keyed effects to the applicator and status
 * tags to both. The applicator and the wreck are optional, so they are checked before use.
 */
#include "app/battle/views/robots/robot_view.h"

#include <ranges>

#include "app/ui/base/components.h"
#include "engine/scene/field.h"

namespace Korvath::App {

using namespace Engine;

void RobotViewReference::DestroyView() {
    if (View) {
        View->DestroyView();
    }
}

void RobotView::Repath::Read(Field& data) {
    data.Read("rate", Rate);
    data.Read("scanDistance", ScanDistance);
    data.Read("steps", Steps);
    data.Read("stepAngle", StepAngle);
}

void RobotView::Tower::Read(Field& data) {
    data.Require("bone", Bone);
    data.Read("rotationDamping", RotationDamping);
    data.Read("aimGroundOffset", AimGroundOffset);
}

void RobotView::Read(Field& data) {
    data.Require("animator", _animator);
    data.Require("statsAnchor", _statsAnchor);
    data.Read("steerDamping", _steerDamping);
    data.Read("animationSpeedFactor", _animationSpeedFactor);
    data.Require("repathSettings", _repathSettings);
    data.Require("towerSettings", _towerSettings);
    data.Read("vfxApplicator", _vfxApplicator);
    data.Read("wreck", _wreck);
    data.Read("wreckLifetime", _wreckLifetime);
}

void RobotView::OnCreated() {
    std::ranges::copy(Owner().GetAllInChildren<ShootingEffectsModule>(), std::back_inserter(_effectsModules));
    std::ranges::copy(Owner().GetAllInChildren<MeshRenderer>(), std::back_inserter(_meshes));
    // The bone's pose in the template is the rest pose to which `ResetTargetPosition` returns, so
    // it is taken before anything aims the tower.
    _towerIdentity = _towerSettings.Bone->LocalRotation;
}

float RobotView::Radius() const {
    const auto* collider = Owner().Get<CapsuleCollider>();
    return collider ? collider->Radius : throw MissingObjectException("A robot's view needs a capsule collider.");
}

void RobotView::SetTeamId(int teamId) {
    _teamId = teamId;
    // Markers hidden by an earlier call must be found too, or a change of team could not show them
    // again.
    for (const auto* marker : Owner().GetAllInChildren<TeamMarker>(Search::IncludeInactive)) {
        marker->Owner().SetActive(marker->TeamId == teamId);
    }
}

void RobotView::SetSpeed(float speed) {
    // The factor turns battle units into the animator's: at the default 0.06, a speed of 50 sets
    // 3.
    _animator->SetFloat(AnimatorParameters::Speed, _animationSpeedFactor * speed);
}

void RobotView::UpdateDirection(Vector3 direction, float timeDelta) {
    // Half-way between two opposite headings there is none.
    if (Maths::Normalized(direction) == Vector3(0)) {
        return;
    }
    auto& body = _animator->Owner();
    const auto forward = body.Forward();
    // The signed angle about the vertical axis. Both arguments grow with the length of
    // `direction`, so it need not be a unit vector. From forward (0, 0, 1) to (1, 0, 0) they are 1
    // and 0, which gives 90 degrees. With a damping of 5 and a frame of 0.02 seconds the share is
    // 0.1, a turn of 9 degrees.
    const float angle = std::atan2(glm::cross(forward, direction).y, glm::dot(forward, direction));
    // Unclamped, a long frame would swing the robot past its heading.
    const float share = Maths::Clamp01(_steerDamping * timeDelta);
    const auto turn = Maths::AngleAxis(angle * Maths::RadiansToDegrees * share, Maths::Up);
    // Normalized each time, or rounding errors would add up over many frames.
    body.LocalRotation = glm::normalize(body.LocalRotation * turn);
}

void RobotView::UpdateTargetPosition(Vector3 position, float timeDelta) {
    auto& bone = *_towerSettings.Bone;
    // The aim is a rotation in the world, so it is blended with the bone's world rotation, not its
    // local one.
    const auto aim = Maths::LookRotation(position - bone.Position());
    bone.SetRotation(Maths::Slerp(bone.Rotation(), aim, _towerSettings.RotationDamping * timeDelta));
}

void RobotView::ResetTargetPosition(float timeDelta) {
    auto& bone = *_towerSettings.Bone;
    // Local, unlike the aim, so that the rest pose goes along with the body as it turns.
    bone.LocalRotation = Maths::Slerp(bone.LocalRotation, _towerIdentity, _towerSettings.RotationDamping * timeDelta);
}

void RobotView::MakeShots(Shots shots) {
    for (const auto& module : _effectsModules) {
        module->MakeShots(shots);
    }
}

void RobotView::TrackShots(Shots shots, float timeDelta) {
    for (const auto& module : _effectsModules) {
        module->TrackShots(shots, timeDelta);
    }
}

void RobotView::UpdateStatusTags(Statuses statuses) {
    for (const auto& module : std::views::reverse(_effectsModules)) {
        module->UpdateStatusTags(statuses);
    }
    if (_vfxApplicator) {
        _vfxApplicator->OnStatusTagsUpdated(statuses);
    }
}

void RobotView::UpdateDraftSelection(bool selected) {
    for (const auto& mesh : _meshes) {
        mesh->Emission = selected ? DraftEmissionColor : DefaultEmissionColor;
    }
}

void RobotView::Die() {
    if (_wreck) {
        auto& wreck = _wreck->Instantiate();
        wreck.SetPosition(Position());
        // `UpdateDirection` turns the animator's object and not the root, so the heading has to
        // come from there. Both are read before the view is destroyed.
        wreck.SetRotation(_animator->Owner().Rotation());
        wreck.DestroyAfter(_wreckLifetime);
    }
    DestroyView();
}

void RobotView::StartEffect(std::string_view key) {
    if (_vfxApplicator) {
        _vfxApplicator->StartEffect(key);
    }
}

void RobotView::StopEffect(std::string_view key) {
    if (_vfxApplicator) {
        _vfxApplicator->StopEffect(key);
    }
}

void TeamMarker::Read(Field& data) {
    data.ReadShort("team", TeamId);
}

void PelvisMotionCompensation::Read(Field& data) {
    data.Require("pelvis", _pelvis);
}

void WeaponMount::Read(Field& data) {
    data.ReadShort("weapon", Weapon);
}

}  // namespace Korvath::App
