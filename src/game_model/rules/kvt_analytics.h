/*
 * Declares an analytics decorator that can stand wherever the backend's analytics interface is
 * expected, adding a shared event id and two game events of its own.
 */
#pragma once

#include "backend/model/player/wallet.h"
#include "backend/model/records/analytics.h"
#include "platform/enum_names.h"

namespace Korvath::GameModel {

// The enumerator names are sent as text through NameOf, so renaming one changes the recorded data.
KORVATH_ENUM(ResourceMovement, income, outcome);

/// The game's analytics events. All events of one instance share an id. The two it is made over must outlive it.
class KvtAnalytics final : public Backend::IAnalytics {
public:
    KvtAnalytics(Backend::IAnalytics& systemAnalytics, const Backend::IWallet& wallet,
                 const Backend::Option<std::string>& eventId = Backend::None);

    // Forwards unchanged: what is attached here gets no event id.
    Backend::IAnalyticsAction& AttachProperties() override { return _systemAnalytics.AttachProperties(); }
    Backend::IAnalyticsAction& TrackPlayerEvent(std::string_view name) override;
    Backend::IAnalyticsAction& TrackEvent(std::string_view name) override;

    void TrackLevelUp(int level);
    void TrackResourceMovement(const std::string& resourceType, const std::string& resource, int amount,
                               ResourceMovement movement, const std::string& transactionType,
                               const std::string& transaction, const std::string& transactionId);

private:
    // Returns the action it was given, so calls can be chained on it.
    Backend::IAnalyticsAction& WithEventId(Backend::IAnalyticsAction& action) const;

    Backend::IAnalytics& _systemAnalytics;
    const Backend::IWallet& _wallet;
    // Set once at construction, by the caller or as a new GUID.
    std::string _eventId;
};

}  // namespace Korvath::GameModel
