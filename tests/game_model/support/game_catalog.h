#pragma once

#include "backend/model/support/catalogs.h"
#include "game_model/catalog/kvt_catalog.h"

namespace Korvath::Testing {

/// Writes a catalog of the game. It starts with the settings that every catalog needs.
class GameCatalog {
public:
    Backend::BundleMap Settings{{"player_name_prefix", "Pilot"}, {"player_tag_length", 4}};

    GameCatalog& Add(std::string_view id, const Backend::Tag& tag, Backend::ReadonlyBundle attributes = {},
                     Backend::Prices prices = {});
    /// With formulas that give the base values, unless the attributes have their own.
    GameCatalog& Robot(std::string_view id, const Backend::ReadonlyBundle& attributes = {});
    /// Each thing is drawn `draws` times.
    GameCatalog& Box(std::string_view id, const std::vector<Backend::ILootBoxThing>& things, int draws = 1);
    GameCatalog& Shard(std::string_view id);

    [[nodiscard]] Backend::CatalogPtr Build(int version = 1) const;
    [[nodiscard]] GameModel::KvtCatalogPtr Typed() const { return GameModel::KvtCatalog::Create(Build()); }

private:
    Backend::CatalogSections _sections;
};

}  // namespace Korvath::Testing
