#include "host/server/network/frame_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>
#include <sys/epoll.h>
#include <sys/resource.h>

#include "gateway/errors.h"
#include "gateway/protocol/frames.h"
#include "host/server/network/answer_gate.h"
#include "host/server/network/peer_window.h"

namespace Korvath::Server {

using asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

/// Descriptors kept for the database and the files that a request may open.
constexpr int SpareDescriptors = 64;
/// What the system may hold of a connection's answers. Left to grow, it took most of an answer that its peer never
/// read; the rest of one stays with the connection, where the bound on answers held counts it.
constexpr int SendBufferSize = 64 * 1024;
/// The largest segment that a connection is sent in, or sends, as on an ordinary network. A peer's system tells that
/// its reader has made room only in steps of about a segment, and loopback's hold 64 KiB: a reader whose receive buffer
/// held 64 KiB showed nothing of its reading until it had read most of that, which took it 1.3 s at 50 KB/s, and past
/// the bound on answers it went meanwhile as one that reads none.
constexpr int SegmentSize = 1460;
/// An answer waits to be written in pieces of this size, each let go of once the system has taken it. The system takes
/// most of an answer at once, up to what its buffers and its peer's hold, and the rest waits for the peer to read: of
/// 199 answers of 319 KB whose peers read none yet it took all but some 80 KB each, and the answers kept whole until
/// their last byte was taken held 62 MB, where their pieces hold 15 MB. The bound on answers still counts each whole.
constexpr std::size_t AnswerPieceSize = 16 * 1024;
/// Pieces handed to the system in one write: 1 MiB, more than it takes at once. With a quarter of that, a peer reading
/// its login of 1 MB as fast as it could took it some 10% more slowly.
constexpr std::size_t PiecesPerWrite = 64;
/// Past the bound on answers held, each byte of room that a peer is seen making for its answer, where it had left the
/// system none, puts off the time when the answer is due by what reading it at this rate would take: a peer that takes
/// its answer faster stays due after those handed since, one that takes none is due when it was handed.
constexpr std::uint64_t SlowestTakingPerSecond = 4 * 1024;
/// Less room than this that a peer offers is none: a receiver offers room again only in larger steps.
constexpr std::uint64_t NoRoom = 4 * 1024;
/// How far ahead of the moment its peer made room an answer may be put off, in times as long as it has been held by
/// then: room that a peer makes once without reading, by giving itself a larger buffer, buys it no more than a few
/// times that.
constexpr int MostPutOffPerHeld = 3;
/// Past the bound on frames held, each read of a frame takes it on by what sending its bytes at this rate would take,
/// and never past the time of that read: a peer that keeps sending faster is as far on as its last read, one that sent
/// its bytes at once and stopped is as far on as when it stopped, whatever it sent, and one that sends a byte now and
/// then gains a byte's time by each.
constexpr std::uint64_t SlowestSendingPerSecond = 4 * 1024;

int AllowedConnections(int wanted) {
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const auto free = static_cast<std::int64_t>(descriptors.rlim_cur) - SpareDescriptors;
    return static_cast<int>(std::clamp<std::int64_t>(free, 1, wanted));
}

class Connection;

/// What a connection's frames are, past the bound on frames held, in the order they go. A whole request that waits for
/// the worker was sent as fast as its peer could: only the worker keeps it there, and nothing more is read meanwhile.
enum class HeldAs : std::uint8_t { Read, Whole, SmallWhole };

/// What the connections share, all on the sockets' thread.
struct Connections {
    using List = std::list<std::weak_ptr<Connection>>;

    /// Those that have not logged in and hold no whole request: those that have been answered, the last first, then in
    /// the order they came.
    List Strangers;
    /// Those that have not logged in and wait for the answer to a request that has arrived whole, in the order their
    /// requests came.
    List Waiting;
    /// Those of `Waiting` whose request the worker found to be a login that would make a new player, in the order it
    /// found them.
    List NewPlayers;
    /// Those of `Waiting` whose request the worker found to be a login of a player that the store knows, in the order
    /// it found them.
    List Returning;
    /// Those of `Waiting` whose request the worker found to be nobody's, refused whatever it holds, in the order it
    /// found them.
    List Refused;
    /// Those that have, the one that has gone longest without a request served first.
    List Players;
    /// Those whose peer stopped sending while a request of theirs waited for its answer: the game's client never does
    /// that but to leave, so these go before any other to make room.
    List Leaving;
    /// By the frames that are being read.
    std::size_t HeldBytes = 0;
    /// Those that hold any of them: those whose frames are being read first, then those whose whole request waits for
    /// the worker, the small ones last; then by how far on their frames are, the one that has gone longest without
    /// progress first, and of those alike the one let in first.
    using Progress = std::map<std::tuple<HeldAs, Clock::time_point, std::uint64_t>, std::weak_ptr<Connection>>;
    Progress ByHeld;
    /// The connections let in so far.
    std::uint64_t Opened = 0;
    /// Those that hold an answer not yet handed whole to the system, by when each is due and then by when it was let
    /// in: the one due first goes first past the bound.
    using Due = std::map<std::pair<Clock::time_point, std::uint64_t>, std::weak_ptr<Connection>>;
    Due Unsent;
    /// By those answers.
    std::size_t UnsentBytes = 0;
    /// The choices made past the bound on answers so far.
    std::uint64_t Rounds = 0;
    /// Each player's connections, the oldest first: those logged in as it, and those whose login names it.
    std::unordered_map<std::string, List> ByPlayer;
    /// The players that hold more than one connection, by how many.
    std::set<std::pair<std::size_t, std::string>> Crowded;
    /// Of `Strangers` and of `Players`, those that await no answer, by their place in their list, so that the first of
    /// them that may make room is found without walking past all that await one.
    using Idle = std::map<std::int64_t, std::weak_ptr<Connection>>;
    Idle IdleStrangers;
    Idle IdlePlayers;
    /// The places of those put last, and first, in a list: each list's order is the order of its places.
    std::int64_t Last = 0;
    std::int64_t First = 0;
    /// What each read takes from the system, before its frames are copied out. One for all, since a read is over as
    /// soon as it is fed to its connection's frames.
    std::array<std::uint8_t, 16 * 1024> Received;
};

/// False when none could be closed.
bool CloseTheStalest(Connections& connections);

/// A request that waits for the worker, and what its connection counts it as holding.
struct Job {
    std::shared_ptr<Connection> Asker;
    Bytes Request;
    std::size_t Held = 0;
    /// Of a connection that has not logged in: told whose it is only in the strangers' share of the worker.
    bool IsStrangers = false;
    /// Of no player: refused whatever it holds.
    bool IsNobodys = false;
    /// Whose line it waits in.
    std::string Player;
    /// What telling whose it is took of the worker: to tell, a request may have to be read whole, which is then much
    /// of what it costs.
    Clock::duration Told{};
    /// A logged-in player's request waits in that player's line untold, and is told in its turn.
    bool IsTold = false;
    /// A login that waits in the line of the player it names: what its turn takes is kept for that player's next.
    bool IsLogin = false;
};

/// What the worker made of a request, held until what the request stored is kept.
struct Made {
    std::shared_ptr<Connection> Asker;
    /// None when the request closes its connection.
    std::optional<Bytes> Answer;
    bool IsTrusted = false;
    bool WasServed = false;
    std::size_t Held = 0;
    bool IsNobodys = false;
};

/// Runs the requests of all connections, one at a time, on a thread of its own. A player's requests, on however many
/// connections, wait in one line, and the lines share the worker by the time that their requests took of it, so that
/// one client's many connections of one player take no more of the worker than that player's share, and a player whose
/// requests cost little is not held behind every costly request of the others. Each line carries a tag: the line
/// served next is the one of the least tag, those of one tag in the order in which they took it, and its tag then
/// grows by what its request took of the worker, no less than a turn's own cost and no more than a few costly
/// requests' worth beyond what its player's requests took lately, so that one request that took long (the system's own
/// stall among them, or a cold read) does not keep its player waiting for long after it, while a player whose requests
/// are all dear pays for each what it took. A line that comes to hold a request takes the larger of the tag that it
/// finished with and a turn's least cost past the tag of the request that the worker serves then: a player who has used
/// little of the worker lately is served before those that have used more, behind those still at that tag as a round
/// would put it, so that however many players one client brings one after another none waits for all of them; and none
/// gains by letting its line go empty, as every player's does between an answer and its next request, nor by coming
/// back on another connection, since the tag is the player's. What a tag has over the one being served is kept once its
/// line has gone, and forgotten once the worker has passed it, so that what is kept is of the players in play. A login
/// of a player (on a fresh connection, or in place of the one logged in) whose logins were charged more than a group
/// may take takes its place as far past the tag being served as they were charged, and is charged from its tag, to
/// which the virtual time moves once it is served; and it begins a group rather than hold the answers of those served
/// before it. The next of a client's many players that are dear to read, each back once the worker has passed what it
/// finished with, would otherwise come as a player that has used little, so that a few connections logging them in one
/// after another took as many shares as players. A request once begun cannot be taken back, so one that its player's
/// last ones tell is dear begins a group rather than hold the answers of those served before it, and before it begins
/// one, the worker waits a moment, after handing out the answer of a player who used less, for that player's next
/// request, which a player sends as soon as it has its answer: begun at once, a dear request would come between each of
/// its answers and its next. With equal costs this is a round, each line one request
/// in turn, in the order in which they first held one. What a request took of the worker counts what telling whose it
/// is took. A request of a connection that is logged in waits untold in the line of its player and is told in that
/// line's turn, since telling may read it whole: told as they arrived, a costly request of each of many players would
/// each hold up every request that arrived beside them. One that telling finds to be another player's, or a new
/// player's (a login), waits again where it belongs, its telling charged to the line that it waited in.
/// The requests of no player (a stranger's that no login names, which are refused whatever they hold) share one line,
/// so that however many connections send them they take one turn (a connection has one request with the worker at
/// most, so each connection's still go in order), and the next of them is begun only once the last one's answer has
/// reached the sockets' thread, so that they never keep that thread busier than one answer at a time, however fast the
/// worker refuses them; while its answer is on its way that line holds no request, and takes its tag again once it
/// has. Making a new player costs far more than telling that a login would, so such logins wait behind the lines, and
/// take their turn when none holds a request (the line of nobody's holds none while the last one's answer is on its
/// way) or while they have had less than a third of the time that the others had, a quarter of the worker's: a flood of
/// them slows a player by one new player at most, and the others cannot keep newcomers out. Of them the worker takes
/// one at random: nothing tells a newcomer's login from a flood's, and any order by arrival a flood can turn against a
/// newcomer. Made in the order they came, a flood only a little faster than the making held a newcomer behind every
/// login of its own still open, until its time to log in ran out or room-making put it out as the oldest; made the
/// latest first, a flood faster than the making made every login of its own newer than the newcomer's, which then had
/// one chance, while it was the newest. Taken at random, each login that waits has the same chance at each making
/// however the flood orders, spaces or closes its own, so that a newcomer's chance is about what the worker makes while
/// it waits against how many wait beside it, which the connections bound. With no flood, however many newcomers come
/// at once are all made. A stranger's request (of a connection that has not logged in) is told whose it is only
/// within the strangers' share: in the order they came, while nothing else may be served, or while they have had less
/// than a third of the time that the turns had, so that however many come, and however dear each is to tell, they
/// take no more than a quarter of the worker from the players.
/// Given a commit group, the worker serves the turns that wait, in that same order, under one commit, each player's
/// line once at most (a login that makes a new player is in no line, so a second login with its token, told after it
/// was served, may join the same group; each keeps its own part of the transaction), and hands their answers out only
/// once the commit is made, refusals too, since what a refusal saw might not have been kept; a failed commit fails
/// every request of its group. A group ends when nothing more may be served at once, or at its bounds, or when the
/// line of the least tag is of a player that it has served, so a lone request is committed as soon as it is served,
/// and a login that would make a new player only begins one; while nothing else waits or the new players' share has
/// time left, further such logins may join it, up to the group's bound of new players, since a new player's commit
/// costs more than its making.
class Worker {
public:
    Worker(int maxConnections, CommitGroup group, TurnCharges charges)
        : _compactAt(2 * static_cast<std::size_t>(maxConnections)), _group(std::move(group)), _charges(charges) {}
    ~Worker() { Stop(); }

