#pragma once

#include <source_location>

#include "game_model/battle/game_results.h"
#include "game_model/player/kvt_inventory.h"
#include "gateway/sandbox/sandbox.h"

namespace Korvath::Testing {

/// The game's own client stack over TCP, driven by the thread that calls it. A failed request throws its error.
class TestClient {
public:
    explicit TestClient(int port, bool compress = false);

    /// Without a token, as a new player. A login put out before it is answered is sent again, as the game sends it.
    Gateway::IAuthResult TryLogIn(const std::string& token);
    /// Gives the player's install token.
    std::string LogIn(const std::string& token = "");

    Backend::CatalogPtr Catalog();
    Backend::Transaction Execute(std::shared_ptr<const Backend::ICommand> command,
                                 Backend::Option<Backend::TransactionId> id = {});
    template <typename Command, typename... Args>
    Backend::Transaction Execute(Args... args) {
        return Execute(std::make_shared<Command>(args...));
    }

    /// Stores what it finds as the battle's definition, as the game does.
    GameModel::KvtBattleDefinition FindGame(GameModel::GameMode mode);
    /// Reloads the player afterwards, as the game does.
    GameModel::GameResultSummary Finish(const std::string& gameId, const Backend::IGameStatistics& statistics);

    Backend::PlayerSnapshotVersioned Replica();
    /// Leaves the replica alone.
    Backend::PlayerSnapshotVersioned OnServer();
    GameModel::KvtProfile Profile();
    GameModel::KvtInventory Inventory();

    /// Throws when the server never answers, naming the line that waited and the link's state.
    template <typename T>
    T Await(const Backend::Future<T>& future, std::source_location where = std::source_location::current()) {
        return Await(future.ToTask(Backend::Execute::OnLastThread), where);
    }

    Gateway::GatewayApi& Api() { return _api; }

private:
    struct JsonSerializer : Gateway::IJsonSerializer {
        std::string Serialize(const Backend::IJsonRecord& value) const override { return value.ToJson(); }
    };

    template <typename T>
    T Await(const Task<T>& task, std::source_location where = std::source_location::current()) {
        ServeUntil([&] { return task.IsCompleted(); }, where);
        return task.Result();
    }
    void ServeUntil(const std::function<bool()>& condition, std::source_location where);

    JsonSerializer _json;
    Gateway::GatewayClient _client;
    Gateway::GatewayApi _api{_client, _json};
    Gateway::Sandbox _sandbox{_api};
};

}  // namespace Korvath::Testing
