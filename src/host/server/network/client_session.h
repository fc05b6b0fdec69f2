#pragma once

#include "host/server/network/frame_server.h"

namespace Korvath::Server {

class GameService;

/// What one request may ask of the server. A request past them is refused before any work, and changes nothing. The
/// frame that carries it is bounded by the connection's limits, and is read by the message runtime within its own
/// bounds: the frame's bytes, and its limit on nesting.
namespace RequestLimits {

/// What a compressed request may unpack to: no more than a frame could have carried.
inline constexpr int MaxUnpackedSize = Gateway::MaxFrameSize;
/// The JSON of a command or of a game's statistics.
inline constexpr std::size_t MaxJsonSize = 64 * 1024;
inline constexpr int MaxJsonDepth = 32;
/// Any text that a request carries, in bytes: ids, type names, and every string inside its JSON.
inline constexpr std::size_t MaxTextSize = 256;
/// The catalog parts that a client may say it holds.
inline constexpr int MaxKnownCatalogParts = 1000;
/// A login, whose parameters and profile attributes become part of the player.
inline constexpr std::size_t MaxLoginSize = 16 * 1024;
/// What a compressed request of one not logged in may unpack to: a login, and the envelope's few bytes around it.
inline constexpr int MaxStrangerUnpackedSize = static_cast<int>(MaxLoginSize + 2 * MaxTextSize);

}  // namespace RequestLimits

/// Speaks the gateway's protocol with one client. A request that fails gets an error answer and changes nothing; only
/// a payload that is no request at all, or whose id cannot be read, throws. The client is trusted once it has logged
/// in.
[[nodiscard]] FrameHandler OpenClientSession(GameService& game);

}  // namespace Korvath::Server
