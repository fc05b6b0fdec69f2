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
struct RobotAnchor {
    static inline const Bindings::NameId RobotAnchorIsVisibleId{"robot/anchor-is-visible"};
    static inline const Bindings::NameId RobotAnchorVerticalId{"robot/anchor-vertical"};
    static inline const Bindings::NameId RobotAnchorHorizontalId{"robot/anchor-horizontal"};

    explicit RobotAnchor(const Bindings::IViewModel& item)
        : AnchorIsVisible(GetBoolean(item, RobotAnchorIsVisibleId)),
          AnchorVertical(GetFloat(item, RobotAnchorVerticalId)),
          AnchorHorizontal(GetFloat(item, RobotAnchorHorizontalId)) {}

    void SetPosition(std::optional<Engine::Vector2> projection) const {
        AnchorIsVisible->SetValue(projection.has_value());
        AnchorVertical->SetValue(projection ? projection->y : 0);
        AnchorHorizontal->SetValue(projection ? projection->x : 0);
    }

    Bindings::BooleanProperty AnchorIsVisible;
    Bindings::FloatProperty AnchorVertical;
    Bindings::FloatProperty AnchorHorizontal;
};

}  // namespace Korvath::App
