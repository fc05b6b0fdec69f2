#include "host/server/storage/player_store.h"

#include "backend/serialization/serializer.h"
#include "platform/crypto.h"
#include "platform/overloaded.h"

namespace Korvath::Server {

using namespace Backend;

namespace {

// A query uses the index `changes` only if it repeats the index's condition.
constexpr Sql Schema = R"(
    CREATE TABLE IF NOT EXISTS install_tokens (hash BLOB PRIMARY KEY, player TEXT NOT NULL) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS snapshots (player TEXT PRIMARY KEY, version INTEGER NOT NULL, data BLOB NOT NULL);
    CREATE TABLE IF NOT EXISTS transactions (
        player TEXT, id TEXT, version_before INTEGER NOT NULL, version_after INTEGER NOT NULL,
        created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL, PRIMARY KEY (player, id))
        WITHOUT ROWID;
    CREATE UNIQUE INDEX IF NOT EXISTS changes ON transactions (player, version_after)
        WHERE version_after > version_before;
    CREATE TABLE IF NOT EXISTS open_games (
        player TEXT, game TEXT, mode INTEGER NOT NULL, PRIMARY KEY (player, game)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS game_results (
        player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT NULL, scoreline BLOB NOT NULL,
        others BLOB NOT NULL, PRIMARY KEY (player, game));
    CREATE INDEX IF NOT EXISTS tokens_of_players ON install_tokens (player);
    CREATE TABLE IF NOT EXISTS new_players (player TEXT UNIQUE NOT NULL);
)";

// Kept apart from the ids that clients choose for their commands.
constexpr std::string_view UnissuedGamePrefix = "game:";

constexpr int TokenBytes = 32;
constexpr const char* OthersPath = "ids";

Transaction ReadTransaction(const Row& row) {
    const DateTime createdAt{row.Long(2)};
    return {PlayerDataVersion(row.Int(0)), PlayerDataVersion(row.Int(1)), createdAt,
            Serializer::EventsFromBytes(row.Blob(3), createdAt), Serializer::BundleFromBytes(row.Blob(4))};
}

}  // namespace

PlayerStore::PlayerStore(const std::filesystem::path& folder) : _database(folder / "players.sqlite", Schema) {}

void PlayerStore::Transact(const std::function<void()>& change) {
    try {
        _database.Transact(change);
    } catch (...) {
        // What was rolled back may have been remembered.
        _storedVersions.clear();
        throw;
    }
}

std::string PlayerStore::IssueInstallToken(const PlayerId& player) {
    auto token = ToHex(Crypto::SecureRandomBytes(TokenBytes));
    Transact([&] {
        _database.Run("INSERT INTO install_tokens VALUES (?, ?)", {Crypto::Sha256(AsBytes(token)), player.Value()});
        _database.Run("INSERT OR IGNORE INTO new_players (player) VALUES (?)", {player.Value()});
        std::vector<std::string> forgotten;
        _database.Run("SELECT player FROM new_players ORDER BY rowid DESC LIMIT -1 OFFSET ?", {MaxNewPlayers},
                      [&](const Row& row) { forgotten.emplace_back(row.Text(0)); });
        for (const auto& id : forgotten) {
            Forget(id);
        }
    });
    return token;
}

void PlayerStore::Forget(std::string_view player) {
    _storedVersions.erase(PlayerId(player));
    _database.Run("DELETE FROM install_tokens WHERE player = ?", {player});
    _database.Run("DELETE FROM snapshots WHERE player = ?", {player});
    _database.Run("DELETE FROM transactions WHERE player = ?", {player});
    _database.Run("DELETE FROM open_games WHERE player = ?", {player});
    _database.Run("DELETE FROM game_results WHERE player = ?", {player});
    _database.Run("DELETE FROM new_players WHERE player = ?", {player});
}

Option<PlayerId> PlayerStore::FindPlayerByInstallToken(std::string_view token) {
    Option<PlayerId> player;
    _database.Run("SELECT player FROM install_tokens WHERE hash = ?", {Crypto::Sha256(AsBytes(token))},
                  [&](const Row& row) { player = PlayerId(row.Text(0)); });
    return player;
}

GameId PlayerStore::OpenGame(const PlayerId& player, GameModel::GameMode mode) {
    auto game = GameId::Generate();
    Transact([&] {
        int open = 0;
        _database.Run("SELECT count(*) FROM open_games WHERE player = ?", {player.Value()},
                      [&](const Row& row) { open = row.Int(0); });
        if (open >= MaxOpenGames) {
            // Only the last game of a mode can still be played: the battle keeps one definition a mode.
            _database.Run("DELETE FROM open_games WHERE player = ? AND mode = ?",
                          {player.Value(), static_cast<int>(mode)});
        }
        _database.Run("INSERT INTO open_games VALUES (?, ?, ?)",
                      {player.Value(), game.Value(), static_cast<int>(mode)});
    });
    return game;
}

bool PlayerStore::IsGameId(const PlayerId& player, std::string_view id) {
    bool isGame = false;
    const auto found = [&](const Row&) { isGame = true; };
    _database.Run("SELECT 1 FROM open_games WHERE player = ? AND game = ?", {player.Value(), id}, found);
    _database.Run("SELECT 1 FROM game_results WHERE player = ? AND game = ?", {player.Value(), id}, found);
    return isGame || id.starts_with(UnissuedGamePrefix);
}

bool PlayerStore::IsGameOpen(const PlayerId& player, const GameId& game, GameModel::GameMode mode) {
    bool isOpen = false;
    _database.Run("SELECT 1 FROM open_games WHERE player = ? AND game = ? AND mode = ?",
                  {player.Value(), game.Value(), static_cast<int>(mode)}, [&](const Row&) { isOpen = true; });
    return isOpen;
}

bool PlayerStore::IsGameOpen(const PlayerId& player, const GameId& game) {
    bool isOpen = false;
    _database.Run("SELECT 1 FROM open_games WHERE player = ? AND game = ?", {player.Value(), game.Value()},
                  [&](const Row&) { isOpen = true; });
    return isOpen;
}

Option<PlayerDataForRestore> PlayerStore::Load(IUnitOfWork& unit) {
    Option<PlayerDataForRestore> stored;
    _database.Run("SELECT version, data FROM snapshots WHERE player = ?", {unit.PlayerId().Value()},
                  [&](const Row& row) {
                      const PlayerDataVersion version(row.Int(0));
                      stored = PlayerDataForRestore{version, Serializer::PlayerFromBytes(row.Blob(1)),
                                                    FindTransactions(unit, version, StoredVersion(unit.PlayerId()))};
                  });
    return stored;
}

ISaveDataResult PlayerStore::Save(IUnitOfWork& unit, const IDataToSave& data) {
    ISaveDataResult result = PlayerDataSavedSuccessfully();
    const Overloaded save{
        [&](const PlayerCommandResultTransaction& command) {
            result = SaveTransaction(unit, command, unit.TransactionId().Value());
        },
        [&](const PlayerGameResultTransaction& game) {
            const auto& player = unit.PlayerId();
            if (IsGameOpen(player, game.Game.Id)) {
                // No command can have taken the id of a game that the server has issued.
                result = SaveTransaction(unit, game, game.Game.Id.Value());
                SaveGameResult(player, game.Game, game.Scoreline);
            } else if (!game.TransactionEvents.empty()) {
                // Nothing is kept of a game that was never issued, but what it changed of the player, under a key
                // that no command can take: the same result may come again and change the player again.
                const auto key = std::string(UnissuedGamePrefix) + game.Game.Id.Value() + "@" +
                                 std::to_string(game.Player.Version.Next().Value());
                result = SaveTransaction(unit, game, key);
            }
        },
        [&](const BotGameResultTransaction& game) { SaveGameResult(unit.PlayerId(), game.Game, game.Scoreline); },
    };
    Transact([&] { std::visit(save, data); });
    return result;
}

ISaveDataResult PlayerStore::SaveTransaction(IUnitOfWork& unit, const PlayerCommandResultTransaction& data,
                                             std::string_view key) {
    const auto& player = unit.PlayerId();
    const auto before = data.Player.Version;
    if (StoredVersion(player) != before) {
        unit.Lifecycle().Notify(UnitOfWorkStep::OptimisticLockFailed);
        throw OptimisticLockException("The player was changed meanwhile (player_id=" + player.Value() + ")");
    }
    const bool isFirst = before == PlayerDataVersion::Initial;
    const auto after = isFirst || !data.TransactionEvents.empty() ? before.Next() : before;
    _database.Run("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {player.Value(), key, before.Value(), after.Value(), unit.CreatedAt().Ticks,
                   Serializer::EventsToBytes(data.TransactionEvents), Serializer::BundleToBytes(data.Attributes)});
    if (after == before) {
        return PlayerDataSavedSuccessfully();
    }
    _storedVersions.insert_or_assign(player, after);
    if (before == PlayerDataVersion::Initial.Next()) {
        _database.Run("DELETE FROM new_players WHERE player = ?", {player.Value()});
    }
    if (isFirst || after.Value() % SnapshotInterval == 0) {
        _database.Run("REPLACE INTO snapshots VALUES (?, ?, ?)",
                      {player.Value(), after.Value(), Serializer::PlayerToBytes(data.Player.CreateSnapshot())});
    }
    return PlayerDataVersionIncreased{after};
}

