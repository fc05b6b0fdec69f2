/*
 * Sends commands through an in-memory host and checks what they leave in the stored player. The
 * fixture builds one catalog, registers the player and developer handlers, logs a player in and
 * grants the scout. After that, tests change state with Send or Change and read it back through
 * View, which starts from the store each time. Amounts, levels and item ids follow from the
 * fixture's catalog and from the order of grants, so a change there moves the numbers expected
 * below. The last two tests stand apart and set up their own objects.
 */
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/engine/infrastructure/ephemeral_player.h"
#include "backend/engine/support/in_memory_host.h"
#include "game_model/battle/formations.h"
#include "game_model/commands/developer_commands.h"
#include "game_model/handlers/kvt_handler.h"
#include "game_model/handlers/meta.h"
#include "game_model/support/game_catalog.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

using namespace Backend;
using namespace GameModel;
using Ints = std::vector<int>;

// Item ids count up in the order of granting, and the messages that tests compare contain them. An
// extra grant in the constructor would shift every id that a test writes out.
class Hangar : public testing::Test, public InMemoryHost {
protected:
    Hangar() {
        const auto item = [](const char* id) { return LootBoxThingItem{ItemBlueprintId(id)}; };
        // The same lower and upper bound leaves nothing to chance, so balances can be compared
        // exactly.
        const auto silver = [](int amount) { return LootBoxThingCurrency{KvtCurrency::Silver(), amount, amount}; };
        Content.Settings.Set("robots/module-slots/amount", 3);
        // A robot at level 1 has two open slots, and the third opens at level 2.
        Content.Settings.Set("robots/module-slots/unlock-levels", "1,1,2");
        // The numbers are tuned to each other. The box for level 2 gives 99 silver, one short of
        // the upgrade price of 100, and the box for level 3 adds 30. There is a price for level 2
        // alone, so a second upgrade finds none. The battle box brings 300 experience, just enough
        // for level 3. "plate" is for heavy robots, while "lens" names no robot types and fits
        // both.
        Content.Robot("scout", {{"Type", "Light"}})
            .Robot("tank", {{"Type", "Heavy"}, {"ShardsType", "tank_shard"}, {"ShardsAmount", 600}})
            .Shard("tank_shard")
            .Add("ray", "ability")
            .Add("lens", "module", {{"AbilityId", "ray"}})
            .Add("plate", "module", {{"AbilityId", "ray"}, {"RobotTypes", "heavy"}})
            .Add("to2", "upgrade_price", {{"LevelNumber", 2}}, {{{100, KvtCurrency::Silver()}}})
            .Add("l3", "level", {{"LevelNumber", 3}, {"Experience", 300}, {"LevelUpRewardLootBoxId", "third"}})
            .Add("l2", "level", {{"LevelNumber", 2}, {"Experience", 100}, {"LevelUpRewardLootBoxId", "second"}})
            .Add("l1", "level", {{"LevelNumber", 1}, {"Experience", 0}, {"BattleRewardLootBoxId", "battle"}})
            .Add("duo", "bot", {{"Robots", "tank:plate,lens;scout"}, {"SpawnPositionIndexes", "4,2"}})
            .Box("second", {silver(99)})
            .Box("third", {silver(30), item("tank"), item("lens")})
            .Box("battle", {item("tank"), LootBoxThingCustom{"experience", 300, 300}})
            .Box("tanks", {item("tank")}, 3);
        // The catalog and the handlers have to be in place before the login, and the login before
        // the first command.
        Repository.Catalog = Content.Build();
        Meta::Setup(Engine).AddHandlers(Meta::RegisterPlayerHandlers).AddHandlers(Meta::RegisterDeveloperHandlers);
        LogIn();
        Send(CheatUnlockRobotCommand("scout"));
    }

    /// What the client would see of the stored player.
    KvtPlayer View() {
        const auto player = Stored();
        const auto catalog = KvtCatalog::Create(Repository.Catalog);
        const KvtProfile profile{ProfileUnion(player.Profile)};
        return {profile,
                {InventoryUnion(*catalog->Raw, player.Inventory), catalog, profile},
                WalletUnion(player.Wallet),
                catalog,
                {}};
    }

    // The result of the search is dereferenced unchecked, so the player must already own the
    // robot.
    HangarRobot Robot(std::string_view id) { return *View().Inventory.FindRobotByBlueprintId(id); }

