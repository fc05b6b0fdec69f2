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
        player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after INTEGER NOT NULL,
        tie_kind INTEGER NOT NULL DEFAULT 0, tie TEXT NOT NULL DEFAULT '', kind INTEGER NOT NULL, id TEXT NOT NULL,
        version_before INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL,
        CHECK (kind BETWEEN 0 AND 2 AND tie_kind = iif(is_change, 0, kind) AND tie = iif(is_change, '', id)),
        PRIMARY KEY (player, is_change, version_after, tie_kind, tie)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS open_games (
        player TEXT, game TEXT, mode INTEGER NOT NULL, PRIMARY KEY (player, game)) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS game_results (
        player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT NULL, scoreline BLOB NOT NULL,
        others BLOB NOT NULL, PRIMARY KEY (player, game));
    CREATE INDEX IF NOT EXISTS tokens_of_players ON install_tokens (player);
    CREATE TABLE IF NOT EXISTS new_players (player TEXT UNIQUE NOT NULL);
)";

/// The form of the tables that this store writes. Older files are brought to it when they are opened.
constexpr int SchemaVersion = 8;

constexpr int TokenBytes = 32;
/// What a new player's id is digested from before its token, so that the digest is never the token's stored hash.
constexpr std::string_view NewPlayerPrefix = "korvath new player ";
constexpr std::size_t PlayerIdBytes = 16;
constexpr const char* OthersPath = "ids";
Transaction ReadTransaction(const Row& row) {
    const DateTime createdAt{row.Long(2)};
    return {PlayerDataVersion(row.Int(0)), PlayerDataVersion(row.Int(1)), createdAt,
            Serializer::EventsFromBytes(row.Blob(3), createdAt), Serializer::BundleFromBytes(row.Blob(4))};
}

bool HasEventOf(const std::vector<EventEnvelope>& events, OperationStage stage) {
    return std::ranges::any_of(events, [&](const EventEnvelope& event) { return event.Stage == stage; });
}

bool IsGameResult(const std::vector<EventEnvelope>& events) {
    return HasEventOf(events, OperationStage::HandleGameStatistics);
}

/// What every login after the first writes: its time, and the catalog it used. A new player made again gets both anew.
bool IsLoginAlone(const std::vector<EventEnvelope>& events) {
    const auto isLogin = [](const EventEnvelope& event) { return std::holds_alternative<NewLogin>(event.Event); };
    return std::ranges::any_of(events, isLogin) && std::ranges::all_of(events, [&](const EventEnvelope& event) {
               return isLogin(event) || std::holds_alternative<LastUsedCatalogUpdated>(event.Event);
           });
}

}  // namespace

/// Whose a stored transaction is. A command's key is the id that its client chose, a game's the game's id, and the two
/// never meet, whatever text a client sends.
enum class PlayerStore::KeyKind : std::int64_t {
    Command = 0,
    Game = 1,
    /// Kept only for its changes: an earlier server stored the result of a game that it never issued once for each
    /// time that it was sent and changed the player, and no repeat is answered with it.
    Replayed = 2,
};

PlayerStore::PlayerStore(const std::filesystem::path& folder, int maxNewPlayers)
    : _database(folder / "players.sqlite", Schema), _maxNewPlayers(maxNewPlayers) {
    Migrate();
}

