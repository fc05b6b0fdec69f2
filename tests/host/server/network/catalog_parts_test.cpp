/*
 * Asks a logged-in session for catalog parts and checks which ones come back, against lists
 * written out by hand. Server::PartsFor sends what a client holds and unwraps the answer, packed
 * or not, and Answered reduces it to pairs of an id and whether the part was emptied. The cases
 * cover parts that are missing, stale, current, named twice or gone from the catalog. The other
 * tests check when an answer is packed and which requests are refused.
 */
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "gateway/protocol/conversions.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/network/client_session.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
namespace Dto = Gateway::Dto;
using Known = std::vector<std::pair<std::string, int>>;

// Repeated ids are passed on as they stand, in order, because the cases below depend on the last
// one named.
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

// Members are built in the order declared, which the constructor relies on: the folder first, then
// the game that takes its path, then the session opened on the game, through which the login is
// sent.
struct Server {
    explicit Server(const std::filesystem::path& catalogFolder)
        : Game(CatalogFiles::Load(catalogFolder), Folder.Path(), false) {
        Dto::Request login;
        login.mutable_auth();
        (void)Session.Answer(Gateway::EncodeRequest(RequestId("login"), login, false));
    }

    /// The parts answered to a client that holds `known`, and whether the frame was packed.
    std::pair<Dto::GetCatalogPartsResponse, bool> PartsFor(const Known& known) const {
        Dto::ServerToClient message;
        Serializer::ParseInto(message,
                              Session.Answer(Gateway::EncodeRequest(RequestId("parts"), Asking(known), false)));
        Dto::ResponseEnvelope envelope;
        // Both branches leave the same envelope behind, so callers read the parts alike and learn
        // of the packing only from the flag returned. The cast to void gives the two branches one
        // type.
        message.has_response_compressed() ? Gateway::Decompress(message.response_compressed(), envelope)
                                          : void(envelope = message.response_uncompressed());
        return {envelope.response().success().get_catalog_parts(), message.has_response_compressed()};
    }

    Testing::TempFolder Folder;
    GameService Game;
    FrameHandler Session = OpenClientSession(Game);
};

/// Each part answered: its id, and whether it was emptied.
std::vector<std::pair<std::string, bool>> Answered(const Dto::GetCatalogPartsResponse& answer, const Catalog& catalog) {
    // An emptied part is known by its bytes: they equal those of empty catalog data written by the
    // same serializer.
    const auto empty = std::string(AsText(Serializer::CatalogToBytes(CatalogData::Empty())));
    std::vector<std::pair<std::string, bool>> parts;
    for (const auto& part : answer.parts()) {
        // Checked here for each part in an answer, emptied ones included: it carries the version
        // of the catalog as a whole.
        EXPECT_EQ(part.version().value(), catalog.Version().Value()) << part.id().value();
        parts.emplace_back(part.id().value(), part.data().data() == empty);
    }
    return parts;
}