    int GrantModule(const char* id) {
        Send(CheatAddModuleCommand(id));
        // Takes the last module in the list for the new one, which holds as long as modules are
        // listed in the order they were granted.
        return View().Inventory.FindAllModules().back().Id().Value();
    }

    // Gives the message of the failure and also checks that the stored player is the same as
    // before, so a command that changes something and then throws fails the test.
    std::string Refusal(const ICommand& command) {
        const auto before = Stored();
        const auto message = FailureOf([&] { return Send(command); });
        EXPECT_EQ(Stored(), before) << message;
        return message;
    }

    // The constructor's grant is the first item of a new player, hence id 1.
    static constexpr int Scout = 1;
    GameCatalog Content;
};

TEST_F(Hangar, UpgradeCostsItsPriceAndStopsAtThePlayersLevel) {
    EXPECT_EQ(Refusal(UpgradeRobotCommand(9)), "[Upgrade] robot was not found");
    // The player is still at level 1, so level 2 would put the robot above its owner.
    EXPECT_EQ(Refusal(UpgradeRobotCommand(Scout)), "[Upgrade] new level > player level");
    Send(CheatLevelUpCommand());
    // Level 2 brought 99 silver and the price is 100, so this gets past the level check and fails
    // on the money.
    EXPECT_EQ(Refusal(UpgradeRobotCommand(Scout)), "[Upgrade] not enough money for upgrade");

    Send(CheatSetMaxLevelCommand());
    Send(UpgradeRobotCommand(Scout));

    EXPECT_EQ(Robot("scout").Level(), 2);
    // -1 marks an empty slot. The third one has appeared because the robot is now at level 2.
    EXPECT_EQ(Robot("scout").ModuleSlots(), (Ints{-1, -1, -1}));
    // 99 + 30 - 100 = 29.
    EXPECT_EQ(View().KvtWallet.Silver(), 29);
    // The player is at level 3 by now, so the level check passes and the missing price for level 3
    // is what stops it.
    EXPECT_EQ(Refusal(UpgradeRobotCommand(Scout)), "[Upgrade] upgrade price config was not found");
}

TEST_F(Hangar, UnlockTakesTheShardsOnce) {
    EXPECT_EQ(Refusal(UnlockRobotCommand()), "[UnlockRobotCommand] empty robot id");
    EXPECT_EQ(Refusal(UnlockRobotCommand("tank")), "[UnlockRobotCommand] smth went wrong");
    // Each call adds 1000 shards, so the two give 2000, and the price of 600 leaves the 1400
    // checked below.
    Send(CheatAddAllShardsCommand());
    Send(CheatAddAllShardsCommand());

    Send(UnlockRobotCommand("tank"));

    EXPECT_EQ(Robot("tank").Level(), 1);
    EXPECT_EQ(View().Inventory.FindAllShards().at(0).Amount, 1400);
    // The 1400 shards left would pay for it again, so it is the duplicate check that refuses and
    // not the price.
    EXPECT_EQ(Refusal(UnlockRobotCommand("tank")), "[UnlockRobotCommand] try to grant a duplicate robot, id = tank");
    // Robot ids are matched by letter case here, unlike those in a bot's robot list.
    EXPECT_EQ(Refusal(UnlockRobotCommand("TANK")), "[UnlockRobotCommand] smth went wrong");
}

