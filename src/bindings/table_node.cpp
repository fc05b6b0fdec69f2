/*
 * Implements the nodes of a table as a row of slots, one for each property, with a layout that
 * maps keys to slot positions. A change in a slot goes to the node's DispatchHandler under the
 * slot's dispatcher index, and the handler serves the subscribers. A node is built or cloned first
 * and becomes usable only after UpdateReferences has given its slots a handler and a context.
 * Collection slots store indices into the context instead of nodes, so adding, copying and freeing
 * items all go through it.
 */
#include "bindings/table_node.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "bindings/array_slice.h"

namespace Korvath::Bindings::Detail {

/// One property of a node.
class Slot : public virtual IReactive {
public:
    // Without a handler, as in the slots of an item template, the subscription is empty and the
    // subscriber is dropped.
    Subscription Subscribe(Subscriber subscriber) final {
        return _dispatchHandler ? _dispatchHandler->Subscribe(_dispatcherIndex, std::move(subscriber)) : Subscription();
    }

    void SetDispatcher(std::shared_ptr<DispatchHandler> handler, int index) {
        _dispatchHandler = std::move(handler);
        _dispatcherIndex = index;
    }

    [[nodiscard]] virtual std::shared_ptr<Slot> Clone(ITableContext& context) const = 0;
    virtual void SetContext(const std::shared_ptr<ITableContext>&) {}
    virtual void Destroy() {}

protected:
    void DispatchChanged() {
        if (_dispatchHandler) {
            _dispatchHandler->Dispatch(_dispatcherIndex);
        }
    }

private:
    std::shared_ptr<DispatchHandler> _dispatchHandler;
    int _dispatcherIndex = 0;
};

namespace {

// One slot serves both as a property and as an event with a value. SetValue ignores a value equal
// to the current one, while Dispatch notifies even then. The value is stored before the dispatch,
// so subscribers that read the property see the new one. A clone takes the value but no
// subscriptions.
template <typename T>
class ValueSlot final : public Slot, public IMutableProperty<T>, public IParameterizedEvent<T> {
public:
    explicit ValueSlot(T value) : _value(std::move(value)) {}

    T Value() const override { return _value; }

    void SetValue(T value) override {
        if (!Comparison::Equals(_value, value)) {
            Dispatch(std::move(value));
        }
    }

    void Dispatch(T value) override {
        _value = std::move(value);
        DispatchChanged();
    }

