#include "host/server/network/frame_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <sys/resource.h>

#include "platform/errors.h"

namespace Korvath::Server {

using asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

/// Descriptors kept for the database and the files that a request may open.
constexpr int SpareDescriptors = 64;
/// How often every connection is looked at, for its time-outs and its keep-alive.
constexpr auto TickPeriod = 1s;
/// The most that one read takes from the system for the frame being read.
constexpr std::size_t ReadPiece = 64 * 1024;
/// Reads of one connection before the others have their turn.
constexpr int ReadsPerTurn = 16;
/// How long a stopping server waits for the answers on their way to be taken.
constexpr auto StopPatience = 2s;

int AllowedConnections(int wanted) {
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const auto free = static_cast<std::int64_t>(descriptors.rlim_cur) - SpareDescriptors;
    return static_cast<int>(std::clamp<std::int64_t>(free, 1, wanted));
}

/// Runs jobs one at a time, in the order they were posted, on a thread of its own.
class Worker {
public:
    Worker() : _thread([this] { Run(); }) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { Stop(); }

    void Post(std::function<void()> job) {
        const std::lock_guard guard(_lock);
        if (!_isStopped) {
            _jobs.push_back(std::move(job));
            _posted.notify_one();
        }
    }

    /// Begins no other job: those that wait are dropped, and the running one goes on.
    void Close() {
        std::deque<std::function<void()>> dropped;
        const std::lock_guard guard(_lock);
        _isStopped = true;
        dropped.swap(_jobs);
        _posted.notify_one();
    }

    /// Closes, and waits for the running job to finish.
    void Stop() {
        Close();
        if (_thread.joinable()) {
            _thread.join();
        }
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(_lock);
                _posted.wait(guard, [&] { return _isStopped || !_jobs.empty(); });
                if (_isStopped) {
                    return;
                }
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job();
        }
    }

    std::mutex _lock;
    std::condition_variable _posted;
    std::deque<std::function<void()>> _jobs;
    bool _isStopped = false;
    std::thread _thread;
};

class Connection;

/// What the connections share. All but the worker is used on the sockets' thread only.
struct Hub {
    Hub(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits)
        : Limits(WithAllowedConnections(limits)),
          NewHandler(std::move(newHandler)),
          Acceptor(Sockets, {asio::ip::address_v4::loopback(), static_cast<asio::ip::port_type>(port)}) {}

    static ConnectionLimits WithAllowedConnections(ConnectionLimits limits) {
        limits.MaxConnections = AllowedConnections(limits.MaxConnections);
        return limits;
    }

    /// At the cap, makes room by putting out the oldest connection that has not logged in, one whose request is not
    /// with the worker first. False when every connection has logged in.
    bool MakeRoom();
    /// Past the bound on held answers, closes the connections whose peers have gone longest without taking a byte of
    /// theirs.
    void KeepAnswersWithinBound();
    void Closed();

    const ConnectionLimits Limits;
    const std::function<FrameHandler()> NewHandler;
    asio::io_context Sockets;
    /// While requests are with the worker, nothing else may wait on the sockets' thread.
    asio::executor_work_guard<asio::io_context::executor_type> KeepRunning{Sockets.get_executor()};
    tcp::acceptor Acceptor;
    asio::steady_timer Ticker{Sockets};
    asio::steady_timer AcceptRetry{Sockets};
    Worker Work;
    /// In the order they were let in.
    std::list<std::shared_ptr<Connection>> Open;
    std::size_t HeldAnswerBytes = 0;
    /// What one read takes from the system, before it is copied into its frame: one for all, as a read is over at once.
    std::array<std::uint8_t, ReadPiece> ReadBuffer{};
    bool IsStopping = false;
    /// Set once the server is stopping and every connection is closed.
    std::promise<void> AllClosed;
    bool IsAllClosedTold = false;
};

