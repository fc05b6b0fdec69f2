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
        (AddRequest(_tables->GetComponentType<Ts>(), true, useCache), ...);
        return *this;
    }
    template <IBufferItemData... Ts>
    View& RequireBuffer(bool useCache = true) {
        (AddRequest(_tables->GetBufferComponentType<Ts>(), true, useCache), ...);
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
    void AddRequest(ComponentType type, bool isRequired, bool useCache = false);
    /// The required tables.
    [[nodiscard]] Slice<const ComponentType> GetRequests() const { return _requestTypes.Slice(0, _requireCount); }

    /// Rebuilds the list if a requested table has changed or a listed entity has died, and says whether it did.
    bool Update();

    [[nodiscard]] int Length() const { return _index.Length(); }
    /// Good until the next update.
    [[nodiscard]] EntityBatch Entities() const { return _index; }

    /// Copies of the rows; `UpdateComponents` writes them back.
    template <IComponentData T>
    [[nodiscard]] Slice<T> GetComponents() {
        return {static_cast<T*>(TakeRows(InfoOf<T>)), Length()};
    }
    template <IComponentData T>
    void GetComponents(Slice<T> components) {
        SelectRows(_tables->GetComponentType<T>(), components.Take(Length()).GetPointer());
    }
    /// The rows in place.
    template <IComponentData T>
    [[nodiscard]] ComponentAccess<T> GetComponentsAccess() {
        const auto type = _tables->GetComponentType<T>();
        return {_tables->RowsOf(type).template Rows<T>(), GetIndirection(type)};
    }
    template <IBufferItemData T>
    [[nodiscard]] ScopedBuffersIterator<T> GetBuffers() {
        return {_tables->PoolOf(_tables->GetBufferComponentType<T>()),
                {static_cast<BufferComponentData*>(TakeRows(InfoOf<T>)), Length()}};
    }
    template <IBufferItemData T>
    [[nodiscard]] BufferAccess<T> GetBuffer(int componentIndex) {
        const auto type = _tables->GetBufferComponentType<T>();
        return {GetBufferRow(type, componentIndex), _tables->PoolOf(type)};
    }
    template <IManagedComponentData T>
    [[nodiscard]] ManagedComponentAccess<T> GetManagedComponents() {
        return _tables->SelectManagedRows<T>(GetIndirection(_tables->GetManagedComponentType<T>()));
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
    /// The row positions of one table, computed at their first use after a change. Entry k has the k-th block of
    /// `Length` positions in `_indirection`.
    struct CacheEntry {
        ComponentType Type;
        int Version;
    };
    /// No table ever has this version.
    static constexpr int Stale = -1;

    int GetChangesCount();
    bool HasDeadEntities();
    void Rebuild();

    [[nodiscard]] int FindCacheEntry(ComponentType type) const;
    Slice<const int> GetIndirection(ComponentType type);
    void ComputeIndirection(ComponentType type, Slice<int> indirection) const;
    [[noreturn]] void ThrowMissingRow(ComponentType type, Entity entity) const;

    void SelectRows(ComponentType type, void* rows);
    void* TakeRows(ComponentInfo& info);
    BufferComponentData GetBufferRow(ComponentType type, int componentIndex);
    Slice<bool> HasRows(ComponentType type) const;
    void CheckLength(const ComponentInfo& info, int length) const;
    void UpdateRows(ComponentInfo& info, const void* rows, int length);

    TableManager* _tables = nullptr;
    const EntityManager* _entities = nullptr;
    Arena _arena;
    ViewSettings _settings;

    /// The required tables, then the excluded ones, and the versions that they were last seen at.
    NativeMemory::FixedVector<ComponentType> _requestTypes;
    NativeMemory::FixedVector<int> _requestVersions;
    int _requireCount = 0;

    NativeMemory::FixedVector<Entity> _index;
    /// The world's death count when the whole index was last known to be alive.
    std::int64_t _aliveAtDeathCount = -1;

    NativeMemory::FixedVector<CacheEntry> _cache;
    NativeMemory::FixedVector<int> _indirection;
};

}  // namespace Korvath::Ecs
