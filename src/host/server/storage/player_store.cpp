#include "host/server/storage/player_store.h"

#include <algorithm>

#include "backend/serialization/serializer.h"
#include "platform/crypto.h"
#include "platform/disposable.h"
#include "platform/overloaded.h"

namespace Korvath::Server {

using namespace Backend;

namespace {

constexpr Sql Schema = R"(
    CREATE TABLE IF NOT EXISTS install_tokens (hash BLOB PRIMARY KEY, player TEXT NOT NULL) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS snapshots (player TEXT PRIMARY KEY, version INTEGER NOT NULL, data BLOB NOT NULL);
    CREATE TABLE IF NOT EXISTS transactions (
        player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after INTEGER NOT NULL, tie TEXT NOT NULL DEFAULT '',
        id TEXT NOT NULL, version_before INTEGER NOT NULL,
        created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL,
        CHECK (tie = iif(is_change, '', id)),
        PRIMARY KEY (player, is_change, version_after, tie)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS open_games (
        player TEXT, game TEXT, mode INTEGER NOT NULL, PRIMARY KEY (player, game)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS game_results (
        player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT NULL, scoreline BLOB NOT NULL,
        others BLOB NOT NULL, PRIMARY KEY (player, game));
    CREATE INDEX IF NOT EXISTS tokens_of_players ON install_tokens (player);
    CREATE TABLE IF NOT EXISTS new_players (player TEXT UNIQUE NOT NULL);
)";

/// The form of the tables that this store writes. Older files are brought to it when they are opened.
constexpr int SchemaVersion = 5;

// The transaction of a game lies under this and the game's id, apart from the ids that clients choose for their
// commands; that of a game never issued, under this, its id, "@" and the version that it made.
constexpr std::string_view GamePrefix = "game:";

constexpr int TokenBytes = 32;
constexpr const char* OthersPath = "ids";

std::string GameKey(std::string_view game) {
    return std::string(GamePrefix) + std::string(game);
}

Transaction ReadTransaction(const Row& row) {
    const DateTime createdAt{row.Long(2)};
    return {PlayerDataVersion(row.Int(0)), PlayerDataVersion(row.Int(1)), createdAt,
            Serializer::EventsFromBytes(row.Blob(3), createdAt), Serializer::BundleFromBytes(row.Blob(4))};
}

bool IsGameResult(const Transaction& transaction) {
    return std::ranges::any_of(transaction.Events, [](const EventEnvelope& event) {
        return event.Stage == OperationStage::HandleGameStatistics;
    });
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
        int keyPart = 0;
        _database.Run("SELECT pk FROM pragma_table_info('transactions') WHERE name = 'is_change'", {},
                      [&](const Row& row) { keyPart = row.Int(0); });
        bool isTied = false;
        _database.Run("SELECT count(*) FROM pragma_table_info('transactions') WHERE name = 'tie'", {},
                      [&](const Row& row) { isTied = row.Int(0) != 0; });
        // A new file has its tables in their form already; the last earlier one has its games' keys apart.
        if (!isTied && keyPart != 2) {
            bool isNumbered = false;
            _database.Run("SELECT count(*) FROM pragma_table_info('transactions') WHERE name = 'sequence'", {},
                          [&](const Row& row) { isNumbered = row.Int(0) != 0; });
            if (!isNumbered) {
                // Numbered first, so that each row can be named while the games' keys are set apart.
                _database.Run("DROP INDEX IF EXISTS changes");
                _database.Run(
                    "CREATE TABLE numbered_transactions (sequence INTEGER PRIMARY KEY, player TEXT NOT NULL, id TEXT "
                    "NOT NULL, version_before INTEGER NOT NULL, version_after INTEGER NOT NULL, created_at INTEGER NOT "
                    "NULL, events BLOB NOT NULL, attributes BLOB NOT NULL)");
                _database.Run(
                    "INSERT INTO numbered_transactions SELECT row_number() OVER (ORDER BY player, version_after, "
                    "version_before, created_at, id), player, id, version_before, version_after, created_at, events, "
                    "attributes FROM transactions");
                _database.Run("DROP TABLE transactions");
                _database.Run("ALTER TABLE numbered_transactions RENAME TO transactions");
            }
            // Dropped with the table: without it, setting the games' keys apart would read the table once a game.
            _database.Run("CREATE INDEX IF NOT EXISTS keys_while_moving ON transactions (player, id)");
            KeepGamesApart();
        }
        if (!isTied) {
            // Each player's rows together, its changes apart from the commands that changed nothing and each in the
            // order of the versions: a new row goes after the player's last of its kind, and a load reads one range of
            // changes, however many commands changed nothing. In the order they were saved, all players' rows needed
            // an index of each player's changes besides, a third tree that every command wrote. A change's key in the
            // tree is its version alone, so the tree itself holds one change a version of a player; a command that
            // changed nothing is told apart by its id. Should an earlier server have stored two changes under one
            // version, the first keeps it, and the other stays only to answer its repeat.
            _database.Run(
                "CREATE TABLE tied_transactions (player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after "
                "INTEGER NOT NULL, tie TEXT NOT NULL DEFAULT '', id TEXT NOT NULL, version_before INTEGER NOT NULL, "
                "created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL, CHECK (tie = "
                "iif(is_change, '', id)), PRIMARY KEY (player, is_change, version_after, tie)) WITHOUT ROWID");
            _database.Run(
                "INSERT INTO tied_transactions SELECT player, is_change, version_after, iif(is_change, '', id), id, "
                "version_before, created_at, events, attributes FROM (SELECT *, version_after > version_before AND "
                "row_number() OVER (PARTITION BY player, version_after > version_before, version_after ORDER BY "
                "created_at, id) = 1 AS is_change FROM (SELECT player, id, version_before, version_after, created_at, "
                "events, attributes FROM transactions)) ORDER BY 1, 2, 3, 4");
            _database.Run("DROP TABLE transactions");
            _database.Run("ALTER TABLE tied_transactions RENAME TO transactions");
        }
        // Whatever a check in front of the database knows, it keeps one transaction a key of a player.
        _database.Run("CREATE UNIQUE INDEX IF NOT EXISTS transaction_keys ON transactions (player, id)");
        _database.Run("PRAGMA user_version = 5");
    });
}

void PlayerStore::KeepGamesApart() {
    // The oldest files kept a game's transaction under its prefix already, and some servers after them kept it under
    // the game's bare id, where a command could have taken the same id first. A row under a game's bare id is the
    // game's only when the game has no row under its prefix; of two such rows, the one that the game's result wrote.
    struct Candidate {
        std::int64_t Sequence;
        std::string Player;
        std::string Id;
        bool IsResult;
    };
    std::vector<Candidate> candidates;
    _database.Run(
        "SELECT t.sequence, t.player, t.id, t.version_before, t.version_after, t.created_at, t.events, t.attributes "
        "FROM transactions t JOIN game_results g ON g.player = t.player AND g.game = t.id WHERE NOT EXISTS (SELECT 1 "
        "FROM transactions p WHERE p.player = t.player AND p.id = 'game:' || t.id) ORDER BY t.player, t.id, "
        "t.sequence",
        {}, [&](const Row& row) {
            const DateTime createdAt{row.Long(5)};
            const Transaction transaction{PlayerDataVersion(row.Int(3)), PlayerDataVersion(row.Int(4)), createdAt,
                                          Serializer::EventsFromBytes(row.Blob(6), createdAt),
                                          Serializer::BundleFromBytes(row.Blob(7))};
            candidates.push_back(
                {row.Long(0), std::string(row.Text(1)), std::string(row.Text(2)), IsGameResult(transaction)});
        });
    for (std::size_t first = 0; first < candidates.size();) {
        auto last = first;
        while (last + 1 < candidates.size() && candidates[last + 1].Player == candidates[first].Player &&
               candidates[last + 1].Id == candidates[first].Id) {
            ++last;
        }
        // Without a row that the result wrote, the later one.
        auto game = last;
        for (auto at = first; at <= last; ++at) {
            game = candidates[at].IsResult ? at : game;
        }
        _database.Run("UPDATE transactions SET id = ? WHERE sequence = ?",
                      {GameKey(candidates[game].Id), candidates[game].Sequence});
        first = last + 1;
    }
}

void PlayerStore::Transact(const std::function<void()>& change) {
    ++_depth;
    const ScopeExit leave([&] {
        if (--_depth == 0) {
            _changedInTransaction.clear();
        }
    });
    try {
        _database.Transact(change);
    } catch (...) {
        // Only what was rolled back may have been remembered wrongly; an inner rollback forgets a little more. The
        // list stays until the outermost transaction ends, which may still roll back.
        for (const auto& player : _changedInTransaction) {
            _versions.erase(player);
        }
        throw;
    }
}

std::string PlayerStore::IssueInstallToken(const PlayerId& player,
                                           const std::function<bool(const PlayerId&)>& isConnected) {
    auto token = ToHex(Crypto::SecureRandomBytes(TokenBytes));
    Transact([&] {
        _database.Run("INSERT INTO install_tokens VALUES (?, ?)", {Crypto::Sha256(AsBytes(token)), player.Value()});
        _database.Run("INSERT OR IGNORE INTO new_players (player) VALUES (?)", {player.Value()});
        int count = 0;
        _database.Run("SELECT count(*) FROM new_players", {}, [&](const Row& row) { count = row.Int(0); });
        if (count <= MaxNewPlayers) {
            return;
        }
        // The oldest first. A player who is connected or has a game open is in play, and is never forgotten.
        std::vector<PlayerId> idle;
        _database.Run(
            "SELECT player FROM new_players n WHERE NOT EXISTS (SELECT 1 FROM open_games g WHERE g.player = n.player) "
            "ORDER BY rowid",
            {}, [&](const Row& row) { idle.emplace_back(row.Text(0)); });
        for (const auto& id : idle) {
            if (count <= MaxNewPlayers) {
                break;
            }
            if (id != player && !(isConnected && isConnected(id))) {
                Forget(id.Value());
                --count;
            }
        }
        // Past the bound while all are connected, the login is kept all the same: refusing it would let strangers
        // lock newcomers out.
    });
    return token;
}

void PlayerStore::Forget(std::string_view player) {
    _versions.erase(PlayerId(player));
    _database.Run("DELETE FROM transactions WHERE player = ?", {player});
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
        // A game stays open until its result changes the player, so a player who has one is in play for good, as one
        // who renamed itself is, and no login needs to look past it: strangers who leave their games open neither
        // lock newcomers out nor make each login read more.
        _database.Run("DELETE FROM new_players WHERE player = ?", {player.Value()});
    });
    return game;
}

