/*
 * Plays whole sessions of a client against a game server and breaks the link between them at
 * chosen or random moments. The fixture starts battles, sends results, drops the server and
 * restarts the client, while the tests count log lines and compare the profile before and after.
 * Most of them turn on the locally cached battle result, which has to outlive lost links and
 * restarts and still be rewarded just once. What a test expects often depends on whether a send is
 * awaited, left running or overtaken by another.
 */
#include <cstdlib>
#include <random>

#include <fmt/core.h>

#include "app/content/scene_service.h"
#include "app/hangar/hangar_services.h"
#include "app/kernel/bootstrap.h"
#include "app/match/matchmaking_service.h"
#include "app/match/meta_battle_service.h"
#include "app/meta/client_auth.h"
#include "app/meta/game_results_service.h"
#include "app/startup/support/test_game.h"
#include "backend/serialization/serializer.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/preference_store.h"
#include "engine/scene/stage.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"

namespace Korvath::App {
namespace {

using namespace testing;
using GameModel::ChangeNameCommand;

class ConnectionTest : public Testing::GameTest {
protected:
    /// Finds a game and reports that its battle has begun.
    GameModel::KvtBattleDefinition BeginBattle() {
        // The search gives an empty optional while another one is running, so this must not be
        // called during a search.
        auto game = *Await(Locate<MatchmakingService>().FindGameAsync(GameModel::GameMode::Skirmish));
        Locate<BattleDefinitionService>().UpdateBattleDefinition(game);
        Await(Locate<MetaBattleService>().UpdateBattleProgress(0));
        return game;
    }

    // Hands back the running send, so that a test can await it, let another overtake it or cut it
    // off halfway.
    Task<> SaveVictory(const GameModel::KvtBattleDefinition& game) {
        return Locate<GameResultsService>().SaveGameResults(Profile().Level(), 1, game.GameId, game.GameMode, true,
                                                            game.Opponents, "normal", true);
    }

    // The preferences and the player on the server outlast this, which is how tests see what
    // survives. Play also brings back a server that was stopped before.
    void RestartClient() {
        QuitClient();
        Play();
    }

    // Counts lines that contain the text, so a short text also matches longer messages: "Try to
    // send game result" counts the lines that go on with "ERROR" as well. The count runs on across
    // client restarts.
    [[nodiscard]] auto TimesLogged(std::string_view text) const {
        return std::ranges::count_if(Logged.Texts(), [&](const auto& line) { return line.find(text) != line.npos; });
    }

    void LoseTheServer() {
        StopServer();
        // The client needs some frames to notice the loss. Without this wait, the next call could
        // still start on a link that looks connected.
        StepUntil([&] { return !Locate<MetaService>().IsConnected(); });
    }
};

TEST_F(ConnectionTest, ANewPlayerReachesTheLobbyAndIsTheSameAfterARestart) {
    Play();
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::Home);
    EXPECT_THAT(FunnelSteps("start_app_funnel"),
                ElementsAre("01_app_start", "02_connect_start", "03_connect_success", "04_auth_success",
                            "05_get_catalog_success", "06_get_snapshot_success", "07_lobby_loading_start",
                            "08_lobby_loading_success"));
    const auto player = Profile().PlayerId();
    Execute(ChangeNameCommand("Vesna"));

    RestartClient();
    EXPECT_EQ(Profile().PlayerId(), player);
    EXPECT_EQ(Profile().Name(), "Vesna");

