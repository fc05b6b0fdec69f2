#include <future>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <gmock/gmock.h>

#include "game_model/commands/commands.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/local_server.h"
#include "host/server/network/frame_server.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;

/// A client that sends any bytes.
class RawClient {
public:
    RawClient(int port, const Bytes& bytes) {
        _socket.connect({asio::ip::address_v4::loopback(), static_cast<asio::ip::port_type>(port)});
        asio::write(_socket, asio::buffer(bytes));
    }

    /// Empty once the server has hung up.
    Bytes Read(std::size_t size) {
        Bytes bytes(size);
        asio::error_code error;
        bytes.resize(asio::read(_socket, asio::buffer(bytes), error));
        return bytes;
    }

    /// The next bytes that are no keep-alive, in fours. Gives up on a server that sends nothing else.
    Bytes ReadPastKeepAlives() {
        auto bytes = Read(4);
        for (int skipped = 0; Gateway::KeepAlive::Is(bytes) && skipped < 30; ++skipped) {
            bytes = Read(4);
        }
        return bytes;
    }

private:
    asio::io_context _context;
    asio::ip::tcp::socket _socket{_context};
};

TEST(FrameServerTest, KeepAlivesFlowDuringWorkAndAnswersKeepTheirOrder) {
    std::promise<void> release;
    const FrameServer server(0, [released = release.get_future().share()] {
        return [released](ByteView request) {
            released.wait();
            return Bytes(request.begin(), request.end());
        };
    });
    RawClient client(server.Port(), {0, 0, 0, 1, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 8});

    EXPECT_TRUE(Gateway::KeepAlive::Is(client.Read(4)));
    release.set_value();

    for (const std::uint8_t payload : {7, 8}) {
        ASSERT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(client.Read(1), Bytes{payload});
    }
}

TEST(FrameServerTest, OversizedOrBrokenFrameClosesOnlyItsConnection) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path()});
    Testing::TestClient bystander(server.Port());
    bystander.LogIn();

    const Bytes oversized{0, 0x1E, 0x84, 0x81};
    const Bytes negative{0x80, 0, 0, 0};
    const Bytes empty{0, 0, 0, 0};
    const Bytes garbage{0, 0, 0, 2, 0xFF, 0xFF};
    const Bytes badBlock{0, 0, 0, 7, 0x12, 5, 0x08, 9, 0x12, 1, 0xF0};
    for (const auto& frame : {oversized, negative, empty, garbage, badBlock}) {
        EXPECT_EQ(RawClient(server.Port(), frame).ReadPastKeepAlives(), Bytes()) << ToHex(frame);
    }
    EXPECT_EQ(bystander.OnServer().Version.Value(), 1);
}

TEST(PlayerStoreTest, SaveOverANewerPlayerIsRefusedAndCanBeRepeated) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto player = game.LogIn(PlayerId("p")).Player;
    PlayerState stale(PlayerId("p"));
    ASSERT_EQ(game.GetPlayer(stale).Version.Value(), 1);
    game.Execute(*player, TransactionId("first"), GameModel::ChangeNameCommand("A"));

    const auto rename = [&] { return game.Execute(stale, TransactionId("second"), GameModel::ChangeNameCommand("B")); };
    EXPECT_THROW(rename(), OptimisticLockException);
    EXPECT_EQ(rename().VersionAfterExecution.Value(), 3);
}

}  // namespace
}  // namespace Korvath::Server