void PlayerStore::SaveGameResult(const PlayerId& player, const IFinishedGame& game,
                                 const Option<PlayerGameResultScoreline>& scoreline) {
    std::vector<std::string> others;
    for (const auto& other : game.ParticipantsOtherThan(player)) {
        others.push_back(other.Value());
    }
    _database.Run("INSERT INTO game_results VALUES (?, ?, ?, ?, ?, ?)",
                  {player.Value(), game.Id.Value(), Serializer::PlayerToBytes(game.Participants.At(player)),
                   scoreline ? 1 : 0, Serializer::BundleToBytes(scoreline.GetOrElse({}).Data),
                   Serializer::BundleToBytes({{OthersPath, std::move(others)}})});
    _database.Run("DELETE FROM open_games WHERE player = ? AND game = ?", {player.Value(), game.Id.Value()});
}

PlayerDataVersion PlayerStore::StoredVersion(const PlayerId& player) {
    if (const auto known = _storedVersions.find(player); known != _storedVersions.end()) {
        return known->second;
    }
    auto version = PlayerDataVersion::Initial;
    _database.Run(
        "SELECT version_after FROM transactions WHERE player = ? AND version_after > version_before "
        "ORDER BY version_after DESC LIMIT 1",
        {player.Value()}, [&](const Row& row) { version = PlayerDataVersion(row.Int(0)); });
    _storedVersions.emplace(player, version);
    return version;
}

