#pragma once

#include "backend/model/blueprints/item_blueprint.h"

namespace Korvath::Backend {

/// One blueprint for each level from 1 on, and perhaps a base with what all levels share.
struct CatalogProgression {
    /// Lower-cases the name and refuses a blank one.
    CatalogProgression(std::string_view name, Option<ItemBlueprintPtr> base, std::vector<ItemBlueprintPtr> levels);

    std::string Name;
    Option<ItemBlueprintPtr> Base;
    std::vector<ItemBlueprintPtr> Levels;
};

/// Progressions by name, in the order given.
class CatalogProgressions {
public:
    CatalogProgressions() = default;
    /// A repeated name throws `ArgumentException`.
    explicit CatalogProgressions(std::vector<CatalogProgression> progressions);

    /// The name may be in any case.
    [[nodiscard]] Option<CatalogProgression> FindProgression(std::string_view progressionName) const;

    auto begin() const { return _progressions.begin(); }
    auto end() const { return _progressions.end(); }
    [[nodiscard]] std::size_t size() const { return _progressions.size(); }

private:
    std::vector<CatalogProgression> _progressions;
    OrderedMap<std::string, std::size_t> _indexByName;
};

// Derives progressions from blueprint ids: "gun_base" is the base of "gun", and "gun_1", "gun_2" ... are its levels,
// up to the first gap.
namespace CatalogProgressionsFactory {

inline constexpr std::string_view BaseBlueprintSuffix = "_base";

/// One progression for every base that has a first level.
[[nodiscard]] CatalogProgressions CreateFrom(const ItemBlueprintMap& blueprints);
[[nodiscard]] Option<CatalogProgression> CreateLevelsOnlyProgression(std::string_view progressionName,
                                                                     const ItemBlueprintMap& blueprints);

}  // namespace CatalogProgressionsFactory
}  // namespace Korvath::Backend