    /// Any thread. Requests of one connection come one at a time, so each connection's are answered in order.
    void Post(Job job) {
        {
            const std::lock_guard lock(_lock);
            _arrived.push_back(std::move(job));
        }
        _wake.notify_one();
    }

    /// On the sockets' thread, once the answer to a request of nobody's has reached it, or nothing came of the request.
    void OnNobodysAnswerHanded() {
        {
            const std::lock_guard lock(_lock);
            _isNobodysAnswerOnItsWay = false;
        }
        _wake.notify_one();
    }

    /// Lets the running request, or group, finish and hands its answers out. Those that wait are dropped with the
    /// worker.
    void Stop() {
        {
            const std::lock_guard lock(_lock);
            _isStopped = true;
        }
        _wake.notify_one();
        if (_thread.joinable()) {
            _thread.join();
        }
    }

private:
    using Duration = Clock::duration;
    /// A line's place among the turns: its tag, or later, then the order in which it took it.
    using Place = std::pair<Duration, std::uint64_t>;
    struct Line {
        std::deque<Job> Jobs;
        /// What its request is charged from, and the virtual time once it is served.
        Duration Tag{};
        Place At;
    };
    /// By the player whose line it is; nobody's is the empty name. A line is here while it holds a request, or while
    /// its request is being served.
    using Lines = std::unordered_map<std::string, Line>;
    /// A turn taken from the lines: the request, and the tag that its line had.
    struct Turn {
        Job Taken;
        Duration Tag{};
    };

    /// What the logins that make new players may take of the worker while other requests wait, against the time
    /// that those had. Banked no further than a few new players' worth.
    static constexpr int ShareOfNewPlayers = 4;
    static constexpr Duration MostBanked = 10ms;
    /// Likewise what telling the strangers' requests may take, against the time that the turns had.
    static constexpr int ShareOfStrangers = 4;

    void Run();
    /// False once stopped.
    bool WaitForWork();
    [[nodiscard]] bool IsStopped();
    [[nodiscard]] bool HasArrived();
    /// Whether a request waits that may be served now.
    [[nodiscard]] bool HasServable() const;
    /// Sorts the requests that have arrived into their lines, the strangers' within their share.
    void TakeInArrived();
    /// Tells whose the strangers' requests are, in the order they came, while nothing else may be served (until another
    /// request arrives) or their share has time left.
    void TellStrangers();
    /// Serves the requests that wait, one after another while one may be served at once, within the group's bounds.
    void ServeGroup(std::vector<Made>& made);
    /// Makes the answer to the next request by the turns, unless that is of one of `players`, or a login that would
    /// make a new player and not `isFirst`. False when there is none to serve.
    bool ServeNext(std::vector<Made>& made, std::unordered_set<std::string>& players, bool isFirst);
    /// Whether the group so far has made only new players, fewer than it may.
    [[nodiscard]] bool IsMakingNewPlayers() const {
        return _newPlayersInGroup > 0 && _newPlayersInGroup < _group.MaxNewPlayers;
    }
    /// Puts the request in the line of the player logged in on its connection, to be told in its turn, or, where none
    /// is, tells whose turn it takes and puts it in that line.
    void Sort(Job job);
    /// Whose turn the request takes, and what telling that took.
    RequestSort Tell(Job& job);
    /// Puts a request in the line that `sort` names, or among the new players. `isLogin` where it is a login, which
    /// waits in the line of the player that it names.
    void Queue(Job job, RequestSort sort, bool isLogin);
    /// The first request, of a connection that is still open, of the line of the least tag, which leaves the turns
    /// until `Charge`; passing over nobody's while its last answer is on its way. None when that line is of one of
    /// `players`, or, unless `isFirst` of its group, its request is one that its player's last ones tell is dearer than
    /// a group may take (`IsDearTurn`): that line stays first.
    std::optional<Turn> TakeTurn(const std::unordered_set<std::string>& players, bool isFirst);
    /// As `TakeTurn`, telling a request that waited untold in its turn: one that telling puts in another line, or
    /// among the new players, waits there, its telling charged to the line that it waited in.
    std::optional<Turn> TakeToldTurn(const std::unordered_set<std::string>& players, bool isFirst);
    /// Charges `player`'s line what its turn took, and banks the new players' share of that. Gives the charge.
    Duration Spend(const std::string& player, Duration tag, Duration spent);
    /// Adds to the tag of `player`'s line what its request is charged, and puts the line back among the turns if it
    /// holds another request, or keeps the tag it finished with. Gives the charge.
    Duration Charge(const std::string& player, Duration tag, Duration spent);
    /// What a request of `player` that took `spent` is charged: what it took, but no more than a few costly turns
    /// beyond what its player's requests took lately; and keeps that for the next.
    Duration ChargeOf(const std::string& player, Duration spent);
    /// The tag that a line that comes to hold a request takes, forgetting what `player` finished with.
    Duration TagOfNewLine(const std::string& player);
    /// How far past the tag being served a login of `player` waits: as far as its last ones were charged, where that
    /// was more than a group may take, and more than the least, but no further than a few costly turns; else the
    /// least, as any request.
    [[nodiscard]] Duration LeadOfLogin(const std::string& player) const;
    /// Whether a login of `player` waits further than the least.
    [[nodiscard]] bool IsDearLogin(const std::string& player) const;
    /// Past what a request counts as dear: what a group may take.
    [[nodiscard]] Duration CheapestDear() const;
    /// Whether the request, by what its player's last ones took, is likely to take more than a group may.
    [[nodiscard]] bool IsDearTurn(const Job& job) const;
    /// Until when the worker waits for the next request of a player whose cheap answer it has just handed out, before
    /// it begins the dear request of the line of the least tag, where that player has used less; none where it begins
    /// what waits at once.
    [[nodiscard]] std::optional<Clock::time_point> HoldBackUntil() const;
    /// Keeps what a login of `player` was charged.
    void KeepLoginCharge(const std::string& player, Duration charge);
    /// Puts a line that holds a request among the turns, at `tag`, or where `place` is later, there.
    void Enter(Lines::value_type& line, Duration tag, Duration place = Duration::min());
    /// Keeps what a line that has gone finished with, while the worker has not passed it, for as many players as
    /// twice the connections.
    void KeepFinished(const std::string& player, Duration tag);
    /// Takes the virtual time to `tag`, and forgets what is at or below it.
    void Pass(Duration tag);
    /// A login that would make a new player, of a connection that is still open, taken at random.
    std::optional<Job> TakeNewPlayer();
    /// Clears the requests of connections that are gone, once they could pile up.
    void Compact();