bool PlayerStore::MayCommandTake(const PlayerId& player, std::string_view key) {
    if (key.starts_with(GamePrefix)) {
        return false;
    }
    // Every command asks, so all three are asked in one statement.
    bool mayTake = true;
    _database.Run(
        "SELECT NOT (EXISTS (SELECT 1 FROM open_games WHERE player = ?1 AND game = ?2) OR "
        "EXISTS (SELECT 1 FROM game_results WHERE player = ?1 AND game = ?2)) OR "
        "EXISTS (SELECT 1 FROM transactions WHERE player = ?1 AND id = ?2)",
        {player.Value(), key}, [&](const Row& row) { mayTake = row.Int(0) != 0; });
    return mayTake;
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
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = ? AND "
        "is_change = 1 AND version_after > ? ORDER BY version_after",
        {player.Value(), restore.Version.Value()},
        [&](const Row& row) { restore.Transactions.push_back(ReadTransaction(row)); });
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
                    result = SaveTransaction(unit, game, GameKey(game.Game.Id.Value()));
                    SaveGameResult(player, game.Game, game.Scoreline);
                } else if (!game.TransactionEvents.empty()) {
                    // Nothing is kept of a game that was never issued, but what it changed of the player: the same
                    // result may come again and change the player again.
                    const auto key =
                        GameKey(game.Game.Id.Value()) + "@" + std::to_string(game.Player.Version.Next().Value());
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
    if (StoredVersion(player) != before) {
        unit.Lifecycle().Notify(UnitOfWorkStep::OptimisticLockFailed);
        throw OptimisticLockException("The player was changed meanwhile (player_id=" + player.Value() + ")");
    }
    const bool isFirst = before == PlayerDataVersion::Initial;
    const auto after = isFirst || !data.TransactionEvents.empty() ? before.Next() : before;
    const bool isChange = after != before;
    const bool isNewNoLonger = isChange && before == PlayerDataVersion::Initial.Next();
    const bool isSnapshot = isChange && (isFirst || after.Value() % SnapshotInterval == 0);
    const auto write = [&] {
        // The database refuses a second row under the key, and a second change under the version.
        _database.Run("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {player.Value(), isChange ? 1 : 0, after.Value(), isChange ? std::string_view() : key, key,
                       before.Value(), unit.CreatedAt().Ticks, Serializer::EventsToBytes(data.TransactionEvents),
                       Serializer::BundleToBytes(data.Attributes)});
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
    if (!isChange) {
        return PlayerDataSavedSuccessfully();
    }
    // Only once all is written: a failure leaves the version as it was.
    RememberVersion(player, after);
    return PlayerDataVersionIncreased{after};
}

