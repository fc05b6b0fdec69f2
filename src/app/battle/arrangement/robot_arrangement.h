#pragma once

#include <string>
#include <vector>

#include "app/battle/arrangement/spawn_points.h"
#include "bindings/views/applicator.h"
#include "engine/ui/events/pointer_events.h"

namespace Korvath::App {

/// Shows a robot's model while the bound number is not negative. The model glides to the spawn point nearest to a drag.
class RobotArrangement final : public Bindings::IntegerApplicator, public Engine::IDragHandler {
public:
    void Read(Engine::Field& data) override;
    void OnDrag(Engine::PointerEventData& pointer) override;

private:
    void OnCreated() override { _points = _preset->ObtainSet().ExtractPoints(Engine::Maths::Forward); }
    void OnLateUpdate() override;
    void Apply(int value) override;
    Task<> LoadModel();
    [[nodiscard]] Engine::Vector3 Snap(Engine::Vector3 position) const;

    Engine::Ref<Engine::Camera> _gameCamera;
    std::string _robotAddress;
    std::shared_ptr<const SpawnPointsPreset> _preset;
    float _snapDamping = 10;

    Engine::Ref<Engine::SceneObject> _target;
    std::vector<Pose> _points;
    Engine::Vector3 _targetPosition{};
};

}  // namespace Korvath::App