    const auto token = ClientAuth::Token();
    // An empty text is found in any line, so the search of the log below would say nothing about
    // the token if it were empty.
    ASSERT_THAT(token, Not(IsEmpty()));
    EXPECT_EQ(TimesLogged(token), 0);
    using std::filesystem::perms;
    // An exact comparison: the owner may read and write, and a single further bit for the group or
    // others fails it.
    EXPECT_EQ(status(DataFolder / "preferences.json").permissions(), perms::owner_read | perms::owner_write);
}

TEST_F(ConnectionTest, TheMessageRuntimeWritesItsOwnLinesToTheGamesLog) {
    Play();
    // A bundle whose one text is not UTF-8: the read mends it, after the runtime has said so.
    const Bytes bundle{0x0a, 0x0a, 0x12, 0x05, 0x0a, 0x03, 'A', 'd', 0xff, 0x22, 0x01, 'P'};
    EXPECT_EQ(Backend::Serializer::BundleFromBytes(bundle).ToString(), "p=Ad\uFFFD");
    EXPECT_THAT(Logged.TakeErrors(),
                Contains(AllOf(StartsWith("[Protobuf] String field"), HasSubstr("contains invalid UTF-8"))));
}

TEST_F(ConnectionTest, AGameStartedBeforeItsServerSaysSoKeepsTryingAtAPaceAndGetsIn) {
    StartServer();
    StopServer();
    StartClient();
    StepUntil([&] { return Player.Exists("Unreachable") && Player.IsVisible("Unreachable"); });
    EXPECT_FALSE(Player.IsVisible("Connecting"));
    EXPECT_TRUE(Engine::App().Graphics.IsMenu) << "the start-up screen may be drawn plainer while it waits";
    StepFor(20);
    // Twenty seconds of waiting still leave a single line, so the failure is not logged again with
    // each try.
    EXPECT_EQ(TimesLogged("Can't connect"), 1);
    EXPECT_THAT(Logged.Texts(), Contains(AllOf(HasSubstr("Can't connect: the game server at 127.0.0.1:"),
                                               HasSubstr("cannot be reached"), Not(HasSubstr("disconnected")))));
    EXPECT_EQ(TimesLogged("Connecting..."), 1);
    EXPECT_EQ(TimesLogged("Can't get catalog"), 0);

    Play();
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::Home);
    EXPECT_FALSE(Player.IsReachable("LoadingOverlay"));
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("Can't connect")));
}

TEST_F(ConnectionTest, EveryLinkLostAfterStartUpIsLoggedOnceHoweverOftenItIsTried) {
    Play();
    auto& meta = Locate<MetaService>();
    for (int loss = 1; loss <= 2; ++loss) {
        LoseTheServer();
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_FALSE(Await(meta.WaitForConnection())) << loss;
        }
        // Three failed attempts in each of two losses make six failures but two lines. The
        // successful connection at the end of a round is what lets the next loss be logged again.
        EXPECT_EQ(TimesLogged("Can't connect"), loss);
        StartServer();
        EXPECT_TRUE(Await(meta.WaitForConnection())) << loss;
    }
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("Can't connect"), HasSubstr("Can't connect")));
}

TEST_F(ConnectionTest, QuittingWhileItConnectsIsClean) {
    StartServer();
    for (int frames = 0; frames < 12; ++frames) {
        StartClient();
        // The quits come after 0 to 11 frames, so that they fall at different points of the
        // connecting.
        Step(frames);
        QuitClient();
    }
}

TEST_F(ConnectionTest, TwoCommandsAfterAServerRestartReconnectOnce) {
    Play();
    LoseTheServer();
    StartServer();

    // Both commands are started before either is awaited, so they meet the same dead link
    // together.
    auto first = Locate<MetaService>().ExecuteCommand(std::make_shared<ChangeNameCommand>("First"));
    auto second = Locate<MetaService>().ExecuteCommand(std::make_shared<ChangeNameCommand>("Second"));
    Await(std::move(first));
    Await(std::move(second));
    // One line comes from Play and one from the reconnect that the two commands share. A reconnect
    // for each would make three.
    EXPECT_EQ(TimesLogged("Connecting..."), 2);
    EXPECT_EQ(Profile().Name(), "Second");
}

TEST_F(ConnectionTest, ACommandWhoseCallerGivesUpStillReachesThePlayerAndEndsQuietly) {
    Play();
    CancellationTokenSource givenUp;
    auto renaming = Locate<MetaService>().ExecuteCommand(std::make_shared<ChangeNameCommand>("Vesna"), givenUp.Token());
    // Cancelling releases the caller and nothing more: the wait ends without an exception, and the
    // new name still arrives.
    givenUp.Cancel();
    EXPECT_NO_THROW(Await(std::move(renaming)));
    EXPECT_EQ(Profile().Name(), "Vesna");
    EXPECT_EQ(TimesLogged("Command execution canceled"), 1);
}

