/*
 * Offers a player's planned tasks in two forms under one interface: an entity that changes by
 * events, and a view over a live schedule or a snapshot. The entity's whole state is one snapshot
 * value, so taking a snapshot is a plain copy. In the view, reads work on both sides, and changes
 * are forwarded to the live schedule or refused. A task's kind, request-bound or background, stays
 * fixed for as long as it is planned.
 */
#pragma once

#include "backend/model/events/events_player.h"
#include "backend/model/player/snapshot_or_live.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

/// The tasks that are planned for a player. Scheduling a task that has no handler throws `OrvaneException`.
class ISchedule {
public:
    virtual ~ISchedule() = default;

    /// The task runs inside the first operation at or after its time. Its id must be free.
    virtual void ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) = 0;
    // A time in the past is accepted and makes the task due at the next poll.
    virtual void ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) = 0;
    /// The task waits for an outside trigger. Scheduling it again updates it.
    virtual void ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) = 0;
    // Throws when the id belongs to a request-bound task. That task must be polled or cancelled
    // before the id can serve a background one.
    virtual void ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters,
                                        DateTimeOffset executeAt) = 0;
    // Returns a copy, so changing it does not affect the schedule.
    [[nodiscard]] virtual Option<ScheduledTask> FindById(const TaskId& id) const = 0;
    /// False when there is no such task.
    virtual bool Cancel(const TaskId& id) = 0;
    [[nodiscard]] virtual ScheduleSnapshot CreateSnapshot() const = 0;
};

class Schedule final : public IEventsPlayerEntity<ScheduleSnapshot>, public ISchedule {
public:
    static constexpr std::string_view SchedulePath = "sched";

    [[nodiscard]] static Schedule Empty(IOperationContext& context, const EventPath& parentPath);
    [[nodiscard]] static Schedule Restore(IOperationContext& context, const EventPath& parentPath,
                                          const ScheduleSnapshot& snapshot);

    [[nodiscard]] bool Contains(const TaskId& id) const { return FindById(id).IsExists(); }
    /// Takes out the earliest request-bound task that is due.
    Option<ScheduledTask> PollReadyForExecution();

    void ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) override;
    void ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) override;
    void ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) override;
    void ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) override;
    Option<ScheduledTask> FindById(const TaskId& id) const override { return _state.FindById(id); }
    bool Cancel(const TaskId& id) override;
    ScheduleSnapshot CreateSnapshot() const override { return _state; }
    // Hands events of other kinds to ThrowUnexpectedEventType, so a new kind of schedule event
    // needs its own branch.
    void Play(const IEvent& event) override;

private:
    Schedule(IOperationContext& context, const EventPath& parentPath, ScheduleSnapshot snapshot)
        : IEventsPlayerEntity(context, parentPath, SchedulePath), _state(std::move(snapshot)) {}

    // The creation time of the operation and not a running clock. A request-bound task scheduled
    // with zero delay is therefore already due in the same operation.
    [[nodiscard]] DateTimeOffset Now() const { return {Context().CreatedAt()}; }
    void EnsureHasHandler(const TaskId& id) const;
    // Removes every task with this id, and accepts an id that is absent.
    void Erase(const TaskId& id);

    ScheduleSnapshot _state;
};

using ScheduleEventsPlayer = ReplayOnly<Schedule>;

/// A live schedule, or a snapshot that refuses changes.
class ScheduleUnion final : public ISchedule {
public:
    explicit ScheduleUnion(ISchedule& schedule) : _schedule(schedule) {}
    // The snapshot moves into shared storage, so copies of the view do not copy the tasks.
    explicit ScheduleUnion(ScheduleSnapshot snapshot) : _schedule(std::move(snapshot)) {}

    void ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) override {
        Mutable().ScheduleTask(id, parameters, delay);
    }
    void ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) override {
        Mutable().ScheduleTask(id, parameters, executeAt);
    }
    void ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) override {
        Mutable().ScheduleBackgroundTask(id, parameters, delay);
    }
    void ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) override {
        Mutable().ScheduleBackgroundTask(id, parameters, executeAt);
    }
    // Over a snapshot it throws even for an unknown id, and does not return false.
    bool Cancel(const TaskId& id) override { return Mutable().Cancel(id); }
    Option<ScheduledTask> FindById(const TaskId& id) const override;
    ScheduleSnapshot CreateSnapshot() const override;

private:
    // Const, yet it gives a schedule that can be changed: the view holds a pointer, and its
    // constness does not reach the target.
    [[nodiscard]] ISchedule& Mutable() const { return _schedule.Mutable("Schedule in readonly mode."); }

    SnapshotOrLive<ScheduleSnapshot, ISchedule> _schedule;
};

class TaskNotFoundException : public OrvaneException {
public:
    using OrvaneException::OrvaneException;
    // Takes part only when the argument is exactly a TaskId. A string goes to the inherited
    // constructors and becomes the whole message, without the "Task not found" text.
    template <std::same_as<TaskId> TId>
    explicit TaskNotFoundException(const TId& id) : OrvaneException("Task not found (task_id=" + id.Value() + ")") {}

    [[nodiscard]] std::string_view TypeName() const override { return "TaskNotFoundException"; }
};

}  // namespace Korvath::Backend
