#pragma once

#include "app/battle/views/robots/robot_view.h"
#include "app/battle/views/view_loader.h"

namespace Korvath::App {

/// What a robot takes from its view: its size, the height that others aim at, and how it finds its way.
struct RobotBody {
    float Radius = 0;
    float AimPointOffset = 0;
    RobotView::Repath Repath{};

    /// Also of a view's template.
    [[nodiscard]] static RobotBody Of(const RobotView& view) {
        return {view.Radius(), view.AimPointOffset(), view.RepathSettings()};
    }

    void Give(Ecs::World& world, Ecs::Entity robot) const;
};

/// Loads the robots' views. A robot gets its radius, aim height and re-path settings with its view, so a wave must not
/// begin while `HasPendingViews`.
class RobotViewsFactory final : public ViewsFactory<RobotViewReference, RobotView> {
public:
    /// Makes a factory and sets it up in the world. Dispose it before the world or the loader goes.
    static std::shared_ptr<RobotViewsFactory> Install(Ecs::World& world, ViewLoader<RobotView>& loader);

    void Create(Ecs::EntityBatch entities, std::span<std::shared_ptr<RobotViewReference>> items) override;

private:
    using ViewsFactory::ViewsFactory;

    Task<> Load(Ecs::Entity robot, std::weak_ptr<RobotViewReference> reference);
};

}  // namespace Korvath::App
