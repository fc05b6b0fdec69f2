/*
 * Checks the algorithms that keep entity tables in order, against cases worked by hand and against
 * plain standard-library answers on random input. Sorting gives ordered ids, run finding and
 * merging turn a batch into row updates and adds, intersection narrows runs inside the storage of
 * the first one, and the table lookup turns ids into rows. The last tests cover the ids
 * themselves, an index with a generation in the low byte. The random generators have fixed seeds,
 * so a failing round can be repeated.
 */
#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "ecs/algorithms/radix.h"
#include "ecs/support/test_components.h"
#include "native_memory/slice_text.h"

namespace Korvath::Ecs::Samples {
namespace {

using Ints = std::vector<int>;

TEST(Merge, PlansEveryBatchEntryAsOneUpdateOrOneAdd) {
    // In the first case 20 is already a key, so batch entry 1 updates row 1. Entries 0, 2 and 3
    // (5, 25 and 40) are added and land in rows 0, 3 and 5 of the merged 5, 10, 20, 25, 30, 40.
    // Updated rows count in the old keys, added targets in the result. A second 7 in the batch is
    // an add, not another update, and 0x80000001 sorts behind 5 because ids compare unsigned.
    const struct {
        std::vector<Entity> Keys, Batch;
        Ints Updated, UpdatedSources, Added, AddedTargets;
    } cases[] = {
        {Ids({10, 20, 30}), Ids({5, 20, 25, 40}), {1}, {1}, {0, 2, 3}, {0, 3, 5}},
        {Ids({10, 20}), {}, {}, {}, {}, {}},
        {{}, Ids({4, 6, 8}), {}, {}, {0, 1, 2}, {0, 1, 2}},
        {Ids({7}), Ids({7, 7}), {0}, {0}, {1}, {1}},
        {Ids({5}), Ids({0x80000001}), {}, {}, {0}, {1}},
        {Ids({10, 20}), Ids({1, 2}), {}, {}, {0, 1}, {0, 1}},
        {Ids({10, 20}), Ids({30, 40}), {}, {}, {0, 1}, {2, 3}},
    };
    const NativeMemory::OwnedArena arena;
    for (const auto& [keys, batch, updated, updatedSources, added, addedTargets] : cases) {
        const Merge merge(keys, batch, arena);
        EXPECT_EQ(merge.Updated().ToArray(), updated);
        EXPECT_EQ(merge.UpdatedSources().ToArray(), updatedSources);
        EXPECT_EQ(merge.Added().ToArray(), added);
        EXPECT_EQ(merge.AddedTargets().ToArray(), addedTargets);
        // Updates overwrite rows in place, so only the adds lengthen the table.
        EXPECT_EQ(merge.ResultLength(), std::ssize(keys) + std::ssize(added));
        // An empty batch has nothing to plan and must not take arena memory.
        if (batch.empty()) {
            EXPECT_EQ(arena.Position(), NativeMemory::ArenaPosition{});
        }
        // Without this the next case would not start from the position that the empty batch is
        // compared with.
        arena.Clear();
    }
}

TEST(Merge, AppliesOnePlanToKeysFlagsRowsAndObjects) {
    const NativeMemory::OwnedArena arena;
    const auto batch = Ids({5, 20, 25, 40});
    Merge merge(Ids({10, 20, 30}), batch, arena);

    NativeMemory::OwnedVector<Entity> keys;
    keys.Append(Ids({10, 20, 30}));
    // The same plan serves each column of a table, so keys, flags and rows stay aligned as long as
    // the plan is applied to all of them.
    merge.Insert(keys, batch);
    EXPECT_EQ(keys.Slice().ToArray(), Ids({5, 10, 20, 25, 30, 40}));

    NativeMemory::OwnedVector<bool> flags;
    for (const bool flag : {false, true, false}) {
        flags.Push(flag);
    }
    // The one value fills the new rows 0, 3 and 5, while the old false, true, false move to rows
    // 1, 2 and 4.
    merge.Insert(flags, true);
    EXPECT_EQ(flags.Slice().ToArray(), (std::vector<bool>{true, false, true, true, false, true}));

    Ints rows{10, 20, 30};
    // Update copies matched entries only: source 1, the 120, goes to row 1. The 105, 125 and 140
    // belong to adds and are left out.
    merge.Update(sizeof(int), rows.data(), Ints{105, 120, 125, 140}.data());
    EXPECT_EQ(rows, (Ints{10, 120, 30}));

    // The offset moves row numbers, not batch indexes: updated row 1 becomes 5, targets 0, 3, 5
    // become 4, 7, 9 and the length 6 becomes 10. Both source lists keep their values because they
    // point into the batch.
    merge.AddOffset(4);
    EXPECT_EQ(merge.Updated().ToArray(), Ints{5});
    EXPECT_EQ(merge.UpdatedSources().ToArray(), Ints{1});
    EXPECT_EQ(merge.Added().ToArray(), (Ints{0, 2, 3}));
    EXPECT_EQ(merge.AddedTargets().ToArray(), (Ints{4, 7, 9}));
    EXPECT_EQ(merge.ResultLength(), 10);

    const Merge between(Ids({10, 20}), Ids({5, 15}), arena);
    std::vector<std::string> objects{"A", "B"};
    std::vector<std::string> made{"X", "Y"};
    // 5 goes before 10 and 15 between 10 and 20, so the made objects land at 0 and 2. There must
    // be one made object for each add, in the order of the adds.
    between.InsertAdded(objects, made);
    EXPECT_EQ(objects, (std::vector<std::string>{"X", "A", "Y", "B"}));
}

TEST(Radix, SortsLikeAStableSortAndGivesItsScratchBack) {
    const NativeMemory::OwnedArena arena;
    std::mt19937 random(7);
    for (const int count : {0, 1, 2, 1000}) {
        std::vector<std::uint32_t> keys(count);
        // The mask leaves six bits spread over all four bytes, the highest bit among them. At most
        // 64 different keys remain, so 1000 of them are full of duplicates, which makes stability
        // visible, and signed comparison would give a wrong order.
        std::ranges::generate(keys, [&] { return random() & 0x83010201U; });
        Ints order(count);
        std::iota(order.begin(), order.end(), 0);
        // Pairing each key with its index breaks ties by former position, which is what a stable
        // sort gives.
        std::ranges::sort(order, {}, [&](int i) { return std::pair(keys[i], i); });
        auto expected = keys;
        std::ranges::sort(expected);

        auto onHeap = keys;
        auto inArena = keys;
        Radix::Sort(onHeap);
        Radix::Sort(inArena, arena);
        // The plain sort needs the arena only for scratch, so the position must be back at the
        // start.
        EXPECT_EQ(arena.Position(), NativeMemory::ArenaPosition{});
        // This call also sorts the keys themselves, so it comes after the copies for the other two
        // sorts were made.
        EXPECT_EQ(Radix::SortWithIndirection(keys, arena).ToArray(), order);
        EXPECT_EQ((std::vector{keys, onHeap, inArena}), std::vector(3, expected));
        arena.Clear();
    }
}

TEST(Radix, GivesTheFormerPositionOfEveryKeyAndKeepsOnlyThatFromTheArena) {
    // Order holds the former index of each sorted key. For 0x100, 0x1, 0x100, 0x0 it is 3, 1, 0,
    // 2: the two equal keys keep 0 before 2.
    const struct {
        std::vector<std::uint32_t> Keys, Sorted;
        Ints Order;
    } cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {1, 2, 0}},
        {{0x100, 0x1, 0x100, 0x0}, {0x0, 0x1, 0x100, 0x100}, {3, 1, 0, 2}},
        {{0xFFFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 0xFFFFFFFF}, {1, 0}},
        {{}, {}, {}},
    };
    const NativeMemory::OwnedArena arena;
    for (auto [keys, sorted, order] : cases) {
        // The arena is not cleared between cases, so the empty case is compared with the position
        // just before it.
        const auto before = arena.Position();
        const auto positions = Radix::SortWithIndirection(keys, arena);
        EXPECT_EQ(keys, sorted);
        EXPECT_EQ(positions.ToArray(), order);
        if (order.empty()) {
            EXPECT_EQ(arena.Position(), before);
        } else {
            // The next int taken lies directly behind the positions, which shows that nothing else
            // was left in the arena.
            EXPECT_EQ(static_cast<void*>(arena.Take<int>(1).GetPointer()), positions.GetPointer() + positions.Length());
        }
    }

