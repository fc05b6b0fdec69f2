/*
 * Opens loot boxes by weighted random draws and merges the results. `CreateBlank` runs one
 * `Opening`, which draws entries from each group, offers them to the resolver and pays their costs
 * out of the group's volume. What is granted gathers in a blank: currencies and custom rewards are
 * summed by key, while items and stackable items are appended as they come. Both `Concat` methods
 * treat money and items the same way.
 */
#include "backend/model/loot/opening.h"

#include "platform/immortal.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

using Blank = LootBoxOpeningResultBlank;

// The two vectors must be different ones, as a vector may not insert a range of itself.
template <typename T>
void Append(std::vector<T>& to, const std::vector<T>& values) {
    to.insert(to.end(), values.begin(), values.end());
}

/// Adds a record of a key and an amount to the one with the same key, or else to the end.
template <typename T, typename Key>
void AddUp(std::vector<T>& totals, T value, Key T::* key, int T::* amount) {
    // The first record of a key keeps its place and grows: 5 and then 7 of one currency leave a
    // single record of 12. The sum is formed in 64 bits, so it cannot overflow before
    // `CheckedAmount` sees it.
    if (const auto total = std::ranges::find(totals, value.*key, key); total != totals.end()) {
        (*total).*amount = CheckedAmount(std::int64_t{(*total).*amount} + value.*amount);
    } else {
        totals.push_back(std::move(value));
    }
}

void Add(std::vector<Money>& totals, const Money& money) {
    AddUp(totals, money, &Money::Currency, &Money::Amount);
}

void Add(std::vector<Blank::Custom>& totals, const Blank::Custom& custom) {
    // Lower-casing the name makes "Gem" and "gem" one reward. The resolver, in contrast, is asked
    // with the name as the catalog writes it.
    AddUp(totals, {Text::ToLower(custom.Name), custom.Quantity}, &Blank::Custom::Name, &Blank::Custom::Quantity);
}

// Starts from an empty list and adds every record again, so duplicates within either input are
// merged too. The order is that of first appearance.
template <typename T>
std::vector<T> Sum(std::vector<T> first, const std::vector<T>& second) {
    Append(first, second);
    std::vector<T> totals;
    for (const auto& value : first) {
        Add(totals, value);
    }
    return totals;
}

/// One opening of one box.
class Opening {
public:
    Opening(IRandom& random, ILootBoxOpenResolver& resolver) : _random(random), _resolver(resolver) {}

    // Callable only on a temporary, because it moves the result out and leaves nothing for a
    // second box.
    Blank Open(const LootBox& lootBox) && {
        for (const auto& group : lootBox.Groups) {
            OpenGroup(group);
        }
        return std::move(_blank);
    }

private:
    using Entry = LootBoxGroup::Entry;
    using enum LootBoxThingDecision;

    // With a volume of 5 and entries costing 3 and 2, granting the first leaves 2; the entry
    // costing 3 no longer fits, so the other is drawn and the volume is used up. The candidates
    // point into the group, which must not change meanwhile.
    void OpenGroup(const LootBoxGroup& group) {
        std::vector<const Entry*> candidates;
        for (const auto& entry : group.Entries) {
            candidates.push_back(&entry);
        }
        for (int volume = group.Volume; volume >= 1;) {
            // The volume never grows, so an entry that is too dear now can be dropped for good.
            std::erase_if(candidates, [&](const Entry* entry) { return entry->Cost > volume; });
            const auto* drawn = Draw(candidates);
            if (!drawn) {
                return;
            }
            const auto decision = Offer(drawn->Thing);
            if (decision == DeclineKeepVolume) {
                // The volume stays as it was, so the loop comes to an end only because the
                // candidates shrink. Entries equal to the refused one go with it.
                std::erase_if(candidates, [&](const Entry* entry) { return *entry == *drawn; });
            } else if (decision == Grant || decision == DeclineDecreaseVolume) {
                // A free entry would be drawn for ever.
                volume -= std::max(drawn->Cost, 1);
            } else {
                const auto text = "Unexpected decision: " + std::to_string(static_cast<int>(decision));
                throw ArgumentOutOfRangeException(text, text);
            }
        }
    }

    /// Null when no candidate has any weight.
    const Entry* Draw(const std::vector<const Entry*>& candidates) {
        const auto scaled = [](const Entry* entry) {
            return std::int64_t{std::max(entry->Weight, 0)} * LootBoxDefaultOpenStrategy::Scale;
        };
        int total = 0;
        for (const auto* entry : candidates) {
            // The total has to fit an int, since that is what the random source takes as its
            // bound. Negative weights count as zero.
            total = CheckedAmount(total + scaled(entry));
        }
        if (total == 0) {
            return nullptr;
        }
        // The clamp keeps the number below the total, so the search always finds an entry and its
        // result can be dereferenced. With scaled weights of 20 and 30, a draw of 25 falls to 5 at
        // the first entry and to -25 at the second, which wins. An entry without weight never
        // turns the rest negative.
        std::int64_t rest = std::clamp(_random.Next(0, total), 0, total - 1);
        return *std::ranges::find_if(candidates, [&](const Entry* entry) { return (rest -= scaled(entry)) < 0; });
    }

