#include <gmock/gmock.h>

#include "platform/files.h"
#include "resources/net/net_client_download.h"
#include "resources/net/support/http_server.h"
#include "resources/support/answers.h"
#include "support/temp_folder.h"

namespace Korvath::Resources {
namespace {

using testing::HasSubstr;
using Testing::HttpServer;

class Downloads : public testing::Test {
protected:
    Downloads() {
        for (int i = 0; Content.size() < 1000; ++i) {
            Content += std::to_string(i);
        }
    }

    /// The message of the error, or an empty text.
    static std::string Fetch(IFileLoader& loader, const std::string& url, const std::string& path) {
        const Testing::Answers<> answers;
        loader.LoadFile(url, path, nullptr, answers.Callback());
        return answers.Wait().Success() ? "" : MessageOf(answers.Wait().Error());
    }

    static std::string Send(const std::shared_ptr<NetClient>& client) {
        const Testing::Answers<TransferResult> results;
        const auto listening = client->Completed.Subscribe(results.Callback());
        client->SendData();
        const auto result = results.Wait();
        return result.Error ? MessageOf(result.Error) : std::string(AsText(result.Data));
    }

    [[nodiscard]] auto FileCount() const {
        return std::distance(std::filesystem::directory_iterator(Folder.Path()), {});
    }