    const std::vector<std::uint32_t> source{0x102, 0x201, 0x300};
    std::vector<std::uint32_t> byLowest(3);
    // Called this way the sort looks at the lowest byte alone: 0x300, 0x201, 0x102 end in 00, 01,
    // 02, although as whole numbers they descend. The result goes to the second buffer and the
    // source stays as it was.
    Radix::Sort(4, source, byLowest);
    EXPECT_EQ(byLowest, (std::vector<std::uint32_t>{0x300, 0x201, 0x102}));
}

TEST(EntityRuns, SortStablyWhetherTheyAreFewOrMany) {
    const NativeMemory::OwnedArena arena;
    std::mt19937 random(3);
    for (int runs = 0; runs < 12; ++runs) {
        std::vector<Entity> entities;
        for (int run = 0; run < runs; ++run) {
            // Steps of 0, 1 or 2 give ascending runs with repeated ids, and a run may start below
            // the end of the one before. The outer loop goes from no runs to eleven.
            for (std::uint32_t id = random() % 50; id < 60; id += random() % 3) {
                entities.push_back({id});
            }
        }
        Ints order(entities.size());
        std::iota(order.begin(), order.end(), 0);
        std::ranges::sort(order, {}, [&](int i) { return std::pair(entities[i], i); });
        const auto expected = arena.TakeSelection(EntityBatch(entities), order).ToArray();

        // Sorts a copy, since the next call needs the entities unsorted. ToArray copies the result
        // out before the temporary is gone.
        EXPECT_EQ(Sort(std::vector(entities), arena).ToArray(), expected);
        EXPECT_EQ(SortWithIndirection(entities, arena).ToArray(), order);
        EXPECT_EQ(entities, expected);
    }
}