    /// Asks the resolver, and takes the thing if it may.
    LootBoxThingDecision Offer(const ILootBoxThing& drawn) {
        const auto ask = [&](const auto& thing, const auto& key) {
            const auto decision = _resolver.Resolve(key, thing.Attributes);
            if (decision == Grant) {
                Take(thing);
            }
            return decision;
        };
        // Nothing is granted without asking the resolver, so drawing it still uses up volume. The
        // other kinds are asked about by their currency, name or item id.
        return std::visit(Overloaded{
                              [](const LootBoxThingNothing&) { return Grant; },
                              [&](const LootBoxThingCurrency& thing) { return ask(thing, thing.Currency); },
                              [&](const LootBoxThingCustom& thing) { return ask(thing, thing.Name); },
                              [&](const auto& thing) { return ask(thing, thing.ItemId); },
                          },
                          drawn);
    }

    void Take(const LootBoxThingCurrency& thing) {
        Add(_blank.Money, {thing.Currency, DrawAmount(thing.MinAmount, thing.MaxAmount, thing.Step)});
    }
    void Take(const LootBoxThingItem& thing) {
        // Each unit becomes an entry of its own. The count is held at zero or above because a
        // negative one would turn into a huge unsigned number.
        _blank.Items.insert(_blank.Items.end(), std::max(DrawQuantity(thing), 0), thing.ItemId);
    }
    void Take(const LootBoxThingStackableItem& thing) {
        _blank.StackableItems.emplace_back(thing.ItemId, DrawQuantity(thing));
    }
    void Take(const LootBoxThingCustom& thing) { Add(_blank.Customs, {thing.Name, DrawQuantity(thing)}); }

    int DrawQuantity(const auto& thing) { return DrawAmount(thing.MinQuantity, thing.MaxQuantity, thing.Step); }

    /// Rounding to the step may pass the maximum.
    int DrawAmount(int min, int max, int step) {
        // A fixed amount uses no random number and is not rounded to the step.
        if (max <= min) {
            return min;
        }
        // One is added so that the maximum itself can be drawn, except at the largest int, where
        // the addition would overflow.
        const int amount = _random.Next(min, max == std::numeric_limits<int>::max() ? max : max + 1);
        if (step <= 1) {
            return amount;
        }
        // Rounds to the nearest multiple, upwards from half a step: with a step of 10, 14 gives 10
        // and 15 gives 20. Half of an odd step is cut down, so with a step of 5, 12 already gives
        // 15. The result may also fall below the minimum, as 11 gives 10.
        const std::int64_t steps = amount / step + (amount % step >= step / 2 ? 1 : 0);
        return CheckedAmount(steps * step);
    }

    IRandom& _random;
    ILootBoxOpenResolver& _resolver;
    Blank _blank;
};

}  // namespace

ILootBoxOpenResolver& DefaultLootBoxResolver::Instance() {
    static Immortal<DefaultLootBoxResolver> instance;
    return *instance;
}

Blank Blank::Concat(const Blank& other) const {
    Blank both{Items, StackableItems, Sum(Money, other.Money), Sum(Customs, other.Customs)};
    Append(both.Items, other.Items);
    Append(both.StackableItems, other.StackableItems);
    return both;
}

Blank LootBoxDefaultOpenStrategy::CreateBlank(const LootBox& lootBox, ILootBoxOpenResolver& resolver) const {
    // The temporary `Opening` only refers to the random source and the resolver, and both are
    // needed no longer than this call.
    return Opening(_rnd, resolver).Open(lootBox);
}

const ILootBoxOpenStrategy& LootBoxOpenStrategy::Default() {
    static const Immortal<LootBoxDefaultOpenStrategy> strategy(SystemRandom::Instance());
    return *strategy;
}

LootBoxOpeningResult LootBoxOpeningResult::Concat(const LootBoxOpeningResult& other) const {
    // The things are joined without summing, this result's first, so each record survives.
    LootBoxOpeningResult both{Items, StackableItems, Sum(Money, other.Money), Things};
    Append(both.Items, other.Items);
    Append(both.StackableItems, other.StackableItems);
    Append(both.Things, other.Things);
    return both;
}

}  // namespace Korvath::Backend