/// One peer. It reads one frame at a time, hands it to the worker, writes the answer, and only then reads the next,
/// so that a peer that floods or does not read holds up nobody but itself. All but `Serve` runs on the sockets'
/// thread; the handler is used on the worker only.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Hub& hub, tcp::socket socket, FrameHandler handler)
        : _hub(hub), _socket(std::move(socket)), _handler(std::move(handler)) {}

    std::list<std::shared_ptr<Connection>>::iterator Place;

    void Start() {
        asio::error_code ignored;
        _socket.set_option(tcp::no_delay(true), ignored);
        _socket.non_blocking(true, ignored);
        _letIn = _lastProgress = Clock::now();
        WaitToRead();
    }

    [[nodiscard]] bool IsTrusted() const { return _isTrusted; }
    [[nodiscard]] bool IsWithWorker() const { return _isWithWorker; }
    /// The bytes of its answer that the system has not taken yet.
    [[nodiscard]] std::size_t HeldAnswer() const { return _heldAnswer; }
    /// When its peer last took a byte of its answer, or the answer was handed.
    [[nodiscard]] Clock::time_point LastTaken() const { return _lastTaken; }

    void Close() {
        if (_isClosed) {
            return;
        }
        const auto self = shared_from_this();
        _isClosed = true;
        _isGone = true;
        asio::error_code ignored;
        _socket.close(ignored);
        _hub.HeldAnswerBytes -= _heldAnswer;
        _heldAnswer = 0;
        Bytes().swap(_payload);
        Bytes().swap(_out);
        Bytes().swap(_answer);
        _hub.Open.erase(Place);
        // The handler may hold what the worker shares with other connections, so it is let go of there.
        _hub.Work.Post([self] { self->_handler = {}; });
        _hub.Closed();
    }

    /// Once a tick: closes a connection past its time-outs, and sends a keep-alive where nothing is being written.
    void Look(Clock::time_point now) {
        const auto& limits = _hub.Limits;
        if (!_isWithWorker) {
            const bool isInFrame = _headerRead > 0 || _isInPayload;
            if ((isInFrame && now - _frameBegan > limits.FrameTimeout) ||
                (!_isTrusted && now - _letIn > limits.LoginTimeout) || now - _lastProgress > limits.IdleTimeout) {
                Close();
                return;
            }
        }
        if (!_isWriting && _out.empty() && _answer.empty()) {
            _out.assign(Gateway::KeepAlive::Packet.begin(), Gateway::KeepAlive::Packet.end());
            _isOutAnswer = false;
            Write();
        }
    }

    /// For a server that stops: closes the connection unless an answer is on its way, which closes it once taken. Once
    /// the worker has stopped, a request still with it was dropped, and is owed nothing.
    void CloseUnlessAnswering(bool isWorkerStopped) {
        if ((isWorkerStopped || !_isWithWorker) && !_isOutAnswer && _answer.empty()) {
            Close();
        }
    }

