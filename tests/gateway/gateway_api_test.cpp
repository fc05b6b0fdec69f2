/*
 * Runs the gateway API against a scripted peer and checks both directions: the request that a call
 * sends, and the result or exception that its answer becomes. A test starts a call, lets the peer
 * take the request and answer it, mostly in protobuf text form, and then awaits the future. The
 * call has to come before the answer, because the answer carries the id of the request. Several
 * tests leave out one part of an answer and expect an error that names it.
 */
#include "backend/model/records/purchase.h"
#include "backend/serialization/serializer.h"
#include "gateway/support/gateway_link.h"

namespace Korvath::Gateway {
namespace {

using namespace Backend;
using namespace Testing;
using testing::HasSubstr;
using testing::Not;

// The value contains "hush", as does the token in Candidate, so one search of the log finds a leak
// of either.
const Factors WithToken{.InstallToken = InstallToken{"hush-hush"}};

// Leaves out the envelope's request id, which is random by default, so that the bytes can be
// compared with a constant.
std::string WireOf(const Dto::RequestEnvelope& envelope) {
    return ToHex(AsBytes(envelope.request().SerializeAsString()));
}

// Connects before each test and keeps the request of the last login or search in Sent, so that a
// test can look at both the result and what was asked for.
class Operations : public GatewayLink {
protected:
    Operations() { Connect(); }

    IAuthResult LogIn(const Factors& factors, const std::string& answer) {
        const auto result = Api.AuthF(factors, {}, None, false);
        // The answer is wrapped in the member that belongs to this operation. The peer must answer
        // before Await, or the future would have nothing to complete it.
        Sent = Succeed("auth {" + answer + "}");
        return Await(result);
    }

    IFindGameResult FindGame(const std::string& answer) {
        const auto result = Api.FindGameAsync(LobbyId("Main"), {{"a", 0}});
        Sent = Succeed("find_game {" + answer + "}");
        return Await(result);
    }

