#pragma once

#include <cstdint>
#include <optional>

namespace Korvath::Server {

/// What the system knows of how far a connection's peer lets it send, in bytes of all that was written to the
/// connection.
struct PeerWindow {
    /// What the peer has acknowledged, and the room that it offers beyond that: their sum moves on only as the peer
    /// makes room, by reading or by giving itself a larger buffer, and as the system, while it fills the room that the
    /// peer offered, has the peer offer more.
    std::uint64_t Acknowledged = 0;
    std::uint64_t Offered = 0;
    /// Of what was written, what the system has not sent yet.
    std::uint64_t Unsent = 0;
};

/// None where the system does not tell.
[[nodiscard]] std::optional<PeerWindow> LookAtPeerWindow(int socket);

}  // namespace Korvath::Server
