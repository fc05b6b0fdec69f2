/*
 * Carries framed messages over a TCP socket that is opened with blocking calls and then served
 * without blocking. Send only appends to an output buffer and DequeueNextMessage only takes from a
 * queue, while Service moves bytes between those and the socket, reading first and writing second.
 * Read and write failures, time-outs included, end in Disconnect, which closes the socket and
 * tells the watcher. There is no lock, so calls on one connection must not overlap.
 */
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "gateway/connection/gateway_connection.h"
#include "gateway/protocol/frames.h"

namespace Korvath::Gateway {
namespace {

using namespace Backend;
using asio::ip::tcp;

class GatewayTcpConnection final : public IGatewayConnection {
public:
    GatewayTcpConnection(HostAndPort peer, TimeSpan timeout, std::shared_ptr<ILog> log,
                         std::shared_ptr<IGatewayConnectionWatcher> watcher, const IClock& clock)
        : _peer(std::move(peer)), _timeout(timeout), _log(std::move(log)), _watcher(std::move(watcher)), _clock(clock) {
        Ensure::That(_peer.Port >= 0 && _peer.Port <= 65535, "port", "The port is out of range.");
        // The port is passed as digits, and numeric_service keeps the resolver from looking it up
        // as a service name.
        asio::connect(_socket, tcp::resolver(_context).resolve(_peer.Host, std::to_string(_peer.Port),
                                                               tcp::resolver::numeric_service));
        _socket.set_option(tcp::no_delay(true));
        // Switched on only after the connect, which relies on blocking. Read and Write need it, as
        // they stop at would_block.
        _socket.non_blocking(true);
        Notify(&IGatewayConnectionWatcher::OnConnecting);
    }

    GatewayConnectionState ConnectionState() const override {
        return _socket.is_open() ? GatewayConnectionState::Connected : GatewayConnectionState::Disconnected;
    }

    TimeSpan TimeFromLastReceivedMessage() const override { return _clock.Monotonic() - _lastMessageAt; }

    Option<Bytes> DequeueNextMessage() override {
        if (_received.empty()) {
            return None;
        }
        auto payload = std::move(_received.front());
        _received.pop_front();
        return payload;
    }

    void Send(ByteView payload) override {
        // The write clock restarts only when the buffer was empty. Idle time is thus not taken for
        // a stall, and further sends cannot hide a peer that has stopped reading.
        if (_toSend.empty()) {
            _lastWriteAt = _clock.Monotonic();
        }
        AppendFrame(_toSend, payload);
    }

    void Disconnect(std::string_view reason, const std::exception_ptr& exception) override {
        // The error code overload keeps a failing close from throwing, so the watcher is still
        // told.
        asio::error_code ignored;
        _socket.close(ignored);
        Notify(&IGatewayConnectionWatcher::OnDisconnect, reason, exception);
    }

    void Service() override {
        if (!_socket.is_open()) {
            return;
        }
        // Reported from the first Service, so the watcher hears of it on the servicing thread and
        // not on the connect thread.
        if (!std::exchange(_connectedStateReported, true)) {
            Notify(&IGatewayConnectionWatcher::OnConnected);
        }
        try {
            if (!Read()) {
                return Disconnect("Unexpected state (tcp_connected=False,connection_state=Connected)", nullptr);
            }
        } catch (...) {
            return Fail("An error occured in Update loop.", "Error in updated loop.");
        }
        try {
            Write();
        } catch (...) {
            // The min keeps the view inside the buffer when less than a header is left to write.
            const bool isKeepAlive = KeepAlive::Is(ByteView(_toSend).first(std::min(FrameHeaderSize, _toSend.size())));
            const auto* text =
                isKeepAlive ? "An error occured on write keep-alive message." : "An error occured on write message.";
            Fail(text, text);
        }
    }

private:
    /// False when the peer has closed the connection between two frames.
    bool Read() {
        asio::error_code error;
        // Reads until the socket reports an error, and would_block is the normal one: it means
        // that everything available has been taken.
        while (!error) {
            const bool wasMidFrame = _reader.IsMidFrame();
            const auto count = _socket.read_some(asio::buffer(_readBuffer), error);
            const bool endedFrame = _reader.Feed(ByteView(_readBuffer).first(count), _received) > 0;
            if (endedFrame) {
                _lastMessageAt = _clock.Monotonic();
            }
            // The frame clock restarts when a frame ends or when none was under way, but not for
            // further pieces of the same frame. With a time-out of 5 s, a frame begun at 0 s and
            // still incomplete at 6 s fails, even if bytes arrived at 3 s.
            if (endedFrame || !wasMidFrame) {
                _frameStartedAt = _clock.Monotonic();
            }
        }
        // An end of stream inside a frame means lost data, so it falls through to the exception
        // below.
        if (error == asio::error::eof && !_reader.IsMidFrame()) {
            return false;
        }
        if (error != asio::error::would_block) {
            throw IOException(error.message());
        }
        if (_reader.IsMidFrame() && _clock.Monotonic() - _frameStartedAt > _timeout) {
            throw TimeoutException("Reading timeout");
        }
        return true;
    }

