/*
 * Drives a player through its wallet, inventory, schedule, profile and other parts, and checks the
 * events they record, the snapshots they give and the messages of their refusals. The PlayerState
 * fixture binds one player to a test operation that collects events and supplies the catalog and
 * the clock. Tests move that clock by hand and often empty the event list with Recorded before the
 * step they examine. Replayed events take another way: they change state without being recorded.
 * Tests outside the fixture cover identifiers, event paths, currency sources and experiment
 * weights.
 */
#include "backend/model/player/player.h"

#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "backend/common/support/failures.h"
#include "backend/model/player/inventory_union.h"
#include "backend/model/player/personal_data.h"
#include "backend/model/records/analytics.h"
#include "backend/model/records/references.h"
#include "backend/model/support/catalogs.h"
#include "backend/model/support/test_operation.h"
#include "platform/crypto.h"
#include "platform/text.h"

namespace Korvath::Backend {
namespace {

using Testing::FailureOf;

const Currency Gold("gold");
const ItemBlueprintId Scout("scout");
const StackableItemId Shard("shard");
const LootBoxId Chest("chest");
constexpr int Largest = std::numeric_limits<int>::max();

// Each chest group has volume 1 and a single entry with equal least and greatest amounts, so
// opening it gives the same content whatever the dice: 2 scouts, 3 shards, 7 gold and 50 of a
// custom thing, for 10 gold. A scout costs 25 gold, and the "gift" box has no price. Tests below
// rely on these numbers.
CatalogPtr Shop() {
    const auto always = [](ILootBoxThing thing) { return LootBoxGroup{LootBoxGroupId("all"), 1, {{thing}}}; };
    const LootBox chest{Chest,
                        {},
                        Price{10, Gold},
                        {always(LootBoxThingItem{Scout, 2, 2}), always(LootBoxThingStackableItem{Shard, 3, 3}),
                         always(LootBoxThingCurrency{Gold, 7, 7}), always(LootBoxThingCustom{"Experience", 50, 50})}};
    return Catalog::FromParts({Testing::MakePart(
        4, {
               .ItemBlueprints = Testing::ById({std::make_shared<ItemBlueprint>(
                   Scout, "Scout", std::vector<Tag>{"robot"}, ReadonlyBundle(), Prices{{{25, Gold}}})}),
               .LootBoxes = {std::make_shared<LootBox>(chest), std::make_shared<LootBox>(LootBox{LootBoxId("gift")})},
               .StackableItems = {std::make_shared<StackableItem>(Shard, "Shard", std::vector<Tag>{"part"})},
           })});
}

// The order of the fields matters: operation comes before the player built on it, and the
// references come after the player whose members they name. Destruction runs in reverse, so the
// operation outlives the player.
class PlayerState : public testing::Test {
protected:
    PlayerState() { operation.KnownTasks = {"repair", "refill", "remind"}; }

    // Wraps the event as a stored history would hold it, so tests can feed in events that a live
    // call would refuse to produce, such as a spend below zero.
    void Replay(const char* path, IEvent event) {
        player.Replay({{EventEnvelope{OperationStage::HandleCommand, EventPath(path), std::move(event)}}});
    }

    /// The events since the last look.
    std::vector<IEvent> Recorded() {
        std::vector<IEvent> events;
        // The exchange leaves the operation an empty list, so the next call returns only later
        // events. The temporary lives until the loop ends, which lets the events be moved out of
        // it.
        for (auto& envelope : std::exchange(operation.Events, {})) {
            events.push_back(std::move(envelope.Event));
        }
        return events;
    }

