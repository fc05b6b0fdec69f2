/*
 * Carries a zone's view from request to removal. A tagged zone gets a managed reference, which the
 * factory creates empty and fills once the template has loaded. When the zone loses its ActiveTag,
 * the killer system destroys the view and takes the reference away. The reference is thus the
 * shared state: its presence marks a zone as already served.
 */
#include "app/battle/views/zones/special_zone_systems.h"

#include <fmt/core.h>

#include "app/battle/views/wave_views.h"
#include "battle/lifetime/lifetime.h"
#include "battle/robots/components.h"
#include "battle/zones/components.h"

namespace Korvath::App {

using namespace Battle;

std::shared_ptr<SpecialZoneViewsFactory> SpecialZoneViewsFactory::Install(Ecs::World& world,
                                                                          ViewLoader<SpecialZoneView>& loader) {
    // The inherited constructor is protected, which rules out make_shared.
    std::shared_ptr<SpecialZoneViewsFactory> factory(new SpecialZoneViewsFactory(world, loader));
    world.SetupManagedFactory<SpecialZoneViewReference>(factory);
    return factory;
}

void SpecialZoneViewsFactory::Create(EntityBatch entities, std::span<std::shared_ptr<SpecialZoneViewReference>> items) {
    for (int i = 0; i < entities.Length(); ++i) {
        items[i] = std::make_shared<SpecialZoneViewReference>();
        // The row is usable at once but has no view yet. The load holds it only weakly, so it does
        // not keep a removed row alive.
        Loads.Run(Load(entities[i], items[i]));
    }
}

Task<> SpecialZoneViewsFactory::Load(Entity zone, std::weak_ptr<SpecialZoneViewReference> reference) {
    // Type, position and radius are copied before the wait, since the zone may have changed or
    // gone by the time the view arrives.
    const auto type = World.GetComponentOrDefault<SpecialZone>(zone).Type;
    const SpecialZoneViewParams viewParams{World.GetComponentOrDefault<Position>(zone).Value,
                                           World.GetComponentOrDefault<Radius>(zone).Value};
    // Zones of one type share a path and therefore an index.
    const int address = Loader.MakeCommand(fmt::format(SpecialZonesPathFormat, NameOf(type)));
    // Null when the template is missing or the zone went meanwhile.
    if (const auto view = co_await LoadView(address, zone, reference)) {
        view->SetViewParams(viewParams);
    }
}

Ecs::Group& SpecialZoneViewFactorySystem::Select() {
    return CreateGroup().RequireTag<LoadSpecialZoneViewTag>().ExcludeManaged<SpecialZoneViewReference>();
}

void SpecialZoneViewFactorySystem::Process(Ecs::Group& group) {
    World().AddManagedComponents<SpecialZoneViewReference>(group.Entities(), true);
    // Without this, a zone whose reference the killer has removed would match Select again and be
    // loaded anew.
    group.RemoveTags<LoadSpecialZoneViewTag>();
}

Ecs::Group& SpecialZoneViewKillerSystem::Select() {
    return CreateGroup().RequireManaged<SpecialZoneViewReference>().ExcludeTag<ActiveTag>();
}

void SpecialZoneViewKillerSystem::Process(Ecs::Group& group) {
    DestroyViewsOf<SpecialZoneViewReference>(group, World());
}

Ecs::Group& SpecialZoneViewSystem::Select() {
    return CreateGroup().RequireTag<ActiveTag>().Require<Position, Radius>().RequireManaged<SpecialZoneViewReference>();
}

void SpecialZoneViewSystem::Process(Ecs::Group& group) {
    const auto positions = group.GetComponentsAccess<Position>();
    const auto radii = group.GetComponentsAccess<Radius>();
    const auto references = group.GetManagedComponents<SpecialZoneViewReference>();
    for (int i = 0; i < group.Length(); ++i) {
        if (references[i]->IsLoaded()) {
            references[i]->View->SetViewParams({positions[i].Value, radii[i].Value});
        }
    }
}

}  // namespace Korvath::App
