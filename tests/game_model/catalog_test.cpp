/*
 * Builds small catalogs in memory, turns them into their typed form and checks what is derived
 * from them: prices, unlock levels, formulas, ability options and bots. Typed gives a finished
 * catalog or throws, while CreateWithValidation keeps the errors so that a test can read them one
 * by one. The later tests cover list parsing, reward bands, bot levels and build information,
 * which work without a whole catalog. The catalog cache is a global switch, so the test that turns
 * it on must turn it off again.
 */
#include <gtest/gtest.h>

#include "backend/common/lua_script_cache.h"
#include "backend/common/support/failures.h"
#include "game_model/battle/formations.h"
#include "game_model/catalog/catalog_cache.h"
#include "game_model/support/game_catalog.h"
#include "game_model/version.h"
#include "platform/disposable.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

using namespace Backend;
using namespace GameModel;
using namespace KvtCatalogExtensions;

TEST(TypedCatalog, RobotsAreSortedAndUnlockAtTheFirstLevelThatBringsThem) {
    // Robots and levels are added in reverse, so a result that merely followed the order of adding
    // would fail. "b" lies in the box of levels 3 and 5 and must report 3.
    const auto catalog =
        GameCatalog()
            .Robot("b", {{"ShardsType", "bits"}, {"ShardsAmount", 30}})
            .Robot("a", {{"ShardsAmount", 30}})
            .Add("l5", "level", {{"Experience", 500}, {"LevelNumber", 5}, {"LevelUpRewardLootBoxId", "box"}})
            .Add("l3", "level", {{"Experience", 300}, {"LevelNumber", 3}, {"LevelUpRewardLootBoxId", "box"}})
            .Add("l1", "level", {{"Experience", 0}, {"LevelNumber", 1}, {"LevelUpRewardLootBoxId", "none"}})
            .Box("box", {LootBoxThingItem{ItemBlueprintId("b")}})
            .Typed();

    const auto& robots = catalog->RobotBlueprints;
    ASSERT_EQ(robots.size(), 2u);
    // "a" is in no level's box, hence -1. It has an amount of shards but no type, which makes its
    // price the empty one.
    EXPECT_EQ(robots[0].UnlockLevel, -1);
    EXPECT_EQ(robots[0].Price, ShardPrice::Empty);
    EXPECT_EQ(robots[1].UnlockLevel, 3);
    EXPECT_EQ(robots[1].Price, ShardPrice("bits", 30));
    EXPECT_EQ(GetLevel(*catalog, 3)->Experience, 300);
    EXPECT_EQ(GetLevel(*catalog, 5), nullptr);
}

TEST(TypedCatalog, FormulasRoundHalvesToEvenAndMustGiveNumbers) {
    const auto catalog = GameCatalog()
                             .Robot("r", {{"Durability", 103},
                                          {"DurabilityFormula", "durability * level"},
                                          {"AttackDamageFormula", "level * 1.5"},
                                          {"ArmorFormula", "'thick'"},
                                          {"PowerFormula", "1 / 0"}})
                             .Typed();
    const auto& robot = *GetRobotBlueprint(*catalog, "r");

    EXPECT_EQ(robot.GetDurability(2), 205);
    // 5 * 1.5 = 7.5 rounds to 8, and 3 * 1.5 = 4.5 rounds to 4: a half goes to the even neighbour.
    EXPECT_EQ(robot.GetAttackDamage(5), 8);
    EXPECT_EQ(robot.GetAttackDamage(3), 4);
    // The formula runs, but gives a string where a number is needed.
    EXPECT_THROW((void)robot.GetArmor(1), LuaException);
    // Lua divides 1 by 0 without an error and gives infinity, so the failure comes only when the
    // result has to fit an integer.
    EXPECT_THROW((void)robot.GetPower(1), OverflowException);
}

