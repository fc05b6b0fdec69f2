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
        sequence INTEGER PRIMARY KEY, player TEXT NOT NULL, id TEXT NOT NULL, version_before INTEGER NOT NULL,
        version_after INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL);
    CREATE TABLE IF NOT EXISTS open_games (
        player TEXT, game TEXT, mode INTEGER NOT NULL, PRIMARY KEY (player, game)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS game_results (
        player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT NULL, scoreline BLOB NOT NULL,
        others BLOB NOT NULL, PRIMARY KEY (player, game));
    CREATE INDEX IF NOT EXISTS tokens_of_players ON install_tokens (player);
    CREATE TABLE IF NOT EXISTS new_players (player TEXT UNIQUE NOT NULL);
)";

/// The form of the tables that this store writes. Older files are brought to it when they are opened.
constexpr int SchemaVersion = 2;

// Kept apart from the ids that clients choose for their commands.
constexpr std::string_view UnissuedGamePrefix = "game:";

constexpr int TokenBytes = 32;
constexpr const char* OthersPath = "ids";

/// Tells most keys apart where the filter cannot; a read of the row decides.
std::uint32_t FingerprintOf(std::string_view key) {
    const std::uint64_t hash = std::hash<std::string_view>()(key);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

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
        bool isNumbered = false;
        _database.Run("SELECT count(*) FROM pragma_table_info('transactions') WHERE name = 'sequence'", {},
                      [&](const Row& row) { isNumbered = row.Int(0) != 0; });
        if (isNumbered) {
            return _database.Run("PRAGMA user_version = 2");
        }
        // The changes of each player in their order, a second tree that every command wrote.
        _database.Run("DROP INDEX IF EXISTS changes");
        // A game that the server issued kept its transaction under the prefix that now marks only the others.
        _database.Run(
            "UPDATE OR IGNORE transactions SET id = substr(id, 6) WHERE id GLOB 'game:*' AND id NOT GLOB '*@*'");
        // Kept by their keys, a command's row went to a random place among the player's, and often split a page.
        _database.Run(
            "CREATE TABLE numbered_transactions (sequence INTEGER PRIMARY KEY, player TEXT NOT NULL, id TEXT NOT "
            "NULL, version_before INTEGER NOT NULL, version_after INTEGER NOT NULL, created_at INTEGER NOT NULL, "
            "events BLOB NOT NULL, attributes BLOB NOT NULL)");
        _database.Run(
            "INSERT INTO numbered_transactions SELECT row_number() OVER (ORDER BY player, version_after, "
            "version_before, created_at, id), player, id, version_before, version_after, created_at, events, "
            "attributes FROM transactions");
        _database.Run("DROP TABLE transactions");
        _database.Run("ALTER TABLE numbered_transactions RENAME TO transactions");
        _database.Run("PRAGMA user_version = 2");
    });
}

