/*
 * Brings a player's experiment groups in line with the catalog and reports what changed. The
 * update compares the held state with the experiments acting now, passes one event for each
 * difference, and then sends the analytics. The state itself changes in `Play`, so live updates
 * and replays take the same path.
 */
#include "backend/model/player/experiments.h"

#include <unordered_set>

#include "backend/model/records/analytics.h"

namespace Korvath::Backend {
namespace {

std::string ToTallyoGroupName(const ExperimentId& id, ExperimentGroup group) {
    return id.Value() + ":" + ToString(group);
}

void ReportChanges(IAnalytics& analytics, const char* action, const std::vector<PlayerExperimentEntry>& entries) {
    for (const auto& [id, group] : entries) {
        analytics.TrackPlayerEvent("server/ab_group")
            .Properties()
            .Set("action", action)
            .Set("ab_group", ToTallyoGroupName(id, group));
    }
}

void ReportGroups(IAnalytics& analytics, const ExperimentsSnapshot& state) {
    std::vector<std::string> names;
    for (const auto& [id, group] : state.Experiments) {
        names.push_back(ToTallyoGroupName(id, group));
    }
    // A player in no group is reported as the text "null", not as an empty list.
    analytics.AttachProperties().Properties().Set("$abGroup", names.empty() ? AnalyticsValue("null") : names);
}

}  // namespace

Experiments Experiments::Empty(IOperationContext& context, const EventPath& parentPath) {
    return Restore(context, parentPath, {});
}

Experiments Experiments::Restore(IOperationContext& context, const EventPath& parentPath,
                                 const ExperimentsSnapshot& snapshot) {
    return {context, parentPath, snapshot};
}

void Experiments::UpdateExperimentsFrom(const ICatalog& catalog, IAnalytics& analytics, bool isNewPlayer) {
    const DateTimeOffset now{Context().CreatedAt()};
    std::unordered_set<ExperimentId> acting;
    std::vector<PlayerExperimentEntry> enrolled;
    for (const auto& experiment : catalog.Experiments()) {
        if (!experiment.IsActingAt(now)) {
            continue;
        }
        // Noted even if the player may not join, so that someone enrolled earlier stays in an
        // experiment that now admits new players only.
        acting.insert(experiment.ExperimentId);
        // A player who is already enrolled keeps the group; it is not resolved again.
        if (!_state.Experiments.Contains(experiment.ExperimentId) && (isNewPlayer || !experiment.NewPlayersOnly)) {
            enrolled.push_back({experiment.ExperimentId, experiment.ResolveGroup()});
        }
    }
    std::vector<PlayerExperimentEntry> ended;
    // The ended entries are gathered first, because passing their events removes them from the map
    // that this loop walks. An experiment that is gone from the catalog ends as well.
    for (const auto& [id, group] : _state.Experiments) {
        if (!acting.contains(id)) {
            ended.push_back({id, group});
        }
    }
    // Without a change nothing is passed or reported, not even the list of groups.
    if (enrolled.empty() && ended.empty()) {
        return;
    }

    for (const auto& [id, group] : enrolled) {
        // The event carries the resolved group, so a replay does not resolve it anew.
        Pass(ExperimentGroupResolved{id, group});
    }
    for (const auto& entry : ended) {
        Pass(ExperimentEnded{entry.ExperimentId});
    }
    ReportChanges(analytics, "enroll", enrolled);
    ReportChanges(analytics, "leave", ended);
    // Has to follow the events, since it reads the state that they leave behind.
    ReportGroups(analytics, _state);
}

Option<ExperimentGroup> Experiments::GetExperimentGroup(const ExperimentId& id) const {
    return _state.GetExperimentGroup(id);
}

void Experiments::Play(const IEvent& event) {
    if (const auto* resolved = std::get_if<ExperimentGroupResolved>(&event)) {
        _state.Experiments.Add(resolved->ExperimentId, resolved->Group);
    } else if (const auto* ended = std::get_if<ExperimentEnded>(&event)) {
        _state.Experiments.Remove(ended->ExperimentId);
    } else {
        ThrowUnexpectedEventType(event);
    }
}

}  // namespace Korvath::Backend