TEST(TypedCatalog, OptionsBelongToTheirAbilityAndScaleWithTheLevel) {
    const auto option = [](const char* key, double value, const char* formula) {
        return ReadonlyBundle{{"OptionKey", key}, {"OptionValue", value}, {"OptionFormula", formula}};
    };
    const auto catalog = GameCatalog()
                             .Add("laser", "ability")
                             .Add("laser-option-a", "ability_option", option("range", 2.5, "baseValue * robotLevel"))
                             .Add("laser-option-b", "ability_option", option("chance", 0.25, "baseValue * robotLevel"))
                             .Add("laser-option-c", "ability_option", option("broken", 1.5, "baseValue *"))
                             .Add("laserbeam-option-a", "ability_option", option("other", 1, ""))
                             .Typed();
    const auto& options = catalog->AbilityBlueprints.at(0).ScaledOptions;

    // Four options were added, but "laserbeam-option-a" is not one of the laser's, although its id
    // starts with the same letters.
    EXPECT_EQ(options.size(), 3u);
    // 2.5 * 3 = 7.5 comes out as 8, while the chance below, 0.25 * 3 = 0.75, keeps its fraction.
    EXPECT_EQ(options.At("range").GetValue(3), 8);
    EXPECT_EQ(options.At("chance").GetValue(3), 0.75f);
    // A formula that does not parse leaves the base value of 1.5 as it is, whatever the level.
    EXPECT_EQ(options.At("broken").GetValue(3), 1.5f);
}

TEST(TypedCatalog, AnOptionKeyUsedTwiceFailsTheWholeCatalog) {
    const auto catalog =
        KvtCatalog::CreateWithValidation(GameCatalog()
                                             .Add("laser", "ability")
                                             .Add("laser-option-a", "ability_option", {{"OptionKey", "range"}})
                                             .Add("laser-option-b", "ability_option", {{"OptionKey", "range"}})
                                             .Add("aura", "ability")
                                             .Add("aura-option-a", "ability_option")
                                             .Build());

    // One error is for the key that the laser's options share, the other for the aura's option,
    // which has no key at all. Both are reported at the ability, not at the option.
    ASSERT_EQ(catalog.Errors().size(), 2u);
    EXPECT_EQ(catalog.Errors()[0].PropertyName(), "blueprint");
    EXPECT_EQ(catalog.Errors()[0].Location()->ToString(), "Blueprint(id=laser)");
    EXPECT_EQ(catalog.Errors()[1].Location()->ToString(), "Blueprint(id=aura)");
}

TEST(TypedCatalog, BrokenCatalogGivesOneReportOfItsErrors) {
    // Three faults of different kinds: a setting out of range, a robot without its fields and an
    // ability whose source is a number. The sound robot "good" must not appear in the report.
    GameCatalog catalog;
    catalog.Settings.Set("player_tag_length", 0);
    catalog.Robot("good").Add("bare", "robot").Add("ray", "ability", {{"Source", 5}});

    const auto lines = Text::Split(FailureOf<InvalidOperationException>([&] { return catalog.Typed(); }), '\n');

    ASSERT_EQ(lines.size(), 5u);
    // A heading comes first, then the errors, with the settings ahead of the blueprints.
    EXPECT_EQ(lines[0], "Can't get Catalog value:");
    EXPECT_EQ(lines[1], "- player_tag_length: Tag length should be greater then 0 ((none))");
    EXPECT_EQ(lines[2], "- blueprint: Argument can't be null. (Blueprint(id=bare))");
    EXPECT_TRUE(lines[3].ends_with("(Blueprint(id=ray))"));
    // A level without its fields ends in a ValidationException, unlike the collected report above.
    EXPECT_THROW((void)GameCatalog().Add("l", "level").Typed(), ValidationException);
    EXPECT_EQ(KvtCatalog::CreateWithValidation(GameCatalog().Add("m", "module").Build()).Errors().at(0).PropertyName(),
              "KvtCatalog.ctor");
}

