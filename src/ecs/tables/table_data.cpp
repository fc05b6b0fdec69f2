/*
 * Stores the rows of a table as elements of one byte size in a single block, addressed by
 * position. Reads and overwrites copy whole blocks where positions are neighbours and go row by
 * row elsewhere. Inserts follow a merge plan: an append only fills a new tail, while any other
 * plan overwrites present rows first and then opens gaps for the added ones. Rows in unsorted
 * order are read through an index list.
 */
#include "ecs/tables/table_data.h"

namespace Korvath::Ecs {

using namespace NativeMemory;

namespace {

/// How many positions from the start go up by one, as those of a batch sorted from a few ascending runs do.
int CountNeighbours(const int* positions, int count) {
    // `count` must be at least 1, as the first position is always part of the run. Whole blocks
    // are tested without a branch per element; a block with a mismatch is left to the loop below,
    // which finds the exact end. For 5, 6, 7, 9 the result is 3.
    constexpr int Block = 16;
    int run = 1;
    for (; run + Block <= count; run += Block) {
        unsigned differences = 0;
        for (int k = 0; k < Block; ++k) {
            differences |= static_cast<unsigned>(positions[run + k] - positions[0] - run - k);
        }
        if (differences != 0) {
            break;
        }
    }
    while (run < count && positions[run] == positions[0] + run) {
        ++run;
    }
    return run;
}

/// `Algorithms::Gather` that copies each long stretch of neighbours as one block.
void GatherStretches(ElementLayout layout, const void* source, Slice<const int> positions, void* target) {
    constexpr int ShortestBlock = 8;
    const auto* from = static_cast<const std::byte*>(source);
    auto* to = static_cast<std::byte*>(target);
    // Entries before `gathered` are already written. Short stretches pile up behind it until a
    // long one or the end flushes them in one call. For 3, 0, 10 to 19, the first two are gathered
    // together and the other ten copied as a block.
    int gathered = 0;
    const auto gatherUpTo = [&](int end) {
        Algorithms::Gather(layout.Size, source, {positions, gathered, end - gathered}, to + layout.Bytes(gathered));
    };
    for (int i = 0; i < positions.Length();) {
        const int count = CountNeighbours(&positions[i], positions.Length() - i);
        if (count >= ShortestBlock) {
            gatherUpTo(i);
            MemoryUtility::MemCpy(to + layout.Bytes(i), from + layout.Bytes(positions[i]), layout.Bytes(count));
            gathered = i + count;
        }
        i += count;
    }
    gatherUpTo(positions.Length());
}

}  // namespace

DenseTableData::DenseTableData(ElementLayout layout, Arena arena) : _arena(arena), _layout(layout) {
    VectorData::AllocateData(_rows, _layout, CollectionUtility::GetDefaultCapacity(), Allocator::Persistent);
}

DenseTableData::~DenseTableData() {
    VectorData::FreeData(_rows, Allocator::Persistent);
}

void DenseTableData::Select(Slice<const int> positions, void* rows) const {
    Algorithms::Gather(_layout.Size, _rows.Buffer, positions, rows);
}

void DenseTableData::Update(Slice<const int> positions, const void* rows) {
    Algorithms::Scatter(_layout.Size, rows, positions, _rows.Buffer);
}

void DenseTableData::Select(RowPositions positions, void* rows) const {
    if (!positions.IsRun()) {
        Select(positions.Positions, rows);
        return;
    }
    MemoryUtility::MemCpy(rows, RowAt(positions.Start), _layout.Bytes(positions.Positions.Length()));
}

void DenseTableData::Update(RowPositions positions, const void* rows) {
    if (!positions.IsRun()) {
        Update(positions.Positions, rows);
        return;
    }
    // Unlike the copy in `Select`, a move lets `rows` overlap the run.
    MemoryUtility::MemMove(RowAt(positions.Start), rows, _layout.Bytes(positions.Positions.Length()));
}

void DenseTableData::Insert(const Merge& merge, const void* rows) {
    // An append overwrites nothing, and the batch is already in the order of the new rows.
    if (merge.IsAppend()) {
        void* tail = _rows.Append(_layout, merge.AddedCount(), Allocator::Persistent);
        MemoryUtility::MemCpy(tail, rows, _layout.Bytes(merge.AddedCount()));
        return;
    }
    // Updated positions count from before the merge, so they must be used before the added rows
    // shift anything.
    merge.Update(_layout.Size, _rows.Buffer, rows);
    _rows.Merge(_layout, merge.AddedTargets(), merge.Added(), rows, Allocator::Persistent);
}

void DenseTableData::Insert(const Merge& merge, const void* rows, Slice<const int> order) {
    if (order.IsEmpty()) {
        Insert(merge, rows);
        return;
    }
    // The rows go straight to their places, without a sorted copy first.
    if (merge.IsAppend()) {
        void* tail = _rows.Append(_layout, merge.AddedCount(), Allocator::Persistent);
        GatherStretches(_layout, rows, order, tail);
        return;
    }
    const auto scope = _arena.EnterScope();
    // The plan's batch positions are turned into places in `rows` through `order`. With order 2,
    // 0, 1, batch entry 0 is read from `rows[2]`.
    Algorithms::Transfer(_layout.Size, rows, _arena.TakeSelection(order, merge.UpdatedSources()), _rows.Buffer,
                         merge.Updated());
    _rows.Merge(_layout, merge.AddedTargets(), _arena.TakeSelection(order, merge.Added()), rows, Allocator::Persistent);
}

void DenseTableData::Copy(const Merge& merge, Slice<const int> sources) {
    const auto scope = _arena.EnterScope();
    // The insert needs rows from outside this table, and may overwrite or move the sources.
    // Copying them out first gives each entry the value from before the merge.
    void* copies = _arena.TakeBytes(_layout, sources.Length());
    Select(sources, copies);
    Insert(merge, copies);
}

void DenseTableData::Reserve(int rows) {
    _rows.Reserve(_layout, rows, Allocator::Persistent);
}

void DenseTableData::Reduce(Slice<const bool> filter) {
    _rows.Reduce(_layout, filter);
}

}  // namespace Korvath::Ecs