    std::shared_ptr<Slot> Clone(ITableContext&) const override { return std::make_shared<ValueSlot>(_value); }

private:
    T _value;
};

class EventSlot final : public Slot, public IEvent {
public:
    void Dispatch() override { DispatchChanged(); }
    std::shared_ptr<Slot> Clone(ITableContext&) const override { return std::make_shared<EventSlot>(); }
};

// Insert and Remove change the indices silently; subscribers learn of it when Notify is called.
// Removed items stay in the context until then.
class CollectionSlot final : public Slot,
                             public IMutableCollection,
                             public std::enable_shared_from_this<CollectionSlot> {
public:
    explicit CollectionSlot(CollectionContent content)
        : _schemaIndex(content.SchemaIndex), _itemIndices(std::move(content.ItemIndices)) {}

    int Length() const override { return static_cast<int>(_itemIndices.size()); }
    const ISchema* Schema() const override { return &Context()->GetSchema(_schemaIndex); }
    std::shared_ptr<IViewModel> GetItem(int index) const override {
        return Context()->GetData(ElementAt(_itemIndices, index));
    }

    void Insert(int index, int count) override {
        for (int k = 0; k < count; ++k) {
            // Tested before AddData, so a bad index leaves no unreferenced item in the context.
            // The length grows with each step, which keeps index + k in range: two items inserted
            // at 1 into [a, b] give [a, x, y, b].
            if (index < 0 || index > Length()) {
                ThrowIndexOutOfRange();
            }
            const int dataIndex = Context()->AddData(_schemaIndex);
            _itemIndices.insert(_itemIndices.begin() + index + k, dataIndex);
        }
    }

    void Remove(int index, int count) override {
        if (count <= 0) {
            return;
        }
        // Subtracting avoids the overflow that index + count could cause. Of 5 items, removing 3
        // from index 3 throws, since only 2 remain.
        if (index < 0 || count > Length() - index) {
            ThrowIndexOutOfRange();
        }
        const auto first = _itemIndices.begin() + index;
        // The order is reversed because the context reuses the last freed index first. Removing
        // items 4, 5, 6 queues 6, 5, 4, and if they hold no collections, the next three items get
        // 4, 5, 6 again.
        std::reverse_copy(first, first + count, std::back_inserter(_removedIndices));
        _itemIndices.erase(first, first + count);
    }

    void Notify() override {
        // A subscriber may let go of the last other reference to this collection while it is being
        // notified.
        const auto keepAlive = shared_from_this();
        DispatchChanged();
        // Freed after the dispatch, so that subscribers it calls can still use the removed items.
        // The exchange empties the queue before the loop, so a nested Notify does not free them a
        // second time.
        for (const int dataIndex : std::exchange(_removedIndices, {})) {
            Context()->RemoveData(dataIndex);
        }
    }

    // A deep copy: each item is cloned in the context and gets an index of its own, so changes to
    // the copy leave this collection's items alone. The copy has no context until SetContext is
    // called.
    std::shared_ptr<Slot> Clone(ITableContext& context) const override {
        CollectionContent content{.SchemaIndex = _schemaIndex};
        for (const int dataIndex : _itemIndices) {
            content.ItemIndices.push_back(context.CloneData(dataIndex));
        }
        return std::make_shared<CollectionSlot>(std::move(content));
    }

    void SetContext(const std::shared_ptr<ITableContext>& context) override { _context = context; }

    void Destroy() override {
        // The context owns this node no longer, so holding it for the sake of late callers makes no cycle.
        _keptContext = _context.lock();
        Remove(0, Length());
        // Dispatches even if the collection was already empty. TableNode::Destroy cuts the
        // subscriptions only afterwards, so this last change still goes out.
        Notify();
    }

private:
    std::shared_ptr<ITableContext> Context() const {
        auto context = _context.lock();
        if (!context) {
            throw ObjectDisposedException("The table of this collection is gone.");
        }
        return context;
    }

    int _schemaIndex;
    std::vector<int> _itemIndices;
    std::vector<int> _removedIndices;
    // Weak, because the context owns nodes that own this slot, and a strong pointer would keep
    // them all alive in a cycle.
    std::weak_ptr<ITableContext> _context;
    std::shared_ptr<ITableContext> _keptContext;
};

template <typename T>
std::shared_ptr<Slot> LoadValue(const Boxed& value) {
    // An empty box gives false, 0, 0.0 or an absent string. A box of another type makes Unbox
    // throw; an int is not widened to a float.
    return std::make_shared<ValueSlot<T>>(value == Boxed() ? T{} : Unbox<T>(value));
}

std::shared_ptr<Slot> LoadSlot(const StoredProperty& property, const TableNode::CollectionLoader& loadCollection) {
    switch (property.Type) {
        case PropertyType::Event: return std::make_shared<EventSlot>();
        case PropertyType::Boolean: return LoadValue<bool>(property.Value);
        case PropertyType::Integer: return LoadValue<int>(property.Value);
        case PropertyType::Float: return LoadValue<float>(property.Value);
        case PropertyType::String: return LoadValue<OptionalString>(property.Value);
        case PropertyType::Collection: return std::make_shared<CollectionSlot>(loadCollection(property));
    }
    // Reached only by a value outside the enumeration, as every enumerator returns above.
    throw ArgumentException("Invalid property type", "propertyType");
}

/// After a lock, values are delivered before the events and collections whose subscribers read them.
constexpr std::array DeliveryOrder{PropertyType::Boolean, PropertyType::Integer, PropertyType::Float,
                                   PropertyType::String,  PropertyType::Event,   PropertyType::Collection};

struct KeyHash {
    std::size_t operator()(const PropertyKey& key) const { return key.GetHashCode(); }
};

}  // namespace

// Shared by a node and its clones, which is why a clone must keep its slots in the same order.
// Keys[i] describes slot i.
struct TableNode::Layout {
    std::vector<PropertyKey> Keys;
    std::unordered_map<PropertyKey, int, KeyHash> SlotIndices;
};

TableNode::TableNode(const StoredNode& stored, const CollectionLoader& loadCollection) {
    auto layout = std::make_shared<Layout>();
    for (const auto& property : stored) {
        const PropertyKey key{NameId(property.Id), property.Type};
        layout->Keys.push_back(key);
        // A key that is stored twice gets two slots, and lookups find the later one.
        layout->SlotIndices[key] = static_cast<int>(_slots.size());
        _slots.push_back(LoadSlot(property, loadCollection));
    }
    _layout = std::move(layout);
}

std::shared_ptr<IReactive> TableNode::LookupProperty(const PropertyKey& key) const {
    const auto found = _layout->SlotIndices.find(key);
    return found == _layout->SlotIndices.end() ? nullptr : _slots[found->second];
}

void TableNode::GetProperties(std::vector<PropertyKey>& properties) const {
    properties.insert(properties.end(), _layout->Keys.begin(), _layout->Keys.end());
}

// Null both for a key that is not there and for a property that is not a collection.
const ISchema* TableNode::GetNestedSchema(const PropertyKey& key) const {
    const auto collection = std::dynamic_pointer_cast<ICollection>(LookupProperty(key));
    return collection ? collection->Schema() : nullptr;
}

DispatchLock TableNode::Lock() {
    return _dispatchHandler ? _dispatchHandler->Lock() : DispatchLock();
}

void TableNode::UpdateReferences(const std::shared_ptr<ITableContext>& context, bool isBindable) {
    // The handler is sized by the number of slots, so they must all be in place by now. A new
    // handler starts without the subscriptions of an earlier one.
    _dispatchHandler = isBindable ? std::make_shared<DispatchHandler>(static_cast<int>(_slots.size())) : nullptr;
    int dispatcherIndex = 0;
    for (const auto type : DeliveryOrder) {
        for (std::size_t i = 0; i < _slots.size(); ++i) {
            if (_layout->Keys[i].Type == type) {
                // Dispatcher indices follow DeliveryOrder, not the order of the slots: an Event,
                // an Integer and a Boolean stored in that order get 2, 1 and 0. A type left out of
                // DeliveryOrder would leave its slots without handler and context.
                _slots[i]->SetDispatcher(_dispatchHandler, dispatcherIndex++);
                _slots[i]->SetContext(context);
            }
        }
    }
}

// The caller must still run UpdateReferences on the result, which has no handler yet.
std::shared_ptr<TableNode> TableNode::Clone(ITableContext& context) const {
    auto clone = std::make_shared<TableNode>();
    clone->_layout = _layout;
    clone->_slots.reserve(_slots.size());
    for (const auto& slot : _slots) {
        clone->_slots.push_back(slot->Clone(context));
    }
    return clone;
}

void TableNode::Destroy(std::string_view owner) {
    if (!_dispatchHandler) {
        return;
    }
    // Runs on leaving the scope, so the subscriptions are cut after the slots have sent their last
    // changes, and also when one of them throws.
    const ScopeExit cutSubscriptions([&] { _dispatchHandler->Clear(owner); });
    for (const auto& slot : _slots) {
        slot->Destroy();
    }
}

}  // namespace Korvath::Bindings::Detail
