#pragma once

#include <filesystem>

#include "game_model/catalog/kvt_catalog.h"

// The catalog as its authors write it: a folder of JSON files, described in docs/catalog.md.
namespace Korvath::Server::CatalogFiles {

/// A key of a level that only this server reads: the loot box that a lost skirmish opens at that level, so that a
/// defeat still brings a little. A gauntlet without a won wave has its box in "gauntlet/additional-reward".
inline constexpr const char* DefeatRewardKey = "DefeatRewardLootBoxId";

/// The loot box id under `DefeatRewardKey` of the level with that number, or the empty text.
[[nodiscard]] std::string DefeatReward(const GameModel::KvtCatalog& catalog, int level);

/// The most that the catalog's files may hold together, in bytes, all of which is read into memory at the start. Far
/// more than a catalog needs: one past a frame still reaches a client, packed.
inline constexpr std::uintmax_t MaxSize = 16 * 1024 * 1024;

/// The catalog that comes with the game.
[[nodiscard]] std::filesystem::path StarterFolder();

/// Each file is one part. The version is a digest of them all, so any edit makes a new one. Throws
/// `Backend::CatalogException`, naming the place, for what cannot be read, for files past `MaxSize` together, and for
/// an id that names nothing.
[[nodiscard]] GameModel::KvtCatalogPtr Load(const std::filesystem::path& folder);

}  // namespace Korvath::Server::CatalogFiles