TEST(EntityRuns, AreWrittenApartOnlyWhenNoTwoNameTheSameId) {
    // Runs come back ordered by their first id, not by place: 20 | 7, 8, 9 | 1, 2, 3 gives {4, 7},
    // {1, 4}, {0, 1}. Runs may interleave and still be separate, as 7, 8, 20 and 1, 9, 10 are; one
    // shared id, like the 5 in the fourth case, makes them not separate.
    const struct {
        std::vector<Entity> Batch;
        std::vector<std::pair<int, int>> Runs;
        bool IsSeparate;
    } cases[] = {
        {Ids({20, 7, 8, 9, 1, 2, 3}), {{4, 7}, {1, 4}, {0, 1}}, true},
        {Ids({7, 8, 20, 1, 9, 10}), {{3, 6}, {0, 3}}, true},
        {Ids({1, 2, 3}), {{0, 3}}, true},
        {Ids({5, 6, 1, 5}), {{2, 4}, {0, 2}}, false},
        {Ids({1, 3, 5, 7, 2, 4, 7}), {{0, 4}, {4, 7}}, false},
        {Ids({9, 8, 7, 6, 5, 4, 3, 2, 1}), {}, true},
        {{}, {}, true},
    };
    for (const auto& [batch, expected, isSeparate] : cases) {
        // Room for eight runs. The nine descending ids would need nine, and then no runs are
        // reported at all, just as for an empty batch.
        std::array<BatchRun, 8> room;
        const auto found = FindAscendingRuns(batch, room);
        std::vector<std::pair<int, int>> runs;
        for (const auto& run : found) {
            runs.emplace_back(run.Start, run.End);
        }
        EXPECT_EQ(runs, expected);
        EXPECT_EQ(AreSeparate(batch, found), isSeparate);
    }
}

