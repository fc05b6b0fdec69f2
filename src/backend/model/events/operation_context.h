/*
 * Defines what entity code may ask of the operation it runs in, and the contexts that pass such
 * questions on. `ForwardingOperationContext` answers the whole interface through one hook,
 * `Delegate`, which it calls afresh each time instead of keeping the target. A subclass can
 * therefore change or refuse the target between two calls: the child context does so once
 * detached, the null context from the start.
 */
#pragma once

#include <span>

#include "backend/model/bundles/mutable_bundle.h"
#include "backend/model/catalog/catalog.h"
#include "backend/model/events/events.h"
#include "platform/disposable.h"

namespace Korvath::Backend {

enum class OperationSource : std::uint8_t { Unknown, ClientApi, AdministrationPanel, Job, GameServerApi, Matchmaking };

// `IOperationContext` inherits this virtually, so a context that reaches it through several
// interfaces still has a single base of this type.
class ITimeBoundContext {
public:
    virtual ~ITimeBoundContext() = default;
    /// The time of the operation, the same for all of its steps.
    [[nodiscard]] virtual DateTime CreatedAt() const = 0;
};

class IKnownTasksBoundContext {
public:
    virtual ~IKnownTasksBoundContext() = default;
    /// The tasks that have a handler.
    [[nodiscard]] virtual std::span<const TaskId> KnownTaskIds() const = 0;
    // Compares the id with each known one in turn. A `TaskId` is lower-cased when it is made, so
    // letter case makes no difference.
    [[nodiscard]] bool IsKnown(const TaskId& id) const;
};

/// The surroundings of one operation on one player. It gathers the events that the player's entities record.
class IOperationContext : public virtual ITimeBoundContext,
                          public virtual ICatalogBoundContext,
                          public virtual IKnownTasksBoundContext {
public:
    [[nodiscard]] virtual Backend::OperationSource OperationSource() const = 0;
    [[nodiscard]] virtual bool IsBot() const = 0;
    [[nodiscard]] virtual std::string OperationDescription() const = 0;
    [[nodiscard]] virtual const std::vector<EventEnvelope>& RegisteredEvents() const = 0;
    [[nodiscard]] virtual const CurrencySourcePriority& CurrencySourceWithdrawPriority() const = 0;
    /// Events carry this stage until the result is disposed.
    virtual Subscription ProcessStage(OperationStage stage) = 0;
    // The path is that of the entity which records the event, and is what `TryPlay` later needs to
    // find it again.
    virtual void RegisterEvent(const EventPath& path, const IEvent& event) = 0;
};

class ForwardingOperationContext : public IOperationContext {
public:
    DateTime CreatedAt() const final { return Delegate().CreatedAt(); }
    const CatalogPtr& Catalog() const final { return Delegate().Catalog(); }
    std::span<const TaskId> KnownTaskIds() const final { return Delegate().KnownTaskIds(); }
    Backend::OperationSource OperationSource() const final { return Delegate().OperationSource(); }
    bool IsBot() const final { return Delegate().IsBot(); }
    std::string OperationDescription() const final { return Delegate().OperationDescription(); }
    const std::vector<EventEnvelope>& RegisteredEvents() const final { return Delegate().RegisteredEvents(); }
    const CurrencySourcePriority& CurrencySourceWithdrawPriority() const final {
        return Delegate().CurrencySourceWithdrawPriority();
    }
    Subscription ProcessStage(OperationStage stage) final { return Delegate().ProcessStage(stage); }
    // The one forwarded call that is not final. An override has to pass the event on to
    // `Delegate()` itself, or the target never sees it.
    void RegisterEvent(const EventPath& path, const IEvent& event) override { Delegate().RegisterEvent(path, event); }

protected:
    // Runs on every forwarded call, and may throw; the exception then reaches the caller of the
    // forwarded method.
    [[nodiscard]] virtual IOperationContext& Delegate() const = 0;
};

/// Is its parent until it is detached; after that every operation throws `OrvaneException`.
class ChildOperationContext final : public ForwardingOperationContext {
public:
    // Keeps a plain pointer and owns nothing, so the parent must outlive the child's use or the
    // child must be detached first.
    explicit ChildOperationContext(IOperationContext& parent) : _parent(&parent) {}

    // Cannot be undone, and may be repeated. A context made from this child fails from then on as
    // well, because its calls pass through here.
    void Detach() { _parent = nullptr; }

private:
    IOperationContext& Delegate() const override;

    IOperationContext* _parent;
};

using IChildOperationContext = ChildOperationContext;

// Entities hold a plain reference to their context, so the returned child must stay in one place
// for as long as they use it.
[[nodiscard]] inline ChildOperationContext CreateChild(IOperationContext& context) {
    return ChildOperationContext(context);
}

/// The context of entities that only replay: every operation throws `InvalidOperationException`.
class NullOperationContext final : public ForwardingOperationContext {
public:
    [[nodiscard]] static NullOperationContext& Instance();

    [[noreturn]] const ReadonlyBundle& Attributes() const;
    [[noreturn]] IMutableBundle& MutableAttributes() const;

private:
    IOperationContext& Delegate() const override;
};

class ICatalogProvider {
public:
    virtual ~ICatalogProvider() = default;
    [[nodiscard]] virtual CatalogPtr GetCatalog(const CatalogId& id) const = 0;
};

namespace Counters {
inline constexpr const char* GamesStarted = "__games_started";
}

}  // namespace Korvath::Backend
