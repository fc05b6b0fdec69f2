/*
 * Checks how an arena hands out blocks, by taking sizes near its page limits and comparing page
 * index, offset and page count after each take. Takes move one position forward, a scope rolls it
 * back to where the scope began, and a clear returns it to the start while the pages stay for
 * reuse. Scopes must therefore end in the reverse of their order. A broken order throws from
 * Dispose; from a destructor it is reported or ends the process, depending on the build.
 */
#include "native_memory/arena.h"

#include <array>
#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/unhandled.h"

namespace Korvath::NativeMemory {
namespace {

using Ints = std::vector<int>;

class ArenaTest : public testing::Test {
protected:
    /// Takes bytes and answers with page index, page offset and page count.
    Ints After(int bytes) {
        // Writes to the whole block, not just its first byte. After(0) takes an empty block and so
        // only reads the position.
        arena.Take<char>(bytes).Set('x');
        return {arena.Position().PageIndex, arena.Position().PageOffset, arena.PagesCount()};
    }

    OwnedArena arena;
};

// After 255 bytes, one more would end exactly at 256, so it opens page 1 instead and lands at
// offset 1 there.
TEST_F(ArenaTest, ABlockNeverEndsAtTheEndOfTheCurrentPage) {
    EXPECT_EQ(After(255), (Ints{0, 255, 1}));
    EXPECT_EQ(After(1), (Ints{1, 1, 2}));
}

// Page 0 is still empty when 256 bytes do not fit below its end, so a new page takes index 0 and
// the old one moves to index 1, where the next 10 bytes go. Clearing moves the position back and
// keeps both pages.
TEST_F(ArenaTest, AnEmptyPageIsExchangedAndReused) {
    EXPECT_EQ(After(256), (Ints{0, 256, 2}));
    EXPECT_EQ(After(10), (Ints{1, 10, 2}));
    arena.Clear();
    EXPECT_EQ(After(0), (Ints{0, 0, 2}));
}

TEST_F(ArenaTest, PagesOutliveAScopeAndServeTheFirstBlockThatFits) {
    After(100);
    {
        const auto scope = arena.EnterScope();
        EXPECT_EQ(After(1000), (Ints{1, 1000, 2}));
        EXPECT_EQ(After(30), (Ints{2, 30, 3}));
    }
    EXPECT_EQ(After(0), (Ints{0, 100, 3}));
    // Behind the 100 bytes on page 0 there is no room for 200, so page 1, kept from the scope,
    // serves them. The 1024 bytes fit neither behind those 200 nor on page 2, so a new page comes
    // in at index 2 and the total grows to 4.
    EXPECT_EQ(After(200), (Ints{1, 200, 3}));
    EXPECT_EQ(After(1024), (Ints{2, 1024, 4}));
    EXPECT_EQ(After(256), (Ints{3, 256, 4}));
}

TEST_F(ArenaTest, AReservedPageWaitsForTheBlocksThatOutgrowTheCurrentOne) {
    arena.Reserve(1024);
    EXPECT_EQ(After(200), (Ints{0, 200, 2}));
    arena.Reserve(1000);
    EXPECT_EQ(After(1024), (Ints{1, 1024, 2}));
    EXPECT_EQ(After(900), (Ints{1, 1924, 2}));
    arena.Reserve(100);
    EXPECT_EQ(After(0), (Ints{1, 1924, 3}));

    for (const int bytes : {Arena::MaxBlockBytes + 1, INT_MAX}) {
        EXPECT_THROW(arena.Reserve(bytes), ArgumentOutOfRangeException);
    }
    EXPECT_EQ(arena.PagesCount(), 3);
}

TEST_F(ArenaTest, BlocksTakenAcrossPagesScopesAndClearsKeepTheirBytes) {
    // Each block is filled with its own byte; a block handed out twice, or outside its page, overwrites another.
    std::vector<Slice<char>> blocks;
    const auto take = [&](int bytes) {
        blocks.push_back(arena.Take<char>(bytes));
        blocks.back().Set(static_cast<char>(blocks.size()));
    };
    const auto expectIntact = [&] {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            for (const char c : blocks[b]) {
                ASSERT_EQ(c, static_cast<char>(b + 1)) << "block " << b;
            }
        }
    };
    take(200);
    {
        const auto scope = arena.EnterScope();
        take(100);
        take(700);
        take(40);
        expectIntact();
        // The scope is about to give the three inner blocks back, so their slices go first: later
        // takes may reuse the bytes, and numbering goes on from 2.
        blocks.resize(1);
    }
    for (const int bytes : {50, 600, 500, 1, 250}) {
        take(bytes);
    }
    expectIntact();
    arena.Clear();
    blocks.clear();
    for (const int bytes : {255, 3, 600, 17}) {
        take(bytes);
    }
    expectIntact();
}

TEST_F(ArenaTest, AScopeCannotMoveThePositionForward) {
    auto outer = arena.EnterScope();
    After(10);
    auto inner = arena.EnterScope();
    outer.Dispose();
    // The inner scope began at offset 10, but the outer one has already rolled back to 0. Ending
    // it would move the position forward, so it throws and the position stays.
    EXPECT_THROW(inner.Dispose(), InvalidOperationException);
    EXPECT_EQ(After(0), (Ints{0, 0, 1}));
}

TEST_F(ArenaTest, AScopeThatEndsOutOfOrderIsReportedAndLeavesThePosition) {
    const auto endOutOfOrder = [this] {
        std::unique_ptr<ArenaScope> inner;
        {
            const auto outer = arena.EnterScope();
            After(10);
            // Kept on the heap to outlive outer, whose rollback to offset 0 comes first; ending
            // this scope, begun at 10, then points forward.
            inner.reset(new ArenaScope(arena.EnterScope()));
        }
        inner.reset();
    };
#ifdef NDEBUG
    std::vector<std::string> reported;
    const auto listening = UnhandledErrors().Subscribe([&](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const InvalidOperationException& failure) {
            reported.push_back(failure.Message());
        }
    });
    endOutOfOrder();
    // Makes the next scope begin at offset 5. Begun at 0, it would match the cleared position and
    // have nothing to report.
    After(5);
    {
        const auto scope = arena.EnterScope();
        arena.Clear();
    }
    EXPECT_EQ(reported, (std::vector<std::string>(2, "Arena rollback position behind actual position")));
    EXPECT_EQ(After(0), (Ints{0, 0, 1}));
#else
    EXPECT_DEATH(endOutOfOrder(), "Arena rollback position behind actual position");
#endif
}

