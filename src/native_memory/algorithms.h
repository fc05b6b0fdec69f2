#pragma once

#include <bit>
#include <cstdint>

#include "native_memory/slice.h"

namespace Korvath::NativeMemory {

/// Bulk moves over untyped items, compiled once for all element types.
namespace Algorithms {

/// Moves the items whose flag is true to the front, in order, and returns how many there are.
int Reduce(int itemSize, int length, void* data, const bool* filter);
/// Copies the items whose flag is true to `target`, in order, and returns how many there are. `target` is `source`
/// itself or lies outside it.
int Filter(int itemSize, int length, const void* source, const bool* filter, void* target);

/// Opens a gap at each of the ascending final positions `indices`. `data` already has room for them.
void Expand(int itemSize, int dataLength, void* data, int indicesLength, const int* indices);

/// `target[i] = source[indices[i]]`
void Gather(int itemSize, const void* source, Slice<const int> indices, void* target);

/// `target[indices[i]] = source[i]`
void Scatter(int itemSize, const void* source, Slice<const int> indices, void* target);

/// `target[targets[i]] = source[sources[i]]`
void Transfer(int itemSize, const void* source, Slice<const int> sources, void* target, Slice<const int> targets);

}  // namespace Algorithms

/// A flag and the integer that holds it, at one address.
union BoolToInt {
    int Int;
    bool Bool;

    /// 1 for true and 0 for false, without a comparison: the flag's one byte, widened. Read through the record, the
    /// integer would be a member that was not the last one written.
    [[nodiscard]] static int Convert(bool value) { return std::bit_cast<std::uint8_t>(value); }
};

// A filter is a slice of flags parallel to some items: true keeps the item, false drops it.

[[nodiscard]] int CountTrue(Slice<const bool> filter);
[[nodiscard]] bool HasAnyFalse(Slice<const bool> filter);
[[nodiscard]] bool HasAnyTrue(Slice<const bool> filter);

/// Changes `filter` in place and returns it.
Slice<bool> And(Slice<bool> filter, Slice<const bool> otherFilter);

/// Compacts `slice` in place and returns the part that is kept.
template <Unmanaged T>
[[nodiscard]] Slice<T> Reduce(Slice<T> slice, Slice<const bool> filter) {
    assert(filter.Length() >= slice.Length());
    return slice.Take(Algorithms::Reduce(sizeof(T), slice.Length(), slice.GetPointer(), filter.GetPointer()));
}

/// Adds to every element, wrapping around.
void Add(Slice<int> values, int value);

inline void Decrement(Slice<int> values) {
    Add(values, -1);
}

}  // namespace Korvath::NativeMemory
