/*
 * Drives a gateway client through its disconnected, connecting and connected phases, each a state
 * object that replaces itself through ChangeTo. Connecting starts a thread for the blocking
 * connect, and repeated Service calls poll it, then send requests and match responses once
 * connected. Requests made while connecting wait in a registry that is handed on to the connected
 * state, so they go out after the switch. Progress depends on Service being called regularly, as
 * neither the connect result nor any response is picked up elsewhere.
 */
#include "gateway/connection/client_states.h"

#include <future>
#include <thread>

#include <fmt/core.h>
#include <pthread.h>

#include "gateway/connection/pending_request_registry.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"

namespace Korvath::Gateway {
namespace {

using namespace Backend;
using namespace std::chrono_literals;
using ConnectionPtr = std::unique_ptr<IGatewayConnection>;

// Says why the client is disconnected. The text goes into the error of each request refused
// afterwards, and Error, when set, becomes the cause behind it.
struct GatewayClientDisconnectReason {
    std::string Description;
    std::exception_ptr Error = nullptr;

    static GatewayClientDisconnectReason ConnectionNotInitiated() { return {"Connect not initiated"}; }
    static GatewayClientDisconnectReason FailedToConnect(std::exception_ptr error) {
        return {"Failed to connect", std::move(error)};
    }
    static GatewayClientDisconnectReason ConnectionLost() { return {"Connection lost"}; }
    static GatewayClientDisconnectReason ConnectionReplaced() { return {"TCP connection was replaced"}; }

    [[nodiscard]] std::exception_ptr ToException() const {
        return std::make_exception_ptr(
            OrvaneException("Can't handle request on disconnected client: " + Description, Error));
    }
};
using Reason = GatewayClientDisconnectReason;

void DisconnectQuietly(IGatewayConnection& connection, const Reason& reason) {
    try {
        connection.Disconnect(reason.Description, nullptr);
    } catch (...) {
        // The connection is being given up either way.
    }
}

/// The outcome of a connect: the connection, or the failure that the attempt threw.
using ConnectionResult = std::future<ConnectionPtr>;

/// One blocking connect on a thread of its own, which shares nothing with the client but the result.
class ConnectAttempt {
public:
    ConnectAttempt(const std::string& threadName, std::shared_ptr<IGatewayPhysicsConnectionFactory> factory,
                   std::shared_ptr<ILog> log) {
        // The task holds its own copies of the name, factory and log, so it can go on running
        // after the attempt object is gone. An exception that leaves it is stored in the future
        // and comes out of TryTake.
        std::packaged_task<ConnectionPtr()> connect([name = threadName.substr(0, MaxThreadName), factory, log] {
            // Linux allows 15 characters plus the terminator and rejects a longer name outright,
            // hence the cut: "GatewayClientStateConnecting/..." becomes "GatewayClientSt".
            pthread_setname_np(pthread_self(), name.c_str());
            try {
                return Ensure::NotNull(factory->CreateConnection(log), "connection");
            } catch (...) {
                log->Error("An error occured on connecting to gateway server.", std::current_exception());
                throw;
            }
        });
        _result = connect.get_future();
        _thread = std::thread(std::move(connect));
    }

    /// Name resolution cannot be cancelled, and quitting the game must not wait for it.
    ~ConnectAttempt() {
        if (_thread.joinable()) {
            // A connect that ends within 250 ms is joined. Otherwise the thread is detached and
            // its late result is dropped with the shared state, because destroying a joinable
            // std::thread would terminate the process.
            _result.wait_for(250ms) == std::future_status::ready ? _thread.join() : _thread.detach();
        }
    }

    /// Null while the attempt runs. Gives the connection, or throws the attempt's failure, once.
    ConnectionPtr TryTake() {
        // The joinable check comes first because the future is no longer valid once its result has
        // been taken. A call after that gives null again.
        if (!_thread.joinable() || _result.wait_for(0s) != std::future_status::ready) {
            return nullptr;
        }
        _thread.join();
        return _result.get();
    }

private:
    static constexpr std::size_t MaxThreadName = 15;

    ConnectionResult _result;
    std::thread _thread;
};

class GatewayClientStateDisconnected final : public IGatewayClientState {
public:
    GatewayClientStateDisconnected(GatewayClient& client, Reason reason)
        : IGatewayClientState(client), _reason(std::move(reason)) {}

