#pragma once

#include <optional>

#include "app/battle/views/components.h"
#include "app/battle/views/robots/robot_view.h"
#include "bindings/view_model.h"
#include "engine/world/camera.h"

namespace Korvath::App {

/// Where the point above a robot lies in the viewport; nothing while its view has not loaded.
[[nodiscard]] inline std::optional<Engine::Vector2> TryGetAnchorProjection(const Engine::Camera& camera,
                                                                           const RobotViewReference& reference) {
    const auto* view = reference.TryGetView();
    return view ? std::optional<Engine::Vector2>(camera.WorldToViewportPoint(view->StatsAnchorPosition()))
                : std::nullopt;
}

/// The properties by which an item of the HUD follows a robot over the screen.
class RobotAnchor {
public:
    explicit RobotAnchor(const Bindings::IViewModel& item)
        : _isVisible(GetBoolean(item, "robot/anchor-is-visible")),
          _vertical(GetFloat(item, "robot/anchor-vertical")),
          _horizontal(GetFloat(item, "robot/anchor-horizontal")) {}

    void SetPosition(std::optional<Engine::Vector2> projection) const {
        _isVisible->SetValue(projection.has_value());
        _vertical->SetValue(projection ? projection->y : 0);
        _horizontal->SetValue(projection ? projection->x : 0);
    }

private:
    Bindings::BooleanProperty _isVisible;
    Bindings::FloatProperty _vertical;
    Bindings::FloatProperty _horizontal;
};

}  // namespace Korvath::App
