#include "host/server/network/json_bounds.h"

#include <gtest/gtest.h>

#include "game_model/catalog/kvt_catalog.h"
#include "game_model/commands/commands.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/network/client_session.h"

namespace Korvath::Server {
namespace {

using namespace GameModel;

/// A found game of three waves of `bot`, as the game's client writes it back: every module of every robot fitted,
/// every spawn point taken, and the texts that the server makes up at their longest.
std::string FoundGameOf(const BotBlueprint& bot) {
    const std::string longText(RequestLimits::MaxTextSize, 'n');
    BattleFormation formation;
    for (const auto& robot : bot.Formation.Robots) {
        formation.Robots.push_back({robot.Id, 20, robot.Modules});
    }
    formation.SpawnPointIndexes = bot.Formation.SpawnPointIndexes;
    const BattlePlayer opponent{.PlayerId = std::string(Bot::Prefix) + longText.substr(Bot::Prefix.size()),
                                .PlayerName = longText,
                                .PlayerLevel = 20,
                                .BotId = bot.Id.Value(),
                                .PowerScalingMultiplier = bot.PowerScalingMultiplier,
                                .BattleFormation = formation};
    const std::vector<BattlePlayer> waves(KvtSettings::WavesCountDefault, opponent);
    return Json::Write(UpdateBattleDefinitionCommand(
        KvtBattleDefinition{longText, static_cast<int>(GameMode::Gauntlet), JsonArray<BattlePlayer>(waves)}));
}

TEST(JsonBoundsTest, EveryGameThatTheCatalogsBotsMakeIsWithinTheBoundsOfACommand) {
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    ASSERT_FALSE(catalog->BotBlueprints.empty());
    for (const auto& bot : catalog->BotBlueprints) {
        const auto game = FoundGameOf(bot);
        EXPECT_LE(game.size(), RequestLimits::MaxJsonSize) << bot.Id.Value();
        EXPECT_EQ(FindJsonFault(game, RequestLimits::MaxJsonDepth, RequestLimits::MaxTextSize), JsonFault::None)
            << bot.Id.Value();
    }
}

TEST(JsonBoundsTest, TheReaderStopsAtTheFirstNestingOrTextPastItsBound) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const struct {
        std::string Json;
        JsonFault Fault;
    } cases[] = {
        {nested(4), JsonFault::None},
        {nested(5), JsonFault::TooDeep},
        {R"({"a":{"b":{"c":{"d":1}}}})", JsonFault::None},
        {R"({"a":{"b":{"c":{"d":{}}}}})", JsonFault::TooDeep},
        {R"(["12345678"])", JsonFault::None},
        {R"(["123456789"])", JsonFault::TextTooLong},
        {R"({"123456789":1})", JsonFault::TextTooLong},
        // Escapes are read as what they stand for.
        {R"(["\u0041\u0042\u0043\u0044\u0045\u0046\u0047\u0048"])", JsonFault::None},
        // What is no JSON is left to what reads it, though nesting past the bound before the fault is found.
        {"[[[", JsonFault::None},
        {nested(5).substr(0, 6) + "x", JsonFault::TooDeep},
        {"", JsonFault::None},
    };
    for (const auto& [json, fault] : cases) {
        EXPECT_EQ(FindJsonFault(json, 4, 8), fault) << json;
    }
}

}  // namespace
}  // namespace Korvath::Server
