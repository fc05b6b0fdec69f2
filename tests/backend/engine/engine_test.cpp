/*
 * Drives the command engine on an in-memory host whose repository, clock, analytics and push
 * sender the tests can inspect and steer. Small handlers and hooks spend or grant gold or leave
 * marks in the profile, and the tests then look at the returned transaction, the stored snapshot
 * and the recorded actions. The fixture publishes its catalog and registers its handlers before it
 * logs the player in, so that player starts with 100 gold. State keeps the player cached between
 * operations, and a test makes another PlayerState when it needs a different player or a second,
 * independent view of the same one.
 */
#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/engine/admin_commands.h"
#include "backend/engine/support/in_memory_host.h"
#include "backend/model/support/catalogs.h"

namespace Korvath::Testing {
namespace {

using namespace Backend;
using Texts = std::vector<std::string>;

const Currency Gold("gold");

// Supplies the type name and JSON that commands and statistics share. T is still incomplete when
// it names this base, which works because T::TypeName is read inside a member body.
template <typename T, typename Interface>
struct Record : Interface {
    std::string_view TypeFullName() const override { return T::TypeName; }
    std::string ToJson() const override { return "{}"; }
};

struct Spend : Record<Spend, ICommand> {
    static constexpr std::string_view TypeName = "Test.Spend";
    bool ThenFail = false;
};

struct SpendHandler : HandlerBase, ICommandHandler<Spend> {
    static constexpr std::string_view TypeName = "Test.SpendHandler";
    void Handle(ICommandContext& context, const Spend& command) override {
        Player().Wallet.Withdraw(10, Gold);
        Analytics().TrackPlayerEvent("spent");
        context.TransactionAttributes().Set("spent", 10);
        // The failure comes last on purpose: by now gold, analytics and attributes have been
        // touched, so a test can see that all of it is dropped.
        Ensure::That(!command.ThenFail, "Too late.");
    }
};

/// Appends a mark to the profile's trail.
void Mark(IProfile& profile, const std::string& mark) {
    // A missing trail reads as empty, and marks are added at the end, so the trail shows the order
    // of the calls.
    profile.Attributes().Set("trail", profile.Attributes().GetString("trail", "") + mark);
}

// Each number makes a separate handler type, but all share one TypeName, so messages about any of
// them name Test.Migration.
template <int Number>
struct Migration : HandlerBase, IMigrationHandler {
    static constexpr std::string_view TypeName = "Test.Migration";
    static constexpr MigrationAttribute Attribute{Number};
    void Handle(IMigrationContext&) override { Mark(Player().Profile, std::to_string(Number)); }
};

// One body serves both the before and the after hook. Its mark changes the profile, which gives
// the hook's stage an event to be seen by.
template <typename Hook>
struct MarkingHook : HandlerBase, Hook {
    void Execute() override { Mark(Player().Profile, "h"); }
};

// Gets its dependencies through the constructor, in the order listed in Requirements, instead of
// from HandlerBase.
struct Reminder : ITaskHandler {
    static constexpr std::string_view TypeName = "Test.Reminder";
    static constexpr TaskHandlerAttribute Attribute{"remind"};
    using Requirements = HandlerRequirements<IPushNotification, IProfile>;

    Reminder(IPushNotification& push, IProfile& profile) : Push(push), Profile(profile) {}
    void Handle(ITaskContext&, const ReadonlyBundle&) override {
        Mark(Profile, "t");
        // Two sends in one run let a test see that a token rejected by the first is left out of
        // the second.
        Push.Send({});
        Push.Send({});
    }

