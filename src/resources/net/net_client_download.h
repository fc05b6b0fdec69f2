#pragma once

#include "resources/net/net_client.h"
#include "resources/net/remote_file_loader.h"

namespace Korvath::Resources {

/// The list of a download's parts, kept beside its target as XML.
struct NetConfig {
    std::vector<std::string> Parts;
    std::string Url;
    std::string Path;
    /// The length that the server last announced.
    std::int64_t Total = 0;

    /// Nothing for a text that is no such list.
    [[nodiscard]] static std::optional<NetConfig> DeserializeXML(const std::string& text);
    void Save(const std::string& path) const;

    /// The file of a target's part. Only such files are ever joined or deleted, whatever a stored list says.
    [[nodiscard]] static std::string PartPath(const std::string& target, std::size_t number);

    /// Keeps the parts up to the first that is missing or is not one of `Path`.
    void InitParts();
    void AddPart(std::string path) { Parts.push_back(std::move(path)); }
    [[nodiscard]] std::int64_t GetSize() const;
    [[nodiscard]] bool ValidateUrl(const std::string& url) const { return Url == url; }
};

/// Downloads a file in parts that survive an interruption: every `SendData` goes on where the last one stopped.
class NetClientDownload : public NetClient {
public:
    /// `checkSum` is the expected MD5 text, or empty.
    NetClientDownload(HttpTransport& transport, const std::string& url, std::string filePath,
                      std::optional<Bytes> postData = {}, HttpHeaders headers = {}, std::string checkSum = {},
                      int chunkSize = 8192);

    void SendData() override;

protected:
    [[nodiscard]] WebRequest GetWebRequest(const std::string& url) const override;
    const WebResponse& GetWebResponse(const WebResponse& response) override;
    void OnProgressChanged(const DownloadProgress& progress) override;
    void OnCompleted(TransferResult result) override;

private:
    [[nodiscard]] std::string ConfigPath() const { return _filePath + "_config.xml"; }
    void LoadConfig();
    void DeleteParts(std::size_t first, std::size_t end) const;
    void DeleteAllParts();
    void JoinParts();

    const std::string _filePath;
    const std::string _checkSum;
    const int _chunkSize;
    NetConfig _config;
    std::int64_t _rangeStart = 0;
    bool _mustStartAgain = false;
};

/// The resuming client of a file loader, which tells how its latest attempt ended.
class ExNetClientDownload final : public NetClientDownload {
public:
    using NetClientDownload::NetClientDownload;

    using NetClientDownload::Result;
};

/// A file loader whose retries resume.
class NetClientRemoteFileLoader final : public RemoteFileLoader {
public:
    NetClientRemoteFileLoader() : RemoteFileLoader(10, 5, 10'000) {}
    ~NetClientRemoteFileLoader() override { Stop(); }

private:
    void InitializeWebClient(DownloadFileRequest& request) override;
    [[nodiscard]] int GetStatusCode(const WebClient& client) const override { return client.Response()->StatusCode; }
};

}  // namespace Korvath::Resources