    GatewayConnectionState State() const override { return GatewayConnectionState::Disconnected; }
    Future<Unit> Connect() override;
    // Nothing is queued in this state: the future has already failed when the caller gets it.
    Future<ResponsePtr> Handle(const RequestId&, const Dto::Request&, TimeSpan) override {
        return Future<ResponsePtr>::Fail(_reason.ToException());
    }
    void Service() override {}
    void Close() override {}

private:
    Reason _reason;
};

/// A state in which requests wait for their answers.
class AcceptingState : public IGatewayClientState {
public:
    // Only registers the request. The connected state sends it from its next Service, so a request
    // is accepted in the same way before and after the connection opens.
    Future<ResponsePtr> Handle(const RequestId& requestId, const Dto::Request& request, TimeSpan timeout) final {
        return _pendingRequests->Add(requestId, request, timeout)->Completion.Future();
    }
    void Close() final { Disconnect(Reason::ConnectionLost()); }

protected:
    AcceptingState(GatewayClient& client, std::shared_ptr<PendingRequestRegistry> pendingRequests)
        : IGatewayClientState(client), _pendingRequests(std::move(pendingRequests)) {}

    // The state changes before the requests are cancelled, so code that reacts to a cancelled
    // request does not find this state still accepting new ones.
    virtual void Disconnect(const Reason& reason) {
        ChangeTo(std::make_shared<GatewayClientStateDisconnected>(_client, reason));
        _pendingRequests->CancelRequests(ClientWasDisconnected);
    }

    const std::shared_ptr<PendingRequestRegistry> _pendingRequests;
};

class GatewayClientStateConnected final : public AcceptingState {
public:
    GatewayClientStateConnected(GatewayClient& client, ConnectionPtr connection,
                                std::shared_ptr<PendingRequestRegistry> pendingRequests)
        : AcceptingState(client, std::move(pendingRequests)), _connection(std::move(connection)) {}

    [[nodiscard]] IGatewayConnection& Connection() const { return *_connection; }

    GatewayConnectionState State() const override { return GatewayConnectionState::Connected; }

    Future<Unit> Connect() override {
        Log()->Warn("Client already connected.");
        return Future<Unit>::Success({});
    }

    // One pass of work. Expired requests are dropped before sending so that they are not written
    // in vain, and payloads are drained after the connection's own Service, which is what reads
    // them from the network.
    void Service() override {
        // A connection that broke during the previous pass is noticed here, after that pass had
        // its chance to drain what had arrived.
        if (_connection->ConnectionState() == GatewayConnectionState::Disconnected) {
            return Disconnect(Reason::ConnectionLost());
        }
        try {
            _pendingRequests->CancelOutdatedRequests();
            for (const auto& request : _pendingRequests->GetNotSentRequests()) {
                SendRequest(*request);
            }
            // Requests also move _lastSentAt, so a keep-alive goes out only after a full interval
            // with nothing sent.
            if (Clock().Monotonic() - _lastSentAt >= _client.Settings().KeepAliveInterval) {
                Send(KeepAlive::Packet);
            }
            _connection->Service();
            while (const auto payload = _connection->DequeueNextMessage()) {
                HandleResponse(*payload);
            }
            CheckHealth();
        } catch (...) {
            Log()->Error("An error occured on service connection.", std::current_exception());
        }
    }

private:
    // Closes the connection first, then lets the base class switch the state and cancel the
    // requests.
    void Disconnect(const Reason& reason) override {
        DisconnectQuietly(*_connection, reason);
        AcceptingState::Disconnect(reason);
    }

    void Send(ByteView payload) {
        _connection->Send(payload);
        _lastSentAt = Clock().Monotonic();
    }

    void SendRequest(PendingRequest& request) {
        const auto& id = request.RequestId;
        try {
            Send(EncodeRequest(id, request.Request, _client.CompressionEnabled()));
            // Marked only after Send has returned, since the mark keeps the next pass from sending
            // the request again.
            request.MarkAsSentToServer();
            Log()->Message(LogLevel::Debug, fmt::format("Request was sent to server (request_id={})", id.Value()));
        } catch (...) {
            Log()->Error(fmt::format("An error occured on send request (request_id={}):", id.Value()),
                         std::current_exception());
            // A failure here costs only this request, and the loop in Service goes on with the
            // next one.
            _pendingRequests->CancelRequest(request, std::current_exception());
        }
    }