    const std::size_t _compactAt;
    const CommitGroup _group;
    const TurnCharges _charges;
    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<Job> _arrived;
    bool _isStopped = false;
    // The rest only the worker's thread touches.
    Lines _lines;
    /// The lines that hold a request, each once, the next to be served first.
    std::map<Place, Lines::value_type*> _turns;
    std::uint64_t _placed = 0;
    /// The tag of the request that the worker serves, or served last: the virtual time.
    Duration _now{};
    /// The players whose line has gone, in the order of the tags that they finished with, while above the virtual
    /// time, to forget them; and by player, where each lies in that order.
    using Finishing = std::multimap<Duration, const std::string*>;
    std::unordered_map<std::string, Finishing::iterator> _finished;
    Finishing _finishing;
    /// What the requests of players took lately, and their logins were charged, for as many players as twice the
    /// connections; and the players in the order of their last request, the latest last, to forget the least recent.
    struct Charged {
        /// The dearest of its requests lately, each fading by half for each costly turn's worth charged since.
        Duration Dear{};
        /// None before its first login.
        Duration Login{};
        std::list<const std::string*>::iterator Place;
    };
    /// What is kept of `player`, now its latest.
    Charged& Kept(const std::string& player);
    std::unordered_map<std::string, Charged> _charged;
    std::list<const std::string*> _chargedOrder;
    /// The strangers' requests not yet told, in the order they came.
    std::deque<Job> _untold;
    /// What telling them may still take while others wait.
    Duration _strangersBanked{};
    /// Logins that would make a new player, in no order.
    std::vector<Job> _newPlayers;
    std::minstd_rand _pick{std::random_device{}()};
    /// One of them whose answer is reserved, which the next group begins with unless its peer has left since.
    std::optional<Job> _reservedNewPlayer;
    /// The requests that the lines and the new players hold.
    std::size_t _held = 0;
    /// The new players that the group being served has made, while it has served nothing else.
    int _newPlayersInGroup = 0;
    /// What the new players may still take while others wait.
    Duration _banked{};
    /// What the last group's commit took, from its last request's end.
    Duration _lastCommit{};
    /// The least tag that a cheap line finished with, as it went empty, in the group being served; and, once its
    /// answers are handed out, that tag and until when the worker waits for such a player's next request before a dear
    /// one.
    Duration _emptiedTag = Duration::max();
    struct Awaited {
        Duration Tag{};
        Clock::time_point Until{};
    };
    Awaited _awaited;
    /// How long the worker has waited so before the dear request that it begins next.
    Duration _heldBack{};
    /// From the worker's beginning a request of nobody's to its answer's reaching the sockets' thread. Under `_lock`
    /// when it is cleared, so that the worker waiting for it wakes.
    std::atomic<bool> _isNobodysAnswerOnItsWay = false;
    std::thread _thread{[this] { Run(); }};
};

/// Tells of the connections whose request waits for its answer, when nothing is read from them, whether their peer
/// leaves: a reset, or an end to what it sends. Bytes that arrive meanwhile are left with the system, so that a request
/// sent behind the one that waits stays there, and neither wakes the watch nor is lost. On the sockets' thread.
class PeerWatch {
public:
    explicit PeerWatch(const asio::any_io_executor& executor) : _ready(executor) {
        const int watch = epoll_create1(EPOLL_CLOEXEC);
        if (watch < 0) {
            throw asio::system_error(asio::error_code(errno, asio::system_category()));
        }
        _ready.assign(watch);
    }

    /// Until `Forget`, tells `OnPeerLeaving` of the connection when its peer stops sending (unless `isStopped`, for one
    /// that already has), resets the connection or leaves it both ways. Each is told as it happens, so the end of what
    /// the peer sends is told once, and after it only a reset or a close both ways. Zero when it cannot: the
    /// connection is then as one that is not watched.
    std::uint64_t Watch(int socket, std::weak_ptr<Connection> connection, bool isStopped) {
        epoll_event watched{.events = EPOLLET | (isStopped ? 0U : static_cast<std::uint32_t>(EPOLLRDHUP)),
                            .data = {.u64 = ++_last}};
        if (epoll_ctl(_ready.native_handle(), EPOLL_CTL_ADD, socket, &watched) != 0) {
            return 0;
        }
        _watched.emplace(_last, std::move(connection));
        Wait();
        return _last;
    }

    /// A socket about to be closed leaves the watch with its descriptor, at no cost of its own.
    void Forget(int socket, std::uint64_t id, bool isClosing) {
        if (!isClosing) {
            epoll_ctl(_ready.native_handle(), EPOLL_CTL_DEL, socket, nullptr);
        }
        _watched.erase(id);
    }

private:
    void Wait() {
        if (std::exchange(_isWaiting, true)) {
            return;
        }
        _ready.async_wait(asio::posix::stream_descriptor::wait_read, [this](asio::error_code error) {
            _isWaiting = false;
            if (!error) {
                TellWhatHappened();
                Wait();
            }
        });
    }

    /// Each change is told once, as the watch is by edges.
    void TellWhatHappened();

    asio::posix::stream_descriptor _ready;
    std::unordered_map<std::uint64_t, std::weak_ptr<Connection>> _watched;
    std::uint64_t _last = 0;
    bool _isWaiting = false;
};

/// Takes the next request only when the last answer is on its way, so a client that floods or does not read holds up
/// nobody but itself. It lives as long as one of its operations is pending. All but `Work` runs on the sockets' thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Worker& worker, PeerWatch& watch, FrameHandler handler,
               const ConnectionLimits& limits, Connections& open)
        : _socket(std::move(socket)),
          _executor(_socket.get_executor()),
          _worker(worker),
          _watch(watch),
          _handler(std::move(handler)),
          _limits(limits),
          _frames(limits.MaxStrangerFrameSize),
          _shared(open) {}

    void Start() {
        _place = &_shared.Strangers;
        _position = _place->insert(_place->end(), weak_from_this());
        _order = ++_shared.Last;
        Index();
        asio::error_code ignored;
        _socket.set_option(tcp::no_delay(true), ignored);
        _socket.set_option(asio::socket_base::send_buffer_size(SendBufferSize), ignored);
        _socket.non_blocking(true, ignored);
        ScheduleKeepAlive();
        ServeNext();
    }

    /// Whether the peer has asked for something that it has not yet been sent in full: closing it would lose that.
    [[nodiscard]] bool IsAwaitingAnswer() const { return _unansweredBytes > 0 || !_queued.empty() || _isWritingAnswer; }
    /// Whether the worker is making its answer, which is stored once made: closing it would lose that. An answer on its
    /// way may wait as long as the peer reads none of it, and is not counted.
    [[nodiscard]] bool IsBeingAnswered() const { return _answer.IsBeingAnswered(); }

    /// For a peer that can no longer be answered, or one that must go whatever the worker is making for it.
    void Close() {
        if (std::exchange(_isClosed, true)) {
            return;
        }
        _answer.PutOut();
        ForgetPeer(/*isClosing=*/true);
        _shared.HeldBytes -= _heldBytes;
        Rank(0, _heldSince, HeldAs::Read);
        LetGoOfAnswer();
        _place->erase(_position);
        Index();
        CountAs({});
        asio::error_code ignored;
        _socket.close(ignored);
        _keepAlive.cancel();
    }

    /// Closes it unless the worker is making its answer, in which case the worker may finish and it stays. True when it
    /// is closed.
    bool CloseUnlessBeingAnswered() {
        if (!_isClosed && !_answer.TryPutOut()) {
            return false;
        }
        Close();
        return true;
    }

    /// Any thread.
    [[nodiscard]] bool IsGone() const { return _answer.IsOut(); }

    /// Its peer left, or stopped sending, while its request waited. One that reset the connection goes at once, unless
    /// its answer is being made, whose writing then fails. One that only stopped sending may still read, so it is sent
    /// a keep-alive at once: a peer that has closed answers that with a reset. Until then it goes first to make room.
    void OnPeerLeaving(std::uint32_t events) {
        _isPeerStopped = true;
        MoveTo(_shared.Leaving, false);
        if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
            if (!_isClosed && _answer.TryPutOutLeft()) {
                Close();
            } else {
                ForgetPeer();
            }
            return;
        }
        Flush();
    }

    /// Reads at once what has arrived and not been read yet, so that a connection about to be put out for holding no
    /// request is not put out for a request that is already here. True when it then holds one, or has closed.
    bool TakeInWhatArrived() {
        asio::error_code error;
        if (!_isReading || _socket.available(error) == 0 || error) {
            return false;
        }
        ReadWhatArrived();
        return _isClosed || !_isReading;
    }

    /// On the worker, as a request arrives: the player logged in, whose line the request waits in until its turn
    /// tells whose it is, or empty where it is told without waiting for a turn.
    [[nodiscard]] std::string LoggedIn() {
        auto player = _handler.LoggedIn();
        if (!player.empty()) {
            CountAsSorted(player);
        }
        return player;
    }

    /// On the worker, before `Work`: whose turn the request takes. A stranger whose login would make a new player then
    /// waits to have it made among the strangers that would, one whose login names a player among the returning, and
    /// one whose request is nobody's among the refused.
    [[nodiscard]] RequestSort Sort(ByteView request, bool isStrangers) {
        auto sort = _handler.Sort(request);
        CountAsSorted(sort.Player);
        if (isStrangers) {
            asio::post(_executor, [self = shared_from_this(), makesNewPlayer = sort.MakesNewPlayer,
                                   isNobodys = sort.Player.empty()] {
                if (!self->_isTrusted) {
                    auto& shared = self->_shared;
                    self->MoveTo(makesNewPlayer ? shared.NewPlayers
                                 : isNobodys    ? shared.Refused
                                                : shared.Returning,
                                 false);
                }
            });
        }
        return sort;
    }

    /// On the worker, for a request whose work begins the next group: from here it is passed over by the rules that
    /// put connections out as one whose answer is being made, though a peer that leaves meanwhile puts it out and has
    /// nothing made. False for a connection that is gone.
    [[nodiscard]] bool Reserve() { return _answer.TryReserve(); }

    /// On the worker. A request whose connection is gone is not worth its work, and nothing is made for it: none then,
    /// also for one reserved whose peer has left since. Otherwise its answer is being made until `Hand` has brought it
    /// to the sockets' thread.
    std::optional<Made> Work(ByteView request, std::size_t held, bool isNobodys, bool isReserved) {
        if (!(isReserved ? _answer.TryBeginReserved() : _answer.TryBegin())) {
            return std::nullopt;
        }
        Made made{.Asker = shared_from_this(), .Held = held, .IsNobodys = isNobodys};
        try {
            made.Answer = _handler.Answer(request);
            made.IsTrusted = _handler.IsTrusted();
            made.WasServed = _handler.WasServed();
        } catch (const std::exception&) {
            // The connection closes.
        }
        return made;
    }

    /// On the worker, once the commit under which `made` was served has failed: what it stored is gone.
    void Unmake(Made& made) {
        if (!made.Answer) {
            return;
        }
        made.Answer.reset();
        if (!_handler.Fail) {
            return;
        }
        try {
            made.Answer = _handler.Fail();
            made.IsTrusted = _handler.IsTrusted();
            made.WasServed = _handler.WasServed();
        } catch (const std::exception&) {
            // The connection closes.
        }
    }

    /// On the worker, once what the request stored is kept. For a request of nobody's, the worker hears when the
    /// answer, or the close, has reached the sockets' thread.
    void Hand(Made made) {
        if (!made.Answer) {
            asio::post(_executor, [self = shared_from_this(), isNobodys = made.IsNobodys] {
                if (isNobodys) {
                    self->_worker.OnNobodysAnswerHanded();
                }
                self->Close();
            });
            return;
        }
        asio::post(_executor, [self = shared_from_this(), made = std::move(made)] {
            if (made.IsNobodys) {
                self->_worker.OnNobodysAnswerHanded();
            }
            if (!self->_isClosed) {
                self->_unansweredBytes -= made.Held;
                self->Hold();
            }
            self->Trust(made.IsTrusted, made.WasServed);
            self->_answer.End();
            self->HoldAnswer(self->Queue(*made.Answer));
            self->Flush();
            self->Index();
        });
    }

