#pragma once

#include "app/battle/views/presentation_system.h"
#include "app/battle/views/view_loader.h"
#include "app/battle/views/zones/special_zone_view.h"

namespace Korvath::App {

/// Loads the zones' views, and fits each to its zone as that was when the view was asked for.
class SpecialZoneViewsFactory final : public ViewsFactory<SpecialZoneViewReference, SpecialZoneView> {
public:
    static constexpr std::string_view SpecialZonesPathFormat = "SpecialZones/{0}";

    /// Makes a factory and sets it up in the world. Dispose it before the world or the loader goes.
    static std::shared_ptr<SpecialZoneViewsFactory> Install(Ecs::World& world, ViewLoader<SpecialZoneView>& loader);

    void Create(Ecs::EntityBatch entities, std::span<std::shared_ptr<SpecialZoneViewReference>> items) override;

private:
    using ViewsFactory::ViewsFactory;

    Task<> Load(Ecs::Entity zone, std::weak_ptr<SpecialZoneViewReference> reference);
};

using Battle::GroupSystem;

/// Asks for the views of new zones.
KORVATH_GROUP_SYSTEM(SpecialZoneViewFactorySystem);
/// Ends the views of zones that are no longer active.
KORVATH_GROUP_SYSTEM(SpecialZoneViewKillerSystem);
/// Makes the views follow their zones. No loop has it, so they stay where they appeared.
KORVATH_GROUP_SYSTEM(SpecialZoneViewSystem);

}  // namespace Korvath::App
