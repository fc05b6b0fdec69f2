#include <gtest/gtest.h>

#include "backend/common/lua_script_cache.h"
#include "backend/common/support/failures.h"
#include "game_model/catalog/catalog_cache.h"
#include "game_model/support/game_catalog.h"
#include "platform/disposable.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

using namespace Backend;
using namespace GameModel;
using namespace KvtCatalogExtensions;

TEST(TypedCatalog, RobotsAreSortedAndUnlockAtTheFirstLevelThatBringsThem) {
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
    EXPECT_EQ(robot.GetAttackDamage(5), 8);
    EXPECT_EQ(robot.GetAttackDamage(3), 4);
    EXPECT_THROW((void)robot.GetArmor(1), LuaException);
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

    EXPECT_EQ(options.size(), 3u);
    EXPECT_EQ(options.At("range").GetValue(3), 8);
    EXPECT_EQ(options.At("chance").GetValue(3), 0.75f);
    EXPECT_EQ(options.At("broken").GetValue(3), 1.5f);
}

TEST(TypedCatalog, BrokenCatalogGivesOneReportOfItsErrors) {
    GameCatalog catalog;
    catalog.Settings.Set("player_tag_length", 0);
    catalog.Robot("good").Add("bare", "robot").Add("ray", "ability", {{"Source", 5}});

    const auto lines = Text::Split(FailureOf<InvalidOperationException>([&] { return catalog.Typed(); }), '\n');

    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Can't get Catalog value:");
    EXPECT_EQ(lines[1], "- player_tag_length: Tag length should be greater then 0 ((none))");
    EXPECT_EQ(lines[2], "- blueprint: Argument can't be null. (Blueprint(id=bare))");
    EXPECT_TRUE(lines[3].ends_with("(Blueprint(id=ray))"));
    EXPECT_THROW((void)GameCatalog().Add("l", "level").Typed(), ValidationException);
    EXPECT_EQ(KvtCatalog::CreateWithValidation(GameCatalog().Add("m", "module").Build()).Errors().at(0).PropertyName(),
              "KvtCatalog.ctor");
}

TEST(TypedCatalog, BotReportsTheFirstCheckThatItFails) {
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
        EXPECT_EQ(Text::Join(catalog.Errors(), ";", &ValidationError::ErrorMessage),
                  fault.empty() ? "" : "bot (b) " + fault);
    }
}

TEST(TypedCatalog, IsSharedByVersionOnlyWhileTheCacheIsOn) {
    const auto raw = GameCatalog().Build(77);
    EXPECT_NE(KvtCatalog::Create(raw), KvtCatalog::Create(raw));

    CatalogCache::Enabled = true;
    const ScopeExit restore([] { CatalogCache::Enabled = false; });
    EXPECT_EQ(KvtCatalog::Create(raw), KvtCatalog::Create(raw));
    EXPECT_NE(KvtCatalog::Create(raw), KvtCatalog::Create(GameCatalog().Build(78)));
}

TEST(GameSettings, SlotsAndRewardsFollowTheirBands) {
    const KvtSettings settings(ReadonlyBundle{
        {"robots/module-slots/amount", 2},
        {"robots/module-slots/unlock-levels", "1, 3, 5"},
        {"skirmish/rating-reward",
         R"({"win":[{"from":0,"to":100,"minRating":9},{"From":100,"To":200,"MinRating":5}]})"},
        {"gauntlet/additional-reward", R"([{"WavesFrom":3,"WavesTo":5,"LootBoxId":"small"}])"},
    });

    for (const auto& [level, slots] : {std::pair{0, 0}, {2, 1}, {3, 2}, {10, 2}}) {
        EXPECT_EQ(GetRobotModuleSlotsAmount(settings, level), slots);
    }
    EXPECT_EQ(GetSkirmishRatingRewards(settings, 99, true)->MinRating, 9);
    EXPECT_EQ(GetSkirmishRatingRewards(settings, 250, true)->MinRating, 5);
    EXPECT_FALSE(GetSkirmishRatingRewards(settings, -5, true));
    EXPECT_FALSE(GetSkirmishRatingRewards(settings, 50, false));
    EXPECT_EQ(GetGauntletAdditionalReward(settings, 3), "small");
    EXPECT_EQ(GetGauntletAdditionalReward(settings, 5), "");

    const KvtSettings absent;
    EXPECT_FALSE(GetSkirmishRatingRewards(absent, 0, true));
    EXPECT_FALSE(absent.CheckGauntletAdditionalReward());
    EXPECT_EQ(absent.InitialRobots(), std::vector<std::string>{""});
    EXPECT_TRUE(KvtSettings(ReadonlyBundle{{"skirmish/rating-reward", "[1]"}}).CheckSkirmishRatingReward());
}

}  // namespace
}  // namespace Korvath::Testing
