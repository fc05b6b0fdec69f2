// The registry of tables, the structural lock and the flush.

#include "ecs/tables/table_manager.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Korvath::Ecs {
namespace {

ComponentType TypeAt(int tableIndex) {
    return {static_cast<std::uint16_t>(tableIndex)};
}

}  // namespace

TableManager::TableManager() {
    // An empty slot 0 makes real tables run from 1 to `TablesCount()`, so the loops here start at
    // 1.
    AddSlot({});
}

TableManager::~TableManager() {
    for (int index = 1; index <= TablesCount(); ++index) {
        RunGuarded([&] { DisposeTable(TypeAt(index)); });
    }
}

void TableManager::Dispose() {
    // Failures are collected so that each table gets its turn before anything is thrown.
    std::vector<std::exception_ptr> failures;
    for (int index = 1; index <= TablesCount(); ++index) {
        try {
            DisposeTable(TypeAt(index));
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) {
        throw AggregateException(std::move(failures), "Managed components destruction failed");
    }
}

void TableManager::DisposeTable(ComponentType type) {
    if (IsOfKind(type, ComponentKind::Managed)) {
        // The books are emptied before the factory is called, so if it uses the world it finds no
        // keys for objects that are being destroyed. The data lets go of its factory on the first
        // call, so a later one, as from the destructor, hands out nothing unless a factory was set
        // again.
        _keys[type.TableIndex].Clear();
        _filters[type.TableIndex].Clear();
        ++_versions[type.TableIndex];
        static_cast<IManagedTableData&>(DataOf(type)).Dispose();
    }
}

ComponentType TableManager::AddTable(ComponentInfo& info) {
    switch (info.Kind) {
        case ComponentKind::Dense: return AddTable(info, std::make_unique<DenseTableData>(info.Layout, _arena));
        case ComponentKind::Tag: return AddTable(info, std::make_unique<TagTableData>(info.Name));
        case ComponentKind::Buffer: return AddTable(info, std::make_unique<BuffersTableData>(info, _arena));
        case ComponentKind::Managed: break;
    }
    throw InvalidOperationException("A managed table is made by its typed lookup");
}

ComponentType TableManager::AddTable(ComponentInfo& info, std::unique_ptr<ITableData> data) {
    // Indices have 16 bits and 0 is taken, which leaves 65535 tables. One more would wrap round to
    // slot 0.
    if (TablesCount() == std::numeric_limits<std::uint16_t>::max()) {
        throw InvalidOperationException("The world has run out of table indices");
    }
    const auto typeIndex = static_cast<std::size_t>(TypeUtility::GetTypeIndex(info));
    // Grows the map only when needed: type index 7 with a map of 3 entries makes it 8 long.
    _tableIndexMap.resize(std::max(_tableIndexMap.size(), typeIndex + 1));
    AddSlot({.Info = &info, .Data = std::move(data)});
    const auto type = _tableIndexMap[typeIndex] = TypeAt(TablesCount());
    // A reservation made for the whole world also holds for tables added later.
    if (_reservedRows > 0) {
        Reserve(type, _reservedRows);
    }
    return type;
}

void TableManager::Reserve(ComponentType type, int rows) {
    ITableData* data = CheckedData(type);
    // Slot 0 has no data, so reserving for it does nothing.
    if (data == nullptr) {
        return;
    }
    _keys[type.TableIndex].Reserve(rows);
    _filters[type.TableIndex].Reserve(rows);
    data->Reserve(rows);
}

void TableManager::Reserve(int rows) {
    // The world-wide reservation only rises; a smaller request leaves the larger one in force.
    _reservedRows = std::max(_reservedRows, rows);
    for (int index = 1; index <= TablesCount(); ++index) {
        Reserve(TypeAt(index), _reservedRows);
    }
}

void TableManager::AddSlot(Table table) {
    // Versions, keys, filters and tables are parallel lists indexed by table number, so each must
    // gain one entry here.
    _versions.Push(0);
    _keys.AddChunk(NativeMemory::CollectionUtility::GetDefaultCapacity());
    _filters.AddChunk(NativeMemory::CollectionUtility::GetDefaultCapacity());
    _tables.push_back(std::move(table));
    // Every table may wait for its flush at once.
    _dirtyTables.Reserve(std::ssize(_tables));
}

ITableData* TableManager::CheckedData(ComponentType type) const {
    if (type.TableIndex > TablesCount()) {
        throw ArgumentOutOfRangeException("The world has no such table", "type");
    }
    return _tables[type.TableIndex].Data.get();
}

bool TableManager::IsOfKind(ComponentType type, ComponentKind kind) const {
    return type.IsValid() && _tables[type.TableIndex].Info->Kind == kind;
}

std::string_view TableManager::GetName(ComponentType type) const {
    return type.IsValid() ? _tables[type.TableIndex].Info->Name : std::string_view();
}

void TableManager::GetVersions(Slice<const ComponentType> types, Slice<int> versions) const {
    for (int i = 0; i < types.Length(); ++i) {
        versions[i] = GetVersion(types[i]);
    }
}

void TableManager::Unlock(const EntityManager& entityManager) {
    assert(IsLocked());
    // Locks nest, and only the last unlock sweeps and flushes.
    if (--_locksCount > 0) {
        return;
    }
    // Comes before the list is taken over, so a table found to hold dead entities is flushed in
    // this same unlock.
    Sweep(entityManager);

    // A factory may lock, delete and unlock in its turn, so the list is taken over first.
    const auto scope = _arena.EnterScope();
    const auto dirty = _arena.TakeCopy(_dirtyTables.Slice());
    _dirtyTables.Clear();
    // One failing table does not keep the others from being flushed. The first failure reaches the
    // caller at the end, and later ones are only reported.
    std::exception_ptr firstFailure;
    for (const auto type : dirty) {
        try {
            FlushTable(type);
        } catch (...) {
            if (firstFailure) {
                ReportUnhandled(std::current_exception());
            } else {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

void TableManager::Sweep(const EntityManager& entityManager) {
    if (TablesCount() == 0) {
        return;
    }
    // Each call looks at one table, in turn. With three tables and a counter of 2, it takes table
    // 3 and sets the counter to 3 % 3 = 0, so table 1 is next.
    const auto type = TypeAt(_garbageCollectorNext + 1);
    _garbageCollectorNext = type.TableIndex % TablesCount();
    // If neither the table's version nor the death count has changed since its last sweep, a new
    // scan would find nothing new.
    const std::pair now(GetVersion(type), entityManager.DeathCount());
    if (std::exchange(_tables[type.TableIndex].SweptAt, now) == now) {
        return;
    }

    const auto scope = _arena.EnterScope();
    const auto keys = GetKeys(type);
    const auto alive = _arena.Take<bool>(keys.Length());
    entityManager.IsAlive(keys, alive);
    if (NativeMemory::HasAnyFalse(alive)) {
        // Combining keeps rows that were already marked for removal. The keys themselves stay
        // until the flush.
        NativeMemory::And(_filters[type.TableIndex], alive);
        MarkDirty(type);
    }
}

void TableManager::MarkDirty(ComponentType type) {
    // Listing a table once keeps the list within the room that `AddSlot` reserves, and flushes it
    // once per unlock.
    if (std::ranges::find(_dirtyTables, type) == _dirtyTables.end()) {
        _dirtyTables.Push(type);
    }
}

void TableManager::TryFlushTable(ComponentType type) {
    if (IsLocked()) {
        // Under a lock the rows must stay put, so the flush waits for the last `Unlock`.
        MarkDirty(type);
    } else {
        FlushTable(type);
    }
}

// The rows go last: their factory may throw or use the world, and must find the books in order.
void TableManager::FlushTable(ComponentType type) {
    const auto scope = _arena.EnterScope();
    auto keys = _keys[type.TableIndex];
    auto flags = _filters[type.TableIndex];
    // The flags are reset below, before the data reads them, so it needs its own copy.
    const auto kept = _arena.TakeCopy(flags.Slice());

    keys.Reduce(kept);
    // Flags stay parallel to the keys and start again as all kept: true, false, true leaves two
    // keys and two true flags.
    flags.Resize(keys.Length());
    flags.Slice().Set(true);
    ++_versions[type.TableIndex];
    DataOf(type).Reduce(kept);
}

}  // namespace Korvath::Ecs
