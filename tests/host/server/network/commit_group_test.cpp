/*
 * Tests how requests served in one store transaction share its fate: they are committed together,
 * a refusal undoes its own work only, and a failed commit fails the whole group. The first two
 * tests call client handlers directly inside a transaction that they open themselves. The others
 * go over TCP through a server whose transaction and answer callbacks stop at flags guarded by one
 * mutex, so a test can set a hold, send a request, wait until the worker has reached the hold,
 * act, and release it. Stored versions are the main evidence: a new player starts at 1, and a
 * rename or a login by token that is committed adds one.
 */
#include <condition_variable>
#include <mutex>

#include <gmock/gmock.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "game_model/player/kvt_profile.h"
#include "gateway/errors.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/network/client_session.h"
#include "host/server/network/frame_server.h"
#include "host/server/storage/database.h"
#include "host/server/support/raw_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
namespace Dto = Gateway::Dto;
namespace ErrorCodes = Gateway::ErrorCodes;

Dto::Request LoginWith(const std::string& token) {
    Dto::Request request;
    // Taking the mutable field is what makes this a login request, so an empty token still gives a
    // login, only one without factors, which makes a new player.
    auto& login = *request.mutable_auth();
    if (!token.empty()) {
        login.mutable_factors()->mutable_install_token()->set_value(token);
    }
    return request;
}

// The command travels as its type name and its JSON. The transaction id marks a repeat: a test
// that sends the same command under the same id asks for the same work again, not for more of it.
template <typename Command>
Dto::Request CommandRequest(const Command& command, const std::string& transaction) {
    Dto::Request request;
    auto& custom = *request.mutable_execute_command()->mutable_command()->mutable_custom();
    custom.set_type_full_name(std::string(Command::TypeName));
    custom.set_json(command.ToJson());
    request.mutable_execute_command()->set_transactionid(transaction);
    return request;
}

Dto::Request Rename(const std::string& name, const std::string& transaction) {
    return CommandRequest(GameModel::ChangeNameCommand(name), transaction);
}

// Reads the uncompressed envelope alone; an answer in another form would come out as an empty
// envelope, not as an error.
Dto::ResponseEnvelope EnvelopeOf(const Bytes& answer) {
    Dto::ServerToClient message;
    Serializer::ParseInto(message, answer);
    return message.response_uncompressed();
}

/// One client's session on the game, asked as the worker asks it.
struct Session {
    // Logs in as a new player at once, so a session costs one request and one committed version
    // before a test begins. The members, `Asked` among them, are initialised before this body
    // runs, which lets it call `Ask`.
    explicit Session(GameService& game) : Handler(OpenClientSession(game)) {
        // `auto` copies the message out of the temporary response; a reference into it would
        // dangle after this line.
        const auto login = Ask(LoginWith("")).success().auth().authenticated();
        Token = login.unused().install_token().value();
        Id.emplace(login.id().value());
    }

    // Request ids count up from 1, the login being 1, so `Asked` is also the id of the latest
    // request, which a failure answer is checked against.
    Dto::Response Ask(const Dto::Request& request) {
        return EnvelopeOf(Handler.Answer(Gateway::EncodeRequest(RequestId(std::to_string(++Asked)), request, false)))
            .response();
    }

    FrameHandler Handler;
    std::string Token;
    std::optional<PlayerId> Id;
    int Asked = 0;
};

/// The player as the store keeps it, read by a game that opens the data folder anew.
struct Stored {
    int Version;
    std::string Name;
};

// Call it once the game under test is gone, as the tests do by closing its scope first: what it
// reads then comes from the data folder and not from the memory of a running game. An empty id
// throws.
Stored StoredAs(const std::filesystem::path& folder, const std::optional<PlayerId>& id) {
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder, false);
    PlayerState player(id.value());
    const auto stored = game.GetPlayer(player);
    return {stored.Version.Value(), GameModel::KvtProfile(ProfileUnion(stored.Snapshot->Profile)).Name()};
}