private:
    /// On the worker: counts the connection as the player whose turn its request takes.
    void CountAsSorted(const std::string& player) {
        if (player != _sortedPlayer) {
            _sortedPlayer = player;
            asio::post(_executor, [self = shared_from_this(), player]() mutable {
                if (!self->_isClosed) {
                    self->CountAs(std::move(player));
                }
            });
        }
    }

    void ServeNext() {
        if (_requests.empty()) {
            Read();
            return;
        }
        const auto held = _requests.front().capacity();
        if (!_isTrusted) {
            MoveTo(_shared.Waiting, false);
        }
        _worker.Post({.Asker = shared_from_this(),
                      .Request = std::move(_requests.front()),
                      .Held = held,
                      .IsStrangers = !_isTrusted});
        _requests.pop_front();
        WatchPeer();
    }

    /// While its request waits nothing is read from it, so its peer's leaving is watched for instead.
    void WatchPeer() {
        if (_watchId == 0) {
            _watchId = _watch.Watch(_socket.native_handle(), weak_from_this(), _isPeerStopped);
        }
    }

    void ForgetPeer(bool isClosing = false) {
        if (_watchId != 0) {
            _watch.Forget(_socket.native_handle(), std::exchange(_watchId, 0), isClosing);
        }
    }

    /// Waits for bytes and reads them itself, rather than having them read into its buffer ahead of its turn, so that
    /// what has arrived and not been read stays where `TakeInWhatArrived` finds it.
    void Read() {
        ForgetPeer();
        _heardAt = Clock::now();
        if (!std::exchange(_isReading, true)) {
            _unreadFor += _heardAt - _readEndedAt;
        }
        if (std::exchange(_isWaitingToRead, true)) {
            return;
        }
        _socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](asio::error_code error) {
            self->_isWaitingToRead = false;
            if (error) {
                self->Close();
            } else if (self->_isReading) {
                self->ReadWhatArrived();
            }
        });
    }

    void ReadWhatArrived() {
        asio::error_code error;
        const auto size = _socket.read_some(asio::buffer(_shared.Received), error);
        if (error == asio::error::would_block || error == asio::error::try_again) {
            Read();
            return;
        }
        _isReading = false;
        _readEndedAt = Clock::now();
        error ? Close() : OnRead(size);
    }

    void OnRead(std::size_t size) {
        const bool wasMidFrame = _frames.IsMidFrame();
        const auto queued = _requests.size();
        int frames = 0;
        try {
            frames = _frames.Feed(ByteView(_shared.Received).first(size), _requests);
        } catch (const Gateway::ProtocolException&) {
            Close();
            return;
        }
        // One keep-alive a second is let come, and some ahead of that; those that came while nothing was read from it
        // are read together, so that time is let come beyond them.
        const auto now = _readEndedAt;
        _keepAliveCredit = std::min(_keepAliveCredit + (now - _creditAt),
                                    Clock::duration(std::chrono::seconds(_limits.MaxKeepAlivesAhead))) +
                           std::exchange(_unreadFor, {});
        _creditAt = now;
        if (const int keepAlives = frames - static_cast<int>(_requests.size() - queued); keepAlives > 0) {
            _keepAliveCredit -= std::chrono::seconds(keepAlives);
            if (_keepAliveCredit < Clock::duration::zero()) {
                Close();
                return;
            }
        }
        if (!wasMidFrame && _frames.IsMidFrame()) {
            _frameBegunAt = Clock::now();
        }
        const auto earned = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(size)) /
                            static_cast<std::int64_t>(SlowestSendingPerSecond);
        _progressedTo = wasMidFrame ? std::min(now, _progressedTo + earned) : now;
        // Reading waits until every request is answered, so all that are queued now are new.
        for (const auto& request : _requests) {
            _unansweredBytes += request.capacity();
        }
        Index();
        Hold();
        if (!_isClosed) {
            ServeNext();
        }
    }

    /// Counts what this connection holds towards what all may hold together: the memory that its frames take, the
    /// buffer of the one being read whole. Past the bound, those that have gone longest without progress go until the
    /// rest are within it (progress counted no faster than the slowest sending that counts), so that a peer that keeps
    /// sending its frame, however large, stays while those that began frames and stopped, or send them more slowly
    /// than that, go. A whole request that waits for its answer goes only after every frame being read: its peer has
    /// sent all it can and is held up by the worker alone, so a peer that keeps frames moving cannot put out a player's
    /// request that waits its turn, however long that turn is in coming. Of those, the one whose frame arrived first
    /// goes first, and one no larger than the bound's share of a connection only after every other: closing it frees
    /// little, and all the connections there may be cannot hold the bound with such requests alone.
    void Hold() {
        if (_isClosed) {
            return;
        }
        const auto held = _frames.HeldSize() + _unansweredBytes;
        _shared.HeldBytes += held - _heldBytes;
        const auto share = _limits.MaxHeldFrameBytes / static_cast<std::size_t>(std::max(_limits.MaxConnections, 1));
        const auto as = _unansweredBytes == 0 || _frames.IsMidFrame() ? HeldAs::Read
                        : held <= share                               ? HeldAs::SmallWhole
                                                                      : HeldAs::Whole;
        Rank(held, _progressedTo, as);
        while (_shared.HeldBytes > _limits.MaxHeldFrameBytes && CloseTheStalest(_shared)) {
        }
    }

    /// Keeps its place among those that hold frames by how far on it is, moving its entry rather than making another
    /// on each read.
    void Rank(std::size_t held, Clock::time_point progressedTo, HeldAs as) {
        if (held == _heldBytes && (held == 0 || (progressedTo == _heldSince && as == _heldAs))) {
            return;
        }
        if (_heldBytes > 0 && held > 0) {
            auto entry = _shared.ByHeld.extract(_heldPosition);
            std::get<0>(entry.key()) = as;
            std::get<1>(entry.key()) = progressedTo;
            _heldPosition = _shared.ByHeld.insert(std::move(entry)).position;
        } else if (_heldBytes > 0) {
            _shared.ByHeld.erase(_heldPosition);
        } else if (held > 0) {
            _heldPosition = _shared.ByHeld.emplace(std::tuple{as, progressedTo, _serial}, weak_from_this()).first;
        }
        _heldBytes = held;
        _heldSince = progressedTo;
        _heldAs = as;
    }

    /// Counts the answer that waits to be written towards what all answers may hold together. Past the bound, the one
    /// due first goes: an answer is due when it was handed, put off by the room that its peer makes for it by reading
    /// (as long as the slowest reading that counts would take to read that, and no more than a few times as long as it
    /// has been held), so that a peer that keeps taking its answer, however slowly, stays while those that took none of
    /// theirs beyond the system's first burst, or took it more slowly than that, go; this one, whose answer has had no
    /// time to be taken, never. Its repeat gets what the server stored.
    void HoldAnswer(std::size_t size) {
        if (_isClosed || _unsentBytes > 0) {
            return;
        }
        const auto now = Clock::now();
        _handedAt = now;
        _peerWindowEnd.reset();
        _isPeerWindowShut = false;
        _madeRoom = 0;
        _unsentPosition = _shared.Unsent.emplace(std::pair{now, _serial}, weak_from_this()).first;
        _unsentBytes = size;
        _shared.UnsentBytes += size;
        const auto round = ++_shared.Rounds;
        while (_shared.UnsentBytes > _limits.MaxHeldAnswerBytes) {
            const auto next = NextToPutOut(round, now);
            if (!next || !next->CloseUnlessBeingAnswered()) {
                return;
            }
        }
    }

    /// Of the others that hold answers, the one due first. The system is asked whether its peer has made room since it
    /// was last asked, which puts it off, and each is asked once at most: the first that has not, or that was asked
    /// already in this choice, goes.
    std::shared_ptr<Connection> NextToPutOut(std::uint64_t round, Clock::time_point now) {
        for (;;) {
            auto first = _shared.Unsent.begin();
            if (first != _shared.Unsent.end() && first->first.second == _serial) {
                ++first;
            }
            if (first == _shared.Unsent.end()) {
                return nullptr;
            }
            auto next = first->second.lock();
            if (!next || std::exchange(next->_lookedIn, round) == round || !next->HasMadeRoom(now)) {
                return next;
            }
        }
    }

    /// Whether its peer has made room for more of its answer, where it had left the system none, since the system was
    /// last asked, which then puts the answer off by how much. While the system fills the room that the peer offered,
    /// the peer may offer more as the system's data arrives, whether or not it reads, however large its receive
    /// buffer; once it offers none, only its reading makes more. One whose writing has not yet begun has had no chance
    /// to make any.
    bool HasMadeRoom(Clock::time_point now) {
        if (!_isWritingAnswer) {
            return false;
        }
        const auto window = LookAtPeerWindow(_socket.native_handle());
        if (!window) {
            return false;
        }
        const auto end = window->Acknowledged + window->Offered;
        const auto sent = _writtenInAll - std::min(_writtenInAll, window->Unsent);
        const bool wasShut = std::exchange(_isPeerWindowShut, end < sent + NoRoom);
        const auto before = std::exchange(_peerWindowEnd, std::max(end, _peerWindowEnd.value_or(end)));
        if (!before || end <= *before || !wasShut) {
            return false;
        }
        _madeRoom += end - *before;
        const auto earned = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(_madeRoom)) /
                            static_cast<std::int64_t>(SlowestTakingPerSecond);
        const auto due = _handedAt + std::min(earned, (MostPutOffPerHeld + 1) * (now - _handedAt));
        if (due > _unsentPosition->first.first) {
            auto entry = _shared.Unsent.extract(_unsentPosition);
            entry.key().first = due;
            _unsentPosition = _shared.Unsent.insert(std::move(entry)).position;
        }
        return true;
    }

    /// Once the answer is handed whole to the system, or the connection is closed.
    void LetGoOfAnswer() {
        if (_unsentBytes == 0) {
            return;
        }
        _shared.UnsentBytes -= std::exchange(_unsentBytes, 0);
        _shared.Unsent.erase(_unsentPosition);
    }

    /// One whose peer has stopped sending stays among those leaving.
    void MoveTo(Connections::List& to, bool first) {
        if (_isClosed || (_isPeerStopped && &to != &_shared.Leaving)) {
            return;
        }
        to.splice(first ? to.begin() : to.end(), *_place, _position);
        _place = &to;
        _order = first ? --_shared.First : ++_shared.Last;
        Index();
    }

    /// Keeps its place among those of its list that await no answer, where its list keeps them.
    void Index() {
        auto* const idle = _isClosed || IsAwaitingAnswer() ? nullptr
                           : _place == &_shared.Strangers  ? &_shared.IdleStrangers
                           : _place == &_shared.Players    ? &_shared.IdlePlayers
                                                           : nullptr;
        if (_idleIn && (_idleIn != idle || _idlePosition->first != _order)) {
            _idleIn->erase(_idlePosition);
            _idleIn = nullptr;
        }
        if (idle && !_idleIn) {
            _idlePosition = idle->emplace(_order, weak_from_this()).first;
            _idleIn = idle;
        }
    }

    /// A stranger that has had its answer and holds no further request is put out before those not heard yet.
    void Trust(bool isTrusted, bool wasServed) {
        if (!isTrusted && _requests.empty()) {
            MoveTo(_shared.Strangers, true);
        } else if (!isTrusted) {
            MoveTo(_shared.Waiting, false);
        } else if (!_isTrusted || wasServed) {
            MoveTo(_shared.Players, false);
        }
        _isTrusted = isTrusted;
        _frames.SetMaxPayloadSize(isTrusted ? Gateway::MaxFrameSize : _limits.MaxStrangerFrameSize);
    }

    /// Counts this connection among the player's, or among nobody's for an empty name.
    void CountAs(std::string player) {
        const auto count = [this](const std::string& whose, std::size_t before, std::size_t after) {
            if (before > 1) {
                _shared.Crowded.erase({before, whose});
            }
            if (after > 1) {
                _shared.Crowded.emplace(after, whose);
            }
        };
        if (player == _player) {
            return;
        }
        if (!_player.empty()) {
            auto own = _shared.ByPlayer.find(_player);
            own->second.erase(_playerPosition);
            count(_player, own->second.size() + 1, own->second.size());
            if (own->second.empty()) {
                _shared.ByPlayer.erase(own);
            }
        }
        _player = std::move(player);
        if (!_player.empty()) {
            auto& own = _shared.ByPlayer[_player];
            _playerPosition = own.insert(own.end(), weak_from_this());
            count(_player, own.size() - 1, own.size());
        }
    }

    /// Queues the frame of an answer in pieces, and tells its size.
    std::size_t Queue(ByteView answer) {
        const auto first = answer.first(std::min(answer.size(), AnswerPieceSize));
        Bytes head;
        head.reserve(Gateway::FrameHeaderSize + first.size());
        Gateway::AppendFrameHead(head, answer);
        head.insert(head.end(), first.begin(), first.end());
        std::size_t size = head.size();
        _queued.push_back(std::move(head));
        for (auto rest = answer.subspan(first.size()); !rest.empty(); rest = rest.subspan(_queued.back().size())) {
            const auto piece = rest.first(std::min(rest.size(), AnswerPieceSize));
            _queued.emplace_back(piece.begin(), piece.end());
            size += piece.size();
        }
        return size;
    }

    /// Writes the queued answer, or else a keep-alive.
    void Flush() {
        if (!_writing.empty() || _isClosed) {
            return;
        }
        const bool isAnswer = !_queued.empty();
        _writing.swap(_queued);
        _isWritingAnswer = isAnswer;
        Index();
        if (!isAnswer) {
            _writing.emplace_back(Gateway::KeepAlive::Packet.begin(), Gateway::KeepAlive::Packet.end());
        }
        _written = 0;
        _wroteAt = Clock::now();
        WriteSome(isAnswer);
    }

    /// Writes what the system takes of the rest, noting when it last took some: a peer that reads slowly is still
    /// reading. Each piece is let go of as soon as the system has taken the whole of it.
    void WriteSome(bool isAnswer) {
        _pieces.clear();
        for (std::size_t i = 0; i < std::min(_writing.size(), PiecesPerWrite); ++i) {
            _pieces.push_back(asio::buffer(_writing[i]) + (i == 0 ? _written : 0));
        }
        _socket.async_write_some(_pieces, [self = shared_from_this(), isAnswer](asio::error_code error,
                                                                                std::size_t size) {
            if (error) {
                self->Close();
                return;
            }
            self->_wroteAt = Clock::now();
            self->_writtenInAll += size;
            for (self->_written += size; !self->_writing.empty() && self->_written >= self->_writing.front().size();) {
                self->_written -= self->_writing.front().size();
                self->_writing.pop_front();
            }
            if (isAnswer && self->_unsentBytes > 0 && !self->_writing.empty()) {
                self->HasMadeRoom(self->_wroteAt);
            }
            !self->_writing.empty() ? self->WriteSome(isAnswer) : self->OnWritten(isAnswer);
        });
    }

    void OnWritten(bool wasAnswer) {
        _isWritingAnswer = false;
        Index();
        if (wasAnswer) {
            LetGoOfAnswer();
            ServeNext();
        } else if (!_queued.empty()) {
            Flush();
        }
    }

    void ScheduleKeepAlive() {
        _keepAlive.expires_after(1s);
        _keepAlive.async_wait([self = shared_from_this()](asio::error_code) {
            if (self->_isClosed) {
                return;
            }
            if (self->IsOverdue() && self->CloseUnlessBeingAnswered()) {
                return;
            }
            self->Flush();
            self->ScheduleKeepAlive();
        });
    }

    /// Only what the peer is slow at counts, but for the time to log in, which runs from the connection while its
    /// requests wait for the worker too. An overdue connection whose answer the worker is making is let finish it,
    /// since it is stored once made, and is looked at again a second later.
    [[nodiscard]] bool IsOverdue() const {
        const auto now = Clock::now();
        return (!_isTrusted && now - _openedAt > _limits.LoginTimeout) ||
               (_isReading && now - _heardAt > _limits.IdleTimeout) ||
               (_isReading && _frames.IsMidFrame() && now - _frameBegunAt > _limits.FrameTimeout) ||
               (!_writing.empty() && now - _wroteAt > _limits.WriteTimeout);
    }

    tcp::socket _socket;
    const asio::any_io_executor _executor;
    Worker& _worker;
    PeerWatch& _watch;
    FrameHandler _handler;
    const ConnectionLimits& _limits;
    asio::steady_timer _keepAlive{_executor};
    Gateway::FrameReader _frames;
    std::deque<Bytes> _requests;
    /// The pieces of the answer that waits for what is being written, and of what is being written.
    std::deque<Bytes> _queued;
    std::deque<Bytes> _writing;
    /// What is handed to the system in one write, kept for each write's sake.
    std::vector<asio::const_buffer> _pieces;
    Connections& _shared;
    /// The list that holds this connection.
    Connections::List* _place = nullptr;
    Connections::List::iterator _position;
    /// Its place in that list, and where it is among those of the list that await no answer, if it is.
    std::int64_t _order = 0;
    Connections::Idle* _idleIn = nullptr;
    Connections::Idle::iterator _idlePosition;
    /// The player that it counts among, if any, and where in that player's connections.
    std::string _player;
    Connections::List::iterator _playerPosition;
    /// The player that the worker last found its request to be of. Only the worker touches it.
    std::string _sortedPlayer;
    std::size_t _heldBytes = 0;
    /// How far on its frames are where they are ranked among those held, and where that is.
    Clock::time_point _heldSince;
    /// Whether it is ranked after the frames being read, as a whole request that waits for the worker, or after every
    /// other, as a small one.
    HeldAs _heldAs = HeldAs::Read;
    Connections::Progress::iterator _heldPosition;
    /// How far on the frame being read, or the last one read, has come.
    Clock::time_point _progressedTo;
    /// Which of the connections let in it is, telling apart those that hold alike.
    const std::uint64_t _serial = ++_shared.Opened;
    std::size_t _unansweredBytes = 0;
    /// What its answer waiting to be written counts towards all, and where it lies among them.
    std::size_t _unsentBytes = 0;
    Connections::Due::iterator _unsentPosition;
    /// All that was written to it; how far its peer let the system send, and whether it left the system no room, when
    /// the system was last asked; and how much room the peer has made for its answer since.
    std::uint64_t _writtenInAll = 0;
    std::optional<std::uint64_t> _peerWindowEnd;
    bool _isPeerWindowShut = false;
    std::uint64_t _madeRoom = 0;
    /// When its answer was handed.
    Clock::time_point _handedAt;
    /// The last choice past the bound on answers in which the system was asked about it.
    std::uint64_t _lookedIn = 0;
    bool _isClosed = false;
    /// Whether it is out, for the worker too, and whether an answer is being made: from the worker's beginning the
    /// request to its answer's reaching the sockets' thread.
    AnswerGate _answer;
    bool _isTrusted = false;
    bool _isReading = false;
    /// A wait for bytes is pending, which may outlast the reading that it was for.
    bool _isWaitingToRead = false;
    bool _isWritingAnswer = false;
    /// Where its peer's leaving is watched for, while it is.
    std::uint64_t _watchId = 0;
    /// Its peer has stopped sending: a peer of the game's has left, one of another kind may still read.
    bool _isPeerStopped = false;
    const Clock::time_point _openedAt = Clock::now();
    Clock::time_point _heardAt = _openedAt;
    Clock::time_point _frameBegunAt = _openedAt;
    /// The keep-alives that may yet come, a second each, as counted when it last read; and the time since it last
    /// stopped reading that nothing was read from it.
    Clock::duration _keepAliveCredit{std::chrono::seconds(_limits.MaxKeepAlivesAhead)};
    Clock::time_point _creditAt = _openedAt;
    Clock::time_point _readEndedAt = _openedAt;
    Clock::duration _unreadFor{};
    /// Of the first piece being written, what the system has taken so far; and when it last took some.
    std::size_t _written = 0;
    Clock::time_point _wroteAt = _openedAt;
};

