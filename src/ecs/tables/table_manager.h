#pragma once

#include <memory>
#include <typeinfo>

#include "ecs/entity_manager.h"
#include "ecs/tables/buffer.h"
#include "ecs/tables/managed_table_data.h"

namespace Korvath::Ecs {

/// One table per component type, made on first use: ascending entity keys, and rows parallel to them.
///
/// Adding takes effect at once. Deleting only marks a row; it stays visible to every read, and a write does not bring
/// it back, until its table is flushed: at once without a lock, else at the last `Unlock`. Nothing here looks at
/// liveness but the sweep. An entity named twice in a write gets two rows.
///
/// A batch must ascend, except where `sorted` is false. Rows to write must lie outside their table.
class TableManager {
public:
    TableManager();
    TableManager(const TableManager&) = delete;
    TableManager& operator=(const TableManager&) = delete;
    ~TableManager();

    /// Hands all managed objects to their factories, table by table, and throws an `AggregateException` at the end if
    /// any of them failed. Plain memory goes with the destructor.
    void Dispose();

    // Tables

    template <IComponentData T>
    ComponentType GetComponentType() {
        return GetType(InfoOf<T>);
    }
    template <ITagComponent T>
    ComponentType GetTagComponentType() {
        return GetType(InfoOf<T>);
    }
    template <IBufferItemData T>
    ComponentType GetBufferComponentType() {
        return GetType(InfoOf<T>);
    }
    template <IManagedComponentData T>
    ComponentType GetManagedComponentType() {
        const auto type = TryGetType(InfoOf<T>);
        return type.IsValid() ? type : AddTable(InfoOf<T>, std::make_unique<ManagedTableData<T>>());
    }
    /// The table of any kind but the managed one.
    ComponentType GetType(ComponentInfo& info) {
        const auto type = TryGetType(info);
        return type.IsValid() ? type : AddTable(info);
    }

    template <IManagedComponentData T>
    void SetupManagedFactory(std::shared_ptr<IManageComponentFactory<T>> factory) {
        ManagedTable<T>().SetFactory(std::move(factory));
    }

    /// Null for the invalid type. Throws for an unknown table, or one of another class than `T`, a class derived from
    /// it included: a buffer table is no dense table.
    template <std::derived_from<ITableData> T>
    [[nodiscard]] T* GetTable(ComponentType type) const {
        ITableData* data = CheckedData(type);
        if (data != nullptr && typeid(*data) != typeid(T)) {
            throw InvalidCastException("The table is of another kind");
        }
        return static_cast<T*>(data);
    }
    /// The storage of a dense table, or the handles of a buffer table.
    [[nodiscard]] DenseTableData& RowsOf(ComponentType type) const {
        assert(IsOfKind(type, ComponentKind::Dense) || IsOfKind(type, ComponentKind::Buffer));
        return static_cast<DenseTableData&>(DataOf(type));
    }
    [[nodiscard]] Buffer& PoolOf(ComponentType type) const {
        assert(IsOfKind(type, ComponentKind::Buffer));
        return static_cast<BuffersTableData&>(DataOf(type)).Buffer;
    }

    [[nodiscard]] int TablesCount() const { return static_cast<int>(_tables.size()) - 1; }
    [[nodiscard]] std::string_view GetName(ComponentType type) const;
    /// Good until keys are added to the table or it is flushed.
    [[nodiscard]] EntityBatch GetKeys(ComponentType type) const { return _keys.GetChunkSlice(type.TableIndex); }
    /// Rises with every flush and every write that adds keys, that is, whenever rows may have moved.
    [[nodiscard]] int GetVersion(ComponentType type) const { return _versions[type.TableIndex]; }
    void GetVersions(Slice<const ComponentType> types, Slice<int> versions) const;

    // Structural locks

    void Lock() { ++_locksCount; }
    /// The last release sweeps the next table in turn for rows of dead entities, then flushes all marked tables, even
    /// if a factory throws; the first failure is passed on.
    void Unlock(const EntityManager& entityManager);
    [[nodiscard]] bool IsLocked() const { return _locksCount > 0; }

    // Reads of one entity. Without a row, the output is zero bytes or null.

