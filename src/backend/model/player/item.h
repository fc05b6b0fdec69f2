#pragma once

#include <any>
#include <unordered_map>

#include "backend/model/player/bundle.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

/// Scratch data of the views over an item, never stored. A value must not hold that item or its union.
using ItemTempData = std::unordered_map<std::string, std::any>;

/// One owned instance of a blueprint. It stays readable after it left its inventory, and then refuses changes.
class IItem {
public:
    virtual ~IItem() = default;

    [[nodiscard]] virtual ItemId Id() const = 0;
    [[nodiscard]] virtual const ItemBlueprintId& BlueprintId() const = 0;
    [[nodiscard]] virtual DateTime CreatedAt() const = 0;
    [[nodiscard]] virtual IMutableBundle& Attributes() = 0;
    [[nodiscard]] virtual ItemTempData& TempData() = 0;
    virtual void Detach() = 0;
};

using ItemPtr = std::shared_ptr<IItem>;

class Item final : public IEventsPlayer, public IItem {
public:
    Item(IOperationContext& parentContext, const EventPath& parentPath, const ItemSnapshot& snapshot);
    [[nodiscard]] static std::shared_ptr<Item> Restore(IOperationContext& parentContext, const EventPath& parentPath,
                                                       const ItemSnapshot& snapshot) {
        return std::make_shared<Item>(parentContext, parentPath, snapshot);
    }

    [[nodiscard]] ItemSnapshot CreateSnapshot() const;

    ItemId Id() const override { return _id; }
    const ItemBlueprintId& BlueprintId() const override { return _blueprintId; }
    DateTime CreatedAt() const override { return _createdAt; }
    IMutableBundle& Attributes() override { return _attributes; }
    ItemTempData& TempData() override { return _tempData; }
    void Detach() override { _childContext.Detach(); }

    std::vector<IEventsPlayer*> Underlying() override { return {&_attributes}; }
    /// An item has no events of its own: only its attributes do.
    void Play(const IEvent& event) override { ThrowUnexpectedEventType(event); }

private:
    ChildOperationContext _childContext;
    ItemId _id;
    ItemBlueprintId _blueprintId;
    DateTime _createdAt;
    Bundle _attributes;
    ItemTempData _tempData;
};

/// A handle to a live item, or to a snapshot that refuses changes. All unions of one live item are the same view.
class ItemUnion {
public:
    explicit ItemUnion(const ItemPtr& item);
    ItemUnion(const ItemSnapshot& snapshot);
    [[nodiscard]] static ItemUnion Wrap(const ItemPtr& item) { return ItemUnion(item); }
    [[nodiscard]] static ItemUnion Wrap(const ItemSnapshot& snapshot) { return snapshot; }

    [[nodiscard]] ItemId Id() const { return _id; }
    [[nodiscard]] const ItemBlueprintId& BlueprintId() const { return _blueprintId; }
    [[nodiscard]] DateTime CreatedAt() const { return _createdAt; }
    [[nodiscard]] const BundleUnion& Attributes() const { return _attributes; }
    [[nodiscard]] bool IsReadonly() const { return _attributes.IsReadonly(); }
    [[nodiscard]] ItemTempData& TempData() const { return *_tempData; }

    bool operator==(const ItemUnion& other) const { return _tempData == other._tempData; }

private:
    ItemId _id;
    ItemBlueprintId _blueprintId;
    DateTime _createdAt;
    BundleUnion _attributes;
    std::shared_ptr<ItemTempData> _tempData;
};

}  // namespace Korvath::Backend
