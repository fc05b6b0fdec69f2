/*
 * Binds a web client to one prepared request and turns its callbacks into events. `SendData`
 * starts the download, `GetWebRequest` fills in the method, body and limits, and progress and the
 * final result are stored before listeners hear of them.
 */
#include "resources/net/net_client.h"

#include <filesystem>

#include "common/invoke_safe.h"

namespace Korvath::Resources {

NetRequestData NetRequestData::Get(std::string url, HttpHeaders headers) {
    return {std::move(url), "GET", std::move(headers), std::nullopt};
}

NetRequestData NetRequestData::Post(std::string url, std::optional<Bytes> postData, HttpHeaders headers) {
    return {std::move(url), postData ? "POST" : "GET", std::move(headers), std::move(postData)};
}

std::string NetUri::FileName() const {
    return std::filesystem::path(Text).stem();
}

std::string NetUri::FileFullName() const {
    return std::filesystem::path(LocalPath()).filename();
}

std::string NetUri::FileExtension() const {
    return std::filesystem::path(LocalPath()).extension();
}

NetClient::NetClient(HttpTransport& transport, const std::string& url, std::optional<Bytes> postData,
                     HttpHeaders headers)
    : WebClient(transport), RequestData(NetRequestData::Post(url, std::move(postData), std::move(headers))), _uri(url) {
    Headers = RequestData.Headers;
}

void NetClient::SendData() {
    DownloadDataAsync(Url());
}

int NetClient::Progress() const {
    const auto [received, total] = _progress;
    // Multiplied before dividing, or whole numbers would give 0 until the end: 300 of 1200 gives
    // 30000 / 1200 = 25. An unknown total counts as 0.
    return total > 0 ? static_cast<int>(received * 100 / total) : 0;
}

WebRequest NetClient::GetWebRequest(const std::string& url) const {
    auto request = WebClient::GetWebRequest(url);
    request.Method = Method();
    request.Body = RequestData.PostData;
    request.Timeout = Timeout;
    request.ConnectionLimit = 20;
    return request;
}

const WebResponse& NetClient::GetWebResponse(const WebResponse& response) {
    // The base call comes first, since it stores the answer that `Response` then points to.
    WebClient::OnResponse(response);
    return *Response();
}

void NetClient::OnProgressChanged(const DownloadProgress& progress) {
    WebClient::OnProgressChanged(progress);
    _progress = progress;
    Common::InvokeSafe(OnProgress, *this);
}

void NetClient::OnCompleted(TransferResult result) {
    // Stored first so that handlers can read it. One of the two events is raised, and the base
    // hears of the end after the listeners.
    _result = result;
    Common::InvokeSafe(result.Error ? OnError : OnSuccessful, *this);
    WebClient::OnCompleted(std::move(result));
}

}  // namespace Korvath::Resources
