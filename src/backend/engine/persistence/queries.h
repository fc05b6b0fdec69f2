/*
 * Declares the records and interfaces through which a host reads stored players, games, purchases
 * and transactions, and schedules background tasks. The queries are independent of each other and
 * return their results directly, while scheduling gives a task to be awaited. Queries about one
 * player's history take its session; the lookups across players return ids or lookup entries.
 */
#pragma once

#include "backend/engine/persistence/repositories.h"
#include "platform/task.h"

// What a host may ask of its storage for its own use. The engine calls none of it.
namespace Korvath::Backend {

// Mirrors what a unit of work exposes about itself: id, creation time, source, description, events
// and attributes.
struct StoredTransaction {
    Backend::TransactionId TransactionId;
    DateTimeOffset CreatedAt;
    OperationSource Source;
    std::string Description;
    std::vector<EventEnvelope> Events;
    ReadonlyBundle Attributes;
};

struct StoredPurchase : Purchase {
    // May be None, so a reader must check it before using the transaction of a purchase.
    Option<StoredTransaction> Transaction;
};

// Nothing here ties the counts to the items, so whoever fills a page must keep them consistent.
// With 45 items in total and a size of 20, the last of three pages holds 5.
template <typename T>
struct Page {
    int Number = 0;
    int Size = 0;
    std::vector<T> Items;
    int TotalItemsCount = 0;
};

struct LatestPlayerGamesQueryResult {
    struct Game {
        GameId Id;
        Option<PlayerGameResultScoreline> Scoreline;
        std::vector<PlayerId> Participants;
        // Optional separately from the scoreline: the presence of one says nothing about the
        // other.
        Option<StoredTransaction> Transaction;
    };

    std::vector<Game> Games;
    int TotalCount = 0;
};

struct LatestPlayerPurchasesQueryResult {
    std::vector<StoredPurchase> Purchases;
    int TotalCount = 0;
};

// Numbering starts at 1 and runs to 6 for GreaterThanOrEquals, so a zero-initialized value matches
// no operator.
enum class ComparisonOperator { Equals = 1, NotEquals, LessThan, LessThanOrEquals, GreaterThan, GreaterThanOrEquals };

struct IntAttributeFilter {
    BundlePath AttributeName;
    int Value;
    // Has no default: left out of a braced initializer, it becomes 0, which is none of the
    // operators.
    Backend::ComparisonOperator ComparisonOperator;
};

struct IntRangeAttributeFilter {
    BundlePath AttributeName;
    int From;
    int To;
};

using IAttributeFilter = std::variant<IntAttributeFilter, IntRangeAttributeFilter>;

/// Which parts of a player a query loads.
struct ProfileDataRequest {
    // The parts are off by default, so a request names what it wants: {.LoadWallet = true} asks
    // for the wallet alone.
    bool LoadProfile = false;
    bool LoadInventory = false;
    bool LoadWallet = false;
};

// The player and task ids are taken by value, so a coroutine that implements this keeps its own
// copies across a suspension. The unit is a reference and must stay alive until the task has
// finished.
class IPlayerTasksRepository {
public:
    virtual ~IPlayerTasksRepository() = default;
    /// Registers a task to be run in the background at that time.
    virtual Task<> Schedule(IUnitOfWork& unit, PlayerId player, TaskId task, DateTimeOffset executeAt) = 0;
};

// Gives at most one player, where the lookups by attributes or name give a list.
class IFindPlayerByPurchaseIdQuery {
public:
    virtual ~IFindPlayerByPurchaseIdQuery() = default;
    [[nodiscard]] virtual Option<PlayerId> Execute(const PurchaseId& id) = 0;
};

class IFindPlayersByAttributesQuery {
public:
    virtual ~IFindPlayersByAttributesQuery() = default;
    [[nodiscard]] virtual std::vector<PlayerId> Execute(const std::vector<IAttributeFilter>& filters, int limit) = 0;
};

class IFindPlayersByNameQuery {
public:
    virtual ~IFindPlayersByNameQuery() = default;
    // The name part is a view, valid for sure only during the call; an implementation that keeps
    // it must copy the text.
    [[nodiscard]] virtual std::vector<PlayerLookupResultEntry> Execute(std::string_view namePart, int limit) = 0;
};

class ILatestPlayerGamesQuery {
public:
    virtual ~ILatestPlayerGamesQuery() = default;
    // The window is counted in games, not pages: with an offset of 20 and a limit of 10, the first
    // 20 are skipped and up to 10 follow.
    [[nodiscard]] virtual LatestPlayerGamesQueryResult Execute(const IPlayerSession& session, int offset,
                                                               int limit) = 0;
};

class ILatestPlayerPurchasesQuery {
public:
    virtual ~ILatestPlayerPurchasesQuery() = default;
    [[nodiscard]] virtual LatestPlayerPurchasesQueryResult Execute(const IPlayerSession& session, int offset,
                                                                   int limit) = 0;
};

class IPlayerLastActiveQuery {
public:
    virtual ~IPlayerLastActiveQuery() = default;
    [[nodiscard]] virtual std::vector<PlayerLookupResultEntry> Execute(int limit) = 0;
};

class IPlayerTransactionsPageQuery {
public:
    virtual ~IPlayerTransactionsPageQuery() = default;
    // Works by page number and size, unlike the offset and limit of the games and purchases
    // queries, so the arguments cannot be carried over unchanged.
    [[nodiscard]] virtual Page<StoredTransaction> Execute(const IPlayerSession& session, int pageNumber,
                                                          int pageSize) = 0;
};

class IProtectedPlayersQuery {
public:
    virtual ~IProtectedPlayersQuery() = default;
    [[nodiscard]] virtual std::vector<PlayerLookupResultEntry> Execute() = 0;
};

}  // namespace Korvath::Backend