    [[nodiscard]] bool HasRow(ComponentType type, Entity entity) const { return IndexOf(GetKeys(type), entity) >= 0; }
    template <IComponentData T>
    bool TryGetRow(Entity entity, T& row) {
        return TryGetRow(InfoOf<T>, entity, &row);
    }
    template <IBufferItemData T>
    bool TryGetBufferRow(Entity entity, BufferComponentData& row) {
        return TryGetRow(InfoOf<T>, entity, &row);
    }
    template <IManagedComponentData T>
    bool TryGetManagedRow(Entity entity, std::shared_ptr<T>& row) {
        const int position = IndexOf(GetKeys(GetManagedComponentType<T>()), entity);
        row = position >= 0 ? ManagedTable<T>().GetItem(position) : nullptr;
        return position >= 0;
    }
    bool TryGetRow(ComponentInfo& info, Entity entity, void* row);

    // Reads of batches. An indirection holds row positions and is good while the table's version stands.

    /// An empty batch leaves the filter alone; else all of it is written.
    void HasRows(ComponentType type, EntityBatch entities, Slice<bool> filter) const;

    /// The lower bound of each entity. The first one beyond the last key gets the last key's position, and those after
    /// it are left alone.
    void GetIndirection(ComponentType type, EntityBatch entities, Slice<int> indirection) const;
    /// Matches each entity to a key of its own, up to the first that has none. Returns how many matched.
    int GetUniqueIndirection(ComponentType type, EntityBatch entities, Slice<int> indirection) const;
    template <IComponentData T>
    int GetUniqueIndirection(EntityBatch entities, Slice<int> indirection) {
        return GetUniqueIndirection(GetComponentType<T>(), entities, indirection);
    }

    template <IComponentData T>
    [[nodiscard]] Slice<T> GetRows() {
        return RowsOf(GetComponentType<T>()).template Rows<T>();
    }
    template <IBufferItemData T>
    [[nodiscard]] Slice<BufferComponentData> GetBufferRows() {
        return RowsOf(GetBufferComponentType<T>()).template Rows<BufferComponentData>();
    }

    template <IComponentData T>
    void SelectRows(Slice<const int> indirection, Slice<T> rows) {
        GetRows<T>().Select(indirection, rows);
    }
    template <IBufferItemData T>
    void SelectBufferRows(Slice<const int> indirection, Slice<BufferComponentData> rows) {
        GetBufferRows<T>().Select(indirection, rows);
    }
    template <IManagedComponentData T>
    [[nodiscard]] ManagedComponentAccess<T> SelectManagedRows(Slice<const int> indirection) {
        return ManagedTable<T>().GetAccess(indirection);
    }

    /// The direct forms stop at the first entity without a row and leave the rest alone.
    template <IComponentData T>
    void SelectRowsDirect(EntityBatch entities, Slice<T> rows) {
        SelectRowsDirect(InfoOf<T>, entities, rows.Take(entities.Length()).GetPointer());
    }
    template <IBufferItemData T>
    void SelectBufferRowsDirect(EntityBatch entities, Slice<BufferComponentData> rows) {
        SelectRowsDirect(InfoOf<T>, entities, rows.Take(entities.Length()).GetPointer());
    }

    // Writes

    /// Adds or overwrites. An empty batch does not even make the table.
    template <IComponentData T>
    void SetRows(EntityBatch entities, Slice<const T> rows, bool sorted) {
        SetRows(InfoOf<T>, entities, rows.Take(entities.Length()).GetPointer(), sorted);
    }
    template <IComponentData T>
    void SetRowsDefault(EntityBatch entities, bool sorted) {
        FillRows(InfoOf<T>, entities, nullptr, sorted);
    }
    void SetRows(ComponentInfo& info, EntityBatch entities, const void* rows, bool sorted);
    /// Writes one row for all: zero bytes if `row` is null.
    void FillRows(ComponentInfo& info, EntityBatch entities, const void* row, bool sorted);

    void SetTagRows(ComponentType type, EntityBatch entities, bool sorted);

    /// Entities that have an object keep it. `rowIndices` receives the row positions if it is as long as the batch.
    template <IManagedComponentData T>
    void SetManagedRows(EntityBatch entities, Slice<int> rowIndices, bool sorted) {
        if (!entities.IsEmpty()) {
            SetManagedRows(GetManagedComponentType<T>(), entities, rowIndices, sorted);
        }
    }

    /// Entities without a buffer get an empty one. `buffers` receives the handles in the order of the batch.
    template <IBufferItemData T>
    void RequireBuffers(EntityBatch entities, Slice<BufferComponentData> buffers, bool sorted) {
        RequireBuffers(InfoOf<T>, entities, buffers, sorted);
    }
    template <IBufferItemData T>
    void ClearBuffers() {
        PoolOf(GetBufferComponentType<T>()).ClearAll();
    }

