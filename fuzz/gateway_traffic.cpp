/*
 * Runs a game server and its client in one process, joined by plain function calls instead of
 * sockets. The constructor plays a scripted session through the client and keeps the frames,
 * commands and events that pass, which serve as seeds. Afterwards input can go the other way:
 * frames or commands into the same server session, or frames into a client as if a server had
 * answered. The server's state carries over from one input to the next, while the recordings stay
 * as the constructor left them.
 */
#include "gateway_traffic.h"

#include <future>

#include "backend/serialization/serializer.h"
#include "game_model/battle/formations.h"
#include "game_model/battle/game_results.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "gateway/gateway_api.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/network/client_session.h"

namespace Korvath::Fuzz {

using namespace Backend;
using namespace GameModel;
using namespace Gateway;

namespace {

/// The client's operations over a function from payload to payload.
class DirectClient final : private IGatewayClient, private IJsonSerializer {
public:
    explicit DirectClient(std::function<Bytes(ByteView)> server) : _server(std::move(server)) {}

    // Members are built in the order of declaration, so the API receives these references before
    // `_server` is set. Requests may only start once the client is complete.
    GatewayApi Api{*this, *this};

private:
    Future<ResponsePtr> HandleF(const RequestId& id, const Dto::Request& request, TimeSpan) override {
        // The flag starts false and is flipped before use, so the first request is compressed, the
        // second is not, and so on. Both forms thus reach the recordings.
        _compresses = !_compresses;
        // The server function runs within this call, so the future is already complete when it is
        // returned, and the timeout has no part in it.
        return Future<ResponsePtr>::Success(DecodeResponse(_server(EncodeRequest(id, request, _compresses))).Response);
    }
    [[nodiscard]] std::string Serialize(const IJsonRecord& value) const override { return value.ToJson(); }

