#include "host/server/storage/player_store.h"

#include <algorithm>

#include "backend/serialization/serializer.h"
#include "host/server/storage/player_runs.h"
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
        player TEXT, game TEXT, runs BLOB NOT NULL, has_scoreline INTEGER NOT NULL, scoreline BLOB NOT NULL,
        others BLOB NOT NULL, PRIMARY KEY (player, game));
    CREATE TABLE IF NOT EXISTS result_runs (
        player TEXT NOT NULL, digest BLOB NOT NULL, data BLOB NOT NULL, PRIMARY KEY (player, digest));
    CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;
    CREATE INDEX IF NOT EXISTS tokens_of_players ON install_tokens (player);
    CREATE TABLE IF NOT EXISTS new_players (player TEXT UNIQUE NOT NULL);
)";

/// The form of the tables that this store writes. Older files are brought to it when they are opened.
constexpr int SchemaVersion = 7;

constexpr int TokenBytes = 32;
constexpr int RunKeyBytes = 16;
constexpr std::size_t DigestBytes = 32;
/// What a new player's id is digested from before its token, so that the digest is never the token's stored hash.
constexpr std::string_view NewPlayerPrefix = "korvath new player ";
constexpr std::size_t PlayerIdBytes = 16;
constexpr const char* OthersPath = "ids";
/// The oldest new players that one login looks at to make room, so that what a login costs does not grow with the new
/// players who are connected.
constexpr int MaxLookedAtForRoom = 32;
/// The bytes of a login's change under the snapshot that a login writing the next snapshot still joins. A login's
/// change holds the device tokens that its logins added, which a player may gather up to its kept size: past this,
/// the change stays as it is, so that no login joins more than this again, and a player's logins keep a row for each
/// such part of its tokens' bytes and two more.
constexpr std::int64_t MaxJoinedLoginBytes = 64 * 1024;

Transaction ReadTransaction(const Row& row) {
    const DateTime createdAt{row.Long(2)};
    return {PlayerDataVersion(row.Int(0)), PlayerDataVersion(row.Int(1)), createdAt,
            Serializer::EventsFromBytes(row.Blob(3), createdAt), Serializer::BundleFromBytes(row.Blob(4))};
}

bool IsGameResult(const std::vector<EventEnvelope>& events) {
    return std::ranges::any_of(
        events, [](const EventEnvelope& event) { return event.Stage == OperationStage::HandleGameStatistics; });
}

/// What every login after the first writes: its time, and the catalog it used. A new player made again gets both anew.
bool IsLoginAlone(const std::vector<EventEnvelope>& events) {
    const auto isLogin = [](const EventEnvelope& event) { return std::holds_alternative<NewLogin>(event.Event); };
    return std::ranges::any_of(events, isLogin) && std::ranges::all_of(events, [&](const EventEnvelope& event) {
               return isLogin(event) || std::holds_alternative<LastUsedCatalogUpdated>(event.Event);
           });
}

template <typename Event>
bool Is(const EventEnvelope& event) {
    return std::holds_alternative<Event>(event.Event);
}

/// Whether `events` are what one login wrote, and nothing else.
bool IsOneLogin(const std::vector<EventEnvelope>& events) {
    return std::ranges::count_if(events, Is<NewLogin>) == 1 &&
           std::ranges::all_of(events, [](const EventEnvelope& event) {
               return Is<NewLogin>(event) || Is<LocaleChanged>(event) || Is<LastUsedCatalogUpdated>(event) ||
                      Is<PushTokenAdded>(event);
           });
}

