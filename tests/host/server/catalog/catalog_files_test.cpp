#include "host/server/catalog/catalog_files.h"

#include <gmock/gmock.h>

#include "host/server/catalog/part_reader.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(CatalogPartText, ItemsTakeDefaultsPricesAndOptions) {
    const auto part = CatalogFiles::ReadPart("a.json", R"({"items": {"ability": {
        "*": {"Source": {"entry": ["ability/halt"]}, "Size": 1, "options": {"CooldownLocal": 4}},
        // A comment.
        "ray": {"Size": 2.5, "price": {"silver": 30}, "options": {"Damage": {"value": 7, "order": 0}}},
        "plate": {"options": null}}}})");

    const auto ray = *part.FindItemBlueprint(ItemBlueprintId("ray"));
    EXPECT_EQ(ray->Attributes, (ReadonlyBundle{{"source", R"({"entry":["ability/halt"]})"}, {"size", 2.5}}));
    EXPECT_EQ(ray->FindPriceIn(Currency("silver"))->Amount, 30);
    const auto& options = part.FindItemBlueprints("ability_option");
    ASSERT_EQ(options.size(), 2);
    const auto ability = GameModel::AbilityBlueprint::CreateFrom(ray, options).Value();
    EXPECT_EQ(ability.ScaledOptions.At("CooldownLocal").BaseValue, 4);
    EXPECT_EQ(ability.ScaledOptions.At("Damage").LocFormatOrder, 0);
}

TEST(CatalogPartText, BoxesHoldBareEntriesAndDraws) {
    const auto part = CatalogFiles::ReadPart("a.json", R"({"lootBoxes": {"box": [
        {"currency": "silver", "amount": [10, 20], "step": 5},
        {"volume": 3, "oneOf": [{"stackable": "chip", "amount": 2, "cost": 2}, {"nothing": true, "weight": 4}]}]}})");

    const std::vector<LootBoxGroup> expected{
        {LootBoxGroupId("0"), 1, {{LootBoxThingCurrency{Currency("silver"), 10, 20, 5}}}},
        {LootBoxGroupId("1"),
         3,
         {{LootBoxThingStackableItem{StackableItemId("chip"), 2, 2}, 1, 2}, {LootBoxThingNothing{}, 4}}}};
    EXPECT_EQ(part.LootBoxes().at(0)->Groups, expected);
}

class EditedCatalog : public ::testing::Test {
protected:
    EditedCatalog() { std::filesystem::copy(CatalogFiles::StarterFolder(), _folder.Path()); }

    GameModel::KvtCatalogPtr LoadWith(std::string_view text) {
        Files::Replace(_folder / "extra.json", text);
        return CatalogFiles::Load(_folder.Path());
    }

    Testing::TempFolder _folder;
};

TEST_F(EditedCatalog, VersionFollowsTheContent) {
    const auto version = LoadWith(R"({"settings": {"a": 1}})")->Raw->Version();
    EXPECT_EQ(LoadWith(R"({"settings": {"a": 1}})")->Raw->Version(), version);
    EXPECT_NE(LoadWith(R"({"settings": {"a": 2}})")->Raw->Version(), version);
}

TEST_F(EditedCatalog, FaultsAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"{", "extra.json: "},
        {R"({"setings": {}})", "extra.json: setings: expected settings"},
        {R"({"settings": {"a": 3000000000}})", "settings: a: expected a whole number"},
        {R"({"settings": {"robots/initial": ""}})", "robots/initial"},
        {R"({"lootBoxes": {"x": [{"item": "kiln", "wieght": 2}]}})", "lootBoxes: x: expected exactly one thing"},
        {R"({"lootBoxes": {"x": [{"item": "ghost"}]}})", "'x' names the unknown 'ghost'"},
        {R"({"items": {"module": {"m": {"AbilityId": "ghost"}}}})", "'m' names the unknown 'ghost'"},
        {R"({"items": {"level": {"l": {"LevelNumber": 16, "Experience": 7771, "DefeatRewardLootBoxId": "ghost"}}}})",
         "'l' names the unknown 'ghost'"},
        {R"({"items": {"bot": {"b": {"Robots": "ghost", "SpawnPositionIndexes": "0"}}}})", "unknown robot ghost"},
        {R"({"settings": {"robots/critchancecap": "high"}})", "extra.json: settings: robots/critchancecap: expected a"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { LoadWith(text); }, ThrowsMessage<CatalogException>(HasSubstr(message))) << text;
    }
}

