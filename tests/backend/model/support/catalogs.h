/*
 * Builds catalogs in memory for tests, from blueprints alone. CatalogOf indexes the blueprints by
 * id, derives the progressions from that same map, and wraps both in a single part from which the
 * catalog is made.
 */
#pragma once

#include <atomic>

#include "backend/model/catalog/catalog.h"

namespace Korvath::Testing {

[[nodiscard]] inline Backend::ItemBlueprintPtr MakeBlueprint(std::string_view id,
                                                             Backend::ReadonlyBundle attributes = {},
                                                             std::vector<Backend::Tag> tags = {}) {
    // The id also serves as the blueprint's name.
    return std::make_shared<Backend::ItemBlueprint>(Backend::ItemBlueprintId(id), id, std::move(tags),
                                                    std::move(attributes));
}

[[nodiscard]] inline Backend::ItemBlueprintMap ById(const std::vector<Backend::ItemBlueprintPtr>& blueprints) {
    Backend::ItemBlueprintMap map;
    for (const auto& blueprint : blueprints) {
        map.Add(blueprint->Id, blueprint);
    }
    return map;
}

[[nodiscard]] inline Backend::CatalogPart MakePart(int version, Backend::CatalogSections sections) {
    return {Backend::CatalogPartId("part" + std::to_string(version)), Backend::CatalogVersion(version),
            Backend::CatalogData(std::move(sections))};
}

/// With the progressions that the ids imply, and a version of its own, by which progressions are cached.
[[nodiscard]] inline Backend::CatalogPtr CatalogOf(const std::vector<Backend::ItemBlueprintPtr>& blueprints) {
    // As a static of an inline function it is one counter for the whole program, and being atomic
    // it gives parallel callers different numbers: 1, 2, 3 and so on.
    static std::atomic<int> version = 0;
    const auto map = ById(blueprints);
    return Backend::Catalog::FromParts({MakePart(
        ++version, {.ItemBlueprints = map, .Progressions = Backend::CatalogProgressionsFactory::CreateFrom(map)})});
}

}  // namespace Korvath::Testing