TEST_F(ConnectionTest, AResultMadeWhileTheServerIsDownIsRewardedOnceByTheNextRun) {
    Play();
    const auto game = BeginBattle();
    const int silver = Profile().Silver();
    LoseTheServer();
    Await(SaveVictory(game));
    // The send gives up after its fixed number of tries and ends without throwing. The result
    // stays in the cache for the next run.
    EXPECT_EQ(TimesLogged("Try to send game result ERROR"), GameResultsService::MaxTryCount);
    Logged.TakeErrors();
    const auto cached = GameResultsService::LoadLocalResultCache();

    RestartClient();
    EXPECT_FALSE(GameResultsService::HasCachedGame());
    const int rewarded = Profile().Silver();
    EXPECT_GT(rewarded, silver);

    // As if the answer had been lost.
    GameResultsService::SaveLocal(cached);
    RestartClient();
    EXPECT_FALSE(GameResultsService::HasCachedGame());
    // The server had already booked this game, so the second delivery empties the cache but adds
    // no silver.
    EXPECT_EQ(Profile().Silver(), rewarded);
}

TEST_F(ConnectionTest, AResultIsCachedWithTheWavesItCountsAndTheLevelsOfTheirOpponents) {
    Play();
    LoseTheServer();
    std::vector<GameModel::BattlePlayer> opponents(3);
    for (int wave = 0; wave < 3; ++wave) {
        opponents[wave].PlayerLevel = 4 + wave;
    }
    struct Case {
        int Wave;
        bool Win;
        int CachedWaves;
        std::vector<int> Levels;
    };
    // A win caches the wave as it is and a loss one less: wave 2 gives 2 when won and 1 when lost,
    // and wave 0 lost gives -1. The levels are those of the first opponents up to the wave number,
    // so wave 2 takes 4 and 5 and leaves out 6.
    for (const auto& [wave, win, cachedWaves, levels] :
         {Case{0, false, -1, {}}, Case{2, true, 2, {4, 5}}, Case{2, false, 1, {4, 5}}}) {
        auto sending = Locate<GameResultsService>().SaveGameResults(
            7, wave, "gauntlet-game", static_cast<int>(GameModel::GameMode::Gauntlet), win, opponents, "leave", false);
        // Read before the send is awaited: the result must be in the cache as soon as the call
        // returns, not only after the tries have failed.
        const auto cached = GameResultsService::LoadLocalResultCache();
        EXPECT_EQ(cached.waves, cachedWaves);
        EXPECT_EQ(cached.opponentsLevels, levels);
        EXPECT_EQ(cached.level, 7);
        Await(std::move(sending));
    }
    Logged.TakeErrors();
}

TEST_F(ConnectionTest, AResultCachedDuringASendSurvivesThatSend) {
    Play();
    auto game = BeginBattle();
    auto sending = SaveVictory(game);
    game.GameId = "another";
    Await(SaveVictory(game));
    Await(std::move(sending));
    // When the first send ends, the cache already belongs to the second result, so the first may
    // clear it only if it still holds its own game.
    EXPECT_EQ(GameResultsService::CachedGameId(), "another");
}

TEST_F(ConnectionTest, AGameInTheProfileIsFoughtBeforeAnotherIsSoughtAndOneSearchRunsAtATime) {
    Play();
    auto& matchmaking = Locate<MatchmakingService>();
    auto first = matchmaking.FindGameAsync(GameModel::GameMode::Skirmish);
    // The first search is still running, so this one comes back empty at once instead of queueing
    // or finding a second game.
    EXPECT_EQ(Await(matchmaking.FindGameAsync(GameModel::GameMode::Skirmish)), std::nullopt);
    const auto found = Await(std::move(first));
    ASSERT_TRUE(found);

    EXPECT_EQ(Await(matchmaking.FindGameAsync(GameModel::GameMode::Skirmish))->GameId, found->GameId);
    // The third call returned the game already in the profile, so neither it nor the refused one
    // started a search.
    EXPECT_EQ(TimesLogged("FindGameAsync START"), 1);
}

TEST_F(ConnectionTest, ABattleAbandonedByAKillIsBookedAsOneLoss) {
    Play();
    const auto abandoned = BeginBattle();

    // No result was saved for the battle, so the next start finds it unfinished and books it as a
    // defeat.
    RestartClient();
    EXPECT_THAT(Locate<GameResultsService>().Summary, Optional(Field(&GameModel::GameResultSummary::IsVictory, false)));
    RestartClient();
    // Covers both restarts: the first sends the loss, and the second finds nothing left to send.
    EXPECT_EQ(TimesLogged("Try to send game result"), 1);
    EXPECT_NE(BeginBattle().GameId, abandoned.GameId);
}

