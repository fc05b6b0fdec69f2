#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/ordered_map.h"

namespace Korvath::Resources {

/// The network or the server failed. Trouble with the local file is an `IOException` instead.
KORVATH_EXCEPTION(WebException, Exception);

using HttpHeaders = OrderedMap<std::string, std::string>;

struct WebRequest {
    std::string Url;
    std::string Method = "GET";
    HttpHeaders Headers;
    std::optional<Bytes> Body;
    std::string UserAgent;
    std::string Proxy;
    /// "user:password"
    std::string Credentials;
    /// Sends the credentials without waiting to be asked.
    bool PreAuthenticate = false;
    /// In milliseconds, for connecting and for a silence of the server.
    int Timeout = 100'000;
    /// It waits while its host has this many requests running.
    int ConnectionLimit = 2;
    /// Asks for the content from this byte on.
    std::int64_t RangeStart = 0;
};

struct WebResponse {
    int StatusCode = 0;
    /// -1 when the server does not say.
    std::int64_t ContentLength = -1;
    /// Where the body begins within the whole content; 0 unless the server answers with a range.
    std::int64_t RangeStart = 0;
};

/// The receiving end of one request, called on the transport's thread.
class IHttpReceiver {
public:
    virtual ~IHttpReceiver() = default;

    /// Once, before any data, if the server answered at all. Throwing here or in `OnData` fails the request.
    virtual void OnResponse(const WebResponse& response) = 0;
    virtual void OnData(ByteView block) = 0;
    /// A null error is a success.
    virtual void OnFinished(std::exception_ptr error) = 0;
    [[nodiscard]] virtual bool IsCancelled() const = 0;
};

/// Runs HTTP and HTTPS requests on one thread. It verifies certificates, follows redirects to HTTP(S) only, and takes a
/// status of 400 and above for a failure.
class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();

    /// Any thread. The receiver is held until it has been told the end.
    void Start(WebRequest request, std::shared_ptr<IHttpReceiver> receiver);
    /// Joins the thread and drops the requests unanswered, for good. Not from a receiver.
    void Stop();

private:
    class Worker;

    std::unique_ptr<Worker> _worker;
};

}  // namespace Korvath::Resources
