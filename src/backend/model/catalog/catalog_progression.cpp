/*
 * Groups blueprints into progressions by their ids and finds a progression by name. `CreateFrom`
 * looks for base ids and has `CreateLevelsOnlyProgression` gather the levels of each, and
 * `CatalogProgressions` then indexes the result.
 */
#include "backend/model/catalog/catalog_progression.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend {

CatalogProgression::CatalogProgression(std::string_view name, Option<ItemBlueprintPtr> base,
                                       std::vector<ItemBlueprintPtr> levels)
    : Name(Text::ToLower(Ensure::NotBlank(name, "name"))), Base(std::move(base)), Levels(std::move(levels)) {}

CatalogProgressions::CatalogProgressions(std::vector<CatalogProgression> progressions)
    : _progressions(std::move(progressions)) {
    for (const auto& progression : _progressions) {
        // The size is read before `Add` inserts, so the first name gets 0, the second 1.
        // Positions, unlike pointers, still hold when the object is copied.
        _indexByName.Add(progression.Name, _indexByName.size());
    }
}

Option<CatalogProgression> CatalogProgressions::FindProgression(std::string_view progressionName) const {
    return GetOptional(_indexByName, Text::ToLower(progressionName)).Map([&](auto index) {
        return _progressions[index];
    });
}

namespace CatalogProgressionsFactory {

CatalogProgressions CreateFrom(const ItemBlueprintMap& blueprints) {
    std::vector<CatalogProgression> progressions;
    for (const auto& [id, blueprint] : blueprints) {
        const std::string_view text = id.Value();
        const auto name = text.substr(0, text.find(BaseBlueprintSuffix));
        // "gun_base" splits into "gun" and "_base" and passes. "gun_1" has no suffix, so `name` is
        // the whole id, the rest is empty and it is skipped.
        if (text.substr(name.size()) != BaseBlueprintSuffix) {
            continue;
        }
        if (auto progression = CreateLevelsOnlyProgression(name, blueprints)) {
            progressions.emplace_back(*std::move(progression)).Base = blueprint;
        }
    }
    return CatalogProgressions(std::move(progressions));
}

Option<CatalogProgression> CreateLevelsOnlyProgression(std::string_view progressionName,
                                                       const ItemBlueprintMap& blueprints) {
    std::vector<ItemBlueprintPtr> levels;
    // With "gun_1", "gun_2" and "gun_4" the search stops at "gun_3" and gives two levels. Level n
    // is thus at index n - 1.
    while (const auto* level =
               blueprints.Find(ItemBlueprintId::Unsafe(fmt::format("{}_{}", progressionName, levels.size() + 1)))) {
        levels.push_back(*level);
    }
    return levels.empty() ? None : Some(CatalogProgression(progressionName, None, std::move(levels)));
}

}  // namespace CatalogProgressionsFactory
}  // namespace Korvath::Backend