TEST_F(ConnectionTest, AResultThatAnEarlierRunCachedIsReadAndRewarded) {
    Play();
    const auto game = BeginBattle();
    const int finished = Profile().Profile().BattleFinished();
    // The client is closed before the preferences are written, so that the next start is the first
    // to read them. In the format text the doubled braces stand for literal ones, and the single
    // pair takes the game's id.
    QuitClient();
    // As the game has always written it.
    Engine::Preferences().SetString(
        GameResultsService::CachedGameKey,
        fmt::format(
            R"({{"level":1,"waves":1,"gameId":"{}","gameMode":1,"win":true,"opponentsLevels":[],"endType":"normal"}})",
            game.GameId));
    Engine::Preferences().SetString(GameResultsService::CachedGameIdKey, game.GameId);
    Engine::Preferences().Save();

    Play();
    StepUntil([] { return !GameResultsService::HasCachedGame(); });
    EXPECT_EQ(Profile().Profile().BattleFinished(), finished + 1);
    EXPECT_GT(Profile().Experience(), 0);
}

TEST_F(ConnectionTest, AnUnreadableCachedResultIsDropped) {
    // Written before Play, as the cache is read during the start. The broken text costs one logged
    // error and does not keep the player out.
    Engine::Preferences().SetString(GameResultsService::CachedGameKey, "{broken");
    Play();
    EXPECT_FALSE(GameResultsService::HasCachedGame());
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("unreadable")));
}

TEST_F(ConnectionTest, AReconnectSendsTheCachedResultBeforeTheCommandThatCausedIt) {
    Play();
    const auto game = BeginBattle();
    const int silver = Profile().Silver();
    LoseTheServer();
    // Puts the result straight into the cache, without the failed tries that a real send would
    // make while the server is down.
    GameResultsService::SaveLocal({.level = 1, .gameId = game.GameId, .gameMode = game.GameMode, .win = true});
    StartServer();

    Execute(ChangeNameCommand("Vesna"));
    // Checked as soon as the command has ended, with no further waiting: the cached result must
    // have been sent by then.
    EXPECT_FALSE(GameResultsService::HasCachedGame());
    EXPECT_GT(Profile().Silver(), silver);
}

TEST_F(ConnectionTest, TwoBattlesWonWhileTheServerComesAndGoesAreBothRewarded) {
    IsServerAProgram = true;
    Play();
    const int finished = Profile().Profile().BattleFinished();
    std::vector<std::string> games;
    for (int battle = 0; battle < 2; ++battle) {
        // The server goes during the battle, and is back before the next one is sought.
        const auto game = BeginBattle();
        games.push_back(game.GameId);
        LoseTheServer();
        Await(SaveVictory(game));
        ASSERT_EQ(GameResultsService::CachedGameId(), game.GameId);
        EXPECT_TRUE(Player.IsVisible("ServerStatus/ResultWaiting")) << "the player is told that the result waits";
        StartServer();
    }
    // Nothing else needs the server: the game finds it back by itself.
    StepUntil([] { return !GameResultsService::HasCachedGame(); });
    EXPECT_FALSE(Player.IsVisible("ServerStatus"));
    Logged.TakeErrors();

    // A game still in the profile is returned in place of a new one, so equal ids would mean that
    // the second search ran before the first result was booked.
    EXPECT_NE(games[0], games[1]) << "the second battle was fought under the first one's game";
    EXPECT_EQ(Profile().Profile().BattleFinished(), finished + 2);
}

TEST_F(ConnectionTest, ALinkLostAgainWhileTheCachedResultIsResentStillEndsTheRequestThatReconnected) {
    Play();
    const auto game = BeginBattle();
    LoseTheServer();
    GameResultsService::SaveLocal({.level = 1, .gameId = game.GameId, .gameMode = game.GameMode, .win = true});
    StartServer();
    // The server goes once more right after the reconnect has logged in, before the result is resent.
    auto dropAfterLogin = Engine::Log::MessageReceived().Subscribe([&](const Engine::LogMessage& message) {
        // The login writes this text to the log, which makes the message a precise moment at which
        // to stop the server.
        if (message.Text.find("PlayerId:") != std::string::npos) {
            StopServer();
        }
    });

    auto command = Locate<MetaService>().ExecuteCommand(std::make_shared<ChangeNameCommand>("Vesna"));
    // The kind of error does not matter here. What counts is that the command ends at all and does
    // not wait for ever on the second loss.
    EXPECT_ANY_THROW(Await(std::move(command)));
    // From here on, a later login must not stop the server again.
    dropAfterLogin.Dispose();
    EXPECT_EQ(TimesLogged("Try to send game result ERROR"), GameResultsService::MaxTryCount);
    EXPECT_TRUE(GameResultsService::HasCachedGame());
    Logged.TakeErrors();
}

