/*
 * Validates the rules of an experiment, tells whether it runs at a given moment and draws a group
 * by weight. The constructor and the draw share one scaled total, so weights that pass
 * construction also suit the draw.
 */
#include "backend/model/records/experiment_description.h"

#include <unordered_set>

#include <fmt/core.h>

#include "backend/common/random.h"
#include "backend/model/money/money.h"

namespace Korvath::Backend {
namespace {

int TotalWeight(const std::vector<ExperimentRule>& rules) {
    int total = 0;
    for (const auto& rule : rules) {
        // Computed in 64 bits so the check sees the true sum. Weights adding up to 21474836 scale
        // to 2147483600 and fit an `int`; one more does not.
        total = CheckedAmount(total + std::int64_t{rule.Weight} * ExperimentDescription::Scale);
    }
    return total;
}

}  // namespace

ExperimentRule::ExperimentRule(ExperimentGroup group, int weight) : Group(group), Weight(weight) {
    Ensure::That(group != ExperimentGroup::None, "group", "Experiment group in rule can't be none.");
    Ensure::That(weight > 0, "weight", "Weight in experiment rule should be greater then zero.");
}

ExperimentDescription::ExperimentDescription(Backend::ExperimentId experimentId, std::vector<ExperimentRule> rules,
                                             bool newPlayersOnly, Option<DateTimeOffset> startsAt,
                                             Option<DateTimeOffset> endsAt)
    : ExperimentId(std::move(experimentId)),
      Rules(std::move(rules)),
      NewPlayersOnly(newPlayersOnly),
      StartsAt(startsAt),
      EndsAt(endsAt) {
    std::unordered_set<ExperimentGroup> groups;
    for (const auto& rule : Rules) {
        if (!groups.insert(rule.Group).second) {
            throw OrvaneException(
                fmt::format("Duplicated groups specified in experiment rules set (group={})", ToString(rule.Group)));
        }
    }
    // Called for its overflow check alone; the sum is dropped.
    TotalWeight(Rules);
}

bool ExperimentDescription::IsActingAt(DateTimeOffset now) const {
    // A missing bound is replaced by `now`, which makes its comparison true and leaves that side
    // open.
    return StartsAt.GetOrElse(now) <= now && now <= EndsAt.GetOrElse(now);
}

ExperimentGroup ExperimentDescription::ResolveGroup(const std::function<int()>& roll) const {
    // With weights 1 and 3 the total is 400: a roll of 99 drops to -1 at the first rule, while 100
    // drops to 0 there and to -300 at the second.
    std::int64_t rest = roll ? roll() : SystemRandom::Instance().Next(0, TotalWeight(Rules));
    for (const auto& rule : Rules) {
        rest -= std::int64_t{rule.Weight} * Scale;
        if (rest < 0) {
            return rule.Group;
        }
    }
    // Reached without rules, or when a supplied `roll` is at or above the total; the last group
    // then takes it.
    return Rules.empty() ? ExperimentGroup::None : Rules.back().Group;
}

// Equal start and end are accepted.
DateRange::DateRange(DateTime start, DateTime end) : Start(start), End(end) {
    Ensure::That(start <= end, "The start of a date range can't be after its end.");
}

std::string DateRange::ToString() const {
    constexpr std::string_view Pattern = "yyyyMMdd HH:mm:ss";
    return fmt::format("DateRange: [{}, {})", Start.ToString(Pattern), End.ToString(Pattern));
}

}  // namespace Korvath::Backend
