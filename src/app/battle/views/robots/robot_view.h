#pragma once

#include "app/battle/views/components.h"
#include "app/battle/views/effects/shooting_effects.h"
#include "app/battle/views/effects/vfx_applicator.h"
#include "engine/physics/colliders.h"
#include "engine/world/mesh_renderer.h"

namespace Korvath::App {

/// A robot as the player sees it, on the root of its template.
class RobotView final : public Engine::Component {
public:
    /// How the robot finds its way around obstacles.
    struct Repath {
        /// A second.
        int Rate = 0;
        float ScanDistance = 0;
        int Steps = 0;
        /// Degrees.
        float StepAngle = 0;

        void Read(Engine::Field& data);
    };

    static constexpr Engine::Color DefaultEmissionColor{0, 0, 0, 1};
    static constexpr Engine::Color DraftEmissionColor{0, 10 / 255.0f, 178 / 255.0f, 114 / 255.0f};

    /// Its robot's `Entity::Id`.
    std::uint32_t EntityId = 0;

    void Read(Engine::Field& data) override;

    [[nodiscard]] int TeamId() const { return _teamId; }
    /// Also shows that team's markers.
    void SetTeamId(int teamId);

    [[nodiscard]] Engine::Vector3 Position() const { return Owner().Position(); }
    void SetPosition(Engine::Vector3 position) { Owner().SetPosition(position); }
    /// Of the capsule collider beside it, also on a template; throws `MissingObjectException` without one.
    [[nodiscard]] float Radius() const;
    [[nodiscard]] const Repath& RepathSettings() const { return _repathSettings; }
    [[nodiscard]] float AimPointOffset() const { return _towerSettings.AimGroundOffset; }
    /// The point above the robot where the HUD draws what belongs to it.
    [[nodiscard]] const Engine::Ref<Engine::SceneObject>& StatsAnchor() const { return _statsAnchor; }
    [[nodiscard]] Engine::Vector3 StatsAnchorPosition() const { return _statsAnchor->Position(); }

    /// How fast the legs walk, in the battle's units.
    void SetSpeed(float speed);
    /// Each of these three turns by a share of the angle that is left.
    void UpdateDirection(Engine::Vector3 direction, float timeDelta);
    void UpdateTargetPosition(Engine::Vector3 position, float timeDelta);
    void ResetTargetPosition(float timeDelta);

    void MakeShots(Shots shots);
    void TrackShots(Shots shots, float timeDelta);
    void UpdateStatusTags(Statuses statuses);
    void OnAbilityStarted(std::string_view id) { StartEffect(id); }
    void OnAbilityStopped(std::string_view id) { StopEffect(id); }
    void OnAddedStatusEffect(std::string_view type) { StartEffect(type); }
    void OnRemovedStatusEffect(std::string_view type) { StopEffect(type); }
    void OnHit() { StartEffect("Hit"); }
    void OnHealed() { StartEffect("Healed"); }
    void UpdateDraftSelection(bool selected);

    /// Destroys the view at once, and leaves its wreck for a while.
    void Die();
    void DestroyView() { Owner().Destroy(); }

private:
    struct Tower {
        Engine::Ref<Engine::SceneObject> Bone;
        float RotationDamping = 0;
        float AimGroundOffset = 0;

        void Read(Engine::Field& data);
    };

    void OnCreated() override;
    void StartEffect(std::string_view key);
    void StopEffect(std::string_view key);

    Engine::Ref<Engine::Animator> _animator;
    Engine::Ref<Engine::SceneObject> _statsAnchor;
    float _steerDamping = 1;
    float _animationSpeedFactor = 0.06f;
    Repath _repathSettings;
    Tower _towerSettings;
    Engine::Ref<VfxApplicator> _vfxApplicator;
    std::shared_ptr<Engine::Template> _wreck;
    float _wreckLifetime = 3;

    std::vector<Engine::Ref<ShootingEffectsModule>> _effectsModules;
    std::vector<Engine::Ref<Engine::MeshRenderer>> _meshes;
    Engine::Quaternion _towerIdentity = Engine::Maths::NoRotation;
    int _teamId = 0;
};

/// Its object shows only on the robots of one team.
class TeamMarker final : public Engine::Component {
public:
    int TeamId = 0;

    void Read(Engine::Field& data) override;
};

/// Keeps a walk animation from carrying the model away from where the battle has it.
class PelvisMotionCompensation final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;
    void OnAnimatorMove() override { _pelvis->LocalPosition.z = 0; }

private:
    Engine::Ref<Engine::SceneObject> _pelvis;
};

/// Marks a weapon in a template.
class WeaponView final : public Engine::Component {};

/// Marks the place that holds one.
class WeaponMount final : public Engine::Component {
public:
    Engine::Ref<WeaponView> Weapon;

    void Read(Engine::Field& data) override;
};

}  // namespace Korvath::App