TEST_F(Hangar, ModuleFitsOneSuitableRobotAtATime) {
    Send(CheatUnlockAllRobotsCommand());
    // The ids that follow are 2 for the tank, 3 and 4 for the lenses and 5 for the plate. The
    // messages below name them.
    const int tank = Robot("tank").Id().Value();
    const int lens = GrantModule("lens");
    const int secondLens = GrantModule("lens");
    const int plate = GrantModule("plate");
    Send(InstallModuleCommand(Scout, lens, 1));
    EXPECT_EQ(Robot("scout").ModuleSlots(), (Ints{-1, lens}));

    // Each row breaks one rule: an unknown robot, a slot still closed at level 1, an unknown
    // module, a second module of one kind in a robot, a module already sitting in another robot, a
    // heavy module for a light robot, and an item that is no module.
    const std::pair<InstallModuleCommand, std::string> refusals[] = {
        {{9, lens, 0}, "robot with itemId = 9 wasn't found"},
        {{Scout, lens, 2}, "robot with itemId = 1 doesn't have slot index = 2"},
        {{Scout, 9, 0}, "module with itemId = 9 wasn't found"},
        {{Scout, secondLens, 1}, "module type isn't unique for robot 1"},
        {{tank, lens, 0}, "module with itemId = 3 isn't available for installation"},
        {{Scout, plate, 0}, "module with itemId = 5 can't be installed into robot ItemId(1): wrong type"},
        {{Scout, tank, 0}, "module with itemId = 2 can't be installed into robot ItemId(1): wrong type"},
    };
    for (const auto& [command, message] : refusals) {
        EXPECT_EQ(Refusal(command), "[InstallModuleCommand] " + message);
    }
    // A negative robot id is refused when the item id is made, so the message lacks the command's
    // prefix.
    EXPECT_EQ(Refusal(InstallModuleCommand(-1, lens, 0)), "Item ID can't be less then zero.");
    EXPECT_THROW(Send(InstallModuleCommand(tank, plate, -1)), ArgumentOutOfRangeException);

    // A module id of -1 empties the slot. Only then is the lens free for the tank, which was
    // refused it above.
    Send(InstallModuleCommand(Scout, -1, 1));
    Send(InstallModuleCommand(tank, lens, 0));
    EXPECT_EQ(Robot("tank").ModuleSlots(), (Ints{lens, -1}));
}

TEST_F(Hangar, JumpOfTwoLevelsOpensBothBoxesAndShowsTheLast) {
    // Stored first so that the jump can be seen to drop it: the game id is empty afterwards.
    Send(UpdateBattleDefinitionCommand({"game", 2, {BattlePlayer{.PlayerId = "bot:1"}}}));
    const auto definition = [&] {
        const auto player = View();
        return *BattleUtils::GetBattleDefinitionItem(player.Profile, player.Inventory, GameMode::Gauntlet);
    };
    EXPECT_EQ(Json::Read<JsonArray<BattlePlayer>>(definition().Opponents()).at(0).PlayerId, "bot:1");

    // From 0 to 350 experience passes both thresholds, 100 and 300, in a single command.
    Send(CheatAddExperienceCommand(350));

    const auto player = View();
    const auto reward = *player.Inventory.GetLevelUpReward();
    EXPECT_EQ(player.Profile.Level(), 3);
    EXPECT_EQ(player.Profile.LevelUp(), 3);
    // Both boxes were paid out, 99 + 30, while the reward that is shown holds only the 30 and the
    // items of the last one.
    EXPECT_EQ(player.KvtWallet.Silver(), 129);
    EXPECT_EQ(reward.Silver(), 30);
    EXPECT_EQ(*reward.Robots(), std::vector<std::string>{"tank"});
    EXPECT_EQ(*reward.Modules(), std::vector<std::string>{"lens"});
    EXPECT_EQ(definition().GameId(), "");
    EXPECT_EQ(Analytics.Actions.back(), "attach $level=3");

    Send(MarkLevelUpAsReadCommand());
    EXPECT_EQ(View().Profile.LevelUp(), -1);
    // Reading it empties the lists of the reward but leaves the reward item in place.
    EXPECT_TRUE(View().Inventory.GetLevelUpReward()->Robots()->empty());

    // Adding the largest int to the 350 already there would overflow, so the sum has to stop at
    // the limit.
    Send(CheatAddExperienceCommand(std::numeric_limits<int>::max()));
    EXPECT_EQ(View().Profile.Experience(), std::numeric_limits<int>::max());
}

TEST_F(Hangar, OneOpeningNeverGrantsARobotTwice) {
    Send(OpenLootBoxCommand("tanks"));
    // The scout from the fixture and one tank, though the box is set up with a 3 and holds nothing
    // but the tank.
    EXPECT_EQ(View().Inventory.FindAllRobots().size(), 2u);
}

TEST_F(Hangar, LevelUpInsideAnOpeningDoesNotRepeatItsRobot) {
    // The box holds a tank and 300 experience. The experience lifts the player to level 3, whose
    // own box holds a tank too, so the inner opening has to know of the robot that the outer one
    // is granting.
    Send(CheatGrantBattleRewardCommand(1));
    EXPECT_EQ(View().Profile.Level(), 3);
    EXPECT_EQ(View().Inventory.FindAllRobots().size(), 2u);
}