/// The one whose answer the worker is making is passed over: closing it would lose that answer and free nothing before
/// the worker is done with its request. Only those that hold frames are looked at: the bound is passed by a read, whose
/// connection then holds some and is not being answered.
bool CloseTheStalest(Connections& connections) {
    for (auto entry = connections.ByHeld.begin(); entry != connections.ByHeld.end(); ++entry) {
        const auto connection = entry->second.lock();
        // One whose answer the worker begins meanwhile stays where it was, and is passed over as well.
        if (connection && !connection->IsBeingAnswered() && connection->CloseUnlessBeingAnswered()) {
            return true;
        }
    }
    return false;
}

void PeerWatch::TellWhatHappened() {
    std::array<epoll_event, 64> happened{};
    int count = 0;
    do {
        count = epoll_wait(_ready.native_handle(), happened.data(), static_cast<int>(happened.size()), 0);
        for (int i = 0; i < count; ++i) {
            // The system packs its events: their fields are copied out before use.
            const std::uint64_t id = happened[i].data.u64;
            const std::uint32_t events = happened[i].events;
            const auto watched = _watched.find(id);
            if (watched == _watched.end()) {
                continue;
            }
            if (const auto connection = watched->second.lock()) {
                connection->OnPeerLeaving(events);
            } else {
                _watched.erase(watched);
            }
        }
    } while (count == static_cast<int>(happened.size()));
}

