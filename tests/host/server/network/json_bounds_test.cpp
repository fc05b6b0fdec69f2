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

TEST(JsonBoundsTest, EveryGameThatTheCatalogsBotsMakeIsWithinTheBoundOfAFoundGame) {
    const auto starter = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // One bot long in its ids and short of values, one short in its ids and full of values: the largest in bytes is
    // not the one of the most values.
    auto lopsided = *starter;
    auto& bots = lopsided.BotBlueprints;
    ASSERT_GE(bots.size(), 2U);
    bots.erase(bots.begin() + 2, bots.end());
    const std::string longId(200, 'w');
    bots[0].Id = Backend::ItemBlueprintId(longId);
    bots[0].Formation = {{BattleRobot{longId, 0, {}}, BattleRobot{longId, 0, {}}}, {0, 1}};
    BattleFormation full;
    for (int robot = 0; robot < 6; ++robot) {
        full.Robots.push_back({"r", 0, std::vector<BattleModule>(4, BattleModule{"m"})});
        full.SpawnPointIndexes.push_back(robot);
    }
    bots[1].Id = Backend::ItemBlueprintId("b");
    bots[1].Formation = full;

    for (const KvtCatalog* catalog : {starter.get(), static_cast<const KvtCatalog*>(&lopsided)}) {
        const JsonBounds bounds(*catalog);
        const auto& bound = *bounds.OfCommand(UpdateBattleDefinitionCommand::TypeName);
        for (const auto& bot : catalog->BotBlueprints) {
            const auto game = FoundGameOf(bot);
            const auto walk = JsonWalk::Of(game, RequestLimits::MaxTextSize, RequestLimits::MaxJsonDepth);
            ASSERT_EQ(walk.StoppedBy, JsonWalk::Stop::AtEnd) << bot.Id.Value();
            EXPECT_LE(game.size(), bound.Bytes) << bot.Id.Value();
            EXPECT_LE(walk.Values, bound.Values) << bot.Id.Value();
        }
    }
}

}  // namespace
}  // namespace Korvath::Server