TEST_F(ArenaTest, TypedTakesAreAlignedPackedAndReusedAfterAScope) {
    const auto* byte = reinterpret_cast<std::byte*>(arena.TakeRaw<char>(1));
    EXPECT_EQ(reinterpret_cast<std::byte*>(arena.TakeRaw<int>(1)) - byte, 4);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(arena.TakeRaw<std::uint64_t>(1)) % 8, 0U);
    const int offset = arena.Position().PageOffset;
    (void)arena.Take<std::array<float, 3>>(3);
    EXPECT_EQ(arena.Position().PageOffset, offset + 36);

    // 400 bytes get a page of 512, which still holds 100 more.
    EXPECT_EQ(After(400), (Ints{1, 400, 2}));
    EXPECT_EQ(After(100), (Ints{1, 500, 2}));

    Slice<int> first;
    {
        const auto scope = arena.EnterScope();
        first = arena.Take<int>(10);
        first.Set(7);
    }
    const auto second = arena.Take<int>(10);
    // The rollback gives the same place to the next take, and Take leaves old bytes as they are,
    // so the sevens are still there.
    EXPECT_EQ(second.GetPointer(), first.GetPointer());
    EXPECT_EQ(second.ToArray(), Ints(10, 7));
}

TEST_F(ArenaTest, CopiesOfTheHandleShareOnePosition) {
    const Arena copy = arena;
    const auto* mine = arena.TakeRaw<int>(2);
    const auto* theirs = copy.TakeRaw<int>(2);
    EXPECT_EQ(theirs - mine, 2);
    {
        const auto scope = copy.EnterScope();
        After(50);
    }
    EXPECT_EQ(After(0), (Ints{0, 16, 1}));
}

