/*
 * Plans a player's tasks: each command checks its request, then passes an event, and the task list
 * changes only in Play. Request-bound tasks are polled out one by one when they are due, while
 * background tasks are skipped by the poll and stay until they are cancelled. Both kinds share one
 * set of ids.
 */
#include "backend/model/player/schedule.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend {

Schedule Schedule::Empty(IOperationContext& context, const EventPath& parentPath) {
    return Restore(context, parentPath, {});
}

Schedule Schedule::Restore(IOperationContext& context, const EventPath& parentPath, const ScheduleSnapshot& snapshot) {
    return {context, parentPath, snapshot};
}

// Gives at most one task per call, so a caller that wants all due tasks repeats it until it gets
// None. With tasks for 9:00 and 10:00 and an operation created at 9:30, the first call returns the
// 9:00 task and the second returns None.
Option<ScheduledTask> Schedule::PollReadyForExecution() {
    Option<ScheduledTask> earliest;
    for (const auto& task : _state.Tasks) {
        // The strict comparison lets the task that stands first in the list win when times are
        // equal.
        if (!task.ExecuteInBackground && (!earliest || task.ExecuteAt < earliest->ExecuteAt)) {
            earliest = task;
        }
    }
    if (!earliest || earliest->ExecuteAt > Now()) {
        return None;
    }
    Pass(TaskRemoved{earliest->Id, false});
    return earliest;
}

void Schedule::ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) {
    ScheduleTask(id, parameters, Now() + delay);
}

void Schedule::ScheduleTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) {
    // Finds background tasks too, so one with the same id also blocks this call.
    if (Contains(id)) {
        throw OrvaneException(fmt::format("Scheduled task already exists (id={})", id.Value()));
    }
    EnsureHasHandler(id);
    Pass(TaskAdded{id, parameters, Now(), executeAt, false});
}

void Schedule::ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, TimeSpan delay) {
    // The delay counts from the current operation, so the same call in a later operation postpones
    // a waiting task.
    ScheduleBackgroundTask(id, parameters, Now() + delay);
}

void Schedule::ScheduleBackgroundTask(const TaskId& id, const ReadonlyBundle& parameters, DateTimeOffset executeAt) {
    EnsureHasHandler(id);
    const auto task = FindById(id);
    if (!task) {
        Pass(TaskAdded{id, parameters, Now(), executeAt, true});
        return;
    }
    if (!task->ExecuteInBackground) {
        throw OrvaneException(fmt::format(
            "Task {} was scheduled as request bounded and can't be scheduled as background task", id.Value()));
    }
    // Carries only what differs. A task set for 12:00 and scheduled again for 13:00 with equal
    // parameters gets a new time and None for the parameters. If both are equal, no event is
    // passed.
    const TaskUpdated update{id, true, executeAt != task->ExecuteAt ? Some(executeAt) : None,
                             parameters != task->Parameters ? Some(parameters) : None};
    if (update.NewExecuteAt || update.NewParameters) {
        Pass(update);
    }
}

bool Schedule::Cancel(const TaskId& id) {
    const auto task = FindById(id);
    if (task) {
        Pass(TaskRemoved{id, task->ExecuteInBackground});
    }
    // Still set after the removal, because the lookup returned a copy.
    return task.IsExists();
}

void Schedule::Play(const IEvent& event) {
    if (const auto* added = std::get_if<TaskAdded>(&event)) {
        _state.Tasks.push_back(
            {added->Id, added->Parameters, added->CreatedAt, added->ExecuteAt, added->ExecuteInBackground});
    } else if (const auto* removed = std::get_if<TaskRemoved>(&event)) {
        Erase(removed->Id);
    } else if (const auto* updated = std::get_if<TaskUpdated>(&event)) {
        // An update for an id that is not in the list throws, whereas a removal of such an id does
        // nothing.
        auto task = FindById(updated->Id).GetOrThrow([] {
            return InvalidOperationException("Sequence contains no matching element");
        });
        task.ExecuteAt = updated->NewExecuteAt.GetOrElse(task.ExecuteAt);
        task.Parameters = updated->NewParameters.GetOrElse(task.Parameters);
        Erase(task.Id);
        // The updated task goes to the end of the list but keeps its creation time, so list order
        // is not creation order.
        _state.Tasks.push_back(std::move(task));
    } else {
        ThrowUnexpectedEventType(event);
    }
}

void Schedule::EnsureHasHandler(const TaskId& id) const {
    if (!Context().IsKnown(id)) {
        const auto quoted = [](const TaskId& known) { return "'" + known.Value() + "'"; };
        throw OrvaneException(fmt::format("Handler for task with id {} was not found. Known ids: {}", quoted(id),
                                          Text::Join(Context().KnownTaskIds(), ", ", quoted)));
    }
}

void Schedule::Erase(const TaskId& id) {
    std::erase_if(_state.Tasks, [&](const ScheduledTask& task) { return task.Id == id; });
}

Option<ScheduledTask> ScheduleUnion::FindById(const TaskId& id) const {
    return _schedule.IsReadonly() ? _schedule.Snapshot().FindById(id) : _schedule.Live().FindById(id);
}

ScheduleSnapshot ScheduleUnion::CreateSnapshot() const {
    return _schedule.IsReadonly() ? _schedule.Snapshot() : _schedule.Live().CreateSnapshot();
}

}  // namespace Korvath::Backend
