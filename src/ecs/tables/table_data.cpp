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

void DenseTableData::Insert(const Merge& merge, const void* rows) {
    if (merge.IsAppend()) {
        void* tail = _rows.Append(_layout, merge.AddedCount(), Allocator::Persistent);
        MemoryUtility::MemCpy(tail, rows, _layout.Bytes(merge.AddedCount()));
        return;
    }
    merge.Update(_layout.Size, _rows.Buffer, rows);
    _rows.Merge(_layout, merge.AddedTargets(), merge.Added(), rows, Allocator::Persistent);
}

void DenseTableData::Copy(const Merge& merge, Slice<const int> sources) {
    const auto scope = _arena.EnterScope();
    void* copies = _arena.TakeBytes(_layout, sources.Length());
    Select(sources, copies);
    Insert(merge, copies);
}

void DenseTableData::Reduce(Slice<const bool> filter) {
    _rows.Reduce(_layout, filter);
}

}  // namespace Korvath::Ecs