TEST_F(ArenaTest, EmptyTakesAreNullAndTakeNothing) {
    // Offset 3 is not aligned for an int, so even padding without a block would show at the end as
    // 4.
    After(3);
    const Slice<const int> none;
    const Slice<int> empties[] = {
        arena.TakeClean<int>(0),       arena.TakeRepeated(0, 1),     arena.TakeCopy(none),
        arena.TakeSelection(none, {}), arena.TakeFiltered(none, {}), arena.CreateReducer<int>(0).Values(),
    };
    for (const auto& empty : empties) {
        EXPECT_EQ(empty.GetPointer(), nullptr);
        EXPECT_EQ(empty.Length(), 0);
    }
    EXPECT_EQ(After(0), (Ints{0, 3, 1}));
}

TEST(Arena, ADefaultHandleRefusesUseAndDisposesToNothing) {
    Arena none;
    EXPECT_THROW((void)none.EnterScope(), MissingObjectException);
    EXPECT_THROW((void)none.Take<int>(1), MissingObjectException);
    EXPECT_THROW(none.Clear(), MissingObjectException);
    none.Dispose();
    ArenaScope().Dispose();
}

TEST_F(ArenaTest, BuildersFillAlignedBlocks) {
    // Leaves an 'x' in the first byte, so the zeros of TakeClean cannot come from untouched
    // memory.
    After(1);
    arena.Clear();
    const auto zeros = arena.TakeClean<char>(3);
    const auto wide = arena.TakeRepeated(3, 1.5);
    EXPECT_EQ(zeros.ToArray(), std::vector<char>(3, 0));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.GetPointer()) % alignof(double), 0U);

    const Ints source{1, 2, 3};
    EXPECT_EQ(arena.TakeSelection(Slice<const int>(source), Ints{2, 0, 2}).ToArray(), (Ints{3, 1, 3}));
    EXPECT_EQ(arena.TakeFiltered(Slice<const int>(source), std::array{true, false, true}).ToArray(), (Ints{1, 3}));
    EXPECT_EQ(arena.TakeRaw<int>(0), nullptr);
    EXPECT_THROW((void)arena.Take<int>(-1), ArgumentOutOfRangeException);
}

TEST_F(ArenaTest, AReducerKeepsItsArraysInStep) {
    auto odd = arena.CreateReducer<int, char, int>(4);
    for (int i = 0; i < 4; ++i) {
        // Adds an element to all three arrays or to none, so equal indices belong together: i = 1
        // gives 1, 'b', -1 and i = 3 gives 3, 'd', -3.
        odd.Keep(i % 2 == 1, i, static_cast<char>('a' + i), -i);
    }
    const auto [numbers, letters, negatives] = odd.Deconstruct();
    EXPECT_EQ(numbers.ToArray(), (Ints{1, 3}));
    EXPECT_EQ(letters.ToArray(), (std::vector{'b', 'd'}));
    EXPECT_EQ(negatives.ToArray(), (Ints{-1, -3}));
    EXPECT_TRUE(arena.CreateReducer<int>(0).Values().IsEmpty());
}

#if __has_feature(address_sanitizer)
TEST_F(ArenaTest, TheSanitizerSeesAUseAfterRollback) {
    Slice<int> block;
    {
        const auto scope = arena.EnterScope();
        block = arena.TakeClean<int>(4);
    }
    EXPECT_DEATH(block[0] = 1, "use-after-poison");

    const auto again = arena.Take<int>(4);
    // At the same address, the new take must lift the poison left by the rollback, or the write
    // below would stop the test itself.
    ASSERT_EQ(again.GetPointer(), block.GetPointer());
    again[3] = 1;
    arena.Clear();
    EXPECT_DEATH(again[3] = 2, "use-after-poison");
}
#endif

}  // namespace
}  // namespace Korvath::NativeMemory