TEST(CommitGroupTest, ARefusalInsideAGroupUndoesOnlyItsOwnWorkAndLeavesTheOthersRemembered) {
    const Testing::TempFolder folder;
    std::vector<std::optional<PlayerId>> players;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), /*isDeveloper=*/true);
        Session first(game), second(game), third(game);
        std::vector<Dto::Response> answers;
        // The sessions logged in before this, so the group holds just the three commands. The
        // refusal comes back as an answer and not as an exception, which is why the third is still
        // asked and the outer transaction commits.
        game.Store().Transact([&] {
            answers.push_back(first.Ask(Rename("First", "a")));
            // Stored by the engine, then refused as too large to load, inside its own part of the transaction.
            answers.push_back(second.Ask(CommandRequest(GameModel::CheatAddAllModulesCommand(2'000), "b")));
            answers.push_back(third.Ask(Rename("Third", "c")));
        });
        EXPECT_TRUE(answers[0].has_success());
        EXPECT_EQ(answers[1].error().code(), ErrorCodes::InvalidRequest);
        EXPECT_TRUE(answers[2].has_success());

        // What the store remembered of the others stays: their next commands cost what any later one does.
        const auto spentOn = [&](Session& session, const std::string& name) {
            // The store's steps are a running count, so the cost of one command is the difference
            // around it. The name doubles as the transaction id, which keeps "Next" and "Later"
            // from passing for repeats of each other.
            const auto steps = game.Store().Steps();
            EXPECT_TRUE(session.Ask(Rename(name, name)).has_success());
            return game.Store().Steps() - steps;
        };
        for (auto* session : {&first, &third}) {
            const auto afterGroup = spentOn(*session, "Next");
            // Had the group's refusal made the store forget this player, the first command after
            // it would have to read the player again and cost more than the second.
            EXPECT_EQ(afterGroup, spentOn(*session, "Later"));
        }
        players = {first.Id, second.Id, third.Id};
    }
    const auto first = StoredAs(folder.Path(), players[0]);
    const auto second = StoredAs(folder.Path(), players[1]);
    const auto third = StoredAs(folder.Path(), players[2]);
    // 1 from the login, then "First", "Next" and "Later" make 4. The second player stays at 1,
    // since its only command was undone.
    EXPECT_EQ(first.Version, 4);
    EXPECT_EQ(first.Name, "Later");
    EXPECT_EQ(second.Version, 1);
    EXPECT_EQ(third.Version, 4);
    EXPECT_EQ(third.Name, "Later");
}

TEST(CommitGroupTest, AFailedCommitFailsEveryRequestOfItsGroupAndTheStoreForgetsWhatItHeldOfThem) {
    const Testing::TempFolder folder;
    std::vector<std::optional<PlayerId>> players;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        Session renaming(game), refused(game), returning(game);
        // Committed before the group, so it must outlast the failure: the player stands at version
        // 2 when the group begins.
        ASSERT_TRUE(renaming.Ask(Rename("Kept", "kept")).has_success());
        EXPECT_THROW(game.Store().Transact([&] {
            EXPECT_TRUE(renaming.Ask(Rename("Lost", "lost")).has_success());
            EXPECT_FALSE(refused.Ask(CommandRequest(GameModel::ChangeNameCommand(""), "empty")).has_success());
            EXPECT_TRUE(returning.Ask(LoginWith(returning.Token)).has_success());
            // Thrown after the three requests were served, as a commit that fails would be: each
            // has its answer already, and none of their work may stay.
            throw DatabaseException("The disk is full.");
        }),
                     DatabaseException);
        for (auto* session : {&renaming, &refused, &returning}) {
            // `Fail` replaces the answer already made to the latest request, so it must carry that
            // request's id, whether the request had succeeded or been refused.
            const auto failed = EnvelopeOf(session->Handler.Fail());
            EXPECT_EQ(failed.request_id(), std::to_string(session->Asked));
            EXPECT_EQ(failed.response().error().code(), ErrorCodes::InternalException);
            EXPECT_FALSE(session->Handler.WasServed());
        }
        // The login is undone with the rest: its connection must log in again.
        EXPECT_FALSE(returning.Handler.IsTrusted());
        EXPECT_EQ(returning.Ask(Rename("Stranger", "x")).error().code(), ErrorCodes::NotAuthenticated);
        // The token still works, because the player was made and committed before the group.
        EXPECT_TRUE(returning.Ask(LoginWith(returning.Token)).has_success());

        // The repeat runs anew on the player as stored, once.
        const auto repeat = renaming.Ask(Rename("Lost", "lost")).success().execute_command();
        // Same name and transaction id as in the failed group. A store that still remembered that
        // run would start from version 3 or take this for a repeat already done; going from 2 to 3
        // shows that it does neither.
        EXPECT_EQ(repeat.before_execution().value(), 2);
        EXPECT_EQ(repeat.after_execution().value(), 3);
        EXPECT_TRUE(renaming.Ask(Rename("Last", "last")).has_success());
        players = {renaming.Id, refused.Id, returning.Id};
    }
    const auto renaming = StoredAs(folder.Path(), players[0]);
    EXPECT_EQ(renaming.Version, 4);
    EXPECT_EQ(renaming.Name, "Last");
    EXPECT_EQ(StoredAs(folder.Path(), players[1]).Version, 1);
    // 1 from the first login and 1 from the login after the failure. The login inside the group
    // would have made it 3.
    EXPECT_EQ(StoredAs(folder.Path(), players[2]).Version, 2);
}

/// The game over TCP, whose commits and answers a test can hold back, or whose commits it can make fail.
class HeldCommits {
public:
    explicit HeldCommits(const std::filesystem::path& folder,
                         std::chrono::microseconds maxGroupTime = CommitGroup{}.MaxTime)
        : _game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder, false),
          _server(
              0, [this] { return Holding(OpenClientSession(_game)); }, {},
              {.Transact = [this](const std::function<void()>& serve) { Transact(serve); }, .MaxTime = maxGroupTime}) {}

    /// The next commit waits, once its requests are served, until `Release`.
    void HoldNext() {
        // `_isServed` is set by each commit that gets that far, held or not, so it is cleared
        // here; otherwise `AwaitServed` would return at once on an earlier one. Call this before
        // sending the request to be held.
        const std::lock_guard lock(_lock);
        _isHolding = true;
        _isServed = false;
    }
    void AwaitServed() {
        std::unique_lock lock(_lock);
        _changed.wait(lock, [&] { return _isServed; });
    }
    void Release() {
        {
            const std::lock_guard lock(_lock);
            _isHolding = false;
        }
        _changed.notify_all();
    }
    void FailNext() {
        const std::lock_guard lock(_lock);
        _isFailing = true;
    }
    /// Until `count` groups have been served under commits of their own.
    void AwaitGroups(int count) {
        // Counts from the server's start, so the groups that served a test's logins are included.
        std::unique_lock lock(_lock);
        _changed.wait(lock, [&] { return _groups >= count; });
    }

    [[nodiscard]] int Groups() {
        const std::lock_guard lock(_lock);
        return _groups;
    }

    /// The worker's next answer waits, before any of its work, until `ReleaseAnswer`, inside its group.
    void HoldNextAnswer() {
        // Clearing `_isAnswering` arms the hold again: it stays set after a release, and `Holding`
        // stops an answer only while it is clear.
        const std::lock_guard lock(_lock);
        _isHoldingAnswer = true;
        _isAnswering = false;
    }
    void AwaitAnswering() {
        std::unique_lock lock(_lock);
        _changed.wait(lock, [&] { return _isAnswering; });
    }
    void ReleaseAnswer() {
        {
            const std::lock_guard lock(_lock);
            _isHoldingAnswer = false;
        }
        _changed.notify_all();
    }

    [[nodiscard]] int Port() const { return _server.Port(); }
    [[nodiscard]] GameService& Game() { return _game; }

private:
    void Transact(const std::function<void()>& serve) {
        _game.Store().Transact([&] {
            // Runs without the lock, since the answers served in here take it themselves in
            // `Holding`, on this same thread.
            serve();
            std::unique_lock lock(_lock);
            _isServed = true;
            _changed.notify_all();
            // Waits inside the store's transaction, so the work is done but not yet committed
            // while a test looks on.
            _changed.wait(lock, [&] { return !_isHolding; });
            // The exchange clears the flag, so one commit fails and the next goes through. The
            // exception also skips the count below: a failed group is not counted.
            if (std::exchange(_isFailing, false)) {
                throw DatabaseException("The disk is full.");
            }
        });
        const std::lock_guard lock(_lock);
        ++_groups;
        _changed.notify_all();
    }

    FrameHandler Holding(FrameHandler handler) {
        // Only `Answer` is wrapped; the handler's other callbacks stay as the game made them. The
        // original is moved into the lambda before the assignment replaces it.
        handler.Answer = [this, answer = std::move(handler.Answer)](ByteView request) {
            {
                std::unique_lock lock(_lock);
                // The first answer to arrive sets `_isAnswering` and waits; the second condition
                // lets others pass while the hold is on.
                if (_isHoldingAnswer && !_isAnswering) {
                    _isAnswering = true;
                    _changed.notify_all();
                    _changed.wait(lock, [&] { return !_isHoldingAnswer; });
                }
            }
            // Called with the lock given up, so a test can set or release a hold while the game
            // works.
            return answer(request);
        };
        return handler;
    }

    GameService _game;
    std::mutex _lock;
    std::condition_variable _changed;
    bool _isHolding = false;
    bool _isServed = false;
    bool _isFailing = false;
    int _groups = 0;
    bool _isHoldingAnswer = false;
    bool _isAnswering = false;
    // Declared last, so it is made after the game, lock and flags that its callbacks use, and
    // destroyed before them.
    FrameServer _server;
};