TEST_F(Hangar, SlotsFollowTheSettingsAfterACatalogChange) {
    Content.Settings.Set("robots/module-slots/amount", 1);
    Repository.Catalog = Content.Build(2);

    // A command that has nothing to do with robots is enough to bring the stored slots in line
    // with the new settings, from two down to one.
    Send(ChangeNameCommand("Ada"));

    EXPECT_EQ(Robot("scout").ModuleSlots(), Ints{-1});
    EXPECT_EQ(View().Profile.Name(), "Ada");
}

TEST_F(Hangar, FinishingAGameForgetsOnlyThatGame) {
    Send(UpdateBattleProgressCommand("game", 1, 2));
    const auto finish = [&](std::string_view game) {
        // Works on the player directly, with no command for it. The result is read after Change
        // has returned, from the store.
        Change([&](const PlayerScope& scope) {
            KvtContext::Bind({scope, Repository.Catalog})
                .Player.BattleManager.FinishGame(GameMode::Skirmish, GameId(game));
        });
        const auto player = View();
        return BattleUtils::GetBattleProgressItem(player.Profile, player.Inventory)->Progress();
    };
    EXPECT_EQ(finish("other"), 2);
    // -1 means that no progress is kept. Finishing "other" before left the 2 untouched, because
    // the game ids differ.
    EXPECT_EQ(finish("game"), -1);
    EXPECT_THROW(Send(UpdateBattleDefinitionCommand()), ArgumentNullException);
}

TEST_F(Hangar, StoredFormationIsReadWithoutItsEmptyPlaces) {
    Send(InstallModuleCommand(Scout, GrantModule("lens"), 1));
    // The two lists belong together by position. Places 0 and 2 hold no robot, so their spawn
    // points 0 and 5 go with them, and 4 remains.
    Send(UpdateBattleFormationCommand(1, {-1, Scout, -1}, {0, 4, 5}));
    const auto member = GameMemberPlayer(State.PlayerId(), Stored(), {});

    EXPECT_EQ(Json::Write(KvtBattleDefinitionUtils::ParsePlayerFormation(member, GameMode::Skirmish).BattleFormation),
              R"({"Robots":[{"Id":"scout","Level":1,"Modules":[{"Id":"lens"}]}],"SpawnPointIndexes":[4]})");
    // A formation was stored for one mode only, and asking for another throws instead of giving an
    // empty one.
    EXPECT_THROW((void)KvtBattleDefinitionUtils::ParsePlayerFormation(member, GameMode::Gauntlet),
                 InvalidOperationException);
}

TEST_F(Hangar, BotGetsOnlyTheModulesThatItsSlotsHold) {
    // The bot's text gives the tank a plate and a lens, but with one slot per robot just the
    // first, the plate, is fitted.
    Content.Settings.Set("robots/module-slots/amount", 1);
    const auto catalog = Content.Typed();
    const auto bot = EphemeralPlayer::Create(catalog->Raw, InventorySnapshot());

    KvtBattleDefinitionUtils::CreatePlayerFormation(bot->Profile, bot->Inventory, *catalog, GameMode::Gauntlet,
                                                    catalog->BotBlueprints.at(0), 1);

    // Goes through a snapshot and back, so it checks that the bot's formation survives being
    // stored and read like a player's.
    const auto enemy = KvtBattleDefinitionUtils::ParsePlayerFormation(
        GameMemberBot(Bot::GenerateId(), bot->CreateSnapshot(), {}), GameMode::Gauntlet);
    EXPECT_TRUE(Engine.IsBot(PlayerId(enemy.PlayerId)));
    EXPECT_EQ(enemy.BotId, "duo");
    EXPECT_EQ(Json::Write(enemy.BattleFormation),
              R"({"Robots":[{"Id":"tank","Level":1,"Modules":[{"Id":"plate"}]},)"
              R"({"Id":"scout","Level":1,"Modules":[]}],"SpawnPointIndexes":[4,2]})");
}

