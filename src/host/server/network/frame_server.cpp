#include "host/server/network/frame_server.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>

#include "gateway/errors.h"
#include "gateway/protocol/frames.h"

namespace Korvath::Server {

using asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

/// Takes the next request only when the last answer is on its way, so a client that floods or does not read holds up
/// nobody but itself. It lives as long as one of its operations is pending.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, asio::thread_pool& worker, FrameHandler handler)
        : _socket(std::move(socket)),
          _executor(_socket.get_executor()),
          _worker(worker),
          _handler(std::move(handler)) {}

    void Start() {
        asio::error_code ignored;
        _socket.set_option(tcp::no_delay(true), ignored);
        ScheduleKeepAlive();
        ServeNext();
    }

private:
    void ServeNext() {
        if (_requests.empty()) {
            Read();
            return;
        }
        asio::post(_worker,
                   [self = shared_from_this(), request = std::move(_requests.front())] { self->Work(request); });
        _requests.pop_front();
    }

    void Read() {
        _socket.async_read_some(asio::buffer(_received),
                                [self = shared_from_this()](asio::error_code error, std::size_t size) {
                                    error ? self->Close() : self->OnRead(size);
                                });
    }

    void OnRead(std::size_t size) {
        try {
            _frames.Feed(ByteView(_received).first(size), _requests);
            ServeNext();
        } catch (const Gateway::ProtocolException&) {
            Close();
        }
    }

    /// The only member that runs on the worker.
    void Work(ByteView request) {
        try {
            asio::post(_executor, [self = shared_from_this(), answer = _handler(request)] {
                Gateway::AppendFrame(self->_queued, answer);
                self->Flush();
            });
        } catch (const std::exception&) {
            asio::post(_executor, [self = shared_from_this()] { self->Close(); });
        }
    }

    /// Writes the queued answer, or else a keep-alive.
    void Flush() {
        if (!_writing.empty()) {
            return;
        }
        const bool isAnswer = !_queued.empty();
        _writing.swap(_queued);
        if (!isAnswer) {
            Gateway::AppendFrame(_writing, Gateway::KeepAlive::Packet);
        }
        asio::async_write(_socket, asio::buffer(_writing),
                          [self = shared_from_this(), isAnswer](asio::error_code error, std::size_t) {
                              error ? self->Close() : self->OnWritten(isAnswer);
                          });
    }

    void OnWritten(bool wasAnswer) {
        _writing.clear();
        if (wasAnswer) {
            ServeNext();
        } else if (!_queued.empty()) {
            Flush();
        }
    }

    void ScheduleKeepAlive() {
        _keepAlive.expires_after(1s);
        _keepAlive.async_wait([self = shared_from_this()](asio::error_code) {
            if (self->_socket.is_open()) {
                self->Flush();
                self->ScheduleKeepAlive();
            }
        });
    }

    void Close() {
        asio::error_code ignored;
        _socket.close(ignored);
        _keepAlive.cancel();
    }

    tcp::socket _socket;
    const asio::any_io_executor _executor;
    asio::thread_pool& _worker;
    FrameHandler _handler;
    asio::steady_timer _keepAlive{_executor};
    std::array<std::uint8_t, 16 * 1024> _received;
    Gateway::FrameReader _frames;
    std::deque<Bytes> _requests;
    Bytes _queued;
    Bytes _writing;
};

}  // namespace

class FrameServer::Listener {
public:
    Listener(int port, std::function<FrameHandler()> newHandler)
        : _newHandler(std::move(newHandler)),
          _acceptor(_sockets, {asio::ip::address_v4::loopback(), static_cast<asio::ip::port_type>(port)}),
          _port(_acceptor.local_endpoint().port()) {
        Accept();
    }

    ~Listener() {
        _sockets.stop();
        _worker.stop();
        _sockets.join();
        _worker.join();
    }

    [[nodiscard]] int Port() const { return _port; }

private:
    void Accept() {
        _acceptor.async_accept([this](asio::error_code error, tcp::socket socket) {
            if (error) {
                // Out of descriptors, most likely: trying again at once would only spin.
                _retry.expires_after(100ms);
                _retry.async_wait([this](asio::error_code) { Accept(); });
                return;
            }
            std::make_shared<Connection>(std::move(socket), _worker, _newHandler())->Start();
            Accept();
        });
    }

    std::function<FrameHandler()> _newHandler;
    asio::thread_pool _sockets{1};
    // Destroyed before `_sockets`: its waiting jobs hold connections.
    asio::thread_pool _worker{1};
    tcp::acceptor _acceptor;
    asio::steady_timer _retry{_sockets};
    const int _port;
};

FrameServer::FrameServer(int port, std::function<FrameHandler()> newHandler) {
    try {
        _listener = std::make_unique<Listener>(port, std::move(newHandler));
    } catch (const asio::system_error& error) {
        throw IOException("Can't listen on 127.0.0.1:" + std::to_string(port) + ": " + error.code().message());
    }
}

FrameServer::~FrameServer() = default;

int FrameServer::Port() const {
    return _listener->Port();
}

}  // namespace Korvath::Server