    template <IComponentData T>
    void UpdateRows(Slice<const int> indirection, Slice<const T> updatedRows) {
        RowsOf(GetComponentType<T>()).Update(indirection, updatedRows.Take(indirection.Length()).GetPointer());
    }
    template <IComponentData T>
    void UpdateRowsDirect(EntityBatch entities, Slice<const T> updatedRows) {
        UpdateRowsDirect(InfoOf<T>, entities, updatedRows.Take(entities.Length()).GetPointer());
    }

    /// Pairs sources and targets in ascending order, adding or overwriting. False, and no change, if there is no source
    /// or one has no row. Managed rows throw `NotImplementedException`.
    bool CopyRows(ComponentType type, EntityBatch sourceEntities, EntityBatch targetEntities);

    /// Entities without a row are skipped.
    void DeleteRows(ComponentType type, EntityBatch entities);
    /// Deletes every row.
    void Drop(ComponentType type);

    // Capacity

    /// Room for this many rows in the table, its keys and marks, and in a buffer table the handles and items of the
    /// pool, so that it allocates nothing while it stays within them.
    void Reserve(ComponentType type, int rows);
    /// The same for every table, made now or later, and for the views of the world at their next rebuild.
    void Reserve(int rows);
    /// The most rows that every table has been given room for.
    [[nodiscard]] int ReservedRows() const { return _reservedRows; }

private:
    struct Table {
        const ComponentInfo* Info = nullptr;
        std::unique_ptr<ITableData> Data;
        /// The table's version and the world's death count at the last sweep. Until one moves there is nothing to find.
        std::pair<int, std::int64_t> SweptAt;
    };

    using SortedBatch = SortedEntities;

    template <typename T>
    ManagedTableData<T>& ManagedTable() {
        return static_cast<ManagedTableData<T>&>(DataOf(GetManagedComponentType<T>()));
    }
    [[nodiscard]] ITableData& DataOf(ComponentType type) const { return *_tables[type.TableIndex].Data; }
    [[nodiscard]] ITableData* CheckedData(ComponentType type) const;
    [[nodiscard]] bool IsOfKind(ComponentType type, ComponentKind kind) const;
    [[nodiscard]] ComponentType TryGetType(const ComponentInfo& info) const {
        return info.TypeIndex < std::ssize(_tableIndexMap) ? _tableIndexMap[info.TypeIndex] : ComponentType{};
    }
    /// The first look-up of a type that is not managed.
    ComponentType AddTable(ComponentInfo& info);
    ComponentType AddTable(ComponentInfo& info, std::unique_ptr<ITableData> data);
    void AddSlot(Table table);
    void DisposeTable(ComponentType type);

    void SelectRowsDirect(ComponentInfo& info, EntityBatch entities, void* rows);
    void UpdateRowsDirect(ComponentInfo& info, EntityBatch entities, const void* rows);
    void SetManagedRows(ComponentType type, EntityBatch entities, Slice<int> rowIndices, bool sorted);
    void RequireBuffers(ComponentInfo& info, EntityBatch entities, Slice<BufferComponentData> buffers, bool sorted);

    // These take from the arena, inside the caller's scope.
    SortedBatch SortBatch(EntityBatch entities, bool sorted);
    Merge PlanMerge(ComponentType type, EntityBatch sortedEntities);

    /// The most ascending runs of an unsorted batch that `SetRows` writes one by one rather than sort.
    static constexpr int MostRunsWrittenApart = 8;
    void SetSortedRows(ComponentType type, EntityBatch sortedEntities, const void* rows);
    void InsertKeys(ComponentType type, const Merge& merge, EntityBatch sortedEntities);
    static void ReportPositions(const Merge& merge, const SortedBatch& batch, Slice<int> positions);

    void Sweep(const EntityManager& entityManager);
    void MarkDirty(ComponentType type);
    void TryFlushTable(ComponentType type);
    void FlushTable(ComponentType type);

    NativeMemory::OwnedArena _arena;
    /// By process-wide type index.
    std::vector<ComponentType> _tableIndexMap;
    // Parallel by table index; slot 0 is the invalid table, which stays empty.
    std::vector<Table> _tables;
    NativeMemory::FixedVector<int> _versions;
    NativeMemory::ChunkedVector<Entity> _keys;
    /// False marks a row for the next flush.
    NativeMemory::ChunkedVector<bool> _filters;

    NativeMemory::FixedVector<ComponentType> _dirtyTables;
    int _locksCount = 0;
    int _reservedRows = 0;
    int _garbageCollectorNext = 0;
};

}  // namespace Korvath::Ecs
