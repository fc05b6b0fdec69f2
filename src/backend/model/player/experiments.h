/*
 * Models a player's part in experiments as an entity driven by events, behind an interface that
 * only reads. Reads are answered from a held snapshot, which is loaded on construction and
 * afterwards changed by events.
 */
#pragma once

#include "backend/model/events/events_player.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

class IAnalytics;

// The order of the fields matters, as entries are filled and unpacked by position.
struct PlayerExperimentEntry {
    Backend::ExperimentId ExperimentId;
    Backend::ExperimentGroup ExperimentGroup;
};

/// The experiments that a player takes part in.
class IExperiments {
public:
    virtual ~IExperiments() = default;

    [[nodiscard]] virtual Option<ExperimentGroup> GetExperimentGroup(const ExperimentId& id) const = 0;
    [[nodiscard]] virtual ExperimentsSnapshot CreateSnapshot() const = 0;
};

class Experiments final : public IEventsPlayerEntity<ExperimentsSnapshot>, public IExperiments {
public:
    static constexpr std::string_view ExperimentsPath = "experiments";

    [[nodiscard]] static Experiments Empty(IOperationContext& context, const EventPath& parentPath);
    [[nodiscard]] static Experiments Restore(IOperationContext& context, const EventPath& parentPath,
                                             const ExperimentsSnapshot& snapshot);

    /// Enrols the player in the acting experiments that admit them, leaves the others, and reports the changes.
    void UpdateExperimentsFrom(const ICatalog& catalog, IAnalytics& analytics, bool isNewPlayer);

    Option<ExperimentGroup> GetExperimentGroup(const ExperimentId& id) const override;
    // Returns a copy, so later events do not alter a snapshot already taken.
    ExperimentsSnapshot CreateSnapshot() const override { return _state; }
    void Play(const IEvent& event) override;

private:
    // Private, so that callers go through `Empty` or `Restore`. Takes the snapshot as it is,
    // without passing events.
    Experiments(IOperationContext& context, const EventPath& parentPath, ExperimentsSnapshot snapshot)
        : IEventsPlayerEntity(context, parentPath, ExperimentsPath), _state(std::move(snapshot)) {}

    // Changed only in `Play`, so that replaying the events leads to the same state.
    ExperimentsSnapshot _state;
};

using ExperimentsEventsPlayer = ReplayOnly<Experiments>;

}  // namespace Korvath::Backend
