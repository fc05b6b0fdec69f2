/*
 * Keeps an ascending list of the entities that have a row in each required table and in none of
 * the excluded ones, and reads and writes component rows in the order of that list. `Update`
 * compares stored table versions and the world's death count with the current ones and rebuilds
 * the list when either calls for it. Row access turns the list into row positions, held per type
 * in the cache or else found anew in the world's view arena. A rebuild makes the cached positions
 * stale, and each entry is then refreshed by itself.
 */
#include "ecs/view.h"

#include <cstring>

#include <fmt/core.h>

#include "ecs/world.h"

namespace Korvath::Ecs {
namespace {

[[noreturn]] void ThrowMissingRow(const TableManager& tables, ComponentType type, Entity entity) {
    throw InvalidOperationException(
        fmt::format("Entity {} of the view has no row of {}", entity.ToString(), tables.GetName(type)));
}

/// Each entity's row, or `InvalidOperationException` for the first that has none.
void ComputeIndirection(const TableManager& tables, ComponentType type, EntityBatch entities, Slice<int> indirection) {
    // The number of matches is also the index of the first entity without a row: entities 3, 5, 8
    // against keys 3, 8 give 1, which names 5.
    if (const int matched = tables.GetUniqueIndirection(type, entities, indirection); matched != entities.Length()) {
        ThrowMissingRow(tables, type, entities[matched]);
    }
}

}  // namespace

View::Cache::Cache(TableManager& tableManager)
    : _tableManager(&tableManager),
      _types(Allocator::Persistent),
      _versions(Allocator::Persistent),
      _indirection(Allocator::Persistent) {}

View::Cache::Cache(Cache&& other) noexcept
    : _tableManager(other._tableManager),
      _types(std::exchange(other._types, {})),
      _versions(std::exchange(other._versions, {})),
      _indirection(std::exchange(other._indirection, {})) {}

// Swapping releases nothing: `other` leaves with the lists this cache held, and disposing of them
// stays with its holder.
View::Cache& View::Cache::operator=(Cache&& other) noexcept {
    std::swap(_tableManager, other._tableManager);
    std::swap(_types, other._types);
    std::swap(_versions, other._versions);
    std::swap(_indirection, other._indirection);
    return *this;
}

// `indexLength` must be the current length of the view's list, because the positions lie in blocks
// of that size, one per entry: with 3 entities, entry 1 owns positions 3 to 5.
int View::Cache::AddEntry(ComponentType type, int indexLength) {
    _types.Push(type);
    // One behind the table marks the block as not yet filled, so `FindSameKeys` passes over it
    // until `Refresh` has run.
    _versions.Push(_tableManager->GetVersion(type) - 1);
    (void)_indirection.Append(indexLength);
    return _types.Length() - 1;
}

// A new list changes both the block size and the entities behind each position, even where no
// table changed. Lowering the stored versions makes the entries stale regardless of what their
// tables did.
void View::Cache::Invalidate(int indexLength) {
    _indirection.Resize(std::int64_t{indexLength} * _types.Length());
    NativeMemory::Decrement(_versions.Slice());
}

void View::Cache::Refresh(int index, EntityBatch entities, int version) {
    // A long list's positions are found about as fast as they are copied.
    constexpr int MostSharedPositions = 256;
    const auto block = _indirection.Slice(index * entities.Length(), entities.Length());
    // Copying cannot hide a missing row: the other entry is current, so its own refresh found each
    // of these entities among identical keys.
    if (const int same = entities.Length() <= MostSharedPositions ? FindSameKeys(index) : -1; same >= 0) {
        block.CopyFrom(_indirection.Slice(same * entities.Length(), entities.Length()));
    } else {
        ComputeIndirection(*_tableManager, _types[index], entities, block);
    }
    // Stored last, so that an entry whose look-up throws stays stale and is tried again at the
    // next read.
    _versions[index] = version;
}

int View::Cache::FindSameKeys(int index) const {
    // Tables of one owner, such as an ability's state and its settings, mostly hold the very same keys; the positions
    // found for one serve the others as long as neither table has changed since.
    const auto keys = _tableManager->GetKeys(_types[index]);
    for (int other = 0; other < _types.Length(); ++other) {
        const auto type = _types[other];
        // An entry whose version lags may hold positions from older keys or from an earlier list.
        if (other == index || _versions[other] != _tableManager->GetVersion(type)) {
            continue;
        }
        if (const auto otherKeys = _tableManager->GetKeys(type);
            otherKeys.Length() == keys.Length() &&
            std::memcmp(otherKeys.GetPointer(), keys.GetPointer(), sizeof(Entity) * keys.Length()) == 0) {
            return other;
        }
    }
    return -1;
}

void View::Cache::SelectRows(int index, EntityBatch entities, void* rows) {
    _tableManager->RowsOf(_types[index]).Select(GetPositions(index, entities), rows);
}

void View::Cache::UpdateRows(int index, EntityBatch entities, const void* rows) {
    _tableManager->RowsOf(_types[index]).Update(GetPositions(index, entities), rows);
}

void View::Cache::Dispose() {
    // A cache that was moved from, or disposed before, holds none.
    const auto dispose = [](auto& vector) {
        if (vector.IsCreated()) {
            vector.Dispose();
        }
    };
    dispose(_types);
    dispose(_versions);
    dispose(_indirection);
}

// The view keeps plain pointers into the world, which must therefore outlive it.
View::View(World& world, Allocator allocator, ViewSettings settings)
    : _tables(&world.TableManager()),
      _entities(&world.EntityManager()),
      _arena(&world.ViewArena()),
      _settings(settings),
      _requestTypes(2, allocator),
      _requestVersions(NativeMemory::CollectionUtility::GetDefaultCapacity(), allocator) {
    // Without this setting the cache is left without a table manager, and the entry map stays
    // empty, so look-ups fall through to the direct path.
    if (_settings.UseCache) {
        _cache = Cache(*_tables);
    }
}

void View::AddRequest(ComponentType type, bool isRequired) {
    // Required types fill the front and excluded ones follow. Adding A as required, X as excluded
    // and then B as required gives A, B, X with a count of 2.
    const int position = isRequired ? _requireCount++ : _requestTypes.Length();
    _requestTypes.Insert(position, type);
    // Starting one version behind makes the new request count as a change at the next `Update`.
    _requestVersions.Insert(position, _tables->GetVersion(type) - 1);
}

void View::AddRequest(ComponentInfo& info, ComponentType type, bool useCache) {
    if (useCache && _settings.UseCache) {
        const int typeIndex = TypeUtility::GetTypeIndex(info);
        // The check comes before anything is stored, so a refused type leaves the requests as they
        // were.
        if (int entry = 0; TryGetCacheIndex(typeIndex, entry)) {
            throw ArgumentException(fmt::format("The view already caches {}", info.Name), "type");
        }
        _cacheMap.Push({typeIndex, _cache.AddEntry(type, Length())});
    }
    AddRequest(type, true);
}

bool View::TryGetCacheIndex(int typeIndex, int& index) const {
    for (const auto& key : _cacheMap) {
        if (key.TypeIndex == typeIndex) {
            index = key.Entry;
            return true;
        }
    }
    index = -1;
    return false;
}

bool View::Update() {
    // A view with excluded types alone is never built, since `Rebuild` starts from the first
    // required table. When a version has changed, the dead are not counted, as the rebuild looks
    // at liveness itself if it is asked to filter.
    if (_requireCount == 0 || (GetChangesCount() == 0 && !HasDeadEntities())) {
        return false;
    }
    Rebuild();
    return true;
}

int View::GetChangesCount() {
    // Read through locals: the stores to the versions would otherwise make every lap load the lists again.
    const TableManager& tables = *_tables;
    const auto types = _requestTypes.Slice();
    const auto versions = _requestVersions.Slice();
    int changes = 0;
    for (int i = 0; i < types.Length(); ++i) {
        const int version = tables.GetVersion(types[i]);
        // Each version is stored as it is compared, without stopping at the first change;
        // otherwise a second changed table would cause another rebuild next time. Stored 4, 7
        // against 4, 9 counts one change and leaves 4, 9.
        changes += std::exchange(versions[i], version) != version;
    }
    return changes;
}

bool View::HasDeadEntities() {
    // Deaths elsewhere in the world also raise the count. If a list of 3 still has 3 alive, the
    // new count is remembered and the entities are not counted again until the next death.
    if (_aliveAtDeathCount != _entities->DeathCount() && _entities->CountAlive(_index) != Length()) {
        return true;
    }
    _aliveAtDeathCount = _entities->DeathCount();
    return false;
}

void View::Reserve(int count) {
    _index.Reserve(count);
    if (_settings.UseCache) {
        _cache.Reserve(count);
    }
}

void View::Rebuild() {
    if (const int reserved = _tables->ReservedRows(); reserved > _index.Capacity()) {
        Reserve(reserved);
    }
    const auto scope = _arena->EnterScope();
    // Entry 0 must be a required type, which `Update` makes sure of. Its keys ascend, and the list
    // takes its order from them.
    const auto keys = _tables->GetKeys(_requestTypes[0]);
    // The list is narrowed down in its own storage when that has room for every key of the first table, which spares
    // a copy of all of them; else in scratch.
    const bool inPlace = keys.Length() <= _index.Capacity();
    if (inPlace) {
        _index.Resize(keys.Length());
    }
    auto matches = inPlace ? _index.Slice() : _arena->Take<Entity>(keys.Length());
    const auto keysAt = [this](int entry) { return _tables->GetKeys(_requestTypes[entry]); };
    // Whether an entity lives does not depend on the tables. Where the next required table is shorter than the first,
    // as a tag of a robot or two beside a table of every robot, only the entities that every request admits are
    // asked; else every key, as it is copied.
    const bool aliveFirst = _settings.FilterAlive && (_requireCount == 1 || keysAt(1).Length() >= keys.Length());
    if (aliveFirst) {
        const auto alive = _arena->Take<bool>(keys.Length());
        _entities->IsAlive(keys, alive);
        matches = matches.Take(NativeMemory::Algorithms::Filter(sizeof(Entity), keys.Length(), keys.GetPointer(),
                                                                alive.GetPointer(), matches.GetPointer()));
    } else {
        matches.CopyFrom(keys);
    }
    for (const auto excluded : _requestTypes.Slice(_requireCount)) {
        matches = Subtract(matches, _tables->GetKeys(excluded));
    }
    // Up to three more tables at a time, in one walk.
    for (int i = 1; i < _requireCount && !matches.IsEmpty();) {
        // With six required tables, the five after the first go as three and then two.
        const int count = std::min(_requireCount - i, 3);
        switch (count) {
            case 1: matches = Intersect(matches, keysAt(i)); break;
            case 2: matches = Intersect(matches, keysAt(i), keysAt(i + 1)); break;
            default: matches = Intersect(matches, keysAt(i), keysAt(i + 1), keysAt(i + 2)); break;
        }
        i += count;
    }
    if (_settings.FilterAlive && !aliveFirst && !matches.IsEmpty()) {
        const auto alive = _arena->Take<bool>(matches.Length());
        _entities->IsAlive(matches, alive);
        matches = matches.Take(NativeMemory::Algorithms::Reduce(sizeof(Entity), matches.Length(), matches.GetPointer(),
                                                                alive.GetPointer()));
    }

    if (inPlace) {
        // This relies on the narrowing steps having packed the survivors at the front of the
        // list's storage.
        _index.Resize(matches.Length());
    } else {
        _index.Clear();
        // The matches are scratch here and must be copied before the scope ends.
        _index.Append(matches);
    }
    _aliveAtDeathCount = _settings.FilterAlive ? _entities->DeathCount() : -1;
    if (_settings.UseCache) {
        _cache.Invalidate(Length());
    }
}

Slice<const int> View::GetIndirection(ComponentInfo& info, ComponentType type) {
    if (int entry = 0; TryGetCacheIndex(TypeUtility::GetTypeIndex(info), entry)) {
        return _cache.GetIndirection(entry, _index);
    }
    // No scope is opened here, so uncached positions last as long as the caller's scope in the
    // arena.
    const auto indirection = _arena->Take<int>(Length());
    ComputeIndirection(*_tables, type, _index, indirection);
    return indirection;
}

void View::SelectRows(ComponentInfo& info, void* rows) {
    if (int entry = 0; TryGetCacheIndex(TypeUtility::GetTypeIndex(info), entry)) {
        _cache.SelectRows(entry, _index, rows);
        return;
    }
    const auto type = _tables->GetType(info);
    const auto scope = _arena->EnterScope();
    _tables->RowsOf(type).Select(GetPositions(info, type), rows);
}

void* View::TakeRows(ComponentInfo& info) {
    const auto type = _tables->GetType(info);
    // Taken before `SelectRows` opens its own scope, so the rows outlast the positions used to
    // fill them and belong to the caller's scope.
    void* rows = _arena->TakeBytes(_tables->RowsOf(type).Layout(), Length());
    SelectRows(info, rows);
    return rows;
}

BufferComponentData View::GetBufferRow(ComponentInfo& info, ComponentType type, int componentIndex) {
    if (int entry = 0; TryGetCacheIndex(TypeUtility::GetTypeIndex(info), entry)) {
        return _tables->RowsOf(type).Rows<BufferComponentData>()[_cache.GetIndirection(entry, _index)[componentIndex]];
    }
    // For a single entity one search of the keys replaces finding the positions of the whole list.
    const int position = IndexOf(_tables->GetKeys(type), _index[componentIndex]);
    if (position < 0) {
        ThrowMissingRow(*_tables, type, _index[componentIndex]);
    }
    return _tables->RowsOf(type).Rows<BufferComponentData>()[position];
}

Slice<bool> View::HasRows(ComponentType type) const {
    // The result is parallel to the list and lives in the caller's arena scope.
    const auto filter = _arena->Take<bool>(Length());
    _tables->HasRows(type, _index, filter);
    return filter;
}

void View::CheckLength(const ComponentInfo& info, int length) const {
    // The update takes one row per listed entity, so a shorter source would be read past its end.
    if (length != Length()) {
        throw InvalidOperationException(fmt::format("Incorrect components collection length {}", info.Name));
    }
}

void View::UpdateRows(ComponentInfo& info, const void* rows, int length) {
    CheckLength(info, length);
    if (int entry = 0; TryGetCacheIndex(TypeUtility::GetTypeIndex(info), entry)) {
        // Overwriting rows moves no keys and steps no version, so cached positions stay good and
        // no view has to rebuild.
        _cache.UpdateRows(entry, _index, rows);
        return;
    }
    const auto type = _tables->GetType(info);
    const auto scope = _arena->EnterScope();
    _tables->RowsOf(type).Update(GetPositions(info, type), rows);
}

}  // namespace Korvath::Ecs
