#include "resources/net/remote_file_loader.h"

#include <algorithm>
#include <filesystem>

#include <fmt/core.h>

#include "common/invoke_safe.h"
#include "common/uri.h"
#include "platform/clock.h"

namespace Korvath::Resources {

void RemoteFileLoader::LoadFile(const std::string& url, const std::string& path, OnProgress progress,
                                OnResponse response) {
    if (const auto uri = Common::Uri::TryParse(url); !uri || (uri->Scheme != "http" && uri->Scheme != "https")) {
        return response(
            std::make_exception_ptr(Common::UriFormatException(fmt::format("Invalid http(s) URI format: '{}'", url))));
    }
    {
        const std::lock_guard lock(_mutex);
        _queue.push_back(std::make_shared<DownloadFileRequest>(DownloadFileRequest{.Uri = url,
                                                                                   .LocalPath = path,
                                                                                   .Progress = std::move(progress),
                                                                                   .Response = std::move(response),
                                                                                   .AttemptsLeft = _maxAttempts}));
    }
    LoadNextRequest();
}

void RemoteFileLoader::InitializeWebClient(DownloadFileRequest& request) {
    const auto client = std::make_shared<ExtendedWebClient>(_transport);
    client->Timeout = _connectionTimeout;
    request.Client = client;
    request.DownloadAction = [&request] { request.Client->DownloadFileAsync(request.Uri, request.LocalTempPath()); };
}

int RemoteFileLoader::GetStatusCode(const WebClient& client) const {
    const auto* extended = dynamic_cast<const ExtendedWebClient*>(&client);
    return extended ? extended->GetLastStatusCode() : 200;
}

void RemoteFileLoader::LoadNextRequest() {
    std::unique_lock lock(_mutex);
    if (_queue.empty() || std::ssize(_activeRequests) >= _maxRequestsCount) {
        return;
    }
    const auto owned = _activeRequests.emplace_back(std::move(_queue.front()));
    _queue.pop_front();
    lock.unlock();

    // The request owns its client, and is itself held until that client has ended.
    auto& request = *owned;
    InitializeWebClient(request);
    const auto onProgress = [&request](const DownloadProgress& progress) {
        if (const auto [received, total] = progress; total > 0) {
            request.BytesLeft = total - received;
            Common::InvokeSafe(request.Progress, static_cast<float>(received) / static_cast<float>(total));
        }
    };
    const auto onCompleted = [this, &request](const TransferResult& result) { OnDownloadComplete(request, result); };
    request.Client->DownloadProgressChanged.Subscribe(onProgress).Detach();
    request.Client->Completed.Subscribe(onCompleted).Detach();

    if (const auto error = DownloadFile(request)) {
        Finish(request, error);
    }
}

std::exception_ptr RemoteFileLoader::DownloadFile(DownloadFileRequest& request) {
    --request.AttemptsLeft;
    request.BytesLeft = 0;
    request.DownloadTimeStopwatch.Restart();
    try {
        request.DownloadAction();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

void RemoteFileLoader::OnDownloadComplete(DownloadFileRequest& request, const TransferResult& result) {
    if (request.Client->Response()) {
        Common::InvokeSafe(
            DownloadComplete,
            DownloadResult{request.Uri, request.LocalPath, std::filesystem::path(request.LocalPath).stem(),
                           GetStatusCode(*request.Client), request.DownloadTimeStopwatch.ElapsedMilliseconds(),
                           result.Error});
    }
    if (result.Error || result.IsCancelled || request.BytesLeft != 0) {
        const auto reason = result.IsCancelled ? "The download was cancelled" : "The download ended early";
        return OnDownloadFailed(request, result.Error ? result.Error : std::make_exception_ptr(WebException(reason)));
    }
    std::error_code error;
    std::filesystem::rename(request.LocalTempPath(), request.LocalPath, error);
    if (error) {
        request.AttemptsLeft = 0;
        return OnDownloadFailed(request, std::make_exception_ptr(IOException(fmt::format(
                                             "Cannot replace '{}': {}", request.LocalPath, error.message()))));
    }
    Finish(request, nullptr);
}

void RemoteFileLoader::OnDownloadFailed(DownloadFileRequest& request, const std::exception_ptr& error) {
    if (ErrorAs<IOException>(error)) {
        request.AttemptsLeft = 0;
        if (auto& limit = ExtendedWebClient::ConnectionsLimit; limit < std::numeric_limits<int>::max()) {
            ++limit;
        }
    }
    if (const auto finalError = request.AttemptsLeft > 0 ? DownloadFile(request) : error) {
        Finish(request, finalError);
    }
}

void RemoteFileLoader::Finish(DownloadFileRequest& request, const std::exception_ptr& error) {
    std::error_code ignored;
    std::filesystem::remove(request.LocalTempPath(), ignored);

    const auto finished = RemoveActiveRequest(request);
    LoadNextRequest();
    Common::InvokeSafe(request.Response, SimpleResponse(error));
}

RemoteFileLoader::RequestPtr RemoteFileLoader::RemoveActiveRequest(DownloadFileRequest& request) {
    std::unique_lock lock(_mutex);
    const auto active = std::ranges::find(_activeRequests, &request, &RequestPtr::get);
    auto removed = std::move(*active);
    _activeRequests.erase(active);
    lock.unlock();
    UnsubscribeWebClient(request);
    return removed;
}

void RemoteFileLoader::UnsubscribeWebClient(DownloadFileRequest& request) {
    request.Client->DownloadProgressChanged.Clear();
    request.Client->Completed.Clear();
}

}  // namespace Korvath::Resources
