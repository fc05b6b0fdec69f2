/*
 * Sorts by counting how often each byte value occurs and placing the keys accordingly, lowest byte
 * first. SortByLowWord runs four such passes between two buffers, and SortWithIndirection lets
 * each old position ride along in the upper half of a 64-bit pair.
 */
#include "ecs/algorithms/radix.h"

#include <array>
#include <numeric>

#include "native_memory/array.h"

namespace Korvath::Ecs::Radix {
namespace {

using NativeMemory::Arena;
using NativeMemory::Slice;

template <typename Key>
void CountingPass(int byteIndex, Slice<const Key> source, Slice<Key> dest) {
    const int shift = 8 * (byteIndex % static_cast<int>(sizeof(Key)));
    std::array<int, 256> counter{};
    for (const Key key : source) {
        ++counter[(key >> shift) & 0xFF];
    }
    // Counts become first slots: 2, 0, 3 turn into 0, 2, 2.
    std::exclusive_scan(counter.begin(), counter.end(), counter.begin(), 0);
    for (const Key key : source) {
        // Reading forward and filling each bucket upwards keeps equal bytes in source order, on
        // which the later passes rely.
        dest[counter[(key >> shift) & 0xFF]++] = key;
    }
}

template <typename Key>
void SortByLowWord(Slice<Key> data, Slice<Key> scratch) {
    // Each turn goes to scratch and back, so the result ends in data.
    for (int byteIndex = 0; byteIndex < 4; byteIndex += 2) {
        CountingPass<Key>(byteIndex, data, scratch);
        CountingPass<Key>(byteIndex + 1, scratch, data);
    }
}

}  // namespace

void Sort(int byteIndex, Slice<const std::uint32_t> source, Slice<std::uint32_t> dest) {
    CountingPass(byteIndex, source, dest);
}

void Sort(int byteIndex, Slice<const std::uint64_t> source, Slice<std::uint64_t> dest) {
    CountingPass(byteIndex, source, dest);
}

void Sort(Slice<std::uint32_t> data) {
    const NativeMemory::Array<std::uint32_t> scratch(data.Length(), NativeMemory::Allocator::Temp);
    SortByLowWord(data, scratch.Slice());
}

void Sort(Slice<std::uint32_t> data, Arena arena) {
    const auto scope = arena.EnterScope();
    SortByLowWord(data, arena.Take<std::uint32_t>(data.Length()));
}

Slice<int> SortWithIndirection(Slice<std::uint32_t> data, Arena arena) {
    // Taken before the scope opens, so that it outlives the pairs and the scratch.
    const auto positions = arena.Take<int>(data.Length());
    const auto scope = arena.EnterScope();
    const auto pairs = arena.Take<std::uint64_t>(data.Length());
    for (int i = 0; i < data.Length(); ++i) {
        // Keys 7, 3, 7 come back as 3, 7, 7 with positions 1, 0, 2.
        pairs[i] = static_cast<std::uint64_t>(i) << 32 | data[i];
    }
    SortByLowWord(pairs, arena.Take<std::uint64_t>(data.Length()));
    for (int i = 0; i < data.Length(); ++i) {
        data[i] = static_cast<std::uint32_t>(pairs[i]);
        positions[i] = static_cast<int>(pairs[i] >> 32);
    }
    return positions;
}

}  // namespace Korvath::Ecs::Radix