    /// A peer that has gone shows as an error here, never as SIGPIPE: the socket layer sends with MSG_NOSIGNAL.
    void Write() {
        while (!_toSend.empty()) {
            asio::error_code error;
            const auto count = _socket.write_some(asio::buffer(_toSend), error);
            if (error == asio::error::would_block) {
                // The time counts from the last write that made progress, so a slow peer that
                // keeps taking bytes is not cut off.
                if (_clock.Monotonic() - _lastWriteAt > _timeout) {
                    throw TimeoutException("Writing timeout");
                }
                return;
            }
            if (error) {
                throw IOException(error.message());
            }
            // The socket may take only part of the buffer. The unsent rest stays in front, so the
            // byte stream continues where it stopped.
            _toSend.erase(_toSend.begin(), _toSend.begin() + static_cast<std::ptrdiff_t>(count));
            _lastWriteAt = _clock.Monotonic();
        }
    }

    // Must be called from a catch block, because it logs and passes on the exception being
    // handled.
    void Fail(std::string_view message, std::string_view reason) {
        _log->Error(message, std::current_exception());
        Disconnect(reason, std::current_exception());
    }

    void Notify(auto event, const auto&... details) {
        try {
            if (_watcher) {
                std::invoke(event, *_watcher, _peer, details...);
            }
        } catch (...) {
            // An observer has no say in the connection's fate.
        }
    }

    const HostAndPort _peer;
    const TimeSpan _timeout;
    const std::shared_ptr<ILog> _log;
    const std::shared_ptr<IGatewayConnectionWatcher> _watcher;
    // Held by reference, so the clock must outlive the connection.
    const IClock& _clock;
    // Set before the constructor body connects, so the time spent connecting counts as silence.
    TimeSpan _lastMessageAt = _clock.Monotonic();
    TimeSpan _frameStartedAt;
    TimeSpan _lastWriteAt;
    asio::io_context _context;
    // Built from _context, which must stay declared before it so that it is created first and
    // destroyed last.
    tcp::socket _socket{_context};
    Bytes _readBuffer = Bytes(64 * 1024);
    FrameReader _reader;
    std::deque<Bytes> _received;
    Bytes _toSend;
    bool _connectedStateReported = false;
};

}  // namespace

// Opens nothing and leaves the port unchecked: a port out of range shows as an exception from
// CreateConnection.
GatewayTcpConnectionFactory::GatewayTcpConnectionFactory(std::string_view connectionHostUrl, int port, TimeSpan timeout,
                                                         std::shared_ptr<IGatewayConnectionWatcher> watcher,
                                                         const IClock& clock)
    : _peer{Ensure::NotBlank(connectionHostUrl, "connectionHostUrl"), port},
      _timeout(timeout),
      _watcher(std::move(watcher)),
      _clock(clock) {
    Ensure::That(timeout > TimeSpan{}, "timeout", "Time out should be greater then zero");
}

std::unique_ptr<IGatewayConnection> GatewayTcpConnectionFactory::CreateConnection(std::shared_ptr<ILog> log) {
    return std::make_unique<GatewayTcpConnection>(_peer, _timeout, std::move(log), _watcher, _clock);
}

}  // namespace Korvath::Gateway
