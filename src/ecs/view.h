#pragma once

#include "ecs/access.h"
#include "ecs/tables/table_manager.h"

namespace Korvath::Ecs {

class World;

struct ViewSettings {
    /// Whether required rows keep their positions between reads.
    bool UseCache = true;
    bool FilterAlive = true;
};

/// A query over a world, and the ascending list of the entities that matched at the last `Update`.
///
/// Reads and writes cover all entities of that list, in its order. They throw `InvalidOperationException` if one of
/// them has no row, as after a removal without a lock. Slices that reads return lie in the world's view arena and end
/// with the running system, or else with the next step of any loop.
class View {
public:
    /// The row positions of a view's entities in each table that it caches. An entry is computed at its first read
    /// after its table's rows may have moved or the view's entities changed, and read as it stands until then.
    ///
    /// Every read passes the view's current entities, and the view calls `Invalidate` whenever they change.
    class Cache {
    public:
        Cache() = default;
        explicit Cache(TableManager& tableManager);
        Cache(Cache&& other) noexcept;
        Cache& operator=(Cache&& other) noexcept;
        ~Cache() { Dispose(); }

        /// Stale from the start. Returns the entry's number.
        int AddEntry(ComponentType type, int indexLength);
        template <IComponentData T>
        int AddComponentsEntry(int indexLength) {
            return AddEntry(_tableManager->GetComponentType<T>(), indexLength);
        }
        template <IBufferItemData T>
        int AddBuffersEntry(int indexLength) {
            return AddEntry(_tableManager->GetBufferComponentType<T>(), indexLength);
        }

        /// Room for the entries of this many entities.
        void Reserve(int indexLength) { _indirection.Reserve(std::int64_t{indexLength} * _types.Length()); }

        /// Lays the entries out for a new number of entities and makes every one stale.
        void Invalidate(int indexLength);

        /// The positions of entry `index` for the entities, computed first if stale. Throws `InvalidOperationException`
        /// if an entity has no row, as after its row was flushed without a lock.
        /// Every entry is asked for the one list of entities given since the last `Invalidate`, as an entry may take
        /// the positions of another whose table holds the same keys. Inline, as every access to a group asks it and
        /// the positions are mostly still current.
        Slice<const int> GetIndirection(int index, EntityBatch entities) {
            if (const int version = _tableManager->GetVersion(_types[index]); _versions[index] != version) {
                Refresh(index, entities, version);
            }
            return _indirection.Slice(index * entities.Length(), entities.Length());
        }
        /// The same, and whether the rows are one run.
        RowPositions GetPositions(int index, EntityBatch entities) {
            return RowPositions::Of(GetIndirection(index, entities));
        }

        template <IComponentData T>
        void SelectRows(int index, EntityBatch entities, Slice<T> rows) {
            SelectRows(index, entities, rows.GetPointer());
        }
        template <IBufferItemData T>
        void SelectBufferRows(int index, EntityBatch entities, Slice<BufferComponentData> rows) {
            SelectRows(index, entities, rows.GetPointer());
        }
        template <IComponentData T>
        void UpdateRows(int index, EntityBatch entities, Slice<const T> components) {
            UpdateRows(index, entities, components.GetPointer());
        }
        template <IBufferItemData T>
        [[nodiscard]] BufferComponentData GetBufferRow(int index, EntityBatch entities, int componentIndex) {
            return _tableManager->GetBufferRows<T>()[GetIndirection(index, entities)[componentIndex]];
        }

        void Dispose();

    private:
        friend class View;

        void SelectRows(int index, EntityBatch entities, void* rows);
        void UpdateRows(int index, EntityBatch entities, const void* rows);
        void Refresh(int index, EntityBatch entities, int version);
        /// Another entry whose positions are current for a table with the same keys as `index`'s, or -1.
        [[nodiscard]] int FindSameKeys(int index) const;

        TableManager* _tableManager = nullptr;
        NativeMemory::Vector<ComponentType> _types;
        /// The version of its table that each entry was computed at, or less when it is stale.
        NativeMemory::Vector<int> _versions;
        /// Entry k holds the k-th block of as many positions as there are entities.
        NativeMemory::Vector<int> _indirection;
    };

    /// Only to be assigned to.
    View() = default;
    View(World& world, Allocator allocator, ViewSettings settings);
    explicit View(World& world, Allocator allocator = Allocator::Persistent, bool useCache = true)
        : View(world, allocator, ViewSettings{.UseCache = useCache}) {}

    /// Releases the view's memory before its destructor does.
    void Dispose() { *this = {}; }

    // Requests take effect at the next update. Without a required type nothing matches. Caching one type twice throws
    // `ArgumentException`.

    template <IComponentData... Ts>
    View& Require(bool useCache = true) {
        (AddRequest(InfoOf<Ts>, _tables->GetComponentType<Ts>(), useCache), ...);
        return *this;
    }
    template <IBufferItemData... Ts>
    View& RequireBuffer(bool useCache = true) {
        (AddRequest(InfoOf<Ts>, _tables->GetBufferComponentType<Ts>(), useCache), ...);
        return *this;
    }
    template <ITagComponent... Ts>
    View& RequireTag() {
        (AddRequest(_tables->GetTagComponentType<Ts>(), true), ...);
        return *this;
    }
    template <IManagedComponentData... Ts>
    View& RequireManaged() {
        (AddRequest(_tables->GetManagedComponentType<Ts>(), true), ...);
        return *this;
    }
    template <IComponentData... Ts>
    View& Exclude() {
        (AddRequest(_tables->GetComponentType<Ts>(), false), ...);
        return *this;
    }
    template <ITagComponent... Ts>
    View& ExcludeTag() {
        (AddRequest(_tables->GetTagComponentType<Ts>(), false), ...);
        return *this;
    }
    template <IManagedComponentData... Ts>
    View& ExcludeManaged() {
        (AddRequest(_tables->GetManagedComponentType<Ts>(), false), ...);
        return *this;
    }
    /// A request without a cache entry.
    void AddRequest(ComponentType type, bool isRequired);
    /// The required tables.
    [[nodiscard]] Slice<const ComponentType> GetRequests() const { return _requestTypes.Slice(0, _requireCount); }