    IPushNotification& Push;
    IProfile& Profile;
};

// Serves as both job and purchase handler, so each of the two ways in adds the same 5 gold.
struct Gift : HandlerBase, IJobHandler, IPurchaseHandler {
    static constexpr std::string_view TypeName = "Test.Gift";
    static constexpr JobHandlerAttribute Attribute{"gift"};
    void Handle(IJobContext&, const Option<JobParameter>&) override { Grant(); }
    void Handle(IPurchaseContext&, const IPurchase&) override { Grant(); }
    void Grant() { Player().Wallet.Grant(5, Gold, CurrencySource::Store); }
};

// A model made by the fixture's binder. It refers to the wallet and does not own it, so it must
// not outlive the player it was bound from.
struct Purse {
    static constexpr std::string_view TypeName = "Test.Purse";
    IWallet& Wallet;
};

struct Score : Record<Score, IGameStatistics> {
    static constexpr std::string_view TypeName = "Test.Score";
};

// Receives its model through InitWith, which has to run before Handle because Wallet is null until
// then.
struct ScoreHandler : IInitWith<Purse>, IFinishedGameHandler<Score> {
    static constexpr std::string_view TypeName = "Test.ScoreHandler";
    void InitWith(Purse& purse) override { Wallet = &purse.Wallet; }
    Option<PlayerGameResultScoreline> Handle(ICommandContext&, const FinishedGame<Score>&) override {
        Wallet->Grant(7, Gold, CurrencySource::Farm);
        // Reads the balance after the grant, so a player with 100 gold reports 107.
        return PlayerGameResultScoreline{{{"gold", (*Wallet)[Gold]}}};
    }
    IWallet* Wallet = nullptr;
};

// Takes its model in the constructor, unlike ScoreHandler. Without a "bonus" parameter it grants
// 0.
struct PurseCreation : ICreationHandler {
    static constexpr std::string_view TypeName = "Test.PurseCreation";
    using Requirements = HandlerRequirements<Purse>;
    explicit PurseCreation(Purse purse) : Own(purse) {}
    void Handle(ICreationContext&, const ReadonlyBundle& parameters) override {
        Own.Wallet.Grant(parameters.GetInt("bonus", 0), Gold, CurrencySource::Farm);
    }
    Purse Own;
};

class CommandEngine : public testing::Test, public InMemoryHost {
protected:
    // The order matters: the login needs a catalog to take the starting currencies from, and the
    // actions it tracks are cleared at the end so that tests see their own alone.
    CommandEngine() {
        Publish(1);
        Engine.AddModelBinder<Purse>([this](const ModelBindingContext& context) {
            // Counting the calls lets tests tell a reused model from one that was bound again.
            ++Bindings;
            return Purse{context.Wallet};
        });
        Engine.SetDetermineBotStrategy([](const PlayerId& id) { return id.Value() == "bot"; });
        Engine.AddHandlers([](HandlersConfig& config) {
            config.RegisterCommandHandler<SpendHandler>()
                .RegisterTaskHandler<Reminder>()
                .RegisterJobHandler<Gift>()
                .RegisterPurchaseHandler<Gift>()
                .RegisterGameStatisticsHandler<ScoreHandler>();
        });
        LogIn();
        Analytics.Actions.clear();
    }

    // Replaces the whole catalog. A changed version makes the engine load a cached player again,
    // and the 100 gold is what a new player starts with.
    void Publish(int version, std::vector<ExperimentDescription> experiments = {}) {
        const PushNotificationDescriptionId hello("hello");
        Repository.Catalog =
            Catalog::FromParts({MakePart(version, {.Experiments = std::move(experiments),
                                                   .Currencies = {{Gold, 100}, {Currency("silver"), 0}},
                                                   .PushNotificationMessages = {{hello, {hello, None, None, None}}}})});
    }

    template <int... Numbers>
    void AddMigrations() {
        // The fold registers the migrations in the order of the template arguments, so <3, 1>
        // registers 3 first.
        Engine.AddHandlers(
            [](HandlersConfig& config) { (config.RegisterMigrationHandler<Migration<Numbers>>(), ...); });
    }

