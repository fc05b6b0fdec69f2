#pragma once

#include <atomic>
#include <cstdint>

namespace Korvath::Server {

/// Decides, between the worker and the sockets' thread, whether a connection's next answer is made or the connection
/// is put out. Of the worker's beginning an answer and a put-out that spares answers being made, exactly one wins, so
/// that nothing is stored whose answer has nobody left to go to, and nobody is put out while its answer is being made
/// unless its peer can no longer be answered anyway.
class AnswerGate {
public:
    /// On the worker, before the work of a request whose connection holds no other answer being made. False once the
    /// connection is out: then nothing may be made for it.
    [[nodiscard]] bool TryBegin() {
        auto expected = State::Open;
        return _state.compare_exchange_strong(expected, State::Answering);
    }

    /// On the sockets' thread, once the answer has reached it. A connection put out meanwhile stays out.
    void End() {
        auto expected = State::Answering;
        _state.compare_exchange_strong(expected, State::Open);
    }

    /// Puts the connection out unless its answer is being made. True when it is out.
    [[nodiscard]] bool TryPutOut() {
        auto expected = State::Open;
        return _state.compare_exchange_strong(expected, State::Out) || expected == State::Out;
    }

    /// Puts the connection out whatever is being made, for a peer that can no longer be answered.
    void PutOut() { _state.store(State::Out); }

    [[nodiscard]] bool IsBeingAnswered() const { return _state.load() == State::Answering; }
    [[nodiscard]] bool IsOut() const { return _state.load() == State::Out; }

private:
    enum class State : std::uint8_t { Open, Answering, Out };

    std::atomic<State> _state = State::Open;
};

}  // namespace Korvath::Server
