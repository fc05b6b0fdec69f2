#pragma once

#include "ecs/algorithms/index_queue.h"
#include "ecs/component.h"
#include "ecs/tables/table_data.h"
#include "platform/errors.h"

namespace Korvath::Ecs {

KORVATH_EXCEPTION(KestrixException, Exception);
KORVATH_EXCEPTION(KestrixBufferOperationException, KestrixException);

/// One buffer's region of the pool, counted in items.
struct BufferHeader {
    static constexpr std::string_view TypeName = "Kestrix.BufferHeader";

    int Offset = 0;
    int Length = 0;
    int Capacity = 0;

    [[nodiscard]] int NextOffset() const { return Offset + Capacity; }
    bool operator==(const BufferHeader&) const = default;
};

/// The pool of all buffers of one item type. Their regions lie back to back in the order of their handle numbers, so
/// growing one moves the later ones. A released number comes back, with its region, under the next generation.
class Buffer {
public:
    Buffer(NativeMemory::ElementLayout itemLayout, std::string_view itemName)
        : _layout(itemLayout), _itemName(itemName) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    /// Handles of empty buffers, in arena memory: the released ones first, oldest first.
    [[nodiscard]] Slice<BufferComponentData> Allocate(int count, int initialCapacity, Arena arena);
    /// Throws `KestrixBufferOperationException` at the first stale handle.
    void Release(Slice<const BufferComponentData> rows, Arena arena);

    /// The items may lie in this pool, even in this buffer.
    void Push(int index, const void* items, int count);
    /// New items are uninitialised.
    void Resize(int index, int newSize);
    void Erase(int index, int start, int count);
    void Clear(int index) { _headers[index].Length = 0; }
    void ClearAll();
    /// Room for this many handles and this many items in all, so that buffers that stay within both grow in place.
    void Reserve(int buffers, int items);

    /// Good until any buffer of the pool grows or is allocated.
    [[nodiscard]] void* GetItems(int index) const { return Slot(_headers[index].Offset); }
    [[nodiscard]] int GetLength(int index) const { return _headers[index].Length; }
    [[nodiscard]] int GetGeneration(int index) const { return _generations[index]; }
    [[nodiscard]] bool IsCurrent(BufferComponentData row) const {
        return row.Index >= 0 && row.Index < _generations.Length() && _generations[row.Index] == row.Generation;
    }
    [[nodiscard]] Slice<const BufferHeader> Headers() const { return _headers; }

private:
    [[nodiscard]] void* Slot(int slot) const { return _data.At(_layout, slot); }
    void AddSlots(std::int64_t count);
    void EnsureBufferCapacity(int index, std::int64_t capacity);
    void EnsureBufferCapacities(Slice<const int> indices, int capacity, Arena arena);

    NativeMemory::ElementLayout _layout;
    std::string_view _itemName;
    NativeMemory::FixedVector<BufferHeader> _headers;
    NativeMemory::FixedVector<std::uint8_t> _generations;
    IndexQueue _freeHandles;
    NativeMemory::VectorData _data;
};

/// Rows that are the handles of per-entity buffers, and the pool behind them.
class BuffersTableData final : public DenseTableData {
public:
    BuffersTableData(const ComponentInfo& item, Arena arena)
        : DenseTableData(NativeMemory::LayoutOf<BufferComponentData>, arena), Buffer(item.Layout, item.Name) {}

    /// Gives every added key an empty buffer. The others keep theirs.
    void Insert(const Merge& merge);
    /// Every target gets a new buffer; one that it had is released.
    void Copy(const Merge& merge, Slice<const int> sources) override;
    void Reduce(Slice<const bool> filter) override;
    /// Each row's buffer gets room for `ReservedItemsPerRow` items of the pool.
    void Reserve(int rows) override;

    /// Twice what a new buffer starts with, so that each may grow once.
    static constexpr int ReservedItemsPerRow = 2 * NativeMemory::CollectionUtility::GetDefaultCapacity();

    Ecs::Buffer Buffer;
};

}  // namespace Korvath::Ecs