    /// Rebuilds the list if a requested table has changed or a listed entity has died, and says whether it did.
    bool Update();
    /// Room for this many entities in the list and its cache. A rebuild gives it room for as many as the world's
    /// tables have.
    void Reserve(int count);

    [[nodiscard]] int Length() const { return _index.Length(); }
    /// Good until the next update.
    [[nodiscard]] EntityBatch Entities() const { return _index; }

    /// The number of the cache entry of `T`, or -1 and false if the view does not cache it.
    template <typename T>
    bool TryGetCacheIndex(int& index) const {
        return TryGetCacheIndex(TypeUtility::GetTypeIndex<T>(), index);
    }

    /// Copies of the rows; `UpdateComponents` writes them back.
    template <IComponentData T>
    [[nodiscard]] Slice<T> GetComponents() {
        return {static_cast<T*>(TakeRows(InfoOf<T>)), Length()};
    }
    template <IComponentData T>
    void GetComponents(Slice<T> components) {
        SelectRows(InfoOf<T>, components.Take(Length()).GetPointer());
    }
    /// The rows in place.
    template <IComponentData T>
    [[nodiscard]] ComponentAccess<T> GetComponentsAccess() {
        const auto type = _tables->GetComponentType<T>();
        return {_tables->RowsOf(type).template Rows<T>(), GetPositions(InfoOf<T>, type)};
    }
    template <IBufferItemData T>
    [[nodiscard]] ScopedBuffersIterator<T> GetBuffers() {
        return {_tables->PoolOf(_tables->GetBufferComponentType<T>()),
                {static_cast<BufferComponentData*>(TakeRows(InfoOf<T>)), Length()}};
    }
    template <IBufferItemData T>
    [[nodiscard]] BufferAccess<T> GetBuffer(int componentIndex) {
        const auto type = _tables->GetBufferComponentType<T>();
        return {GetBufferRow(InfoOf<T>, type, componentIndex), _tables->PoolOf(type)};
    }
    template <IManagedComponentData T>
    [[nodiscard]] ManagedComponentAccess<T> GetManagedComponents() {
        const auto type = _tables->GetManagedComponentType<T>();
        return _tables->SelectManagedRows<T>(GetIndirection(InfoOf<T>, type));
    }
    /// The tag need not be requested.
    template <ITagComponent T>
    [[nodiscard]] Slice<bool> HasTags() {
        return HasRows(_tables->GetTagComponentType<T>());
    }

    // Writes leave the list as it is. A batch of another length than the view throws `InvalidOperationException`.

    /// Adds or overwrites.
    template <IComponentData T>
    void AddComponents(Slice<const T> components) {
        CheckLength(InfoOf<T>, components.Length());
        _tables->SetRows<T>(Entities(), components, true);
    }
    template <IComponentData T>
    void AddComponents(const T& component) {
        _tables->FillRows(InfoOf<T>, Entities(), &component, true);
    }
    /// Overwrites rows that exist.
    template <IComponentData T>
    void UpdateComponents(Slice<const T> components) {
        UpdateRows(InfoOf<T>, components.GetPointer(), components.Length());
    }

protected:
    [[nodiscard]] TableManager& Tables() const { return *_tables; }

private:
    /// Which cache entry holds a component type.
    struct CacheKey {
        int TypeIndex;
        int Entry;
    };

    void AddRequest(ComponentInfo& info, ComponentType type, bool useCache);
    bool TryGetCacheIndex(int typeIndex, int& index) const;

    int GetChangesCount();
    bool HasDeadEntities();
    void Rebuild();

    /// From the cache, or computed in the arena.
    Slice<const int> GetIndirection(ComponentInfo& info, ComponentType type);
    RowPositions GetPositions(ComponentInfo& info, ComponentType type) {
        return RowPositions::Of(GetIndirection(info, type));
    }

    void SelectRows(ComponentInfo& info, void* rows);
    void* TakeRows(ComponentInfo& info);
    BufferComponentData GetBufferRow(ComponentInfo& info, ComponentType type, int componentIndex);
    Slice<bool> HasRows(ComponentType type) const;
    void CheckLength(const ComponentInfo& info, int length) const;
    void UpdateRows(ComponentInfo& info, const void* rows, int length);

    TableManager* _tables = nullptr;
    const EntityManager* _entities = nullptr;
    const Arena* _arena = nullptr;
    ViewSettings _settings;

    /// The required tables, then the excluded ones, and the versions that they were last seen at.
    NativeMemory::FixedVector<ComponentType> _requestTypes;
    NativeMemory::FixedVector<int> _requestVersions;
    int _requireCount = 0;

    NativeMemory::FixedVector<Entity> _index;
    /// The world's death count when the whole index was last known to be alive.
    std::int64_t _aliveAtDeathCount = -1;

    /// Empty and unused without `ViewSettings::UseCache`.
    NativeMemory::FixedVector<CacheKey> _cacheMap;
    Cache _cache;
};

}  // namespace Korvath::Ecs
