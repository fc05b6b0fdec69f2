#pragma once

#include "native_memory/slice.h"

namespace Korvath::NativeMemory {

/// The growable storage under every native vector. Its owner supplies the element layout and the allocator.
///
/// It grows to the next power of two, at least four, never shrinks and never clears. Growth moves the elements.
/// Growth past `MemoryUtility::MaxBytes` throws `ArgumentOutOfRangeException` and changes nothing.
struct VectorData {
    void* Buffer = nullptr;
    int Length = 0;
    int Capacity = 0;

    /// A header on the heap, which `Free` releases together with its storage.
    [[nodiscard]] static VectorData* Allocate(ElementLayout layout, int capacity, Allocator allocator);
    static void Free(VectorData* data, Allocator allocator);
    /// For a handle that has no header.
    [[noreturn]] static void ThrowMissing();

    /// Storage for a header that its owner holds inline, which `FreeData` releases.
    static void AllocateData(VectorData& data, ElementLayout layout, int capacity, Allocator allocator);
    static void FreeData(VectorData& data, Allocator allocator);

    [[nodiscard]] void* At(ElementLayout layout, int index) const {
        return static_cast<std::byte*>(Buffer) + layout.Bytes(index);
    }

    void Resize(ElementLayout layout, std::int64_t newLength, Allocator allocator);
    /// Grows, as `Resize` would to that length, so that up to `capacity` elements fit without moving. The length and
    /// the elements stay.
    void Reserve(ElementLayout layout, std::int64_t capacity, Allocator allocator);

    /// Both return the first of `count` uninitialised elements.
    void* Append(ElementLayout layout, int count, Allocator allocator);
    void* Insert(ElementLayout layout, int index, int count, Allocator allocator);

    /// Grows, leaving a gap at each of the ascending final positions.
    void Expand(ElementLayout layout, Slice<const int> indices, Allocator allocator);
    /// Expands at `targets` and puts `values[sources[i]]` at `targets[i]`. The values lie outside this storage.
    void Merge(ElementLayout layout, Slice<const int> targets, Slice<const int> sources, const void* values,
               Allocator allocator);

    void Reduce(ElementLayout layout, Slice<const bool> filter);
    void Remove(ElementLayout layout, int index, int count);
    /// Returns the first removed element, which stays readable until it is overwritten.
    void* Pop(ElementLayout layout, int count) {
        assert(count >= 0 && count <= Length);
        Length -= count;
        return At(layout, Length);
    }
    void Clear() { Length = 0; }
};

}  // namespace Korvath::NativeMemory