void Worker::Run() {
    std::vector<Made> made;
    while (WaitForWork()) {
        TakeInArrived();
        if (!HasServable()) {
            continue;
        }
        if (const auto until = HoldBackUntil()) {
            const auto begun = Clock::now();
            {
                std::unique_lock lock(_lock);
                _wake.wait_until(lock, *until, [&] { return _isStopped || !_arrived.empty(); });
            }
            _heldBack += Clock::now() - begun;
            continue;
        }
        bool isGrouped = false;
        bool isKept = true;
        if (_group.Transact) {
            try {
                Clock::time_point served;
                _group.Transact([&] {
                    isGrouped = true;
                    ServeGroup(made);
                    served = Clock::now();
                });
                if (isGrouped) {
                    _lastCommit = Clock::now() - served;
                }
            } catch (const std::exception&) {
                isKept = false;
            }
        }
        if (!isGrouped) {
            // Each request commits alone, also when a group's transaction cannot even begin.
            isKept = true;
            std::unordered_set<std::string> players;
            ServeNext(made, players, true);
        }
        for (auto& answer : made) {
            if (!isKept) {
                answer.Asker->Unmake(answer);
            }
            answer.Asker->Hand(std::move(answer));
        }
        made.clear();
        if (_emptiedTag != Duration::max()) {
            _awaited = {.Tag = std::exchange(_emptiedTag, Duration::max()),
                        .Until = Clock::now() + _charges.WaitForNext};
        }
    }
    // Reserved but never made: its connection closes, as every other does when the server stops.
    if (_reservedNewPlayer) {
        _reservedNewPlayer->Asker->Hand({.Asker = _reservedNewPlayer->Asker});
    }
}

bool Worker::WaitForWork() {
    std::unique_lock lock(_lock);
    _wake.wait(lock, [&] { return _isStopped || !_arrived.empty() || !_untold.empty() || HasServable(); });
    return !_isStopped;
}

bool Worker::IsStopped() {
    const std::lock_guard lock(_lock);
    return _isStopped;
}

bool Worker::HasArrived() {
    const std::lock_guard lock(_lock);
    return !_arrived.empty();
}

void Worker::TakeInArrived() {
    std::deque<Job> arrived;
    {
        const std::lock_guard lock(_lock);
        arrived.swap(_arrived);
    }
    for (auto& job : arrived) {
        if (job.Asker->IsGone()) {
            continue;
        }
        if (job.IsStrangers) {
            _untold.push_back(std::move(job));
        } else {
            Sort(std::move(job));
        }
    }
    TellStrangers();
    if (_held + _untold.size() > _compactAt) {
        Compact();
    }
}

void Worker::TellStrangers() {
    // Telling whose a stranger's request is reads it, and strangers come without end: told as they came, a flood of
    // them would take the worker from every player. A returning player's and a newcomer's logins are strangers'
    // requests too, so strangers share a part of the worker rather than take a turn as one more line, which beside
    // many busy players would leave a login behind the whole flood for a round each.
    while (!_untold.empty()) {
        const bool haveOthersWaited = HasServable();
        if (haveOthersWaited && _strangersBanked <= Duration::zero()) {
            return;
        }
        auto job = std::move(_untold.front());
        _untold.pop_front();
        if (job.Asker->IsGone()) {
            continue;
        }
        const auto begun = Clock::now();
        Sort(std::move(job));
        if (haveOthersWaited) {
            _strangersBanked -= Clock::now() - begun;
        } else if (HasArrived()) {
            // While nothing else may be served they take the worker, but only until another request arrives, which
            // may be a player's.
            return;
        }
    }
}

void Worker::ServeGroup(std::vector<Made>& made) {
    std::unordered_set<std::string> players;
    const auto begun = Clock::now();
    // While commits take longer than the bound, serving as long as the last one took keeps the worker from spending
    // most of its time waiting for the disk.
    const auto bound = std::max<Duration>(_group.MaxTime, _lastCommit);
    for (int served = 0; ServeNext(made, players, served == 0) && ++served < _group.MaxRequests &&
                         (Clock::now() - begun < bound || IsMakingNewPlayers()) && !IsStopped();) {
        TakeInArrived();
    }
}

bool Worker::ServeNext(std::vector<Made>& made, std::unordered_set<std::string>& players, bool isFirst) {
    // Nobody's line cannot be served while the last one's answer is on its way: the worker would only wait.
    const auto doOthersWait = [&] {
        const bool isNobodysHeldBack = _isNobodysAnswerOnItsWay && _lines.contains("");
        return _turns.size() > (isNobodysHeldBack ? 1U : 0U);
    };
    bool haveOthersWaited = doOthersWait();
    const bool isReserved = _reservedNewPlayer.has_value();
    auto job = std::exchange(_reservedNewPlayer, std::nullopt);
    // Making a new player costs far more than most requests, whose answers would wait for it: it begins the next
    // group instead, and a group that has served others goes on to its bounds while they wait, so that the new
    // players' share is spent in groups of them, which share a commit, rather than each ending a group of its own.
    const auto mayMakeNewPlayer = [&] {
        const bool isWithinShare =
            _banked > Duration::zero() && (isFirst || _newPlayersInGroup < _group.MaxNewPlayersBesideOthers);
        return isFirst || IsMakingNewPlayers() ? !haveOthersWaited || isWithinShare : !haveOthersWaited;
    };
    if (!job && !_newPlayers.empty() && mayMakeNewPlayer()) {
        job = TakeNewPlayer();
        // Its answer is reserved meanwhile, so that room-making does not put its connection out while it waits; a
        // peer that leaves meanwhile still does, and nothing is made for it. A group that has made only new players
        // takes another, whether nothing else waits or their share has time left for it, since the commit, not the
        // making, is most of what each costs: the others wait for those makings either way.
        if (job && !isFirst && !IsMakingNewPlayers()) {
            if (job->Asker->Reserve()) {
                _reservedNewPlayer = std::move(job);
            }
            return false;
        }
    }
    bool isNewPlayer = job.has_value();
    Duration tag{};
    if (!job) {
        auto turn = TakeToldTurn(players, isFirst);
        if (turn) {
            job = std::move(turn->Taken);
            tag = turn->Tag;
        } else if (isFirst || IsMakingNewPlayers()) {
            // What waited untold may all have been logins that telling found would make new players, as those of
            // connections logged in already are: they then take their turn as they would have, had they been told as
            // they arrived, rather than end the group and take one commit each.
            haveOthersWaited = doOthersWait();
            if (!_newPlayers.empty() && mayMakeNewPlayer()) {
                job = TakeNewPlayer();
            }
            if (!job) {
                return false;
            }
            isNewPlayer = true;
        } else {
            return false;
        }
    }
    _newPlayersInGroup = isNewPlayer ? (isFirst ? 1 : _newPlayersInGroup + 1) : 0;
    if (!job->Player.empty()) {
        players.insert(job->Player);
        if (IsDearTurn(*job)) {
            _heldBack = {};
        }
    }
    const auto begun = Clock::now();
    if (job->IsNobodys) {
        _isNobodysAnswerOnItsWay = true;
    }
    if (auto answer = job->Asker->Work(job->Request, job->Held, job->IsNobodys, isReserved)) {
        made.push_back(std::move(*answer));
    } else if (job->IsNobodys) {
        _isNobodysAnswerOnItsWay = false;
    }
    // What telling it took is part of its cost, so that a request that is read whole to be told is charged as one
    // read while it is answered.
    const auto spent = Clock::now() - begun + job->Told;
    if (!isNewPlayer) {
        const auto charge = Spend(job->Player, tag, spent);
        if (job->IsLogin) {
            KeepLoginCharge(job->Player, charge);
        }
    } else if (haveOthersWaited) {
        _banked -= spent;
    }
    // What telling a stranger's request took came out of the strangers' share already.
    const auto earned = job->IsStrangers ? spent - job->Told : spent;
    _strangersBanked = std::min(_strangersBanked + earned / (ShareOfStrangers - 1), MostBanked);
    return true;
}

bool Worker::HasServable() const {
    const auto nobodys = _lines.find("");
    const std::size_t waitingNobodys = nobodys == _lines.end() ? 0 : nobodys->second.Jobs.size();
    return _reservedNewPlayer || _held > waitingNobodys || (waitingNobodys > 0 && !_isNobodysAnswerOnItsWay);
}

void Worker::Sort(Job job) {
    // Telling may read the request whole, which is its player's to wait for.
    if (auto player = job.Asker->LoggedIn(); !player.empty()) {
        Queue(std::move(job), {.Player = std::move(player)}, false);
        return;
    }
    auto sort = Tell(job);
    const bool isStrangers = job.IsStrangers;
    Queue(std::move(job), std::move(sort), isStrangers);
}

