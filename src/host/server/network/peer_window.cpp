#include "host/server/network/peer_window.h"

#include <cstddef>

// The system's own record of a connection, which the C library's headers give without the peer's window.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Korvath::Server {

std::optional<PeerWindow> LookAtPeerWindow(int socket) {
    tcp_info info{};
    socklen_t size = sizeof(info);
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_snd_wnd) + sizeof(info.tcpi_snd_wnd)) {
        return std::nullopt;
    }
    return PeerWindow{
        .Acknowledged = info.tcpi_bytes_acked, .Offered = info.tcpi_snd_wnd, .Unsent = info.tcpi_notsent_bytes};
}

}  // namespace Korvath::Server
