#pragma once

#include <any>
#include <memory>

#include "backend/common/random.h"
#include "backend/model/loot/loot_box.h"

namespace Korvath::Backend {

/// What a resolver says about a drawn thing.
enum class LootBoxThingDecision {
    /// The draw is lost: its cost is charged.
    DeclineDecreaseVolume,
    /// The entry leaves the rest of this group's draws, and costs nothing.
    DeclineKeepVolume,
    Grant,
};

/// Lets the game decline things during an opening.
class ILootBoxOpenResolver {
public:
    virtual ~ILootBoxOpenResolver() = default;

    virtual LootBoxThingDecision Resolve(const Currency& currency, const ReadonlyBundle& attributes) = 0;
    virtual LootBoxThingDecision Resolve(const ItemBlueprintId& id, const ReadonlyBundle& attributes) = 0;
    virtual LootBoxThingDecision Resolve(const StackableItemId& id, const ReadonlyBundle& attributes) = 0;
    virtual LootBoxThingDecision Resolve(const std::string& customThing, const ReadonlyBundle& attributes) = 0;
};

/// Grants everything.
class DefaultLootBoxResolver : public ILootBoxOpenResolver {
public:
    [[nodiscard]] static ILootBoxOpenResolver& Instance();

    LootBoxThingDecision Resolve(const Currency&, const ReadonlyBundle&) override { return Grant; }
    LootBoxThingDecision Resolve(const ItemBlueprintId&, const ReadonlyBundle&) override { return Grant; }
    LootBoxThingDecision Resolve(const StackableItemId&, const ReadonlyBundle&) override { return Grant; }
    LootBoxThingDecision Resolve(const std::string&, const ReadonlyBundle&) override { return Grant; }

protected:
    using enum LootBoxThingDecision;
};

/// What an opening will grant.
struct LootBoxOpeningResultBlank {
    struct Custom {
        std::string Name;
        int Quantity = 0;

        bool operator==(const Custom&) const = default;
    };

    /// One for each item to make.
    std::vector<ItemBlueprintId> Items{};
    std::vector<StackableItemAmount> StackableItems{};
    std::vector<Backend::Money> Money{};
    std::vector<Custom> Customs{};

    /// Sums money by currency and custom things by lower-cased name; items and stacks follow one another.
    [[nodiscard]] LootBoxOpeningResultBlank Concat(const LootBoxOpeningResultBlank& other) const;
    bool operator==(const LootBoxOpeningResultBlank&) const = default;
};

class ILootBoxOpenStrategy {
public:
    virtual ~ILootBoxOpenStrategy() = default;
    [[nodiscard]] virtual LootBoxOpeningResultBlank CreateBlank(const LootBox& lootBox,
                                                                ILootBoxOpenResolver& resolver) const = 0;
};

/// Draws from each group by weight until nothing that can be drawn fits the rest of its volume.
class LootBoxDefaultOpenStrategy final : public ILootBoxOpenStrategy {
public:
    static constexpr int Scale = 1000;

    explicit LootBoxDefaultOpenStrategy(IRandom& random) : _rnd(random) {}

    LootBoxOpeningResultBlank CreateBlank(const LootBox& lootBox, ILootBoxOpenResolver& resolver) const override;

private:
    IRandom& _rnd;
};

namespace LootBoxOpenStrategy {
/// Draws from the shared random source.
[[nodiscard]] const ILootBoxOpenStrategy& Default();
}  // namespace LootBoxOpenStrategy

class IItem;

/// Whatever the hooks of the inventory hand back.
using Things = std::vector<std::any>;

/// What an opening granted.
struct LootBoxOpeningResult {
    std::vector<std::shared_ptr<IItem>> Items;
    std::vector<StackableItemAmount> StackableItems;
    std::vector<Backend::Money> Money;
    Backend::Things Things;

    /// Sums money by currency; the rest follow one another.
    [[nodiscard]] LootBoxOpeningResult Concat(const LootBoxOpeningResult& other) const;
};

}  // namespace Korvath::Backend