RequestSort Worker::Tell(Job& job) {
    const auto begun = Clock::now();
    auto sort = job.Asker->Sort(job.Request, job.IsStrangers);
    job.Told = Clock::now() - begun;
    job.IsTold = true;
    return sort;
}

void Worker::Queue(Job job, RequestSort sort, bool isLogin) {
    ++_held;
    if (sort.MakesNewPlayer) {
        _newPlayers.push_back(std::move(job));
        return;
    }
    job.IsNobodys = sort.Player.empty();
    job.IsLogin = isLogin && !job.IsNobodys;
    job.Player = sort.Player;
    const auto [line, isNew] = _lines.try_emplace(std::move(sort.Player));
    if (isNew) {
        // A login of a player whose logins are dear to answer waits as far past the tag being served as they were
        // charged, yet is charged from its tag, and the virtual time moves on only to that tag: so the next of a
        // client's many such players, each back once the worker has passed what it finished with, goes behind the
        // players who have used less than it will take, rather than before them as one that has used little, and is
        // served while they hold no request or once they have had as much.
        Enter(*line, TagOfNewLine(line->first), job.IsLogin ? _now + LeadOfLogin(line->first) : Duration::min());
    }
    line->second.Jobs.push_back(std::move(job));
}

std::optional<Worker::Turn> Worker::TakeTurn(const std::unordered_set<std::string>& players, bool isFirst) {
    if (!_isNobodysAnswerOnItsWay) {
        // Nobody's line held no request while its last answer was on its way, and now comes to hold one again.
        if (const auto nobodys = _lines.find(""); nobodys != _lines.end() && nobodys->second.Tag < _now) {
            _turns.erase(nobodys->second.At);
            Enter(*nobodys, _now);
        }
    }
    for (auto turn = _turns.begin(); turn != _turns.end();) {
        auto& [player, line] = *turn->second;
        if (player.empty() && _isNobodysAnswerOnItsWay) {
            ++turn;
            continue;
        }
        if (players.contains(player)) {
            return std::nullopt;
        }
        // Served within a group, a request that its player's last ones tell is dear, a login or any other, would hold
        // the answers of those served before it for its length: it begins the next group instead.
        if (!isFirst && IsDearTurn(line.Jobs.front())) {
            return std::nullopt;
        }
        const Duration tag = line.Tag;
        turn = _turns.erase(turn);
        std::optional<Job> job;
        while (!job && !line.Jobs.empty()) {
            if (!line.Jobs.front().Asker->IsGone()) {
                job = std::move(line.Jobs.front());
            }
            line.Jobs.pop_front();
            --_held;
        }
        if (job) {
            Pass(tag);
            return Turn{.Taken = std::move(*job), .Tag = tag};
        }
        // Only requests of connections that are gone: the line goes, as it would once served.
        const auto gone = _lines.find(player);
        KeepFinished(gone->first, tag);
        _lines.erase(gone);
    }
    return std::nullopt;
}

std::optional<Worker::Turn> Worker::TakeToldTurn(const std::unordered_set<std::string>& players, bool isFirst) {
    while (auto turn = TakeTurn(players, isFirst)) {
        auto& job = turn->Taken;
        if (job.IsTold) {
            return turn;
        }
        auto sort = Tell(job);
        if (!sort.MakesNewPlayer && sort.Player == job.Player) {
            return turn;
        }
        // A login that names another player, or a new one.
        Spend(job.Player, turn->Tag, std::exchange(job.Told, {}));
        Queue(std::move(job), std::move(sort), true);
    }
    return std::nullopt;
}

Worker::Duration Worker::Spend(const std::string& player, Duration tag, Duration spent) {
    _banked = std::min(_banked + spent / (ShareOfNewPlayers - 1), MostBanked);
    return Charge(player, tag, spent);
}

Worker::Duration Worker::Charge(const std::string& player, Duration tag, Duration spent) {
    const auto charge = ChargeOf(player, spent);
    const auto next = tag + charge;
    const auto line = _lines.find(player);
    if (line->second.Jobs.empty()) {
        if (!player.empty() && charge <= CheapestDear()) {
            _emptiedTag = std::min(_emptiedTag, next);
        }
        KeepFinished(player, next);
        _lines.erase(line);
    } else {
        Enter(*line, next);
    }
    return charge;
}

Worker::Duration Worker::ChargeOf(const std::string& player, Duration spent) {
    // Charged no more than a few costly turns, a request held up by the system, or reading its player cold, would cost
    // its player the stall's length; charged so always, a player whose requests each take several times that, as a
    // large player's game results do, would take as many times its share. So a request is charged what it took up to
    // what its player's requests took lately, a costly turn's worth at least: the first of a run of dear ones, or one
    // far dearer than those before it, costs a few turns, and those that follow what they took. What its requests took
    // fades by half for each costly turn's worth that the player is charged since, so that a player cannot bring each
    // dear request in as a first by sending cheap ones between them, which cost it little and fade it little.
    auto& kept = Kept(player);
    const auto bound = std::max<Duration>(_charges.Most, std::min<Duration>(kept.Dear, _charges.Dearest));
    const auto charge = std::clamp<Duration>(spent, _charges.Least, bound);
    const double halvings = std::chrono::duration<double>(charge) / std::chrono::duration<double>(_charges.Most);
    const auto faded = std::chrono::duration_cast<Duration>(kept.Dear * std::exp2(-halvings));
    kept.Dear = std::max(std::min<Duration>(spent, _charges.Dearest), faded);
    return charge;
}

Worker::Charged& Worker::Kept(const std::string& player) {
    const auto [kept, isNew] = _charged.try_emplace(player);
    if (isNew) {
        kept->second.Place = _chargedOrder.insert(_chargedOrder.end(), &kept->first);
        if (_charged.size() > _compactAt) {
            _charged.erase(*_chargedOrder.front());
            _chargedOrder.pop_front();
        }
    } else {
        _chargedOrder.splice(_chargedOrder.end(), _chargedOrder, kept->second.Place);
    }
    return kept->second;
}

Worker::Duration Worker::TagOfNewLine(const std::string& player) {
    // No earlier than a turn past the tag being served: players that the worker has not seen, or no longer keeps,
    // come without end from a client that logs its many players in one after another, and taken at that tag itself
    // they would keep the worker there and every player served at it waiting for as long as they came.
    const auto least = _now + _charges.Least;
    const auto finished = _finished.find(player);
    if (finished == _finished.end()) {
        return least;
    }
    // Players served in one round of cheap requests finish at one tag, so the player's own place is kept rather than
    // looked for among them.
    const auto tag = finished->second->first;
    _finishing.erase(finished->second);
    _finished.erase(finished);
    return std::max(tag, least);
}

Worker::Duration Worker::LeadOfLogin(const std::string& player) const {
    const auto kept = _charged.find(player);
    // One charged no more than a group may take comes as a cheap request does, so that a returning player's login is
    // not held behind the lines that have used a little more than it. A login reads its player cold where the worker
    // no longer holds it, so its place is no further than a few costly turns, though what it took is charged.
    const bool isDear =
        kept != _charged.end() && kept->second.Login > std::max<Duration>(_group.MaxTime, _charges.Least);
    return isDear ? std::min<Duration>(kept->second.Login, _charges.Most) : _charges.Least;
}

bool Worker::IsDearLogin(const std::string& player) const {
    return LeadOfLogin(player) > _charges.Least;
}

Worker::Duration Worker::CheapestDear() const {
    return std::max<Duration>(_group.MaxTime, _charges.Least);
}

bool Worker::IsDearTurn(const Job& job) const {
    if (job.IsLogin) {
        return IsDearLogin(job.Player);
    }
    const auto kept = _charged.find(job.Player);
    return kept != _charged.end() && kept->second.Dear > CheapestDear();
}

std::optional<Clock::time_point> Worker::HoldBackUntil() const {
    // The worker cannot take back a request once begun, so a player who sends its next as soon as it has its answer,
    // and uses little, would find a dear request begun each time between the two and wait for it whole, however little
    // it had used: beside a few connections logging in, one after another, players that are dear to read, a player
    // renaming waited for one such login with each rename. Held back a moment, the dear request is begun once the
    // player's next has come and been served, or once the player has used as much as it, or the moment has passed.
    if (_reservedNewPlayer || _heldBack >= _charges.Most || Clock::now() >= _awaited.Until) {
        return std::nullopt;
    }
    for (const auto& [place, line] : _turns) {
        const auto& [player, waiting] = *line;
        if (player.empty() && _isNobodysAnswerOnItsWay) {
            continue;
        }
        if (waiting.Jobs.empty() || !IsDearTurn(waiting.Jobs.front()) || place.first <= _awaited.Tag) {
            return std::nullopt;
        }
        return _awaited.Until;
    }
    return std::nullopt;
}

void Worker::KeepLoginCharge(const std::string& player, Duration charge) {
    // Halved rather than forgotten when a login costs less, so that a client cannot make each dear login come at the
    // lead of a cheap one by logging the player in again, cheaply, while the worker still holds it.
    auto& login = Kept(player).Login;
    login = std::max(charge, login / 2);
}

void Worker::Enter(Lines::value_type& line, Duration tag, Duration place) {
    line.second.Tag = tag;
    line.second.At = {std::max(tag, place), _placed++};
    _turns.emplace(line.second.At, &line);
}

void Worker::KeepFinished(const std::string& player, Duration tag) {
    // A line is kept here only once it has gone, and a line that comes again takes its tag from here, so there is
    // none of the player yet.
    if (tag <= _now) {
        return;
    }
    const auto [finished, isNew] = _finished.try_emplace(player);
    if (isNew) {
        finished->second = _finishing.emplace(tag, &finished->first);
    }
    // Players that each come once and go, all served at the virtual time, would keep it where it is and pile up
    // here. Past what the players in play hold (a tag each), the least go first: one that comes back then gains no
    // more than what it had over the virtual time, a few costly requests' worth at most.
    if (_finished.size() > _compactAt) {
        _finished.erase(_finished.find(*_finishing.begin()->second));
        _finishing.erase(_finishing.begin());
    }
}