TEST(CommitGroupTest, AnAnswerLeavesOnlyOnceItsCommitIsMadeAndAFailedCommitAnswersAFailure) {
    const Testing::TempFolder folder;
    HeldCommits server(folder.Path());
    Testing::RawClient client(server.Port());
    client.SendRequest("login", LoginWith(""));
    const auto login = client.ReadAnswer()->response().success().auth().authenticated();

    server.HoldNext();
    client.SendRequest("held", Rename("Held", "held"));
    server.AwaitServed();
    // Keep-alives flow while the commit waits, and the answer made before them does not: the second was begun after
    // the answer was made.
    for (int i = 0; i < 2; ++i) {
        // An answer sent before its commit would put its frame header here in place of a
        // keep-alive.
        EXPECT_TRUE(Gateway::KeepAlive::Is(client.Read(4)));
    }
    server.Release();
    const auto held = client.ReadAnswer();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->request_id(), "held");
    EXPECT_EQ(held->response().success().execute_command().after_execution().value(), 2);

    server.FailNext();
    client.SendRequest("lost", Rename("Lost", "lost"));
    const auto lost = client.ReadAnswer();
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->request_id(), "lost");
    EXPECT_EQ(lost->response().error().code(), ErrorCodes::InternalException);
    // The failure left the connection open and the player at 2, so the same transaction now runs
    // and gives 3.
    client.SendRequest("again", Rename("Lost", "lost"));
    EXPECT_EQ(client.ReadAnswer()->response().success().execute_command().after_execution().value(), 3);

    PlayerState stored(PlayerId(login.id().value()));
    const auto player = server.Game().GetPlayer(stored);
    EXPECT_EQ(player.Version.Value(), 3);
    EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(player.Snapshot->Profile)).Name(), "Lost");
}

