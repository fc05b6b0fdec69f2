#pragma once

#include "host/server/game/game_service.h"
#include "host/server/network/frame_server.h"
#include "support/temp_folder.h"

namespace Korvath::Fuzz {

/// A server without sockets, and a record of what passed while a new player logged in and won a battle on it.
class GatewayTraffic {
public:
    GatewayTraffic();

    /// Answers the frames in the stream, as from that player.
    void Serve(ByteView stream);
    void Execute(const Backend::ICommand& command);

    /// Whole frames.
    std::vector<Bytes> Requests;
    std::vector<Bytes> Responses;
    std::vector<Bytes> Commands;
    std::vector<Bytes> Events;
    Bytes Catalog;
    Bytes Player;

private:
    Testing::TempFolder _folder;
    Server::GameService _game;
    Server::FrameHandler _session;
};

[[nodiscard]] GatewayTraffic& RecordedTraffic();

/// Hands the frames in the stream to the client as the answer to each kind of request. Throws if none takes them.
void ReadAsEveryAnswer(ByteView stream);

}  // namespace Korvath::Fuzz