TEST(EntityRuns, WrittenOneByOneMoveAgainWhatLiesBehindEachLaterRun) {
    // The first run written does not count, only what each later one shifts. With keys 10 to 13
    // and runs 1, 4 then 2, 5 then 3, 6, the second run moves 4 and the four keys (4 + 1), the
    // third moves 4, 5 and the four keys (4 + 1 + 1), 11 in total.
    const struct {
        std::vector<Entity> Keys, Batch;
        std::int64_t MovedAgain;
    } cases[] = {
        {{}, Ids({5, 6, 7, 1, 2, 3}), 0},
        {Ids({2, 4, 6, 8}), Ids({5, 7, 1, 3}), 2},
        {Ids({10, 11, 12, 13}), Ids({1, 3, 5, 2, 4, 6}), 6},
        {Ids({10, 11, 12, 13}), Ids({3, 6, 1, 4, 2, 5}), 4 + 1 + 4 + 1 + 1},
        {Ids({1, 2}), Ids({30, 20, 10}), 0},
    };
    for (const auto& [keys, batch, movedAgain] : cases) {
        std::array<BatchRun, 8> room;
        EXPECT_EQ(CountKeysMovedAgain(keys, batch, FindAscendingRuns(batch, room)), movedAgain);
    }
}

TEST(EntityRuns, IntersectAndSubtractAsMultisets) {
    // Duplicates are matched one for one: 5, 5 against a single 5 leaves one 5 in both and one 5
    // only in the first.
    const struct {
        std::vector<Entity> First, Second, Both, OnlyFirst;
    } cases[] = {
        {Ids({1, 3, 5, 7}), Ids({3, 4, 5, 8}), Ids({3, 5}), Ids({1, 7})},
        {Ids({5, 5}), Ids({5}), Ids({5}), Ids({5})},
        {Ids({1, 0x80000001}), Ids({2}), {}, Ids({1, 0x80000001})},
        {Ids({1}), {}, {}, Ids({1})},
        {{}, Ids({1}), {}, {}},
    };
    for (const auto& [first, second, both, onlyFirst] : cases) {
        // Each call gets its own copy of the first run, because the functions may work inside it.
        EXPECT_EQ(Intersect(std::vector(first), second).ToArray(), both);
        EXPECT_EQ(Subtract(std::vector(first), second).ToArray(), onlyFirst);
    }
}

