#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/bytes.h"

namespace Korvath::Server {

/// Whose turn a request takes with the worker.
struct RequestSort {
    /// Answering it would make a new player, which costs far more than telling it: such requests wait behind the
    /// others.
    bool MakesNewPlayer = false;
    /// The player whose work it is: the one logged in, or the one that a login names. Empty for a request of nobody's,
    /// which is refused whatever it holds: all such take one turn together.
    std::string Player;
};

/// Answers the frames of one connection, payload for payload. What `Answer` throws closes that connection.
struct FrameHandler {
    std::function<Bytes(ByteView)> Answer;
    /// Until it says yes, the peer is a stranger: it must log in soon and may send only small frames. Asked on the
    /// worker, after each answer.
    std::function<bool()> IsTrusted = [] { return true; };
    /// Whether the last answer gave what was asked for rather than refusing it. Asked on the worker, after each answer.
    std::function<bool()> WasServed = [] { return true; };
    /// Whose turn the request takes. Asked on the worker, before the answer to the same request.
    std::function<RequestSort(ByteView)> Sort = [](ByteView) { return RequestSort{}; };
    /// The answer to the last request once what it stored could not be kept after all, as its commit failed: a failure
    /// that changed nothing. Asked on the worker, after `Answer`, in place of that answer. Without it, the connection
    /// is closed instead.
    std::function<Bytes()> Fail = nullptr;
    /// The player logged in, whose line a request waits in until its turn, when `Sort` is asked whose it is: telling
    /// may read the request whole, and is then that player's to wait for rather than everyone's. Empty where the
    /// request is told as it arrives, or, for a peer that is still a stranger, within the strangers' share. Asked on
    /// the worker, as the request arrives.
    std::function<std::string()> LoggedIn = [] { return std::string(); };
};

/// Lets the worker serve several requests under one commit, so that a turn costs less than a commit of its own. Each
/// request still keeps or undoes its own work apart from the others', and no answer of a group leaves before the group
/// is kept.
struct CommitGroup {
    /// Runs `serve` inside one transaction and keeps what it stored, or throws and keeps none of it. Empty: each
    /// request is committed alone.
    std::function<void(const std::function<void()>& serve)> Transact;
    /// The requests of one group, each of another player. A group ends sooner when nothing more waits, so a request
    /// that finds the worker idle is committed at once. A login that would make a new player costs far more than most
    /// requests and only begins a group: one that has served others goes on without it while others wait, and ends
    /// before it when none does.
    int MaxRequests = 32;
    /// From the beginning of a group's first request to the beginning of its last, or as long as the last group's
    /// commit took where that was longer, so that a worker whose commits wait long for the disk spends as much of its
    /// time serving as waiting.
    std::chrono::microseconds MaxTime{1'000};
    /// A group that begins with a login that makes a new player may make this many, past that time, while no other
    /// request waits: a new player costs the worker less than its commit, so they share one, and the more share it
    /// the fewer pages of the store each writes, as their rows lie among the same few pages of each table.
    int MaxNewPlayers = 32;
    /// As many while others wait and the new players' share of the worker has time left, so that those others wait
    /// for a few makings at most; they then follow in the same group.
    int MaxNewPlayersBesideOthers = 8;
};

/// What a request adds to its player's share of the worker, whatever it took of it.
struct TurnCharges {
    /// What telling a request, handing its answer out and its share of a commit take beside it, so that cheap requests
    /// take their turns as a round; a line that comes to hold a request also comes this far past the turn being served.
    std::chrono::microseconds Least{50};
    /// A few of the costliest requests' worth: what a request is charged at most where its player's requests lately
    /// took no more, so that one that took long since the worker was held up (the system's stall, a cold read) costs
    /// its player a few costly turns of the others, not the stall's length for each.
    std::chrono::microseconds Most{5'000};
    /// What a request is charged at most where its player's requests lately took as much, so that a player whose
    /// requests are all dear pays for each of them what it took.
    std::chrono::microseconds Dearest{50'000};
    /// How long the worker waits, before it begins a request that its player's last ones tell is dear, for the next
    /// request of a player who has used less and whose cheap answer it has just handed out, as a player does between an
    /// answer and its next request; at most `Most` in all before one such request.
    std::chrono::microseconds WaitForNext{1'000};
};

/// What one peer may hold of the server. A connection that breaks them is closed.
struct ConnectionLimits {
    /// A connection whose peer resets it while its request waits for the worker leaves at once and its request is
    /// dropped, unless its answer is being made; one whose peer only stops sending then is sent a keep-alive, which a
    /// peer that has closed answers with a reset. Strangers that hold no whole request may hold a quarter of the bound;
    /// past that, one is put out, those refused before those not heard yet. Past the bound a new connection is still
    /// let in, and another makes room: first one whose peer stopped sending while its request waited; while strangers
    /// hold a quarter of the connections, one of those that hold no request; when none is left, one whose request the
    /// worker found to be refused whatever it holds; then, of those whose login the worker found would make a new
    /// player, the one it found first, which has waited longest; and only when none
    /// of those is left either, the stranger whose request arrived first, those whose login names a player that the
    /// store knows last. A request that has arrived is read before its connection is put out for holding none. Else the
    /// player who has gone longest without a request served (its login counts as one; keep-alives and refused requests
    /// do not). Before any player, or any stranger whose login the worker has not found would make a new player, the
    /// player that holds the most connections, if more than one (those logged in as it and those whose login names it),
    /// loses its oldest whose answer is not being made. Of players and of strangers that hold no request, those that
    /// await an answer are passed over while one awaits none, and of the other strangers, and of players that all await
    /// one, one whose answer is being made. So a login that has arrived is not put out for connections that send
    /// nothing, a part of a frame, refused requests or logins that would make new players, unless more requests arrive
    /// while the worker serves one than there are connections; and no client that holds every connection with its own
    /// players keeps anyone out. A player put out comes back by the next request it sends, and loses nothing that the
    /// store keeps of it. Lowered to what the process's descriptors allow.
    int MaxConnections = 4096;
    /// From the first byte of a frame to its last.
    std::chrono::milliseconds FrameTimeout{10'000};
    /// From the connection to the answer that trusts it. An answer that the worker is making then is let finish.
    std::chrono::milliseconds LoginTimeout{10'000};
    /// Without a byte, not even a keep-alive.
    std::chrono::milliseconds IdleTimeout{30'000};
    /// Keep-alives that a connection may send ahead of one a second, beyond one for each second in which nothing was
    /// read from it. The game sends one after each second without a request, and those sent while its request waited
    /// for the worker are read together; a peer that sends them as fast as it can would keep the sockets' thread
    /// reading them, which costs it nothing and holds up every other connection's requests and answers.
    int MaxKeepAlivesAhead = 32;
    /// For the system to take another byte of what is being written. What a connection has to write is bounded, so a
    /// peer that reads slowly, however large its answer, is still served while it reads.
    std::chrono::milliseconds WriteTimeout{30'000};
    /// The longest payload of a stranger's frame. A login is far smaller.
    int MaxStrangerFrameSize = 64 * 1024;
    /// What the frames of the requests that are being read or wait for an answer may hold together; what a handler
    /// keeps of a request beside its frame is the handler's to bound, and a frame being read counts the buffer that it
    /// takes. Past it, of those whose answer the worker is not making, the connections that have gone longest without
    /// progress are closed until the rest are within it: each read of a frame takes it on by what sending its bytes at
    /// 4 KiB a second would take, never past the time of that read. A whole request that waits for the worker goes
    /// only after every frame being read, the one that came first first, and one no larger than this over
    /// `MaxConnections` after every other. So a peer that keeps sending its frame, however large, stays while those
    /// that began frames and stopped go, and a request that has arrived whole stays however long its turn takes.
    std::size_t MaxHeldFrameBytes = 64 * 1024 * 1024;
    /// What the answers that are not yet handed whole to the system may hold together, a connection holding one at
    /// most. Past it, the connection whose answer is due first is closed, and its repeat gets what the server stored:
    /// an answer is due when it was handed, put off by the room that its peer makes for it by reading once it has left
    /// the system none, as long as reading that at 4 KiB a second would take and to no more than three times as long
    /// ahead of then as it has been held; so a peer that keeps taking its answer stays while those that took none of
    /// theirs go.
    std::size_t MaxHeldAnswerBytes = 64 * 1024 * 1024;
};

/// Carries frames over loopback TCP. One thread serves the sockets and sends a keep-alive every second, while another
/// runs the handlers of all connections, one after another: the players share its time by what their requests took of
/// it, each player's requests in one line however many connections it has, the one that has used least lately served
/// next, each connection's requests in their order, all that are nobody's in one line of their own, and the logins
/// that would make a new player behind the other requests, with a quarter of the time while those wait, taken at
/// random. A logged-in player's request is told whose it is in that player's turn, so that telling it, which may read
/// it whole, holds up nobody else.
/// Given a commit group, the turns that follow each other without a wait go under one commit, and their answers leave
/// only once it is made.
class FrameServer {
public:
    /// `newHandler` is called for each connection, on the sockets' thread. A taken port throws `IOException`.
    FrameServer(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits = {},
                CommitGroup group = {}, TurnCharges charges = {});
    /// Lets the running handlers finish and sends their answers, begins no other, and closes every connection.
    ~FrameServer();

    [[nodiscard]] int Port() const;

private:
    class Listener;

    std::unique_ptr<Listener> _listener;
};

}  // namespace Korvath::Server
