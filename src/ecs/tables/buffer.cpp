/*
 * Packs the item lists of many buffers into one growable block and keeps the table whose rows are
 * handles to them. A handle's number picks a header, which gives the region in the block, and its
 * generation must match the stored one. Allocation reissues released numbers before it appends
 * regions at the end. Growing a region shifts those behind it and rewrites their offsets, so item
 * pointers must be fetched again afterwards. The table methods change the pool and the dense
 * handle rows together, in an order that keeps old handles readable until they are released.
 */
#include "ecs/tables/buffer.h"

#include <algorithm>

#include <fmt/core.h>

namespace Korvath::Ecs {

using namespace NativeMemory;

namespace {

constexpr int InitialCapacity = CollectionUtility::GetDefaultCapacity();

/// A region that would be exactly full grows too.
std::int64_t GrowthOf(const BufferHeader& header, std::int64_t capacity) {
    // Growth at least doubles the region. With a capacity of 8, a request for 8 adds max(8, 0) =
    // 8, and a request for 20 adds max(8, 12) = 12.
    return header.Capacity > capacity ? 0 : std::max<std::int64_t>(header.Capacity, capacity - header.Capacity);
}

}  // namespace

Buffer::~Buffer() {
    VectorData::FreeData(_data, Allocator::Persistent);
}

Slice<BufferComponentData> Buffer::Allocate(int count, int initialCapacity, Arena arena) {
    initialCapacity = std::max(initialCapacity, 0);
    const auto rows = arena.Take<BufferComponentData>(count);

    const auto reissued = _freeHandles.Pop(std::min(count, _freeHandles.Length()));
    // Release has already emptied these buffers and raised their generations, so only the room is
    // left to check.
    EnsureBufferCapacities(reissued, initialCapacity, arena);
    for (int i = 0; i < reissued.Length(); ++i) {
        rows[i] = {_generations[reissued[i]], reissued[i]};
    }

    for (auto& row : rows.TakeLast(count - reissued.Length())) {
        row = {.Index = _headers.Length()};
        // The region must start at the old end of the block, so the offset is read before the
        // slots are added. This keeps regions in the order of their numbers, which the shifting
        // code relies on.
        const int offset = _data.Length;
        AddSlots(initialCapacity);
        _headers.Push({.Offset = offset, .Capacity = initialCapacity});
        _generations.Push(0);
    }
    return rows;
}

void Buffer::Release(Slice<const BufferComponentData> rows, Arena arena) {
    const auto scope = arena.EnterScope();
    const auto released = arena.Take<int>(rows.Length());
    for (int i = 0; i < rows.Length(); ++i) {
        const auto [generation, index] = rows[i];
        if (generation != _generations[index]) {
            throw KestrixBufferOperationException(
                fmt::format("Trying to release buffer that has already released. Buffer type {}. Index {}. "
                            "Released generation {}Actual generation {}.",
                            _itemName, index, generation, _generations[index]));
        }
        Clear(index);
        // This makes every copy of the released handle stale. A handle listed twice in `rows`
        // therefore throws at its second entry.
        ++_generations[index];
        released[i] = index;
    }
    _freeHandles.Push(released);
}

void Buffer::Push(int index, const void* items, int count) {
    // A copy, because growing changes the header, and the old bounds are needed below to find the
    // items again.
    const BufferHeader before = _headers[index];
    // The subtraction is unsigned, so an address below the block wraps to a huge value and one
    // comparison checks both ends.
    const auto ownOffset = reinterpret_cast<std::uintptr_t>(items) - reinterpret_cast<std::uintptr_t>(_data.Buffer);
    const bool areOwnItems = ownOffset < static_cast<std::uintptr_t>(_layout.Bytes(_data.Length));

    EnsureBufferCapacity(index, std::int64_t{before.Length} + count);
    if (areOwnItems) {
        const int slot = static_cast<int>(ownOffset) / _layout.Size;
        // The block may have moved, so the pointer is rebuilt from its slot. If the region ended
        // at slot 16 and grew by 8, slot 10 stays where it was and slot 20 is now slot 28.
        items = Slot(slot < before.NextOffset() ? slot : slot + _headers[index].Capacity - before.Capacity);
    }
    MemoryUtility::MemMove(Slot(before.Offset + before.Length), items, _layout.Bytes(count));
    _headers[index].Length += count;
}

void Buffer::Resize(int index, int newSize) {
    assert(newSize >= 0);
    // Shrinking only lowers the length; the region keeps its capacity.
    EnsureBufferCapacity(index, newSize);
    _headers[index].Length = newSize;
}

void Buffer::Erase(int index, int start, int count) {
    auto& header = _headers[index];
    assert(start >= 0 && count >= 0 && start + count <= header.Length);
    const int gap = header.Offset + start;
    // The ranges may overlap, hence the move. With length 6, start 1 and count 2, the three items
    // from 3 on slide down to 1.
    MemoryUtility::MemMove(Slot(gap), Slot(gap + count), _layout.Bytes(header.Length - start - count));
    header.Length -= count;
}

void Buffer::ClearAll() {
    // Handles, generations and capacities stay, so this empties the buffers without releasing
    // them.
    for (auto& header : _headers) {
        header.Length = 0;
    }
}

void Buffer::Reserve(int buffers, int items) {
    _headers.Reserve(buffers);
    _generations.Reserve(buffers);
    _freeHandles.Reserve(buffers);
    _data.Reserve(_layout, items, Allocator::Persistent);
}

void Buffer::AddSlots(std::int64_t count) {
    _data.Resize(_layout, _data.Length + count, Allocator::Persistent);
}

void Buffer::EnsureBufferCapacity(int index, std::int64_t capacity) {
    auto& header = _headers[index];
    const auto wanted = GrowthOf(header, capacity);
    if (wanted == 0) {
        return;
    }
    // Must be read before the slots are added, since that raises the block's length.
    const int later = _data.Length - header.NextOffset();
    AddSlots(wanted);
    const auto growth = static_cast<int>(wanted);
    // Everything behind the region moves, spare room included. The capacity is raised only
    // afterwards, because `NextOffset()` must still give the old end here.
    MemoryUtility::MemMove(Slot(header.NextOffset() + growth), Slot(header.NextOffset()), _layout.Bytes(later));
    header.Capacity += growth;
    for (auto& moved : _headers.Slice(index + 1)) {
        moved.Offset += growth;
    }
}

// One pass from the back moves each region once, where growing them one by one would be quadratic.
void Buffer::EnsureBufferCapacities(Slice<const int> indices, int capacity, Arena arena) {
    // The indices must be distinct: a repeated one would count twice in the total but only once in
    // `growths`.
    std::int64_t total = 0;
    for (const int index : indices) {
        total += GrowthOf(_headers[index], capacity);
    }
    if (total == 0) {
        return;
    }
    AddSlots(total);

    const auto scope = arena.EnterScope();
    const auto growths = arena.TakeClean<int>(_headers.Length());
    for (const int index : indices) {
        growths[index] = static_cast<int>(GrowthOf(_headers[index], capacity));
    }
    // `shift` is the growth still owed to regions further forward. With three regions of 4 and
    // growths 4, 0, 4, it starts at 8: region 2 moves from 8 to 12, region 1 from 4 to 8, and
    // region 0 stays. At zero, nothing further forward moves.
    for (int index = _headers.Length() - 1, shift = static_cast<int>(total); shift > 0; --index) {
        auto& header = _headers[index];
        shift -= growths[index];
        MemoryUtility::MemMove(Slot(header.Offset + shift), Slot(header.Offset), _layout.Bytes(header.Length));
        header.Offset += shift;
        header.Capacity += growths[index];
    }
}

void BuffersTableData::Insert(const Merge& merge) {
    const auto scope = _arena.EnterScope();
    const auto fresh = Buffer.Allocate(merge.AddedCount(), InitialCapacity, _arena);
    const auto batch = _arena.Take<BufferComponentData>(merge.AddedCount() + merge.UpdatedCount());
    // New handles go to the added entries of the batch and the present handles to the updated
    // ones, so the insert below writes those back unchanged.
    Algorithms::Scatter(Layout().Size, fresh.GetPointer(), merge.Added(), batch.GetPointer());
    Algorithms::Transfer(Layout().Size, RowAt(0), merge.Updated(), batch.GetPointer(), merge.UpdatedSources());
    DenseTableData::Insert(merge, batch.GetPointer());
}

void BuffersTableData::Copy(const Merge& merge, Slice<const int> sources) {
    const auto scope = _arena.EnterScope();
    const auto rows = Rows<BufferComponentData>();
    const auto fresh = Buffer.Allocate(sources.Length(), InitialCapacity, _arena);
    for (int i = 0; i < sources.Length(); ++i) {
        const int source = rows[sources[i]].Index;
        Buffer.Push(fresh[i].Index, Buffer.GetItems(source), Buffer.GetLength(source));
    }
    // Released only after all copying, because a target's old buffer may also be a source, and
    // releasing empties it. It must also precede the insert, which overwrites the old handles.
    Buffer.Release(_arena.TakeSelection(rows, merge.Updated()), _arena);
    DenseTableData::Insert(merge, fresh.GetPointer());
}

void BuffersTableData::Reduce(Slice<const bool> filter) {
    const auto scope = _arena.EnterScope();
    const auto rows = Rows<BufferComponentData>();
    // The handles are collected before the rows close up, and released last, so that the rows are
    // gone even if the release throws.
    auto dropped = _arena.CreateReducer<BufferComponentData>(rows.Length());
    for (int i = 0; i < rows.Length(); ++i) {
        dropped.Keep(!filter[i], rows[i]);
    }
    DenseTableData::Reduce(filter);
    Buffer.Release(dropped.Values(), _arena);
}

void BuffersTableData::Reserve(int rows) {
    DenseTableData::Reserve(rows);
    Buffer.Reserve(rows, rows * ReservedItemsPerRow);
}

}  // namespace Korvath::Ecs
