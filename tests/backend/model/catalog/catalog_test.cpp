/*
 * Tests how catalog parts are joined and how progressions are found in blueprint ids and built
 * into levels. Parts go through Catalog::FromParts, which either gives one catalog or throws with
 * the clashes it found. The factory reads names such as gun_base and gun_1 as a base and its
 * levels. UpgradableProgression then merges base and level attributes, and a cache keeps the built
 * result.
 */
#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/model/catalog/upgradable_progression.h"
#include "backend/model/support/catalogs.h"

namespace Korvath::Backend {
namespace {

using namespace Testing;

// Keeps the order of the blueprints, so comparing the text checks the order too. No blueprints
// give an empty text.
std::string Ids(const std::vector<ItemBlueprintPtr>& blueprints) {
    return Text::Join(blueprints, " ", &ItemBlueprint::Name);
}

TEST(Catalog, JoinsItsPartsInOrderUnderTheHighestVersion) {
    // The version is the highest one, 7, though that part is neither first nor last. The entries
    // themselves follow the order of the parts.
    const auto catalog = Catalog::FromParts({
        MakePart(3, {.Settings = {{"waves", 3}},
                     .SettingsHiddenFromClient = {"secret"},
                     .ItemBlueprints = ById({MakeBlueprint("titan", {}, {"robot"}), MakeBlueprint("gun")})}),
        MakePart(7, {.SettingsHiddenFromClient = {"seed", "secret"},
                     .ItemBlueprints = ById({MakeBlueprint("ant", {}, {"robot"})})}),
        MakePart(5, {.Settings = {{"speed", 2}},
                     .StackableItems = {std::make_shared<StackableItem>(StackableItemId("Bolt"), "Bolt")}}),
    });

    EXPECT_EQ(catalog->Version(), CatalogVersion(7));
    EXPECT_EQ(catalog->Settings().ToString(), "waves=3,speed=2");
    // "secret" is hidden by two parts and appears once. Repeating a hidden path is no clash,
    // unlike repeating a setting or an item.
    EXPECT_EQ(catalog->SettingsHiddenFromClient(), (std::vector<BundlePath>{"secret", "seed"}));
    EXPECT_EQ(Ids(catalog->ItemBlueprints()), "titan gun ant");
    EXPECT_EQ(Ids(catalog->FindItemBlueprints("robot")), "titan ant");
    EXPECT_EQ(Ids(catalog->FindItemBlueprints("ship")), "");
    // Stackable item ids ignore case, while blueprint ids do not: "Titan" fails below although
    // "titan" exists.
    EXPECT_EQ(catalog->GetStackableItem(StackableItemId("bolt"))->Name, "Bolt");
    EXPECT_EQ(FailureOf<CatalogException>([&] { catalog->GetItemBlueprint(ItemBlueprintId("Titan")); }),
              "Could not find item blueprint (catalog_version=7,item_blueprint_id=Titan)");
    EXPECT_EQ(Catalog::FromParts({}), Catalog::Empty());
}

TEST(Catalog, ClashingPartsReportEveryErrorAtOnce) {
    // One entry in each section, so that joining the same sections again makes each of them clash.
    const CatalogSections sections{
        .Settings = {{"waves", 3}},
        .Experiments = {{ExperimentId("Shop"), {{ExperimentGroup::A, 1}}, false, None, None}},
        .ItemBlueprints = ById({MakeBlueprint("titan")}),
        .LootBoxes = {std::make_shared<LootBox>(LootBox{LootBoxId("crate")})},
        .StackableItems = {std::make_shared<StackableItem>(StackableItemId("bolt"), "Bolt")},
        .Currencies = {{Currency("gold"), 0}},
        .Progressions = CatalogProgressions({{"Gun", None, {}}}),
    };

    // The entries occur three times, yet each is reported once. The sections are all checked
    // before the exception is thrown, so one run shows all clashes.
    EXPECT_EQ(FailureOf<ValidationException>([&] {
                  return Catalog::FromParts({MakePart(1, sections), MakePart(2, sections), MakePart(3, sections)});
              }),
              "Can't get success validation result, because validation is failed.\n"
              "- Duplicate entry in 'KeyValuePair': 'waves' (prop=entry,location=(none))\n"
              "- Duplicate entry in 'ExperimentDescription': 'Shop' (prop=entry,location=(none))\n"
              "- Duplicate entry in 'KeyValuePair': 'titan' (prop=entry,location=(none))\n"
              "- Duplicate entry in 'LootBox': 'crate' (prop=entry,location=(none))\n"
              "- Duplicate entry in 'StackableItem': 'bolt' (prop=entry,location=(none))\n"
              "- Duplicate entry in 'CurrencyDescription': 'gold' (prop=entry,location=(none))\n"
              "- Duplicate entry in 'CatalogProgression': 'gun' (prop=entry,location=(none))\n");
}

TEST(CatalogProgressions, FollowTheIdsFromABaseToTheFirstGap) {
    std::vector<ItemBlueprintPtr> blueprints;
    // "gun_2" comes before "gun_1" to show that levels are sorted by number. "gun_4" is dropped
    // because there is no "gun_3". "lone_base" has no levels and "free_1" has no base, and the
    // names starting with x give no progression either.
    for (const auto* id :
         {"gun_2", "gun_base", "gun_1", "gun_4", "lone_base", "free_1", "x_base_base", "x_base_1", "x_1"}) {
        blueprints.push_back(MakeBlueprint(id));
    }
    const auto progressions = CatalogProgressionsFactory::CreateFrom(ById(blueprints));

    EXPECT_EQ(progressions.size(), 1u);
    EXPECT_EQ(Ids(progressions.FindProgression("GUN")->Levels), "gun_1 gun_2");
    EXPECT_EQ(progressions.FindProgression("gun")->Base->Name, "gun_base");
    // Asked for levels only, the factory does without a base.
    EXPECT_EQ(Ids(CatalogProgressionsFactory::CreateLevelsOnlyProgression("free", ById(blueprints))->Levels), "free_1");
}

TEST(UpgradableProgression, IsBuiltOncePerCatalogVersionAndName) {
    const auto catalog = CatalogOf({MakeBlueprint("gun_base", {{"damage", 1}, {"range", 9}}), MakeBlueprint("gun_1"),
                                    MakeBlueprint("gun_2", {{"damage", 5}}), MakeBlueprint("free_1")});
    int levelsBuilt = 0;
    // Counts the levels built, which shows whether a call was answered from the cache.
    const auto create = [&](const std::string& name) {
        return UpgradableProgression<UpgradableBalanceEntry>::Create(*catalog, name, std::identity(),
                                                                     [&](auto... entry) {
                                                                         ++levelsBuilt;
                                                                         return UpgradableBalanceEntry(entry...);
                                                                     });
    };

    // Level 2 replaces damage with 5 and keeps the range of 9 from the base.
    EXPECT_EQ(create("gun")[2].Attributes.ToString(), "damage=5,range=9");
    // FindBalanceFor answers a missing level with an empty option, while the index operator below
    // throws.
    EXPECT_TRUE(create("GUN").FindBalanceFor(0).IsEmpty());
    EXPECT_EQ(FailureOf([&] { (void)create("gun")[3]; }),
              "Balance entry of UpgradableBalanceEntry for level 3 is not defined.");
    EXPECT_EQ(FailureOf([&] { return create("free"); }), "Progression does not exist (progression_name=free)");
    // Three calls for the gun have built its two levels once. The differently cased "GUN" shares
    // the entry, and "free" fails before a level is built.
    EXPECT_EQ(levelsBuilt, 2);

    // The switch is static and so shared with other tests, which is why it is turned on again.
    // With the cache off, one more call builds both levels anew: 2 + 2 = 4.
    UpgradableProgressionCache::Enabled = false;
    EXPECT_EQ(create("gun").LastLevel(), 2);
    UpgradableProgressionCache::Enabled = true;
    EXPECT_EQ(levelsBuilt, 4);
}

}  // namespace
}  // namespace Korvath::Backend
