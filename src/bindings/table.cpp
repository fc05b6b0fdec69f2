/*
 * Keeps the nodes of a table in one shared context and refers to them by index. Loading turns each
 * stored collection into a template in _schemas and its starting items in _data; collections hold
 * only indices and call back into the context to add, copy or free items. The root node belongs to
 * the Table itself and is not in _data, so GetDataIndex gives -1 for it.
 */
#include "bindings/table.h"

#include <algorithm>

#include "bindings/array_slice.h"
#include "bindings/table_node.h"
#include "platform/unhandled.h"

namespace Korvath::Bindings {
namespace Detail {

/// Apart from its `Table`, because a collection that was handed out may outlive the table.
class TableContext final : public ITableContext, public std::enable_shared_from_this<TableContext> {
public:
    // Recursion loads what is nested first, so the index of a template is taken only after its own
    // nested templates have been stored. Templates get no dispatch handler and cannot be
    // subscribed to. The context must already be owned by a shared_ptr, as shared_from_this needs
    // one.
    std::shared_ptr<TableNode> Load(const StoredNode& stored, bool isTemplate = false) {
        return std::make_shared<TableNode>(stored, [&](const StoredProperty& property) {
            auto schema = Load(property.ItemTemplate, true);
            schema->UpdateReferences(shared_from_this(), false);
            CollectionContent content{.SchemaIndex = static_cast<int>(_schemas.size())};
            _schemas.push_back(std::move(schema));
            for (const auto& item : property.Items) {
                content.ItemIndices.push_back(Add(Load(item, isTemplate)));
                if (isTemplate) {
                    _templateData.push_back(content.ItemIndices.back());
                }
            }
            return content;
        });
    }

    const ISchema& GetSchema(int schemaIndex) const override { return *ElementAt(_schemas, schemaIndex); }
    std::shared_ptr<IViewModel> GetData(int dataIndex) const override { return ElementAt(_data, dataIndex); }

    int GetDataIndex(const IViewModel& data) const override {
        const auto found = std::ranges::find_if(_data, [&](const auto& node) { return node.get() == &data; });
        return found == _data.end() ? -1 : static_cast<int>(found - _data.begin());
    }

    int AddData(int schemaIndex) override { return Add(ElementAt(_schemas, schemaIndex)->Clone(*this)); }

    int CloneData(int dataIndex) override {
        // A copy of the pointer, because cloning nested items may grow _data and move its
        // elements.
        const auto source = ElementAt(_data, dataIndex);
        if (!source) {
            throw MissingObjectException("The item has been freed.");
        }
        return Add(source->Clone(*this));
    }

    void RemoveData(int dataIndex) override {
        if (_data.empty()) {
            return;
        }
        // Moving the node out leaves null at its index, so removing the same index again does
        // nothing and cannot list it as free twice. Destroy comes last and may re-enter here for
        // the items of nested collections.
        if (const auto node = std::move(ElementAt(_data, dataIndex))) {
            _freeData.push_back(dataIndex);
            node->Destroy(Owner);
        }
    }

    void Clear() {
        // Indices stay valid throughout because _data never shrinks; items already freed along
        // with their parent are null and are passed over.
        for (int i = static_cast<int>(_data.size()) - 1; i >= 0; --i) {
            if (std::ranges::count(_templateData, i) == 0) {
                RemoveData(i);
            }
        }
    }

    std::string Owner;

private:
    int Add(std::shared_ptr<TableNode> node) {
        node->UpdateReferences(shared_from_this(), true);
        if (_freeData.empty()) {
            _data.push_back(std::move(node));
            return static_cast<int>(_data.size()) - 1;
        }
        // The index freed last is used first: after 2 and then 5 are freed, the next two nodes get
        // 5 and 2.
        const int index = _freeData.back();
        _freeData.pop_back();
        _data[index] = std::move(node);
        return index;
    }

    std::vector<std::shared_ptr<TableNode>> _schemas;
    std::vector<std::shared_ptr<TableNode>> _data;
    std::vector<int> _freeData;
    /// The items within templates, which a late `Insert` still copies.
    std::vector<int> _templateData;
};

}  // namespace Detail

Table::Table(const StoredNode& root) : _context(std::make_shared<Detail::TableContext>()), _root(_context->Load(root)) {
    // Load leaves the node it returns unbound. Add does this for items, but the root never passes
    // through Add.
    _root->UpdateReferences(_context, true);
}

Table::~Table() {
    RunGuarded([this] { Clear(); });
}

std::shared_ptr<IReactive> Table::LookupProperty(const PropertyKey& key) const {
    return _root->LookupProperty(key);
}

DispatchLock Table::Lock() {
    return _root->Lock();
}

const ISchema& Table::Schema() const {
    return *_root;
}

Detail::ITableContext& Table::Context() const {
    return *_context;
}

void Table::SetOwner(std::string owner, std::string ownerPropertyPath) {
    _context->Owner = std::move(owner);
    _ownerPropertyPath = std::move(ownerPropertyPath);
}

const std::string& Table::Owner() const {
    return _context->Owner;
}

void Table::Clear() {
    // The root goes first, so that its collections release their items and notify subscribers; the
    // context then frees whatever is left.
    _root->Destroy(_context->Owner);
    _context->Clear();
}

}  // namespace Korvath::Bindings
