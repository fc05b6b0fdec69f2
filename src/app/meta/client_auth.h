#pragma once

#include "backend/model/ids/ids.h"
#include "platform/task.h"

namespace Korvath::Gateway {
class Sandbox;
}

// Who this installation is to the server. The install token goes to the preferences and never to the log.
namespace Korvath::App::ClientAuth {

inline constexpr const char* MetaLinkIndexKey = "kvt_meta_link";
inline constexpr const char* ClientTokenKey = "kvt_client_token";
inline constexpr const char* PlayerIdKey = "profile-server-player-id";

[[nodiscard]] int MetaLinkIndex();
void SetMetaLinkIndex(int index);
/// Empty before the first login.
[[nodiscard]] std::string Token();
void SetToken(std::string token);
/// Also writes the preferences to disk.
void SavePlayerId(const std::string& playerId);

/// Logs in with the stored token; without one the server makes a new player, whose token is then stored.
Task<Backend::PlayerId> Authorize(Gateway::Sandbox* sandbox);

}  // namespace Korvath::App::ClientAuth
