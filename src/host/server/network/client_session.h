#pragma once

#include "host/server/network/frame_server.h"

namespace Korvath::Server {

class GameService;

/// Speaks the gateway's protocol with one client. A request that fails gets an error answer; only a payload that is no
/// request at all throws.
[[nodiscard]] FrameHandler OpenClientSession(GameService& game);

}  // namespace Korvath::Server