    // Errors stop at this payload, so one that cannot be decoded does not keep the rest of the
    // queue from being handled.
    void HandleResponse(ByteView payload) {
        try {
            const auto [id, response] = DecodeResponse(payload);
            const auto request = _pendingRequests->CompleteRequest(id, response);
            // The request is null when the id matches nothing pending, and then there is nothing
            // to log. The level check spares building the text when debug logging is off.
            if (request && Log()->IsDebugEnabled()) {
                const auto entry = LogEntry::With(id).And("elapsed", _pendingRequests->WaitingTime(*request));
                Log()->Debug(fmt::format("Response received ({}):\n- Request: {}\n- Response [size={}]: {}",
                                         entry.ToString(), CaseName<Dto::Request>(request->Request.payload_case()),
                                         payload.size(), KindOf(*response)));
            }
        } catch (...) {
            Log()->Error("Error on handle gateway response.", std::current_exception());
        }
    }

    // Names the kind of response or its error code, and leaves the contents out of the log.
    static std::string KindOf(const Dto::Response& response) {
        if (response.has_success()) {
            return "Success " + CaseName<Dto::Response::Success>(response.success().value_case());
        }
        return response.has_error() ? "Error " + std::to_string(response.error().code()) : "None";
    }

    void CheckHealth() {
        // The state check avoids disconnecting a connection that Service has just closed. Only the
        // connection is closed here, and the client changes state on the next pass.
        if (_connection->ConnectionState() == GatewayConnectionState::Connected &&
            _connection->TimeFromLastReceivedMessage() >= _client.Settings().LastReceivedMessageTimeout) {
            _connection->Disconnect("Health check expired", nullptr);
        }
    }

    const ConnectionPtr _connection;
    // Starts at the creation of the state, so the first keep-alive is due one full interval after
    // the switch.
    TimeSpan _lastSentAt = Clock().Monotonic();
};

// Runs one connect attempt, which starts as soon as the state is constructed, and collects the
// callers waiting for it.
class GatewayClientStateConnecting final : public AcceptingState {
public:
    GatewayClientStateConnecting(GatewayClient& client, const IClock& clock)
        : AcceptingState(client, std::make_shared<PendingRequestRegistry>(clock)),
          _attempt("GatewayClientStateConnecting/" + client.Name(), ConnectionFactory(), Log()) {}

    GatewayConnectionState State() const override { return GatewayConnectionState::Connecting; }

    /// A future takes one callback, so every caller gets its own.
    Future<Unit> Connect() override { return _callers.emplace_back().Future(); }

    void Service() override {
        // Time-outs run during the connect too, so a request can expire before there is a
        // connection to send it on.
        _pendingRequests->CancelOutdatedRequests();
        ConnectionPtr connection;
        try {
            connection = _attempt.TryTake();
        } catch (...) {
            return Disconnect(Reason::FailedToConnect(std::current_exception()));
        }
        if (!connection) {
            return;
        }
        const auto next =
            std::make_shared<GatewayClientStateConnected>(_client, std::move(connection), _pendingRequests);
        // ChangeTo refuses when this state is no longer the client's current one. The fresh
        // connection then has no owner to serve it, so it is closed, and both requests and callers
        // are failed.
        if (ChangeTo(next)) {
            TellCallers(Try<Unit>::Success({}));
        } else {
            DisconnectQuietly(next->Connection(), Reason::ConnectionReplaced());
            Disconnect(Reason::ConnectionReplaced());
        }
    }

private:
    /// The connect's own failure goes with it, so that its callers can say why the server was not reached.
    void Disconnect(const Reason& reason) override {
        AcceptingState::Disconnect(reason);
        TellCallers(Try<Unit>::Fail(std::make_exception_ptr(OrvaneException(ClientWasDisconnected, reason.Error))));
    }

    void TellCallers(const Try<Unit>& outcome) {
        // The list is emptied before anyone is told, so a callback that adds a caller does not
        // disturb the loop, and no caller is completed twice.
        for (const auto& caller : std::exchange(_callers, {})) {
            caller.Complete(outcome);
        }
    }

    ConnectAttempt _attempt;
    std::vector<Promise<Unit>> _callers;
};

// Defined down here because it needs the complete connecting state. The returned future completes
// in a later Service of that state, not in this call.
Future<Unit> GatewayClientStateDisconnected::Connect() {
    const auto next = std::make_shared<GatewayClientStateConnecting>(_client, Clock());
    ChangeTo(next);
    return next->Connect();
}

}  // namespace

std::shared_ptr<IGatewayClientState> IGatewayClientState::Initial(GatewayClient& client) {
    return std::make_shared<GatewayClientStateDisconnected>(client, Reason::ConnectionNotInitiated());
}

}  // namespace Korvath::Gateway
