#pragma once

#include <deque>

#include "platform/clock.h"
#include "resources/content_sources.h"
#include "resources/net/web_client.h"

namespace Korvath::Resources {

/// One finished attempt.
struct DownloadResult {
    std::string Uri;
    std::string LocalPath;
    /// The file's name without its extension.
    std::string Key;
    int StatusCode;
    /// In milliseconds.
    std::int64_t Duration;
    std::exception_ptr Error;
};

/// Downloads files over HTTP(S), a limited number at a time and in the order asked for, with retries. The target is
/// replaced only by a whole file. Any thread may use it; destroying it drops the downloads unanswered.
class RemoteFileLoader : public IFileLoader {
public:
    /// The time-out is in milliseconds.
    RemoteFileLoader(int maxRequestsCount, int maxAttempts, int connectionTimeout)
        : _maxRequestsCount(maxRequestsCount), _maxAttempts(maxAttempts), _connectionTimeout(connectionTimeout) {}
    ~RemoteFileLoader() override { Stop(); }

    /// Raised for every attempt that the server answered.
    Event<const DownloadResult&> DownloadComplete;

    void LoadFile(const std::string& url, const std::string& path, OnProgress progress, OnResponse response) override;

protected:
    struct DownloadFileRequest {
        std::string Uri;
        std::string LocalPath;
        OnProgress Progress;
        OnResponse Response;
        int AttemptsLeft = 0;
        std::int64_t BytesLeft = 0;
        /// Measures the current attempt.
        Stopwatch DownloadTimeStopwatch;
        std::shared_ptr<WebClient> Client;
        std::function<void()> DownloadAction;

        [[nodiscard]] std::string LocalTempPath() const { return LocalPath + ".tmp"; }
    };

    /// Gives the request its client, and the action that makes one attempt into `LocalTempPath`.
    virtual void InitializeWebClient(DownloadFileRequest& request);
    /// Detaches the loader from the request's client, which goes with the request.
    virtual void UnsubscribeWebClient(DownloadFileRequest& request);
    /// Tries again while attempts are left, else answers the failure.
    virtual void OnDownloadFailed(DownloadFileRequest& request, const std::exception_ptr& error);
    /// Reports the attempt, then puts the file in place or counts the attempt as failed.
    virtual void OnDownloadComplete(DownloadFileRequest& request, const TransferResult& result);
    [[nodiscard]] virtual int GetStatusCode(const WebClient& client) const;

    [[nodiscard]] HttpTransport& Transport() { return _transport; }
    [[nodiscard]] int ConnectionTimeout() const { return _connectionTimeout; }
    /// A derived destructor calls it first, since the transport's thread calls the virtual functions.
    void Stop() { _transport.Stop(); }

private:
    using RequestPtr = std::shared_ptr<DownloadFileRequest>;

    /// Starts the next waiting download, if a place is free. One call starts one at most.
    void LoadNextRequest();
    /// The failure, if the attempt could not even begin.
    [[nodiscard]] std::exception_ptr DownloadFile(DownloadFileRequest& request);
    void Finish(DownloadFileRequest& request, const std::exception_ptr& error);
    /// Takes it out of the active ones, and so frees its slot. The caller holds it until its client has ended.
    [[nodiscard]] RequestPtr RemoveActiveRequest(DownloadFileRequest& request);

    const int _maxRequestsCount;
    const int _maxAttempts;
    const int _connectionTimeout;

    std::mutex _mutex;
    std::deque<RequestPtr> _queue;
    std::vector<RequestPtr> _activeRequests;
    HttpTransport _transport;
};

}  // namespace Korvath::Resources
