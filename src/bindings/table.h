#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bindings/boxed_value.h"
#include "bindings/view_model.h"

namespace Korvath::Bindings {

struct StoredProperty;
using StoredNode = std::vector<StoredProperty>;

/// One authored property: `{"level", PropertyType::Integer, 1}`.
struct StoredProperty {
    std::string Id;
    PropertyType Type = PropertyType::Event;
    /// None for the default of the type.
    Boxed Value{};
    /// Of a collection: what new items are copied from, and the items that it starts with.
    StoredNode ItemTemplate{};
    std::vector<StoredNode> Items{};
};

namespace Detail {

class TableNode;

/// The item templates and the items of a table, by index. A freed index is the next to be used.
class ITableContext {
public:
    virtual ~ITableContext() = default;

    [[nodiscard]] virtual const ISchema& GetSchema(int schemaIndex) const = 0;
    [[nodiscard]] virtual std::shared_ptr<IViewModel> GetData(int dataIndex) const = 0;
    /// -1 for a node that is not in the table.
    [[nodiscard]] virtual int GetDataIndex(const IViewModel& data) const = 0;
    virtual int AddData(int schemaIndex) = 0;
    virtual int CloneData(int dataIndex) = 0;
    virtual void RemoveData(int dataIndex) = 0;
};

class TableContext;

}  // namespace Detail

/// The values of a view model. It needs no scene, so it also serves where a test wants a view model.
class Table final : public ILockableViewModel {
public:
    /// Throws `ArgumentException` for an unknown type and `InvalidCastException` for a value of another type.
    explicit Table(const StoredNode& root = {});
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    /// Clears, and logs what fails.
    ~Table() override;

    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override;
    /// Locks the table's own properties, not those of its items.
    DispatchLock Lock() override;
    [[nodiscard]] const ISchema& Schema() const;
    [[nodiscard]] Detail::ITableContext& Context() const;

    /// The owner is what the warnings about leaked subscriptions name.
    void SetOwner(std::string owner, std::string ownerPropertyPath);
    [[nodiscard]] const std::string& Owner() const;
    [[nodiscard]] const std::string& OwnerPropertyPath() const { return _ownerPropertyPath; }

    /// Empties the collections and cuts every subscription, for good. Values can still be read and written.
    void Clear();

private:
    std::shared_ptr<Detail::TableContext> _context;
    std::shared_ptr<Detail::TableNode> _root;
    std::string _ownerPropertyPath;
};

}  // namespace Korvath::Bindings
