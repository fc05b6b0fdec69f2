#pragma once

#include <map>
#include <vector>

#include "app/battle/arrangement/spawn_points.h"
#include "ecs/entity.h"
#include "engine/ui/events/pointer_events.h"
#include "engine/ui/events/ui_event.h"
#include "engine/ui/layout/rect_transform.h"

namespace Korvath::Ecs {
class World;
}

namespace Korvath::App {

class RobotView;

/// A component that follows a drag from its beginning to its end.
class DragHandler : public Engine::Component,
                    public Engine::IBeginDragHandler,
                    public Engine::IDragHandler,
                    public Engine::IEndDragHandler {};

/// Lets the player drag robots from one spawn point to another. It moves only their views: a robot that is dropped on
/// another swaps with it, and one that is dropped beside every point goes back.
class RobotDragHandler final : public DragHandler {
public:
    /// How far from a point, along x and z, a drop still counts for it.
    static constexpr float SpawnPointSize = 25;

    void Read(Engine::Field& data) override;

    /// At the start of each arrangement. The world must last as long as drags can begin.
    void SetSpawnPoints(const SpawnPointsSet& spawnPointsSet, Ecs::World& world);
    /// Puts back the robot that is being dragged, if there is one.
    void CancelDrag();

    void OnBeginDrag(Engine::PointerEventData& pointer) override;
    void OnDrag(Engine::PointerEventData& pointer) override;
    void OnEndDrag(Engine::PointerEventData& pointer) override;

private:
    static constexpr int NoPoint = -1;

    [[nodiscard]] int PointAt(Engine::Vector3 position) const;
    void FillSpawnPoints();
    void Drop(RobotView& robot);
    void LetGo();

    std::shared_ptr<const Engine::Template> _marker;
    Ecs::World* _world = nullptr;
    std::vector<Pose> _spawnPoints;
    Engine::Ref<Engine::SceneObject> _spawnVisualHolder;
    /// Each of the player's robots and its point, from the first drag of an arrangement on.
    std::map<Ecs::Entity, int> _filledSpawnPoints;

    Engine::Ref<Engine::Camera> _camera;
    Engine::Ref<RobotView> _movedRobot;
    Engine::Vector3 _initialPosition{};
};

/// Drags an ability's icon over the robots. `OnDragged` fires whenever another robot, or none, comes under it.
class AbilityDragHandler final : public DragHandler {
public:
    static constexpr int NoRobot = -1;

    Engine::UiEvent<> OnDragStart;
    Engine::UiEvent<> OnDragged;
    Engine::UiEvent<> OnDragEnd;

    void Read(Engine::Field& data) override;

    [[nodiscard]] int SelectedEntityId() const { return _selectedRobotEntityId; }
    void SetSelectedEntityId(int id) { _selectedRobotEntityId = id; }

    void OnBeginDrag(Engine::PointerEventData& pointer) override;
    void OnDrag(Engine::PointerEventData& pointer) override;
    void OnEndDrag(Engine::PointerEventData& pointer) override;

private:
    void OnCreated() override { _camera = Engine::Camera::Main(); }

    Engine::Ref<Engine::RectTransform> _movingImage;
    Engine::Ref<Engine::Camera> _camera;
    Engine::Vector2 _initialPosition{};
    int _selectedRobotEntityId = NoRobot;
};

/// Tells its event that a drag of its object has begun, and leaves the drag to others.
class BeginDragTrigger final : public Engine::Component, public Engine::IBeginDragHandler {
public:
    Engine::UiEvent<> OnBegun;

    void Read(Engine::Field& data) override { data.ReadShort("onBeginDrag", OnBegun); }
    void OnBeginDrag(Engine::PointerEventData& pointer) override;
};

}  // namespace Korvath::App