TEST(EntityRuns, IntersectThreeOrFourRunsInOneWalkAsThePairsWould) {
    // An empty Keys3 selects the call with three runs. An id appears as often as in the run that
    // has it least, so three, two, two and three 5s give two.
    const struct {
        std::vector<Entity> Keys0, Keys1, Keys2, Keys3, All;
    } cases[] = {
        {Ids({1, 2, 3, 4}), Ids({2, 3, 4}), Ids({0, 3, 4, 9}), {}, Ids({3, 4})},
        {Ids({1, 2, 3, 4}), Ids({2, 3, 4}), Ids({0, 3, 4, 9}), Ids({1, 4}), Ids({4})},
        {Ids({3, 5}), Ids({5}), Ids({3, 5}), Ids({5}), Ids({5})},
        {Ids({5, 5, 5}), Ids({5, 5}), Ids({1, 5, 5, 6}), Ids({5, 5, 5}), Ids({5, 5})},
        {Ids({1, 0x80000001}), Ids({0x80000001}), Ids({1, 0x80000001}), Ids({0x80000001}), Ids({0x80000001})},
    };
    for (const auto& [keys0, keys1, keys2, keys3, all] : cases) {
        auto walked = keys0;
        const auto result = keys3.empty() ? Intersect(walked, keys1, keys2) : Intersect(walked, keys1, keys2, keys3);
        EXPECT_EQ(result.ToArray(), all);
        // The result is written over the first run, so the input is lost and must be copied again
        // before the next call.
        EXPECT_EQ(result.GetPointer(), walked.data());
    }

    // Walked against pairwise intersections, which are the rule.
    std::mt19937 random(7);
    const auto randomRun = [&] {
        // Up to twelve entities over nine ids make repeats and shared ids common, and a run can
        // also be empty.
        std::vector<Entity> run(std::uniform_int_distribution(0, 12)(random));
        for (auto& entity : run) {
            entity.Id = std::uniform_int_distribution(1U, 9U)(random);
        }
        std::ranges::sort(run, {}, &Entity::Id);
        return run;
    };
    for (int round = 0; round < 500; ++round) {
        const auto keys0 = randomRun(), keys1 = randomRun(), keys2 = randomRun(), keys3 = randomRun();
        std::vector<Entity> both;
        std::ranges::set_intersection(keys0, keys1, std::back_inserter(both), {}, &Entity::Id, &Entity::Id);
        auto pairs = keys0;
        // The intersection of two is checked against the standard library first, since it then
        // serves as the rule for three and four.
        ASSERT_EQ(Intersect(pairs, keys1).ToArray(), both);
        pairs = keys0;
        auto three = Intersect(Intersect(pairs, keys1), keys2).ToArray();
        auto walked = keys0;
        ASSERT_EQ(Intersect(walked, keys1, keys2).ToArray(), three);
        walked = keys0;
        ASSERT_EQ(Intersect(walked, keys1, keys2, keys3).ToArray(), Intersect(three, keys3).ToArray());
    }

    // The same where one run, the first or another, is so much shorter than the rest that its entities are looked up.
    const auto runOf = [&](int most) {
        std::vector<Entity> run(std::uniform_int_distribution(0, most)(random));
        for (auto& entity : run) {
            // 40 ids for up to 60 entities keep duplicates common in the long runs too.
            entity.Id = std::uniform_int_distribution(1U, 40U)(random);
        }
        std::ranges::sort(run, {}, &Entity::Id);
        return run;
    };
    for (int round = 0; round < 500; ++round) {
        std::array<std::vector<Entity>, 4> runs = {runOf(60), runOf(60), runOf(60), runOf(60)};
        // The short run of at most three entities takes each of the four places in turn, 125
        // rounds each.
        runs[static_cast<std::size_t>(round % 4)] = runOf(3);
        std::vector<Entity> both;
        std::ranges::set_intersection(runs[0], runs[1], std::back_inserter(both), {}, &Entity::Id, &Entity::Id);
        auto pairs = runs[0];
        ASSERT_EQ(Intersect(pairs, runs[1]).ToArray(), both) << round;
        pairs = runs[0];
        auto three = Intersect(Intersect(pairs, runs[1]), runs[2]).ToArray();
        auto searched = runs[0];
        ASSERT_EQ(Intersect(searched, runs[1], runs[2]).ToArray(), three) << round;
        searched = runs[0];
        ASSERT_EQ(Intersect(searched, runs[1], runs[2], runs[3]).ToArray(), Intersect(three, runs[3]).ToArray())
            << round;
    }
}

TEST(EntityRuns, AnEmptyRunLeavesTheFirstAsItWas) {
    const auto keys = Ids({2, 4, 6});
    for (int empty = 1; empty < 4; ++empty) {
        std::vector<std::vector<Entity>> runs(4, Ids({2, 6}));
        runs[0] = keys;
        runs[empty].clear();
        // The result is normally written over the first run. Matching 2 and 6 before noticing the
        // empty run would turn 2, 4, 6 into 2, 6, 6.
        EXPECT_TRUE(Intersect(runs[0], runs[1], runs[2], runs[3]).IsEmpty());
        // The fourth run is not passed here, so emptying it would not empty this result.
        if (empty < 3) {
            EXPECT_TRUE(Intersect(runs[0], runs[1], runs[2]).IsEmpty());
        }
        EXPECT_EQ(runs[0], keys) << "empty run " << empty;
    }
}

