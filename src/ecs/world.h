#pragma once

#include "ecs/loop_manager.h"
#include "ecs/view.h"
#include "platform/unhandled.h"

namespace Korvath::Ecs {

/// Entities, their components and the loops that run on them. It belongs to one thread.
///
/// Additions show at once. A removal under a lock shows at the last `Unlock`; until then the row can still be read,
/// and adding it again does not save it. A destroyed entity leaves views and the `Has` and `TryGet` reads at once, and
/// its rows are swept later, one table per unlock.
///
/// A batch must ascend, except where `sorted` is false. An entity named twice in a batch gets two rows.
class World final {
public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Frees the view arena, terminates every system, hands the managed objects to their factories and frees the
    /// entities, in that order. A second call does nothing. A system that still reads through a view once the arena is
    /// gone gets `MissingObjectException`.
    void Dispose();

    [[nodiscard]] Ecs::EntityManager& EntityManager() { return _entities; }
    [[nodiscard]] Ecs::TableManager& TableManager() { return _tables; }
    [[nodiscard]] Ecs::LoopManager& LoopManager() { return _loops; }
    /// Holds what views read. Loops reset it before each step and after each system.
    [[nodiscard]] const Arena& ViewArena() const { return _viewArena; }

    void Lock() { _tables.Lock(); }
    void Unlock() { _tables.Unlock(_entities); }

    template <std::derived_from<ILoop> T>
    T& GetOrCreateLoop() {
        if (_loops.GetLoop<T>() == nullptr) {
            auto loop = std::make_unique<T>();
            static_cast<ILoop&>(*loop).Initialize(*this);
            _loops.AddLoop(std::move(loop));
        }
        return *_loops.GetLoop<T>();
    }

    [[nodiscard]] View CreateView(Allocator allocator = Allocator::Persistent, bool useCache = true) {
        return View(*this, allocator, useCache);
    }

    // Entities

    /// Room for this many entities at once in the world, in every table and in every view, so that a world that stays
    /// within it allocates nothing for them. Storage only grows: a smaller count changes nothing. More than the
    /// view arena's largest block holds throws `ArgumentOutOfRangeException` and changes nothing.
    void Reserve(int entities) {
        const std::int64_t viewBytes = std::int64_t{entities} * ViewArenaBytesPerEntity;
        if (viewBytes > Arena::MaxBlockBytes) {
            throw ArgumentOutOfRangeException("A world reserves room for at most 4194304 entities", "entities");
        }
        _entities.Reserve(entities);
        _tables.Reserve(entities);
        _viewArena.Reserve(static_cast<int>(viewBytes));
    }
    /// What a system reads through views at once depends on its components, not on the world: this much for each
    /// entity holds the copies and positions of a few components of every one of them.
    static constexpr int ViewArenaBytesPerEntity = 256;
    static_assert(Arena::MaxBlockBytes / ViewArenaBytesPerEntity == 4194304);

    Entity CreateEntity();
    /// The new entities need not ascend.
    void CreateEntities(Slice<Entity> target) { _entities.Create(target); }
    void DestroyEntity(Entity entity) { _entities.Destroy(AsSlice(entity)); }
    void DestroyEntities(EntityBatch entities) { _entities.Destroy(entities); }
    [[nodiscard]] bool IsAlive(Entity entity) const { return _entities.IsAlive(entity); }

    // Components of any kind, by table

    [[nodiscard]] bool HasComponent(ComponentType type, Entity entity) const {
        return IsAlive(entity) && _tables.HasRow(type, entity);
    }
    void RemoveComponent(ComponentType type, Entity entity) { _tables.DeleteRows(type, AsSlice(entity)); }
    /// Adds or overwrites the target's row. False if the source has none.
    bool CopyComponent(ComponentType type, Entity source, Entity target) {
        return _tables.CopyRows(type, AsSlice(source), AsSlice(target));
    }

    // Plain components. Adding overwrites; a value left out, or not found, is all zero bytes.

    template <IComponentData T>
    ComponentType GetComponentType() {
        return _tables.GetComponentType<T>();
    }
    template <IComponentData T>
    void AddComponent(Entity entity, T component) {
        _tables.SetRows(InfoOf<T>, AsSlice(entity), &component, true);
    }
    template <IComponentData T>
    void AddComponent(Entity entity) {
        _tables.SetRowsDefault<T>(AsSlice(entity), true);
    }
    template <IComponentData T>
    void AddComponents(EntityBatch entities, Slice<const T> components, bool sorted) {
        _tables.SetRows<T>(entities, components, sorted);
    }
    template <IComponentData T>
    void AddComponents(EntityBatch entities, std::same_as<bool> auto sorted) {
        _tables.SetRowsDefault<T>(entities, sorted);
    }
    /// One value for all, in any order.
    template <IComponentData T>
    void AddComponents(EntityBatch entities, const T& value) {
        _tables.FillRows(InfoOf<T>, entities, &value, false);
    }
    template <IComponentData T>
    void RemoveComponents(EntityBatch entities) {
        _tables.DeleteRows(GetComponentType<T>(), entities);
    }
    template <IComponentData T>
    [[nodiscard]] bool HasComponent(Entity entity) {
        return HasComponent(GetComponentType<T>(), entity);
    }
    template <IComponentData T>
    bool TryGetComponent(Entity entity, T& component) {
        return TryGetComponent(InfoOf<T>, entity, &component);
    }
    template <IComponentData T>
    [[nodiscard]] T GetComponentOrDefault(Entity entity) {
        T component;
        TryGetComponent(entity, component);
        return component;
    }
    /// Copies in the given arena, dead or alive. From the first entity without a row on, they are zero.
    template <IComponentData T>
    [[nodiscard]] Slice<T> GetComponents(EntityBatch entities, Arena arena) {
        const auto rows = arena.TakeClean<T>(entities.Length());
        _tables.SelectRowsDirect<T>(entities, rows);
        return rows;
    }

