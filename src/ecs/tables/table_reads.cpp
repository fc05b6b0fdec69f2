#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ecs/tables/table_manager.h"

namespace Korvath::Ecs {

using namespace NativeMemory;

namespace {

/// Walks an ascending batch along the keys, telling `visit` each entity's lower bound until one has none or `visit`
/// answers false. Returns how many entities it accepted.
template <typename Visit>
int WalkLowerBounds(EntityBatch keys, EntityBatch entities, Visit visit) {
    int i = 0;
    for (int k = entities.IsEmpty() ? 0 : GetLowerBound(keys, entities[0]); i < entities.Length(); ++i) {
        while (k < keys.Length() && keys[k] < entities[i]) {
            ++k;
        }
        if (k == keys.Length() || !visit(i, k)) {
            break;
        }
    }
    return i;
}

/// Most rows are a few words: those go as two moves of a word each, which may overlap, and the rest to the library.
void CopyRow(void* target, const void* source, int size) {
    auto* to = static_cast<std::byte*>(target);
    const auto* from = static_cast<const std::byte*>(source);
    const auto copyEnds = [&]<typename Word>(Word) {
        Word head;
        Word tail;
        std::memcpy(&head, from, sizeof(Word));
        std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
        std::memcpy(to, &head, sizeof(Word));
        std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
    };
    if (size >= 8 && size <= 16) {
        copyEnds(std::uint64_t{});
    } else if (size >= 4 && size < 8) {
        copyEnds(std::uint32_t{});
    } else {
        MemoryUtility::MemMove(to, from, size);
    }
}

}  // namespace

bool TableManager::TryGetRow(ComponentInfo& info, Entity entity, void* row) {
    const auto type = GetType(info);
    assert(IsOfKind(type, ComponentKind::Dense) || IsOfKind(type, ComponentKind::Buffer));
    const auto& table = static_cast<const DenseTableData&>(DataOf(type));
    const int position = IndexOf(GetKeys(type), entity);
    if (position < 0) {
        MemoryUtility::MemClear(row, table.Layout().Size);
        return false;
    }
    CopyRow(row, table.RowAt(position), table.Layout().Size);
    return true;
}

void TableManager::HasRows(ComponentType type, EntityBatch entities, Slice<bool> filter) const {
    if (entities.IsEmpty()) {
        return;
    }
    filter.ClearMemory();
    // One step per entity or key, whichever is behind, with nothing that branches on what they hold.
    const auto keys = GetKeys(type);
    for (int i = 0, k = GetLowerBound(keys, entities[0]); i < entities.Length() && k < keys.Length();) {
        const auto entity = entities[i].Id;
        const auto key = keys[k].Id;
        filter[i] = entity == key;
        i += entity <= key;
        k += entity > key;
    }
}

void TableManager::GetIndirection(ComponentType type, EntityBatch entities, Slice<int> indirection) const {
    if (entities.IsEmpty()) {
        return;
    }
    const auto keys = GetKeys(type);
    for (int i = 0, k = GetLowerBound(keys, entities[0]); i < entities.Length() && k < keys.Length();) {
        indirection[i] = k;
        const auto entity = entities[i].Id;
        const auto key = keys[k].Id;
        i += entity <= key;
        k += entity > key;
    }
}

int TableManager::GetUniqueIndirection(ComponentType type, EntityBatch entities, Slice<int> indirection) const {
    if (entities.IsEmpty()) {
        return 0;
    }
    // Runs of neighbours that are short, as in a group that a few tags pick out of a table, cost more to hand to the
    // block comparison than to walk; only what stays the same after the first few goes there.
    constexpr int ShortRun = 8;
    // Keys that lie between two entities are mostly few; past this many, a search finds the next.
    constexpr int ShortGap = 8;
    const auto keys = GetKeys(type);
    const int keyCount = keys.Length();
    const int count = entities.Length();
    int matched = 0;
    for (int k = GetLowerBound(keys, entities[0]); k < keyCount && matched < count;) {
        const auto key = keys[k].Id;
        const auto entity = entities[matched].Id;
        if (key != entity) {
            if (key < entity) {
                const bool isFar = k + ShortGap < keyCount && keys[k + ShortGap].Id < entity;
                k = isFar ? k + ShortGap + 1 +
                                GetLowerBound(keys.TakeLast(keyCount - k - ShortGap - 1), entities[matched])
                          : k + 1;
                if (k < keyCount) {
                    continue;
                }
            }
            // An entity without a key: a walk key by key would pass all that remain and leave the last position.
            indirection[matched] = keyCount - 1;
            break;
        }
        const int most = std::min(keyCount - k, count - matched);
        int same = 1;
        while (same < std::min(most, ShortRun) && keys[k + same] == entities[matched + same]) {
            ++same;
        }
        if (same == ShortRun && same < most) {
            same += CountSame(&keys[k + same], &entities[matched + same], most - same);
        }
        for (const int end = matched + same; matched < end;) {
            indirection[matched++] = k++;
        }
    }
    return matched;
}

void TableManager::SelectRowsDirect(ComponentInfo& info, EntityBatch entities, void* rows) {
    const auto type = GetType(info);
    const auto keys = GetKeys(type);
    const auto scope = _arena.EnterScope();
    const auto positions = _arena.Take<int>(entities.Length());
    const int matched = WalkLowerBounds(keys, entities, [&](int i, int k) {
        positions[i] = k;
        return keys[k] == entities[i];
    });
    RowsOf(type).Select(positions.Take(matched), rows);
}

}  // namespace Korvath::Ecs