TEST(TableManager, GivesEachEntityTheRowThatItsWalkOverTheKeysFinds) {
    TableManager tables;
    tables.FillRows(InfoOf<Health>, Ids({3, 5, 7, 9}), nullptr, true);
    const auto type = tables.GetComponentType<Health>();
    const auto indirectionOf = [&](bool unique, const std::vector<Entity>& entities) {
        // The -1 stays wherever the walk ends before reaching an entity.
        Ints indirection(entities.size(), -1);
        if (unique) {
            (void)tables.GetUniqueIndirection(type, entities, indirection);
        } else {
            tables.GetIndirection(type, entities, indirection);
        }
        return indirection;
    };
    // A row here is where the walk stood, not proof of a match, so a caller must compare the key.
    // Unique {5, 6, 9} over keys 3, 5, 7, 9: 5 is found in row 1, 6 is carried past 7 to the last
    // row 3, and the keys run out before 9, which stays -1. The other form allows repeats and
    // gives 5, 5 row 1 twice.
    const struct {
        bool Unique;
        std::vector<Entity> Entities;
        Ints Indirection;
    } cases[] = {
        {false, Ids({5, 9}), {1, 3}},          {false, Ids({5, 5}), {1, 1}},
        {false, Ids({4, 5, 8}), {1, 1, 3}},    {false, Ids({2, 3}), {0, 0}},
        {false, Ids({9, 10, 11}), {3, 3, -1}}, {false, Ids({10, 11}), {-1, -1}},
        {true, Ids({5, 9}), {1, 3}},           {true, Ids({3, 5, 7, 9}), {0, 1, 2, 3}},
        {true, Ids({5, 5}), {1, 3}},           {true, Ids({5, 6, 9}), {1, 3, -1}},
        {true, Ids({4, 5}), {3, -1}},          {true, {}, {}},
    };
    for (const auto& [unique, entities, indirection] : cases) {
        EXPECT_EQ(indirectionOf(unique, entities), indirection) << (unique ? "unique " : "") << entities.size();
    }
}

TEST(TableManager, FindsRowsInLongAndSparseTablesAsTheWalkKeyByKeyDoes) {
    // The walk of one key a step, which long runs and wide gaps must not change.
    const auto walkOf = [](const std::vector<Entity>& keys, const std::vector<Entity>& entities) {
        Ints indirection(entities.size(), -1);
        // The walk starts at the first key not below the first entity; the check for empty keeps
        // entities[0] from being read.
        auto position = std::ranges::lower_bound(keys, entities.empty() ? Entity{} : entities[0]) - keys.begin();
        for (std::size_t i = 0; !entities.empty() && position < std::ssize(keys);) {
            // Written at each step, so an entity without a key ends with the last row of the
            // table.
            indirection[i] = static_cast<int>(position);
            // Only a match moves on to the next entity, while the key moves on either way.
            i += entities[i] == keys[position];
            if (i == entities.size() || ++position == std::ssize(keys)) {
                break;
            }
        }
        return indirection;
    };
    std::mt19937 random(13);
    for (int round = 0; round < 300; ++round) {
        TableManager tables;
        std::vector<Entity> keys;
        // Even rounds step by 1 or 2 and fill the table densely; odd rounds leave gaps of up to
        // 40.
        for (std::uint32_t id = 1; id < 400;
             id += std::uniform_int_distribution(1U, round % 2 == 0 ? 2U : 40U)(random)) {
            keys.push_back({id});
        }
        tables.FillRows(InfoOf<Health>, keys, nullptr, true);
        // Mostly keys, in runs of neighbours and alone, sometimes an id without a key or one named twice.
        std::vector<Entity> entities;
        // The share of keys kept differs by round, from a few scattered entities to nearly the
        // whole table.
        const int keep = std::uniform_int_distribution(1, 100)(random);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (std::uniform_int_distribution(1, 100)(random) > keep) {
                continue;
            }
            const int odd = std::uniform_int_distribution(0, 200)(random);
            entities.push_back(odd == 0 ? Entity{keys[k].Id + 1} : keys[k]);
            if (odd == 1) {
                entities.push_back(keys[k]);
            }
        }
        std::ranges::sort(entities);
        Ints indirection(entities.size(), -1);
        const int matched = tables.GetUniqueIndirection(tables.GetComponentType<Health>(), entities, indirection);
        const auto expected = walkOf(keys, entities);
        ASSERT_EQ(indirection, expected) << "round " << round;
        int found = 0;
        // The expected count is the length of the matching prefix: it ends at the first entity
        // whose row holds another key. The test for -1 must come before that row is used as an
        // index.
        while (found < std::ssize(entities) && expected[found] >= 0 && keys[expected[found]] == entities[found]) {
            ++found;
        }
        ASSERT_EQ(matched, found);
        const auto has = std::make_unique<bool[]>(entities.size());
        tables.HasRows(tables.GetComponentType<Health>(), entities, {has.get(), static_cast<int>(entities.size())});
        for (std::size_t i = 0; i < entities.size(); ++i) {
            // Unlike the walk, this answers for each entity by itself, also behind one that has no
            // key.
            ASSERT_EQ(has[i], std::ranges::binary_search(keys, entities[i])) << "round " << round << ", " << i;
        }
        for (const auto entity : entities) {
            ASSERT_EQ(GetLowerBound(keys, entity), std::ranges::lower_bound(keys, entity) - keys.begin());
        }
    }
}

