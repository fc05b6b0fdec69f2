#pragma once

#include <cstdint>

#include "ecs/component.h"
#include "engine/maths.h"
#include "engine/scene/object.h"

namespace Korvath::App {

class RobotView;
class SpecialZoneView;

/// The robot's view is still to be asked for.
struct LoadRobotViewTag {
    static constexpr Ecs::TagName TypeName = "Korvath.Battle.Presentation.LoadRobotViewTag";
};

struct RobotDefinitionId {
    static constexpr Ecs::ComponentName TypeName = "Korvath.Battle.Presentation.RobotDefinitionId";
    /// What the robot view loader's `MakeCommand` answered.
    int AddressIndex = 0;
    /// In the battle catalog.
    int DefinitionIndex = 0;
};

/// The id of the newest projectile whose shot has been shown.
struct AnimatedShotCounter {
    static constexpr Ecs::ComponentName TypeName = "Korvath.Battle.Presentation.AnimatedShotCounter";
    std::uint32_t Value = 0;
};

/// What the views show in this frame: a blend of the values before and after the last step.
namespace ViewTransform {

struct Position {
    static constexpr Ecs::ComponentName TypeName = "Korvath.Battle.Presentation.ViewTransform.Position";
    Engine::Vector3 Value{};
};

struct MoveDirection {
    static constexpr Ecs::ComponentName TypeName = "Korvath.Battle.Presentation.ViewTransform.MoveDirection";
    Engine::Vector3 Value{};
};

struct FireTargetPosition {
    static constexpr Ecs::ComponentName TypeName = "Korvath.Battle.Presentation.ViewTransform.FireTargetPosition";
    Engine::Vector3 Value{};
};

}  // namespace ViewTransform

/// How an entity holds its view. Deleting the row leaves the view in the scene.
class IViewReference {
public:
    virtual ~IViewReference() = default;
    /// Does nothing while there is no view.
    virtual void DestroyView() = 0;
};

class RobotViewReference final : public IViewReference {
public:
    static constexpr Ecs::ManagedName TypeName = "Korvath.Battle.Presentation.RobotViewReference";

    /// Null until it has loaded, and again once it is destroyed.
    Engine::Ref<RobotView> View;

    [[nodiscard]] bool IsLoaded() const { return TryGetView() != nullptr; }
    [[nodiscard]] RobotView* TryGetView() const { return View.Get(); }
    void DestroyView() override;
};

class SpecialZoneViewReference final : public IViewReference {
public:
    static constexpr Ecs::ManagedName TypeName = "Korvath.Battle.Presentation.SpecialZones.SpecialZoneViewReference";

    /// Null until it has loaded, and again once it is destroyed.
    Engine::Ref<SpecialZoneView> View;

    [[nodiscard]] bool IsLoaded() const { return View.Get() != nullptr; }
    void DestroyView() override;
};

}  // namespace Korvath::App
