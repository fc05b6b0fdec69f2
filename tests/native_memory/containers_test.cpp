/*
 * Checks slices, filters, vectors and arrays over unmanaged memory by comparing their contents,
 * capacities and pointers with worked results. A slice is a view that edits its owner's memory and
 * cannot resize it. Vectors own storage that moves when it grows, so pointers into it last only
 * until then, while copied handles follow the growth. Impossible sizes must be refused before
 * anything changes, and a handle without storage throws on use.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <type_traits>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "native_memory/algorithms.h"
#include "native_memory/array.h"
#include "native_memory/slice_text.h"
#include "native_memory/vector.h"
#include "platform/errors.h"

namespace Korvath::NativeMemory::Samples {

/// Records that declare no name of their own.
struct Unnamed {
    int Value = 0;
};
struct Parameters {
    struct Accuracy {
        int Value = 0;
    };
};

}  // namespace Korvath::NativeMemory::Samples

namespace Korvath::NativeMemory {
namespace {

using Ints = std::vector<int>;

/// "parameter: message" of the size error that the action throws.
template <typename Action>
std::string SizeErrorOf(Action action) {
    // Other exceptions pass through to the test; "none" means that the action threw nothing.
    try {
        action();
    } catch (const ArgumentOutOfRangeException& error) {
        return error.ParamName() + ": " + error.Message();
    }
    return "none";
}

TEST(Slice, EditsTheMemoryOfItsOwner) {
    Ints memory{10, 20, 30, 40, 50};
    const Slice<int> all = memory;
    // Moves 40 and 50 forward over the erased elements. The view cannot shrink its owner, so the
    // length stays 5 and the last two places keep their old values.
    all.Erase(1, 2);
    EXPECT_EQ(memory, (Ints{10, 40, 50, 40, 50}));

    // Copies only the two elements that the target has room for and drops the 3; memory is then 1,
    // 2, 50, 40, 50.
    all.Take(2).CopyFrom(Ints{1, 2, 3});
    all.TakeLast(1).ClearMemory();
    Slice<int>(all, 2, 1).Reinterpret<unsigned>().Set(7);
    EXPECT_EQ(ToString(all), "[1, 2, 7, 40, 0]");

    Ints picked(4, -1);
    all.Select(Ints{3, 0, 3}, picked);
    EXPECT_EQ(picked, (Ints{40, 1, 40, -1}));

    auto walk = all.Take(1).GetEnumerator();
    ASSERT_TRUE(walk.MoveNext());
    EXPECT_EQ(walk.Current(), 1);
    EXPECT_FALSE(walk.MoveNext());
}

TEST(Slice, ShowsEachElementByItsOwnTextForm) {
    const std::array<glm::vec3, 2> vectors{glm::vec3(1, 0.5F, -2), glm::vec3(0)};
    EXPECT_EQ(ToString(Slice<const glm::vec3>(vectors)), "[(1, 0.5, -2), (0, 0, 0)]");
    const std::array flags{true, false};
    EXPECT_EQ(ToString(Slice<const bool>(flags)), "[True, False]");
}

TEST(Slice, ShowsARecordWithoutATextFormByItsTypeName) {
    const std::array<Chunk, 2> chunks{};
    EXPECT_EQ(ToString(Slice<const Chunk>(chunks)), "[NativeMemory.Collections.Chunk, NativeMemory.Collections.Chunk]");
    // Named by every namespace and record around it, as every compiler spells it.
    const std::array<Samples::Unnamed, 1> records{};
    EXPECT_EQ(ToString(Slice<const Samples::Unnamed>(records)), "[Korvath::NativeMemory::Samples::Unnamed]");
    const std::array<Samples::Parameters::Accuracy, 1> nested{};
    EXPECT_EQ(ToString(Slice<const Samples::Parameters::Accuracy>(nested)),
              "[Korvath::NativeMemory::Samples::Parameters::Accuracy]");
}

TEST(Slice, BulkOperationsAcceptTheNullSlice) {
    const Slice<float> none;
    none.ClearMemory();
    none.CopyFrom(none);
    none.Erase(0, 0);
    EXPECT_EQ(ToString(Reduce(none, {})), "[]");
    EXPECT_FALSE(HasAnyFalse({}) || HasAnyTrue({}));
}

TEST(Filters, KeepWhatAFilterOfAnyLengthKeepsInPlaceOrInACopy) {
    for (const int length : {10, 64, 65, 300}) {
        Ints items(static_cast<std::size_t>(length));
        std::iota(items.begin(), items.end(), 0);
        // A plain array, since std::vector<bool> packs its flags into bits and has no bool pointer
        // to give.
        auto filter = std::make_unique<bool[]>(static_cast<std::size_t>(length));
        Ints expected;
        for (int i = 0; i < length; ++i) {
            // The i / 5 term shifts the pattern every five elements: of the first ten, 0, 3, 5 and
            // 8 are dropped, which leaves runs of one and of two.
            filter[i] = (i * 7 + i / 5) % 3 != 0;
            if (filter[i]) {
                expected.push_back(i);
            }
        }
        Ints copy(items.size());
        const int copied = Algorithms::Filter(4, length, items.data(), filter.get(), copy.data());
        EXPECT_EQ(Ints(copy.begin(), copy.begin() + copied), expected) << length;
        std::vector<glm::vec3> rows(items.size());
        std::ranges::transform(items, rows.begin(), [](int i) { return glm::vec3(static_cast<float>(i)); });
        const int kept = Algorithms::Reduce(sizeof(glm::vec3), length, rows.data(), filter.get());
        ASSERT_EQ(kept, std::ssize(expected)) << length;
        for (int k = 0; k < kept; ++k) {
            EXPECT_EQ(rows[k].x, static_cast<float>(expected[k])) << length;
        }
        // Comes last because it compacts items itself, which the two checks above still read.
        EXPECT_EQ(Reduce<int>(items, {filter.get(), length}).ToArray(), expected) << length;
    }
}

TEST(Filters, CompactByRunsAndKeepTheOrder) {
    Ints items{1, 2, 3, 4, 5, 6, 7};
    std::array filter{true, false, false, true, true, false, true};
    EXPECT_EQ(Reduce<int>(items, filter).ToArray(), (Ints{1, 4, 5, 7}));
    EXPECT_EQ(CountTrue(And(filter, std::array{false, true, true, true, true, true, true})), 3);
    EXPECT_EQ(BoolToInt::Convert(true) + BoolToInt::Convert(false), 1);

    Ints edges{INT_MIN, 5};
    Decrement(edges);
    // The lowest int wraps round to the highest instead of overflowing.
    EXPECT_EQ(edges, (Ints{INT_MAX, 4}));
}

TEST(Vector, GrowsToThePowerOfTwoOfTheNeededLength) {
    // Each row holds the first capacity, the length asked for and the capacity expected. Growth
    // goes to a power of two, at least 4: length 5 gives 8 and 1000 gives 1024. Where no growth is
    // needed, a capacity such as 31 stays as given.
    const int cases[][3] = {{0, 1, 4}, {3, 4, 4}, {4, 4, 4}, {4, 5, 8}, {31, 31, 31}, {31, 32, 32}, {8, 1000, 1024}};
    for (const auto& [capacity, length, grown] : cases) {
        FixedVector<int> vector(capacity, Allocator::Temp);
        vector.Push(42);
        vector.Resize(length);
        EXPECT_EQ(vector.Capacity(), grown) << capacity << " to " << length;
        EXPECT_EQ(vector[0], 42);
    }
}

TEST(Vector, MergesInsertsAndRemovesInPlace) {
    FixedVector<int> vector;
    vector.Append(Ints{1, 2, 3});
    // The first list names places in the merged result, the second the index of the value for
    // each: place 0 gets value 2 (90), place 2 gets value 0 (70) and place 5 gets value 1 (80).
    // The old 1, 2, 3 fill the free places in order.
    vector.Merge(Ints{0, 2, 5}, Ints{2, 0, 1}, Ints{70, 80, 90});
    EXPECT_EQ(vector.Slice().ToArray(), (Ints{90, 1, 70, 2, 3, 80}));

    vector.Insert(1, 5);
    vector.RemoveRange(2, 2);
    vector.Pop(1);
    // The steps above leave 90, 5, 2, 3: 5 went in at index 1, then 1 and 70 went out, then the
    // last element.
    vector.Reduce(std::array{true, true, false, true});
    const auto moved = std::move(vector);
    EXPECT_EQ(moved.Slice().ToArray(), (Ints{90, 5, 3}));
}

TEST(Vector, ReservesRoomByTheGrowthRuleAndKeepsItsElements) {
    FixedVector<int> vector(0, Allocator::Temp);
    vector.Append(Ints{1, 2, 3}.data(), 3);
    vector.Reserve(9);
    EXPECT_EQ(vector.Capacity(), 16);
    EXPECT_EQ(vector.Slice().ToArray(), (Ints{1, 2, 3}));
    const int* storage = vector.GetPointer();
    vector.Reserve(2);
    (void)vector.Append(13);
    // 3 + 13 = 16 elements fill the storage to its last place, so it does not move and the earlier
    // pointer still holds.
    EXPECT_EQ(vector.Capacity(), 16);
    EXPECT_EQ(vector.GetPointer(), storage);
}

TEST(Vector, AppendsCopiesFromMemoryElsewhereAndKeepsItsAllocator) {
    const Ints source{4, 5, 6};
    FixedVector<int> fixed(0, Allocator::Temp);
    OwnedVector<int> shared(1, Allocator::TempJob);
    // Copied while shared is empty, this handle must still see the four elements added after
    // shared has outgrown its capacity of 1.
    const Vector<int> copy = shared;
    for (int round = 0; round < 2; ++round) {
        int* first = fixed.Append(source.data(), 3);
        EXPECT_EQ(first, fixed.GetPointer() + 3 * round);
        EXPECT_EQ(shared.Append(source.data() + 1, 2), shared.GetPointer() + 2 * round);
    }
    EXPECT_EQ(fixed.Slice().ToArray(), (Ints{4, 5, 6, 4, 5, 6}));
    EXPECT_EQ(copy.Slice().ToArray(), (Ints{5, 6, 5, 6}));
    EXPECT_EQ(fixed.Append(nullptr, 0), fixed.end());
    EXPECT_EQ(fixed.Allocator(), Allocator::Temp);
    EXPECT_EQ(copy.Allocator(), Allocator::TempJob);
}

TEST(Vector, HandlesShareTheirChunkThroughAllGrowth) {
    ChunkedVector<int> chunks;
    // Both levels grow under this handle: its own chunk from capacity 0 to nine elements, and the
    // list from one chunk to ten.
    auto first = chunks.AddChunk(0);
    for (int i = 0; i < 9; ++i) {
        chunks.AddChunk(4).Push(-i);
        chunks[0].Push(i);
    }
    EXPECT_EQ(first.Length(), 9);
    EXPECT_EQ(first[8], 8);
    EXPECT_EQ(chunks.GetChunkSlice(9).ToArray(), Ints{-8});
}

TEST(Vector, AHandleWithoutStorageRefusesUse) {
    EXPECT_THROW((void)Vector<int>().Length(), MissingObjectException);

    OwnedVector<int> disposed;
    disposed.Dispose();
    EXPECT_THROW((void)disposed.GetPointer(), MissingObjectException);
    EXPECT_THROW(disposed.Push(1), MissingObjectException);

    // A handle copied after disposal has no storage either, and on it even Dispose throws.
    Vector<int> copy = disposed;
    for (const auto& use : std::initializer_list<std::function<void()>>{
             [&] { (void)copy.Capacity(); },
             [&] { copy.Reduce({}); },
             [&] { copy.Dispose(); },
             [] { Vector<int>().Dispose(); },
         }) {
        EXPECT_THROW(use(), MissingObjectException);
    }
    EXPECT_FALSE(copy.IsCreated());
}

TEST(Containers, RefuseImpossibleSizesAndStayWhole) {
    const std::string tooLarge = " * sizeof(T) cannot exceed 2147483647 bytes";
    EXPECT_EQ(SizeErrorOf([] { OwnedVector<int>(-1); }), "capacity: Capacity must be non negative");
    // 536870912 * 4 is 2147483648 bytes, one past the limit. Below, 178956971 * 12 is 2147483652,
    // while one element fewer would fit.
    EXPECT_EQ(SizeErrorOf([] { OwnedVector<int>(536870912); }), "capacity: Capacity" + tooLarge);
    EXPECT_EQ(SizeErrorOf([] { (void)Repeat(0, -1, Allocator::Temp); }), "length: Length must be non negative");
    EXPECT_EQ(SizeErrorOf([] { Array<std::array<int, 3>>(178956971, Allocator::Temp); }), "length: Length" + tooLarge);

    OwnedVector<char> bytes;
    bytes.Push('a');
    // The length itself is within the limit, but growth would round it up to 2^31 bytes.
    EXPECT_EQ(SizeErrorOf([&] { bytes.Resize((1 << 30) + 1); }), "newLength: Capacity" + tooLarge);
    // 1 + INT_MAX does not fit an int, yet it must end in the same size error. Both refusals leave
    // the element and the capacity as they were.
    EXPECT_EQ(SizeErrorOf([&] { bytes.Append(INT_MAX); }), "newLength: Capacity" + tooLarge);
    EXPECT_EQ(bytes.Slice().ToArray(), std::vector{'a'});
    EXPECT_EQ(bytes.Capacity(), 4);
}

TEST(Containers, AFailedAllocationIsNeverTakenForMemory) {
    // No heap can grant 2^62 bytes, so the failure is certain and must not come back as a null
    // pointer.
    const auto impossible = [] { (void)MemoryUtility::Malloc(std::int64_t{1} << 62, 4, Allocator::Persistent); };
#if __has_feature(address_sanitizer)
    // The sanitizer's allocator stops the process where the heap would throw.
    EXPECT_DEATH(impossible(), "allocation-size-too-big");
#else
    EXPECT_THROW(impossible(), std::bad_alloc);
#endif
}

TEST(Array, OwnsACopyAndReleasesItOnce) {
    Ints source{1, 2, 3};
    auto array = CreateArray(Slice<int>(source), Allocator::Persistent);
    source[0] = 9;
    // Copies the 9 from source[0] to array[2]. The 1 still at the front shows that the array has
    // memory of its own.
    Array<int>::Copy(source, 0, array, 2, 1);
    auto moved = std::move(array);
    EXPECT_EQ(moved.Slice().ToArray(), (Ints{1, 2, 9}));
    moved.Dispose();
    // A second Dispose finds nothing left to release and does nothing.
    moved.Dispose();
    EXPECT_EQ(moved.Length(), 0);
}

}  // namespace
}  // namespace Korvath::NativeMemory
