/*
 * Drives a Buffer pool first by its raw handles and headers, then through BufferAccess, on its own
 * and inside a World. A handle pairs a generation with an index, and a header holds a start, a
 * length and a capacity. The regions of a pool lie one after another, so the growth of one shifts
 * those behind it.
 */
#include <gtest/gtest.h>

#include "ecs/support/test_components.h"

namespace Korvath::Ecs::Samples {
namespace {

using Ints = std::vector<int>;
using Handles = std::vector<BufferComponentData>;
using Headers = std::vector<BufferHeader>;

class PoolTest : public testing::Test {
protected:
    BufferAccess<Hit> Open(int index) { return {{.Index = index}, pool}; }

    NativeMemory::OwnedArena arena;
    Buffer pool{NativeMemory::LayoutOf<Hit>, Hit::TypeName};
    // Takes its handles from both members above, so it has to be declared after them.
    Handles first = pool.Allocate(3, 4, arena).ToArray();
};

TEST_F(PoolTest, ReissuesTheOldestHandlesAndMovesLaterRegionsWithTheirItems) {
    EXPECT_EQ(first, (Handles{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(pool.Headers().ToArray(), (Headers{{0, 0, 4}, {4, 0, 4}, {8, 0, 4}}));
    Open(0).Push({9});
    Open(1).Push(std::vector<Hit>{{1}, {2}});

    pool.Release(Handles{first[2], first[0]}, arena);
    EXPECT_FALSE(Open(0).IsValid());
    EXPECT_EQ(FailureOf<KestrixBufferOperationException>([&] { pool.Release(AsSlice(first[2]), arena); }),
              "Trying to release buffer that has already released. Buffer type Samples.Hit. Index 2. "
              "Released generation 0Actual generation 1.");

    // Index 2 was released before index 0, so it comes back first, each with its generation raised
    // to 1; the third handle needs a new index.
    EXPECT_EQ(pool.Allocate(3, 4, arena).ToArray(), (Handles{{1, 2}, {1, 0}, {0, 3}}));
    EXPECT_EQ(pool.Headers().ToArray(), (Headers{{0, 0, 8}, {8, 2, 4}, {12, 0, 8}, {20, 0, 4}}));
    EXPECT_EQ(ValuesOf(Open(1)), (Ints{1, 2}));
}

// Starting from a capacity of 4, 3 items stay, 4 items double it to 8, and 9 items, which 8 could
// not hold, get exactly 9.
TEST_F(PoolTest, ARegionGrowsOnceItWouldBeFull) {
    Open(0).Resize(3);
    Open(1).Resize(4);
    Open(2).Resize(9);
    EXPECT_EQ(pool.Headers().ToArray(), (Headers{{0, 3, 4}, {4, 4, 8}, {12, 9, 9}}));
}

TEST_F(PoolTest, AcceptsItemsThatItsOwnGrowthMoves) {
    const auto early = Open(0);
    const auto late = Open(2);
    late.Push(std::vector<Hit>{{1}, {2}, {3}});
    // The source lies in the very region that has to grow from 4 to hold 6 items, so it must still
    // be read correctly after the move.
    late.Push(late.Items());
    early.Push(late.Items());
    EXPECT_EQ(ValuesOf(early), (Ints{1, 2, 3, 1, 2, 3}));

    early.Reset(early.Items());
    early.Reset(early.Items().TakeLast(5));
    EXPECT_EQ(ValuesOf(early), (Ints{2, 3, 1, 2, 3}));
    EXPECT_EQ(ValuesOf(late), (Ints{1, 2, 3, 1, 2, 3}));
}

TEST(BufferAccess, OutlivesClearingButNotTheFlushOfItsRow) {
    World world;
    const auto robot = world.CreateEntity();
    EXPECT_FALSE(world.GetBuffer<Hit>(robot).IsValid());
    EXPECT_THROW(world.GetBuffer<Hit>(robot).Push({1}), InvalidOperationException);

    const auto hits = world.RequireBuffer<Hit>(robot);
    hits.Push({1});
    EXPECT_EQ(ValuesOf(world.RestoreBuffer<Hit>(hits.Elide())), Ints{1});
    world.ClearBuffers<Hit>();
    EXPECT_TRUE(hits.IsEmpty());

    world.Lock();
    // Under the lock the removal only waits, so the access stays valid until the unlock flushes
    // it.
    world.RemoveBuffers<Hit>(AsSlice(robot));
    EXPECT_TRUE(hits.IsValid());
    world.Unlock();
    EXPECT_FALSE(hits.IsValid());
    EXPECT_FALSE(world.HasBuffer<Hit>(robot));
    EXPECT_NE(world.RequireBuffer<Hit>(robot), hits);
}

TEST(BufferAccess, IsNamedByItsNumberAndGenerationWhateverItsWorld) {
    World one;
    World other;
    const BufferComponentData row{.Generation = 2, .Index = 1};
    EXPECT_EQ(one.RestoreBuffer<Hit>(row), other.RestoreBuffer<Hit>(row));
    EXPECT_EQ(one.RestoreBuffer<Hit>(row).GetHashCode(), 399);
    EXPECT_EQ(BufferAccess<Hit>().GetHashCode(), 0);
    EXPECT_EQ(BufferAccess<Hit>().Elide(), BufferComponentData{});
    EXPECT_NE(one.RestoreBuffer<Hit>(row), one.RestoreBuffer<Hit>({.Generation = 3, .Index = 1}));
}

}  // namespace
}  // namespace Korvath::Ecs::Samples
