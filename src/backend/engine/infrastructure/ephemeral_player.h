#pragma once

#include "backend/model/player/player.h"
#include "platform/clock.h"

namespace Korvath::Backend {

/// A context outside any unit of work. It drops every event.
class EphemeralOperationContext final : public IOperationContext {
public:
    explicit EphemeralOperationContext(CatalogPtr catalog) : _catalog(std::move(catalog)) {}

    DateTime CreatedAt() const override { return _createdAt; }
    const CatalogPtr& Catalog() const override { return _catalog; }
    std::span<const TaskId> KnownTaskIds() const override { return {}; }
    Backend::OperationSource OperationSource() const override { return Backend::OperationSource::Unknown; }
    bool IsBot() const override { return false; }
    std::string OperationDescription() const override { return ""; }
    const std::vector<EventEnvelope>& RegisteredEvents() const override { return _noEvents; }
    const CurrencySourcePriority& CurrencySourceWithdrawPriority() const override {
        return CurrencySourcePriority::Default();
    }
    Subscription ProcessStage(OperationStage) override { return {}; }
    void RegisterEvent(const EventPath&, const IEvent&) override {}

private:
    CatalogPtr _catalog;
    DateTime _createdAt = SystemClock().UtcNow();
    std::vector<EventEnvelope> _noEvents;
};

// Live players that nobody stores, such as a bot that is being equipped. Each keeps its own context alive.
namespace EphemeralPlayer {

[[nodiscard]] std::shared_ptr<Player> Create(const CatalogPtr& catalog, const PlayerSnapshot& snapshot);
[[nodiscard]] std::shared_ptr<Player> Create(const CatalogPtr& catalog, ProfileSnapshot profile,
                                             InventorySnapshot inventory, WalletSnapshot wallet = {});
/// With a profile named "Ephemeral" that registers now.
[[nodiscard]] std::shared_ptr<Player> Create(const CatalogPtr& catalog, InventorySnapshot inventory);

}  // namespace EphemeralPlayer

}  // namespace Korvath::Backend