TEST(TypedCatalog, BotReportsTheFirstCheckThatItFails) {
    // The first row passes: spaces around names and the empty piece between the two semicolons are
    // dropped, "R" finds the robot "r", and a robot may come twice. Later rows carry several
    // faults at once to fix the order of the checks. The second has a wrong count, a zero
    // multiplier and an unknown robot, and must report the count.
    const struct {
        const char* Robots;
        const char* SpawnPoints;
        double Multiplier;
        std::string Fault;
    } cases[] = {
        {" R : m, M ;; r", "0, 1", 1, ""},
        {"ghost", "0,1", 0, "amount of robots isn't equal to amount of spawn point indexes"},
        {"ghost", "0", 0, "PowerScalingMultiplier <= 0"},
        {"", "", 1, "contains no robots"},
        {"r;r;r;r;r;r;r", "0,1,2,3,4,5,6", 1, "contains too many robots. max=6"},
        {"ghost:x", "0", 1, "contains unknown robot ghost"},
        {"r:", "0", 1, "contains unknown module "},
        {"r:idle", "0", 1, "contains unknown ability none"},
        {"r:heavy", "0", 1, "contains module with unsuitable type heavy"},
        {"r:m,m", "0", 1, "contains module duplicates m"},
    };
    for (const auto& [robots, spawnPoints, multiplier, fault] : cases) {
        // The module "idle" names an ability that does not exist, and it is in the catalog for
        // every row. That the first row gives no error shows that such a module counts as a fault
        // only once a bot uses it.
        const auto catalog = KvtCatalog::CreateWithValidation(
            GameCatalog()
                .Robot("r", {{"Type", "light"}})
                .Add("ray", "ability")
                .Add("m", "module", {{"AbilityId", "ray"}, {"RobotTypes", "Heavy, Light"}})
                .Add("heavy", "module", {{"AbilityId", "ray"}, {"RobotTypes", "Heavy"}})
                .Add("idle", "module", {{"AbilityId", "none"}})
                .Add(
                    "b", "bot",
                    {{"Robots", robots}, {"SpawnPositionIndexes", spawnPoints}, {"PowerScalingMultiplier", multiplier}})
                .Build());
        // Joining the errors checks their number as well as their text: a second error would add a
        // semicolon and more words.
        EXPECT_EQ(Text::Join(catalog.Errors(), ";", &ValidationError::ErrorMessage),
                  fault.empty() ? "" : "bot (b) " + fault);
    }
}

TEST(TypedCatalog, IsSharedByVersionOnlyWhileTheCacheIsOn) {
    const auto raw = GameCatalog().Build(77);
    // Compares identity, not content: with the cache off, each call gives an object of its own.
    EXPECT_NE(KvtCatalog::Create(raw), KvtCatalog::Create(raw));

    CatalogCache::Enabled = true;
    // The switch is shared by the whole process. Restoring it on scope exit keeps later tests
    // uncached even when this one leaves early.
    const ScopeExit restore([] { CatalogCache::Enabled = false; });
    EXPECT_EQ(KvtCatalog::Create(raw), KvtCatalog::Create(raw));
    // The content is the same and only the version differs, so the version must be part of what
    // the cache goes by.
    EXPECT_NE(KvtCatalog::Create(raw), KvtCatalog::Create(GameCatalog().Build(78)));
}

TEST(BlueprintLists, DropSpacesKeepEmptyPiecesAndRefuseWhatIsNoNumber) {
    const auto blueprint = ItemBlueprint(ItemBlueprintId("b"), "b", {}, {{"Spawn", " 1, 2 ,3 "}, {"Gap", "1,,2"}});

    EXPECT_EQ(BlueprintUtils::SplitInts(blueprint, "Spawn"), (std::vector{1, 2, 3}));
    // The piece between the two commas is kept, and as it is no number, the whole list is refused.
    // Read as strings, the same text gives three pieces.
    EXPECT_THROW((void)BlueprintUtils::SplitInts(blueprint, "Gap"), FormatException);
    // A missing property gives no list at all, which callers can tell from a list that is there.
    EXPECT_EQ(BlueprintUtils::SplitInts(blueprint, "Absent"), std::nullopt);
    EXPECT_EQ(BlueprintUtils::SplitStrings(blueprint, "Gap"), (std::vector<std::string>{"1", "", "2"}));
    EXPECT_EQ(BlueprintUtils::ToFloatArray("0.5, 2"), (std::vector{0.5f, 2.0f}));
    EXPECT_EQ(BlueprintUtils::ToStringArray(""), std::nullopt);
}

