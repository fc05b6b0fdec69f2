/*
 * Checks World, its TableManager and View by fixed cases with exact rows, versions and positions,
 * and by random runs compared with a second way to the same result. The fixture supplies entities
 * a, b and c and helpers that give them healths and puppets; its tests write, lock or throw, and
 * read keys and values back in table order, which is ascending by entity. Later tests use a
 * TableManager and View::Cache without a World, and the last checks type numbers that are shared
 * by the whole process.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "ecs/support/test_components.h"

namespace Korvath::Ecs::Samples {
namespace {

using Ints = std::vector<int>;
using Batch = std::vector<Entity>;
using Healths = std::vector<Health>;

/// A second managed component, with a factory that only counts.
struct Stunt {
    static constexpr ManagedName TypeName = "Samples.Stunt";
};
// Gives the world a second factory, so a test can see whether a failure in the first one reaches
// it.
struct StuntFactory final : IManageComponentFactory<Stunt> {
    void Create(EntityBatch, std::span<std::shared_ptr<Stunt>> items) override {
        std::ranges::generate(items, [] { return std::make_shared<Stunt>(); });
    }
    void Destroy(std::span<const std::shared_ptr<Stunt>> items) override { Destroyed += std::ssize(items); }
    std::ptrdiff_t Destroyed = 0;
};

class WorldTest : public testing::Test {
protected:
    // Hands over c, a, b with 3, 1, 2 and says that they are unsorted; the table then holds 1, 2,
    // 3 for a, b, c.
    void GiveHealth() { world.AddComponents<Health>(Batch{c, a, b}, Healths{{3}, {1}, {2}}, false); }

    // May be called again in one test: rows given earlier stay, and an error from the factory
    // comes out to the caller.
    ComponentType GivePuppets(const Batch& entities) {
        world.SetupManagedFactory<Puppet>(factory);
        world.AddManagedComponents<Puppet>(entities, false);
        return tables.GetManagedComponentType<Puppet>();
    }

    Entity OwnerOfPuppet(Entity entity) {
        std::shared_ptr<Puppet> puppet;
        return world.TryGetManagedComponent(entity, puppet) ? puppet->Owner : Entity::Invalid;
    }

    std::shared_ptr<PuppetFactory> factory = std::make_shared<PuppetFactory>();
    World world;
    TableManager& tables = world.TableManager();
    // Made in this order, so a sorts before b and b before c, on which the batches passed as
    // sorted rely.
    Entity a = world.CreateEntity();
    Entity b = world.CreateEntity();
    Entity c = world.CreateEntity();
};

TEST_F(WorldTest, ReadsMakeTablesButEmptyWritesAndDeadEntitiesDoNot) {
    Health health{7};
    world.AddComponents<Health>({}, true);
    EXPECT_FALSE(world.TryGetComponent(Entity::Invalid, health));
    EXPECT_EQ(health.Value, 0);
    EXPECT_FALSE(world.HasComponent({}, a));
    EXPECT_EQ(tables.TablesCount(), 0);

    // A read for a live entity makes the table even though it finds no row. The first table gets
    // number 1, and a default type gives null rather than an error.
    EXPECT_FALSE(world.TryGetComponent(a, health));
    EXPECT_EQ(tables.TablesCount(), 1);
    EXPECT_NE(tables.GetTable<DenseTableData>({1}), nullptr);
    EXPECT_EQ(tables.GetTable<DenseTableData>({}), nullptr);
    EXPECT_THROW((void)tables.GetTable<TagTableData>({1}), InvalidCastException);
    EXPECT_THROW((void)tables.GetTable<TagTableData>({2}), ArgumentOutOfRangeException);

    const auto buffers = world.GetBufferComponentType<Hit>();
    EXPECT_NE(tables.GetTable<BuffersTableData>(buffers), nullptr);
    EXPECT_THROW((void)tables.GetTable<DenseTableData>(buffers), InvalidCastException);
}

TEST_F(WorldTest, TheVersionRisesOnlyWhenRowsMayHaveMoved) {
    const auto type = world.GetComponentType<Health>();
    GiveHealth();
    // These writes hit rows that exist, and the removal names an entity without one, so no row
    // moves and the version stays at 1.
    world.AddComponents(Batch{b, a}, Health{9});
    world.AddComponent<Health>(b);
    world.RemoveComponent(type, world.CreateEntity());
    EXPECT_EQ(ValuesOf(tables.GetRows<Health>()), (Ints{9, 0, 3}));

    world.Lock();
    world.RemoveComponent(type, a);
    world.RemoveComponent(type, b);
    // Both removals still wait here; the unlock then applies them together and raises the version
    // once.
    EXPECT_EQ(tables.GetVersion(type), 1);
    world.Unlock();
    EXPECT_EQ(tables.GetVersion(type), 2);

    const auto tag = world.GetTagComponentType<Marked>();
    world.AddTag<Marked>(c);
    world.AddTag<Marked>(c);
    EXPECT_EQ(tables.GetKeys(tag).ToArray(), Batch{c});
    EXPECT_EQ(tables.GetVersion(tag), 1);
}

TEST_F(WorldTest, EachLastUnlockSweepsTheNextTableInTurnForRowsOfTheDead) {
    const auto holdsTheDead = [&] {
        std::vector<bool> holds;
        for (int index = 1; index <= tables.TablesCount(); ++index) {
            holds.push_back(tables.HasRow({static_cast<std::uint16_t>(index)}, a));
        }
        return holds;
    };
    const auto release = [&] {
        world.Lock();
        world.Unlock();
    };
    // With no table yet this sweeps nothing and uses up no turn: the next sweep still begins at
    // table 1.
    release();
    GiveHealth();
    world.AddComponent(a, OldHealth{1});
    world.AddTag<Marked>(a);
    world.DestroyEntity(a);

    world.Lock();
    world.Lock();
    world.Unlock();
    // The inner unlock sweeps nothing; only the last one takes a turn.
    EXPECT_EQ(holdsTheDead(), (std::vector{true, true, true}));
    world.Unlock();
    EXPECT_EQ(holdsTheDead(), (std::vector{false, true, true}));
    release();
    EXPECT_EQ(holdsTheDead(), (std::vector{false, false, true}));

    (void)world.RequireBuffer<Hit>(a);
    // Table 3 has its turn now, so the row just given to the dead entity in table 4 lasts one
    // release longer.
    release();
    EXPECT_EQ(holdsTheDead(), (std::vector{false, false, false, true}));
    release();
    EXPECT_EQ(holdsTheDead(), (std::vector{false, false, false, false}));

    const auto type = world.GetComponentType<Health>();
    const int version = tables.GetVersion(type);
    // The turn is back at table 1, which holds no dead, so nothing moves and the version stays.
    release();
    EXPECT_EQ(tables.GetVersion(type), version);
    EXPECT_EQ(ValuesOf(tables.GetRows<Health>()), (Ints{2, 3}));
}

// The first naming of b overwrites its row with 20, and the second inserts 21 behind it. A removal
// by entity takes one of the two, the first, so 21 is what remains.
TEST_F(WorldTest, AnEntityNamedTwiceInABatchGetsTwoRows) {
    GiveHealth();
    world.AddComponents<Health>(Batch{b, a, b}, Healths{{20}, {10}, {21}}, false);
    EXPECT_EQ(tables.GetKeys(world.GetComponentType<Health>()).ToArray(), (Batch{a, b, b, c}));
    EXPECT_EQ(ValuesOf(tables.GetRows<Health>()), (Ints{10, 20, 21, 3}));

    world.RemoveComponents<Health>(AsSlice(b));
    EXPECT_EQ(world.GetComponentOrDefault<Health>(b).Value, 21);
}

TEST(RowWrites, AnUnsortedBatchLeavesTheTableAsTheSameBatchSortedWould) {
    std::mt19937 random(11);
    int writtenApart = 0;
    int merged = 0;
    for (int round = 0; round < 300; ++round) {
        World unsorted;
        World sorted;
        std::vector<Entity> entities(64);
        unsorted.CreateEntities(entities);
        // Overwrites the list with the second world's entities, which have to equal those of the
        // first, as both worlds then use one list.
        sorted.CreateEntities(entities);
        Batch present;
        std::ranges::copy_if(entities, std::back_inserter(present), [&](Entity) { return random() % 3 == 0; });
        for (World* world : {&unsorted, &sorted}) {
            world->AddComponents<Health>(present, Healths(present.size(), {-1}), true);
        }

        // A few ascending runs, which may interleave or name one entity twice, or lie apart in any order, as
        // recycled entities come.
        Batch batch;
        if (round % 2 == 0) {
            // One to ten runs, each from a random start towards the end in steps of 1 to 12, so
            // they may overlap and repeat entities.
            for (int run = 1 + static_cast<int>(random() % 10); run > 0; --run) {
                for (auto k = random() % 64; k < 64; k += 1 + random() % 12) {
                    batch.push_back(entities[k]);
                }
            }
        } else {
            // Cuts 0 to 63 into windows 4 to 23 wide and shuffles them. With a width of 20 the
            // windows start at 0, 20, 40 and 60; each is walked upwards and none overlaps another.
            const auto width = static_cast<unsigned>(4 + random() % 20);
            std::vector<unsigned> starts;
            for (unsigned start = 0; start < 64; start += width) {
                starts.push_back(start);
            }
            std::ranges::shuffle(starts, random);
            for (const unsigned start : starts) {
                for (auto k = start; k < std::min(start + width, 64U); k += 1 + random() % 2) {
                    batch.push_back(entities[k]);
                }
            }
        }
        std::array<BatchRun, 8> room;
        const auto runs = FindAscendingRuns(batch, room);
        // Sorts the rounds into two tallies by the shape of the batch, and the checks after the
        // loop make sure that both shapes occur often.
        const bool isApart = runs.Length() > 1 && CountKeysMovedAgain(present, batch, runs) < std::ssize(batch) &&
                             AreSeparate(batch, runs);
        writtenApart += isApart ? 1 : 0;
        merged += isApart ? 0 : 1;
        Healths rows(batch.size());
        std::ranges::generate(rows, [value = 0]() mutable { return Health{value++}; });
        Ints order(batch.size());
        std::iota(order.begin(), order.end(), 0);
        // Ties are broken by place, so an entity named twice keeps its order: b, a, b gives the
        // indices 1, 0, 2.
        std::ranges::sort(order, {}, [&](int i) { return std::pair(batch[i], i); });
        Batch sortedBatch;
        Healths sortedRows;
        for (const int i : order) {
            sortedBatch.push_back(batch[i]);
            sortedRows.push_back(rows[i]);
        }

        unsorted.AddComponents<Health>(batch, rows, false);
        sorted.AddComponents<Health>(sortedBatch, sortedRows, true);
        auto& actual = unsorted.TableManager();
        auto& expected = sorted.TableManager();
        const auto type = actual.GetComponentType<Health>();
        ASSERT_EQ(actual.GetKeys(type).ToArray(), expected.GetKeys(type).ToArray());
        ASSERT_EQ(ValuesOf(actual.GetRows<Health>()), ValuesOf(expected.GetRows<Health>()));
        ASSERT_EQ(actual.GetVersion(type), expected.GetVersion(type));
    }
    EXPECT_GT(writtenApart, 50);
    EXPECT_GT(merged, 50);
}

TEST_F(WorldTest, AnEntityNamedTwiceGetsASecondBufferAndASecondObject) {
    const auto first = world.RequireBuffer<Hit>(a);
    first.Push({1});
    const auto buffers = world.RequireBuffers<Hit>(Batch{b, a, a}, world.ViewArena(), false);
    // The results follow the caller's order: index 1 is the first naming of a and finds its old
    // buffer, index 2 gets a new and empty one.
    EXPECT_EQ(buffers[1], first);
    EXPECT_NE(buffers[2], first);
    EXPECT_TRUE(buffers[2].IsEmpty());
    EXPECT_EQ(tables.GetKeys(world.GetBufferComponentType<Hit>()).ToArray(), (Batch{a, a, b}));

    GivePuppets({a});
    Ints positions(2);
    // One puppet exists, so only the second naming makes another; the rows lie at 0 and 1.
    tables.SetManagedRows<Puppet>(Batch{a, a}, positions, true);
    EXPECT_EQ(positions, (Ints{0, 1}));
    EXPECT_EQ(factory->Made, (Batch{a, a}));
}

TEST_F(WorldTest, DirectWalksStopAtTheFirstEntityWithoutARow) {
    world.AddComponents<Health>(Batch{a, c}, Healths{{1}, {3}}, true);
    // The walk ends at b, which has no row, so c reads 0 although its row holds 3.
    EXPECT_EQ(ValuesOf(world.GetComponents<Health>(Batch{a, a, b, c}, world.ViewArena())), (Ints{1, 1, 0, 0}));

    // Writes 7 to a and stops at b, so c is left for the next line, which writes 4 to position 1.
    tables.UpdateRowsDirect<Health>(Batch{a, b, c}, Healths{{7}, {8}, {9}});
    tables.UpdateRows<Health>(Ints{1}, Healths{{4}});
    Healths rows(3);
    tables.SelectRows<Health>(Ints{1, 0, 1}, rows);
    EXPECT_EQ(ValuesOf(Slice<Health>(rows)), (Ints{4, 7, 4}));
}

TEST_F(WorldTest, CopiesPairSourcesAndTargetsInAscendingOrder) {
    GiveHealth();
    const auto d = world.CreateEntity();
    const auto type = world.GetComponentType<Health>();
    // d has no row to copy from, so the call answers false.
    EXPECT_FALSE(tables.CopyRows(type, Batch{a, d}, Batch{b, c}));
    // Sorted sources a, c meet sorted targets b, d: a goes to b and c to d. Pairs as written would
    // give 1, 3, 3, 1.
    EXPECT_TRUE(tables.CopyRows(type, Batch{c, a}, Batch{b, d}));
    EXPECT_EQ(ValuesOf(tables.GetRows<Health>()), (Ints{1, 1, 3, 3}));
}

TEST_F(WorldTest, ManagedWritesReportPositionsInTheCallersOrder) {
    GivePuppets({b});
    Ints positions(3);
    // b has its puppet already, so only a and c are made, in ascending order, while the positions
    // still answer c, b, a.
    tables.SetManagedRows<Puppet>(Batch{c, b, a}, positions, false);
    EXPECT_EQ(positions, (Ints{2, 1, 0}));
    EXPECT_EQ(factory->Made, (Batch{b, a, c}));
}

TEST_F(WorldTest, AFailedCreateDestroysWhatItMadeAndChangesNothing) {
    EXPECT_THROW(world.AddManagedComponents<Puppet>(AsSlice(a), true), InvalidOperationException);
    const auto type = GivePuppets({c});
    factory->AfterCreate = [] { throw FormatException("broken"); };
    // a is made, then the hook throws before b is reached. The one puppet made is destroyed and
    // the table keeps only c.
    EXPECT_THROW(GivePuppets({a, b}), FormatException);

    EXPECT_EQ(factory->Destroyed, Batch{a});
    EXPECT_EQ(tables.GetKeys(type).ToArray(), Batch{c});
    EXPECT_EQ(OwnerOfPuppet(c), c);
}

TEST_F(WorldTest, AFactoryMayUseOtherTablesButNotChangeItsOwn) {
    // Runs inside the write of the puppet table, once per puppet made, and writes to three other
    // tables meanwhile.
    factory->AfterCreate = [&] {
        GiveHealth();
        world.AddTag<Marked>(a);
        world.RequireBuffer<Hit>(a);
    };
    GivePuppets({b, a});
    EXPECT_EQ(OwnerOfPuppet(b), b);

    // Now the hook changes the table that is being written. The puppet of a is destroyed first,
    // the new one of c follows as the write fails, and b keeps its own.
    factory->AfterCreate = [&] { world.RemoveManagedComponents<Puppet>(AsSlice(a)); };
    EXPECT_THROW(GivePuppets({c}), InvalidOperationException);
    EXPECT_EQ(factory->Destroyed, (Batch{a, c}));
    EXPECT_EQ(OwnerOfPuppet(b), b);
}

TEST_F(WorldTest, AFailedDestroyStillFlushesEveryTable) {
    GivePuppets({a, b});
    GiveHealth();
    factory->AfterDestroy = [] { throw FormatException("broken"); };
    world.Lock();
    world.RemoveManagedComponents<Puppet>(AsSlice(a));
    world.RemoveComponents<Health>(AsSlice(a));
    // The error does not cut the flush short: the health row and the puppet row of a are both gone
    // afterwards.
    EXPECT_THROW(world.Unlock(), FormatException);
    // Reset so that the next removal can finish; that removal must hand over b alone, since a was
    // handed over already.
    factory->AfterDestroy = [] {};

    EXPECT_FALSE(world.HasComponent<Health>(a));
    EXPECT_EQ(OwnerOfPuppet(a), Entity::Invalid);
    EXPECT_EQ(OwnerOfPuppet(b), b);
    world.RemoveManagedComponents<Puppet>(AsSlice(b));
    EXPECT_EQ(factory->Destroyed, (Batch{a, b}));
}

TEST_F(WorldTest, AScopedLockIsReleasedEvenWhenItsScopeEndsByAThrow) {
    GivePuppets({a, b});
    GiveHealth();
    // Declared before the subscription that writes to it, so it is still there when the
    // subscription ends.
    std::vector<std::string> reported;
    const auto listening = UnhandledErrors().Subscribe([&](const std::exception_ptr& error) {
        reported.push_back(FailureOf<FormatException>([&] { std::rethrow_exception(error); }));
    });
    factory->AfterDestroy = [] { throw FormatException("destroy"); };

    EXPECT_EQ(FailureOf<InvalidOperationException>([&] {
                  // The lock's destructor runs while the exception is under way and must not
                  // throw, so the factory's error goes to UnhandledErrors and the caller still
                  // gets the scope's own message.
                  const WorldLock lock(world);
                  world.RemoveComponents<Health>(AsSlice(a));
                  world.RemoveManagedComponents<Puppet>(AsSlice(a));
                  EXPECT_TRUE(world.HasComponent<Health>(a));
                  throw InvalidOperationException("broken");
              }),
              "broken");
    EXPECT_FALSE(tables.IsLocked());
    EXPECT_FALSE(world.HasComponent<Health>(a));
    EXPECT_EQ(OwnerOfPuppet(a), Entity::Invalid);
    EXPECT_EQ(reported, std::vector<std::string>{"destroy"});

    WorldLock lock(world);
    world.RemoveManagedComponents<Puppet>(AsSlice(b));
    // An explicit Release can throw, so here the error goes to the caller and the list of reports
    // does not grow. The world is unlocked all the same.
    EXPECT_THROW(lock.Release(), FormatException);
    EXPECT_FALSE(tables.IsLocked());
    EXPECT_EQ(reported.size(), 1U);
}

TEST_F(WorldTest, AFailedDestroyDoesNotKeepTheOtherFactoriesFromTheirObjects) {
    GivePuppets({a, b});
    const auto stunts = std::make_shared<StuntFactory>();
    world.SetupManagedFactory<Stunt>(stunts);
    world.AddManagedComponents<Stunt>(AsSlice(c), true);
    factory->AfterDestroy = [] { throw FormatException("broken"); };

    // Even a single failing factory is reported as an AggregateException, and the other one still
    // gets its stunt back.
    EXPECT_THROW(world.Dispose(), AggregateException);
    EXPECT_EQ(factory->Destroyed, (Batch{a, b}));
    EXPECT_EQ(stunts->Destroyed, 1);
}

TEST_F(WorldTest, CopyingAManagedRowIsRefusedBeforeAnyChange) {
    const auto type = GivePuppets({b});
    EXPECT_THROW(world.CopyComponent(type, b, a), NotImplementedException);
    EXPECT_EQ(tables.GetKeys(type).ToArray(), Batch{b});
}

// The request is refused before anything is reserved, so both the reserved row count and the page
// count stay as they were.
TEST_F(WorldTest, RoomBeyondWhatTheViewArenaHoldsIsRefusedWithoutAnyChange) {
    const int pages = world.ViewArena().PagesCount();
    for (const int entities : {4194305, 1 << 23, INT_MAX}) {
        EXPECT_THROW(world.Reserve(entities), ArgumentOutOfRangeException);
    }
    EXPECT_EQ(tables.ReservedRows(), 0);
    EXPECT_EQ(world.ViewArena().PagesCount(), pages);
}

TEST_F(WorldTest, AReservedWorldFillsToItsCapacityWithoutMovingAnyStorage) {
    constexpr int Capacity = 300;
    GiveHealth();
    world.Reserve(Capacity);
    auto view = world.CreateView();
    // Listed once now, so that the address of the list taken below is that of the reserved
    // storage.
    view.Require<Health>().Update();
    // Made after the reservation, and still given the room.
    const auto hits = world.GetBufferComponentType<Hit>();
    auto& pool = tables.PoolOf(hits);
    world.RequireBuffer<Hit>(a).Push(Hit{1});
    const auto* rows = tables.GetRows<Health>().GetPointer();
    const auto* keys = tables.GetKeys(world.GetComponentType<Health>()).GetPointer();
    const auto* listed = view.Entities().GetPointer();
    const auto* items = pool.GetItems(0);

    Batch entities(Capacity - 3);
    world.CreateEntities(entities);
    world.AddComponents(entities, Health{7});
    for (const auto entity : entities) {
        // One item short of the reserved room, because a region grows as soon as it would be full,
        // and growth would move the pool.
        world.RequireBuffer<Hit>(entity).Push(std::vector<Hit>(BuffersTableData::ReservedItemsPerRow - 1));
    }
    EXPECT_TRUE(view.Update());

    EXPECT_EQ(view.Length(), Capacity);
    EXPECT_EQ(tables.GetRows<Health>().GetPointer(), rows);
    EXPECT_EQ(tables.GetKeys(world.GetComponentType<Health>()).GetPointer(), keys);
    EXPECT_EQ(view.Entities().GetPointer(), listed);
    EXPECT_EQ(pool.GetItems(0), items);
    EXPECT_EQ(world.GetBuffer<Hit>(a)[0].Value, 1);
    EXPECT_EQ(world.GetComponentOrDefault<Health>(c).Value, 3);
}

TEST_F(WorldTest, AViewRebuildsOnlyForAChangedTableOrADeadMember) {
    GiveHealth();
    auto view = world.CreateView();
    EXPECT_FALSE(view.ExcludeTag<Marked>().Update());
    EXPECT_TRUE(view.Require<Health>().Update());
    EXPECT_THROW(view.Require<Health>(), ArgumentException);

    // Overwrites rows in place, and the entity destroyed next never was a member, so neither calls
    // for a rebuild.
    view.AddComponents(Health{5});
    world.DestroyEntity(world.CreateEntity());
    EXPECT_FALSE(view.Update());

    View withDead(world, Allocator::Temp, {.FilterAlive = false});
    world.DestroyEntity(b);
    EXPECT_TRUE(view.Update());
    EXPECT_EQ(view.Entities().ToArray(), (Batch{a, c}));
    withDead.Require<Health>().Update();
    // A view that keeps the dead answers true again although nothing changed since the line above,
    // and lists b with the rest.
    EXPECT_TRUE(withDead.Update());
    EXPECT_EQ(withDead.Length(), 3);

    world.AddTag<Marked>(c);
    // The view has not been updated since the tag was added, so c is still listed despite the
    // exclusion.
    EXPECT_EQ(view.HasTags<Marked>().ToArray(), (std::vector{false, true}));
    EXPECT_EQ(FailureOf<InvalidOperationException>([&] { view.UpdateComponents<Health>(Healths(3)); }),
              "Incorrect components collection length Samples.Health");
}

// Of the keys of Health, a lacks OldHealth, c is marked and d is dead, which leaves b; e does not
// count, as it has no Health.
TEST_F(WorldTest, AViewHoldsTheLiveKeysOfItsFirstRequiredTableThatEveryOtherRequestAdmits) {
    const auto d = world.CreateEntity();
    const auto e = world.CreateEntity();
    world.AddComponents<Health>(Batch{a, b, c, d}, Healths(4), true);
    world.AddComponents<OldHealth>(Batch{b, c, e}, std::vector<OldHealth>(3), true);
    world.AddTag<Marked>(c);
    world.DestroyEntity(d);

    auto view = world.CreateView();
    view.Require<Health>().ExcludeTag<Marked>().Require<OldHealth>();
    // Lists required tables in the order of the calls, without the excluded tag.
    EXPECT_EQ(view.GetRequests().ToArray(),
              (std::vector{world.GetComponentType<Health>(), world.GetComponentType<OldHealth>()}));
    EXPECT_TRUE(view.Update());
    EXPECT_EQ(view.Entities().ToArray(), Batch{b});

    world.AddTag<Marked>(b);
    EXPECT_TRUE(view.Update());
    EXPECT_EQ(view.Length(), 0);
}

TEST_F(WorldTest, AViewFollowsRowsThatMoveAndRefusesRowsThatAreGone) {
    for (const bool useCache : {true, false}) {
        // Also undoes what the first pass left behind: b comes back and a goes, so both passes
        // start alike.
        world.AddComponents<Health>(Batch{b, c}, Healths{{2}, {3}}, true);
        world.RemoveComponents<Health>(AsSlice(a));
        (void)world.RequireBuffers<Hit>(Batch{b, c}, world.ViewArena(), true);
        auto view = world.CreateView(Allocator::Temp, useCache);
        view.Require<Health>().RequireBuffer<Hit>().Update();
        EXPECT_EQ(ValuesOf(view.GetComponents<Health>()), (Ints{2, 3}));

        // Shifts b from position 0 to 1 and c from 1 to 2; the view, not updated, still has to
        // find them.
        world.AddComponent(a, Health{1});
        EXPECT_EQ(ValuesOf(view.GetComponentsAccess<Health>()), (Ints{2, 3}));

        world.RemoveComponents<Health>(AsSlice(b));
        world.RemoveBuffers<Hit>(AsSlice(b));
        EXPECT_THROW((void)view.GetComponents<Health>(), InvalidOperationException);
        EXPECT_THROW((void)view.GetComponentsAccess<Health>(), InvalidOperationException);
        EXPECT_THROW((void)view.GetBuffer<Hit>(0), InvalidOperationException);
        // Refused as a whole: c keeps 3 instead of taking the 0 meant for it.
        EXPECT_THROW(view.UpdateComponents<Health>(Healths(2)), InvalidOperationException);
        EXPECT_EQ(ValuesOf(tables.GetRows<Health>()), (Ints{1, 3}));
    }
}

/// A view kept from step to step must list, and read, what one built afresh lists.
TEST(ViewUpdate, AKeptViewListsAndReadsWhatAFreshOneDoesOverRandomDeathsBirthsAndWrites) {
    std::mt19937 random(5);
    World world;
    Batch alive(300);
    world.CreateEntities(alive);
    world.AddComponents<Health>(alive, Healths(alive.size(), {1}), true);
    world.AddComponents<OldHealth>(alive, std::vector<OldHealth>(alive.size()), true);
    const auto request = [](View& view) { view.Require<Health>().ExcludeTag<Marked>().Require<OldHealth>(); };
    auto followed = world.CreateView();
    request(followed);
    followed.Update();

    const auto some = [&](std::size_t most) {
        Batch chosen;
        for (auto count = random() % most; count > 0 && !alive.empty(); --count) {
            chosen.push_back(alive[random() % alive.size()]);
        }
        return chosen;
    };
    for (int step = 0; step < 400; ++step) {
        // Under the lock, removals pile up and take effect together at the unlock.
        const bool locked = random() % 2 == 0;
        if (locked) {
            world.Lock();
        }
        for (auto changes = random() % 4; changes > 0; --changes) {
            switch (random() % 6) {
                case 0: {
                    Batch born(random() % 6);
                    world.CreateEntities(born);
                    world.AddComponents<Health>(born, Healths(born.size(), {step}), false);
                    // The call some(3) gives at most two entities, so two values are enough.
                    world.AddComponents<OldHealth>(some(3), std::vector<OldHealth>(2), false);
                    world.AddComponents<OldHealth>(born, std::vector<OldHealth>(born.size()), false);
                    alive.insert(alive.end(), born.begin(), born.end());
                    break;
                }
                case 1: {
                    auto dying = some(5);
                    std::ranges::sort(dying);
                    world.DestroyEntities(dying);
                    std::erase_if(alive, [&](Entity entity) { return !world.IsAlive(entity); });
                    break;
                }
                case 2: {
                    auto batch = some(4);
                    std::ranges::sort(batch);
                    world.RemoveComponents<OldHealth>(batch);
                    break;
                }
                case 3: world.AddTags<Marked>(some(3), false); break;
                case 4: {
                    auto batch = some(3);
                    std::ranges::sort(batch);
                    world.RemoveTagComponents<Marked>(batch);
                    break;
                }
                default: {
                    // Named twice, it gets two rows, and views list it twice.
                    const auto twice = some(2);
                    world.AddComponents<Health>(Batch{twice.empty() ? Entity() : twice[0]}, Healths{{-step}}, true);
                    break;
                }
            }
        }
        if (locked) {
            world.Unlock();
        }

        followed.Update();
        // Built from nothing each step, with the same requests, as the measure for the kept view.
        auto rebuilt = world.CreateView(Allocator::Temp);
        request(rebuilt);
        rebuilt.Update();
        ASSERT_EQ(followed.Entities().ToArray(), rebuilt.Entities().ToArray()) << "step " << step;
        ASSERT_EQ(ValuesOf(followed.GetComponents<Health>()), ValuesOf(rebuilt.GetComponents<Health>()));
        world.ViewArena().Clear();

        // A sweep of each table in turn leaves no row of the dead.
        if (step % 10 == 0) {
            auto& tables = world.TableManager();
            // As many last unlocks as there are tables take the turn once round, wherever it
            // stood.
            for (int table = 0; table < tables.TablesCount(); ++table) {
                world.Lock();
                world.Unlock();
            }
            for (const auto type : {world.GetComponentType<Health>(), world.GetComponentType<OldHealth>(),
                                    world.GetTagComponentType<Marked>()}) {
                const auto keys = tables.GetKeys(type);
                ASSERT_TRUE(std::ranges::all_of(keys, [&](Entity key) { return world.IsAlive(key); })) << step;
            }
        }
    }
}

TEST(ViewCache, RecomputesAnEntryOnlyWhenItsRowsMayHaveMovedOrTheEntitiesChanged) {
    TableManager tables;
    // Works without a World, on bare ids, which makes positions easy to read: 9 and 20 lie at 1
    // and 3.
    tables.FillRows(InfoOf<Health>, Ids({5, 9, 12, 20}), nullptr, true);
    View::Cache cache(tables);
    const auto entities = Ids({9, 20});
    const int health = cache.AddComponentsEntry<Health>(2);
    const int hits = cache.AddBuffersEntry<Hit>(2);
    EXPECT_EQ(hits, health + 1);
    EXPECT_EQ(cache.GetIndirection(health, entities).ToArray(), (Ints{1, 3}));

    // 7 goes in behind 5 and pushes 9 and 20 to positions 2 and 4, so the cached ones have to be
    // worked out again.
    tables.FillRows(InfoOf<Health>, Ids({7}), nullptr, true);
    EXPECT_EQ(cache.GetIndirection(health, entities).ToArray(), (Ints{2, 4}));
    cache.UpdateRows<Health>(health, entities, Healths{{90}, {200}});
    Healths rows(3, {-1});
    cache.SelectRows<Health>(health, entities, rows);
    EXPECT_EQ(ValuesOf(Slice<Health>(rows)), (Ints{90, 200, -1}));
    EXPECT_EQ(ValuesOf(tables.GetRows<Health>()), (Ints{0, 0, 90, 0, 200}));

    std::vector<BufferComponentData> handles(2);
    tables.RequireBuffers<Hit>(entities, handles, true);
    std::vector<BufferComponentData> selected(2);
    cache.SelectBufferRows<Hit>(hits, entities, selected);
    EXPECT_EQ(selected, handles);
    EXPECT_EQ(cache.GetBufferRow<Hit>(hits, entities, 1), handles[1]);

    // Announces a new entity list, with its length, before it is asked for: 12 lies at 3 among the
    // healths, and 20 at 1 among the buffers.
    cache.Invalidate(1);
    EXPECT_EQ(cache.GetIndirection(health, Ids({12})).ToArray(), Ints{3});
    EXPECT_EQ(cache.GetIndirection(hits, Ids({20})).ToArray(), Ints{1});
    cache.Invalidate(0);
    EXPECT_TRUE(cache.GetIndirection(health, {}).IsEmpty());
    EXPECT_THROW((void)cache.GetIndirection(hits, Ids({12})), InvalidOperationException);
}

TEST(ViewCache, TablesWithTheSameKeysShareTheirPositionsOnlyWhileBothStayUnchanged) {
    TableManager tables;
    tables.FillRows(InfoOf<Health>, Ids({5, 9, 12, 20}), nullptr, true);
    tables.FillRows(InfoOf<OldHealth>, Ids({5, 9, 12, 20}), nullptr, true);
    View::Cache cache(tables);
    const auto entities = Ids({9, 20});
    const int health = cache.AddComponentsEntry<Health>(2);
    const int old = cache.AddComponentsEntry<OldHealth>(2);
    EXPECT_EQ(cache.GetIndirection(health, entities).ToArray(), (Ints{1, 3}));
    EXPECT_EQ(cache.GetIndirection(old, entities).ToArray(), (Ints{1, 3}));

    // One table moves its rows: the other's positions no longer serve it, nor its own the other.
    tables.FillRows(InfoOf<OldHealth>, Ids({7}), nullptr, true);
    EXPECT_EQ(cache.GetIndirection(old, entities).ToArray(), (Ints{2, 4}));
    EXPECT_EQ(cache.GetIndirection(health, entities).ToArray(), (Ints{1, 3}));
    // Now both tables hold 5, 7, 9, 12, 20, so one set of positions fits both again.
    tables.FillRows(InfoOf<Health>, Ids({7}), nullptr, true);
    cache.Invalidate(2);
    EXPECT_EQ(cache.GetIndirection(old, entities).ToArray(), (Ints{2, 4}));
    EXPECT_EQ(cache.GetIndirection(health, entities).ToArray(), (Ints{2, 4}));

    // Same keys again, then a batch of other entities: nothing of the last batch is reused.
    cache.Invalidate(1);
    EXPECT_EQ(cache.GetIndirection(health, Ids({5})).ToArray(), Ints{0});
    EXPECT_EQ(cache.GetIndirection(old, Ids({5})).ToArray(), Ints{0});
    // Changes Health alone: its entry must notice that 5 is gone, while the entry of OldHealth
    // still answers 0.
    tables.DeleteRows(tables.GetComponentType<Health>(), Ids({5}));
    EXPECT_THROW((void)cache.GetIndirection(health, Ids({5})), InvalidOperationException);
    EXPECT_EQ(cache.GetIndirection(old, Ids({5})).ToArray(), Ints{0});
}

TEST(ViewCache, AnswersOnlyForTheTypesThatAViewCaches) {
    World world;
    auto cached = world.CreateView();
    // The false keeps OldHealth out of the cache and managed components have no entry, so Hit gets
    // 0 and Health gets 1.
    cached.Require<OldHealth>(false).RequireBuffer<Hit>().Require<Health>().RequireManaged<Puppet>();
    // Require hands back a reference to a temporary, so the view is moved out before the statement
    // ends.
    const View uncached = std::move(world.CreateView(Allocator::Temp, false).Require<Health>());
    const struct {
        bool Cached;
        int Entry;
    } expected[] = {{false, -1}, {true, 0}, {true, 1}, {false, -1}};
    int entries[4] = {7, 7, 7, 7};
    const bool answers[4] = {cached.TryGetCacheIndex<OldHealth>(entries[0]), cached.TryGetCacheIndex<Hit>(entries[1]),
                             cached.TryGetCacheIndex<Health>(entries[2]), cached.TryGetCacheIndex<Puppet>(entries[3])};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(answers[i], expected[i].Cached) << i;
        EXPECT_EQ(entries[i], expected[i].Entry) << i;
    }
    int entry = 7;
    EXPECT_FALSE(uncached.TryGetCacheIndex<Health>(entry));
    EXPECT_EQ(entry, -1);
}

struct Unseen {
    static constexpr ComponentName TypeName = "Samples.Unseen";
    int Value = 0;
};

struct UnseenTag {
    static constexpr TagName TypeName = "Samples.UnseenTag";
};

TEST(TypeUtility, NumbersTypesInTheOrderOfTheirFirstUseOnceForTheWholeProcess) {
    int unseen = 0;
    {
        // This world ends before the second begins, so a number that outlives it belongs to the
        // process and not to a world.
        World first;
        (void)first.GetComponentType<Unseen>();
        unseen = TypeUtility::GetTypeIndex<Unseen>();
    }
    EXPECT_GT(unseen, 0);
    World second;
    (void)second.GetTagComponentType<UnseenTag>();
    // Next in line only because nothing between the two first uses numbers another type.
    EXPECT_EQ(TypeUtility::GetTypeIndex<UnseenTag>(), unseen + 1);
    EXPECT_EQ(TypeUtility::GetTypeIndex<Unseen>(), unseen);
}

}  // namespace
}  // namespace Korvath::Ecs::Samples
