#include "ecs/view.h"

#include <fmt/core.h>

#include "ecs/world.h"

namespace Korvath::Ecs {

View::View(World& world, Allocator allocator, ViewSettings settings)
    : _tables(&world.TableManager()),
      _entities(&world.EntityManager()),
      _arena(world.ViewArena()),
      _settings(settings),
      _requestTypes(NativeMemory::CollectionUtility::GetDefaultCapacity(), allocator),
      _requestVersions(NativeMemory::CollectionUtility::GetDefaultCapacity(), allocator) {}

void View::AddRequest(ComponentType type, bool isRequired, bool useCache) {
    if (useCache && _settings.UseCache) {
        if (FindCacheEntry(type) >= 0) {
            throw ArgumentException(fmt::format("The view already caches {}", _tables->GetName(type)), "type");
        }
        _indirection.Append(Length());
        _cache.Push({type, Stale});
    }
    const int position = isRequired ? _requireCount++ : _requestTypes.Length();
    _requestTypes.Insert(position, type);
    _requestVersions.Insert(position, Stale);
}

bool View::Update() {
    if (_requireCount == 0 || (GetChangesCount() == 0 && !HasDeadEntities())) {
        return false;
    }
    Rebuild();
    return true;
}

int View::GetChangesCount() {
    int changes = 0;
    for (int i = 0; i < _requestTypes.Length(); ++i) {
        const int version = _tables->GetVersion(_requestTypes[i]);
        changes += std::exchange(_requestVersions[i], version) != version;
    }
    return changes;
}

bool View::HasDeadEntities() {
    if (_aliveAtDeathCount != _entities->DeathCount() && _entities->CountAlive(_index) != Length()) {
        return true;
    }
    _aliveAtDeathCount = _entities->DeathCount();
    return false;
}

void View::Rebuild() {
    const auto scope = _arena.EnterScope();
    auto matches = _arena.TakeCopy(_tables->GetKeys(_requestTypes[0]));
    if (_settings.FilterAlive) {
        const auto alive = _arena.Take<bool>(matches.Length());
        _entities->IsAlive(matches, alive);
        matches = NativeMemory::Reduce(matches, alive);
    }
    for (const auto excluded : _requestTypes.Slice(_requireCount)) {
        matches = Subtract(matches, _tables->GetKeys(excluded));
    }
    for (const auto required : _requestTypes.Slice(1, _requireCount - 1)) {
        matches = Intersect(matches, _tables->GetKeys(required));
    }

    _index.Clear();
    _index.Append(matches);
    _aliveAtDeathCount = _settings.FilterAlive ? _entities->DeathCount() : -1;

    _indirection.Clear();
    _indirection.Resize(std::int64_t{Length()} * _cache.Length());
    for (auto& entry : _cache) {
        entry.Version = Stale;
    }
}

int View::FindCacheEntry(ComponentType type) const {
    for (int i = 0; i < _cache.Length(); ++i) {
        if (_cache[i].Type == type) {
            return i;
        }
    }
    return -1;
}

Slice<const int> View::GetIndirection(ComponentType type) {
    const int entry = FindCacheEntry(type);
    if (entry < 0) {
        const auto indirection = _arena.Take<int>(Length());
        ComputeIndirection(type, indirection);
        return indirection;
    }
    const auto block = _indirection.Slice(entry * Length(), Length());
    if (const int version = _tables->GetVersion(type); _cache[entry].Version != version) {
        ComputeIndirection(type, block);
        _cache[entry].Version = version;
    }
    return block;
}

void View::ComputeIndirection(ComponentType type, Slice<int> indirection) const {
    if (const int matched = _tables->GetUniqueIndirection(type, _index, indirection); matched != Length()) {
        ThrowMissingRow(type, _index[matched]);
    }
}

void View::ThrowMissingRow(ComponentType type, Entity entity) const {
    throw InvalidOperationException(
        fmt::format("Entity {} of the view has no row of {}", entity.ToString(), _tables->GetName(type)));
}

void View::SelectRows(ComponentType type, void* rows) {
    const auto scope = _arena.EnterScope();
    _tables->RowsOf(type).Select(GetIndirection(type), rows);
}

void* View::TakeRows(ComponentInfo& info) {
    const auto type = _tables->GetType(info);
    void* rows = _arena.TakeBytes(_tables->RowsOf(type).Layout(), Length());
    SelectRows(type, rows);
    return rows;
}

BufferComponentData View::GetBufferRow(ComponentType type, int componentIndex) {
    const Entity entity = _index[componentIndex];
    const int position =
        FindCacheEntry(type) >= 0 ? GetIndirection(type)[componentIndex] : IndexOf(_tables->GetKeys(type), entity);
    if (position < 0) {
        ThrowMissingRow(type, entity);
    }
    return _tables->RowsOf(type).Rows<BufferComponentData>()[position];
}

Slice<bool> View::HasRows(ComponentType type) const {
    const auto filter = _arena.Take<bool>(Length());
    _tables->HasRows(type, _index, filter);
    return filter;
}

void View::CheckLength(const ComponentInfo& info, int length) const {
    if (length != Length()) {
        throw InvalidOperationException(fmt::format("Incorrect components collection length {}", info.Name));
    }
}

void View::UpdateRows(ComponentInfo& info, const void* rows, int length) {
    CheckLength(info, length);
    const auto type = _tables->GetType(info);
    const auto scope = _arena.EnterScope();
    _tables->RowsOf(type).Update(GetIndirection(type), rows);
}

}  // namespace Korvath::Ecs
