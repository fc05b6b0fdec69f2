/*
 * Runs the upgradable trait over a loose item and a catalog of one base and two levels. The trait
 * keeps its item type, balance prefix and level in the item's own attributes, finds the matching
 * blueprint through a progression and builds the balance from it. A live item needs InitBackbone
 * before Balance, whereas a snapshot can be read at once and refuses writes.
 */
#include "backend/model/recipes/upgradable_trait.h"

#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/model/blueprints/blueprint_attributes.h"
#include "backend/model/support/catalogs.h"

namespace Korvath::Backend {
namespace {

using namespace Testing;

struct Armor {
    static constexpr std::string_view TypeName = "Korvath.Armor";

    int Thickness = Attributes::Int("thickness");
};

/// A live item outside any inventory.
class LooseItem final : public IItem {
public:
    ItemId Id() const override { return ItemId(5); }
    const ItemBlueprintId& BlueprintId() const override { return _blueprintId; }
    DateTime CreatedAt() const override { return {}; }
    IMutableBundle& Attributes() override { return _attributes; }
    ItemTempData& TempData() override { return _tempData; }
    void Detach() override {}

private:
    ItemBlueprintId _blueprintId{"plate"};
    DetachedBundle _attributes;
    ItemTempData _tempData;
};

class UpgradableItem : public testing::Test {
protected:
    // Blueprint plate_1 sets no thickness, so level 1 shows the base's 1, while plate_2 replaces
    // it with 4. The thickness thus tells which level was read.
    const CatalogPtr _catalog = CatalogOf({MakeBlueprint("plate_base", {{"thickness", 1}}), MakeBlueprint("plate_1"),
                                           MakeBlueprint("plate_2", {{"thickness", 4}})});
    const ItemUnion _item{std::make_shared<LooseItem>()};
};

TEST_F(UpgradableItem, HasTheBalanceOfItsCurrentLevel) {
    const auto trait = CreateUpgradableTrait<Armor>(_item, _catalog, "armor");
    EXPECT_EQ(FailureOf([&] { return trait.Balance(); }),
              "Can't create UpgradableProgression for not initialized item (item_id=ItemId(5))");

    trait.InitBackbone("plate", 1);
    EXPECT_EQ(trait.Balance().Thickness, 1);
    trait.SetLevel(2);

    EXPECT_EQ(trait.Balance().Thickness, 4);
    EXPECT_EQ(_item.Attributes().ToReadonly().ToString(), "__item_type=armor,__balance_prefix=plate,__level=2");
    // A second InitBackbone on the same item throws, even with the prefix it already has.
    EXPECT_THROW(trait.InitBackbone("plate", 1), OrvaneException);
}

TEST_F(UpgradableItem, KeepsWhatItAlreadyStores) {
    _item.Attributes().Set("rank", 2);
    const UpgradableTrait<UpgradableBalanceEntry> trait(_catalog, _item,
                                                        [](int level, const auto& base, const auto& blueprint) {
                                                            return UpgradableBalanceEntry(level, base, blueprint);
                                                        },
                                                        "armor", {.LevelAttr = "rank"});

    // The level lives in rank here, and rank is already 2, so the 1 passed in doesn't overwrite
    // it.
    trait.InitBackbone("plate", 1);

    EXPECT_EQ(trait.Balance().Level, 2);
    // InitBackbone above stored the type armor in the item, so a trait for gun fails on creation,
    // before a balance is asked for.
    EXPECT_EQ(FailureOf([&] { return CreateUpgradableTrait<Armor>(_item, _catalog, "gun"); }),
              "Exist item type does not correspond to specified item type "
              "(item_id=ItemId(5),exist_item_type=armor,specified_item_type=gun)");
}

TEST_F(UpgradableItem, ASnapshotIsReadWithoutATypeCheck) {
    // The stored type is gun, yet a trait for armor reads level 2. No prefix is stored, as the
    // progression is handed in ready-made.
    const ItemSnapshot snapshot{ItemId(5), ItemBlueprintId("plate"), {}, {{"__item_type", "gun"}, {"__level", 2}}};
    const UpgradableTrait trait(_catalog, snapshot,
                                CatalogExtensions::CreateProgression<Armor>(_catalog, "plate").Value(), "armor");

    EXPECT_EQ(trait.Balance().Thickness, 4);
    EXPECT_THROW(trait.SetLevel(1), OrvaneException);
}

}  // namespace
}  // namespace Korvath::Backend
