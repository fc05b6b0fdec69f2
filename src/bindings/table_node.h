#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "bindings/table.h"

namespace Korvath::Bindings::Detail {

/// Where a collection's item template and items are in the table.
struct CollectionContent {
    int SchemaIndex = 0;
    std::vector<int> ItemIndices;
};

class Slot;

/// One set of properties: a table's root, an item, or the template of items.
class TableNode final : public ISchema, public ILockableViewModel {
public:
    using CollectionLoader = std::function<CollectionContent(const StoredProperty&)>;

    TableNode() = default;
    TableNode(const StoredNode& stored, const CollectionLoader& loadCollection);

    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override;
    void GetProperties(std::vector<PropertyKey>& properties) const override;
    [[nodiscard]] const ISchema* GetNestedSchema(const PropertyKey& key) const override;
    DispatchLock Lock() override;

    /// Only a bindable node notifies; templates are not.
    void UpdateReferences(const std::shared_ptr<ITableContext>& context, bool isBindable);
    /// A deep copy: the items of its collections become new data of `context`.
    [[nodiscard]] std::shared_ptr<TableNode> Clone(ITableContext& context) const;
    /// Empties the collections and cuts the subscriptions, with warnings that name `owner`.
    void Destroy(std::string_view owner);

private:
    struct Layout;

    /// Shared with every clone.
    std::shared_ptr<const Layout> _layout;
    std::vector<std::shared_ptr<Slot>> _slots;
    std::shared_ptr<DispatchHandler> _dispatchHandler;
};

}  // namespace Korvath::Bindings::Detail