private:
    void WaitToRead() {
        if (_isClosed) {
            return;
        }
        _socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const asio::error_code& error) {
            if (error) {
                self->Close();
            } else {
                self->ReadSome();
            }
        });
    }

    /// Reads no further than the frame being read, so that what it holds is what has arrived of that frame.
    void ReadSome() {
        for (int reads = 0; reads < ReadsPerTurn && !_isClosed; ++reads) {
            const std::size_t wanted =
                _isInPayload ? std::min(ReadPiece, _payloadSize - _payload.size()) : _header.size() - _headerRead;
            auto* into = _isInPayload ? _hub.ReadBuffer.data() : _header.data() + _headerRead;
            asio::error_code error;
            const auto read = _socket.read_some(asio::buffer(into, wanted), error);
            if (error == asio::error::would_block || error == asio::error::try_again) {
                break;
            }
            if (error) {
                Close();
                return;
            }
            const auto now = Clock::now();
            _lastProgress = now;
            if (!_isInPayload) {
                if (_headerRead == 0) {
                    _frameBegan = now;
                }
                _headerRead += read;
                if (_headerRead < _header.size()) {
                    continue;
                }
                _headerRead = 0;
                if (Gateway::KeepAlive::Is(_header)) {
                    continue;
                }
                const std::int32_t size = _header[0] << 24 | _header[1] << 16 | _header[2] << 8 | _header[3];
                if (size < 0 || size > (_isTrusted ? _hub.Limits.MaxFrameSize : _hub.Limits.MaxStrangerFrameSize)) {
                    Close();
                    return;
                }
                _payloadSize = static_cast<std::size_t>(size);
                _isInPayload = true;
            } else {
                _payload.insert(_payload.end(), into, into + read);
            }
            if (_payload.size() == _payloadSize) {
                _isInPayload = false;
                Submit();
                return;
            }
        }
        WaitToRead();
    }

    void Submit() {
        _isWithWorker = true;
        _hub.Work.Post([self = shared_from_this(), request = std::exchange(_payload, {})] { self->Serve(request); });
    }

    /// On the worker. A request whose connection is gone is not worth its work.
    void Serve(const Bytes& request) {
        if (_isGone) {
            return;
        }
        std::optional<Bytes> answer;
        bool isTrusted = false;
        try {
            answer = _handler.Answer(request);
            isTrusted = _handler.IsTrusted();
        } catch (const std::exception&) {
            answer.reset();
        }
        asio::post(_hub.Sockets, [self = shared_from_this(), answer = std::move(answer), isTrusted]() mutable {
            self->Hand(std::move(answer), isTrusted);
        });
    }

    /// None closes the connection.
    void Hand(std::optional<Bytes> answer, bool isTrusted) {
        _isWithWorker = false;
        if (_isClosed) {
            return;
        }
        if (!answer) {
            Close();
            return;
        }
        _isTrusted = isTrusted;
        _lastProgress = _lastTaken = Clock::now();
        const auto size = answer->size();
        _answer.reserve(Gateway::FrameHeaderSize + size);
        for (const int shift : {24, 16, 8, 0}) {
            _answer.push_back(static_cast<std::uint8_t>(size >> shift));
        }
        _answer.insert(_answer.end(), answer->begin(), answer->end());
        answer.reset();
        _heldAnswer = _answer.size();
        _hub.HeldAnswerBytes += _heldAnswer;
        Write();
        _hub.KeepAnswersWithinBound();
    }

    void Write() {
        if (_isWriting || _isClosed) {
            return;
        }
        if (_out.empty()) {
            if (_answer.empty()) {
                return;
            }
            _out = std::exchange(_answer, {});
            _isOutAnswer = true;
        }
        _isWriting = true;
        _socket.async_write_some(asio::buffer(_out.data() + _outAt, _out.size() - _outAt),
                                 [self = shared_from_this()](const asio::error_code& error, std::size_t written) {
                                     self->OnWritten(error, written);
                                 });
    }

    void OnWritten(const asio::error_code& error, std::size_t written) {
        _isWriting = false;
        if (_isClosed) {
            return;
        }
        if (error) {
            Close();
            return;
        }
        _outAt += written;
        if (_isOutAnswer && written > 0) {
            _lastProgress = _lastTaken = Clock::now();
            _heldAnswer -= written;
            _hub.HeldAnswerBytes -= written;
        }
        if (_outAt < _out.size()) {
            Write();
            return;
        }
        const bool wasAnswer = std::exchange(_isOutAnswer, false);
        Bytes().swap(_out);
        _outAt = 0;
        if (!_answer.empty()) {
            Write();
        } else if (wasAnswer && _hub.IsStopping) {
            Close();
        } else if (wasAnswer) {
            WaitToRead();
        }
    }

    Hub& _hub;
    tcp::socket _socket;
    FrameHandler _handler;
    /// Whether the connection is closed, as the worker sees it.
    std::atomic<bool> _isGone = false;
    bool _isClosed = false;
    bool _isTrusted = false;
    bool _isWithWorker = false;
    Clock::time_point _letIn;
    /// The last byte read, or of its answer taken, or the answer handed.
    Clock::time_point _lastProgress;
    Clock::time_point _lastTaken;

    std::array<std::uint8_t, Gateway::FrameHeaderSize> _header{};
    std::size_t _headerRead = 0;
    bool _isInPayload = false;
    std::size_t _payloadSize = 0;
    Bytes _payload;
    Clock::time_point _frameBegan;

    /// Being written: a keep-alive or the answer.
    Bytes _out;
    std::size_t _outAt = 0;
    bool _isOutAnswer = false;
    bool _isWriting = false;
    /// The answer, framed, while a keep-alive is being written before it.
    Bytes _answer;
    std::size_t _heldAnswer = 0;
};

bool Hub::MakeRoom() {
    Connection* chosen = nullptr;
    for (const auto& connection : Open) {
        if (!connection->IsTrusted()) {
            if (!connection->IsWithWorker()) {
                chosen = connection.get();
                break;
            }
            chosen = chosen ? chosen : connection.get();
        }
    }
    if (!chosen) {
        return false;
    }
    chosen->Close();
    return true;
}

