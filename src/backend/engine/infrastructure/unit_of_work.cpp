/*
 * Holds one operation on one player in memory: its parameters, its creation time and whatever it
 * gathers on the way, such as events, analytics, notifications and transaction attributes. The
 * factory moves the parameters into the unit, and the step recorder, analytics and notifications
 * are then built from that stored copy. Events reach the unit through its role as operation
 * context and are stamped with the stage current at that moment. A task context is a thin view of
 * the same unit, so what a task writes to the transaction attributes lands in the unit's own.
 */
#include "backend/engine/infrastructure/unit_of_work.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>

namespace Korvath::Backend {

namespace {

// Refers to the unit it was made from, so it must not outlive it. Only the scheduled time is its
// own: a task due at 10:00 in a unit created at 10:05 sees 10:05 from CreatedAt and 10:00 from
// ScheduledExecutionTime.
class TaskContext final : public ITaskContext {
public:
    TaskContext(IJobContext& unit, DateTimeOffset scheduledAt) : _unit(unit), _scheduledAt(scheduledAt) {}

    const CatalogPtr& Catalog() const override { return _unit.Catalog(); }
    DateTime CreatedAt() const override { return _unit.CreatedAt(); }
    const Backend::TransactionId& TransactionId() const override { return _unit.TransactionId(); }
    IMutableBundle& TransactionAttributes() override { return _unit.TransactionAttributes(); }
    DateTimeOffset ScheduledExecutionTime() const override { return _scheduledAt; }

private:
    IJobContext& _unit;
    DateTimeOffset _scheduledAt;
};

class StepRecorder final : public IUnitOfWorkLifecycle {
public:
    StepRecorder(const UnitOfWorkParameters& operation, const IClock& clock) : _operation(operation), _clock(clock) {}

    void Notify(UnitOfWorkStep step) override {
        const auto now = _clock.Monotonic();
        // Set before the step is stored, so Begin itself is listed at 0.00ms. Another Begin would
        // restart the count, while the steps already noted keep their old offsets.
        if (step == UnitOfWorkStep::Begin) {
            _beganAt = now;
        }
        // The first 32 steps fill the array; from the 33rd on they go to the vector and may
        // allocate.
        if (_count < _steps.size()) {
            _steps[_count++] = {step, now - _beganAt};
        } else {
            _moreSteps.emplace_back(step, now - _beganAt);
        }
    }

    TimeSpan ElapsedTime() const override { return _clock.Monotonic() - _beganAt; }

    std::string ToString() const override {
        auto text = fmt::format("{} (player_id={})", _operation.OperationDescription,
                                _operation.PlayerState.PlayerId().Value());
        const auto note = [&](const Step& noted) {
            text += fmt::format("\n  {:.2f}ms {}", noted.second.TotalMilliseconds(), NameOf(noted.first));
        };
        // Slots from _count on hold no step yet, so they are left out. Printing the array before
        // the vector keeps the order in which the steps came.
        std::for_each(_steps.begin(), _steps.begin() + static_cast<std::ptrdiff_t>(_count), note);
        std::ranges::for_each(_moreSteps, note);
        return text;
    }

private:
    using Step = std::pair<UnitOfWorkStep, TimeSpan>;

    /// Room for the steps of an operation, even one that runs tasks and migrations, so that noting one allocates
    /// nothing.
    static constexpr std::size_t MostSteps = 32;

    // Refers to the parameters inside the owning unit, not to a copy.
    const UnitOfWorkParameters& _operation;
    const IClock& _clock;
    TimeSpan _beganAt;
    std::array<Step, MostSteps> _steps{};
    std::size_t _count = 0;
    std::vector<Step> _moreSteps;
};

class UnitOfWork final : public IUnitOfWork {
public:
    UnitOfWork(UnitOfWorkParameters operation, const IClock& clock)
        : _operation(std::move(operation)),
          _createdAt(clock.UtcNow()),
          _lifecycle(_operation, clock),
          _analytics(_operation.PlayerState.PlayerId()),
          _notifications(_operation.PlayerState) {}

    Backend::PlayerState& PlayerState() const override { return _operation.PlayerState; }
    IUnitOfWorkLifecycle& Lifecycle() override { return _lifecycle; }
    AnalyticsImplementation& Analytics() override { return _analytics; }
    Backend::PushNotificationImplementation& PushNotificationImplementation() override { return _notifications; }
    UnitOfWorkData& Data() override { return _data; }

    void SetTransactionId(const Backend::TransactionId& id) override { _transactionId = id; }
    // The id is generated on the first read and then kept, so later reads agree. An id set before
    // that read prevents the generation; one set afterwards replaces what earlier readers saw.
    const Backend::TransactionId& TransactionId() const override {
        if (!_transactionId) {
            _transactionId = Backend::TransactionId::Generate();
        }
        return *_transactionId;
    }
    IMutableBundle& TransactionAttributes() override { return _attributes; }

    DateTime CreatedAt() const override { return _createdAt; }
    const CatalogPtr& Catalog() const override { return _operation.Catalog; }
    std::span<const TaskId> KnownTaskIds() const override { return _operation.KnownTaskIds; }
    Backend::OperationSource OperationSource() const override { return _operation.OperationSource; }
    bool IsBot() const override { return _operation.IsBot; }
    std::string OperationDescription() const override { return _operation.OperationDescription; }
    const CurrencySourcePriority& CurrencySourceWithdrawPriority() const override {
        return _operation.CurrencySourceWithdrawPriority;
    }

    const std::vector<EventEnvelope>& RegisteredEvents() const override { return _events; }
    // The callback puts back the stage that was current before this call. If A is entered from
    // HandleCommand and B from A, ending B restores A and ending A restores HandleCommand, so
    // nested stages must end in reverse order. The callback uses this unit and must run while it
    // is alive.
    Subscription ProcessStage(OperationStage stage) override {
        return Subscription([this, outer = std::exchange(_stage, stage)] { _stage = outer; });
    }
    void RegisterEvent(const EventPath& path, const IEvent& event) override {
        _events.push_back({_stage, path, event});
    }

private:
    // Must stay the first member: those below are initialized in declaration order, and several
    // take their arguments from it.
    UnitOfWorkParameters _operation;
    DateTime _createdAt;
    StepRecorder _lifecycle;
    AnalyticsImplementation _analytics;
    Backend::PushNotificationImplementation _notifications;
    UnitOfWorkData _data;
    // Mutable because the const getter may have to generate the id.
    mutable Option<Backend::TransactionId> _transactionId;
    DetachedBundle _attributes;
    OperationStage _stage = OperationStage::HandleCommand;
    std::vector<EventEnvelope> _events;
};

}  // namespace

std::unique_ptr<ITaskContext> IUnitOfWork::CreateTaskContext(DateTimeOffset scheduledExecutionTime) {
    return std::make_unique<TaskContext>(*this, scheduledExecutionTime);
}

std::unique_ptr<IUnitOfWork> UnitOfWorkFactory::Create(UnitOfWorkParameters parameters) {
    return std::make_unique<UnitOfWork>(std::move(parameters), _clock);
}

}  // namespace Korvath::Backend