    void AddTokens(const Texts& tokens) {
        for (const auto& token : tokens) {
            Engine.RegisterPushToken(State, Client, TransactionId::Generate(), {PushTokenType::Firebase, token});
        }
    }

    // The participants are ada and bot whichever state is passed, so a player with any other id is
    // refused.
    PlayerGameResult Finish(PlayerState& state, std::string_view game) {
        return Engine.HandleFinishedGameResults(
            state, Client, Request,
            {GameId(game), {{PlayerId("ada"), {}}, {PlayerId("bot"), {}}}, std::make_shared<Score>()});
    }

    // Reads the stored player and not the cached one, so it shows marks that were really saved.
    std::string Trail() { return Stored().Profile.Attributes.GetString("trail", ""); }

    static constexpr auto Client = OperationSource::ClientApi;
    int Bindings = 0;
};

TEST_F(CommandEngine, NewPlayerGetsCurrenciesAndCreationOnce) {
    Engine.AddHandlers([](HandlersConfig& config) { config.RegisterCreationHandler<PurseCreation>(); });
    // The fixture has already created its own player, so creation needs an id that is not stored
    // yet.
    PlayerState state(PlayerId("grace"));
    const ReadonlyBundle parameters{{"bonus", 20}, {AuthParameters::DeviceId, "phone"}};

    const auto first = LogIn(state, parameters);
    EXPECT_EQ(first.Transaction.VersionBeforeExecution, PlayerDataVersion::Initial);
    // The catalog gives 100 and the creation handler adds the bonus of 20.
    EXPECT_EQ(first.Player.Wallet[Gold], 120);
    // A model that a constructor takes is bound for that handler alone.
    EXPECT_EQ(Bindings, 1);
    EXPECT_TRUE(state.DomainModels.empty());
    EXPECT_EQ(Analytics.Actions, (Texts{"server/server_install $deviceKey=phone",
                                        "server/server_login $deviceKey=phone gold_context=120 silver_context=0"}));

    Clock.Advance(TimeSpan::FromHours(1));
    const auto second = LogIn(state, parameters);
    // Still 120, since a second run of the creation handler would have made it 140.
    EXPECT_EQ(second.Player.Wallet[Gold], 120);
    EXPECT_EQ(second.Player.Profile.LastLogin, Some(Clock.UtcNow()));

    // A query about an unknown player throws and does not create one.
    PlayerState stranger(PlayerId("nobody"));
    EXPECT_THROW((void)Engine.GetMatchmakingInfo(stranger), PlayerNotFoundException);

    Analytics.Actions.clear();
    PlayerState server(PlayerId("lin"));
    // Created this way, the player is tracked as installed but not as logged in.
    Engine.GetOrCreatePlayer(server, OperationSource::GameServerApi, Request, TransactionId::Generate(), {}, {}, true,
                             true);
    EXPECT_EQ(Analytics.Actions, Texts{"server/server_install"});
}

TEST_F(CommandEngine, EventsOfOneCommandComeInTheOrderOfTheStages) {
    Change([](const PlayerScope& player) { player.Schedule.ScheduleTask("remind", {}, TimeSpan::FromSeconds(1)); });
    // The clock stops exactly at the task's due time, which already counts as due.
    Clock.Advance(TimeSpan::FromSeconds(1));
    // A new catalog version with an experiment brings in the stages that resolve groups and update
    // the last used catalog.
    Publish(2, {{ExperimentId("x"), {{ExperimentGroup::A, 1}}, false, None, None}});
    AddMigrations<1>();
    // The after hook is registered first, so the order seen below comes from the stages and not
    // from registration.
    Engine.AddHook([] { return std::make_unique<MarkingHook<IAfterCommandExecuteHook>>(); }).AddHook([] {
        return std::make_unique<MarkingHook<IBeforeCommandExecuteHook>>();
    });

    const auto transaction = Send(Spend());

    std::vector<OperationStage> stages;
    for (const auto& event : transaction.Events) {
        // Neighbouring events of one stage become one entry. A stage that came back later would be
        // listed twice and fail the comparison.
        if (stages.empty() || stages.back() != event.Stage) {
            stages.push_back(event.Stage);
        }
    }
    using S = OperationStage;
    EXPECT_EQ(stages,
              (std::vector{S::Migration, S::ResolveExperimentGroup, S::HandleScheduledTask, S::BeforeCommandExecuteHook,
                           S::HandleCommand, S::AfterCommandExecuteHook, S::UpdateLastUsedCatalog}));
    // All the stages together move the version by a single step.
    EXPECT_EQ(transaction.VersionAfterExecution, transaction.VersionBeforeExecution.Next());
    EXPECT_EQ(transaction.Attributes.GetInt("spent", 0), 10);
    EXPECT_EQ(Stored(), State.Player()->CreateSnapshot());
}

TEST_F(CommandEngine, CachedPlayerIsLoadedAgainOnlyAfterTheCatalogChanges) {
    // Taken after the fixture's login, so the loads counted from here belong to this test.
    const int loads = Repository.Loads;
    Send(Spend());
    // The games need different ids, as a repeated one would be answered from the stored result
    // without running the handler.
    Finish(State, "one");
    Finish(State, "two");
    EXPECT_EQ(Repository.Loads, loads);
    // Both games used the same bound purse.
    EXPECT_EQ(Bindings, 1);
    // The cached player accepts changes only while an operation is running.
    EXPECT_THROW(State.Player()->Profile.SetName("Outside"), InvalidOperationException);

    Publish(2);
    Finish(State, "three");
    EXPECT_EQ(Repository.Loads, loads + 1);
    EXPECT_EQ(Bindings, 2);
}

TEST_F(CommandEngine, RepeatedOperationAnswersAsTheFirstTime) {
    const Purchase receipt{PurchaseId("receipt"), Platform("store"), ProductId("pack"), None};
    // Each operation carries a fixed id, of a transaction, purchase, job or game, and is
    // recognised by it when it comes again.
    const std::function<Transaction()> operations[] = {
        [&] { return Engine.Handle(State, Client, Request, TransactionId("once"), Spend()); },
        [&] { return Engine.HandlePurchase(State, Client, Request, receipt); },
        [&] { return Engine.ExecuteJobHandler(State, JobId("run"), JobHandlerId("gift"), None); },
        [&] { return Finish(State, "game").Transaction; },
    };
    for (const auto& operation : operations) {
        const auto first = operation();
        // Time moves on between the two calls, yet the second answer must equal the first.
        Clock.Advance(TimeSpan::FromMinutes(1));
        EXPECT_FALSE(first.Events.empty());
        EXPECT_EQ(operation(), first);
    }
    // Each operation counts once: the spend takes 10, the purchase and the job add 5 each and the
    // game adds 7, which makes 107.
    EXPECT_EQ(Stored().Wallet[Gold], 100 - 10 + 5 + 5 + 7);

    const auto stored = Engine.GetStoredPlayerGameResult(State, Client, GameId("game"));
    // The player who asks is left out of the participants.
    EXPECT_EQ(stored.Participants, std::vector{PlayerId("bot")});
    EXPECT_EQ(stored.Scoreline->Data.GetInt("gold", 0), 107);

    // The receipt was already used by the fixture's player, so another player cannot claim it.
    PlayerState thief(PlayerId("thief"));
    LogIn(thief);
    EXPECT_THROW(Engine.HandlePurchase(thief, Client, Request, receipt), PurchaseVerificationException);
    EXPECT_EQ(FailureOf([&] { return Finish(thief, "game"); }),
              "Finished game does not contain participant (player_id=thief)");
}

TEST_F(CommandEngine, HandlerThatSpendsAndThenThrowsSavesAndSendsNothing) {
    const int saves = Repository.Saves;
    Spend failing;
    failing.ThenFail = true;

    EXPECT_EQ(FailureOf([&] { return Send(failing); }), "Too late.");

    EXPECT_EQ(Repository.Saves, saves);
    EXPECT_TRUE(Analytics.Actions.empty());
    // The half-changed player is dropped from the state, so the query below loads the stored one
    // with its full 100 gold.
    EXPECT_EQ(State.Player(), nullptr);
    EXPECT_THROW((void)State.ReusableContext().CreatedAt(), InvalidOperationException);
    EXPECT_EQ(Engine.GetMatchmakingInfo(State).Player.Wallet[Gold], 100);
}

TEST_F(CommandEngine, StaleSaveFailsAndItsRetrySucceeds) {
    // A second state for the same player saves a newer version behind the back of the one that
    // State has cached.
    PlayerState elsewhere(State.PlayerId());
    Engine.Handle(elsewhere, Client, Request, TransactionId::Generate(), Spend());

    EXPECT_THROW(Send(Spend()), OptimisticLockException);
    // The failed save has dropped the cached player, so the retry starts from the stored 90 and
    // ends at 80.
    Send(Spend());

    EXPECT_EQ(Stored().Wallet[Gold], 80);
}

TEST_F(CommandEngine, MigrationsRunOnceInOrderAndNeverOnLaterPlayers) {
    // Registered as 3 and then 1, but run by number.
    AddMigrations<3, 1>();
    Send(Spend());
    AddMigrations<4>();
    // Migration 4 is applied through the engine's own job. The trail "134" also shows that 1 and 3
    // were not run again.
    Engine.ExecuteJobHandler(State, JobId("run"), JobHandlerId(Engine.MigrationJobHandlerId), None);
    EXPECT_EQ(Trail(), "134");

    // A player created after the migrations were registered has nothing to migrate, so neither
    // login leaves a mark.
    PlayerState later(PlayerId("later"));
    LogIn(later);
    EXPECT_FALSE(LogIn(later).Player.Profile.Attributes.GetOptional("trail"));

    // A gap cannot be filled later: this player has already passed 3, so 2 is refused.
    AddMigrations<2>();
    EXPECT_EQ(FailureOf([&] { return Send(Spend()); }),
              "Unable to process migration 2 because migration with greater id 3 already applied");
}

TEST_F(CommandEngine, AdministrationCommandsComeOnlyFromThePanel) {
    const auto fromPanel = [&](const ICommand& command) {
        Engine.Handle(State, OperationSource::AdministrationPanel, Request, TransactionId::Generate(), command);
    };
    EXPECT_EQ(FailureOf([&] { return Send(AddCurrencyCommand("gold", 50)); }), "Command execution was restricted.");

    fromPanel(AddCurrencyCommand("gold", 50));
    // A negative amount takes gold away, so 100 + 50 - 20 leaves 130.
    fromPanel(AddCurrencyCommand("gold", -20));
    fromPanel(TrackMatchedGameCommand());
    fromPanel(TrackMatchedGameCommand());
    // The lowest int has no positive counterpart, so it cannot become an amount to withdraw. The
    // balance stays as it was.
    EXPECT_THROW(fromPanel(AddCurrencyCommand("gold", std::numeric_limits<int>::min())), OverflowException);

    EXPECT_EQ(Stored().Wallet[Gold], 130);
    EXPECT_EQ(Stored().Profile.Attributes.GetInt("__start_games_cnt", 0), 2);
}

TEST_F(CommandEngine, RefusalsComeBeforeTheOperationTouchesThePlayer) {
    InMemoryHost shopless;
    shopless.LogIn();
    // This state has nothing cached, so an operation that got as far as the player would need a
    // load and change the count below.
    PlayerState fresh(shopless.State.PlayerId());
    const Purchase receipt{PurchaseId("receipt"), Platform("store"), ProductId("pack"), None};
    const struct {
        std::function<void()> Operation;
        std::string Failure;
    } refusals[] = {
        {[&] { shopless.Engine.Handle(fresh, Client, Request, TransactionId::Generate(), TrackMatchedGameCommand()); },
         "Command execution was restricted."},
        {[&] { (void)shopless.Engine.GetPlayerWithTriggersAvoiding(fresh, Client); },
         "GetPlayerWithTriggersAvoiding method can be executed only from administration panel."},
        {[&] { shopless.Engine.HandlePurchase(fresh, Client, Request, receipt); },
         "Purchase handler is not configured."},
        {[&] { shopless.Engine.Handle(fresh, Client, Request, TransactionId::Generate(), Spend()); },
         "Handler for command with type 'Test.Spend' was not found."},
    };
    const int loads = shopless.Repository.Loads;
    for (const auto& [operation, failure] : refusals) {
        EXPECT_EQ(FailureOf(operation), failure);
    }
    EXPECT_EQ(shopless.Repository.Loads, loads);

    // The fixture's engine has a job handler and a catalog, so these two refusals concern the
    // unknown name and id.
    EXPECT_EQ(FailureOf([&] { return Engine.ExecuteJobHandler(State, JobId("run"), JobHandlerId("Nobody"), None); }),
              "Job handler not found 'Nobody'");
    EXPECT_EQ(
        FailureOf([&] { Engine.SendPushNotification(State, Client, PushNotificationDescriptionId("missing"), {}); }),
        "Push notification description not found in catalog (id=missing)");
}

TEST_F(CommandEngine, EveryGameOfABotRunsOnANewEmptyPlayer) {
    PlayerState bot(PlayerId("bot"));
    // The second "two" shows that a repeated game of a bot runs again and is not answered from a
    // stored result.
    for (const auto* game : {"one", "two", "two"}) {
        const auto result = Finish(bot, game);
        // The balance is 7 and not 107, because the bot's player starts without the catalog's
        // currencies and nothing carries over from game to game.
        EXPECT_EQ(result.Scoreline->Data.GetInt("gold", 0), 7);
        EXPECT_EQ(result.Transaction, FinishedGameHandler::EmptyTransaction());
        EXPECT_TRUE(bot.DomainModels.empty());
    }
}

TEST_F(CommandEngine, BackgroundTaskNotifiesEveryTokenAndDropsRejectedOnes) {
    // Each run has a new transaction id, so a second run is a new operation and not a repeat of
    // the first.
    const auto run = [&] { return Engine.ExecuteBackgroundTask(State, Client, TransactionId::Generate(), "remind"); };
    AddTokens({"a", "b", "c"});
    Push.RejectedTokens = {"b"};
    // A zero delay makes the task due at once.
    Change([](const PlayerScope& player) { player.Schedule.ScheduleBackgroundTask("remind", {}, TimeSpan()); });

    run();

    // The first send tries all three tokens and loses b, so the second tries a and c.
    EXPECT_EQ(Push.Attempts, (Texts{"a", "b", "c", "a", "c"}));
    EXPECT_EQ(Stored().PushTokenStorage.Tokens.size(), 2u);
    // The first run has used up the task.
    EXPECT_THROW(run(), TaskNotFoundException);
    Change([](const PlayerScope& player) { player.Schedule.ScheduleTask("remind", {}, TimeSpan()); });
    EXPECT_EQ(FailureOf(run), "Task 'remind' is not background");
}

TEST_F(CommandEngine, OperationsThatSaveNoTransactionLeaveNoStalePlayer) {
    AddTokens({"gone"});
    // Rejecting the single token makes the send below change the stored player, which the cached
    // one has to follow.
    Push.RejectedTokens = {"gone"};
    Change([](const PlayerScope& player) { player.Profile.SetName("Ada"); });
    // Reads through State, so an outdated cached player would show up here.
    const auto seen = [&] { return Engine.GetMatchmakingInfo(State).Player; };

    Engine.SendPushNotification(State, Client, PushNotificationDescriptionId("hello"), {});
    EXPECT_EQ(seen(), Stored());

    Engine.ReplacePlayer(State, {.Profile = {.Name = "Other"}});
    // Replacing keeps the player's own name but not the wallet: the new snapshot lists no gold, so
    // the balance is 0.
    EXPECT_EQ(seen().Profile.Name, "Ada");
    EXPECT_EQ(seen().Wallet[Gold], 0);

    Engine.ProtectPersonalData(State);
    EXPECT_NE(seen().Profile.Name, "Ada");
}

TEST_F(CommandEngine, OnlyThePanelSeesWhatEachItemPointsAt) {
    // Gives two references per item, one to its blueprint and one to the item itself.
    struct PointsAtItsBlueprint : IItemReferencesFactory {
        std::vector<IReference> BuildReferences(const ICatalog&, const PlayerSnapshot&,
                                                const ItemSnapshot& item) const override {
            return {ItemBlueprintReference{ReferenceCategory("kind"), item.BlueprintId},
                    ItemReference{ReferenceCategory("self"), item.Id}};
        }
    };
    const auto admin = [&] {
        return Engine.GetPlayerWithTriggersAvoiding(State, OperationSource::AdministrationPanel);
    };
    Change([](const PlayerScope& player) { player.Inventory.GrantItem(ItemBlueprintId("cog"), false); });
    EXPECT_TRUE(admin().Extensions.References.Items.empty());

    // The second factory repeats what the first gave.
    Engine.AddItemReferencesFactory([] { return std::make_unique<PointsAtItsBlueprint>(); })
        .AddItemReferencesFactory([] { return std::make_unique<PointsAtItsBlueprint>(); });
    // An ordinary login returns no references even with factories registered.
    EXPECT_TRUE(LogIn().Extensions.References.Items.empty());
    const auto result = admin();
    ASSERT_EQ(result.Extensions.References.Items.size(), 1u);
    const auto& [id, references] = result.Extensions.References.Items[0];
    // The two factories give four references for the one item, and the repeated pair is merged
    // away.
    EXPECT_EQ(references,
              (std::vector<IReference>{ItemBlueprintReference{ReferenceCategory("kind"), ItemBlueprintId("cog")},
                                       ItemReference{ReferenceCategory("self"), id}}));
    // Looking at the player from the panel leaves its version alone and records no events.
    EXPECT_EQ(result.Transaction.VersionAfterExecution, result.Transaction.VersionBeforeExecution);
    EXPECT_TRUE(result.Transaction.Events.empty());
}

TEST_F(CommandEngine, MatchmakingInfoComesFromItsProviderAndChangesNothing) {
    // Hides the model of the same name for the rest of this test.
    struct Purse : IMatchmakingInfoProvider {
        ReadonlyBundle GetMatchmakingInfo(ICommandContext& context, const ICatalog&,
                                          const PlayerSnapshot& player) override {
            return {{"gold", player.Wallet[Gold]}, {"player", context.PlayerId().Value()}};
        }
    };
    // Without a provider the data is an empty bundle and not an error.
    EXPECT_EQ(Engine.GetMatchmakingInfo(State).Data, ReadonlyBundle());

    Engine.SetMatchmakingInfoProvider([] { return std::make_unique<Purse>(); });
    const int saves = Repository.Saves;
    const auto info = Engine.GetMatchmakingInfo(State);
    EXPECT_EQ(info.Data, (ReadonlyBundle{{"gold", 100}, {"player", "ada"}}));
    EXPECT_EQ(info.PlayerVersion, *State.Version());
    EXPECT_EQ(Repository.Saves, saves);
}

TEST_F(CommandEngine, ResultsOfItemHooksAccumulateWithinOneHandler) {
    struct Echo : IAfterItemAddedToInventoryHook {
        // Returns the id of the added item, so each call of the hook leaves a visible result.
        Things Execute(const ItemPtr& item) override { return {item->Id().Value()}; }
    };
    const LootBoxId pair("pair");
    const LootBoxGroup group{LootBoxGroupId("g"), 2, {{LootBoxThingItem{ItemBlueprintId("cog")}}}};
    Repository.Catalog = Catalog::FromParts(
        {MakePart(2, {.ItemBlueprints = ById({MakeBlueprint("cog")}),
                      .LootBoxes = {std::make_shared<LootBox>(LootBox{.Id = pair, .Groups = {group}})}})});
    Engine.AddHook([] { return std::make_unique<Echo>(); });

    // Both rounds expect three things. Results left over from the first handler would make the
    // second count larger.
    for (int handler = 0; handler < 2; ++handler) {
        Change([&](const PlayerScope& player) {
            EXPECT_EQ(player.Inventory.OpenLootBox(pair, player.Wallet).Things.size(), 1u + 2u);
        });
    }
}

TEST_F(CommandEngine, FaultyRegistrationsAreNamed) {
    const auto failure = [&](const std::function<void(HandlersConfig&)>& configure) {
        return FailureOf([&] { Engine.AddHandlers(configure); });
    };
    // The fixture has already registered this handler. The template keyword is needed because
    // config has a deduced type inside a generic lambda.
    EXPECT_EQ(failure([](auto& config) { config.template RegisterCommandHandler<SpendHandler>(); }),
              "Command handler for command with type Test.Spend already registered. "
              "Registered handler type is 'Test.SpendHandler'");
    EXPECT_EQ(failure([](auto& config) { config.template RegisterPurchaseHandler<Gift>(); }),
              "Purchase handler already registered. Registered handler type is 'Test.Gift'.");
    EXPECT_EQ(FailureOf([&] { AddMigrations<0>(); }), "Migration version should be greater then zero: Test.Migration");
    // The first 2 is accepted and the second collides with it within the same call.
    EXPECT_EQ(FailureOf([&] { AddMigrations<2, 2>(); }),
              "Migration with version 2 already registered. Registered migration type is 'Test.Migration'");

    const BundlePath level("level");
    Engine.AddIndexedAttribute(level, TimeSpan(1));
    // The lifetime is invalid here too, but the repeated name is reported first. The next check
    // uses a new name to reach the lifetime rule.
    EXPECT_EQ(FailureOf([&] { Engine.AddIndexedAttribute(level, TimeSpan()); }),
              "The attribute 'level' has already been marked as indexed.");
    EXPECT_EQ(FailureOf([&] { Engine.AddIndexedAttribute("rank", TimeSpan()); }),
              "TTL of indexed attribute must be positive value");

    // A host without the fixture's setup shows the defaults: two built-in commands, no bots and no
    // binder for Purse.
    InMemoryHost bare;
    EXPECT_EQ(bare.Engine.RegisteredCommands(),
              (std::vector<std::string_view>{AddCurrencyCommand::TypeName, TrackMatchedGameCommand::TypeName}));
    EXPECT_FALSE(bare.Engine.IsBot(PlayerId("bot")));
    const auto unbound = FailureOf([&] {
        // The missing binder is reported at registration, before any player is created.
        bare.Engine.AddHandlers([](HandlersConfig& config) { config.RegisterCreationHandler<PurseCreation>(); });
    });
    EXPECT_TRUE(unbound.starts_with("Unexpected argument type Purse in command handler PurseCreation")) << unbound;
    // The engine can still be used after the failed registration and gives its usual answer for an
    // unknown command.
    EXPECT_EQ(FailureOf([&] { return bare.Send(Spend()); }),
              "Handler for command with type 'Test.Spend' was not found.");
}

}  // namespace
}  // namespace Korvath::Testing