TEST(Records, ShowInASliceByTheNamesTheyDeclare) {
    const std::array types{ComponentType{1}, ComponentType{2}};
    // The text repeats the declared name for each element and shows no values, so two different
    // types look alike.
    EXPECT_EQ(NativeMemory::ToString(Slice<const ComponentType>(types)),
              "[Kestrix.ComponentType, Kestrix.ComponentType]");
    const std::array headers{BufferHeader{}};
    EXPECT_EQ(NativeMemory::ToString(Slice<const BufferHeader>(headers)), "[Kestrix.BufferHeader]");
}

TEST(EntityManager, ReusesTheOldestIndicesWhileMoreThanFiveWait) {
    EntityManager entities;
    std::vector<Entity> first(8);
    entities.Create(first);
    // Index 1 with generation 0: the index sits above the low byte, and the first one handed out
    // is 1.
    EXPECT_EQ(first[0].ToString(), "00000100");
    entities.Destroy(first);
    // The second call finds them dead already and must not queue their indices again, or two
    // entities could later share one.
    entities.Destroy(first);

    std::vector<Entity> batch(2);
    // With the flag set, new indices 9 and 10 are used although eight freed ones wait.
    entities.Create(batch, true);
    EXPECT_EQ(batch, Ids({0x900, 0xA00}));
    batch.resize(4);
    entities.Create(batch);
    // Eight wait, so 1, 2 and 3 are reused with generation 1. That leaves five, which is no longer
    // more than five, so the fourth entity gets the new index 11.
    EXPECT_EQ(batch, Ids({0x101, 0x201, 0x301, 0xB00}));
    EXPECT_EQ(entities.CountAlive(first), 0);
}

TEST(EntityManager, GenerationsWrap) {
    EntityManager entities;
    // Six freed at once are more than five, so the first index comes back into use.
    std::vector<Entity> batch(6);
    entities.Create(batch);
    const Entity ancient = batch[0];
    for (int deaths = 0; deaths < 256;) {
        deaths += std::ranges::count(batch, ancient.Index(), &Entity::Index);
        entities.Destroy(batch);
        // The generation has 8 bits and moves on at each death, so the 256th brings it back to 0
        // and the old id matches again.
        ASSERT_EQ(entities.IsAlive(ancient), deaths == 256);
        entities.Create(batch);
    }
}