    std::function<Bytes(ByteView)> _server;
    bool _compresses = false;
};

template <typename T>
Try<T> Outcome(const Future<T>& future) {
    // The callback shares ownership of the promise, because it may be copied and may run on
    // another thread. A failure comes back as a value for the caller to inspect.
    const auto outcome = std::make_shared<std::promise<Try<T>>>();
    future.OnComplete(Backend::Execute::OnLastThread, [outcome](const Try<T>& value) { outcome->set_value(value); });
    return outcome->get_future().get();
}

Bytes FrameOf(ByteView payload) {
    Bytes frame;
    AppendFrame(frame, payload);
    return frame;
}

std::deque<Bytes> PayloadsOf(ByteView stream) {
    std::deque<Bytes> payloads;
    // The reader lives only for this statement, so an unfinished frame at the end of the stream is
    // dropped and cannot join the next input.
    FrameReader().Feed(stream, payloads);
    return payloads;
}

}  // namespace

GatewayTraffic::GatewayTraffic()
    : _game(Server::CatalogFiles::Load(Server::CatalogFiles::StarterFolder()), _folder.Path(), true),
      _session(Server::OpenClientSession(_game)) {
    // Requests and responses are recorded here and nowhere else. Serve and Execute go straight to
    // the session, so fuzzing does not add to the seeds.
    DirectClient client([this](ByteView request) {
        auto response = _session.Answer(request);
        Requests.push_back(FrameOf(request));
        Responses.push_back(FrameOf(response));
        return response;
    });
    auto& api = client.Api;
    const auto execute = [&]<typename Command>(const Command& command) {
        // ReadCommand in the targets splits this text at the first line break, so both places must
        // keep to the same form.
        Commands.push_back(ToBytes(std::string(Command::TypeName) + "\n" + command.ToJson()));
        Events.push_back(
            Serializer::EventsToBytes(Outcome(api.ExecuteF(command, TransactionId::Generate())).Value().Events));
    };

    (void)Outcome(api.AuthF({}, {}, None, false));
    (void)Outcome(api.GetCatalogPartsF({}));
    (void)Outcome(api.GetCurrentTimeF());
    const auto mode = static_cast<int>(GameMode::Skirmish);
    // Any other kind of search result makes std::get throw, which ends the construction. The
    // battle commands below need the id and teams of this game.
    const auto game =
        std::get<LocalGameFoundResult>(Outcome(api.FindGameF(LobbyId("main-lobby"), {{"game_mode", mode}})).Value());
    execute(UpdateBattleDefinitionCommand(
        {game.Id.Value(), mode,
         KvtBattleDefinitionUtils::ParseTeamMembersFormation(game.Teams.back(), GameMode::Skirmish)}));
    execute(UpdateBattleFormationCommand(mode, {-1}, {0}));
    execute(UpdateBattleProgressCommand(game.Id.Value(), mode, 0));
    (void)Outcome(api.SaveGameResultF(game.Id, {}, SkirmishGameStatistics(1, true)));
    execute(ChangeNameCommand("Vesna"));
    execute(CheatAddCurrencyCommand("silver", 5000));
    execute(CheatLevelUpCommand());
    execute(CheatAddAllModulesCommand());
    // Taken after the battle, the new name and the cheats, so that the snapshot has more in it
    // than that of a fresh player.
    Player = Serializer::PlayerToBytes(*Outcome(api.GetPlayerF()).Value().Snapshot);
    Catalog = Serializer::CatalogToBytes(_game.Catalog());

    // These may be refused, so they are only spelt out.
    Commands.push_back(ToBytes(std::string(UpgradeRobotCommand::TypeName) + "\n" + UpgradeRobotCommand(1).ToJson()));
    Commands.push_back(
        ToBytes(std::string(InstallModuleCommand::TypeName) + "\n" + InstallModuleCommand(1, 9, 0).ToJson()));
}

void GatewayTraffic::Serve(ByteView stream) {
    for (const auto& payload : PayloadsOf(stream)) {
        (void)_session.Answer(payload);
    }
}

// Each call makes a new client, whose first request is compressed. A refusal that comes back as a
// failed outcome is dropped.
void GatewayTraffic::Execute(const ICommand& command) {
    (void)Outcome(DirectClient(_session.Answer).Api.ExecuteF(command, TransactionId::Generate()));
}

GatewayTraffic& RecordedTraffic() {
    // Built on the first call and shared by every later one, so targets that don't need the server
    // never pay for loading the catalog.
    static GatewayTraffic traffic;
    return traffic;
}

void ReadAsEveryAnswer(ByteView stream) {
    for (const auto& payload : PayloadsOf(stream)) {
        // The request is ignored, so each operation below gets the same payload whatever it asked.
        DirectClient client([&](ByteView) { return payload; });
        auto& api = client.Api;
        // A braced list is evaluated in full and in order, so all eight operations read the
        // payload even when an early one accepts it.
        const bool failures[]{
            Outcome(api.AuthF({}, {}, None, false)).IsFail(),
            Outcome(api.GetCurrentTimeF()).IsFail(),
            Outcome(api.GetCatalogPartsF({})).IsFail(),
            Outcome(api.GetCatalogUpdatesF(CatalogVersion(1))).IsFail(),
            Outcome(api.GetPlayerF()).IsFail(),
            Outcome(api.ExecuteF(MarkLevelUpAsReadCommand(), TransactionId::Generate())).IsFail(),
            Outcome(api.FindGameF(LobbyId("lobby"), {})).IsFail(),
            Outcome(api.SaveGameResultF(GameId("game"), {}, SkirmishGameStatistics(1, true))).IsFail(),
        };
        // One operation that takes the payload is enough. The first payload that none takes ends
        // the reading, while a stream without whole frames passes without a throw.
        if (std::ranges::all_of(failures, std::identity())) {
            throw FormatException("It answers no request.");
        }
    }
}

}  // namespace Korvath::Fuzz
