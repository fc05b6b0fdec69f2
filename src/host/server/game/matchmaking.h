#pragma once

#include "backend/common/random.h"
#include "backend/model/records/game.h"
#include "game_model/catalog/kvt_catalog.h"

namespace Korvath::Server::Matchmaking {

/// The catalog's name prefix and a tag of random digits.
[[nodiscard]] std::string NewPlayerName(const GameModel::KvtCatalog& catalog, Backend::IRandom& random);

/// One bot for each wave of the mode, suited to the player's level and to the number of robots it can field.
[[nodiscard]] Backend::Team CreateEnemyTeam(const GameModel::KvtCatalogPtr& catalog,
                                            const Backend::PlayerSnapshot& player, GameModel::GameMode mode,
                                            Backend::IRandom& random);

}  // namespace Korvath::Server::Matchmaking
