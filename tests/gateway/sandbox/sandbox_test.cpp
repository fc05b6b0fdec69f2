/*
 * Tests how a Sandbox keeps its player, server time and catalog in step with a scripted server. A
 * test starts an operation, then answers its requests as they arrive, and awaits the result last.
 * The Serve helpers wait for a request, so they must come after the call that sends it. Players
 * are compared as name and version, catalog parts as id, version and first blueprint. The catalog
 * tests run on the same fixture under a second name.
 */
#include "gateway/sandbox/sandbox.h"

#include <array>

#include <fmt/core.h>

#include "backend/common/codec.h"
#include "backend/model/player/profile_migrations.h"
#include "backend/model/support/catalogs.h"
#include "backend/serialization/serializer.h"
#include "gateway/support/gateway_link.h"
#include "platform/text.h"

namespace Korvath::Gateway {
namespace {

using namespace Backend;
using namespace Testing;
using testing::HasSubstr;

EventEnvelope Renamed(const std::string& name, OperationStage stage = OperationStage::HandleCommand) {
    return {stage, EventPath("profile"), NameChanged{"", name}};
}

/// "Ada@5"
std::string Who(const PlayerSnapshotVersioned& player) {
    return fmt::format("{}@{}", player.Snapshot->Profile.Name, player.Version.Value());
}

// Box is built before the constructor body connects and destroyed before the base class disposes
// of the client, so a test can reset or rebuild it while the link stays up.
class Replica : public GatewayLink {
protected:
    Replica() { Connect(); }

    Dto::RequestEnvelope ServePlayer(const std::string& name, int version) {
        return Succeed(fmt::format("get_player {{version {{value:{}}} snapshot {}}}", version, PlayerNamed(name)));
    }

    // A transaction moves the player by one version, however many events it carries: before 5
    // gives after 6. Tests choose before to make it fit the player held, come late or leave a gap.
    static std::string TransactionText(int before, const std::vector<EventEnvelope>& events) {
        return fmt::format(
            "execute_command {{before_execution {{value:{}}} after_execution {{value:{}}} executed_at {{}}"
            " events {{data:{}}}}}",
            before, before + 1, Quoted(Serializer::EventsToBytes(events)));
    }

    Dto::RequestEnvelope ServeTransaction(int before, const std::vector<EventEnvelope>& events) {
        return Succeed(TransactionText(before, events));
    }

    std::string Reload(const std::string& name, int version) {
        const auto player = Box->GetPlayerAsync(true);
        ServePlayer(name, version);
        return Who(Await(player));
    }

    // Answers a single request, so a player must be loaded already; otherwise get_player would
    // come first and receive a transaction.
    std::string Command(int before, const std::vector<EventEnvelope>& events) {
        const auto player = Box->ExecuteAsync(std::make_shared<Salute>());
        ServeTransaction(before, events);
        return Who(Await(player));
    }

    // Serves nothing, so it passes only if the sandbox answers from the player it holds.
    std::string Held() { return Who(Await(Box->GetPlayerAsync(false))); }

