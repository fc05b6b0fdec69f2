#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Korvath::Testing {

/// A real HTTP server on loopback.
class HttpServer {
public:
    struct Request {
        std::string Path;
        std::string Range;
        std::string Body;
    };

    struct Reply {
        std::string Body;
        int Status = 200;
        std::string Location;
        /// How often the body is sent, one after another.
        std::size_t Repeats = 1;
        /// Hangs up after this many bytes.
        std::size_t CutAfter = std::string::npos;
        bool IgnoresRange = false;
        bool HidesLength = false;
    };

    /// The handler runs on the server's threads, one call at a time. A secure server's certificate is self-signed.
    explicit HttpServer(std::function<Reply(const Request&)> handler, bool isSecure = false);
    ~HttpServer();

    [[nodiscard]] std::string Url(const std::string& path = "/file") const;
    [[nodiscard]] std::vector<Request> Requests() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace Korvath::Testing