    Dto::RequestEnvelope Sent;
    // Shared by the authenticated and the ambiguous answers. The blank after "Ada" is there to be
    // trimmed: the test expects the id "Ada".
    const std::string Candidate = "id {value:'Ada '} snapshot " + PlayerNamed("Ada") +
                                  " snapshot_version {value:3} used {types:InstallToken types:GoogleIdToken}"
                                  " unused {install_token {value:'hush-new'} google_id:true}";
    const std::string Login = "authenticated {" + Candidate +
                              " transaction {version_after_execution:3 events {} executed_at {} attributes {}}}";
};

TEST_F(Operations, FirstLoginBringsATokenThatNoLogOrTextShows) {
    const auto first = std::get<AuthResult::Authenticated>(LogIn({}, Login));
    EXPECT_EQ(WireOf(Sent), "12040a001a00");
    EXPECT_THAT(Sent.request_id(), testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_EQ(first.PlayerId.Value(), "Ada");
    EXPECT_EQ(first.PlayerVersion.Value(), 3);
    EXPECT_EQ(first.Transaction.VersionAfterExecution.Value(), 3);
    // The answer names the used factors only by type, and their values come from the caller's own.
    // This login passed none, so none are reported although the answer lists two types; the second
    // login gets its token back.
    EXPECT_EQ(first.Used, Factors{});
    EXPECT_EQ(first.Unused, (BoundFactors{InstallToken{"hush-new"}, true, false}));

    const auto second = LogIn(WithToken, Login);
    EXPECT_EQ(Sent.request().auth().factors().install_token().value(), "hush-hush");
    EXPECT_EQ(std::get<AuthResult::Authenticated>(second).Used, WithToken);
    // The log covers both logins, so the sent token and the newly issued one must both be hidden
    // in it, as well as in the text of the result.
    EXPECT_THAT(LogText() + ToString(second), Not(HasSubstr("hush")));
}

TEST_F(Operations, LoginMayBeAmbiguousRefusedOrMalformed) {
    const auto ambiguous = LogIn(WithToken, "ambiguous {options {" + Candidate + "}}");
    EXPECT_EQ(std::get<AuthResult::Ambiguous>(ambiguous).Players.at(0).PlayerSnapshot.Profile.Name, "Ada");
    // The expired factor is found by its type among those the caller sent, and its value is
    // printed as asterisks.
    EXPECT_EQ(ToString(LogIn(WithToken, "bad_factors {invalid {} expired {types:InstallToken}}")),
              "Invalid=,Expired=InstallToken:Value=***");

    // An answer without a transaction, with an unknown factor type or without a required member
    // fails with a message about that very part, instead of giving a half-filled result.
    const std::pair<std::string, std::string> malformed[] = {
        {"", "Unsupported response (response={ })"},
        {"authenticated {" + Candidate + "}", "New version of orvane should be deployed"},
        {"authenticated {" + Candidate + " transaction {events {} executed_at {}}}", "'attributes'"},
        {"bad_factors {invalid {types:Unknown} expired {}}", "Unsupported factor type: Unknown"},
        {"bad_factors {invalid {types:7} expired {}}", "Unsupported factor type: 7"},
        {"bad_factors {invalid {}}", "'expired'"},
    };
    for (const auto& [answer, error] : malformed) {
        EXPECT_THAT(FailureOf([&] { return LogIn(WithToken, answer); }), HasSubstr(error));
    }
}

TEST_F(Operations, ServerErrorsBecomeExceptionsOfTheirKind) {
    // Makes one call, gives it the answer and describes the whole chain of exceptions. A call that
    // does not fail gives an empty string, which matches none of the expectations below.
    const auto failure = [&](const std::string& answer) {
        const auto result = Api.GetPlayerF();
        Peer.Answer(NextRequest().request_id(), ResponseOf(answer));
        try {
            Await(result);
        } catch (const Exception& error) {
            // The server's exception is the inner one when a more specific exception wraps it, and
            // otherwise the thrown one itself, so the code is looked up in either place.
            const auto* server =
                ErrorAs<ServerException>(error.InnerException() ? error.InnerException() : std::current_exception());
            return Describe(std::current_exception()) + (server ? " #" + std::to_string(server->ErrorCode()) : "");
        }
        return std::string();
    };
    // Codes 2 and 1 have no exception type of their own here, so ServerException comes out bare.
    // It prefers the text of 'exception' and falls back to 'message'.
    EXPECT_EQ(failure("error {code:2 message:'m'}"), "ServerException: m #2");
    EXPECT_EQ(failure("error {code:1 message:'m' exception:'e'}"), "ServerException: e #1");
    // Code 4 has its own type. The outer exception takes the message "m", and the inner one keeps
    // the server's text "e" and the code.
    EXPECT_EQ(failure("error {code:4 message:'m' exception:'e'}"),
              "PlayerNotFoundException: m ---> ServerException: e #4");
    EXPECT_EQ(failure("error {code:99001 message:'m'}"),
              "PurchaseVerificationException: m ---> ServerException: m #99001");
    EXPECT_EQ(failure(""), "ArgumentException: Unsupported response (response={ })");
    // A success of another operation is refused by the name of the member that this call needs.
    EXPECT_THAT(failure("success {keep_alive {}}"), HasSubstr("'get_player'"));
    EXPECT_THAT(failure("success {get_player {snapshot " + PlayerNamed("Ada") + "}}"), HasSubstr("'version'"));
}

TEST_F(Operations, OneBadByteInATextCostsOnlyThatCharacter) {
    // Fixed ids are needed because the two answers below are ready-made bytes that already contain
    // "a" and "b".
    const auto player = Api.GetPlayerF([] { return RequestId("a"); });
    const auto refusal = Api.GetPlayerF([] { return RequestId("b"); });
    (void)NextRequest();
    (void)NextRequest();

    // Response "a": get_player { version { value: 1 } snapshot { data: a player named "A\xFF" } }.
    Peer.WriteFrame(TryFromHex("0a230a0161121e0a1c1a1a0a02080112140a120a080a0241ff1200220012020a001a002a00").value());
    // Response "b": error { code: 2 message: "m\xFF" }.
    Peer.WriteFrame(TryFromHex("0a0d0a016212081206080212026dff").value());

    // Only the byte FF turns into U+FFFD. The "A" and "m" before it survive, and both answers
    // still find their calls.
    EXPECT_EQ(Await(player).Snapshot->Profile.Name, "A\uFFFD");
    EXPECT_EQ(Failure(refusal), "m\uFFFD");
}

TEST_F(Operations, RepeatedRequestIdFailsOnlyTheSecondCall) {
    const RequestIdSource same = [] { return RequestId("same"); };
    const auto first = Api.GetCurrentTimeF(same);
    // The id is still taken by the first call, which has not been answered yet, so the second
    // fails without disturbing it.
    EXPECT_THROW(Await(Api.GetCurrentTimeF(same)), ArgumentException);

    EXPECT_EQ(WireOf(Succeed("get_current_time {current_time {seconds:2}}")), "6200");
    // The server counts in seconds and the result in milliseconds: 2 becomes 2000.
    EXPECT_EQ(Await(first).Utc().ToUnixMilliseconds(), 2000);
}

TEST_F(Operations, TimeRequestThatCannotBeMadeFailsAndIsLogged) {
    int calls = 0;
    // Throws on the first use and gives "x" afterwards, so the log shows whether the source was
    // asked a second time.
    const RequestIdSource brokenOnce = [&] {
        if (++calls == 1) {
            throw InvalidOperationException("no id");
        }
        return RequestId("x");
    };
    EXPECT_EQ(Failure(Api.GetCurrentTimeF(brokenOnce)), "no id");
    // The id in this line is "x", so after the failure the source was asked again for the sake of
    // the log.
    EXPECT_THAT(LogText(), HasSubstr("Error in GetCurrentTimeAsync (request_id=x)\nInvalidOperationException: no id"));

    // Makes the source fail once more. GetPlayerF fails in the same way but leaves no line in the
    // log.
    calls = 0;
    EXPECT_EQ(Failure(Api.GetPlayerF(brokenOnce)), "no id");
    EXPECT_THAT(LogText(), Not(HasSubstr("GetPlayer")));
}

TEST_F(Operations, SearchGivesEachKindOfGame) {
    EXPECT_EQ(ToString(FindGame("in_progress {time_till_expiration {seconds:5}}")), "TimeTillExpiration=00:00:05");
    EXPECT_EQ(WireOf(Sent), "42150a060a046d61696e120b0a090a0712021000220161");
    // The id is sent as 'G' and printed as "g", since a GameId is kept in lower case.
    EXPECT_EQ(ToString(FindGame("server_game_found {game_id {value:'G'} game_server {host:'h' port:7}"
                                " catalog_version {value:2}}")),
              "GameId=g,GameServer=Host=h,Port=7,CatalogVersion=2");

    // Wraps the given members in a local game with one team, so that the cases differ in nothing
    // but their members.
    const auto game = [](const std::string& members) {
        return "local_game_found {id {value:'G'} attributes {} catalog_version {} teams {id {value:'T'}" + members +
               "}}";
    };
    const auto member = "{id {value:'Rex'} attributes {} player " + PlayerNamed("Rex") + "}";
    // Both members have the same content. Whether one is a bot follows only from the field it
    // arrives in, 'player' or 'bot'.
    const auto found = FindGame(game("members {player " + member + "} members {bot " + member + "}"));
    const auto& members = std::get<LocalGameFoundResult>(found).Teams.at(0).Members;
    EXPECT_FALSE(members.at(0).IsBot);
    EXPECT_TRUE(members.at(1).IsBot);
    EXPECT_EQ(members.at(1).Snapshot.Profile.Name, "Rex");

    EXPECT_EQ(FailureOf([&] { return FindGame(""); }), "Unsupported response: { }");
    // A member with neither field set is refused, not taken for a player.
    EXPECT_EQ(FailureOf([&] { return FindGame(game("members {}")); }), "Unsupported member: { }");
}

TEST_F(Operations, SavedResultIsAnsweredAsAStoredOne) {
    const PlayerSnapshot ada{.Profile = {.Name = "Ada"}};
    const ReadonlyBundle score{{"is-victory", true}};
    const auto saved = Api.SaveGameResult(GameId("G"), {{PlayerId("Ada"), ada}}, Salute());
    // The answer has the form of a stored result being fetched, not one of its own for saving.
    const auto request = Succeed(
        "get_game_result_for_post_combat {before_execution {} after_execution {value:1} events {}"
        " executed_at {seconds:9} results {participants {player_id {value:'Ada'} player_snapshot " +
        PlayerNamed("Ada") + " player_scoreline {data {data:" + Quoted(Serializer::BundleToBytes(score)) + "}}}}}");

    const auto& sent = request.request().save_game_result();
    EXPECT_EQ(sent.game_id().value(), "g");
    EXPECT_EQ(sent.statistics_type_name(), "Salute");
    // The statistics travel as a type name beside their JSON text, and the snapshot as serialized
    // bytes.
    EXPECT_EQ(sent.statistics_json(), R"({"Times":2})");
    EXPECT_EQ(Serializer::PlayerFromBytes(AsBytes(sent.participants(0).data())), ada);

    const auto [result, transaction] = Await(saved);
    EXPECT_EQ(result.Participants.at(0).Scoreline->Data, score);
    // An empty before_execution reads as version 0, and 9 seconds become 9000 milliseconds.
    EXPECT_EQ(transaction,
              (Transaction{PlayerDataVersion(0), PlayerDataVersion(1), DateTime::FromUnixMilliseconds(9000)}));
}

TEST_F(Operations, SavedResultNeedsEverythingButItsAttributes) {
    // Starts a fresh save for each answer, so a malformed one cannot affect the next case.
    const auto save = [&](const std::string& answer) {
        const auto saved = Api.SaveGameResultF(GameId("g"), {}, Salute());
        Succeed(answer);
        return Await(saved);
    };
    const EventEnvelope grant{OperationStage::HandleGameStatistics, EventPath("inv"),
                              ItemGranted{ItemId(1), ItemBlueprintId("scout"), {}}};
    // Builds a complete answer and then cuts out the field named by 'omitted', if there is one.
    const auto answer = [&](const std::string& participants, const std::string& omitted = "") {
        std::string fields = "before_execution {} after_execution {value:1} events {data:" +
                             Quoted(Serializer::EventsToBytes({&grant, 1})) + "} executed_at {seconds:9} results {" +
                             participants + "}";
        const auto at = fields.find(omitted);
        if (!omitted.empty()) {
            // Cuts from the name through the first closing brace, for example "executed_at
            // {seconds:9}". A field with nested braces would be cut short, so 'results' is omitted
            // only while it has no participants.
            fields.erase(at, fields.find('}', at) - at + 1);
        }
        return "get_game_result_for_post_combat {" + fields + "}";
    };

    const auto [result, transaction] = save(answer(""));
    EXPECT_TRUE(result.Participants.empty());
    EXPECT_TRUE(transaction.Attributes.IsEmpty());
    EXPECT_EQ(transaction.CreatedAt, DateTime::FromUnixMilliseconds(9000));
    // The grant above was given no such time, and it comes back with that of its transaction.
    EXPECT_EQ(std::get<ItemGranted>(transaction.Events.at(0).Event).ItemGrantedAt, transaction.CreatedAt);

    // This participant is complete except for the scoreline, so the error can only be about that.
    const auto scoreless = "participants {player_id {value:'Ada'} player_snapshot " + PlayerNamed("Ada") + "}";
    const std::pair<std::string, std::string> malformed[] = {
        {"get_player {}", "'get_game_result_for_post_combat'"},
        {answer("", "results"), "'results'"},
        {answer("", "executed_at"), "'executed_at'"},
        {answer("", "before_execution"), "'before_execution'"},
        {answer(scoreless), "'player_scoreline'"},
        {answer("participants {player_id {value:' '}}"), "Argument can't be null or empty string."},
    };
    for (const auto& [text, error] : malformed) {
        EXPECT_THAT(FailureOf([&] { return save(text); }), HasSubstr(error)) << text;
    }

    // Stands for statistics that cannot be turned into JSON. The exception has to reach the caller
    // unchanged.
    struct Unwritable : IJsonRecord {
        std::string_view TypeFullName() const override { return "Unwritable"; }
        std::string ToJson() const override { throw Exception("Not today."); }
    };
    EXPECT_EQ(FailureOf([&] { Await(Api.SaveGameResultF(GameId("g"), {}, Unwritable())); }), "Not today.");
    // Shows that the failed save sent nothing: the next request to reach the peer is this one.
    const auto probe = Api.GetPlayerF();
    EXPECT_TRUE(NextRequest().request().has_get_player());
}

}  // namespace
}  // namespace Korvath::Gateway