void PlayerStore::Transact(const std::function<void()>& change) {
    try {
        _database.Transact(change);
    } catch (...) {
        // What was rolled back may have been remembered.
        _histories.clear();
        _hasHistories = false;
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
    const PlayerId id(player);
    for (const auto& place : HistoryOf(id).Places) {
        _database.Run("DELETE FROM transactions WHERE sequence = ?", {place.Sequence});
    }
    _histories.erase(id);
    _database.Run("DELETE FROM install_tokens WHERE player = ?", {player});
    _database.Run("DELETE FROM snapshots WHERE player = ?", {player});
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
    if (id.starts_with(UnissuedGamePrefix)) {
        return true;
    }
    // Every command asks, so both tables are asked in one statement.
    bool isGame = false;
    _database.Run(
        "SELECT EXISTS (SELECT 1 FROM open_games WHERE player = ?1 AND game = ?2) OR "
        "EXISTS (SELECT 1 FROM game_results WHERE player = ?1 AND game = ?2)",
        {player.Value(), id}, [&](const Row& row) { isGame = row.Int(0) != 0; });
    return isGame;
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
    const auto& history = HistoryOf(player);
    if (history.InSnapshot < history.Places.size()) {
        _database.Run(
            "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE sequence >= "
            "? AND player = ? AND version_after > version_before AND version_after > ? ORDER BY sequence",
            {history.Places[history.InSnapshot].Sequence, player.Value(), restore.Version.Value()},
            [&](const Row& row) { restore.Transactions.push_back(ReadTransaction(row)); });
    }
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
    const auto sequence = _lastSequence + 1;
    const auto write = [&] {
        _database.Run("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                      {sequence, player.Value(), key, before.Value(), after.Value(), unit.CreatedAt().Ticks,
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
    // Only once all is written: a failure leaves the history as it was. One that was rolled back later is forgotten
    // with all the others.
    _lastSequence = sequence;
    history.Keys.Add(key);
    history.Places.push_back({sequence, FingerprintOf(key)});
    if (!isChange) {
        return PlayerDataSavedSuccessfully();
    }
    history.Version = after;
    if (isSnapshot) {
        history.InSnapshot = history.Places.size();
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
    if (!_hasHistories) {
        ReadHistories();
    }
    return _histories[player];
}

void PlayerStore::ReadHistories() {
    _histories.clear();
    _lastSequence = 0;
    std::unordered_map<PlayerId, int> snapshots;
    _database.Run("SELECT player, version FROM snapshots", {},
                  [&](const Row& row) { snapshots.emplace(PlayerId(row.Text(0)), row.Int(1)); });
    std::unordered_map<PlayerId, std::vector<std::string>> keys;
    _database.Run("SELECT sequence, player, id, version_before, version_after FROM transactions ORDER BY sequence", {},
                  [&](const Row& row) {
                      const PlayerId player(row.Text(1));
                      auto& history = _histories[player];
                      auto& playerKeys = keys[player];
                      _lastSequence = row.Long(0);
                      playerKeys.emplace_back(row.Text(2));
                      history.Places.push_back({_lastSequence, FingerprintOf(playerKeys.back())});
                      const auto snapshot = snapshots.find(player);
                      const auto after = row.Int(4);
                      if (snapshot != snapshots.end() && after <= snapshot->second) {
                          history.InSnapshot = history.Places.size();
                      }
                      if (after > row.Int(3)) {
                          history.Version = PlayerDataVersion(after);
                      }
                  });
    for (auto& [player, history] : _histories) {
        const auto& playerKeys = keys[player];
        history.Keys = KeyFilter(2 * playerKeys.size());
        for (const auto& key : playerKeys) {
            history.Keys.Add(key);
        }
    }
    _hasHistories = true;
}

Option<Transaction> PlayerStore::FindTransaction(IUnitOfWork& unit, const TransactionId& id) {
    return FindStored(unit.PlayerId(), id.Value());
}

Option<Transaction> PlayerStore::FindStored(const PlayerId& player, std::string_view key) {
    const auto& history = HistoryOf(player);
    if (!history.Keys.MayHold(key)) {
        return None;
    }
    const auto fingerprint = FingerprintOf(key);
    Option<Transaction> found;
    // The newest first: a client repeats what it sent last.
    for (auto place = history.Places.rbegin(); place != history.Places.rend() && !found; ++place) {
        if (place->Fingerprint == fingerprint) {
            _database.Run(
                "SELECT version_before, version_after, created_at, events, attributes FROM transactions "
                "WHERE sequence = ? AND player = ? AND id = ?",
                {place->Sequence, player.Value(), key}, [&](const Row& row) { found = ReadTransaction(row); });
        }
    }
    return found;
}

std::vector<Transaction> PlayerStore::FindTransactions(IUnitOfWork& unit, PlayerDataVersion from,
                                                       PlayerDataVersion to) {
    std::vector<Transaction> found;
    const auto& places = HistoryOf(unit.PlayerId()).Places;
    if (places.empty()) {
        return found;
    }
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE sequence "
        "BETWEEN ? AND ? AND player = ? AND version_after > version_before AND version_after > ? AND "
        "version_after <= ? ORDER BY sequence",
        {places.front().Sequence, places.back().Sequence, unit.PlayerId().Value(), from.Value(), to.Value()},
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