    // Tags

    template <ITagComponent T>
    ComponentType GetTagComponentType() {
        return _tables.GetTagComponentType<T>();
    }
    template <ITagComponent T>
    void AddTag(Entity entity) {
        AddTags<T>(AsSlice(entity), true);
    }
    template <ITagComponent T>
    void AddTags(EntityBatch entities, bool sorted) {
        _tables.SetTagRows(GetTagComponentType<T>(), entities, sorted);
    }
    template <ITagComponent T>
    void RemoveTagComponents(EntityBatch entities) {
        _tables.DeleteRows(GetTagComponentType<T>(), entities);
    }
    /// Removes the tag from every entity.
    template <ITagComponent T>
    void DropTagTable() {
        _tables.Drop(GetTagComponentType<T>());
    }
    template <ITagComponent T>
    [[nodiscard]] bool HasTag(Entity entity) {
        return HasComponent(GetTagComponentType<T>(), entity);
    }
    /// Unlike `HasTag`, it does not look at liveness.
    template <ITagComponent T>
    void HasTags(EntityBatch sortedEntities, Slice<bool> filter) {
        _tables.HasRows(GetTagComponentType<T>(), sortedEntities, filter);
    }

    // Buffers

    template <IBufferItemData T>
    ComponentType GetBufferComponentType() {
        return _tables.GetBufferComponentType<T>();
    }
    /// The entity's buffer, made empty if it had none.
    template <IBufferItemData T>
    BufferAccess<T> RequireBuffer(Entity entity) {
        BufferComponentData row;
        _tables.RequireBuffers<T>(AsSlice(entity), AsSlice(row), true);
        return RestoreBuffer<T>(row);
    }
    /// The same for a batch, in its order; the handles lie in the given arena.
    template <IBufferItemData T>
    ScopedBuffersIterator<T> RequireBuffers(EntityBatch entities, Arena arena, bool sorted) {
        const auto rows = arena.Take<BufferComponentData>(entities.Length());
        _tables.RequireBuffers<T>(entities, rows, sorted);
        return {_tables.PoolOf(GetBufferComponentType<T>()), rows};
    }
    /// An invalid handle if the entity has no buffer. It does not look at liveness.
    template <IBufferItemData T>
    [[nodiscard]] BufferAccess<T> GetBuffer(Entity entity) {
        BufferComponentData row;
        return _tables.TryGetBufferRow<T>(entity, row) ? RestoreBuffer<T>(row) : BufferAccess<T>();
    }
    /// Opens what `BufferAccess::Elide` gave.
    template <IBufferItemData T>
    [[nodiscard]] BufferAccess<T> RestoreBuffer(BufferComponentData data) {
        return {data, _tables.PoolOf(GetBufferComponentType<T>())};
    }
    template <IBufferItemData T>
    [[nodiscard]] bool HasBuffer(Entity entity) {
        return HasComponent(GetBufferComponentType<T>(), entity);
    }
    template <IBufferItemData T>
    void RemoveBuffers(EntityBatch entities) {
        _tables.DeleteRows(GetBufferComponentType<T>(), entities);
    }
    /// Empties every entity's buffer; the handles stay valid.
    template <IBufferItemData T>
    void ClearBuffers() {
        _tables.ClearBuffers<T>();
    }

    // Managed components

    /// The world keeps the factory until its last object is destroyed.
    template <IManagedComponentData T>
    void SetupManagedFactory(std::shared_ptr<IManageComponentFactory<T>> factory) {
        _tables.SetupManagedFactory<T>(std::move(factory));
    }
    /// The factory makes an object for each entity that has none.
    template <IManagedComponentData T>
    void AddManagedComponents(EntityBatch entities, bool sorted) {
        _tables.SetManagedRows<T>(entities, {}, sorted);
    }
    template <IManagedComponentData T>
    void RemoveManagedComponents(EntityBatch entities) {
        _tables.DeleteRows(_tables.GetManagedComponentType<T>(), entities);
    }
    template <IManagedComponentData T>
    bool TryGetManagedComponent(Entity entity, std::shared_ptr<T>& component) {
        component = nullptr;
        return IsAlive(entity) && _tables.TryGetManagedRow<T>(entity, component);
    }

private:
    bool TryGetComponent(ComponentInfo& info, Entity entity, void* component);

    // Each of these may still use those before it while it is destroyed.
    NativeMemory::OwnedArena _viewArena;
    Ecs::EntityManager _entities;
    Ecs::TableManager _tables;
    Ecs::LoopManager _loops;
    bool _isDisposed = false;
};

/// Holds the world's structural lock for a scope, so that a throw cannot leave the world locked and its removals
/// deferred for good.
class [[nodiscard]] WorldLock {
public:
    explicit WorldLock(World& world) : _world(&world) { world.Lock(); }
    WorldLock(const WorldLock&) = delete;
    WorldLock& operator=(const WorldLock&) = delete;
    /// Reached without `Release`, as by a throw, it still releases; a failure of the removals that this applies is
    /// reported, so that the throw goes on.
    ~WorldLock() {
        if (_world != nullptr) {
            RunGuarded([world = _world] { world->Unlock(); });
        }
    }

    /// Releases now and passes on a failure of the removals that this applies.
    void Release() { std::exchange(_world, nullptr)->Unlock(); }

private:
    World* _world;
};

}  // namespace Korvath::Ecs
