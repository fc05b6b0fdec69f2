#pragma once

#include <map>
#include <span>

#include "backend/common/service.h"
#include "backend/engine/infrastructure/player_state.h"
#include "backend/model/records/analytics.h"
#include "platform/clock.h"

namespace Korvath::Backend {

using ITimeFactory = IClock;

namespace SystemTimeFactory {
[[nodiscard]] inline const ITimeFactory& Instance() {
    return SystemClock();
}
}  // namespace SystemTimeFactory

class IAnalyticsService : public IService {
public:
    /// The actions live only during the call.
    virtual void RegisterActions(const AnalyticsActions& actions) = 0;
};

class DummyAnalyticsService : public IAnalyticsService {
public:
    void RegisterActions(const AnalyticsActions&) override {}
    std::string Name() const override { return "DummyAnalyticsService"; }
    void Start() override {}
    void Stop() override {}
};

/// The push provider rejects a token.
KORVATH_EXCEPTION(InvalidPushTokenException, OrvaneException);

class IPushNotificationService {
public:
    virtual ~IPushNotificationService() = default;
    virtual void Send(const PushTokenId& token, const PushNotification& message) = 0;
};

/// Routes by the type of the token. A type without a service throws `OrvaneException`.
class CompositeNotificationService final : public IPushNotificationService {
public:
    using Services = std::map<PushTokenType, std::shared_ptr<IPushNotificationService>>;

    explicit CompositeNotificationService(Services services = {}) : _services(std::move(services)) {}
    void Send(const PushTokenId& token, const PushNotification& message) override;

private:
    Services _services;
};

/// The notifications that one unit of work has queued.
class PushNotificationImplementation final : public IPushNotification {
public:
    static constexpr std::string_view TypeName = "Orvane.Domain.PushNotification.PushNotificationImplementation";

    explicit PushNotificationImplementation(PlayerState& playerState) : _playerState(playerState) {}

    bool HasPendingNotifications() const override { return !_notifications.empty(); }
    void Send(PushNotification notification) override { _notifications.push_back(std::move(notification)); }
    /// Sends each one to every token of the player, and removes the tokens that are rejected.
    void ProcessNotifications(IPushNotificationService& service);

private:
    [[nodiscard]] IPushTokenStorage& TokensStorage() const;

    PlayerState& _playerState;
    std::vector<PushNotification> _notifications;
};

}  // namespace Korvath::Backend
