/*
 * Wraps the system analytics so that the events tracked here carry a common event_id. Each event
 * is first created by the wrapped service, then stamped by WithEventId and returned for the caller
 * to add properties. The wallet is only read, to record balances beside a resource movement.
 */
#include "game_model/rules/kvt_analytics.h"

#include "game_model/catalog/blueprints.h"
#include "platform/guid.h"

namespace Korvath::GameModel {

using namespace Backend;

KvtAnalytics::KvtAnalytics(IAnalytics& systemAnalytics, const IWallet& wallet, const Option<std::string>& eventId)
    : _systemAnalytics(systemAnalytics),
      _wallet(wallet),
      _eventId(eventId.GetOr([] { return Guid::NewGuid().ToDigits(); })) {}

IAnalyticsAction& KvtAnalytics::TrackPlayerEvent(std::string_view name) {
    return WithEventId(_systemAnalytics.TrackPlayerEvent(name));
}

IAnalyticsAction& KvtAnalytics::TrackEvent(std::string_view name) {
    return WithEventId(_systemAnalytics.TrackEvent(name));
}

IAnalyticsAction& KvtAnalytics::WithEventId(IAnalyticsAction& action) const {
    action.Properties().Set("event_id", _eventId);
    return action;
}

void KvtAnalytics::TrackLevelUp(int level) {
    TrackPlayerEvent("level_up").Properties().Set("new_level", level);
    // Sets the level on the attached properties as well as on the event. This path bypasses
    // WithEventId, so it adds no event_id.
    AttachProperties().Properties().Set("$level", level);
}

void KvtAnalytics::TrackResourceMovement(const std::string& resourceType, const std::string& resource, int amount,
                                         ResourceMovement movement, const std::string& transactionType,
                                         const std::string& transaction, const std::string& transactionId) {
    // The balances are those at the moment of the call, so calling before or after the movement
    // decides which are recorded. If 100 silver is granted to a balance of 500 and then tracked,
    // silver_context is 600 and resource_amount 100.
    TrackPlayerEvent("resource_movement")
        .Properties()
        .Set("silver_context", _wallet[KvtCurrency::Silver()])
        .Set("iridium_context", _wallet[KvtCurrency::Iridium()])
        .Set("hard_context", _wallet[KvtCurrency::Gold()])
        .Set("resource_type", resourceType)
        .Set("resource", resource)
        .Set("resource_amount", amount)
        .Set("movement", NameOf(movement))
        .Set("transaction_type", transactionType)
        .Set("transaction", transaction)
        .Set("transaction_id", transactionId);
}

}  // namespace Korvath::GameModel