void Hub::KeepAnswersWithinBound() {
    while (HeldAnswerBytes > Limits.MaxHeldAnswerBytes) {
        Connection* stalest = nullptr;
        for (const auto& connection : Open) {
            if (connection->HeldAnswer() > 0 && (!stalest || connection->LastTaken() < stalest->LastTaken())) {
                stalest = connection.get();
            }
        }
        if (!stalest) {
            return;
        }
        stalest->Close();
    }
}

void Hub::Closed() {
    if (IsStopping && Open.empty() && !IsAllClosedTold) {
        IsAllClosedTold = true;
        AllClosed.set_value();
    }
}

}  // namespace

class FrameServer::Listener {
public:
    Listener(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits)
        : _hub(port, std::move(newHandler), limits), _port(_hub.Acceptor.local_endpoint().port()) {
        Accept();
        Tick();
        _sockets = std::thread([this] { _hub.Sockets.run(); });
    }

    /// Connections that the server owes nothing are closed at once; the answer being made is let finish, and is sent
    /// before its connection closes.
    ~Listener() {
        // First, so that no request that waits is begun once the connections are being closed.
        _hub.Work.Close();
        asio::post(_hub.Sockets, [this] {
            _hub.IsStopping = true;
            asio::error_code ignored;
            _hub.Acceptor.close(ignored);
            _hub.Ticker.cancel();
            _hub.AcceptRetry.cancel();
            CloseAllButThoseAnswering(false);
        });
        _hub.Work.Stop();
        // After the last answer that the worker handed: the requests that it dropped are owed nothing either.
        asio::post(_hub.Sockets, [this] {
            CloseAllButThoseAnswering(true);
            _hub.Closed();
        });
        _hub.AllClosed.get_future().wait_for(StopPatience);
        _hub.Sockets.stop();
        _sockets.join();
    }

    [[nodiscard]] int Port() const { return _port; }

private:
    void CloseAllButThoseAnswering(bool isWorkerStopped) {
        for (auto connection = _hub.Open.begin(); connection != _hub.Open.end();) {
            const auto next = std::next(connection);
            (*connection)->CloseUnlessAnswering(isWorkerStopped);
            connection = next;
        }
    }

    void Accept() {
        _hub.Acceptor.async_accept([this](const asio::error_code& error, tcp::socket socket) {
            if (_hub.IsStopping || error == asio::error::operation_aborted) {
                return;
            }
            if (error) {
                // Out of descriptors, say: tried again soon rather than at once.
                _hub.AcceptRetry.expires_after(100ms);
                _hub.AcceptRetry.async_wait([this](const asio::error_code& waited) {
                    if (!waited) {
                        Accept();
                    }
                });
                return;
            }
            LetIn(std::move(socket));
            Accept();
        });
    }

    void LetIn(tcp::socket socket) {
        if (static_cast<int>(_hub.Open.size()) >= _hub.Limits.MaxConnections && !_hub.MakeRoom()) {
            return;
        }
        auto connection = std::make_shared<Connection>(_hub, std::move(socket), _hub.NewHandler());
        connection->Place = _hub.Open.insert(_hub.Open.end(), connection);
        connection->Start();
    }

    void Tick() {
        _hub.Ticker.expires_after(TickPeriod);
        _hub.Ticker.async_wait([this](const asio::error_code& error) {
            if (error || _hub.IsStopping) {
                return;
            }
            const auto now = Clock::now();
            for (auto connection = _hub.Open.begin(); connection != _hub.Open.end();) {
                const auto next = std::next(connection);
                (*connection)->Look(now);
                connection = next;
            }
            Tick();
        });
    }

    Hub _hub;
    int _port;
    std::thread _sockets;
};

FrameServer::FrameServer(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits) {
    try {
        _listener = std::make_unique<Listener>(port, std::move(newHandler), limits);
    } catch (const asio::system_error& error) {
        throw IOException("Can't listen on 127.0.0.1:" + std::to_string(port) + ": " + error.code().message());
    }
}

FrameServer::~FrameServer() = default;

int FrameServer::Port() const {
    return _listener->Port();
}

}  // namespace Korvath::Server