TEST_F(EditedCatalog, SettingsThatWouldFailOnlyInPlayAreRefusedAtStart) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("player_tag_length": 1e10)", "settings.json: settings: player_tag_length: expected a whole number"},
        {R"("battle/max_robots_count": 0)", "battle/max_robots_count: expected a number from 1 to 200, not 0"},
        {R"("robots/module-slots/unlock-levels": "a,b,c")", "robots/module-slots/unlock-levels: expected a list"},
        {R"("player_name_prefix": "A name far longer than any badge")", "player_name_prefix: expected at most"},
    };
    const auto starter = Files::Read(CatalogFiles::StarterFolder() / "settings.json");
    for (const auto& [setting, message] : cases) {
        const std::string key(setting, std::string_view(setting).find(':'));
        auto text = starter;
        const auto start = text.find(key);
        ASSERT_NE(start, std::string::npos) << key;
        // Each of these settings stands on a line of its own, and another follows it.
        text.replace(start, text.find(",\n", start) - start, setting);
        Files::Replace(_folder / "settings.json", text);
        EXPECT_THAT([&] { (void)CatalogFiles::Load(_folder.Path()); },
                    ThrowsMessage<CatalogException>(HasSubstr(message)))
            << setting;
    }
}

TEST_F(EditedCatalog, FilesPastTheCatalogsBoundAreRefusedBeforeTheyAreRead) {
    // Together with the starter's files, one that alone stays within the bound takes the catalog past it.
    const std::string large = R"({"settings": {"x": ")" + std::string(CatalogFiles::MaxSize - 100, 'x') + R"("}})";
    EXPECT_THAT([&] { LoadWith(large); },
                ThrowsMessage<CatalogException>(
                    HasSubstr("its files hold more than " + std::to_string(CatalogFiles::MaxSize) + " bytes")));

    // A name that is no file is refused, not read until it ends.
    std::filesystem::remove(_folder / "extra.json");
    std::filesystem::create_symlink("/dev/zero", _folder / "extra.json");
    EXPECT_THROW((void)CatalogFiles::Load(_folder.Path()), CatalogException);
}

TEST_F(EditedCatalog, DeepNestingIsRefusedBeforeItIsCopied) {
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_THAT([&] { LoadWith(R"({"settings": {"x": )" + deep + "}}"); },
                ThrowsMessage<CatalogException>(HasSubstr("extra.json: settings: x: expected at most 64 levels")));

    // An object that grows after its deep member copies that member while the parser is still reading; and a quote
    // in a comment opens no string that would hide the brackets after it.
    for (const auto& [text, place] :
         {std::pair{R"({"settings": {"x": )" + deep + R"(, "y": 1, "z": 2}})", "settings: x"},
          {R"({"settings": /* "say */ {"a": 1, "x" : )" + deep + R"(, "y": 1}, // "what
            "currencies": {"gold": )" +
               deep + "}}",
           "settings: x"}}) {
        EXPECT_THAT([&] { LoadWith(text); },
                    ThrowsMessage<CatalogException>(
                        HasSubstr("extra.json: " + std::string(place) + ": expected at most 64 levels of nesting")));
    }

    // Brackets in texts and comments are no nesting, and 64 levels are fine.
    const auto many = [](char bracket) { return std::string(1'000, bracket); };
    EXPECT_NO_THROW(LoadWith(R"({"settings": {"x": ")" + many('[') + R"(", "y": [)" + std::string(61, '[') +
                             std::string(61, ']') + "]}} // " + many('{') + "\n/* " + many('[') + " */"));
}

}  // namespace
}  // namespace Korvath::Server
