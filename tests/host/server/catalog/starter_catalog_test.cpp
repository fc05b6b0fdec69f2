#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "app/content/localization_service.h"
#include "battle/effects/status_effects.h"
#include "engine/support/log_capture.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/catalog/support/career.h"
#include "host/server/local_server.h"
#include "platform/composite_format.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace Korvath::Testing {
namespace {

using namespace GameModel;
using namespace ::testing;

class StarterCatalog : public Test {
protected:
    void TearDown() override { EXPECT_THAT(Log.Texts(Engine::LogType::Warning), IsEmpty()); }

    std::filesystem::path Assets = Server::CatalogFiles::StarterFolder().parent_path();
    LogCapture Log;
    TempFolder Folder;
    Server::LocalServer Server{{.DataFolder = Folder.Path(), .IsDeveloper = true}};
    KvtCatalogPtr Catalog = Server::CatalogFiles::Load(Server::CatalogFiles::StarterFolder());
    BattleSimulator Simulator{Catalog};
    int TopLevel = Catalog->LevelBlueprints.back().LevelNumber;
};

TEST_F(StarterCatalog, EveryPerkAndModuleRunsInABattleWithoutAnError) {
    auto robots = Simulator.RandomSquad(static_cast<int>(Catalog->RobotBlueprints.size()), TopLevel);
    for (auto& robot : robots) {
        for (const auto& module : Catalog->ModuleBlueprints) {
            if (KvtCatalogExtensions::IsModuleTypeSuitable(*Catalog, robot.Id, module.BlueprintId.Value())) {
                robot.Modules.push_back({module.BlueprintId.Value()});
            }
        }
    }
    std::set<std::string> started;
    std::set<Battle::SpecialZoneType> zones;
    for (int round = 0; round < 3; ++round) {
        std::ranges::rotate(robots, robots.begin() + 2);
        auto outcome =
            Simulator.Fight(Squad(robots.begin(), robots.begin() + 6), Squad(robots.end() - 6, robots.end()));
        started.merge(outcome.StartedAbilities);
        zones.merge(outcome.Zones);
    }

    EXPECT_THAT(started, UnorderedElementsAreArray(Simulator.Definitions().AllAbilities()));
    EXPECT_EQ(zones.size(), 5);
}

// The game lets both pass in silence: a broken formula gives the base value, and an unknown name is its own text.
TEST_F(StarterCatalog, FormulasGrowAndScriptsNameOnlyWhatExists) {
    for (const auto& robot : Catalog->RobotBlueprints) {
        SCOPED_TRACE(robot.Id.Value());
        EXPECT_GT(robot.GetDurability(TopLevel), robot.GetDurability(1));
        EXPECT_GT(robot.GetAttackDamage(TopLevel), robot.GetAttackDamage(1));
        EXPECT_GT(robot.GetPower(TopLevel), robot.GetPower(1));
        EXPECT_NE(Simulator.Definitions().GetRobotDefinition(robot.Id.Value()).technologyInt, 0);
    }
    auto keywords = []<typename... Effects>(Battle::EffectList<Effects...>) {
        return std::set<std::string_view>{Effects::Keyword...};
    }(Battle::AllEffects{});
    keywords.insert("#ProvokeShield");
    for (const auto& ability : Catalog->AbilityBlueprints) {
        SCOPED_TRACE(ability.Id.Value());
        for (const auto& [key, option] : ability.ScaledOptions) {
            EXPECT_EQ(option.GetValue(TopLevel) > option.BaseValue, !option.Formula.AsString().empty()) << key;
        }
        const auto words = nlohmann::json::parse(Simulator.ScriptOf(ability.Id.Value())).flatten();
        for (const auto& [path, value] : words.items()) {
            const auto word = value.is_string() ? value.get<std::string>() : "";
            if (word.starts_with('$')) {
                EXPECT_TRUE(ability.ScaledOptions.Find(word.substr(1))) << word;
            } else if (word.starts_with('#') && path.ends_with("/0")) {
                EXPECT_TRUE(keywords.contains(word)) << word;
            }
        }
    }
}

TEST_F(StarterCatalog, RobotsAndAbilitiesAreDescribedInEveryLanguage) {
    for (const auto& file : std::filesystem::directory_iterator(Assets / "streaming/languages")) {
        SCOPED_TRACE(file.path());
        const auto texts = nlohmann::json::parse(Files::Read(file));
        const auto describe = [&](const std::string& subject, const std::vector<float>& values) {
            EXPECT_TRUE(texts.contains(subject + "/name")) << subject;
            const std::string pattern = texts.at(subject + "/desc");
            EXPECT_EQ(std::ranges::count(pattern, '{'), std::ssize(values)) << subject;
            EXPECT_NO_THROW(
                (void)Text::FormatAll(pattern, std::vector<Text::FormatArgument>(values.begin(), values.end())));
        };
        for (const auto& robot : Catalog->RobotBlueprints) {
            describe("robot/" + robot.Id.Value(), {});
        }
        for (const auto& id : Simulator.Definitions().AllAbilities()) {
            const auto& ability = Simulator.Definitions().GetAbilityDefinition(id);
            describe("ability/" + id, App::LocalizationUtils::GetAbilityOptionForLocalization(ability, 1));
        }
    }
}

TEST_F(StarterCatalog, RobotsAndAbilitiesHaveTheirPictures) {
    const auto expectIn = [&](const std::string& map, const std::string& id) {
        const auto document = nlohmann::json::parse(Files::Read(Assets / (map + ".json")), nullptr, true, true);
        EXPECT_TRUE(document.at("entries").contains(id)) << map << " lacks " << id;
    };
    for (const auto& robot : Catalog->RobotBlueprints) {
        EXPECT_TRUE(std::filesystem::exists(Assets / (robot.View + ".json"))) << robot.View;
        expectIn("maps/robot_portraits", robot.Id.Value());
        expectIn("maps/robot_figures", robot.Id.Value());
    }
    for (const auto& id : Simulator.Definitions().AllAbilities()) {
        expectIn("maps/ability_icons", id);
        expectIn("effects/robot_effects", id);
    }
}

TEST_F(StarterCatalog, BoxesLeadToTheTopLevelWithEveryRobotAndNoneComesFree) {
    TestClient client(Server.Port());
    client.LogIn();
    for (const auto& robot : Catalog->RobotBlueprints) {
        EXPECT_THROW(client.Execute<UnlockRobotCommand>(robot.Id.Value()), Gateway::ServerException);
    }
    for (int round = 0; round < 20 && client.Profile().Level() < TopLevel; ++round) {
        for (const auto& box : Catalog->Raw->LootBoxes()) {
            if (!box->Id.Value().starts_with("level_up")) {
                client.Execute<OpenLootBoxCommand>(box->Id.Value());
            }
        }
    }

    EXPECT_EQ(client.Profile().Level(), TopLevel);
    EXPECT_EQ(client.Profile().Experience(), Catalog->LevelBlueprints.back().Experience);
    EXPECT_EQ(client.Inventory().FindAllRobots().size(), Catalog->RobotBlueprints.size());
    EXPECT_EQ(Catalog->UpgradePrices.size(), TopLevel - 1);
    EXPECT_EQ(KvtCatalogExtensions::GetRobotModuleSlotsAmount(Catalog->Settings, TopLevel),
              Catalog->Settings.RobotsModuleSlotAmount());
}

TEST_F(StarterCatalog, NewcomerWhoLosesStillGetsALittleSilverAndExperienceAndKeepsMostRating) {
    TestClient client(Server.Port());
    client.LogIn();
    const auto finish = [&](GameMode mode, const Backend::IGameStatistics& statistics) {
        return client.Finish(client.FindGame(mode).GameId, statistics);
    };
    const auto won = finish(GameMode::Skirmish, SkirmishGameStatistics(1, true));
    const auto lost = finish(GameMode::Skirmish, SkirmishGameStatistics(1, false));
    const auto lostAtOnce = finish(GameMode::Gauntlet, GauntletGameStatistics(1, -1, {}));

    EXPECT_THAT(won.Rating, AllOf(Ge(25), Le(35)));
    for (const auto& defeat : {lost, lostAtOnce}) {
        EXPECT_THAT(defeat.Silver, AllOf(Ge(35), Le(45)));
        EXPECT_EQ(defeat.Experience, 20);
        EXPECT_FALSE(defeat.IsVictory);
    }
    EXPECT_THAT(lost.Rating, AllOf(Ge(-6), Le(-2)));
    EXPECT_EQ(lostAtOnce.Rating, 0);
    EXPECT_EQ(client.Profile().Experience(), won.Experience + 40);
}

TEST_F(StarterCatalog, BotsStandOnSpawnPointsOfTheirOwn) {
    for (const auto& bot : Catalog->BotBlueprints) {
        const auto& points = bot.Formation.SpawnPointIndexes;
        const std::set<int> different(points.begin(), points.end());
        EXPECT_THAT(different, AllOf(SizeIs(points.size()), Each(Lt(BattleSimulator::SpawnPointCount))))
            << bot.Id.Value();
    }
}

TEST_F(StarterCatalog, NewPlayerWinsMostFirstSkirmishesWithThePerksAndSomeWithoutInHalfAMinute) {
    Career career(Server.Port(), Simulator);
    constexpr int Battles = 30;
    // Half the first bots fall to a squad that never fires a perk; the others need the perks.
    const std::pair<PerkHabit, std::pair<int, int>> cases[] = {
        {PerkHabit::Untouched, {8, 24}}, {PerkHabit::Tapped, {24, 30}}, {PerkHabit::Automatic, {20, 30}}};
    for (const auto& [perks, range] : cases) {
        SCOPED_TRACE(static_cast<int>(perks));
        Simulator.Perks = perks;
        int wins = 0;
        float seconds = 0;
        for (int i = 0; i < Battles; ++i) {
            const auto outcome = career.Spar().Outcome;
            wins += outcome.IsWon;
            seconds += outcome.Seconds;
        }

        EXPECT_THAT(wins, AllOf(Ge(range.first), Le(range.second)));
        EXPECT_THAT(seconds / Battles, AllOf(Ge(20), Le(45)));
    }
}

}  // namespace
}  // namespace Korvath::Testing
