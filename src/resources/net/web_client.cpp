#include "resources/net/web_client.h"

#include "common/file_tools.h"
#include "common/invoke_safe.h"
#include "platform/text.h"

namespace Korvath::Resources {
namespace {

constexpr const char* DesktopUserAgent = "Mozilla/5.0 (X11; Linux x86_64)";

template <typename Action>
void WriteFile(Action action) {
    try {
        action();
    } catch (const std::ios::failure&) {
        throw IOException("Cannot write the downloaded file.", std::current_exception());
    }
}

}  // namespace

void WebClient::DownloadFileAsync(const std::string& url, const std::string& path) {
    _file = Common::FileTools::CreateStreamWriter(path);
    Start(GetWebRequest(url));
}

void WebClient::DownloadDataAsync(const std::string& url) {
    Start(GetWebRequest(url));
}

void WebClient::UploadDataAsync(const std::string& url, const std::string& method, Bytes data) {
    auto request = GetWebRequest(url);
    request.Method = method;
    request.Body = std::move(data);
    Start(std::move(request));
}

WebRequest WebClient::GetWebRequest(const std::string& url) const {
    WebRequest request{.Url = url, .Proxy = Proxy, .Credentials = Credentials};
    for (const auto& [name, value] : Headers) {
        // The user agent is a setting of its own.
        if (!Text::EqualsIgnoreCase(name, "User-Agent") && !value.empty()) {
            request.Headers.Set(name, value);
        }
    }
    return request;
}

void WebClient::OnProgressChanged(const DownloadProgress& progress) {
    Common::InvokeSafe(DownloadProgressChanged, progress);
}

void WebClient::OnCompleted(TransferResult result) {
    Common::InvokeSafe(Completed, result);
}

void WebClient::OnResponse(const WebResponse& response) {
    _response = response;
}

void WebClient::Start(WebRequest request) {
    _request = request;
    _response.reset();
    _receivedCount = 0;
    _isCancelled = false;
    _transport.Start(std::move(request), {shared_from_this(), static_cast<IHttpReceiver*>(this)});
}

void WebClient::OnData(ByteView block) {
    if (!_response) {
        throw WebException("The server sent data before any status");
    }
    if (_file) {
        WriteFile([&] { *_file << AsText(block); });
    } else {
        _data.insert(_data.end(), block.begin(), block.end());
    }
    _receivedCount += std::ssize(block);
    OnProgressChanged({_receivedCount, _response->ContentLength});
}

void WebClient::OnFinished(std::exception_ptr error) {
    try {
        if (auto file = std::exchange(_file, std::nullopt)) {
            WriteFile([&] { file->close(); });
        }
    } catch (const IOException&) {
        error = error ? error : std::current_exception();
    }
    const bool isCancelled = error && _isCancelled;
    OnCompleted({std::move(error), isCancelled, std::exchange(_data, {})});
}

WebRequest ExWebClient::GetWebRequest(const std::string& url) const {
    auto request = WebClient::GetWebRequest(url);
    request.Timeout = Timeout > 0 ? Timeout : request.Timeout;
    request.PreAuthenticate = PreAuthenticate;
    request.UserAgent = UserAgent.empty() && !Headers.empty() ? DesktopUserAgent : UserAgent;
    return request;
}

int ExtendedWebClient::GetLastStatusCode() const {
    if (!Response()) {
        throw InvalidOperationException("Unable to retrieve the status code, maybe you haven't made a request yet.");
    }
    return Response()->StatusCode;
}

WebRequest ExtendedWebClient::GetWebRequest(const std::string& url) const {
    auto request = ExWebClient::GetWebRequest(url);
    request.ConnectionLimit = ConnectionsLimit;
    return request;
}

}  // namespace Korvath::Resources
