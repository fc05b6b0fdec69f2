/*
 * Builds the balance entry of one level by laying the level's attributes over those of its base.
 */
#include "backend/model/catalog/upgradable_progression.h"

namespace Korvath::Backend {

UpgradableBalanceEntry::UpgradableBalanceEntry(int level, Option<ItemBlueprintPtr> balanceBase,
                                               ItemBlueprintPtr balanceForLevel)
    : Level(level),
      BaseBalanceBlueprint(std::move(balanceBase)),
      LevelBalanceBlueprint(Ensure::NotNull(std::move(balanceForLevel), "balanceForLevel")),
      Attributes(LevelBalanceBlueprint->Attributes) {
    // Without a base, the level's own attributes stand as they were set above.
    if (BaseBalanceBlueprint) {
        Attributes = MergedAttributes(BaseBalanceBlueprint->Attributes, Attributes).ToReadonly();
    }
}

}  // namespace Korvath::Backend