PlayerDataVersion PlayerStore::StoredVersion(const PlayerId& player) {
    if (const auto known = _versions.find(player); known != _versions.end()) {
        return known->second;
    }
    int version = 0;
    _database.Run("SELECT max(version_after) FROM transactions WHERE player = ? AND is_change = 1", {player.Value()},
                  [&](const Row& row) { version = row.Int(0); });
    RememberVersion(player, PlayerDataVersion(version));
    return PlayerDataVersion(version);
}

void PlayerStore::RememberVersion(const PlayerId& player, PlayerDataVersion version) {
    if (_versions.size() >= MaxRememberedVersions && !_versions.contains(player)) {
        _versions.clear();
    }
    _versions.insert_or_assign(player, version);
    if (_depth > 0) {
        _changedInTransaction.push_back(player);
    }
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

Option<Transaction> PlayerStore::FindTransaction(IUnitOfWork& unit, const TransactionId& id) {
    // The engine asks for a command's transaction by the unit's own id, and for a game's by the game's id before the
    // unit takes that as its own.
    return FindStored(unit.PlayerId(), id == unit.TransactionId() ? id.Value() : GameKey(id.Value()));
}

Option<Transaction> PlayerStore::FindStored(const PlayerId& player, std::string_view key) {
    Option<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = ? AND "
        "id = ?",
        {player.Value(), key}, [&](const Row& row) { found = ReadTransaction(row); });
    return found;
}

std::vector<Transaction> PlayerStore::FindTransactions(IUnitOfWork& unit, PlayerDataVersion from,
                                                       PlayerDataVersion to) {
    std::vector<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = ? AND "
        "is_change = 1 AND version_after > ? AND version_after <= ? ORDER BY version_after",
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
