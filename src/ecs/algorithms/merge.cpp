/*
 * Plans a merge in one walk over two id lists, both of which must ascend. The constructor records
 * updates and additions in arena slices, FillAppend writes postponed positions on demand, and
 * AddOffset shifts a plan made for a tail of the keys.
 */
#include "ecs/algorithms/merge.h"

#include <algorithm>

namespace Korvath::Ecs {

Merge::Merge(EntityBatch target, EntityBatch source, Arena arena) {
    const int mostUpdates = std::min(target.Length(), source.Length());
    const auto updated = arena.Take<int>(mostUpdates);
    const auto updatedSources = arena.Take<int>(mostUpdates);
    const auto added = arena.Take<int>(source.Length());
    const auto addedTargets = arena.Take<int>(source.Length());

    // Every step writes both candidates and keeps at most one, which spares a branch that nothing could predict.
    int updates = 0;
    int adds = 0;
    int i = 0;
    for (int j = 0; j < target.Length() && i < source.Length();) {
        updated[updates] = j;
        updatedSources[updates] = i;
        added[adds] = i;
        // An added entry lands behind the j keys and the earlier additions that precede it. Keys
        // 2, 5 with batch 2, 3, 7 give one update, then 3 at position 1 and 7 at position 3.
        addedTargets[adds] = j + adds;
        const auto id = source[i].Id;
        const auto key = target[j].Id;
        adds += id < key;
        updates += id == key;
        i += id <= key;
        j += id >= key;
    }

    const int rest = source.Length() - i;
    if (target.IsEmpty()) {
        _appendAt = 0;
    } else {
        FillRange({added, adds, rest}, i, 1);
        FillRange({addedTargets, adds, rest}, target.Length() + adds, 1);
    }

    _updated = updated.Take(updates);
    _updatedSources = updatedSources.Take(updates);
    _added = added.Take(adds + rest);
    _addedTargets = addedTargets.Take(adds + rest);
    _resultLength = target.Length() + adds + rest;
}

void Merge::FillAppend() const {
    if (_appendAt >= 0) {
        FillRange(_added, 0, 1);
        FillRange(_addedTargets, _appendAt, 1);
        _appendAt = -1;
    }
}

void Merge::AddOffset(int offset) {
    if (offset != 0) {
        NativeMemory::Add(_updated, offset);
        // A pending append only moves its start, from which FillAppend later counts. Source
        // positions do not shift.
        if (_appendAt >= 0) {
            _appendAt += offset;
        } else {
            NativeMemory::Add(_addedTargets, offset);
        }
        _resultLength += offset;
    }
}

}  // namespace Korvath::Ecs
