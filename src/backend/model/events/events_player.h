#pragma once

#include "backend/model/events/operation_context.h"

namespace Korvath::Backend {

/// An entity of the player. Its state changes only in `Play`, so a live change and its replay are the same code.
/// Entities stay where they were made, and their context must outlive them.
class IEventsPlayer {
public:
    IEventsPlayer(const IEventsPlayer&) = delete;
    IEventsPlayer& operator=(const IEventsPlayer&) = delete;
    virtual ~IEventsPlayer() = default;

    [[nodiscard]] const EventPath& Path() const { return _path; }
    /// The child entities.
    [[nodiscard]] virtual std::vector<IEventsPlayer*> Underlying() { return {}; }
    virtual void Play(const IEvent& event) = 0;

    /// Plays the event on the entity at that path. False when the path is not at or below this one; when it is below
    /// and names no entity, throws `OrvaneException`.
    bool TryPlay(const EventPath& path, const IEvent& event);

protected:
    IEventsPlayer(IOperationContext& context, EventPath path) : _context(context), _path(std::move(path)) {}

    [[nodiscard]] IOperationContext& Context() const { return _context; }
    /// Makes a change: registers the event with the operation, then plays it.
    void Pass(const IEvent& event);
    /// The child at or above a path that lies below this entity, or null.
    [[nodiscard]] virtual IEventsPlayer* FindChild(const EventPath& path);

private:
    IOperationContext& _context;
    EventPath _path;
};

/// A top-level entity, which can be captured.
template <typename TSnapshot>
class IEventsPlayerEntity : public IEventsPlayer {
public:
    using Snapshot = TSnapshot;

    [[nodiscard]] virtual TSnapshot CreateSnapshot() const = 0;

protected:
    IEventsPlayerEntity(IOperationContext& context, const EventPath& parentPath, std::string_view segment)
        : IEventsPlayer(context, parentPath.CombineWith(EventPath(segment))) {}
};

/// Restores an entity that replays events and refuses changes of its own.
template <typename TEntity>
struct ReplayOnly {
    [[nodiscard]] static TEntity Restore(const EventPath& parentPath, const TEntity::Snapshot& snapshot) {
        return TEntity::Restore(NullOperationContext::Instance(), parentPath, snapshot);
    }
};

[[noreturn]] void ThrowUnexpectedEventType(const IEvent& event);
[[noreturn]] void ThrowUnexpectedEvent(const EventPath& path, const IEvent& event);

}  // namespace Korvath::Backend
