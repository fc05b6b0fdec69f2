/*
 * Keeps one process-wide table from source number to name, and ranks sources for spending. The
 * public constructor and the factories for the game's own sources add to the table, while lookups
 * read it and enter a number they are told to accept. A source holds its number and a view of a
 * name stored elsewhere, so copying one is cheap. One mutex guards the table; the ranking works on
 * its own list and does not touch it.
 */
#include "backend/model/money/currency_source.h"

#include <algorithm>
#include <mutex>

#include <fmt/core.h>

#include "platform/immortal.h"
#include "platform/ordered_map.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

/// Entries are never removed, so a source can view its name.
struct Registry {
    Registry() {
        // The built-in sources are constants that do not run the registering constructor, so they
        // are entered here, and their numbers 0 to 5 count as taken.
        for (const auto source : {CurrencySource::Unknown, CurrencySource::Store, CurrencySource::Gift,
                                  CurrencySource::Farm, CurrencySource::LootBox, CurrencySource::AdminPanel}) {
            Names.Add(source.Value(), std::string(source.Name()));
        }
    }

    std::mutex Mutex;
    OrderedMap<int, std::string> Names;
};

Registry& Sources() {
    static Immortal<Registry> registry;
    return *registry;
}

}  // namespace

CurrencySource::CurrencySource(int value, std::string name) : _value(value) {
    const std::scoped_lock lock(Sources().Mutex);
    Sources().Names.Add(value, std::move(name));
    // Views the stored copy, since the argument ends with this constructor.
    _name = Sources().Names.At(value);
}

CurrencySource CurrencySource::UserCurrencySource(int value, std::string_view name) {
    Ensure::That(value > 0, "value", "Currency source value should be positive integer value.");
    // The sum is made in 64 bits, so a value near the largest `int` throws instead of overflowing.
    // A value of 7 becomes 107.
    return {CheckedAmount(std::int64_t{value} + UserCurrencySourceOffset),
            Text::ToLower(Ensure::NotBlank(name, "name"))};
}

// Registers on every call, so a second call with the same value throws. From "gold" to "gem" the
// name is "gold_to_gem".
CurrencySource CurrencySource::UserCurrencyConversion(int value, const Currency& from, const Currency& to) {
    return UserCurrencySource(value, from.Name() + "_to_" + to.Name());
}

Option<CurrencySource> CurrencySource::TryGetValueOf(int value) {
    const std::scoped_lock lock(Sources().Mutex);
    const auto* name = Sources().Names.Find(value);
    // The private constructor neither locks nor registers; the public one would lock this
    // non-recursive mutex a second time.
    return name ? Some(CurrencySource(*name, value)) : None;
}

CurrencySource CurrencySource::GetOrRegister(int value) {
    const std::scoped_lock lock(Sources().Mutex);
    // A known number keeps its name. An unknown one is taken from here on, so registering it later
    // throws.
    Sources().Names.TryAdd(value, std::string(Unknown.Name()));
    return {Sources().Names.At(value), value};
}

std::vector<CurrencySource> CurrencySource::All() {
    const std::scoped_lock lock(Sources().Mutex);
    std::vector<CurrencySource> all;
    for (const auto& [value, name] : Sources().Names) {
        all.push_back({name, value});
    }
    return all;
}

std::string CurrencySource::ToString() const {
    return fmt::format("{}({})", _name, _value);
}

const CurrencySourcePriority& CurrencySourcePriority::Default() {
    static const Immortal<CurrencySourcePriority> priority(
        Create({CurrencySource::Store, CurrencySource::Gift, CurrencySource::LootBox, CurrencySource::Farm,
                CurrencySource::AdminPanel}));
    return *priority;
}

CurrencySourcePriority CurrencySourcePriority::Create(std::vector<CurrencySource> sources) {
    CurrencySourcePriority priority;
    priority._ranked = std::move(sources);
    return priority;
}

int CurrencySourcePriority::GetPriorityOf(CurrencySource source) const {
    // Searching from the back finds the last listing: in {store, gift, store}, store gets 2 and
    // gift gets 1.
    const auto last = std::find(_ranked.rbegin(), _ranked.rend(), source);
    return last == _ranked.rend() ? std::numeric_limits<int>::max() : static_cast<int>(_ranked.rend() - last) - 1;
}

int CurrencySourcePriority::Compare(CurrencySource x, CurrencySource y) const {
    // Unranked sources tie on rank and fall back to their numbers, so 103 comes before 107.
    const auto order = std::pair(GetPriorityOf(x), x.Value()) <=> std::pair(GetPriorityOf(y), y.Value());
    return (order > 0) - (order < 0);
}

std::string CurrencyWithSource::ToString() const {
    return fmt::format("Source={},Currency={}", Source.ToString(), Currency.Name());
}

}  // namespace Korvath::Backend