TEST(EntityManager, TellsABatchWhoIsAliveAsItTellsEachEntity) {
    EntityManager entities;
    std::vector<Entity> crowd(300);
    entities.Create(crowd);
    std::vector<Entity> dying;
    // Nine of the 300 die. Of their nine successors four reuse an index, and the other five get
    // new ones once only five wait.
    for (std::size_t i = 0; i < crowd.size(); i += 37) {
        dying.push_back(crowd[i]);
    }
    entities.Destroy(dying);
    std::vector<Entity> newcomers(dying.size());
    entities.Create(newcomers);

    // The keys of a table that still holds the dead beside the newcomers on their indexes.
    std::vector<Entity> keys = crowd;
    keys.insert(keys.end(), newcomers.begin(), newcomers.end());
    std::ranges::sort(keys);
    std::vector<Entity> shuffled = keys;
    std::ranges::shuffle(shuffled, std::mt19937(3));
    // Its last entities, then indexes that were never handed out.
    std::vector<Entity> pastTheEnd(keys.end() - 10, keys.end());
    for (int i = 0; i < 10; ++i) {
        // Indexes 340 to 349, beyond the 305 reached by the 300 and the five new ones.
        pastTheEnd.push_back(EntityLayout::Construct(static_cast<int>(crowd.size()) + 40 + i, 0));
    }
    // Sixteen whose ends are as far apart as neighbours, yet a dead entity and its newcomer stand where an index is
    // missing.
    const int reused = newcomers[1].Index();
    ASSERT_EQ(crowd[reused - 1].Index(), reused);
    std::vector<Entity> gapped = {crowd[reused - 2], crowd[reused - 1], newcomers[1]};
    // Index 39 is left out while 38 appears twice, so the sixteen run from 37 to 52, as far apart
    // as sixteen neighbours. A check of the two ends alone would take them for a gapless run.
    for (int index = reused + 2; index <= reused + 14; ++index) {
        gapped.push_back(crowd[index - 1]);
    }
    // The fifth batch holds indexes 2 to 36, living neighbours without a gap, between the dead 1
    // and 38.
    const std::vector<std::vector<Entity>> batches = {
        keys, shuffled, {keys.end() - 20, keys.end()}, pastTheEnd, {crowd.begin() + 1, crowd.begin() + 36}, gapped,
    };
    for (const auto& batch : batches) {
        std::vector<char> expected;
        std::ranges::transform(batch, std::back_inserter(expected), [&](Entity e) { return entities.IsAlive(e); });
        // A plain bool array, since std::vector<bool> packs its bits and has no bools to point at.
        auto flags = std::make_unique<bool[]>(batch.size());
        entities.IsAlive(batch, {flags.get(), static_cast<int>(batch.size())});
        EXPECT_EQ(std::vector<char>(flags.get(), flags.get() + batch.size()), expected) << batch.size();
    }
}

TEST(EntityManager, UnknownIndicesAreDeadAndIndicesEndAt24Bits) {
    EntityManager entities;
    const auto strangers = Ids({0, 0x100, 0xFFFFFF00});
    // The flags start as true, so a false must have been written by the call.
    bool alive[] = {true, true, true};
    entities.Destroy(strangers);
    entities.IsAlive(strangers, {alive, 3});
    EXPECT_FALSE(alive[0] || alive[1] || alive[2]);

    std::vector<Entity> batch(4095);
    // 4095 times 4097 is 16777215, one less than 2 to the 24th. Indices start at 1, so this uses
    // up each one to the last, and a single further entity must throw.
    for (int i = 0; i < 4097; ++i) {
        entities.Create(batch);
    }
    EXPECT_EQ(batch.back().Index(), EntityLayout::IndexCount - 1);
    EXPECT_THROW(entities.Create(Slice<Entity>(batch).Take(1)), InvalidOperationException);
}

}  // namespace
}  // namespace Korvath::Ecs::Samples
