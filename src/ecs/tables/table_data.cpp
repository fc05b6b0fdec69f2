#include "ecs/tables/table_data.h"

namespace Korvath::Ecs {

using namespace NativeMemory;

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
    MemoryUtility::MemMove(RowAt(positions.Start), rows, _layout.Bytes(positions.Positions.Length()));
}

void DenseTableData::Insert(const Merge& merge, const void* rows) {
    if (merge.IsAppend()) {
        void* tail = _rows.Append(_layout, merge.AddedCount(), Allocator::Persistent);
        MemoryUtility::MemCpy(tail, rows, _layout.Bytes(merge.AddedCount()));
        return;
    }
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
        Algorithms::Gather(_layout.Size, rows, order, tail);
        return;
    }
    const auto scope = _arena.EnterScope();
    Algorithms::Transfer(_layout.Size, rows, _arena.TakeSelection(order, merge.UpdatedSources()), _rows.Buffer,
                         merge.Updated());
    _rows.Merge(_layout, merge.AddedTargets(), _arena.TakeSelection(order, merge.Added()), rows, Allocator::Persistent);
}

void DenseTableData::Copy(const Merge& merge, Slice<const int> sources) {
    const auto scope = _arena.EnterScope();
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
