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

    /// On the worker, for a request whose work is to begin a later group: from here the connection is passed over as
    /// one whose answer is being made, but a peer that leaves still puts it out, since nothing is made for it yet.
    /// False once the connection is out.
    [[nodiscard]] bool TryReserve() {
        auto expected = State::Open;
        return _state.compare_exchange_strong(expected, State::Reserved);
    }

    /// On the worker, before the work of a reserved request. False once the connection is out: then the request is
    /// given up and nothing is made for it.
    [[nodiscard]] bool TryBeginReserved() {
        auto expected = State::Reserved;
        return _state.compare_exchange_strong(expected, State::Answering);
    }

    /// On the sockets' thread, once the answer has reached it. A connection put out meanwhile stays out.
    void End() {
        auto expected = State::Answering;
        _state.compare_exchange_strong(expected, State::Open);
    }

    /// Puts the connection out unless its answer is being made, or reserved. True when it is out.
    [[nodiscard]] bool TryPutOut() {
        auto expected = State::Open;
        return _state.compare_exchange_strong(expected, State::Out) || expected == State::Out;
    }

    /// Puts the connection out of a peer that has left unless the worker is making its answer, which is let finish.
    /// A reserved request is given up. True when it is out.
    [[nodiscard]] bool TryPutOutLeft() {
        auto state = _state.load();
        while (state == State::Open || state == State::Reserved) {
            if (_state.compare_exchange_weak(state, State::Out)) {
                return true;
            }
        }
        return state == State::Out;
    }

    /// Puts the connection out whatever is being made, for a peer that can no longer be answered.
    void PutOut() { _state.store(State::Out); }

    /// Whether an answer is being made or reserved: rules that put connections out pass it over.
    [[nodiscard]] bool IsBeingAnswered() const {
        const auto state = _state.load();
        return state == State::Answering || state == State::Reserved;
    }
    [[nodiscard]] bool IsOut() const { return _state.load() == State::Out; }

private:
    enum class State : std::uint8_t { Open, Reserved, Answering, Out };

    std::atomic<State> _state = State::Open;
};

}  // namespace Korvath::Server
