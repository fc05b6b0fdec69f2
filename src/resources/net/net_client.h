#pragma once

#include "common/uri.h"
#include "resources/net/web_client.h"

namespace Korvath::Resources {

struct NetRequestData {
    std::string Url;
    std::string Method;
    HttpHeaders Headers;
    std::optional<Bytes> PostData;

    [[nodiscard]] static NetRequestData Get(std::string url, HttpHeaders headers = {});
    /// A "GET" when there is no data.
    [[nodiscard]] static NetRequestData Post(std::string url, std::optional<Bytes> postData, HttpHeaders headers = {});
};

/// A URL that knows the name of its file.
struct NetUri : Common::Uri {
    explicit NetUri(std::string_view text) : Uri(Parse(text)) {}

    /// Without its extension.
    [[nodiscard]] std::string FileName() const;
    [[nodiscard]] std::string FileFullName() const;
    [[nodiscard]] std::string FileExtension() const;
    [[nodiscard]] std::string ToString() const { return "NetUri [" + Text + "]"; }
};

/// A web client for one request, which can be sent again.
class NetClient : public WebClient {
public:
    NetClient(HttpTransport& transport, const std::string& url, std::optional<Bytes> postData = {},
              HttpHeaders headers = {});

    /// In milliseconds.
    int Timeout = 5000;
    const NetRequestData RequestData;

    Event<NetClient&> OnSuccessful;
    Event<NetClient&> OnError;
    Event<NetClient&> OnProgress;

    virtual void SendData();

    [[nodiscard]] const std::string& Url() const { return _uri.Text; }
    [[nodiscard]] const std::string& Method() const { return RequestData.Method; }
    /// In per cent.
    [[nodiscard]] int Progress() const;

protected:
    /// How the latest request ended.
    [[nodiscard]] const TransferResult& Result() const { return _result; }
    [[nodiscard]] WebRequest GetWebRequest(const std::string& url) const override;
    /// The server's answer to the latest request, kept as `Response`. Throwing refuses it and fails the request.
    virtual const WebResponse& GetWebResponse(const WebResponse& response);
    void OnProgressChanged(const DownloadProgress& progress) override;
    void OnCompleted(TransferResult result) override;

private:
    void OnResponse(const WebResponse& response) final { GetWebResponse(response); }

    NetUri _uri;
    DownloadProgress _progress;
    TransferResult _result;
};

}  // namespace Korvath::Resources