/// Two logins' changes, one after the other, as one change that leads from the player before the first to the player
/// after the second: the device tokens of both in the order in which they were added, since each adds only one that
/// the player does not hold, and of what a login overwrites (its time, the locale, the catalog used) the latest, the
/// catalog changing from the one that the first found.
std::vector<EventEnvelope> JoinedLogins(const std::vector<EventEnvelope>& first,
                                        const std::vector<EventEnvelope>& second) {
    std::vector<EventEnvelope> joined;
    std::ranges::copy_if(first, std::back_inserter(joined), Is<PushTokenAdded>);
    std::ranges::copy_if(second, std::back_inserter(joined), Is<PushTokenAdded>);
    const auto latest = [&](bool (*is)(const EventEnvelope&)) -> const EventEnvelope* {
        for (const auto* events : {&second, &first}) {
            if (const auto found = std::ranges::find_if(events->rbegin(), events->rend(), is);
                found != events->rend()) {
                return &*found;
            }
        }
        return nullptr;
    };
    for (const auto is : {Is<LocaleChanged>, Is<NewLogin>}) {
        if (const auto* event = latest(is)) {
            joined.push_back(*event);
        }
    }
    if (const auto* catalog = latest(Is<LastUsedCatalogUpdated>)) {
        auto& event = joined.emplace_back(*catalog);
        const auto earliest = std::ranges::find_if(first, Is<LastUsedCatalogUpdated>);
        if (earliest != first.end()) {
            std::get<LastUsedCatalogUpdated>(event.Event).OldValue =
                std::get<LastUsedCatalogUpdated>(earliest->Event).OldValue;
        }
    }
    return joined;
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
    _database.Run("SELECT value FROM settings WHERE name = 'run key'", {},
                  [&](const Row& row) { _runKey.assign(row.Blob(0).begin(), row.Blob(0).end()); });
    if (_runKey.size() != RunKeyBytes) {
        // Made once for the file and kept in it: a client that cannot learn it cannot choose where runs end.
        _runKey = Crypto::SecureRandomBytes(RunKeyBytes);
        _database.Run("REPLACE INTO settings VALUES ('run key', ?)", {ByteView(_runKey)});
    }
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
    // pages may go into the log before it commits, and its sorts over all that is stored, and what its savepoints
    // restore, go into files of their own.
    _database.Run("PRAGMA cache_spill = ON");
    _database.Run("PRAGMA temp_store = FILE");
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
        if (hasColumn("SELECT count(*) FROM pragma_table_info('game_results') WHERE name = 'snapshot'")) {
            KeepResultsInRuns();
        }
        _database.Run("PRAGMA user_version = 7");
    });
    _database.Run("PRAGMA cache_spill = OFF");
    _database.Run("PRAGMA temp_store = MEMORY");
    if (secureDelete == 1) {
        _database.Run("PRAGMA secure_delete = 1");
    } else if (secureDelete == 2) {
        _database.Run("PRAGMA secure_delete = FAST");
    }
}

