/*
 * Compares the session's answers to catalog requests, byte for byte, with answers put together the
 * plain way. BuiltAnswer picks the parts due for what a client says it holds, Frame wraps them as
 * a message, and Server::ExpectBuiltAnswer sets the result against what a logged-in session
 * returns for the same request. As whole frames are compared, the order of the parts and the
 * choice between packed and unpacked must agree too. The last test covers requests that are
 * refused.
 */
#include "host/server/network/catalog_answers.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "backend/common/option.h"
#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "gateway/protocol/conversions.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/network/client_session.h"
#include "platform/files.h"
#include "platform/ordered_map.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
namespace Dto = Gateway::Dto;
using Known = std::vector<std::pair<std::string, int>>;

/// The answer's parts built one by one from the catalog, each part's data written for the request.
Dto::GetCatalogPartsResponse BuiltAnswer(const Catalog& catalog, const Known& known) {
    Dto::GetCatalogPartsResponse answer;
    const auto add = [&](const CatalogPartId& id, const CatalogData& data) {
        // The version written is the catalog's, also for a part that is sent emptied.
        auto& part = *answer.add_parts();
        Serializer::SetId(part.mutable_id(), id);
        Serializer::SetId(part.mutable_version(), catalog.Version());
        part.mutable_data()->set_data(std::string(AsText(Serializer::CatalogToBytes(data))));
    };
    OrderedMap<CatalogPartId, CatalogVersion> held;
    for (const auto& [id, version] : known) {
        // A later entry for the same id replaces the earlier one: a part named at its version and
        // then at -7 counts as held at -7, and is sent.
        held.Set(CatalogPartId(id), CatalogVersion(version));
    }
    for (const auto& part : catalog.Parts()) {
        // A part that the client did not name gives no version, which differs from any version, so
        // it is sent as well.
        if (GetOptional(held, part.Id()) != Some(part.Version())) {
            add(part.Id(), part);
        }
        // Removed whether it was sent or not, so that only ids the catalog lacks are left for the
        // loop below.
        held.Remove(part.Id());
    }
    for (const auto& [id, version] : held) {
        // A client that names a missing part at the catalog's own version is taken to know that it
        // is gone. With any other version it gets the part emptied.
        if (version != catalog.Version()) {
            add(id, CatalogData::Empty());
        }
    }
    return answer;
}

/// The frame of an answer, packed where it would not fit a frame unpacked.
Bytes Frame(const std::string& requestId, const Dto::GetCatalogPartsResponse& parts) {
    Dto::ResponseEnvelope envelope;
    envelope.set_request_id(requestId);
    *envelope.mutable_response()->mutable_success()->mutable_get_catalog_parts() = parts;
    Dto::ServerToClient message;
    *message.mutable_response_uncompressed() = envelope;
    // The size measured is that of the whole message, with the envelope and request id, not of the
    // parts alone.
    if (message.ByteSizeLong() > Gateway::MaxFrameSize) {
        *message.mutable_response_compressed() = Gateway::Compress(envelope);
    }
    return Serializer::Write(message);
}

// Entries are added in the order given, repeats included, since the last one for an id decides.
Dto::Request Asking(const Known& known) {
    Dto::Request request;
    auto& parts = *request.mutable_get_catalog_parts();
    for (const auto& [id, version] : known) {
        auto& part = *parts.add_known();
        part.mutable_id()->set_value(id);
        part.mutable_version()->set_value(version);
    }
    return request;
}

// A game on a folder of its own, with one session that has sent its login by the time the
// constructor ends.
struct Server {
    explicit Server(const std::filesystem::path& catalogFolder)
        : Game(CatalogFiles::Load(catalogFolder), Folder.Path(), false) {
        Dto::Request login;
        // Touching the field is enough to make this an auth request, though nothing is set in it.
        login.mutable_auth();
        (void)Session.Answer(Gateway::EncodeRequest(RequestId("login"), login, false));
    }

    /// Expects the answer to a request that holds `known` to be, byte for byte, the one built part by part.
    void ExpectBuiltAnswer(const std::string& what, const Known& known) const {
        const auto& catalog = Game.Catalog();
        const auto frame = Session.Answer(Gateway::EncodeRequest(RequestId("parts"), Asking(known), false));
        const auto expected = Frame("parts", BuiltAnswer(catalog, known));
        // The sizes are compared apart so that a failure prints them. The frames go through
        // EXPECT_TRUE, which keeps their bytes out of the output.
        EXPECT_EQ(frame.size(), expected.size()) << what;
        EXPECT_TRUE(frame == expected) << what;
    }

