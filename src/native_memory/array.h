/*
 * Owns a heap block through a slice that holds its pointer and length. Construction allocates,
 * moving hands the block over without copying elements, and destruction frees it. Slices taken
 * from an array do not keep its block alive, so they must not be used after `Dispose`.
 */
#pragma once

#include <utility>

#include "native_memory/slice.h"

namespace Korvath::NativeMemory {

namespace Detail {
[[nodiscard]] void* AllocateArray(ElementLayout layout, int length, Allocator allocator);
}

/// An owned block of a fixed number of elements. All work beyond single elements goes through its slice.
template <Unmanaged T>
class Array {
public:
    Array() = default;
    /// The elements are uninitialised. A negative or oversized length throws `ArgumentOutOfRangeException`.
    Array(int length, Allocator allocator)
        : _items(static_cast<T*>(Detail::AllocateArray(LayoutOf<T>, length, allocator)), length),
          _allocator(allocator) {}
    Array(Allocator allocator, NativeMemory::Slice<const T> items) : Array(items.Length(), allocator) {
        Copy(items, *this);
    }
    // The source is left with a null, empty slice, so its destructor frees nothing.
    Array(Array&& other) noexcept : _items(std::exchange(other._items, {})), _allocator(other._allocator) {}
    // Swaps instead of freeing: the old block of this array lives on in `other` until that is
    // disposed or destroyed.
    Array& operator=(Array&& other) noexcept {
        std::swap(_items, other._items);
        std::swap(_allocator, other._allocator);
        return *this;
    }
    ~Array() { Dispose(); }

    // Emptying the slice first makes a second call, such as the destructor's, free null, which
    // does nothing.
    void Dispose() { MemoryUtility::Free(std::exchange(_items, {}).GetPointer(), _allocator); }

    [[nodiscard]] int Length() const { return _items.Length(); }
    [[nodiscard]] T* GetPointer() const { return _items.GetPointer(); }
    T& operator[](int index) const { return _items[index]; }

    [[nodiscard]] NativeMemory::Slice<T> Slice() const { return _items; }
    [[nodiscard]] NativeMemory::Slice<T> Slice(int start, int length) const { return {_items, start, length}; }
    [[nodiscard]] NativeMemory::Slice<T> Take(int count) const { return _items.Take(count); }

    /// Identity of the block, not equality of the elements.
    bool operator==(const Array& other) const {
        // Two default arrays are equal, but two allocated ones of length 0 are not, as each has
        // its own block.
        return GetPointer() == other.GetPointer() && Length() == other.Length();
    }
    [[nodiscard]] int GetHashCode() const { return _items.GetHashCode(); }

    static void Copy(NativeMemory::Slice<const T> src, Array& dst) { Copy(src, 0, dst, 0, src.Length()); }
    // With `srcIndex` 2, `dstIndex` 0 and `length` 3, elements 2 to 4 land in 0 to 2. The ranges
    // must not overlap.
    static void Copy(NativeMemory::Slice<const T> src, int srcIndex, Array& dst, int dstIndex, int length) {
        dst.Slice(dstIndex, length).CopyFrom({src, srcIndex, length});
    }

private:
    NativeMemory::Slice<T> _items;
    Allocator _allocator = Allocator::Invalid;
};

template <Unmanaged T>
[[nodiscard]] Array<T> Repeat(const T& singleValue, int count, Allocator allocator) {
    Array<T> array(count, allocator);
    array.Slice().Set(singleValue);
    return array;
}

template <Unmanaged T>
[[nodiscard]] Array<std::remove_const_t<T>> CreateArray(Slice<T> slice, Allocator allocator) {
    return {allocator, slice};
}

}  // namespace Korvath::NativeMemory
