/*
 * Turns snapshots into text made of Name=value pairs, and answers lookups and totals over their
 * contents. Lists and maps are joined with commas, without brackets or escaping, so the text suits
 * reading but can't be split back reliably.
 */
#include "backend/model/player/snapshots.h"

#include <algorithm>

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend {
namespace {

template <typename Range>
std::string ListText(const Range& values) {
    return Text::Join(values, ",", [](const auto& value) { return TextOf(value); });
}

// Two entries with the texts a, 1 and b, 2 give "a=1,b=2".
template <typename Map>
std::string MapText(const Map& map) {
    return Text::Join(map, ",", [](const auto& entry) { return TextOf(entry.first) + "=" + TextOf(entry.second); });
}

}  // namespace

std::string ItemSnapshot::ToString() const {
    return fmt::format("Id={},BlueprintId={},CreatedAt={},Attributes={}", Id.ToString(), BlueprintId.ToString(),
                       CreatedAt.ToString(), Attributes.ToString());
}

std::string InventorySnapshot::ToString() const {
    return fmt::format("LastRegisteredItemId={},Items={},StackableItems={}", LastRegisteredItemId.ToString(),
                       ListText(Items), ListText(StackableItems));
}

// Adds up in 64 bits, so that several large int amounts can't overflow before CheckedAmount sees
// the total. Entries of 5 and 7 in this currency and 3 in another give 12, and no matching entry
// gives 0.
int WalletSnapshot::GetAmountOf(const Currency& currency) const {
    std::int64_t total = 0;
    for (const auto& [key, amount] : Money) {
        total += key.Currency == currency ? amount : 0;
    }
    return CheckedAmount(total);
}

std::string WalletSnapshot::ToString() const {
    return "Money=" + MapText(Money);
}

// Leaves out the locale and the last login. Two profiles that differ only in these give the same
// text, although they compare as unequal.
std::string ProfileSnapshot::ToString() const {
    return fmt::format("Name={},RegisteredAt={},LastUsedCatalog={},Attributes={}", Name, RegisteredAt.ToString(),
                       LastUsedCatalog.ToString(), Attributes.ToString());
}

Option<ExperimentGroup> ExperimentsSnapshot::GetExperimentGroup(const ExperimentId& id) const {
    return GetOptional(Experiments, id);
}

std::string ExperimentsSnapshot::ToString() const {
    return "Experiments=" + MapText(Experiments);
}

std::string ScheduledTask::ToString() const {
    return fmt::format("Id={},Parameters={},CreatedAt={},ExecuteAt={},ExecuteInBackground={}", Id.Value(),
                       Parameters.ToString(), CreatedAt.ToString(), ExecuteAt.ToString(), TextOf(ExecuteInBackground));
}

// Scans from the front and returns a copy of the first match.
Option<ScheduledTask> ScheduleSnapshot::FindById(const TaskId& id) const {
    const auto found = std::ranges::find(Tasks, id, &ScheduledTask::Id);
    return found != Tasks.end() ? Some(*found) : None;
}

std::string ScheduleSnapshot::ToString() const {
    return "Tasks=" + ListText(Tasks);
}

std::string PushTokenStorageSnapshot::ToString() const {
    return "Tokens=" + ListText(Tokens);
}

}  // namespace Korvath::Backend
