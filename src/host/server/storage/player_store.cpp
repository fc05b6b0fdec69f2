#include "host/server/storage/player_store.h"

#include "backend/serialization/serializer.h"
#include "platform/crypto.h"
#include "platform/overloaded.h"

namespace Korvath::Server {

using namespace Backend;

namespace {

constexpr Sql Schema = R"(
    CREATE TABLE IF NOT EXISTS install_tokens (hash BLOB PRIMARY KEY, player TEXT NOT NULL) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS snapshots (player TEXT PRIMARY KEY, version INTEGER NOT NULL, data BLOB NOT NULL);
    CREATE TABLE IF NOT EXISTS transactions (
        player TEXT, id TEXT, version_before INTEGER NOT NULL, version_after INTEGER NOT NULL,
        created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL, PRIMARY KEY (player, id))
        WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS open_games (
        player TEXT, game TEXT, mode INTEGER NOT NULL, PRIMARY KEY (player, game)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS game_results (
        player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT NULL, scoreline BLOB NOT NULL,
        others BLOB NOT NULL, PRIMARY KEY (player, game));
    CREATE INDEX IF NOT EXISTS tokens_of_players ON install_tokens (player);
    CREATE TABLE IF NOT EXISTS new_players (player TEXT UNIQUE NOT NULL);
)";

/// The form of the tables that this store writes. Older files are brought to it when they are opened.
constexpr int SchemaVersion = 1;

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

PlayerStore::PlayerStore(const std::filesystem::path& folder) : _database(folder / "players.sqlite", Schema) {
    Migrate();
}

void PlayerStore::Migrate() {
    int version = 0;
    _database.Run("PRAGMA user_version", {}, [&](const Row& row) { version = row.Int(0); });
    if (version >= SchemaVersion) {
        return;
    }
    _database.Transact([&] {
        bool isKeyed = false;
        _database.Run(
            "SELECT instr(upper(sql), 'WITHOUT ROWID') > 0 FROM sqlite_master WHERE type = 'table' AND "
            "name = 'transactions'",
            {}, [&](const Row& row) { isKeyed = row.Int(0) != 0; });
        if (!isKeyed) {
            // Rows apart from the tree of their keys: every command wrote both.
            _database.Run(
                "CREATE TABLE keyed_transactions (player TEXT, id TEXT, version_before INTEGER NOT NULL, "
                "version_after INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, "
                "attributes BLOB NOT NULL, PRIMARY KEY (player, id)) WITHOUT ROWID");
            _database.Run(
                "INSERT INTO keyed_transactions SELECT player, id, version_before, version_after, created_at, "
                "events, attributes FROM transactions");
            _database.Run("DROP TABLE transactions");
            _database.Run("ALTER TABLE keyed_transactions RENAME TO transactions");
        }
        // The changes of each player in their order, a second tree that every command wrote. What a load needs of
        // them is now found from the snapshot on.
        _database.Run("DROP INDEX IF EXISTS changes");
        // A game that the server issued kept its transaction under the prefix that now marks only the others.
        _database.Run(
            "UPDATE OR IGNORE transactions SET id = substr(id, 6) WHERE id GLOB 'game:*' AND id NOT GLOB '*@*'");
        _database.Run("PRAGMA user_version = 1");
    });
}

void PlayerStore::Transact(const std::function<void()>& change) {
    try {
        _database.Transact(change);
    } catch (...) {
        // What was rolled back may have been remembered.
        _histories.clear();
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
    _histories.erase(PlayerId(player));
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
    const auto& player = unit.PlayerId();
    Option<PlayerDataForRestore> stored;
    _database.Run("SELECT version, data FROM snapshots WHERE player = ?", {player.Value()}, [&](const Row& row) {
        stored = PlayerDataForRestore{PlayerDataVersion(row.Int(0)), Serializer::PlayerFromBytes(row.Blob(1)), {}};
    });
    if (!stored) {
        return None;
    }
    auto restore = *std::move(stored);
    // One transaction for all the reads, instead of one for each.
    Transact([&] {
        for (const auto& key : HistoryOf(player).SinceSnapshot) {
            restore.Transactions.push_back(FindStored(player, key).GetOrThrow([&] {
                return DatabaseException("A transaction of the player is missing (player_id=" + player.Value() +
                                         ",key=" + key + ")");
            }));
        }
    });
    return restore;
}

ISaveDataResult PlayerStore::Save(IUnitOfWork& unit, const IDataToSave& data) {
    ISaveDataResult result = PlayerDataSavedSuccessfully();
    const Overloaded save{
        [&](const PlayerCommandResultTransaction& command) {
            result = SaveTransaction(unit, command, unit.TransactionId().Value());
        },
        [&](const PlayerGameResultTransaction& game) {
            Transact([&] {
                const auto& player = unit.PlayerId();
                if (IsGameOpen(player, game.Game.Id)) {
                    // No command can have taken the id of a game that the server has issued.
                    result = SaveTransaction(unit, game, game.Game.Id.Value());
                    SaveGameResult(player, game.Game, game.Scoreline);
                } else if (!game.TransactionEvents.empty()) {
                    // Nothing is kept of a game that was never issued, but what it changed of the player, under a
                    // key that no command can take: the same result may come again and change the player again.
                    const auto key = std::string(UnissuedGamePrefix) + game.Game.Id.Value() + "@" +
                                     std::to_string(game.Player.Version.Next().Value());
                    result = SaveTransaction(unit, game, key);
                }
            });
        },
        [&](const BotGameResultTransaction& game) {
            Transact([&] { SaveGameResult(unit.PlayerId(), game.Game, game.Scoreline); });
        },
    };
    std::visit(save, data);
    return result;
}

ISaveDataResult PlayerStore::SaveTransaction(IUnitOfWork& unit, const PlayerCommandResultTransaction& data,
                                             std::string_view key) {
    const auto& player = unit.PlayerId();
    const auto before = data.Player.Version;
    auto& history = HistoryOf(player);
    if (history.Version != before) {
        unit.Lifecycle().Notify(UnitOfWorkStep::OptimisticLockFailed);
        throw OptimisticLockException("The player was changed meanwhile (player_id=" + player.Value() + ")");
    }
    const bool isFirst = before == PlayerDataVersion::Initial;
    const auto after = isFirst || !data.TransactionEvents.empty() ? before.Next() : before;
    const bool isChange = after != before;
    const bool isNewNoLonger = isChange && before == PlayerDataVersion::Initial.Next();
    const bool isSnapshot = isChange && (isFirst || after.Value() % SnapshotInterval == 0);
    const auto write = [&] {
        _database.Run("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {player.Value(), key, before.Value(), after.Value(), unit.CreatedAt().Ticks,
                       Serializer::EventsToBytes(data.TransactionEvents), Serializer::BundleToBytes(data.Attributes)});
        if (isNewNoLonger) {
            _database.Run("DELETE FROM new_players WHERE player = ?", {player.Value()});
        }
        if (isSnapshot) {
            _database.Run("REPLACE INTO snapshots VALUES (?, ?, ?)",
                          {player.Value(), after.Value(), Serializer::PlayerToBytes(data.Player.CreateSnapshot())});
        }
    };
    // Most saves are one row, which the database keeps whole or not at all without a transaction around it.
    if (isNewNoLonger || isSnapshot) {
        Transact(write);
    } else {
        write();
    }
    // Every stored key must pass the filter; one that was rolled back may, since a rollback forgets all histories.
    history.Keys.Add(key);
    if (!isChange) {
        return PlayerDataSavedSuccessfully();
    }
    // Only once all is written: a failure leaves the history as it was.
    history.Version = after;
    if (isSnapshot) {
        history.SinceSnapshot.clear();
    } else {
        history.SinceSnapshot.emplace_back(key);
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

PlayerStore::History& PlayerStore::HistoryOf(const PlayerId& player) {
    if (const auto known = _histories.find(player); known != _histories.end()) {
        return known->second;
    }
    // Once for each player while the store is open, a pass over all the player's transactions.
    History history;
    _database.Run("SELECT version FROM snapshots WHERE player = ?", {player.Value()},
                  [&](const Row& row) { history.Version = PlayerDataVersion(row.Int(0)); });
    std::vector<std::string> keys;
    std::vector<std::pair<int, std::string>> changes;
    _database.Run("SELECT id, version_before, version_after FROM transactions WHERE player = ?", {player.Value()},
                  [&](const Row& row) {
                      keys.emplace_back(row.Text(0));
                      if (row.Int(2) > row.Int(1) && row.Int(2) > history.Version.Value()) {
                          changes.emplace_back(row.Int(2), row.Text(0));
                      }
                  });
    history.Keys = KeyFilter(2 * keys.size());
    for (const auto& key : keys) {
        history.Keys.Add(key);
    }
    std::ranges::sort(changes);
    for (auto& [version, key] : changes) {
        history.SinceSnapshot.push_back(std::move(key));
        history.Version = PlayerDataVersion(version);
    }
    return _histories.emplace(player, std::move(history)).first->second;
}

Option<Transaction> PlayerStore::FindTransaction(IUnitOfWork& unit, const TransactionId& id) {
    if (!HistoryOf(unit.PlayerId()).Keys.MayHold(id.Value())) {
        return None;
    }
    return FindStored(unit.PlayerId(), id.Value());
}

Option<Transaction> PlayerStore::FindStored(const PlayerId& player, std::string_view key) {
    Option<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions "
        "WHERE player = ? AND id = ?",
        {player.Value(), key}, [&](const Row& row) { found = ReadTransaction(row); });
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