TEST_F(Hangar, BoundContextChangesThePlayersOwnProfile) {
    Change([&](const PlayerScope& scope) {
        const auto context = KvtContext::Bind({scope, Repository.Catalog});
        // Written through one path and read through another, so both must lead to the same
        // profile. The check after Change shows that it was also saved.
        context.Profile.SetRating(7);
        EXPECT_EQ(context.Player.Profile.Rating(), 7);
    });

    EXPECT_EQ(View().Profile.Rating(), 7);
}

TEST_F(Hangar, MatchmakingSeesTheRatingAndTheLevel) {
    Engine.SetMatchmakingInfoProvider([] { return std::make_unique<KvtMatchmakingInfoProvider>(); });
    const auto fresh = Engine.GetMatchmakingInfo(State).Data;
    // The fallback of -1 would show up if the entry were missing, so a 0 here means that the
    // rating is really there.
    EXPECT_EQ(fresh.GetInt(KvtProfile::MatchmakingRatingPath, -1), 0);
    EXPECT_EQ(fresh.GetInt(KvtProfile::LevelPath, -1), 1);

    Send(CheatLevelUpCommand());
    Change([&](const PlayerScope& scope) {
        KvtContext::Bind({scope, Repository.Catalog}).Player.ProgressManager.AddRating(40);
    });

    const auto seen = Engine.GetMatchmakingInfo(State).Data;
    EXPECT_EQ(
        Text::Join(seen, ",", [](const auto& entry) { return entry.first.Value() + "=" + entry.second.ToString(); }),
        "mm_rating=40,level=2");
}

TEST(GameAnalytics, EventsOfOneSourceShareAnIdAndResourceMovesCarryTheBalances) {
    const WalletUnion wallet{WalletSnapshot()};
    AnalyticsImplementation system(PlayerId("ada"));
    KvtAnalytics analytics(system, wallet);
    // Given an id, it uses that one. The instance above makes its own and puts it on each event it
    // tracks.
    KvtAnalytics other(system, wallet, Some<std::string>("given"));

    analytics.TrackLevelUp(4);
    analytics.TrackResourceMovement("currency", "silver", 30, ResourceMovement::outcome, "upgrade", "robot", "t1");
    other.TrackEvent("tick");

    std::vector<std::string> seen;
    for (const auto& action : system.RegisteredActions()) {
        std::string line;
        for (const auto& [name, value] : action->Properties()) {
            // Values are read as an int or a string, and std::get throws on a property of another
            // type.
            const auto* number = std::get_if<int>(&value);
            line += name + "=" + (number ? std::to_string(*number) : std::get<std::string>(value)) + " ";
        }
        seen.push_back(line);
    }
    // The level-up accounts for two of the four actions: the event itself and the "$level" that is
    // attached to the player, which carries no event id.
    ASSERT_EQ(seen.size(), 4u);
    // The id is new on each run, so it is cut out of the first line, 32 characters after the name,
    // and then expected again in the third.
    const auto id = seen[0].substr(std::string_view("event_id=").size(), 32);
    EXPECT_TRUE(std::ranges::all_of(id, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) << id;
    EXPECT_EQ(seen[0], "event_id=" + id + " new_level=4 ");
    EXPECT_EQ(seen[1], "$level=4 ");
    EXPECT_EQ(seen[2], "event_id=" + id +
                           " silver_context=0 iridium_context=0 hard_context=0 resource_type=currency resource=silver "
                           "resource_amount=30 movement=outcome transaction_type=upgrade transaction=robot "
                           "transaction_id=t1 ");
    EXPECT_EQ(seen[3], "event_id=given ");
}

// Uses its own host with the player handlers alone. The same commands work in the fixture above,
// which registers the developer handlers as well.
TEST(GameHandlers, CheatsAndFreeBoxesNeedTheDeveloperHandlers) {
    InMemoryHost host;
    host.Repository.Catalog = GameCatalog().Box("box", {}).Build();
    Meta::Setup(host.Engine).AddHandlers(Meta::RegisterPlayerHandlers);
    host.LogIn();

    EXPECT_TRUE(FailureOf([&] { return host.Send(CheatAddCurrencyCommand("gold", 1)); }).ends_with("was not found."));
    EXPECT_TRUE(FailureOf([&] { return host.Send(OpenLootBoxCommand("box")); }).ends_with("was not found."));
}

}  // namespace
}  // namespace Korvath::Testing