    std::optional<Sandbox> Box{std::in_place, Api, nullptr, nullptr, Clock};
};

// With no player held, one ExecF makes two requests, get_player and then the command. Both events
// are replayed on Ada@5, which ends as Cy@6, but the result lists only the event of the
// HandleCommand stage.
TEST_F(Replica, FirstCommandLoadsThePlayerAndReplaysEveryStage) {
    const auto pending = Box->ExecF(std::make_shared<Salute>(), TransactionId("tx"));
    ServePlayer("Ada", 5);
    const auto sent = ServeTransaction(5, {Renamed("Bo"), Renamed("Cy", OperationStage::AfterCommandExecuteHook)});
    const auto result = Await(pending);

    const auto& request = sent.request().execute_command();
    EXPECT_EQ(request.transactionid(), "tx");
    EXPECT_EQ(request.command().custom().type_full_name(), "Korvath.Commands.Salute");
    EXPECT_EQ(request.command().custom().json(), R"({"Times":2})");
    EXPECT_EQ(Who(result.Player), "Cy@6");
    EXPECT_EQ(result.Events, std::vector{Renamed("Bo").Event});
}

// The sandbox holds 7. A transaction without events changes nothing although it states 8, one that
// ends at 6 is late, and a reload must be above 7 to count.
TEST_F(Replica, IgnoresWhatIsEmptyOrNotNewer) {
    EXPECT_EQ(Reload("Ada", 7), "Ada@7");
    EXPECT_EQ(Command(7, {}), "Ada@7");
    EXPECT_EQ(Command(5, {Renamed("Old")}), "Ada@7");
    EXPECT_EQ(Reload("Same", 7), "Ada@7");
    EXPECT_EQ(Reload("Old", 6), "Ada@7");
    EXPECT_EQ(Reload("New", 8), "New@8");
}

// The sandbox holds 3 and the transaction runs from 5 to 6, so its events don't fit. The log
// counts 6 - 3 = 3 missed, and the whole player is fetched instead.
TEST_F(Replica, MissedTransactionReloadsThePlayerWithinTheSameOperation) {
    Reload("Ada", 3);
    const auto player = Box->ExecuteAsync(std::make_shared<Salute>());
    const auto command = ServeTransaction(5, {Renamed("Dropped")});
    const auto reload = ServePlayer("Bo", 6);

    EXPECT_EQ(Who(Await(player)), "Bo@6");
    EXPECT_THAT(command.request().execute_command().transactionid(), testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_THAT(command.request_id(), testing::MatchesRegex("[0-9a-f]{32}_1"));
    EXPECT_EQ(reload.request_id(), command.request_id().substr(0, 32) + "_2");
    EXPECT_THAT(LogText(), HasSubstr("missed_events_count=3"));
}

struct Wave : ICommand {
    std::string_view TypeFullName() const override { return "Korvath.Commands.Wave"; }
    std::string ToJson() const override { return "{}"; }
};

// The second command's answer, 6 to 7, arrives while the sandbox holds 5, so the gap forces a
// reload to Cy@7. The first command's answer, 5 to 6, is then out of date and its Bo is dropped.
TEST_F(Replica, CommandsAnsweredOutOfOrderBothEndAtTheServersPlayer) {
    Reload("Ada", 5);
    const auto first = Box->ExecuteAsync(std::make_shared<Salute>());
    const auto second = Box->ExecuteAsync(std::make_shared<Wave>());
    // Both requests are taken off the queue before either is answered, so the next one that
    // ServePlayer meets is the reload.
    auto requests = std::array{NextRequest(), NextRequest()};
    if (requests[0].request().execute_command().command().custom().type_full_name() != "Korvath.Commands.Salute") {
        std::swap(requests[0], requests[1]);
    }

    Peer.Answer(requests[1].request_id(), ResponseOf("success {" + TransactionText(6, {Renamed("Lost")}) + "}"));
    ServePlayer("Cy", 7);
    EXPECT_EQ(Who(Await(second)), "Cy@7");
    Peer.Answer(requests[0].request_id(), ResponseOf("success {" + TransactionText(5, {Renamed("Bo")}) + "}"));
    EXPECT_EQ(Who(Await(first)), "Cy@7");
    EXPECT_EQ(Held(), "Cy@7");
}

// Half would apply by itself, but the event after it is refused, so neither may show. The player
// stays at 5, and the next round can start from 5 again.
TEST_F(Replica, RefusedEventFailsTheCommandAndChangesNothing) {
    Reload("Ada", 5);
    const auto migrations = ReplayOnly<ProfileMigrations>::Restore(EventPath::Root(), {}).Path();
    for (const auto& path : {EventPath("nowhere"), migrations}) {
        const EventEnvelope refused{OperationStage::Migration, path, MigrationProcessed{1, {}}};
        EXPECT_THAT(FailureOf([&] { return Command(5, {Renamed("Half"), refused}); }),
                    HasSubstr("Unexpected event (path=" + path.Value()));
        EXPECT_EQ(Held(), "Ada@5");
    }
    EXPECT_THROW(Await(Box->ExecuteAsync(nullptr)), ArgumentNullException);
}

// A login isn't held to the version order: Bo@2 replaces Ada@9. Bad factors complete without an
// exception and leave the player alone.
TEST_F(Replica, OnlyASuccessfulLoginReplacesItEvenWithAnOlderPlayer) {
    Reload("Ada", 9);
    const auto refused = Box->AuthAsync({}, {});
    Succeed("auth {bad_factors {invalid {} expired {}}}");
    Await(refused);
    EXPECT_EQ(Held(), "Ada@9");

    const auto accepted = Box->AuthAsync({}, {});
    Succeed("auth {authenticated {id {value:'b'} snapshot " + PlayerNamed("Bo") +
            " snapshot_version {value:2} used {} unused {} transaction {events {} executed_at {} attributes {}}}}");
    Await(accepted);
    EXPECT_EQ(Held(), "Bo@2");
}

// The server's 100 seconds run on with the local clock, so two seconds later the time is 102'000
// ms without a request. A reload takes the server's 50 seconds even though that sets the time
// back.
TEST_F(Replica, ServerTimeIsAskedOnceAndThenRunsOnTheLocalClock) {
    const auto now = [&](bool reload, const std::string& serverSeconds) {
        const auto time = Box->GetCurrentTimeAsync(reload);
        if (!serverSeconds.empty()) {
            Succeed("get_current_time {current_time {seconds:" + serverSeconds + "}}");
        }
        return Await(time).Utc().ToUnixMilliseconds();
    };
    EXPECT_EQ(now(false, "100"), 100'000);
    Clock.Advance(TimeSpan::FromSeconds(2));
    EXPECT_EQ(now(false, ""), 102'000);
    EXPECT_EQ(now(true, "50"), 50'000);
}

TEST_F(Replica, OperationsThatOutliveTheSandboxSendNothingMore) {
    const auto command = Box->ExecuteAsync(std::make_shared<Salute>());
    // The answer is only queued in the peer here. It reaches the client during the wait after
    // Box.reset(), when the command has yet to send its own request.
    ServePlayer("Ada", 1);
    const auto catalog = Box->GetCatalogAsync(true);
    Box.reset();
    EXPECT_EQ(Failure(command), "Client was disconnected.");

    Client.Dispose();
    EXPECT_EQ(Failure(catalog), "Client was disconnected.");
}

struct MemoryStorage : ICatalogPartsStorage {
    CatalogParts LoadAll() override { return Parts; }
    void StoreAll(const CatalogParts& parts) override { Parts = parts; }
    CatalogParts Parts;
};

struct ContentServer : IHttpDownloader {
    Bytes Get(const std::string& link) override { return Files.At(link); }
    OrderedMap<std::string, Bytes> Files;
};

CatalogData Holding(const std::string& blueprint) {
    return CatalogData({.ItemBlueprints = ById({MakeBlueprint(blueprint)})});
}

std::string PartText(const std::string& id, int version, const std::string& blueprint) {
    return fmt::format("parts {{id {{value:'{}'}} version {{value:{}}} data {{data:{}}}}}", id, version,
                       Quoted(Serializer::CatalogToBytes(Holding(blueprint))));
}

/// "a@1=scout b@2=tank"
std::string Contents(const CatalogParts& parts) {
    return Text::Join(parts, " ", [](const CatalogPart& part) {
        return fmt::format("{}@{}={}", part.Id().Value(), part.Version().Value(),
                           part.ItemBlueprints().at(0)->Id.Value());
    });
}

using Catalogs = Replica;

// A matches the stored a despite its case and replaces it although version 2 is below 4. b stays,
// and the new c goes last even though the server sent it first.
TEST_F(Catalogs, ServerPartsReplaceStoredOnesInPlaceAndCallersShareOneLoad) {
    const auto storage = std::make_shared<MemoryStorage>();
    storage->Parts = {{CatalogPartId("a"), CatalogVersion(4), Holding("scout")},
                      {CatalogPartId("b"), CatalogVersion(0), Holding("tank")}};
    Box.emplace(Api, storage);

    // Both calls are made before any answer, so the second joins the load under way, even with
    // true.
    const auto first = Box->GetCatalogAsync(false), second = Box->GetCatalogAsync(true);
    const auto sent = Succeed("get_catalog_parts {" + PartText("c", 3, "medic") + PartText("A", 2, "sniper") + "}");
    const auto catalog = Await(first);

    EXPECT_EQ(ToHex(AsBytes(sent.request().SerializeAsString())), "721412090a030a01611202080412070a030a01621200");
    EXPECT_EQ(Contents(catalog->Parts()), "a@2=sniper b@0=tank c@3=medic");
    EXPECT_EQ(Contents(storage->Parts), Contents(catalog->Parts()));
    EXPECT_EQ(Await(second), catalog);
    EXPECT_EQ(Await(Box->GetCatalogAsync(false)), catalog);
    EXPECT_TRUE(Peer.Requests.empty());
}

TEST_F(Catalogs, FailedLoadKeepsTheCatalog) {
    const auto load = [&](const std::string& parts) {
        const auto catalog = Box->GetCatalogAsync(true);
        Succeed("get_catalog_parts {" + parts + "}");
        return Await(catalog);
    };
    // A load that brings no parts still counts as done: the next call gets the empty catalog
    // without a request.
    const auto first = Box->GetCatalogAsync(false);
    EXPECT_EQ(ToHex(AsBytes(Succeed("get_catalog_parts {}").request().SerializeAsString())), "7200");
    EXPECT_EQ(Await(first), Catalog::Empty());
    EXPECT_EQ(Await(Box->GetCatalogAsync(false)), Catalog::Empty());
    const auto catalog = load(PartText("a", 1, "scout") + PartText("a", 1, "medic"));
    EXPECT_EQ(Contents(catalog->Parts()), "a@1=medic");

    // Part twin brings medic, which part a already holds, and part b has no data. Neither failure
    // leaves a trace, as the empty answer afterwards gives the former catalog.
    EXPECT_THROW(load(PartText("twin", 2, "medic")), Exception);
    EXPECT_THROW(load("parts {id {value:'b'} version {}}"), FormatException);
    EXPECT_EQ(load(""), catalog);
}

TEST_F(Catalogs, PartsComeByLinkAndThroughTheGatewayWhenALinkFails) {
    const auto plain = Serializer::CatalogToBytes(Holding("scout"));
    auto file = Codec::Encode(plain);
    // A linked file starts with the plain content's length in four bytes, lowest first. Only the
    // lowest is filled in, so the content must stay under 256 bytes.
    file.insert(file.begin(), {static_cast<std::uint8_t>(plain.size()), 0, 0, 0});
    const auto http = std::make_shared<ContentServer>();
    // short ends inside the length, while huge and negative state lengths that their one remaining
    // byte can't match.
    http->Files = {
        {"good", file}, {"short", {1, 0}}, {"huge", {1, 0, 0, 4, 0}}, {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 0}}};
    Box.emplace(Api, nullptr, http);

    const auto byLink = Box->GetCatalogAsync(true);
    const auto first = Succeed("get_catalog_updates {parts {id:'A' version:4 link:'good'}}");
    EXPECT_EQ(ToHex(AsBytes(first.request().SerializeAsString())), "820100");
    EXPECT_EQ(Contents(Await(byLink)->Parts()), "a@4=scout");

    // One bad link drops the whole update, so a stays at 4 even though its own link is good, and 4
    // is the version asked with in each round. The blueprint is named after the link to tell one
    // round's b@1 from the last.
    for (const std::string link : {"short", "huge", "negative", "missing"}) {
        const auto fallback = Box->GetCatalogAsync(true);
        const auto asked = Succeed(
            "get_catalog_updates {parts {id:'a' version:9 link:'good'} parts {id:'b' version:9 link:'" + link + "'}}");
        Succeed("get_catalog_parts {" + PartText("b", 1, link) + "}");
        EXPECT_EQ(asked.request().get_catalog_updates().version(), 4);
        EXPECT_EQ(Contents(Await(fallback)->Parts()), "a@4=scout b@1=" + link);
    }
}

}  // namespace
}  // namespace Korvath::Gateway
