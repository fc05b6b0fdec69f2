/*
 * Checks that the game's records keep their content on the way out and back. Commands and
 * statistics are read from JSON by type name and written again, player records go through the
 * generic JSON reader and writer, and summaries go through a bundle. Malformed JSON must end in an
 * exception rather than in a default value.
 */
#include <gtest/gtest.h>

#include "game_model/battle/game_results.h"
#include "game_model/commands/commands.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

using namespace GameModel;

TEST(GameRecords, CommandsKeepTheirWireForm) {
    // The output is compared character for character, so the order of members, a null that differs
    // from an empty list, and 1.1 written without extra digits all count.
    const std::pair<std::string, std::string> commands[] = {
        {"Content.InstallModuleCommand", R"({"RobotItemId":1,"ModuleItemId":-1,"SlotIndex":2})"},
        {"MarkLevelUpAsReadCommand", "{}"},
        {"Cheats.CheatAddCurrencyCommand", R"({"Currency":"gold","Amount":2147483647})"},
        {"Battle.UpdateBattleFormationCommand", R"({"GameMode":2,"Robots":[],"SpawnPointIndexes":null})"},
        {"Battle.UpdateBattleDefinitionCommand",
         R"({"BattleDefinition":{"GameId":"g","GameMode":1,"Opponents":[{"PlayerId":"bot:1","PlayerName":null,)"
         R"("PlayerLevel":3,"BotId":"","PowerScalingMultiplier":1.1,"BattleFormation":{"Robots":[{"Id":"r",)"
         R"("Level":2,"Modules":[{"Id":"m"}]}],"SpawnPointIndexes":[4]}}]}})"},
    };
    for (const auto& [name, json] : commands) {
        const auto command = ReadCommand("Korvath.Commands." + name, json);
        ASSERT_TRUE(command) << name;
        EXPECT_EQ(command->ToJson(), json);
    }
    // A name without the namespace prefix is not found, which gives an empty result instead of an
    // exception.
    EXPECT_FALSE(ReadCommand("UpgradeRobotCommand", "{}"));
    // Unknown members are skipped, a missing number reads as 0 and a missing list as null, which
    // stays distinct from the empty list in the next check.
    EXPECT_EQ(ReadGameStatistics("GauntletGameStatistics", R"({"WavesAmount":-1,"Extra":1})")->ToJson(),
              R"({"PlayerLevel":0,"WavesAmount":-1,"BotsLevels":null})");
    EXPECT_EQ(GauntletGameStatistics(1, 2, {}).ToJson(), R"({"PlayerLevel":1,"WavesAmount":2,"BotsLevels":[]})");
}

TEST(GameRecords, TextThatIsNotUtf8IsWrittenAsEveryTextIsMended) {
    for (const std::string text : {"\xE2\x82\x41", "a\xF1\x80\x80\xE1\x80\xC2\x62\x80", "\xC0\xAF\xF0\x9F\x98"}) {
        const auto written = Json::Read<BattlePlayer>(Json::Write(BattlePlayer{.PlayerName = text}));
        EXPECT_EQ(written.PlayerName, Text::ToValidUtf8(text)) << testing::PrintToString(text);
    }
}

TEST(GameRecords, WrongKindsAndRangesAreRefused) {
    // 2147483648 is one more than a 32-bit int holds, and 18446744073709551615 would become -1 if
    // it were merely cut to 32 bits. The 20,000 nested arrays could exhaust the stack of a reader
    // that recurses without a depth limit.
    const std::string bodies[] = {
        "",
        "{",
        "[]",
        R"({"GameMode":"1"})",
        R"({"GameMode":1.5})",
        R"({"GameMode":null})",
        R"({"GameMode":2147483648})",
        R"({"GameMode":18446744073709551615})",
        R"({"Robots":{}})",
        R"({"Robots":)" + std::string(20'000, '[') + std::string(20'000, ']') + "}",
    };
    for (const auto& body : bodies) {
        EXPECT_THROW((void)ReadCommand(UpdateBattleFormationCommand::TypeName, body), JsonException)
            << body.substr(0, 40);
    }
    // A float ends near 3.4e38, so 1e39 has to be refused rather than read as infinity.
    EXPECT_THROW((void)Json::Read<BattlePlayer>(R"({"PowerScalingMultiplier":1e39})"), JsonException);
}

TEST(GameRecords, SummarySurvivesItsBundleWithOrWithoutModules) {
    for (const auto& summary : {GameResultSummary{1, 2, 3, 4, {"ray"}, true}, GameResultSummary()}) {
        EXPECT_EQ(GameResultSummary::Restore(summary.ToBundle()), summary);
    }
    EXPECT_EQ(GameResultSummary::Restore(Backend::ReadonlyBundle()), GameResultSummary());
}

}  // namespace
}  // namespace Korvath::Testing
