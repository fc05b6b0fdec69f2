#pragma once

#include "app/battle/views/robots/robot_view.h"
#include "app/battle/views/view_loader.h"

namespace Korvath::App {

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