    Testing::TestOperation operation{Shop()};
    Player player{operation, MigrationId(2)};
    Inventory& inventory = player.Inventory;
    Wallet& wallet = player.Wallet;
    Schedule& schedule = player.Schedule;
};

// Tags compare without regard to case, experiment ids with it. A player id loses trailing blanks
// but keeps leading ones and its case; a transaction id made from a game id is logged in lower
// case.
TEST(Identifiers, FollowTheirCaseRules) {
    EXPECT_EQ(Tag("Robot"), Tag("robot"));
    EXPECT_EQ(PlayerId(" Abc  ").Value(), " Abc");
    EXPECT_NE(ExperimentId("Intro"), ExperimentId("intro"));
    EXPECT_EQ(LogEntry::With(TransactionId::For(GameId("AB"))).ToString(), "tx=ab");
    EXPECT_EQ(FailureOf<ArgumentException>([] { return PlayerId("  "); }), "Argument can't be null or empty string.");
    EXPECT_NE(RequestId::Generate(), RequestId::Generate());
}

// White space is trimmed first and delimiters after it, with no second pass, so "/ a" keeps the
// blank behind its slash. Doubled delimiters inside stay. StartsWith compares whole segments:
// "inv/1" does not begin "inv/12", and the root does not count as a beginning of "inv".
TEST(EventPaths, AreTrimmedAndMatchWholeSegments) {
    EXPECT_EQ(EventPath(" //a//b// ").Value(), "a//b");
    EXPECT_EQ(EventPath("/"), EventPath::Root());
    EXPECT_EQ(EventPath("/ a").Value(), " a");
    EXPECT_EQ(EventPath::Root().CombineWith(EventPath("inv")).CombineWith(EventPath("12")).Value(), "inv/12");
    EXPECT_EQ(FailureOf<ArgumentException>([] { return EventPath(" "); }), "Argument can't be null or empty string.");
    EXPECT_TRUE(EventPath("inv/12").StartsWith(EventPath("inv")));
    EXPECT_FALSE(EventPath("inv/12").StartsWith(EventPath("inv/1")));
    EXPECT_FALSE(EventPath("inv").StartsWith(EventPath::Root()));
}

// Compares CombineWith with a path built from the joined text. The ends are where they could
// differ: a parent " a", which "/ a" gives, joined with "b" makes " a/b", whose leading blank the
// constructor trims, so CombineWith has to drop it too.
TEST(EventPaths, JoinedAreThePathOfTheirWholeText) {
    // Of white space, delimiters, plain letters, a character of two bytes and a byte that begins none.
    const std::vector<std::string> pieces{" ", "/", "\t", "a", "7", "\xC2\xA0", "\xC3\xA9", "\xE2", "-"};
    std::mt19937 random(11);
    const auto text = [&] {
        std::string made;
        // The first pass runs on made.empty() without touching length, so a text has one to six
        // pieces and is never empty.
        for (auto length = random() % 6; made.empty() || length-- > 0;) {
            made += pieces[random() % pieces.size()];
        }
        return made;
    };
    const auto path = [&] {
        while (true) {
            const auto made = text();
            if (!Text::IsBlank(made)) {
                return random() % 8 == 0 ? EventPath::Root() : EventPath(made);
            }
        }
    };
    for (int i = 0; i < 20'000; ++i) {
        const auto parent = path();
        const auto child = path();
        const auto whole = parent.Value() + EventPath::Delimiter + child.Value();
        if (Text::IsBlank(whole)) {
            continue;
        }
        EXPECT_EQ(parent.CombineWith(child), EventPath(whole)) << '"' << parent.Value() << "\" + \"" << child.Value();
    }
}

TEST(CurrencySources, KeepOneNameForEachNumber) {
    // User number 8 becomes 108, and the name is built from both currencies in lower case. The
    // registry is static and keeps its entries between tests of one process, so 8 stays taken:
    // registering it again throws, even as another kind of source.
    const auto exchange = CurrencySource::UserCurrencyConversion(8, Gold, Currency("Silver"));
    EXPECT_EQ(CurrencySource::GetOrRegister(108).ToString(), "gold_to_silver(108)");
    EXPECT_EQ(CurrencySource::All().back(), exchange);
    EXPECT_THROW(std::ignore = CurrencySource::UserCurrencySource(8, "again"), ArgumentException);
    EXPECT_TRUE(CurrencySource::TryGetValueOf(999).IsEmpty());
}

TEST(CurrencySources, ReadersThatMeetOneNewNumberShareItsSource) {
    // Both threads walk the same 200 numbers, so one may look a number up while the other
    // registers it, and All is read meanwhile. The lambda returns nothing because ASSERT macros
    // leave their function with a plain return.
    const auto read = [] {
        for (int value = 5000; value < 5200; ++value) {
            ASSERT_EQ(CurrencySource::GetOrRegister(value).Name(), "unknown");
            ASSERT_FALSE(CurrencySource::All().empty());
        }
    };
    const std::jthread first(read);
    const std::jthread second(read);
}

// Runs 3000 random actions on the live player, then builds a second player from the snapshot taken
// beforehand and the recorded events. A change that bypassed the events would make the final
// snapshots differ.
TEST_F(PlayerState, ReplayingALongHistoryRebuildsTheLivePlayer) {
    const auto first = player.CreateSnapshot();
    Random random(7);
    const auto anyItem = [&] {
        const auto items = inventory.FindAllItems();
        return items.empty() ? inventory.GrantItem(Scout) : items[random.Next(static_cast<int>(items.size()))];
    };
    const auto anyName = [&] { return "n" + std::to_string(random.Next(5)); };
    const auto anyTask = [&] { return operation.KnownTasks[random.Next(3)]; };
    const auto anyDelay = [&] { return TimeSpan::FromMinutes(random.Next(60)); };
    const auto trials = Catalog::FromParts({Testing::MakePart(
        5, {.Experiments = {{ExperimentId("trial"), {{ExperimentGroup::A, 1}, {ExperimentGroup::B, 1}}, false, {}, {}},
                            {ExperimentId("rookie"), {{ExperimentGroup::C, 1}}, true, {}, {}}}})});
    const std::function<void()> actions[] = {
        [&] { wallet.Grant(random.Next(-5, 90), Gold, CurrencySource::GetOrRegister(random.Next(1, 6))); },
        [&] { wallet.Withdraw(random.Next(30), Gold); },
        [&] { inventory.BuyItem(Scout, wallet, Gold); },
        [&] { inventory.BuyAndOpenLootBox(Chest, wallet); },
        [&] { inventory.WithdrawItem(anyItem()->Id()); },
        [&] { inventory.WithdrawStackableItems(Shard, random.Next(8)); },
        [&] { anyItem()->Attributes().Set(anyName(), random.Next(3)); },
        [&] { anyItem()->Attributes().Remove(anyName()); },
        [&] { player.Profile.Attributes().Set(anyName(), anyName()); },
        [&] { player.Profile.SetName(anyName()); },
        [&] { player.Profile.SetLocale(Locale(anyName())); },
        [&] { player.Profile.SetLastLogin(operation.Now); },
        [&] { player.Profile.SetLastUsedCatalog(CatalogVersion(random.Next(3))); },
        [&] { schedule.ScheduleTask(anyTask(), {}, anyDelay()); },
        [&] { schedule.ScheduleBackgroundTask(anyTask(), {{"n", random.Next(2)}}, anyDelay()); },
        [&] { schedule.Cancel(anyTask()); },
        [&] { schedule.PollReadyForExecution(); },
        [&] { player.PushTokenStorage.Register({PushTokenType::Firebase, anyName()}); },
        [&] { player.PushTokenStorage.Remove({PushTokenType::Firebase, anyName()}); },
        [&] { player.Migrations.RegisterAppliedMigration(random.Next(9)); },
        [&] {
            AnalyticsImplementation analytics(PlayerId("p"));
            const auto& catalog = random.Next(2) == 0 ? *trials : *operation.Catalog();
            player.Experiments.UpdateExperimentsFrom(catalog, analytics, random.Next(2) == 0);
        },
    };
    for (int step = 0; step < 3000; ++step) {
        operation.Now = operation.Now + TimeSpan::FromMinutes(1);
        // The clock gains a minute at each step and delays stay within an hour, so tasks do fall
        // due along the way. Only OrvaneException counts as a refusal; another exception would
        // fail the test.
        try {
            actions[random.Next(std::ssize(actions))]();
        } catch (const OrvaneException&) {
            // Refusals are part of the history.
        }
    }

    std::set<std::string> touched;
    for (const auto& envelope : operation.Events) {
        // Takes the first segment, or the whole path if it has no delimiter, since substr accepts
        // npos as a length. Seven distinct ones must appear: a part that recorded nothing would
        // pass the comparison below untested.
        touched.insert(envelope.Path.Value().substr(0, envelope.Path.Value().find(EventPath::Delimiter)));
    }
    EXPECT_EQ(touched.size(), 7u) << Text::Join(touched, ",");

    Player replica(first);
    replica.Replay(operation.Events);
    EXPECT_GT(operation.Events.size(), 2000u);
    EXPECT_TRUE(replica.CreateSnapshot() == player.CreateSnapshot());
    EXPECT_TRUE(Player(player.CreateSnapshot()).CreateSnapshot() == player.CreateSnapshot());
    // The replica was built from a snapshot and has no operation to record into, so live changes
    // are refused. Its balance still matches afterwards, so the refused gift left no trace.
    EXPECT_EQ(FailureOf([&] { replica.Wallet.Grant(1, Gold, CurrencySource::Gift); }), "No operation");
    EXPECT_EQ(replica.Wallet[Gold], wallet[Gold]);
}

TEST_F(PlayerState, EventsThatFitNoEntityAreRefused) {
    inventory.GrantItem(Scout);
    // Two refusals are told apart: for a path that leads nowhere the message names the path, for a
    // known path with an unfit event only the type. Item 1 exists, yet "01" does not find it.
    // Migrations and push tokens let the foreign event pass without failing.
    const std::pair<const char*, const char*> cases[] = {
        {"inventory", "Unexpected event (path=inventory,type=NewLogin)"},
        {"inv/7/attr", "Unexpected event (path=inv/7/attr,type=NewLogin)"},
        {"inv/01/attr", "Unexpected event (path=inv/01/attr,type=NewLogin)"},
        {"inv/1/x", "Unexpected event (path=inv/1/x,type=NewLogin)"},
        {"inv/1", "Unexpected event type NewLogin"},
        {"profile/attr", "Unexpected event type NewLogin"},
        {"wallet", "Unexpected event type NewLogin"},
        {"migrations", "(no failure)"},
        {"push-tokens", "(no failure)"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(FailureOf([&] { Replay(path, NewLogin{}); }), message);
    }
    EXPECT_EQ(FailureOf([&] { Replay("inv", ItemGranted{ItemId(1), Scout, {}}); }),
              "Inventory already contains item with id = ItemId(1).");
    EXPECT_FALSE(inventory.TryPlay(EventPath("wallet"), MoneyReceived{CurrencySource::Gift, Gold, 1}));
    EXPECT_EQ(wallet[Gold], 0);
}

// Replay does not check balances, so a history that spends more than was held leaves -1 shards and
// -2 gold.
TEST_F(PlayerState, ReplaySpendsWhatItIsToldEvenBelowNothing) {
    Replay("inv", StackableItemsSpent{Shard, 1});
    Replay("wallet", MoneySpent{CurrencySource::Gift, Gold, 2});
    EXPECT_EQ(inventory[Shard], -1);
    EXPECT_EQ(wallet[Gold], -2);

    const auto snapshot = player.CreateSnapshot();
    // Held accepts a negative amount that the ordinary constructor refuses, so a snapshot can
    // carry it. One shard received on top of -1 gives 0, and the entry then leaves the snapshot.
    EXPECT_EQ(snapshot.Inventory.StackableItems, std::vector{StackableItemAmount::Held(Shard, -1)});
    Player replica(snapshot);
    replica.Replay(
        {{EventEnvelope{OperationStage::HandleCommand, EventPath("inv"), StackableItemsReceived{Shard, 1}}}});
    EXPECT_TRUE(replica.CreateSnapshot().Inventory.StackableItems.empty());

    // Outside replay, what would go below nothing is refused, and the failure says what.
    EXPECT_EQ(FailureOf([&] { inventory.WithdrawStackableItems(Shard, 1); }),
              "Error on handle withdraw stackable items operation. Player does not have enough 'shard': -1/1");
    EXPECT_EQ(FailureOf<InvalidOperationException>([&] { return StackableItemAmount(Shard, -1); }),
              "A stackable amount can't be negative (id=shard,amount=-1)");
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(PlayerState, WalletSpendsItsSourcesInOrder) {
    const auto quest = CurrencySource::GetOrRegister(101);
    // Grants come in the reverse of the spending order, which is Store, LootBox, Farm and then the
    // registered source, so the result cannot be owed to the order of granting.
    for (const auto source : {quest, CurrencySource::Farm, CurrencySource::LootBox, CurrencySource::Store}) {
        wallet.Grant(10, Gold, source);
    }
    wallet.Grant(99, Currency("silver"), CurrencySource::Gift);
    Recorded();

    // 15 takes all 10 of Store and 5 of LootBox, with one event per source. With 25 left, 26 is
    // refused before anything is spent; 16 then takes 5, 10 and 1.
    EXPECT_EQ(wallet.Withdraw(15, Gold),
              (std::vector<SpentMoney>{{Gold, CurrencySource::Store, 10}, {Gold, CurrencySource::LootBox, 5}}));
    EXPECT_TRUE((Recorded() == std::vector<IEvent>{MoneySpent{CurrencySource::Store, Gold, 10},
                                                   MoneySpent{CurrencySource::LootBox, Gold, 5}}));
    EXPECT_EQ(FailureOf<NotEnoughtFunds>([&] { wallet.Withdraw(26, Gold); }),
              "Not enought funds: 26 gold require but 25 was found.");
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(wallet.Withdraw(16, Gold),
              (std::vector<SpentMoney>{
                  {Gold, CurrencySource::LootBox, 5}, {Gold, CurrencySource::Farm, 10}, {Gold, quest, 1}}));
    EXPECT_EQ(wallet[Gold], 9);
    // Emptied sources keep their entries: four of gold, three of them now at 0, and one of silver.
    EXPECT_EQ(wallet.Money().size(), 5u);
}

TEST_F(PlayerState, RefusedChangesRecordNothing) {
    wallet.Grant(20, Gold, CurrencySource::Gift);
    inventory.GrantStackableItems(Shard, 2);
    player.Profile.Attributes().Set("level", 1);
    Recorded();
    const auto before = player.CreateSnapshot();

    EXPECT_EQ(FailureOf<NotEnoughtFunds>([&] { inventory.BuyItem(Scout, wallet, Gold); }),
              "Not enought funds: 25 gold require but 20 was found.");
    EXPECT_THROW(wallet.Withdraw(-1, Gold), ArgumentException);
    // Store itself holds nothing here. The overflow comes from the 20 gold under Gift, so the
    // limit applies to a currency's total over its sources.
    EXPECT_THROW(wallet.Grant(Largest, Gold, CurrencySource::Store), OverflowException);
    EXPECT_THROW(wallet.Grant(1, Gold, CurrencySource::Unknown), ArgumentException);
    EXPECT_THROW(inventory.GrantStackableItems(Shard, Largest), OverflowException);
    // The next three refusals have different grounds: the blueprint is not in the catalog, the
    // scout has no silver price, and the gift box has no price at all.
    EXPECT_THROW(inventory.GrantItem(ItemBlueprintId("ghost")), CatalogException);
    EXPECT_THROW(inventory.BuyItem(Scout, wallet, Currency("silver")), InventoryException);
    EXPECT_THROW(inventory.BuyAndOpenLootBox(LootBoxId("gift"), wallet), InventoryException);
    EXPECT_EQ(FailureOf([&] { inventory.WithdrawStackableItems(Shard, -1); }), "Amount must be positive: -1");
    EXPECT_EQ(FailureOf([&] { inventory.WithdrawStackableItems(Shard, 3); }),
              "Error on handle withdraw stackable items operation. Player does not have enough 'shard': 2/3");
    EXPECT_EQ(FailureOf([&] { inventory.WithdrawItem(ItemId(9)); }), "Could not find item (item_id=9)");
    EXPECT_THROW(player.Profile.SetName(" "), ArgumentException);
    // "level" holds a number, and an attribute refuses a value of another type.
    EXPECT_THROW(player.Profile.Attributes().Set("level", "one"), ArgumentException);

    // Nor do changes that change nothing.
    player.Profile.Attributes().Set("level", 1).Remove("absent");
    player.Profile.SetLastUsedCatalog(CatalogVersion(4));
    player.PushTokenStorage.Remove({});

    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(player.CreateSnapshot() == before);
}

TEST_F(PlayerState, ItemsOutliveTheirInventoryButRefuseChanges) {
    // The union keeps the item alive after its withdrawal. Its values stay readable, but its tie
    // to the inventory is cut, so a write throws. The next grant gets id 2, since the freed 1 is
    // not used again.
    const auto removed = ItemUnion::Wrap(inventory.GrantItem(Scout));
    removed.Attributes().Set("level", 3);
    EXPECT_EQ(operation.Events.back().ToString(), "inv/1/attr BundleValueChanged");
    EXPECT_EQ(ItemUnion::Wrap(inventory.WithdrawItem(removed.Id())), removed);
    EXPECT_EQ(inventory.GrantItem(Scout)->Id(), ItemId(2));

    // The temporary player dies at the end of this statement while the union still holds its item,
    // which detaches the item just as a withdrawal does.
    const auto orphan = ItemUnion::Wrap(Player(operation, None).Inventory.GrantItem(Scout));
    for (const auto& item : {removed, orphan}) {
        EXPECT_EQ(FailureOf([&] { item.Attributes().Set("level", 4); }), "Child context has been detached from parent");
    }
    EXPECT_EQ(removed.Attributes().GetInt("level", 0), 3);

    // The views of an item hold it, and it holds none of them.
    std::weak_ptr<IItem> forgotten;
    {
        const auto item = inventory.GrantItem(Scout);
        // Only a weak pointer leaves the block. If the item held one of its views, the two would
        // keep each other alive and the pointer would not expire.
        forgotten = item;
        ItemUnion::Wrap(item).TempData()["seen"] = true;
        inventory.WithdrawItem(item->Id());
    }
    EXPECT_TRUE(forgotten.expired());
}

TEST_F(PlayerState, LootBoxGrantsItsContentWhileHooksChangeTheInventory) {
    wallet.Grant(10, Gold, CurrencySource::Store);
    // Two hooks listen for added items. The result "1,2,50" holds no -1, so what the later hook
    // adds prevails over what this one adds.
    const auto overruled = inventory.OnItemAdded.Subscribe([](auto&, Things& things) { things.emplace_back(-1); });
    const auto scrap = inventory.OnItemAdded.Subscribe([&](const ItemPtr& item, Things& things) {
        // Withdraws the item while the box is still being granted, so granting must not rely on
        // the inventory staying unchanged from one item to the next.
        things.emplace_back(inventory.WithdrawItem(item->Id())->Id().Value());
    });
    const auto custom = inventory.OnCustomThingsAdds.Subscribe([](auto& name, int quantity, Things& things) {
        EXPECT_EQ(name, "experience");
        things.emplace_back(quantity);
    });

    std::vector<SpentMoney> spent;
    const auto result = InventoryUnion(inventory).BuyAndOpenLootBox(Chest, wallet, &spent);

    EXPECT_EQ(spent, (std::vector<SpentMoney>{{Gold, CurrencySource::Store, 10}}));
    // The result still lists both scouts although the hook has removed them. Once the shards are
    // spent too, the snapshot keeps only the last id given out, 2.
    EXPECT_EQ(result.Items.size(), 2u);
    EXPECT_EQ(Text::Join(result.Things, ",", [](auto& thing) { return TextOf(std::any_cast<int>(thing)); }), "1,2,50");
    EXPECT_EQ(wallet.GetAmountOf(CurrencySource::LootBox, Gold), 7);
    inventory.WithdrawStackableItems(Shard, 3);
    EXPECT_TRUE(inventory.CreateSnapshot() == InventorySnapshot{ItemId(2)});
}

TEST_F(PlayerState, UnionsOverSnapshotsReadLikeLiveOnesAndRefuseWrites) {
    // Passing false skips the catalog check that refuses this same id by default. The ghost
    // becomes item 1 and has no blueprint to give it tags, so the first robot is item 2.
    inventory.GrantItem(ItemBlueprintId("ghost"), false);
    inventory.OpenLootBox(Chest, wallet);
    player.Profile.SetName("Ada");
    const auto snapshot = player.CreateSnapshot();
    const InventoryUnion stored(*operation.Catalog(), snapshot.Inventory);

    for (const auto& view : {InventoryUnion(inventory), stored}) {
        EXPECT_EQ(view.FindAllItems().size(), 3u);
        EXPECT_EQ(view.FindItemsByTag("robot").at(0), view.GetItemById(ItemId(2)));
        EXPECT_EQ(view.FindStackableItemsByTag("part"), view.FindAllStackableItems());
        EXPECT_TRUE(view.FindStackableItemsByTag("robot").empty());
        EXPECT_EQ(view[Shard], 3);
    }
    EXPECT_EQ(ProfileUnion(snapshot.Profile).Name(), "Ada");
    EXPECT_EQ(WalletUnion(snapshot.Wallet)[Gold], 7);
    // A union over the live profile passes writes through to the player, while those over
    // snapshots refuse them.
    ProfileUnion(player.Profile).Attributes().Set("level", 2);
    EXPECT_EQ(player.Profile.Attributes().GetInt("level", 0), 2);

    EXPECT_EQ(FailureOf([&] { stored.BuyItem(Scout, wallet, Gold); }), "Can't mutate readonly inventory.");
    EXPECT_EQ(FailureOf([&] { WalletUnion(snapshot.Wallet).Withdraw(1, Gold); }), "Can't mutate readonly wallet.");
    EXPECT_EQ(FailureOf([&] { ProfileUnion(snapshot.Profile).SetName("Bo"); }), "Can't mutate readonly profile.");
    EXPECT_EQ(FailureOf([&] { ScheduleUnion(snapshot.Schedule).Cancel("repair"); }), "Schedule in readonly mode.");
    EXPECT_EQ(FailureOf([&] { PushTokenStorageUnion(snapshot.PushTokenStorage).Register({}); }),
              "Can't mutate readonly storage.");
}

TEST_F(PlayerState, DueTasksComeOutEarliestFirst) {
    // Delays are in ticks. The later task is scheduled first, so order of scheduling cannot pass
    // for order of due time. The background task is overdue from the start, yet polling does not
    // hand it out. A task that is handed out leaves the schedule.
    schedule.ScheduleTask("repair", {}, TimeSpan{2});
    schedule.ScheduleTask("refill", {}, TimeSpan{1});
    schedule.ScheduleBackgroundTask("remind", {}, TimeSpan{-1});
    EXPECT_FALSE(schedule.PollReadyForExecution());

    operation.Now.Ticks += 2;
    EXPECT_EQ(schedule.PollReadyForExecution()->Id, TaskId("refill"));
    EXPECT_EQ(schedule.PollReadyForExecution()->Id, TaskId("repair"));
    EXPECT_FALSE(schedule.PollReadyForExecution());
}

TEST_F(PlayerState, OnlyBackgroundTasksCanBeScheduledAgain) {
    const ReadonlyBundle parameters{{"robot", 1}};
    schedule.ScheduleBackgroundTask("remind", parameters, TimeSpan{1});
    schedule.ScheduleTask("repair", {}, TimeSpan{1});
    Recorded();

    // An unchanged due time records nothing; only the move from 1 to 5 ticks leaves a TaskUpdated.
    schedule.ScheduleBackgroundTask("remind", parameters, TimeSpan{1});
    schedule.ScheduleBackgroundTask("remind", parameters, TimeSpan{5});
    const DateTimeOffset later{operation.Now + TimeSpan{5}};
    EXPECT_TRUE((Recorded() == std::vector<IEvent>{TaskUpdated{"remind", true, later, None}}));
    EXPECT_EQ(schedule.CreateSnapshot().Tasks.back(),
              (ScheduledTask{"remind", parameters, {operation.Now}, later, true}));

    // An ordinary task cannot reuse the id of a pending background task, nor a background task
    // that of an ordinary one. The last case fails on other grounds: "c" has no handler.
    EXPECT_EQ(FailureOf([&] { schedule.ScheduleTask("remind", {}, later); }),
              "Scheduled task already exists (id=remind)");
    EXPECT_THROW(schedule.ScheduleBackgroundTask("repair", {}, later), OrvaneException);
    EXPECT_EQ(FailureOf([&] { schedule.ScheduleTask("c", {}, later); }),
              "Handler for task with id 'c' was not found. Known ids: 'repair', 'refill', 'remind'");
}

TEST(ExperimentGroups, AreDrawnByWeight) {
    using enum ExperimentGroup;
    // A unit of weight spans 100 rolls, so A takes 0 to 99 and B 100 to 399. Rolls outside go to
    // the nearest end: -1 to A, 400 to B.
    const ExperimentDescription experiment(ExperimentId("e"), {{A, 1}, {B, 3}}, false, {}, {});
    for (const auto& [roll, group] : {std::pair{-1, A}, {99, A}, {100, B}, {400, B}}) {
        EXPECT_EQ(experiment.ResolveGroup([&] { return roll; }), group) << roll;
    }
    EXPECT_EQ(FailureOf([] { return ExperimentDescription(ExperimentId("e"), {{A, 1}, {A, 3}}, false, {}, {}); }),
              "Duplicated groups specified in experiment rules set (group=A)");
}

TEST_F(PlayerState, ExperimentsFollowTheCatalogAndReportEveryChange) {
    const DateTimeOffset now{operation.Now};
    // The sale starts and ends at the same instant and both bounds count, so it is open exactly at
    // now. The intro is marked true while update passes false, so the player does not join it.
    const auto catalog = Catalog::FromParts(
        {Testing::MakePart(1, {.Experiments = {{ExperimentId("sale"), {{ExperimentGroup::B, 1}}, false, now, now},
                                               {ExperimentId("intro"), {{ExperimentGroup::A, 1}}, true, {}, {}}}})});
    const auto update = [&] {
        AnalyticsImplementation analytics(PlayerId("p"));
        player.Experiments.UpdateExperimentsFrom(*catalog, analytics, false);
        std::vector<AnalyticsValue> values;
        for (const auto& action : analytics.RegisteredActions()) {
            for (const auto& [name, value] : action->Properties()) {
                values.push_back(value);
            }
        }
        return values;
    };

    EXPECT_EQ(update(), (std::vector<AnalyticsValue>{"enroll", "sale:B", std::vector<std::string>{"sale:B"}}));
    EXPECT_EQ(player.Experiments.CreateSnapshot().ToString(), "Experiments=sale=B");
    EXPECT_TRUE(update().empty());
    operation.Now.Ticks += 1;
    // One tick later the sale is over. The last value lists the experiments still joined; with
    // none left it is the text "null", not an empty list.
    EXPECT_EQ(update(), (std::vector<AnalyticsValue>{"leave", "sale:B", "null"}));
}

TEST_F(PlayerState, NotificationsSpeakThePlayersLanguage) {
    using Wording = PushNotificationDescription::Text;
    const PushNotificationDescription description{PushNotificationDescriptionId("ready"), None,
                                                  Wording("Ready", {{Locale("de"), "Bereit"}}), Wording("Hi, %name%")};
    player.Profile.SetLocale(Locale("DE"));

    // The title has wording for "de", which "DE" matches. The body has none and falls back to its
    // default text. A placeholder without a parameter stays as written; given "Ada", it is filled
    // in.
    const auto notification = ToNotification(description, player.Profile);
    EXPECT_EQ(*notification.Title, "Bereit");
    EXPECT_EQ(notification.Body->LocKey, "Hi, %name%");
    EXPECT_EQ(ToNotification(description, None, {{"name", "Ada"}}, {}).Body->LocKey, "Hi, Ada");
}

TEST_F(PlayerState, ProtectionReplacesPersonalValuesBySaltedHashes) {
    struct Provider : IPersonalDataProvider {
        std::vector<PersonalDataEntry> Enumerate(const PlayerSnapshot&) const override {
            // No mail is set on this player, so this entry adds no hash.
            return {{"mail", PlayerLenses::PlayerProfileAttribute("mail")},
                    {"height", PlayerLenses::PlayerProfileAttribute("height")},
                    {"nickname", PlayerLenses::PlayerItemAttribute(ItemId(1), "nickname")}};
        }
    } provider;
    inventory.GrantItem(Scout)->Attributes().Set("nickname", "Rusty").Set("partner", 2);
    inventory.GrantItem(Scout);
    player.Profile.SetName("Ada");
    player.Profile.SetLocale(Locale("en"));
    player.Profile.Attributes().Set("height", 0.03125);

    const auto hidden = PersonalDataGuard::Protect(player.CreateSnapshot(), &provider);

    const auto& info = *hidden.ProtectedPersonalDataInfo;
    const auto hash = [&](const char* text) {
        // Repeats the guard's recipe: the salt goes before the text, and the MD5 bytes are turned
        // into valid UTF-8 so that they can be stored as text. Values are hashed in lower case,
        // "Rusty" as "rusty".
        return Text::ToValidUtf8(AsText(Crypto::Md5(AsBytes(info.Salt + text))));
    };
    const auto& item = hidden.Inventory.Items.back();
    // A number is hashed in the form in which it prints.
    EXPECT_EQ(info.Hashes, (std::vector{hash("0.0313"), hash("rusty"), hash("ada")}));
    EXPECT_EQ(hidden.Profile.Attributes.GetString("height", ""), hash("0.0313"));
    EXPECT_EQ(hidden.Profile.Name, hash("ada"));
    // The locale is replaced too, though its hash is not in Hashes, which holds the provider's
    // values in their order and then the name.
    EXPECT_EQ(*hidden.Profile.Locale, Locale(hash("en")));
    EXPECT_EQ(item.Attributes.GetString("nickname", ""), hash("rusty"));
    // The provider did not name "partner", so its number survives and still refers to item 2. The
    // hashed nickname yields no reference.
    EXPECT_EQ(ItemReference::FromAttribute(ReferenceCategory("pair"), item, "partner")->ItemId, ItemId(2));
    EXPECT_FALSE(ItemReference::FromAttribute(ReferenceCategory("pair"), item, "nickname"));
}

}  // namespace
}  // namespace Korvath::Backend
