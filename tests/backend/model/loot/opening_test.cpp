/*
 * Scripts the random rolls of a loot box opening and checks what each script yields. Open builds a
 * box with one group, feeds the rolls in through Dice and lets ResolverOfA decide about A. Because
 * the rolls must be used up exactly, a script also fixes how many draws the strategy makes.
 */
#include "backend/model/loot/opening.h"

#include <deque>

#include <gtest/gtest.h>

namespace Korvath::Backend {
namespace {

using enum LootBoxThingDecision;
using Blank = LootBoxOpeningResultBlank;
using Items = std::vector<ItemBlueprintId>;

const ItemBlueprintId A("a");
const ItemBlueprintId B("b");
const Currency Gold("gold");

struct Dice : IRandom {
    std::deque<int> Rolls;

    int Next(int from, int to) override {
        const int roll = Rolls.at(0);
        Rolls.pop_front();
        EXPECT_TRUE(from <= roll && roll < to) << roll;
        return roll;
    }
};

struct ResolverOfA : DefaultLootBoxResolver {
    LootBoxThingDecision Decision = Grant;

    LootBoxThingDecision Resolve(const ItemBlueprintId& id, const ReadonlyBundle&) override {
        return id == A ? Decision : Grant;
    }
};

/// Opens one group with exactly these rolls.
Blank Open(int volume, std::vector<LootBoxGroup::Entry> entries, std::deque<int> rolls,
           LootBoxThingDecision aboutA = Grant) {
    Dice dice;
    dice.Rolls = std::move(rolls);
    ResolverOfA resolver;
    resolver.Decision = aboutA;
    const LootBox box{.Id = LootBoxId("box"), .Groups = {{LootBoxGroupId("group"), volume, std::move(entries)}}};
    const auto blank = LootBoxDefaultOpenStrategy(dice).CreateBlank(box, resolver);
    EXPECT_TRUE(dice.Rolls.empty());
    return blank;
}

// Each entry is a thing, its weight and the volume it takes. A unit of weight spans 1000 rolls, so
// 0 to 999 picks A and 1000 to 3999 picks B.
const std::vector<LootBoxGroup::Entry> CheapAndDear{{LootBoxThingItem{A}, 1, 1}, {LootBoxThingItem{B}, 3, 2}};

TEST(LootBoxes, DrawByWeightAmongWhatTheVolumeAffords) {
    EXPECT_EQ(Open(3, CheapAndDear, {999, 3999}).Items, (Items{A, B}));
    // B takes 2 of the 3, so only A still fits. On the next line B does not fit into 1, and no
    // roll is made at all.
    EXPECT_EQ(Open(3, CheapAndDear, {1000, 999}).Items, (Items{B, A}));
    EXPECT_EQ(Open(1, {CheapAndDear[1]}, {}), Blank());
}

TEST(LootBoxes, DeclinedThingsLoseTheDrawOrLeaveIt) {
    // Refusing A uses up 1 of 2, so B no longer fits and A is refused again. With the volume kept,
    // A leaves the draw and the second 0 picks B.
    EXPECT_EQ(Open(2, CheapAndDear, {0, 0}, DeclineDecreaseVolume).Items, Items());
    EXPECT_EQ(Open(2, CheapAndDear, {0, 0}, DeclineKeepVolume).Items, Items{B});
    EXPECT_THROW(Open(2, CheapAndDear, {0}, LootBoxThingDecision{7}), ArgumentOutOfRangeException);
}

TEST(LootBoxes, AlwaysComeToAnEnd) {
    EXPECT_EQ(Open(5, {{LootBoxThingItem{A}, 0, 1}}, {}), Blank());
    // A thing of volume 0 would never fill its group; here it is drawn just twice from a volume of
    // 2.
    EXPECT_EQ(Open(2, {{LootBoxThingItem{A}, 1, 0}}, {0, 0}).Items, (Items{A, A}));
}

TEST(LootBoxes, AmountsAreRoundedToTheirStep) {
    // The second roll, if Max exceeds Min, is the amount, Max included. Rounding may pass Max, as
    // 15 becomes 20 by tens; step 0 leaves 7 alone.
    const struct {
        int Min, Max, Step;
        std::deque<int> Rolls;
        int Amount;
    } cases[] = {
        {5, 5, 10, {0}, 5},    {0, 15, 10, {0, 14}, 10}, {0, 15, 10, {0, 15}, 20}, {0, 9, 5, {0, 6}, 5},
        {0, 9, 5, {0, 7}, 10}, {0, 9, 0, {0, 7}, 7},     {10, 3, 0, {0}, 10},
    };
    for (const auto& [min, max, step, rolls, amount] : cases) {
        EXPECT_EQ(Open(1, {{LootBoxThingCustom{"key", min, max, step}}}, rolls).Customs.at(0).Quantity, amount);
    }
}

TEST(LootBoxes, MoneyAndCustomThingsAddUpWhileStacksStayApart) {
    const StackableItemId shard("shard");
    const auto blank = Open(7,
                            {{LootBoxThingCurrency{Gold, 100, 100}},
                             {LootBoxThingCustom{"Key"}},
                             {LootBoxThingCustom{"key"}},
                             {LootBoxThingStackableItem{shard}},
                             {LootBoxThingNothing{}}},
                            {0, 0, 1000, 2000, 3000, 3000, 4000});

    EXPECT_EQ(blank, (Blank{{}, {{shard, 1}, {shard, 1}}, {{Gold, 200}}, {{"key", 2}}}));
    EXPECT_EQ((Blank{{A}, {}, {{Gold, 1}}, {{"KEY", 1}}}).Concat(blank),
              (Blank{{A}, blank.StackableItems, {{Gold, 201}}, {{"key", 3}}}));
}

}  // namespace
}  // namespace Korvath::Backend