void PlayerStore::Migrate() {
    int version = 0;
    _database.Run("PRAGMA user_version", {}, [&](const Row& row) { version = row.Int(0); });
    if (version >= SchemaVersion) {
        return;
    }
    // What a migration drops lives on in the tables that it made of it, so the dropped pages may keep their bytes
    // until they are used again. Zeroed, as SQLite may be built to do, every one of them would be written into the
    // log as well, and a file could not be opened without free room as large as all that it keeps.
    int secureDelete = 0;
    _database.Run("PRAGMA secure_delete", {}, [&](const Row& row) { secureDelete = row.Int(0); });
    _database.Run("PRAGMA secure_delete = 0");
    // A migration may change more of the file than memory holds, and it is kept or rolled back only whole, so its
    // pages may go into the log before it commits. It rolls back no savepoint.
    _database.Run("PRAGMA cache_spill = ON");
    _database.Transact([&] {
        const auto hasColumn = [&](Sql query) {
            bool has = false;
            _database.Run(query, {}, [&](const Row& row) { has = row.Int(0) != 0; });
            return has;
        };
        int keyPart = 0;
        _database.Run("SELECT pk FROM pragma_table_info('transactions') WHERE name = 'is_change'", {},
                      [&](const Row& row) { keyPart = row.Int(0); });
        const bool isTied = hasColumn("SELECT count(*) FROM pragma_table_info('transactions') WHERE name = 'tie'");
        // A new file has its tables in their form already.
        if (!hasColumn("SELECT count(*) FROM pragma_table_info('transactions') WHERE name = 'kind'")) {
            if (!isTied && keyPart != 2 &&
                !hasColumn("SELECT count(*) FROM pragma_table_info('transactions') WHERE name = 'sequence'")) {
                // Numbered, so that each row can be named while the player's rows are put together.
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
            if (!isTied) {
                // Each player's rows together, its changes apart from the commands that changed nothing and each in
                // the order of the versions: a new row goes after the player's last of its kind, and a load reads one
                // range of changes, however many commands changed nothing. Should an earlier server have stored two
                // changes under one version, the first keeps it, and the other stays only to answer its repeat.
                _database.Run(
                    "CREATE TABLE tied_transactions (player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after "
                    "INTEGER NOT NULL, tie TEXT NOT NULL, id TEXT NOT NULL, version_before INTEGER NOT NULL, "
                    "created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL, PRIMARY KEY "
                    "(player, is_change, version_after, tie)) WITHOUT ROWID");
                _database.Run(
                    "INSERT INTO tied_transactions SELECT player, is_change, version_after, iif(is_change, '', id), "
                    "id, version_before, created_at, events, attributes FROM (SELECT *, version_after > "
                    "version_before AND row_number() OVER (PARTITION BY player, version_after > version_before, "
                    "version_after ORDER BY created_at, id) = 1 AS is_change FROM (SELECT player, id, version_before, "
                    "version_after, created_at, events, attributes FROM transactions)) ORDER BY 1, 2, 3, 4");
                _database.Run("DROP TABLE transactions");
                _database.Run("ALTER TABLE tied_transactions RENAME TO transactions");
            }
            KeepGamesApart(/*isIndexed=*/isTied);
        }
        // Whatever a check in front of the database knows, it keeps one transaction a key of a player.
        _database.Run("CREATE UNIQUE INDEX IF NOT EXISTS transaction_keys ON transactions (player, kind, id)");
        if (hasColumn("SELECT count(*) FROM pragma_table_info('game_results') WHERE name = 'runs'")) {
            KeepResultsWhole();
        }
        _database.Run("DROP TABLE IF EXISTS settings");
        _database.Run("PRAGMA user_version = 8");
    });
    _database.Run("PRAGMA cache_spill = OFF");
    if (secureDelete == 1) {
        _database.Run("PRAGMA secure_delete = 1");
    } else if (secureDelete == 2) {
        _database.Run("PRAGMA secure_delete = FAST");
    }
}

void PlayerStore::KeepGamesApart(bool isIndexed) {
    // Earlier servers kept a game's transaction among the commands' ids: the oldest under a prefix and the game's id,
    // some after them under the bare id, and a command could take either form first, as an ordinary id then. So the
    // game's row is told by what it holds: of the rows under a game's two forms, the one that the game's result wrote,
    // and never one that a command's handler wrote; failing both, the one under the prefix, else the latest. A game
    // that was closed before its result came is rewarded with nothing, so its row may hold no event at all. The rest
    // stay commands, under the ids they took.
    _database.Run(
        "CREATE TABLE kept_transactions (player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after INTEGER NOT "
        "NULL, tie_kind INTEGER NOT NULL DEFAULT 0, tie TEXT NOT NULL DEFAULT '', kind INTEGER NOT NULL, id TEXT NOT "
        "NULL, version_before INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT "
        "NULL, CHECK (kind BETWEEN 0 AND 2 AND tie_kind = iif(is_change, 0, kind) AND tie = iif(is_change, '', id)), "
        "PRIMARY KEY (player, is_change, version_after, tie_kind, tie)) WITHOUT ROWID");
    _database.Run(
        "INSERT INTO kept_transactions SELECT player, is_change, version_after, 0, tie, 0, id, version_before, "
        "created_at, events, attributes FROM transactions ORDER BY player, is_change, version_after, tie");
    if (!isIndexed) {
        // Dropped with the table: without it, finding the games' rows would read the table once a game.
        _database.Run("CREATE INDEX keys_while_moving ON transactions (player, id)");
    }

    struct Candidate {
        std::string Player;
        std::string Game;
        std::int64_t IsChange;
        std::int64_t VersionAfter;
        std::string Tie;
        bool IsPrefixed;
        bool IsResult;
        bool IsCommand = false;
    };
    std::vector<Candidate> candidates;
    _database.Run(
        "SELECT g.player, g.game, t.is_change, t.version_after, t.tie, t.id <> g.game, t.created_at, t.events FROM "
        "game_results g JOIN transactions t ON t.player = g.player AND t.id IN (g.game, 'game:' || g.game) ORDER BY "
        "g.player, g.game, t.version_after",
        {}, [&](const Row& row) {
            const auto events = Serializer::EventsFromBytes(row.Blob(7), DateTime{row.Long(6)});
            candidates.push_back({std::string(row.Text(0)), std::string(row.Text(1)), row.Long(2), row.Long(3),
                                  std::string(row.Text(4)), row.Int(5) != 0, IsGameResult(events),
                                  HasEventOf(events, OperationStage::HandleCommand)});
        });
    const auto mark = [&](const Candidate& row, KeyKind kind, std::string_view id) {
        _database.Run(
            "UPDATE kept_transactions SET kind = ?1, id = ?2, tie_kind = iif(is_change, 0, ?1), tie = iif(is_change, "
            "'', ?2) WHERE player = ?3 AND is_change = ?4 AND version_after = ?5 AND tie_kind = 0 AND tie = ?6 AND "
            "kind = "
            "0",
            {static_cast<std::int64_t>(kind), id, row.Player, row.IsChange, row.VersionAfter, row.Tie});
    };
    for (std::size_t first = 0; first < candidates.size();) {
        auto last = first;
        while (last + 1 < candidates.size() && candidates[last + 1].Player == candidates[first].Player &&
               candidates[last + 1].Game == candidates[first].Game) {
            ++last;
        }
        const auto rank = [](const Candidate& row) {
            return row.IsResult ? 3 : row.IsCommand ? 0 : row.IsPrefixed ? 2 : 1;
        };
        auto game = last;
        for (auto at = first; at < last; ++at) {
            game = rank(candidates[at]) > rank(candidates[game]) ? at : game;
        }
        mark(candidates[game], KeyKind::Game, candidates[game].Game);
        first = last + 1;
    }
    // Earlier servers stored the result of a game that they never issued under the prefix, the game's id, "@" and the
    // version that it made, once each time that it changed the player, and kept no result of the game to answer a
    // repeat with. A command could take that id too, in upper case, which they kept in lower case beside it. So of the
    // rows under one such id, the one that the game's result wrote is told by what it holds; failing that, by being the
    // change that made the version that the id names, which a result that held only what hooks or migrations wrote
    // still is. A lone row is a command unless it holds a result, so that no command's repeat can run again.
    struct Replay {
        Candidate Row;
        int Rank;
    };
    std::vector<Replay> replays;
    _database.Run(
        "SELECT player, id, is_change, version_after, tie, created_at, events, version_before FROM transactions WHERE "
        "id GLOB 'game:*@*' ORDER BY player, id, version_after, created_at",
        {}, [&](const Row& row) {
            const std::string id(row.Text(1));
            const auto versionAfter = row.Long(3);
            const bool isResult = IsGameResult(Serializer::EventsFromBytes(row.Blob(6), DateTime{row.Long(5)}));
            const bool madeItsVersion =
                versionAfter == row.Long(7) + 1 && id.ends_with("@" + std::to_string(versionAfter));
            replays.push_back(
                {{std::string(row.Text(0)), id, row.Long(2), versionAfter, std::string(row.Text(4)), true, isResult},
                 isResult         ? 2
                 : madeItsVersion ? 1
                                  : 0});
        });
    for (std::size_t first = 0; first < replays.size();) {
        auto last = first;
        while (last + 1 < replays.size() && replays[last + 1].Row.Player == replays[first].Row.Player &&
               replays[last + 1].Row.Game == replays[first].Row.Game) {
            ++last;
        }
        auto best = first;
        for (auto at = first + 1; at <= last; ++at) {
            best = replays[at].Rank > replays[best].Rank ? at : best;
        }
        if (replays[best].Rank == 2 || (last > first && replays[best].Rank == 1)) {
            mark(replays[best].Row, KeyKind::Replayed, replays[best].Row.Game);
        }
        first = last + 1;
    }
    _database.Run("DROP TABLE transactions");
    _database.Run("ALTER TABLE kept_transactions RENAME TO transactions");
}

namespace {

/// Reads the variable-length whole number at `at`, as a message writes it, moving `at` past it.
std::optional<std::uint64_t> ReadVarint(ByteView bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = bytes[at++];
        value |= std::uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

void PlayerStore::KeepResultsWhole() {
    // The layout before cut each result's player into runs: a short one kept in place after its length, doubled, and
    // any other kept once a player under its digest, named by 1 and the digest.
    constexpr std::size_t DigestBytes = 32;
    _database.Run(
        "CREATE TABLE whole_results (player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT NULL, "
        "scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
    _database.Run("SELECT player, game, runs, has_scoreline, scoreline, others FROM game_results", {},
                  [&](const Row& row) {
                      const auto player = row.Text(0);
                      const auto runs = row.Blob(2);
                      const auto broken = [&] {
                          return DatabaseException("A result of player " + std::string(player) + " is broken.");
                      };
                      Bytes whole;
                      for (std::size_t at = 0; at < runs.size();) {
                          const auto head = ReadVarint(runs, at);
                          if (head && *head % 2 == 0 && *head / 2 <= runs.size() - at) {
                              const auto run = runs.subspan(at, static_cast<std::size_t>(*head / 2));
                              whole.insert(whole.end(), run.begin(), run.end());
                              at += run.size();
                              continue;
                          }
                          if (head != 1u || runs.size() - at < DigestBytes) {
                              throw broken();
                          }
                          bool isFound = false;
                          _database.Run("SELECT data FROM result_runs WHERE player = ? AND digest = ?",
                                        {player, runs.subspan(at, DigestBytes)}, [&](const Row& run) {
                                            whole.insert(whole.end(), run.Blob(0).begin(), run.Blob(0).end());
                                            isFound = true;
                                        });
                          if (!isFound) {
                              throw broken();
                          }
                          at += DigestBytes;
                      }
                      _database.Run("INSERT INTO whole_results VALUES (?, ?, ?, ?, ?, ?)",
                                    {player, row.Text(1), ByteView(whole), row.Long(3), row.Blob(4), row.Blob(5)});
                  });
    _database.Run("DROP TABLE game_results");
    _database.Run("DROP TABLE result_runs");
    _database.Run("ALTER TABLE whole_results RENAME TO game_results");
}

std::string PlayerStore::NewInstallToken() {
    return ToHex(Crypto::SecureRandomBytes(TokenBytes));
}

bool PlayerStore::IsWellFormedInstallToken(std::string_view token) {
    return token.size() == 2 * TokenBytes &&
           std::ranges::all_of(token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

PlayerId PlayerStore::NewPlayerOf(std::string_view token) {
    std::string text(NewPlayerPrefix);
    text += token;
    const auto digest = Crypto::Sha256(AsBytes(text));
    return PlayerId(ToHex(ByteView(digest).first(PlayerIdBytes)));
}

bool PlayerStore::IsStored(const PlayerId& player) {
    bool isStored = false;
    _database.Run(
        "SELECT EXISTS (SELECT 1 FROM snapshots WHERE player = ?1) OR EXISTS (SELECT 1 FROM transactions WHERE player "
        "= ?1) OR EXISTS (SELECT 1 FROM install_tokens WHERE player = ?1)",
        {player.Value()}, [&](const Row& row) { isStored = row.Int(0) != 0; });
    return isStored;
}

std::string PlayerStore::IssueInstallToken(const PlayerId& player,
                                           const std::function<bool(const PlayerId&)>& isConnected) {
    auto token = NewInstallToken();
    KeepInstallToken(player, token, isConnected);
    return token;
}

void PlayerStore::KeepInstallToken(const PlayerId& player, std::string_view token,
                                   const std::function<bool(const PlayerId&)>& isConnected) {
    Transact([&] {
        _database.Run("INSERT INTO install_tokens VALUES (?, ?)", {Crypto::Sha256(AsBytes(token)), player.Value()});
        _database.Run("INSERT OR IGNORE INTO new_players (player) VALUES (?)", {player.Value()});
        MakeRoom(player, isConnected);
        // Past the bound while the oldest are connected, the login is kept all the same: refusing it would let
        // strangers lock newcomers out.
    });
}

void PlayerStore::MakeRoom(const PlayerId& player, const std::function<bool(const PlayerId&)>& isConnected) {
    int newPlayers = 0;
    _database.Run("SELECT count(*) FROM new_players", {}, [&](const Row& row) { newPlayers = row.Int(0); });
    // The oldest first, read a batch at a time. A player who is connected or has a game open is in play, and is never
    // forgotten.
    constexpr std::int64_t Batch = 256;
    for (std::int64_t after = 0; newPlayers > _maxNewPlayers;) {
        std::vector<std::pair<std::int64_t, PlayerId>> oldest;
        _database.Run("SELECT rowid, player FROM new_players WHERE rowid > ? ORDER BY rowid LIMIT ?", {after, Batch},
                      [&](const Row& row) { oldest.emplace_back(row.Long(0), PlayerId(row.Text(1))); });
        if (oldest.empty()) {
            return;
        }
        after = oldest.back().first;
        for (const auto& [place, next] : oldest) {
            if (newPlayers <= _maxNewPlayers) {
                return;
            }
            if (next == player || (isConnected && isConnected(next))) {
                continue;
            }
            _database.Run("DELETE FROM new_players WHERE rowid = ?", {place});
            --newPlayers;
            bool hasGame = false;
            _database.Run("SELECT EXISTS (SELECT 1 FROM open_games WHERE player = ?)", {next.Value()},
                          [&](const Row& row) { hasGame = row.Int(0) != 0; });
            // Only an earlier server left a player with a game among the new ones: a game keeps it for good.
            if (!hasGame) {
                Forget(next.Value());
            }
        }
    }
}

void PlayerStore::Forget(std::string_view player) {
    _database.Run("DELETE FROM transactions WHERE player = ?", {player});
    _database.Run("DELETE FROM install_tokens WHERE player = ?", {player});
    _database.Run("DELETE FROM snapshots WHERE player = ?", {player});
    _database.Run("DELETE FROM open_games WHERE player = ?", {player});
    _database.Run("DELETE FROM game_results WHERE player = ?", {player});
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
        // A client may send the result of any id it makes up, which is then kept to answer its repeat; a game issued
        // later under that id would be answered so too, and never rewarded.
        for (bool isTaken = true; isTaken; game = isTaken ? GameId::Generate() : game) {
            _database.Run(
                "SELECT EXISTS (SELECT 1 FROM game_results WHERE player = ?1 AND game = ?2) OR EXISTS (SELECT 1 FROM "
                "open_games WHERE player = ?1 AND game = ?2)",
                {player.Value(), game.Value()}, [&](const Row& row) { isTaken = row.Int(0) != 0; });
        }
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
            result = SaveTransaction(unit, command, KeyKind::Command, unit.TransactionId().Value());
        },
        [&](const PlayerGameResultTransaction& game) {
            // Kept whether the game is open, closed or was never issued, so that a repeat of the result is answered
            // as it was the first time and changes nothing; only an open game is rewarded.
            Transact([&] {
                result = SaveTransaction(unit, game, KeyKind::Game, game.Game.Id.Value());
                SaveGameResult(unit.PlayerId(), game.Game, game.Scoreline);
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
                                             KeyKind kind, std::string_view id) {
    const auto& player = unit.PlayerId();
    const auto before = data.Player.Version;
    if (StoredVersion(player) != before) {
        unit.Lifecycle().Notify(UnitOfWorkStep::OptimisticLockFailed);
        throw OptimisticLockException("The player was changed meanwhile (player_id=" + player.Value() + ")");
    }
    const bool isFirst = before == PlayerDataVersion::Initial;
    const auto after = isFirst || !data.TransactionEvents.empty() ? before.Next() : before;
    const bool isChange = after != before;
    Transact([&] {
        // The database refuses a second row under the key, and a second change under the version. Anything stored,
        // even what changed nothing, is kept to answer its repeat.
        const auto kindNumber = static_cast<std::int64_t>(kind);
        _database.Run("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {player.Value(), isChange ? 1 : 0, after.Value(), isChange ? 0 : kindNumber,
                       isChange ? std::string_view() : id, kindNumber, id, before.Value(), unit.CreatedAt().Ticks,
                       Serializer::EventsToBytes(data.TransactionEvents), Serializer::BundleToBytes(data.Attributes)});
        // A login leaves a player new, since one forgotten and made again writes the same at its login.
        if (!IsLoginAlone(data.TransactionEvents)) {
            _database.Run("DELETE FROM new_players WHERE player = ?", {player.Value()});
        }
        if (isChange && (isFirst || after.Value() % SnapshotInterval == 0)) {
            _database.Run("REPLACE INTO snapshots VALUES (?, ?, ?)",
                          {player.Value(), after.Value(), Serializer::PlayerToBytes(data.Player.CreateSnapshot())});
        }
    });
    if (!isChange) {
        return PlayerDataSavedSuccessfully();
    }
    return PlayerDataVersionIncreased{after};
}

PlayerDataVersion PlayerStore::StoredVersion(const PlayerId& player) {
    PlayerDataVersion version = PlayerDataVersion::Initial;
    _database.Run("SELECT max(version_after) FROM transactions WHERE player = ? AND is_change = 1", {player.Value()},
                  [&](const Row& row) { version = PlayerDataVersion(row.Int(0)); });
    return version;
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
    // The engine asks for a command's transaction by the unit's own id, which is the id its client chose, and for a
    // game's by the game's id before the unit takes that as its own, while the unit's id is still one of 32 random
    // digits made for it. So the kind follows from who asks, never from the text of the id or from what is stored.
    const auto kind = id == unit.TransactionId() ? KeyKind::Command : KeyKind::Game;
    Option<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = ? AND "
        "kind = ? AND id = ?",
        {unit.PlayerId().Value(), static_cast<std::int64_t>(kind), id.Value()},
        [&](const Row& row) { found = ReadTransaction(row); });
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
