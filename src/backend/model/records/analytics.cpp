/*
 * Registers analytics actions in a list that owns them and returns each one for the caller to
 * fill.
 */
#include "backend/model/records/analytics.h"

namespace Korvath::Backend {

AnalyticsActionCustomProperties& AnalyticsActionCustomProperties::Set(const std::string& name, AnalyticsValue value) {
    _properties.Set(name, std::move(value));
    return *this;
}

IAnalyticsAction& AnalyticsImplementation::AttachProperties() {
    // Each action has its own heap allocation, so earlier references survive growth of the vector.
    return *_actions.emplace_back(std::make_unique<Backend::AttachProperties>(_playerId));
}

IAnalyticsAction& AnalyticsImplementation::Track(const Option<PlayerId>& playerId, std::string_view name) {
    return *_actions.emplace_back(
        std::make_unique<TrackAnalyticsEventAction>(playerId, Ensure::NotBlank(name, "name")));
}

}  // namespace Korvath::Backend
