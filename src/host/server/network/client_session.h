#pragma once

#include "host/server/network/frame_server.h"

namespace Korvath::Server {

class GameService;

/// What one request may ask of the server. A request past them is refused before any work, and changes nothing. Of one
/// not logged in, nothing but a login is read past its kind.
namespace RequestLimits {

/// What a compressed request may unpack to: no more than a frame could have carried.
inline constexpr int MaxUnpackedSize = 2'000'000;
/// The fields that building a request makes, those of the messages within it included. An honest one makes a few, and
/// a catalog request that names every part a client may hold some five thousand.
inline constexpr int MaxFields = 8 * 1024;
/// What a request that may wait after it is told (a stranger's, told before its turn, or a login, which may wait in
/// another player's line) may keep of the message built of it until its turn, by the memory that the message takes,
/// where one that builds more is built again in its turn. A login takes a few hundred bytes. Each connection has one
/// request waiting at most, so that what the requests waiting keep built stays within this for each connection,
/// whatever they unpack to.
inline constexpr std::size_t MaxBuiltToKeep = 16 * 1024;
/// The JSON of a command or of a game's statistics.
inline constexpr std::size_t MaxJsonSize = 64 * 1024;
inline constexpr int MaxJsonDepth = 32;
/// Any text that a request carries, in bytes: ids, type names, and every string inside its JSON.
inline constexpr std::size_t MaxTextSize = 256;
/// The catalog parts that a client may say it holds.
inline constexpr int MaxKnownCatalogParts = 1000;
/// A login, whose parameters and profile attributes become part of the player.
inline constexpr std::size_t MaxLoginSize = 16 * 1024;
/// What a compressed request of one not logged in is unpacked to at most: a login, and the envelope's few bytes
/// around it. Of one that would unpack to more, only that much is unpacked, to read its id and its kind.
inline constexpr int MaxStrangerUnpackedSize = static_cast<int>(MaxLoginSize + 2 * MaxTextSize);
/// The fields of a request of one not logged in, those of its frame included: a login holds some twenty at most.
inline constexpr int MaxStrangerFields = 64;

}  // namespace RequestLimits

/// Speaks the gateway's protocol with one client. A request that fails gets an error answer and changes nothing; only
/// a payload that is no request at all, or whose id cannot be read, throws. The client is trusted once it has logged
/// in, and a request counts as served when its answer is no error.
[[nodiscard]] FrameHandler OpenClientSession(GameService& game);

}  // namespace Korvath::Server