TEST_F(ConnectionTest, AResultAcceptedBeforeTheLobbyIsBackStillShowsItsReward) {
    Play();
    const auto game = BeginBattle();
    // Unloading the scene that holds Bootstrap takes the screen service away, so the result below
    // is accepted while there is no screen to show it.
    Engine::Scenes().UnloadScene(*Engine::Scenes().FindFirst<Bootstrap>()->Owner().GetScene());
    ASSERT_THAT(Kernel().TryLocate<IScreenService>(), IsNull());
    Await(SaveVictory(game));

    Await(Locate<ISceneService>().SwitchScene(SceneDefinition::Meta));
    WaitForLobby();
    // The reward was kept until the lobby returned, and its screen comes up in place of Home.
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::PostCombat);
}

TEST_F(ConnectionTest, ShardsThatThePlayerNoLongerHoldsAreNotCounted) {
    Play();
    auto& player = *Kernel().RequireProperty<ReactivePlayer>();
    // A copy taken before the shards are added, to be played back later as the newer state.
    const auto withoutShards = std::make_shared<const Backend::PlayerSnapshot>(player.Snapshot());
    Execute(GameModel::CheatAddAllShardsCommand());
    ASSERT_GT(Locate<ShardService>().GetShardsAmount("shard_prism"), 0);

    player.Update(player.PlayerId(), {withoutShards, Backend::PlayerDataVersion(1)},
                  Kernel().RequireProperty<ReactiveCatalog>()->Shared());
    // The shard is absent from the new snapshot, not listed with an amount of 0, so a service that
    // only updated the entries it finds would keep the old count.
    EXPECT_EQ(Locate<ShardService>().GetShardsAmount("shard_prism"), 0);
}

TEST_F(ConnectionTest, ResultsCountOnceWhateverCutsTheLinkAndWhenever) {
    const char* seed = std::getenv("KORVATH_SOAK_SEED");
    // A fixed seed unless one is set, so that a failing run can be repeated with the same choices.
    std::mt19937 random(seed ? std::atoi(seed) : 7);
    const char* count = std::getenv("KORVATH_SOAK_MATCHES");
    const int matches = count ? std::atoi(count) : 8;
    const auto anyFrames = [&] { return std::uniform_int_distribution(0, 40)(random); };
    Play();
    const int finished = Profile().Profile().BattleFinished();

    for (int match = 0; match < matches; ++match) {
        const auto game = BeginBattle();
        switch (std::uniform_int_distribution(0, 3)(random)) {
            case 0: Await(SaveVictory(game)); break;
            case 1:
                // The server goes before the result is sent, and the result waits in the cache.
                LoseTheServer();
                Await(SaveVictory(game));
                StartServer();
                break;
            case 2:
                // The game is closed while the result is on its way.
                Forget(SaveVictory(game));
                // Between 0 and 40 frames pass, so the quit may come before, during or after the
                // delivery. RestartClient below quits once more, so QuitClient has to accept a
                // client that is already closed.
                Step(anyFrames());
                QuitClient();
                break;
            default:
                // The server goes while the result is on its way, and comes back.
                Forget(SaveVictory(game));
                Step(anyFrames());
                StopServer();
                Step(anyFrames());
                StartServer();
                StepUntil([] { return !GameResultsService::HasCachedGame(); });
                break;
        }
        // The next start sends whatever result is still cached.
        RestartClient();
        // The cache must be empty before the next battle is sought, or the search could return the
        // game just fought.
        StepUntil([] { return !GameResultsService::HasCachedGame(); });
    }
    Logged.TakeErrors();

    // A lost result would make the sum smaller and one booked twice would make it larger. With the
    // default of 8 matches it grows by exactly 8.
    EXPECT_EQ(Profile().Profile().BattleFinished(), finished + matches);
    // The server's player is what the next start loads; only the time of the login moves.
    const auto withoutLogin = [](Backend::PlayerSnapshot player) {
        player.Profile.LastLogin = {};
        return player;
    };
    // Taken before the restart, while the profile is still the one the client built up during
    // play. The restart then loads the server's own player for the comparison.
    const auto replica = withoutLogin(Profile().Snapshot());
    RestartClient();
    EXPECT_EQ(withoutLogin(Profile().Snapshot()), replica) << "the replica differs from the server's player";
}

}  // namespace
}  // namespace Korvath::App
