#pragma once

#include <atomic>
#include <fstream>

#include "platform/event.h"
#include "resources/net/http_transport.h"

namespace Korvath::Resources {

struct DownloadProgress {
    std::int64_t BytesReceived = 0;
    /// -1 when unknown.
    std::int64_t TotalBytesToReceive = -1;
};

struct TransferResult {
    std::exception_ptr Error;
    bool IsCancelled = false;
    /// Unless it went into a file.
    Bytes Data;
};

/// Makes one request at a time. It is shared, since the request in flight owns it; its events are raised on the
/// transport's thread. The transport must outlive it or be stopped.
class WebClient : public std::enable_shared_from_this<WebClient>, protected IHttpReceiver {
public:
    explicit WebClient(HttpTransport& transport) : _transport(transport) {}

    HttpHeaders Headers;
    std::string Proxy;
    std::string Credentials;

    Event<const DownloadProgress&> DownloadProgressChanged;
    Event<const TransferResult&> Completed;

    /// Throws `IOException` when the file cannot be made.
    void DownloadFileAsync(const std::string& url, const std::string& path);
    void DownloadDataAsync(const std::string& url);
    void UploadDataAsync(const std::string& url, const std::string& method, Bytes data);
    void CancelAsync() { _isCancelled = true; }

    // Of the latest request.
    [[nodiscard]] const std::optional<WebRequest>& Request() const { return _request; }
    [[nodiscard]] const std::optional<WebResponse>& Response() const { return _response; }

protected:
    [[nodiscard]] virtual WebRequest GetWebRequest(const std::string& url) const;
    virtual void OnProgressChanged(const DownloadProgress& progress);
    virtual void OnCompleted(TransferResult result);

    void OnResponse(const WebResponse& response) override;

private:
    void Start(WebRequest request);
    void OnData(ByteView block) override;
    void OnFinished(std::exception_ptr error) override;
    [[nodiscard]] bool IsCancelled() const override { return _isCancelled; }

    HttpTransport& _transport;
    std::optional<WebRequest> _request;
    std::optional<WebResponse> _response;
    std::optional<std::ofstream> _file;
    Bytes _data;
    std::int64_t _receivedCount = 0;
    std::atomic<bool> _isCancelled = false;
};

/// A web client with a time-out, a user agent and pre-authentication.
class ExWebClient : public WebClient {
public:
    ExWebClient(HttpTransport& transport, bool preAuthenticate, std::string userAgent)
        : WebClient(transport), PreAuthenticate(preAuthenticate), UserAgent(std::move(userAgent)) {}

    bool PreAuthenticate;
    std::string UserAgent;
    /// In milliseconds; 0 for the default.
    int Timeout = 0;

protected:
    [[nodiscard]] WebRequest GetWebRequest(const std::string& url) const override;
};

/// The client of the remote file loader.
class ExtendedWebClient final : public ExWebClient {
public:
    explicit ExtendedWebClient(HttpTransport& transport) : ExWebClient(transport, false, {}) {}

    /// For each host, in the whole process.
    static inline std::atomic<int> ConnectionsLimit = 2;

    [[nodiscard]] int GetLastStatusCode() const;

protected:
    [[nodiscard]] WebRequest GetWebRequest(const std::string& url) const override;
};

}  // namespace Korvath::Resources
