/*
 * Drives the game's own client code against a server on this machine and turns its asynchronous
 * calls into blocking ones, so that a test reads as a plain sequence of steps. Logins, commands
 * and the replica go through `_sandbox`, while finding a game, saving its result and asking for
 * the server's own copy of the player go through `_api`. The methods that use both keep the two in
 * step.
 */
#include "host/server/support/test_client.h"

#include <thread>

#include "game_model/battle/formations.h"
#include "game_model/commands/commands.h"
#include "support/waiting.h"

namespace Korvath::Testing {

using namespace Backend;
using namespace GameModel;
using namespace Gateway;

static constexpr TimeSpan Patience{60 * TimeSpan::TicksPerSecond};

TestClient::TestClient(int port, bool compress)
    : _client("Test", std::make_shared<GatewayTcpConnectionFactory>("127.0.0.1", port, Patience),
              {.LastReceivedMessageTimeout = Patience, .CompressionEnabled = compress}) {
    Await(_client.ConnectF());
}

void TestClient::ServeUntil(const std::function<bool()>& condition, std::source_location where) {
    WaitUntil(
        condition, [&] { _client.Service(); },
        [&] { return "the server's answer, with the link " + NameOf(_client.State()); }, where);
}

IAuthResult TestClient::TryLogIn(const std::string& token) {
    // A login that the server puts out before answering it, as it does one that waited past its time to log in or one
    // that made room for others, is sent again on a new connection after a pause that doubles, as the game sends it.
    const auto giveUpAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience.Ticks / TimeSpan::TicksPerMillisecond);
    // The pauses run 500, 1000, 2000 and 4000 ms, then stay at 5000.
    for (auto pause = std::chrono::milliseconds(500);; pause = std::min(2 * pause, std::chrono::milliseconds(5'000))) {
        try {
            return Await(_sandbox.AuthF({.InstallToken = token.empty() ? None : Some(InstallToken{token})}, {}));
        } catch (const OrvaneException& error) {
            // Only a lost connection is tried again, and only if the pause would end within the 60
            // seconds counted from the first try; any other error reaches the caller at once.
            if (std::string_view(error.what()) != ClientWasDisconnected ||
                std::chrono::steady_clock::now() + pause > giveUpAt) {
                throw;
            }
        }
        std::this_thread::sleep_for(pause);
        // This stands outside the try block, so a failure to reconnect ends the login instead of
        // leading to another round.
        Await(_client.ConnectF());
    }
}

std::string TestClient::LogIn(const std::string& token) {
    const auto login = std::get<AuthResult::Authenticated>(TryLogIn(token));
    // The token is read from `Unused` after a login without one and from `Used` after a login with
    // one. Any answer but `Authenticated` makes `std::get` throw before that.
    return (token.empty() ? login.Unused.InstallToken : login.Used.InstallToken)->Value;
}

CatalogPtr TestClient::Catalog() {
    return Await(_sandbox.GetCatalogAsync(false));
}

Transaction TestClient::Execute(std::shared_ptr<const ICommand> command, Option<TransactionId> id) {
    return Await(_sandbox.ExecF(std::move(command), std::move(id))).Transaction;
}

KvtBattleDefinition TestClient::FindGame(GameMode mode) {
    const auto found = std::get<LocalGameFoundResult>(
        Await(_api.FindGameF(LobbyId("main-lobby"), {{"game_mode", static_cast<int>(mode)}})));
    Ensure::That(found.CatalogVersion == Catalog()->Version(), "The game is of another catalog.");
    const KvtBattleDefinition definition{found.Id.Value(), found.Attributes.GetInt("game_mode", 0),
                                         KvtBattleDefinitionUtils::ParseTeamMembersFormation(found.Teams.back(), mode)};
    // The found game is also made known through a command, so it is in the player's state before
    // the caller gets the definition.
    Execute<UpdateBattleDefinitionCommand>(definition);
    return definition;
}

GameResultSummary TestClient::Finish(const std::string& gameId, const IGameStatistics& statistics) {
    const auto answer = Await(_api.SaveGameResultF(GameId(gameId), {}, statistics));
    // The result was saved through `_api`, past `_sandbox`, so the player is asked for again here
    // before a test looks at the replica.
    Await(_sandbox.GetPlayerF(true));
    return GameResultSummary::Restore(answer.GameResult.Participants.at(0).Scoreline->Data);
}

PlayerSnapshotVersioned TestClient::Replica() {
    return Await(_sandbox.GetPlayerF(false));
}

// Asks through `_api` instead of `_sandbox`, which lets a test compare the answer with `Replica`.
PlayerSnapshotVersioned TestClient::OnServer() {
    return Await(_api.GetPlayerF());
}

KvtProfile TestClient::Profile() {
    return KvtProfile(ProfileUnion(Replica().Snapshot->Profile));
}

// Built anew from the replica on each call, so call it again after a command to see what changed.
KvtInventory TestClient::Inventory() {
    return {InventoryUnion(*Catalog(), Replica().Snapshot->Inventory), KvtCatalog::Create(Catalog()), Profile()};
}

}  // namespace Korvath::Testing
