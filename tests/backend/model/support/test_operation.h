/*
 * Plays the part of a running operation in tests: it answers context queries from fixed or
 * settable values and gathers registered events in order, each with the stage in force at that
 * moment. The stage starts as HandleCommand and changes through ProcessStage.
 */
#pragma once

#include "backend/model/events/operation_context.h"

namespace Korvath::Testing {

/// An operation that keeps its events, at a time that the test sets.
class TestOperation final : public Backend::IOperationContext {
public:
    explicit TestOperation(Backend::CatalogPtr catalog = Backend::Catalog::Empty()) : _catalog(std::move(catalog)) {}

    DateTime Now = DateTime::FromCalendar({.Year = 2025});
    std::vector<Backend::TaskId> KnownTasks;
    std::vector<Backend::EventEnvelope> Events;

    DateTime CreatedAt() const override { return Now; }
    const Backend::CatalogPtr& Catalog() const override { return _catalog; }
    std::span<const Backend::TaskId> KnownTaskIds() const override { return KnownTasks; }
    Backend::OperationSource OperationSource() const override { return Backend::OperationSource::ClientApi; }
    bool IsBot() const override { return false; }
    std::string OperationDescription() const override { return "Test"; }
    const std::vector<Backend::EventEnvelope>& RegisteredEvents() const override { return Events; }
    const Backend::CurrencySourcePriority& CurrencySourceWithdrawPriority() const override {
        return Backend::CurrencySourcePriority::Default();
    }
    Subscription ProcessStage(Backend::OperationStage stage) override {
        // The exchange sets the new stage at once and keeps the previous one for the callback to
        // restore, so nested stages must end in reverse order. With Migration inside
        // HandleCommand, ending it brings HandleCommand back. The callback holds this, so the
        // operation must outlive the subscription.
        return Subscription([this, outer = std::exchange(_stage, stage)] { _stage = outer; });
    }
    void RegisterEvent(const Backend::EventPath& path, const Backend::IEvent& event) override {
        Events.push_back({_stage, path, event});
    }

private:
    Backend::CatalogPtr _catalog;
    Backend::OperationStage _stage = Backend::OperationStage::HandleCommand;
};

}  // namespace Korvath::Testing