TEST(CatalogPartsTest, AClientGetsThePartsItLacksOrHoldsStaleAndThoseGoneEmptied) {
    const Server server(CatalogFiles::StarterFolder());
    const auto& catalog = server.Game.Catalog();
    const auto& parts = catalog.Parts();
    ASSERT_GE(parts.size(), 3);
    const int version = catalog.Version().Value();
    const auto idOf = [&](std::size_t i) { return parts[i].Id().Value(); };
    const auto versionOf = [&](std::size_t i) { return parts[i].Version().Value(); };
    /// The catalog's parts but those at these places, in order.
    const auto allBut = [&](std::set<std::size_t> skipped) {
        // False in each pair, as a part that the catalog has is expected with its data. The order
        // is the catalog's, and the comparison below depends on it.
        std::vector<std::pair<std::string, bool>> answered;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!skipped.contains(i)) {
                answered.emplace_back(idOf(i), false);
            }
        }
        return answered;
    };
    Known current;
    Known stale;
    std::set<std::size_t> every;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        current.emplace_back(idOf(i), versionOf(i));
        // One below the part's version is enough to be stale, as versions are compared for
        // equality in the cases below: -7 and `version + 1` do not count as current either.
        stale.emplace_back(idOf(i), versionOf(i) - 1);
        every.insert(i);
    }
    // Upper case changes the spelling but must not change the part: named so at its version, part
    // 2 is expected to be left out.
    auto upper = idOf(2);
    std::ranges::transform(upper, upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    // Part 0 is held at its version and so left out, and the emptied part follows the catalog's
    // own. "again" is named three times, last at 0, yet is expected once. "gone" is absent because
    // its last entry, unlike "Gone" at 0, is at the catalog's version.
    auto withAgain = allBut({0});
    withAgain.emplace_back("again", true);

    const struct {
        std::string What;
        Known Held;
        std::vector<std::pair<std::string, bool>> Answered;
    } cases[] = {
        {"nothing held", {}, allBut({})},
        {"every part at its version", current, allBut(every)},
        {"every part stale", stale, allBut({})},
        {"the last version named counts, whatever the case of the id",
         {{idOf(1), versionOf(1) - 1}, {idOf(0), versionOf(0)}, {upper, versionOf(2)}, {idOf(0), -7}},
         allBut({2})},
        {"parts the catalog lacks are emptied once, unless held at its version",
         {{"Gone", 0},
          {"kept", version},
          {idOf(0), versionOf(0)},
          {"gone", version},
          {"again", 3},
          {"AGAIN", version + 1},
          {"again", 0}},
         withAgain},
    };
    for (const auto& [what, held, answered] : cases) {
        // The vectors are compared whole, so a part too many, a repeat or another order fails the
        // case.
        EXPECT_EQ(Answered(server.PartsFor(held).first, catalog), answered) << what;
    }
}

TEST(CatalogPartsTest, AnAnswerPastTheFrameIsPacked) {
    const Testing::TempFolder folder;
    const auto catalog = folder / "catalog";
    std::filesystem::copy(CatalogFiles::StarterFolder(), catalog, std::filesystem::copy_options::recursive);
    // One text of 2,100,000 letters makes the part too large for an unpacked frame, while the
    // starter parts around it fit one together.
    Files::Replace(catalog / "big.json", R"({"settings":{"t":")" + std::string(2'100'000, 'x') + "\"}}");
    const Server server(catalog);
    const auto& parts = server.Game.Catalog().Parts();
    const auto [whole, isPacked] = server.PartsFor({});
    EXPECT_TRUE(isPacked);
    EXPECT_EQ(whole.parts_size(), static_cast<int>(parts.size()));
    // Holding "big" at the catalog's version leaves out just that part, so the count falls by one
    // and the answer goes unpacked.
    const auto [withoutBig, isAlsoPacked] = server.PartsFor({{"big", server.Game.Catalog().Version().Value()}});
    EXPECT_FALSE(isAlsoPacked);
    EXPECT_EQ(withoutBig.parts_size(), static_cast<int>(parts.size()) - 1);
}

TEST(CatalogPartsTest, ARequestPastTheBoundsIsRefused) {
    const Server server(CatalogFiles::StarterFolder());
    // A blank id and one a single byte over the limit, each after a valid entry: the request is
    // refused as a whole, not answered for the valid part.
    const std::vector<std::pair<Known, std::string>> refused{
        {{{"fine", 0}, {" ", 0}}, "Argument can't be null or empty string."},
        {{{"fine", 0}, {std::string(RequestLimits::MaxTextSize + 1, 'z'), 0}}, "A catalog part id is over 256 bytes."},
    };
    for (const auto& [known, message] : refused) {
        Dto::ServerToClient answer;
        Serializer::ParseInto(answer,
                              server.Session.Answer(Gateway::EncodeRequest(RequestId("parts"), Asking(known), false)));
        // Reading a field that is not set gives an empty message, so an answer of another kind
        // fails the checks below and does not crash the test.
        const auto& error = answer.response_uncompressed().response().error();
        EXPECT_EQ(error.code(), Gateway::ErrorCodes::InvalidRequest) << message;
        EXPECT_NE(error.message().find(message), std::string::npos) << error.message();
    }
}

}  // namespace
}  // namespace Korvath::Server