TEST(GameSettings, SlotsAndRewardsFollowTheirBands) {
    // The two rating bands spell their keys in different letter case, and both must be read.
    const KvtSettings settings(ReadonlyBundle{
        {"robots/module-slots/amount", 2},
        {"robots/module-slots/unlock-levels", "1, 3, 5"},
        {"skirmish/rating-reward",
         R"({"win":[{"from":0,"to":100,"minRating":9},{"From":100,"To":200,"MinRating":5}]})"},
        {"gauntlet/additional-reward", R"([{"WavesFrom":3,"WavesTo":5,"LootBoxId":"small"}])"},
    });

    // Level 2 has passed only the first unlock level, level 3 the second. Level 10 has passed all
    // three, but the amount of 2 caps the result.
    for (const auto& [level, slots] : {std::pair{0, 0}, {2, 1}, {3, 2}, {10, 2}}) {
        EXPECT_EQ(GetRobotModuleSlotsAmount(settings, level), slots);
    }
    EXPECT_EQ(GetSkirmishRatingRewards(settings, 99, true)->MinRating, 9);
    // A rating above the last band, which ends at 200, keeps that band's reward, while one below
    // the first band gets none.
    EXPECT_EQ(GetSkirmishRatingRewards(settings, 250, true)->MinRating, 5);
    EXPECT_FALSE(GetSkirmishRatingRewards(settings, -5, true));
    // The setting lists rewards for a win only, so a loss finds nothing.
    EXPECT_FALSE(GetSkirmishRatingRewards(settings, 50, false));
    EXPECT_EQ(GetGauntletAdditionalReward(settings, 3), "small");
    // The upper bound is exclusive: a band from 3 to 5 covers waves 3 and 4.
    EXPECT_EQ(GetGauntletAdditionalReward(settings, 5), "");

    const KvtSettings absent;
    EXPECT_FALSE(GetSkirmishRatingRewards(absent, 0, true));
    EXPECT_FALSE(absent.CheckGauntletAdditionalReward());
    EXPECT_EQ(absent.InitialRobots(), std::vector<std::string>{""});
    EXPECT_TRUE(KvtSettings(ReadonlyBundle{{"skirmish/rating-reward", "[1]"}}).CheckSkirmishRatingReward());
}

/// Always draws the lowest or always the highest number that it may.
struct Extreme final : IRandom {
    bool High = false;

    // The upper bound is exclusive, so the highest draw is one below it.
    int Next(int from, int to) override { return High ? to - 1 : from; }
};

// Each row is drawn twice, once at each extreme, which fixes both ends of its range without real
// chance. Level 10 in round 4 may give 12 to 14. Levels 30 and 50 in late rounds give 20 at both
// ends, which is the cap, and round -1 gives the player's own level.
TEST(BotLevels, GauntletRoundsClimbWithinOneToTwenty) {
    const struct {
        int PlayerLevel;
        int Round;
        int Lowest;
        int Highest;
    } cases[] = {
        {1, 0, 1, 2},   {10, 0, 5, 6},   {1, 2, 5, 7},    {10, 4, 12, 14},
        {1, 5, 16, 18}, {30, 6, 20, 20}, {50, 9, 20, 20}, {7, -1, 7, 7},
    };
    Extreme random;
    for (const auto& [level, round, lowest, highest] : cases) {
        random.High = false;
        EXPECT_EQ(GameModeUtils::GetBotRandomLevelGauntlet(level, round, random), lowest) << level << "/" << round;
        random.High = true;
        EXPECT_EQ(GameModeUtils::GetBotRandomLevelGauntlet(level, round, random), highest) << level << "/" << round;
    }
    random.High = false;
    // For level 9 the draw runs from 6 to 9, and for level 2 it can go down to 1 but not below.
    EXPECT_EQ(GameModeUtils::BotRobotRandomLevel(2, random), 1);
    EXPECT_EQ(GameModeUtils::BotRobotRandomLevel(9, random), 6);
    random.High = true;
    EXPECT_EQ(GameModeUtils::BotRobotRandomLevel(9, random), 9);
    // Takes no random source and returns the level unchanged, even above the 20 that bounds the
    // gauntlet.
    EXPECT_EQ(GameModeUtils::GetBotRandomLevelSkirmish(33), 33);
}

TEST(GameVersion, NamesTheBuildAndSaysUnknownForWhatItLacks) {
    const auto build = KorvathVersion::BuildInfo();
    EXPECT_EQ(build.CodeVersion, KorvathVersion::Number);
    EXPECT_EQ(build.CodeVersion, "0.0.1");
    EXPECT_EQ(build.CommitHash, "local");
    EXPECT_EQ(build.Branch, "develop");
    EXPECT_EQ(build.BuildId, "local");

    // A default Module brings no build data, so commit, branch and build id fall back to
    // "unknown". The code version doesn't depend on it and stays the same.
    const auto bare = KorvathVersion::BuildInfo(Module());
    EXPECT_EQ(bare.CodeVersion, "0.0.1");
    EXPECT_EQ(bare.CommitHash, "unknown");
    EXPECT_EQ(bare.Branch, "unknown");
    EXPECT_EQ(bare.BuildId, "unknown");
}

}  // namespace
}  // namespace Korvath::Testing