Option<Transaction> PlayerStore::FindTransaction(IUnitOfWork& unit, const TransactionId& id) {
    Option<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions "
        "WHERE player = ? AND id = ?",
        {unit.PlayerId().Value(), id.Value()}, [&](const Row& row) { found = ReadTransaction(row); });
    return found;
}

std::vector<Transaction> PlayerStore::FindTransactions(IUnitOfWork& unit, PlayerDataVersion from,
                                                       PlayerDataVersion to) {
    std::vector<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = ? "
        "AND version_after > version_before AND version_after > ? AND version_after <= ? ORDER BY version_after",
        {unit.PlayerId().Value(), from.Value(), to.Value()},
        [&](const Row& row) { found.push_back(ReadTransaction(row)); });
    return found;
}

Option<StoredPlayerGameResult> PlayerStore::LoadPlayerGameResult(IUnitOfWork& unit, const GameId& id) {
    Option<StoredPlayerGameResult> found;
    _database.Run(
        "SELECT snapshot, has_scoreline, scoreline, others FROM game_results WHERE player = ? AND game = ?",
        {unit.PlayerId().Value(), id.Value()}, [&](const Row& row) {
            StoredPlayerGameResult result{Serializer::PlayerFromBytes(row.Blob(0)), None, {}};
            if (row.Int(1)) {
                result.Scoreline = PlayerGameResultScoreline{Serializer::BundleFromBytes(row.Blob(2))};
            }
            for (const auto& other : Serializer::BundleFromBytes(row.Blob(3)).Get(OthersPath).AsStringArray()) {
                result.Participants.emplace_back(other);
            }
            found = std::move(result);
        });
    return found;
}

void PlayerStore::ProtectPersonalData(IUnitOfWork&, const PlayerSnapshot&) {
    throw NotSupportedException("The local server does not protect personal data.");
}

void PlayerStore::ReplacePlayerData(IUnitOfWork&, const PlayerSnapshot&) {
    throw NotSupportedException("The local server does not replace players.");
}

int PlayerStore::TrackMatchedGame(IUnitOfWork&) {
    throw NotSupportedException("The local server does not count started games.");
}

}  // namespace Korvath::Server
