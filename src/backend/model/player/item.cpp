#include "backend/model/player/item.h"

namespace Korvath::Backend {

Item::Item(IOperationContext& parentContext, const EventPath& parentPath, const ItemSnapshot& snapshot)
    : IEventsPlayer(parentContext, parentPath.CombineWith(EventPath(std::to_string(snapshot.Id.Value())))),
      _childContext(parentContext),
      _id(snapshot.Id),
      _blueprintId(snapshot.BlueprintId),
      _createdAt(snapshot.CreatedAt),
      _attributes(
          Bundle::Restore(_childContext, Path().CombineWith(EventPath(Bundle::AttributesPath)), snapshot.Attributes)) {}

ItemSnapshot Item::CreateSnapshot() const {
    return {_id, _blueprintId, _createdAt, _attributes.CreateSnapshot()};
}

ItemUnion::ItemUnion(const ItemPtr& item)
    : _id(Ensure::NotNull(item.get(), "item")->Id()),
      _blueprintId(item->BlueprintId()),
      _createdAt(item->CreatedAt()),
      _attributes(std::shared_ptr<IMutableBundle>(item, &item->Attributes())),
      _tempData(item, &item->TempData()) {}

ItemUnion::ItemUnion(const ItemSnapshot& snapshot)
    : _id(snapshot.Id),
      _blueprintId(snapshot.BlueprintId),
      _createdAt(snapshot.CreatedAt),
      _attributes(snapshot.Attributes),
      _tempData(std::make_shared<ItemTempData>()) {}

}  // namespace Korvath::Backend