    std::string Content;
    Testing::TempFolder Folder;
    const std::string Target = Folder / "English.bytes";
    RemoteFileLoader Loader{1, 5, 30'000};
    HttpTransport Transport;
};

TEST_F(Downloads, FollowRedirectsAndNeedNoKnownLength) {
    const HttpServer server([&](const auto& request) -> HttpServer::Reply {
        if (request.Path == "/file") {
            return {.Status = 302, .Location = "/moved"};
        }
        return {.Body = Content, .HidesLength = true};
    });
    const Testing::Answers<DownloadResult> attempts;
    const auto listening = Loader.DownloadComplete.Subscribe(attempts.Callback());
    Files::Replace(Target, "old");

    EXPECT_EQ(Fetch(Loader, server.Url(), Target), "");
    EXPECT_EQ(Files::Read(Target), Content);
    EXPECT_EQ(attempts.Wait().Key, "English");
}

TEST_F(Downloads, RetriesEndInOneErrorAndLeaveTheOldFile) {
    Files::Replace(Target, "old");
    const HttpServer::Reply failures[] = {{.Body = "sorry", .Status = 503},
                                          {.Body = Content, .CutAfter = 300},
                                          {.Status = 302, .Location = "file://" + Target}};
    for (const auto& reply : failures) {
        const HttpServer server([&](const auto&) { return reply; });
        EXPECT_NE(Fetch(Loader, server.Url(), Target), "");
        EXPECT_EQ(server.Requests().size(), 5u);
        EXPECT_EQ(Files::Read(Target), "old");
        EXPECT_EQ(FileCount(), 1);
    }
}

TEST_F(Downloads, WhatCannotBeginIsAnsweredAndFreesItsSlot) {
    const HttpServer server([&](const auto&) { return HttpServer::Reply{.Body = Content}; });
    Files::Replace(Folder / "file", "");

    EXPECT_EQ(Fetch(Loader, "ftp://host/a", Target), "Invalid http(s) URI format: 'ftp://host/a'");
    EXPECT_THAT(Fetch(Loader, server.Url(), Folder / "file/below"), HasSubstr("Cannot make the folder"));
    EXPECT_EQ(Fetch(Loader, server.Url(), Target), "");
}

TEST_F(Downloads, WaitingDownloadsStartOneByOneAsEachEndsWhetherItFailedOrNot) {
    const HttpServer server([&](const auto& request) {
        return request.Path == "/missing" ? HttpServer::Reply{.Status = 404} : HttpServer::Reply{.Body = Content};
    });
    const Testing::Answers<> answers;
    for (const auto* name : {"a", "b", "c"}) {
        const auto url = server.Url(std::string(name) == "b" ? "/missing" : "/file");
        Loader.LoadFile(url, Folder / name, nullptr, answers.Callback());
    }

    answers.Wait(2);
    const auto all = answers.All();
    EXPECT_EQ(std::ranges::count_if(all, [](const auto& answer) { return answer.Success(); }), 2);
    EXPECT_EQ(Files::Read(Folder / "a"), Content);
    EXPECT_EQ(Files::Read(Folder / "c"), Content);
    EXPECT_FALSE(std::filesystem::exists(Folder / "b"));
}

TEST_F(Downloads, ATargetThatCannotBeReplacedEndsTheAttemptsAndAllowsAnotherConnection) {
    const HttpServer server([&](const auto&) { return HttpServer::Reply{.Body = Content}; });
    Files::Replace(Folder / "English.bytes/inside", "");
    const int limit = ExtendedWebClient::ConnectionsLimit;

    EXPECT_THAT(Fetch(Loader, server.Url(), Target), HasSubstr("Cannot replace"));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(ExtendedWebClient::ConnectionsLimit, limit + 1);
    EXPECT_FALSE(std::filesystem::exists(Target + ".tmp"));
    ExtendedWebClient::ConnectionsLimit = limit;
}

TEST_F(Downloads, ACancelledDownloadIsAFailure) {
    struct Cancelling final : RemoteFileLoader {
        Cancelling() : RemoteFileLoader(1, 2, 30'000) {}
        ~Cancelling() override { Stop(); }

        void InitializeWebClient(DownloadFileRequest& request) override {
            RemoteFileLoader::InitializeWebClient(request);
            request.DownloadAction = [&request, start = request.DownloadAction] {
                start();
                request.Client->CancelAsync();
            };
        }
    } loader;
    const HttpServer server([&](const auto&) { return HttpServer::Reply{.Body = Content, .Repeats = 100'000}; });

    EXPECT_NE(Fetch(loader, server.Url(), Target), "");
    EXPECT_EQ(FileCount(), 0);
}

TEST_F(Downloads, AnUntrustedCertificateFails) {
    const HttpServer server([&](const auto&) { return HttpServer::Reply{.Body = Content}; }, true);
    RemoteFileLoader once(1, 1, 30'000);
    EXPECT_THAT(Fetch(once, server.Url(), Target), HasSubstr("certificate"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Downloads, ResumeToIdenticalBytesAlsoWhenTheServerIgnoresRanges) {
    for (const bool ignoresRange : {false, true}) {
        bool isFirst = true;
        const HttpServer server([&](const auto&) -> HttpServer::Reply {
            const auto cut = std::exchange(isFirst, false) ? 300 : std::string::npos;
            return {.Body = Content, .CutAfter = cut, .IgnoresRange = ignoresRange};
        });
        NetClientRemoteFileLoader loader;

        EXPECT_EQ(Fetch(loader, server.Url(), Target), "");
        EXPECT_EQ(server.Requests().at(1).Range, "bytes=300-");
        EXPECT_EQ(Files::Read(Target), Content);
        EXPECT_EQ(FileCount(), 1);
    }
}

TEST_F(Downloads, AStoredListReachesNeitherPastAGapNorToOtherFiles) {
    const HttpServer server([&](const auto&) { return HttpServer::Reply{.Body = Content}; });
    const std::string precious = Folder / "precious";
    Files::Replace(precious, "mine");
    Files::Replace(NetConfig::PartPath(Target, 0), Content.substr(0, 100));
    Files::Replace(NetConfig::PartPath(Target, 2), "after the gap");
    NetConfig{.Parts = {NetConfig::PartPath(Target, 0), precious, NetConfig::PartPath(Target, 2)}, .Url = server.Url()}
        .Save(Target + "_config.xml");

    EXPECT_EQ(Send(std::make_shared<NetClientDownload>(Transport, server.Url(), Target)), "");
    EXPECT_EQ(Files::Read(Target), Content);
    EXPECT_EQ(Files::Read(precious), "mine");
    EXPECT_EQ(FileCount(), 2);
}

TEST_F(Downloads, AClientPostsAndChecksDigests) {
    const HttpServer server([](const auto& request) { return HttpServer::Reply{.Body = "got " + request.Body}; });

    EXPECT_EQ(Send(std::make_shared<NetClient>(Transport, server.Url(), ToBytes("data"))), "got data");
    EXPECT_EQ(
        Send(std::make_shared<NetClientDownload>(Transport, server.Url(), Target, std::nullopt, HttpHeaders(), "00")),
        "Wrong MD5 checksum");
    EXPECT_EQ(NetUri("http://host/files/table.json?v=3").FileFullName(), "table.json");
}

TEST_F(Downloads, DataBeforeAnyStatusFailsTheRequest) {
    struct Probe final : WebClient {
        using WebClient::WebClient;
        IHttpReceiver& Receiver() { return *this; }
    };
    const auto client = std::make_shared<Probe>(Transport);
    const Testing::Answers<TransferResult> results;
    const auto listening = client->Completed.Subscribe(results.Callback());

    std::exception_ptr error;
    try {
        client->Receiver().OnData(AsBytes(std::string_view("stray")));
    } catch (const WebException&) {
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    client->Receiver().OnFinished(error);
    EXPECT_EQ(MessageOf(results.Wait().Error), "The server sent data before any status");
    EXPECT_TRUE(results.Wait().Data.empty());
}

}  // namespace
}  // namespace Korvath::Resources