void PlayerStore::KeepGamesApart(bool isIndexed) {
    // Earlier servers kept a game's transaction among the commands' ids: the oldest under a prefix and the game's id,
    // some after them under the bare id, and a command could take either form first, as an ordinary id then. So the
    // game's row is told by what it holds: of the rows under a game's two forms, the one that the game's result wrote;
    // failing that, the one under the prefix, else the latest. The rest stay commands, under the ids they took.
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
    };
    std::vector<Candidate> candidates;
    _database.Run(
        "SELECT g.player, g.game, t.is_change, t.version_after, t.tie, t.id <> g.game, t.created_at, t.events FROM "
        "game_results g JOIN transactions t ON t.player = g.player AND t.id IN (g.game, 'game:' || g.game) ORDER BY "
        "g.player, g.game, t.version_after",
        {}, [&](const Row& row) {
            candidates.push_back({std::string(row.Text(0)), std::string(row.Text(1)), row.Long(2), row.Long(3),
                                  std::string(row.Text(4)), row.Int(5) != 0,
                                  IsGameResult(Serializer::EventsFromBytes(row.Blob(7), DateTime{row.Long(6)}))});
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
        const auto rank = [](const Candidate& row) { return row.IsResult ? 2 : row.IsPrefixed ? 1 : 0; };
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

void PlayerStore::KeepResultsInRuns() {
    // Earlier servers kept the whole player in each result.
    _database.Run(
        "CREATE TABLE results_in_runs (player TEXT, game TEXT, runs BLOB NOT NULL, has_scoreline INTEGER NOT NULL, "
        "scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
    _database.Run(
        "SELECT player, game, snapshot, has_scoreline, scoreline, others FROM game_results", {}, [&](const Row& row) {
            _database.Run(
                "INSERT INTO results_in_runs VALUES (?, ?, ?, ?, ?, ?)",
                {row.Text(0), row.Text(1), KeepRuns(row.Text(0), row.Blob(2)), row.Long(3), row.Blob(4), row.Blob(5)});
        });
    _database.Run("DROP TABLE game_results");
    _database.Run("ALTER TABLE results_in_runs RENAME TO game_results");
}

Bytes PlayerStore::KeepRuns(std::string_view player, ByteView snapshot) {
    // Each run in turn: a short one as it stands, after its length, and any other by its digest, under which the
    // player keeps it once. Every digest is written, also those of runs that the player kept already,
    // so that the table holds each run that a result names whatever was held in memory.
    Bytes kept;
    for (const auto& [run, digest] : _recentRuns.Of(player, snapshot, _runKey)) {
        if (digest.empty()) {
            AppendVarint(kept, run.size() << 1);
            kept.insert(kept.end(), run.begin(), run.end());
            continue;
        }
        _database.Run("INSERT INTO result_runs VALUES (?, ?, ?) ON CONFLICT (player, digest) DO NOTHING",
                      {player, ByteView(digest), run});
        AppendVarint(kept, 1);
        kept.insert(kept.end(), digest.begin(), digest.end());
    }
    return kept;
}

Bytes PlayerStore::JoinRuns(std::string_view player, ByteView runs) {
    const auto broken = [&] { return DatabaseException("A result of player " + std::string(player) + " is broken."); };
    Bytes joined;
    for (std::size_t at = 0; at < runs.size();) {
        const auto head = ReadVarint(runs, at);
        if (head && *head % 2 == 0 && *head / 2 <= runs.size() - at) {
            const auto run = runs.subspan(at, static_cast<std::size_t>(*head / 2));
            joined.insert(joined.end(), run.begin(), run.end());
            at += run.size();
            continue;
        }
        if (head != 1u || runs.size() - at < DigestBytes) {
            throw broken();
        }
        bool isFound = false;
        _database.Run("SELECT data FROM result_runs WHERE player = ? AND digest = ?",
                      {player, runs.subspan(at, DigestBytes)}, [&](const Row& row) {
                          joined.insert(joined.end(), row.Blob(0).begin(), row.Blob(0).end());
                          isFound = true;
                      });
        if (!isFound) {
            throw broken();
        }
        at += DigestBytes;
    }
    return joined;
}

void PlayerStore::Transact(const std::function<void()>& change) {
    // What this transaction changes is told apart from what the one around it changed before, so that rolling it back
    // forgets only its own; what it keeps becomes that one's, which may still roll back.
    const auto changedBefore = _changedInTransaction.size();
    const bool wereNewPlayersChanged = std::exchange(_areNewPlayersChanged, false);
    ++_depth;
    const ScopeExit leave([&] {
        if (--_depth == 0) {
            _changedInTransaction.clear();
            _areNewPlayersChanged = false;
        } else {
            _areNewPlayersChanged = _areNewPlayersChanged || wereNewPlayersChanged;
        }
    });
    try {
        _database.Transact(change);
    } catch (...) {
        // Only what was rolled back may have been remembered wrongly.
        ++_losses;
        const auto rolledBack = _changedInTransaction.begin() + static_cast<std::ptrdiff_t>(changedBefore);
        for (auto player = rolledBack; player != _changedInTransaction.end(); ++player) {
            _remembered.erase(*player);
            if (_lost) {
                _lost(*player);
            }
        }
        _changedInTransaction.erase(rolledBack, _changedInTransaction.end());
        if (_areNewPlayersChanged) {
            _newPlayers.reset();
            _line.reset();
            _areNewPlayersChanged = false;
        }
        throw;
    }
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
        if (_database.Changes() > 0 && _line) {
            _line->push_back({_database.LastInserted(), player});
        }
        CountNewPlayers(+1);
        // Those no longer new stay in the line until their turn comes; it is read again once they are the most, so
        // that they never pile up.
        if (_line && std::cmp_greater(_line->size(), 2 * NewPlayers() + MaxLookedAtForRoom)) {
            _line.reset();
        }
        _remembered.erase(player);
        MakeRoom(player, isConnected);
        // Past the bound while the oldest are connected, the login is kept all the same: refusing it would let
        // strangers lock newcomers out.
    });
}

void PlayerStore::MakeRoom(const PlayerId& player, const std::function<bool(const PlayerId&)>& isConnected) {
    if (NewPlayers() <= _maxNewPlayers) {
        return;
    }
    // The oldest first. A player who is connected or has a game open is in play, and is never forgotten; one who is
    // connected goes behind the others, so that the next logins look at the others first.
    auto& line = Line();
    for (int looked = 0; NewPlayers() > _maxNewPlayers && !line.empty() && looked < MaxLookedAtForRoom; ++looked) {
        auto next = std::move(line.front());
        line.pop_front();
        if (next.Player == player || (isConnected && isConnected(next.Player))) {
            line.push_back(std::move(next));
            continue;
        }
        // Only one still new at that place: it may have changed since, or have been forgotten and made again.
        _database.Run("DELETE FROM new_players WHERE rowid = ? AND player = ?", {next.Place, next.Player.Value()});
        if (_database.Changes() == 0) {
            continue;
        }
        CountNewPlayers(-1);
        _remembered.erase(next.Player);
        bool hasGame = false;
        _database.Run("SELECT EXISTS (SELECT 1 FROM open_games WHERE player = ?)", {next.Player.Value()},
                      [&](const Row& row) { hasGame = row.Int(0) != 0; });
        // Only an earlier server left a player with a game among the new ones: a game keeps it for good.
        if (!hasGame) {
            Forget(next.Player.Value());
        }
    }
}

std::deque<PlayerStore::InLine>& PlayerStore::Line() {
    if (!_line) {
        _line.emplace();
        _database.Run("SELECT rowid, player FROM new_players ORDER BY rowid", {},
                      [&](const Row& row) { _line->push_back({row.Long(0), PlayerId(row.Text(1))}); });
    }
    return *_line;
}

void PlayerStore::Forget(std::string_view player) {
    ++_losses;
    _remembered.erase(PlayerId(player));
    if (_lost) {
        _lost(PlayerId(player));
    }
    _database.Run("DELETE FROM transactions WHERE player = ?", {player});
    _database.Run("DELETE FROM install_tokens WHERE player = ?", {player});
    _database.Run("DELETE FROM snapshots WHERE player = ?", {player});
    _database.Run("DELETE FROM open_games WHERE player = ?", {player});
    _database.Run("DELETE FROM game_results WHERE player = ?", {player});
    _database.Run("DELETE FROM result_runs WHERE player = ?", {player});
    _recentRuns.Forget(player);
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
        if (_database.Changes() > 0) {
            CountNewPlayers(-1);
            _remembered.erase(player);
        }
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
    const auto stored = Stored(player);
    if (stored.Version != before) {
        unit.Lifecycle().Notify(UnitOfWorkStep::OptimisticLockFailed);
        throw OptimisticLockException("The player was changed meanwhile (player_id=" + player.Value() + ")");
    }
    const bool isFirst = before == PlayerDataVersion::Initial;
    const auto after = isFirst || !data.TransactionEvents.empty() ? before.Next() : before;
    const bool isChange = after != before;
    // A login leaves a player new, since one forgotten and made again writes the same at its login. Anything else
    // stored, even what changed nothing, is kept to answer its repeat.
    const bool isNewNoLonger = stored.IsNew && !IsLoginAlone(data.TransactionEvents);
    const bool isSnapshot = isChange && (isFirst || after.Value() % SnapshotInterval == 0);
    // A login that changes only what a login changes takes the place of the last login's change, so that logging in
    // again and again keeps one row, whatever the logins bring; the version rises all the same.
    const auto folded = kind == KeyKind::Command && !isFirst && IsOneLogin(data.TransactionEvents)
                            ? FoldedLogin(player, stored, data.TransactionEvents, isSnapshot)
                            : std::nullopt;
    const auto write = [&] {
        // The database refuses a second row under the key, and a second change under the version.
        const auto kindNumber = static_cast<std::int64_t>(kind);
        if (folded) {
            // The last login's change is known to lie at the version before, and the one that it joins at its own; a
            // save that found either not there would otherwise be answered as kept while nothing was.
            const auto notWhereKept = [&] {
                return DatabaseException("The last login's change of player " + player.Value() +
                                         " is not where it was kept.");
            };
            if (folded->At != before) {
                _database.Run(
                    "DELETE FROM transactions WHERE player = ? AND is_change = 1 AND version_after = ? AND tie_kind "
                    "= 0 AND tie = ''",
                    {player.Value(), before.Value()});
                if (_database.Changes() != 1) {
                    throw notWhereKept();
                }
            }
            _database.Run(
                "UPDATE transactions SET version_after = ?, created_at = ?, events = ? WHERE player = ? AND "
                "is_change = 1 AND version_after = ? AND tie_kind = 0 AND tie = ''",
                {after.Value(), unit.CreatedAt().Ticks, Serializer::EventsToBytes(folded->Events), player.Value(),
                 folded->At.Value()});
            if (_database.Changes() != 1) {
                throw notWhereKept();
            }
        } else {
            _database.Run(
                "INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {player.Value(), isChange ? 1 : 0, after.Value(), isChange ? 0 : kindNumber,
                 isChange ? std::string_view() : id, kindNumber, id, before.Value(), unit.CreatedAt().Ticks,
                 Serializer::EventsToBytes(data.TransactionEvents), Serializer::BundleToBytes(data.Attributes)});
        }
        if (isNewNoLonger) {
            _database.Run("DELETE FROM new_players WHERE player = ?", {player.Value()});
            CountNewPlayers(-1);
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
    // Only once all is written: a failure leaves what is remembered as it was. A change that is no login, or lies
    // under a snapshot, is none that a login may take the place of.
    if (isChange || isNewNoLonger) {
        auto remembered = stored;
        remembered.Version = after;
        remembered.IsNew = stored.IsNew && !isNewNoLonger;
        if (isChange) {
            remembered.IsLastChangeKnown = true;
            remembered.LastLogin.reset();
            if (folded && !isSnapshot) {
                remembered.LastLogin = std::make_shared<const std::vector<EventEnvelope>>(folded->Events);
            } else if (kind == KeyKind::Command && !isSnapshot && IsOneLogin(data.TransactionEvents)) {
                remembered.LastLogin = std::make_shared<const std::vector<EventEnvelope>>(data.TransactionEvents);
            }
        }
        Remember(player, std::move(remembered));
    }
    if (!isChange) {
        return PlayerDataSavedSuccessfully();
    }
    return PlayerDataVersionIncreased{after};
}

std::optional<PlayerStore::Fold> PlayerStore::FoldedLogin(const PlayerId& player, const Remembered& stored,
                                                          const std::vector<EventEnvelope>& login, bool isSnapshot) {
    // Only a change that a load replays after the snapshot: one under it would be replayed on the snapshot once more.
    // What this store wrote last it knows without reading it again.
    std::optional<std::vector<EventEnvelope>> last;
    if (stored.IsLastChangeKnown) {
        if (stored.LastLogin) {
            last = *stored.LastLogin;
        }
    } else {
        _database.Run(
            "SELECT created_at, events FROM transactions WHERE player = ?1 AND is_change = 1 AND version_after = ?2 "
            "AND tie_kind = 0 AND tie = '' AND kind = 0 AND version_after > (SELECT version FROM snapshots WHERE "
            "player = ?1)",
            {player.Value(), stored.Version.Value()},
            [&](const Row& row) { last = Serializer::EventsFromBytes(row.Blob(1), DateTime{row.Long(0)}); });
    }
    if (!last || !IsOneLogin(*last)) {
        return std::nullopt;
    }
    // A login's change replaces nothing that a change after it reads, so the last login's change joined with this one
    // leads from the version before it to the player as it is now.
    Fold fold{JoinedLogins(*last, login), stored.Version};
    if (!isSnapshot) {
        return fold;
    }
    // A snapshot of the player as it is now makes every change under it one that no load replays, so a login's change
    // just before the last one may take the place of both: logins alone then keep one row, not one a snapshot, unless
    // their device tokens fill it.
    _database.Run(
        "SELECT earlier.version_after, earlier.created_at, earlier.events FROM transactions last JOIN transactions "
        "earlier ON earlier.player = last.player AND earlier.is_change = 1 AND earlier.version_after = "
        "last.version_before AND earlier.tie_kind = 0 AND earlier.tie = '' AND earlier.kind = 0 AND "
        "length(earlier.events) <= ?3 WHERE last.player = ?1 AND last.is_change = 1 AND last.version_after = ?2 AND "
        "last.tie_kind = 0 AND last.tie = ''",
        {player.Value(), stored.Version.Value(), MaxJoinedLoginBytes}, [&](const Row& row) {
            const auto earlier = Serializer::EventsFromBytes(row.Blob(2), DateTime{row.Long(1)});
            if (IsOneLogin(earlier)) {
                fold = {JoinedLogins(earlier, fold.Events), PlayerDataVersion(row.Int(0))};
            }
        });
    return fold;
}

PlayerStore::Remembered PlayerStore::Stored(const PlayerId& player) {
    if (const auto known = _remembered.find(player); known != _remembered.end()) {
        return known->second;
    }
    Remembered stored;
    _database.Run(
        "SELECT (SELECT max(version_after) FROM transactions WHERE player = ?1 AND is_change = 1), EXISTS (SELECT 1 "
        "FROM new_players WHERE player = ?1)",
        {player.Value()}, [&](const Row& row) {
            stored.Version = PlayerDataVersion(row.Int(0));
            stored.IsNew = row.Int(1) != 0;
        });
    Remember(player, stored);
    return stored;
}

void PlayerStore::Remember(const PlayerId& player, Remembered stored) {
    if (_remembered.size() >= MaxRememberedVersions && !_remembered.contains(player)) {
        _remembered.clear();
    }
    _remembered.insert_or_assign(player, stored);
    if (_depth > 0) {
        _changedInTransaction.push_back(player);
    }
}

int PlayerStore::NewPlayers() {
    if (!_newPlayers) {
        _database.Run("SELECT count(*) FROM new_players", {}, [&](const Row& row) { _newPlayers = row.Int(0); });
    }
    return *_newPlayers;
}

void PlayerStore::CountNewPlayers(int sign) {
    if (_newPlayers) {
        *_newPlayers += sign * _database.Changes();
    }
    _areNewPlayersChanged = _areNewPlayersChanged || _depth > 0;
}

void PlayerStore::SaveGameResult(const PlayerId& player, const IFinishedGame& game,
                                 const Option<PlayerGameResultScoreline>& scoreline) {
    std::vector<std::string> others;
    for (const auto& other : game.ParticipantsOtherThan(player)) {
        others.push_back(other.Value());
    }
    // The player as the game recorded it, of which the runs kept already by an earlier result are not kept again.
    auto& recorded = _recordedWritten;
    const bool isWritten = recorded && recorded->Bytes && recorded->Player == player && recorded->Game == game.Id;
    if (isWritten) {
        recorded->IsUsed = true;
    }
    const auto written = isWritten ? Bytes() : Serializer::PlayerToBytes(game.Participants.At(player));
    const auto snapshot = isWritten ? AsBytes(*recorded->Bytes) : ByteView(written);
    _database.Run("INSERT INTO game_results VALUES (?, ?, ?, ?, ?, ?)",
                  {player.Value(), game.Id.Value(), KeepRuns(player.Value(), snapshot), scoreline ? 1 : 0,
                   Serializer::BundleToBytes(scoreline.GetOrElse({}).Data),
                   Serializer::BundleToBytes({{OthersPath, std::move(others)}})});
    _database.Run("DELETE FROM open_games WHERE player = ? AND game = ?", {player.Value(), game.Id.Value()});
}

Option<Transaction> PlayerStore::FindTransaction(IUnitOfWork& unit, const TransactionId& id) {
    // The engine asks for a command's transaction by the unit's own id, which is the id its client chose, and for a
    // game's by the game's id before the unit takes that as its own, while the unit's id is still one of 32 random
    // digits made for it. So the kind follows from who asks, never from the text of the id or from what is stored.
    return FindStored(unit.PlayerId(), id == unit.TransactionId() ? KeyKind::Command : KeyKind::Game, id.Value());
}

Option<Transaction> PlayerStore::FindStored(const PlayerId& player, KeyKind kind, std::string_view id) {
    Option<Transaction> found;
    _database.Run(
        "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = ? AND "
        "kind = ? AND id = ?",
        {player.Value(), static_cast<std::int64_t>(kind), id}, [&](const Row& row) { found = ReadTransaction(row); });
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
        "SELECT runs, has_scoreline, scoreline, others FROM game_results WHERE player = ? AND game = ?",
        {unit.PlayerId().Value(), id.Value()}, [&](const Row& row) {
            StoredPlayerGameResult result{
                Serializer::PlayerFromBytes(JoinRuns(unit.PlayerId().Value(), row.Blob(0))), None, {}};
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