void Worker::Pass(Duration tag) {
    _now = std::max(_now, tag);
    while (!_finishing.empty() && _finishing.begin()->first <= _now) {
        _finished.erase(_finished.find(*_finishing.begin()->second));
        _finishing.erase(_finishing.begin());
    }
}

std::optional<Job> Worker::TakeNewPlayer() {
    while (!_newPlayers.empty()) {
        std::swap(_newPlayers[std::uniform_int_distribution<std::size_t>(0, _newPlayers.size() - 1)(_pick)],
                  _newPlayers.back());
        auto job = std::move(_newPlayers.back());
        _newPlayers.pop_back();
        --_held;
        if (!job.Asker->IsGone()) {
            return job;
        }
    }
    return std::nullopt;
}

void Worker::Compact() {
    const auto isGone = [](const Job& job) { return job.Asker->IsGone(); };
    std::erase_if(_untold, isGone);
    _held -= std::erase_if(_newPlayers, isGone);
    for (auto turn = _turns.begin(); turn != _turns.end();) {
        auto& [player, line] = *turn->second;
        _held -= std::erase_if(line.Jobs, isGone);
        if (!line.Jobs.empty()) {
            ++turn;
            continue;
        }
        const auto gone = _lines.find(player);
        KeepFinished(gone->first, line.Tag);
        _lines.erase(gone);
        turn = _turns.erase(turn);
    }
}

}  // namespace

class FrameServer::Listener {
public:
    Listener(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits, CommitGroup group,
             TurnCharges charges)
        : _newHandler(std::move(newHandler)),
          _limits(limits),
          _maxConnections(AllowedConnections(limits.MaxConnections)),
          _strangerRoom(std::max(1, _maxConnections / 4)),
          _worker(_maxConnections, std::move(group), charges),
          _acceptor(_sockets, {asio::ip::address_v4::loopback(), static_cast<asio::ip::port_type>(port)}),
          _port(_acceptor.local_endpoint().port()) {
        // On the listening socket, since a connection's segments are agreed as it is made.
        asio::error_code ignored;
        _acceptor.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_MAXSEG>(SegmentSize), ignored);
        Accept();
    }

    /// Once every connection is out but those whose answers are being made, the worker begins nothing more; those
    /// answers are let finish, and handed to their sockets once kept, before the sockets stop.
    ~Listener() {
        OnSockets([this] { CloseAllButThoseBeingAnswered(); });
        _worker.Stop();
        OnSockets([] {});
        _sockets.stop();
        _sockets.join();
    }

    [[nodiscard]] int Port() const { return _port; }

private:
    void Accept() {
        _acceptor.async_accept([this](asio::error_code error, tcp::socket socket) {
            if (!_acceptor.is_open()) {
                return;
            }
            if (error) {
                // Out of descriptors, most likely: trying again at once would only spin.
                _retry.expires_after(100ms);
                _retry.async_wait([this](asio::error_code) { Accept(); });
                return;
            }
            MakeRoom();
            std::make_shared<Connection>(std::move(socket), _worker, _watch, _newHandler(), _limits, _connections)
                ->Start();
            Accept();
        });
    }

    /// Closing the newcomer instead would let whoever holds the connections keep everyone else out. A connection whose
    /// peer has reset it while its request waited has left already, so only those still there hold room; one whose peer
    /// stopped sending then has most likely closed, since the game never stops sending but to leave, and goes first,
    /// before anyone who is surely still there, while the keep-alive it was sent tells whether it has. Strangers that
    /// hold no request keep room of their own, so that a flood of connections that never log in puts out no more
    /// players than that room. A stranger whose request has arrived whole takes what is free beside them and goes only
    /// when the connections are full, strangers hold that room, and no stranger that holds no request is left; and of
    /// those, one whose request the worker has found to be nobody's goes first, since it is refused whatever it holds,
    /// and then a login that would make a new player, since nothing tells a flood of them from a newcomer,
    /// the one found first, which has waited longest for its chance at the making, whereas a login that the
    /// worker has found to name a player the store knows goes last. A connection about to be put out for holding no
    /// request first reads what has arrived, since it may be one. So a login that has arrived is
    /// answered however many connections come after it that send nothing, a part of a frame, refused requests or logins
    /// that make new players, unless more come while the worker serves one request than there are connections. A player
    /// put out has had nothing served for longer than any other that awaits no answer, and its client connects again
    /// when it next asks; but a player that holds many connections loses its own oldest first, so that a client holding
    /// many under one player, logged in or logging in, puts nobody else out.
    void MakeRoom() {
        auto& bare = _connections.Strangers;
        auto& waiting = _connections.Waiting;
        auto& newPlayers = _connections.NewPlayers;
        auto& returning = _connections.Returning;
        auto& refused = _connections.Refused;
        auto& players = _connections.Players;
        auto& leaving = _connections.Leaving;
        for (;;) {
            const auto strangers =
                static_cast<int>(bare.size() + waiting.size() + newPlayers.size() + returning.size() + refused.size());
            const bool isFull =
                strangers + static_cast<int>(players.size()) + static_cast<int>(leaving.size()) >= _maxConnections;
            if (static_cast<int>(bare.size()) >= _strangerRoom) {
                PutOutIdle(_connections.IdleStrangers) || PutOut(bare);
            } else if (!isFull) {
                return;
            } else if (PutOut(leaving, &Connection::IsBeingAnswered)) {
                continue;
            } else if (strangers >= _strangerRoom || players.empty()) {
                // Strangers that wait all await an answer, so of them only one whose answer is being made is passed
                // over.
                PutOutIdle(_connections.IdleStrangers) || PutOut(bare) ||
                    PutOut(refused, &Connection::IsBeingAnswered) || PutOut(newPlayers, &Connection::IsBeingAnswered) ||
                    PutOutCrowded() || PutOut(waiting, &Connection::IsBeingAnswered) ||
                    PutOut(returning, &Connection::IsBeingAnswered) || PutOut(refused) || PutOut(newPlayers) ||
                    PutOut(waiting) || PutOut(returning) || PutOut(leaving);
            } else {
                PutOutCrowded() || PutOutIdle(_connections.IdlePlayers) ||
                    PutOut(players, &Connection::IsBeingAnswered) || PutOut(players);
            }
        }
    }

    /// Of the player that holds the most connections, if it holds more than one, closes the oldest whose answer is not
    /// being made, so that one player's many connections make room before anyone else's. Those that wait for theirs
    /// are not passed over: a player's oldest most often holds a request, and looking past all of them would cost the
    /// sockets' thread what the flood has connections.
    bool PutOutCrowded() {
        const auto& crowded = _connections.Crowded;
        for (auto most = crowded.rbegin(); most != crowded.rend(); ++most) {
            if (PutOut(_connections.ByPlayer.at(most->second), &Connection::IsBeingAnswered)) {
                return true;
            }
        }
        return false;
    }

    /// Closes the first in line that `passOver` does not hold back, so that what was asked of the server reaches its
    /// asker; one whose request has arrived and not been read yet is read instead, and the look begins again. With a
    /// `passOver`, one whose answer the worker has begun since is passed over too. False, and those gone cleared, when
    /// there is none.
    static bool PutOut(Connections::List& from, bool (Connection::*passOver)() const = nullptr) {
        bool isAnyGone = false;
        for (const auto& entry : from) {
            const auto connection = entry.lock();
            isAnyGone = isAnyGone || !connection;
            if (!connection || (passOver && ((*connection).*passOver)())) {
                continue;
            }
            if (connection->TakeInWhatArrived()) {
                return true;
            }
            if (!passOver) {
                connection->Close();
                return true;
            }
            if (connection->CloseUnlessBeingAnswered()) {
                return true;
            }
        }
        if (isAnyGone) {
            std::erase_if(from, [](const auto& entry) { return entry.expired(); });
        }
        return false;
    }

    /// As `PutOut` passing over those that await an answer, of the list whose such connections `idle` keeps, without
    /// looking at those.
    static bool PutOutIdle(Connections::Idle& idle) {
        for (auto entry = idle.begin(); entry != idle.end();) {
            const auto connection = entry->second.lock();
            if (!connection) {
                entry = idle.erase(entry);
                continue;
            }
            // Neither leaves this one where it was unless it returns true.
            if (connection->TakeInWhatArrived() || connection->CloseUnlessBeingAnswered()) {
                return true;
            }
            ++entry;
        }
        return false;
    }

    /// On the sockets' thread: no connection is let in any more, and every one is closed but those whose answers the
    /// worker is making.
    void CloseAllButThoseBeingAnswered() {
        asio::error_code ignored;
        _acceptor.close(ignored);
        _retry.cancel();
        std::vector<std::shared_ptr<Connection>> open;
        for (const auto* list :
             {&_connections.Strangers, &_connections.Waiting, &_connections.NewPlayers, &_connections.Returning,
              &_connections.Refused, &_connections.Players, &_connections.Leaving}) {
            for (const auto& entry : *list) {
                if (auto connection = entry.lock()) {
                    open.push_back(std::move(connection));
                }
            }
        }
        for (const auto& connection : open) {
            connection->CloseUnlessBeingAnswered();
        }
    }

    /// Runs `work` on the sockets' thread and waits for it.
    void OnSockets(const std::function<void()>& work) {
        std::promise<void> done;
        asio::post(_sockets, [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    std::function<FrameHandler()> _newHandler;
    const ConnectionLimits _limits;
    const int _maxConnections;
    /// What strangers may hold of the connections.
    const int _strangerRoom;
    // Outlives the connections, which leave it as they close.
    Connections _connections;
    asio::thread_pool _sockets{1};
    // Destroyed before `_sockets`: its waiting jobs hold connections.
    Worker _worker;
    PeerWatch _watch{_sockets.get_executor()};
    tcp::acceptor _acceptor;
    asio::steady_timer _retry{_sockets};
    const int _port;
};

FrameServer::FrameServer(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits,
                         CommitGroup group, TurnCharges charges) {
    try {
        _listener = std::make_unique<Listener>(port, std::move(newHandler), limits, std::move(group), charges);
    } catch (const asio::system_error& error) {
        throw IOException("Can't listen on 127.0.0.1:" + std::to_string(port) + ": " + error.code().message());
    }
}

FrameServer::~FrameServer() = default;

int FrameServer::Port() const {
    return _listener->Port();
}

}  // namespace Korvath::Server
