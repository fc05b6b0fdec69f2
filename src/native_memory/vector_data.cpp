/*
 * Grows, shifts and frees untyped element storage; sizes and offsets come from the layout passed
 * with each call. Growth goes through `Resize`: `Append` extends the length with it, `Insert` and
 * `Expand` build on `Append`, and `Merge` builds on `Expand`. The header does not record its
 * allocator, so calls on one vector must keep passing the same one.
 */
#include "native_memory/vector_data.h"

#include <algorithm>
#include <new>

#include "native_memory/algorithms.h"
#include "platform/errors.h"

namespace Korvath::NativeMemory {
namespace {

/// The next power of two would not fit the capacity.
constexpr std::int64_t MaxGrownLength = 1 << 30;

[[noreturn]] void ThrowTooLarge(const char* paramName) {
    throw ArgumentOutOfRangeException(
        "Capacity * sizeof(T) cannot exceed " + std::to_string(MemoryUtility::MaxBytes) + " bytes", paramName);
}

}  // namespace

VectorData* VectorData::Allocate(ElementLayout layout, int capacity, Allocator allocator) {
    auto* data = new (MemoryUtility::Malloc(sizeof(VectorData), alignof(VectorData), allocator)) VectorData;
    try {
        AllocateData(*data, layout, capacity, allocator);
    } catch (...) {
        // No caller has seen the header yet, so it would leak if it were not freed here.
        MemoryUtility::Free(data, allocator);
        throw;
    }
    return data;
}

void VectorData::Free(VectorData* data, Allocator allocator) {
    if (data != nullptr) {
        FreeData(*data, allocator);
        MemoryUtility::Free(data, allocator);
    }
}

void VectorData::ThrowMissing() {
    throw MissingObjectException("The vector is not allocated");
}

void VectorData::AllocateData(VectorData& data, ElementLayout layout, int capacity, Allocator allocator) {
    if (capacity < 0) {
        throw ArgumentOutOfRangeException("Capacity must be non negative", "capacity");
    }
    if (layout.Bytes(capacity) > MemoryUtility::MaxBytes) {
        ThrowTooLarge("capacity");
    }
    // The capacity is taken as given, not rounded up. The header must hold no buffer yet, since
    // the old pointer is overwritten without being freed.
    data = {MemoryUtility::Malloc(layout.Bytes(capacity), layout.Alignment, allocator), 0, capacity};
}

void VectorData::FreeData(VectorData& data, Allocator allocator) {
    MemoryUtility::Free(data.Buffer, allocator);
    // A `FixedVector` disposed by hand comes here again from its destructor; the reset keeps the
    // old buffer from being freed twice.
    data = {};
}

void VectorData::Resize(ElementLayout layout, std::int64_t newLength, Allocator allocator) {
    assert(newLength >= 0);
    if (newLength > Capacity) {
        // The length is tested while it is still 64 bits wide, before it is narrowed to `int`
        // below.
        if (layout.Bytes(newLength) > MemoryUtility::MaxBytes || newLength > MaxGrownLength) {
            ThrowTooLarge("newLength");
        }
        const int capacity =
            std::max(CollectionUtility::GetDefaultCapacity(), CollectionUtility::CeilPow2(static_cast<int>(newLength)));
        // The old buffer is released only after the copy and the fields change last, so an
        // exception from this allocation leaves the vector as it was.
        void* buffer = MemoryUtility::Malloc(layout.Bytes(capacity), layout.Alignment, allocator);
        MemoryUtility::MemCpy(buffer, Buffer, layout.Bytes(Length));
        MemoryUtility::Free(Buffer, allocator);
        Buffer = buffer;
        Capacity = capacity;
    } else if (layout.Bytes(newLength) > MemoryUtility::MaxBytes) {
        ThrowTooLarge("newLength");
    }
    Length = static_cast<int>(newLength);
}

void VectorData::Reserve(ElementLayout layout, std::int64_t capacity, Allocator allocator) {
    if (capacity > Capacity) {
        // `Resize` also sets the length, so it is put back: with 3 elements, reserving 10 makes
        // the capacity 16 and the length 10, then 3 again.
        const int length = Length;
        Resize(layout, capacity, allocator);
        Length = length;
    }
}

void* VectorData::Append(ElementLayout layout, int count, Allocator allocator) {
    const int oldLength = Length;
    // The sum is taken in 64 bits, so that a length past the range of `int` reaches the checks in
    // `Resize` instead of overflowing.
    Resize(layout, std::int64_t{oldLength} + count, allocator);
    return At(layout, oldLength);
}

void* VectorData::Insert(ElementLayout layout, int index, int count, Allocator allocator) {
    assert(index >= 0 && index <= Length);
    // Counted before `Append` changes `Length`.
    const int moved = Length - index;
    Append(layout, count, allocator);
    // The ranges may overlap, hence a move. Inserting 3 at index 2 of 5 elements shifts elements 2
    // to 4 up to 5 to 7.
    MemoryUtility::MemMove(At(layout, index + count), At(layout, index), layout.Bytes(moved));
    return At(layout, index);
}

void VectorData::Expand(ElementLayout layout, Slice<const int> indices, Allocator allocator) {
    const int oldLength = Length;
    Append(layout, indices.Length(), allocator);
    // The indices count positions after the expansion: 3 elements expanded at 1 and 3 end up at 0,
    // 2 and 4.
    Algorithms::Expand(layout.Size, oldLength, Buffer, indices.Length(), indices.GetPointer());
}

void VectorData::Merge(ElementLayout layout, Slice<const int> targets, Slice<const int> sources, const void* values,
                       Allocator allocator) {
    Expand(layout, targets, allocator);
    Algorithms::Transfer(layout.Size, values, sources, Buffer, targets);
}

void VectorData::Reduce(ElementLayout layout, Slice<const bool> filter) {
    assert(filter.Length() >= Length);
    Length = Algorithms::Reduce(layout.Size, Length, Buffer, filter.GetPointer());
}

void VectorData::Remove(ElementLayout layout, int index, int count) {
    assert(index >= 0 && count >= 0 && index + count <= Length);
    // Closes the hole from the left: removing 2 at index 1 of 6 elements moves the last 3 down to
    // index 1 and leaves 4.
    MemoryUtility::MemMove(At(layout, index), At(layout, index + count), layout.Bytes(Length - index - count));
    Length -= count;
}

}  // namespace Korvath::NativeMemory
