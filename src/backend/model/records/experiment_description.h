#pragma once

#include <functional>
#include <vector>

#include "backend/common/option.h"
#include "backend/model/ids/ids.h"

namespace Korvath::Backend {

/// A group of an experiment and its share of the players.
struct ExperimentRule {
    /// Refuses the group `None` and a weight below 1.
    ExperimentRule(ExperimentGroup group, int weight);

    ExperimentGroup Group;
    int Weight;

    bool operator==(const ExperimentRule&) const = default;
};

/// An A/B experiment of the catalog.
struct ExperimentDescription {
    static constexpr int Scale = 100;

    /// Refuses two rules for one group, and weights whose scaled sum does not fit an `int`.
    ExperimentDescription(Backend::ExperimentId experimentId, std::vector<ExperimentRule> rules, bool newPlayersOnly,
                          Option<DateTimeOffset> startsAt, Option<DateTimeOffset> endsAt);

    Backend::ExperimentId ExperimentId;
    std::vector<ExperimentRule> Rules;
    bool NewPlayersOnly;
    Option<DateTimeOffset> StartsAt;
    Option<DateTimeOffset> EndsAt;

    /// Both ends count as inside.
    [[nodiscard]] bool IsActingAt(DateTimeOffset now) const;
    /// Draws a group by weight. `roll` replaces the random draw, at `Scale` to a unit of weight.
    [[nodiscard]] ExperimentGroup ResolveGroup(const std::function<int()>& roll = {}) const;

    bool operator==(const ExperimentDescription&) const = default;
};

struct DateRange {
    /// Throws `InvalidOperationException` when the start is after the end.
    DateRange(DateTime start, DateTime end);

    DateTime Start;
    DateTime End;

    [[nodiscard]] std::string ToString() const;
    bool operator==(const DateRange&) const = default;
};

}  // namespace Korvath::Backend
