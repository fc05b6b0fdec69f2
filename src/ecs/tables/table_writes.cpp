/*
 * Adds, overwrites, copies and marks for deletion the rows of component tables, keeping rows, keys
 * and marks parallel. A batch write puts its entities in order, plans one merge of them against
 * the table's keys, inserts the rows by that plan and only then the keys and marks, which steps
 * the version. Order, plan and positions are scratch from one shared arena, so the entry points
 * open a scope before they plan. Deleting inserts nothing: it clears marks in place and leaves the
 * removal to the flush.
 */
#include <algorithm>
#include <array>

#include "ecs/tables/table_manager.h"

namespace Korvath::Ecs {

using namespace NativeMemory;

// A sorted batch is passed on as the caller's own memory with an empty order, which
// `ReportPositions` takes to mean that the entries already stand where the caller put them.
TableManager::SortedBatch TableManager::SortBatch(EntityBatch entities, bool sorted) {
    assert(!sorted || std::ranges::is_sorted(entities));
    return sorted ? SortedBatch{entities, {}} : SortCopy(entities, _arena);
}

// Needs at least one entity, since the first decides how many keys are left out. With keys 2, 5,
// 9, 12 and batch 9, 10 the merge sees only 9 and 12, and the offset of 2 turns its position 0 for
// entity 9 back into row 2.
Merge TableManager::PlanMerge(ComponentType type, EntityBatch sortedEntities) {
    const auto keys = GetKeys(type);
    const int skipped = GetLowerBound(keys, sortedEntities[0]);
    Merge merge(keys.TakeLast(keys.Length() - skipped), sortedEntities, _arena);
    merge.AddOffset(skipped);
    return merge;
}

void TableManager::InsertKeys(ComponentType type, const Merge& merge, EntityBatch sortedEntities) {
    if (merge.AddedCount() > 0) {
        merge.Insert(_keys[type.TableIndex], sortedEntities);
        // New rows start unmarked. A row that was only overwritten keeps its mark, so one due for
        // deletion still goes.
        merge.Insert(_filters[type.TableIndex], true);
        ++_versions[type.TableIndex];
    }
}

void TableManager::ReportPositions(const Merge& merge, const SortedBatch& batch, Slice<int> positions) {
    const auto report = [&](int entry, int position) {
        positions[batch.Order.IsEmpty() ? entry : batch.Order[entry]] = position;
    };
    for (int k = 0; k < merge.AddedCount(); ++k) {
        report(merge.Added()[k], merge.AddedTargets()[k]);
    }
    for (int k = 0; k < merge.UpdatedCount(); ++k) {
        const int entry = merge.UpdatedSources()[k];
        // Updated positions date from before the insertion, and each new key ahead shifts them by
        // one. With keys 2, 5, 9 and batch 3, 5, 7, 9, entity 9 is entry 3 and match 1, so two new
        // keys precede it and its row moves from 2 to 4.
        const int addedBefore = entry - k;
        report(entry, merge.Updated()[k] + addedBefore);
    }
}

void TableManager::SetRows(ComponentInfo& info, EntityBatch entities, const void* rows, bool sorted) {
    if (entities.IsEmpty()) {
        return;
    }
    const auto type = GetType(info);
    // One entity that has its row already, as most single writes find, needs no plan.
    if (entities.Length() == 1) {
        if (const int position = IndexOf(GetKeys(type), entities[0]); position >= 0) {
            MemoryUtility::MemMove(RowsOf(type).RowAt(position), rows, info.Layout.Size);
            return;
        }
    }
    const auto scope = _arena.EnterScope();
    // Recycled entities come as a few ascending runs. Where they lie apart, as in a table that was swept empty, they
    // are written run by run, lowest first, without a sorted copy; where they interleave all through the table, every
    // run would move its tail again, and one merge of the batch ordered moves it once.
    std::array<BatchRun, MostRunsWrittenApart> room;
    const auto runs = sorted ? Slice<BatchRun>() : FindAscendingRuns(entities, room);
    if (runs.Length() > 1 && CountKeysMovedAgain(GetKeys(type), entities, runs) < entities.Length() &&
        AreSeparate(entities, runs)) {
        // Each run that adds keys steps the version by itself. If three do so from version 7, it
        // stands at 10 and is set back to 8; if none does, it stays at 7.
        const int version = GetVersion(type);
        for (const auto& run : runs) {
            const Slice<const Entity> part(entities, run.Start, run.End - run.Start);
            SetSortedRows(type, part, static_cast<const std::byte*>(rows) + info.Layout.Bytes(run.Start));
        }
        // One write, one step of the version.
        _versions[type.TableIndex] = std::min(GetVersion(type), version + 1);
        return;
    }
    const auto batch = SortBatch(entities, sorted);
    const auto merge = PlanMerge(type, batch.Entities);
    RowsOf(type).Insert(merge, rows, batch.Order);
    InsertKeys(type, merge, batch.Entities);
}

void TableManager::SetSortedRows(ComponentType type, EntityBatch sortedEntities, const void* rows) {
    // The scope returns the scratch of one run before the next is planned, against keys that
    // already include the earlier runs.
    const auto scope = _arena.EnterScope();
    const auto merge = PlanMerge(type, sortedEntities);
    RowsOf(type).Insert(merge, rows);
    InsertKeys(type, merge, sortedEntities);
}

void TableManager::FillRows(ComponentInfo& info, EntityBatch entities, const void* row, bool sorted) {
    const auto scope = _arena.EnterScope();
    void* rows = _arena.TakeBytes(info.Layout, entities.Length());
    if (row != nullptr) {
        // The indices are all 0, so each entity gathers the same single row.
        Algorithms::Gather(info.Layout.Size, row, _arena.TakeClean<int>(entities.Length()), rows);
    } else {
        MemoryUtility::MemClear(rows, info.Layout.Bytes(entities.Length()));
    }
    SetRows(info, entities, rows, sorted);
}

void TableManager::SetTagRows(ComponentType type, EntityBatch entities, bool sorted) {
    assert(IsOfKind(type, ComponentKind::Tag));
    if (entities.IsEmpty() || (entities.Length() == 1 && HasRow(type, entities[0]))) {
        return;
    }
    const auto scope = _arena.EnterScope();
    const auto batch = SortBatch(entities, sorted);
    InsertKeys(type, PlanMerge(type, batch.Entities), batch.Entities);
}

void TableManager::SetManagedRows(ComponentType type, EntityBatch entities, Slice<int> rowIndices, bool sorted) {
    const auto scope = _arena.EnterScope();
    // The factory may change whatever the caller's batch is a view of.
    const auto batch = SortBatch(_arena.TakeCopy(entities), sorted);
    const auto merge = PlanMerge(type, batch.Entities);
    // Only entities without a row are handed over. If this throws, keys, marks and version are
    // still as they were.
    static_cast<IManagedTableData&>(DataOf(type)).Insert(merge, _arena.TakeSelection(batch.Entities, merge.Added()));
    InsertKeys(type, merge, batch.Entities);
    if (rowIndices.Length() == entities.Length()) {
        ReportPositions(merge, batch, rowIndices);
    }
}

void TableManager::RequireBuffers(ComponentInfo& info, EntityBatch entities, Slice<BufferComponentData> buffers,
                                  bool sorted) {
    if (entities.IsEmpty()) {
        return;
    }
    const auto type = GetType(info);
    auto& table = static_cast<BuffersTableData&>(DataOf(type));
    const auto scope = _arena.EnterScope();
    const auto batch = SortBatch(entities, sorted);
    const auto merge = PlanMerge(type, batch.Entities);
    if (merge.AddedCount() > 0) {
        table.Insert(merge);
        InsertKeys(type, merge, batch.Entities);
    }
    const auto positions = _arena.Take<int>(entities.Length());
    ReportPositions(merge, batch, positions);
    table.Rows<BufferComponentData>().Select(positions, buffers);
}

void TableManager::UpdateRowsDirect(ComponentInfo& info, EntityBatch entities, const void* rows) {
    const auto type = GetType(info);
    const auto scope = _arena.EnterScope();
    const auto positions = _arena.Take<int>(entities.Length());
    // Matching stops at the first entity without a row: with keys 3, 8 and batch 3, 5, 8 only the
    // row of 3 is written, though 8 has one too.
    RowsOf(type).Update(positions.Take(GetUniqueIndirection(type, entities, positions)), rows);
}

bool TableManager::CopyRows(ComponentType type, EntityBatch sourceEntities, EntityBatch targetEntities) {
    if (sourceEntities.IsEmpty()) {
        return false;
    }
    if (targetEntities.Length() != sourceEntities.Length()) {
        throw ArgumentException("Every source needs one target", "targetEntities");
    }
    const auto scope = _arena.EnterScope();
    const auto sources = SortBatch(sourceEntities, false).Entities;
    const auto found = _arena.Take<bool>(sources.Length());
    HasRows(type, sources, found);
    if (HasAnyFalse(found)) {
        return false;
    }
    if (IsOfKind(type, ComponentKind::Managed)) {
        IManagedTableData::RefuseCopy();
    }

    const auto positions = _arena.Take<int>(sources.Length());
    // As each source is known to have a row, its lower bound is that row. A source named twice
    // gives the same position twice and so serves two targets. The positions must be read before
    // `InsertKeys` moves the keys.
    GetIndirection(type, sources, positions);
    const auto targets = SortBatch(targetEntities, false).Entities;
    const auto merge = PlanMerge(type, targets);
    DataOf(type).Copy(merge, positions);
    InsertKeys(type, merge, targets);
    return true;
}

void TableManager::DeleteRows(ComponentType type, EntityBatch entities) {
    if (entities.IsEmpty()) {
        return;
    }
    const auto keys = GetKeys(type);
    const auto flags = _filters.GetChunkSlice(type.TableIndex);
    bool anyMatched = false;
    for (int i = 0, k = GetLowerBound(keys, entities[0]); i < entities.Length() && k < keys.Length();) {
        const auto id = entities[i].Id;
        const auto key = keys[k].Id;
        flags[k] &= id != key;
        anyMatched |= id == key;
        i += id <= key;
        // On a match both sides advance, so one mention marks one row: with keys 2, 5, 5, 9 a
        // batch of 5 marks the first of the two, and 5, 5 marks both.
        k += id >= key;
    }
    if (anyMatched) {
        TryFlushTable(type);
    }
}

void TableManager::Drop(ComponentType type) {
    const auto flags = _filters.GetChunkSlice(type.TableIndex);
    // Without an unmarked row the table is empty or already waits for its flush.
    if (HasAnyTrue(flags)) {
        flags.ClearMemory();
        TryFlushTable(type);
    }
}

}  // namespace Korvath::Ecs