    // The order of these members matters: the game is built on the folder's path and the session
    // on the game, and they are destroyed the other way round.
    Testing::TempFolder Folder;
    GameService Game;
    FrameHandler Session = OpenClientSession(Game);
};

TEST(CatalogAnswersTest, EveryAnswerIsTheOneBuiltPartByPart) {
    const Server server(CatalogFiles::StarterFolder());
    const auto& catalog = server.Game.Catalog();
    const auto& parts = catalog.Parts();
    ASSERT_GE(parts.size(), 3);
    const int version = catalog.Version().Value();
    const auto idOf = [&](std::size_t i) { return parts[i].Id().Value(); };
    const auto versionOf = [&](std::size_t i) { return parts[i].Version().Value(); };
    Known current;
    Known stale;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        current.emplace_back(idOf(i), versionOf(i));
        stale.emplace_back(idOf(i), versionOf(i) - 1);
    }
    const std::string longest(RequestLimits::MaxTextSize, 'z');
    Known most;
    for (int i = 0; i < RequestLimits::MaxKnownCatalogParts; ++i) {
        // Each hundredth entry names a catalog part, going round them: 0 the first, 100 the
        // second. The others put their number in place of four letters of the longest id, so they
        // differ from each other and stay within the limit for numbers of up to four digits.
        most.emplace_back(i % 100 == 0 ? idOf(i / 100 % parts.size()) : std::to_string(i) + longest.substr(4),
                          i % 3 == 0 ? version : version - 1);
    }
    auto upper = idOf(2);
    std::ranges::transform(upper, upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });

    const std::vector<std::pair<std::string, Known>> requests{
        {"nothing held", {}},
        {"every part at its version", current},
        {"every part stale", stale},
        {"some held, some stale, one named twice, one in upper case",
         {{idOf(1), versionOf(1) - 1}, {idOf(0), versionOf(0)}, {upper, versionOf(2)}, {idOf(0), -7}}},
        {"parts the catalog lacks: stale, at its version, named again in other case, long, not UTF-8",
         {{"Gone", 0},
          {"kept", version},
          {idOf(0), versionOf(0)},
          {"gone", version},
          {"again", 3},
          {"AGAIN", version + 1},
          {longest, version - 1},
          {"bad \xff\xfe text", 1},
          {"again", 0}}},
        {"as many as a request may name", most},
    };
    for (const auto& [what, known] : requests) {
        server.ExpectBuiltAnswer(what, known);
    }
}

TEST(CatalogAnswersTest, AnAnswerPastTheFrameIsPackedAsBefore) {
    const Testing::TempFolder folder;
    const auto catalog = folder / "catalog";
    std::filesystem::copy(CatalogFiles::StarterFolder(), catalog, std::filesystem::copy_options::recursive);
    // The text alone is 2,100,000 bytes, which takes an unpacked answer holding this part past the
    // frame size. The part's id is the file's name without its extension, "big".
    Files::Replace(catalog / "big.json", R"({"settings":{"t":")" + std::string(2'100'000, 'x') + "\"}}");
    const Server server(catalog);
    const auto& parts = server.Game.Catalog().Parts();
    server.ExpectBuiltAnswer("the whole catalog", {});
    server.ExpectBuiltAnswer("all but the big part", {{"big", server.Game.Catalog().Version().Value()}});
    // The big part is not named here, so it is sent along with the stale one and the emptied one.
    server.ExpectBuiltAnswer("a stale part and one gone", {{parts[0].Id().Value(), -1}, {"gone", -1}});
}

TEST(CatalogAnswersTest, ARequestPastTheBoundsIsRefusedAsBefore) {
    const Server server(CatalogFiles::StarterFolder());
    // Each request opens with a valid id, so one bad entry is enough to refuse the whole. The
    // second id is one byte past the longest that the test above has answered.
    const std::vector<std::pair<Known, std::string>> refused{
        {{{"fine", 0}, {" ", 0}}, "Argument can't be null or empty string."},
        {{{"fine", 0}, {std::string(RequestLimits::MaxTextSize + 1, 'z'), 0}}, "A catalog part id is over 256 bytes."},
    };
    for (const auto& [known, message] : refused) {
        Dto::ServerToClient answer;
        Serializer::ParseInto(answer,
                              server.Session.Answer(Gateway::EncodeRequest(RequestId("parts"), Asking(known), false)));
        const auto& error = answer.response_uncompressed().response().error();
        EXPECT_EQ(error.code(), Gateway::ErrorCodes::InvalidRequest) << message;
        // The text is searched for, not compared whole, so the message may say more around it.
        EXPECT_NE(error.message().find(message), std::string::npos) << error.message();
    }
}

}  // namespace
}  // namespace Korvath::Server