TEST(CommitGroupTest, LoginsThatMakeNewPlayersOnConnectionsLoggedInAlreadyShareOneCommit) {
    const Testing::TempFolder folder;
    HeldCommits server(folder.Path());
    Testing::RawClient first(server.Port());
    Testing::RawClient second(server.Port());
    for (auto* client : {&first, &second}) {
        client->SendRequest("login", LoginWith(""));
        ASSERT_TRUE(client->ReadAnswer()->response().success().auth().has_authenticated());
    }
    // A group is counted before its answers leave, so both logins above are already in this
    // number.
    const int before = server.Groups();

    // Each logs in anew without a token, which is told to make a new player only in its player's turn: the second's
    // arrives while the first's is being made.
    server.HoldNextAnswer();
    first.SendRequest("again", LoginWith(""));
    server.AwaitAnswering();
    second.SendRequest("again", LoginWith(""));
    // By its first keep-alive its login has long reached the worker.
    ASSERT_TRUE(Gateway::KeepAlive::Is(second.Read(4)));
    server.ReleaseAnswer();
    for (auto* client : {&first, &second}) {
        const auto login = client->ReadAnswer();
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->response().success().auth().has_authenticated());
    }
    // Two logins in commits of their own would add 2.
    EXPECT_EQ(server.Groups(), before + 1);
}

