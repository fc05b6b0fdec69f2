#pragma once

#include <memory>
#include <span>

#include "ecs/component.h"
#include "ecs/tables/table_data.h"
#include "platform/disposable.h"
#include "platform/errors.h"
#include "platform/unhandled.h"

namespace Korvath::Ecs {

/// Makes and ends the objects of a managed component. It may use the world meanwhile, but not change its own table.
template <typename T>
class IManageComponentFactory {
public:
    virtual ~IManageComponentFactory() = default;

    /// Sets `items[i]` to the object of `entities[i]`. The entities ascend, and may be none. If it throws, the items
    /// already set go to `Destroy` and the table stays as it was.
    virtual void Create(EntityBatch entities, std::span<std::shared_ptr<T>> items) = 0;
    /// Called when rows are flushed, and with all that are left when the world is disposed.
    virtual void Destroy(std::span<const std::shared_ptr<T>> items) = 0;
};

/// The objects of a view's entities, good until rows of that component are added or flushed.
template <typename T>
class ManagedComponentAccess {
public:
    ManagedComponentAccess(Slice<const int> indirection, const std::vector<std::shared_ptr<T>>& rows)
        : _indirection(indirection), _rows(&rows) {}

    [[nodiscard]] int Length() const { return _indirection.Length(); }
    const std::shared_ptr<T>& operator[](int index) const { return _rows->at(_indirection[index]); }

private:
    Slice<const int> _indirection;
    const std::vector<std::shared_ptr<T>>* _rows;
};

/// What the table manager needs of a managed table, whatever its type. Objects are never copied.
class IManagedTableData : public ITableData {
public:
    /// Makes the rows of the entities that the plan adds, given in the order of the plan.
    virtual void Insert(const Merge& merge, EntityBatch addedEntities) = 0;
    /// Hands all rows to the factory.
    virtual void Dispose() = 0;

    void Copy(const Merge&, Slice<const int>) final { RefuseCopy(); }
    [[noreturn]] static void RefuseCopy() { throw NotImplementedException("Managed components cannot be copied"); }
};

/// Rows that are shared objects.
template <typename T>
class ManagedTableData final : public IManagedTableData {
public:
    void SetFactory(std::shared_ptr<IManageComponentFactory<T>> factory) { _factory = std::move(factory); }

    [[nodiscard]] const std::shared_ptr<T>& GetItem(int index) const { return _rows.at(index); }
    [[nodiscard]] ManagedComponentAccess<T> GetAccess(Slice<const int> indirection) const {
        return {indirection, _rows};
    }

    void Insert(const Merge& merge, EntityBatch addedEntities) override {
        const auto factory = _factory;
        if (!factory) {
            throw InvalidOperationException("No factory is set up for " + std::string(T::TypeName));
        }
        WithScratch([&](Objects& made) {
            made.resize(static_cast<std::size_t>(addedEntities.Length()));
            try {
                const auto changes = _changes;
                factory->Create(addedEntities, made);
                if (_changes != changes) {
                    throw InvalidOperationException("The factory changed the table of " + std::string(T::TypeName));
                }
            } catch (...) {
                std::erase(made, nullptr);
                RunGuarded([&] { Destroy(made); });
                throw;
            }
            ++_changes;
            merge.InsertAdded(_rows, made);
        });
    }

    void Reduce(Slice<const bool> filter) override {
        ++_changes;
        WithScratch([&](Objects& dropped) {
            std::size_t kept = 0;
            for (int i = 0; i < filter.Length(); ++i) {
                (filter[i] ? _rows[kept++] : dropped.emplace_back()) = std::exchange(_rows[i], nullptr);
            }
            _rows.resize(kept);
            Destroy(dropped);
        });
    }

    void Dispose() override {
        const auto rows = std::exchange(_rows, {});
        if (const auto factory = std::exchange(_factory, nullptr)) {
            factory->Destroy(rows);
        }
    }

private:
    using Objects = std::vector<std::shared_ptr<T>>;

    /// The list is out on loan, so a factory that comes back to this table finds another.
    template <typename Action>
    void WithScratch(Action action) {
        Objects scratch = std::exchange(_cache, {});
        const ScopeExit giveBack([&] {
            scratch.clear();
            _cache = std::move(scratch);
        });
        action(scratch);
    }

    void Destroy(const Objects& objects) const {
        if (const auto factory = _factory; factory && !objects.empty()) {
            factory->Destroy(objects);
        }
    }

    Objects _rows;
    Objects _cache;
    std::shared_ptr<IManageComponentFactory<T>> _factory;
    unsigned _changes = 0;
};

}  // namespace Korvath::Ecs