TEST(CommitGroupTest, ANewPlayersLoginReservedForTheNextGroupIsGivenUpWhenItsClientLeavesMeanwhile) {
    const struct {
        const char* Name;
        std::function<void(Testing::RawClient&)> Leave;
        bool IsAnswered;
    } cases[] = {
        {"reset", [](Testing::RawClient& client) { client.HangUp(/*reset=*/true); }, false},
        {"closed", [](Testing::RawClient& client) { client.HangUp(); }, false},
        // It may still read, so its login is made and answered.
        {"stopped sending", [](Testing::RawClient& client) { client.StopSending(); }, true},
    };
    for (const auto& leaving : cases) {
        const Testing::TempFolder folder;
        {
            // Groups long enough that the login arrives within the player's.
            HeldCommits server(folder.Path(), std::chrono::hours(1));
            Testing::RawClient player(server.Port());
            player.SendRequest("login", LoginWith(""));
            ASSERT_TRUE(player.ReadAnswer()->response().success().auth().has_authenticated()) << leaving.Name;

            // The player's rename is being served when a newcomer's login arrives, so the login only reserves the next
            // group, while this one's commit waits.
            server.HoldNextAnswer();
            // Two holds for two moments: the answer's keeps the rename unserved while the
            // newcomer's login arrives, and the commit's keeps the group open while the newcomer
            // leaves.
            server.HoldNext();
            player.SendRequest("rename", Rename("Held", "held"));
            server.AwaitAnswering();
            Testing::RawClient newcomer(server.Port());
            newcomer.SendRequest("login", LoginWith(""));
            // By its first keep-alive its login has long reached the worker.
            ASSERT_TRUE(Gateway::KeepAlive::Is(newcomer.Read(4))) << leaving.Name;
            server.ReleaseAnswer();
            server.AwaitServed();

            leaving.Leave(newcomer);
            // By the first keep-alive of a connection made after it, the server has long seen the newcomer leave.
            Testing::RawClient later(server.Port());
            ASSERT_TRUE(Gateway::KeepAlive::Is(later.Read(4))) << leaving.Name;
            server.Release();
            EXPECT_EQ(player.ReadAnswer()->response().success().execute_command().after_execution().value(), 2)
                << leaving.Name;
            // The player's login, the rename, and the group reserved for the newcomer, which is
            // run and counted even when its login is given up. Waiting for it makes sure that the
            // decision has been taken before the server is destroyed and the tokens are counted.
            server.AwaitGroups(3);
            if (leaving.IsAnswered) {
                const auto login = newcomer.ReadAnswer();
                ASSERT_TRUE(login) << leaving.Name;
                EXPECT_TRUE(login->response().success().auth().has_authenticated()) << leaving.Name;
            }
        }
        // Counted after the server's scope has closed. Each player made keeps one install token:
        // the first player's makes 1, and the newcomer's makes 2 only where its login was carried
        // out.
        int kept = 0;
        Database(folder.Path() / "players.sqlite", "")
            .Run("SELECT COUNT(*) FROM install_tokens", {}, [&](const Row& row) { kept = row.Int(0); });
        EXPECT_EQ(kept, leaving.IsAnswered ? 2 : 1) << leaving.Name;
    }
}

}  // namespace
}  // namespace Korvath::Server
