/*
 * Downloads a file as numbered parts and keeps their list on disk, so that a later attempt can
 * resume. `SendData` restores the list, asks for the bytes after the parts it has and writes them
 * to a new part. `GetWebResponse` refuses an answer that does not continue there, and
 * `OnCompleted` then joins the parts, starts afresh or leaves them for the next attempt.
 */
#include "resources/net/net_client_download.h"

#include <sstream>

#include <fmt/core.h>
#include <pugixml.hpp>

#include "common/file_tools.h"
#include "platform/files.h"

namespace Korvath::Resources {
namespace {

namespace FileTools = Common::FileTools;

constexpr int RangeNotSatisfiable = 416;

}  // namespace

std::optional<NetConfig> NetConfig::DeserializeXML(const std::string& text) {
    pugi::xml_document document;
    // A text that does not parse and one with another root both end as a null node. Missing
    // children are no failure: they read as empty texts and a total of 0.
    const auto root = document.load_buffer(text.data(), text.size()) ? document.child("NetConfig") : pugi::xml_node();
    if (!root) {
        return std::nullopt;
    }
    NetConfig config{.Url = root.child_value("Url"),
                     .Path = root.child_value("Path"),
                     .Total = root.child("Total").text().as_llong()};
    for (const auto part : root.child("Parts").children("string")) {
        config.AddPart(part.child_value());
    }
    return config;
}

void NetConfig::Save(const std::string& path) const {
    pugi::xml_document document;
    auto root = document.append_child("NetConfig");
    auto parts = root.append_child("Parts");
    for (const auto& part : Parts) {
        parts.append_child("string").text() = part.c_str();
    }
    root.append_child("Url").text() = Url.c_str();
    root.append_child("Path").text() = Path.c_str();
    root.append_child("Total").text() = static_cast<long long>(Total);

    std::ostringstream text;
    document.save(text);
    Files::Replace(path, text.str());
}

std::string NetConfig::PartPath(const std::string& target, std::size_t number) {
    return fmt::format("{}_part_{}.tmp", target, number);
}

// Parts after a gap would not continue the bytes before it. With 0, 1 and 3 on disk and 2 missing,
// only 0 and 1 stay listed.
void NetConfig::InitParts() {
    std::size_t kept = 0;
    while (kept < Parts.size() && Parts[kept] == PartPath(Path, kept) && FileTools::IsFileExists(Parts[kept])) {
        ++kept;
    }
    Parts.resize(kept);
}

// The sum is also the offset of the next byte to ask for: parts of 300 and 200 bytes resume at
// 500.
std::int64_t NetConfig::GetSize() const {
    std::int64_t size = 0;
    for (const auto& part : Parts) {
        size += FileTools::IsFileExists(part) ? static_cast<std::int64_t>(std::filesystem::file_size(part)) : 0;
    }
    return size;
}

NetClientDownload::NetClientDownload(HttpTransport& transport, const std::string& url, std::string filePath,
                                     std::optional<Bytes> postData, HttpHeaders headers, std::string checkSum,
                                     int chunkSize)
    : NetClient(transport, url, std::move(postData), std::move(headers)),
      _filePath(std::move(filePath)),
      _checkSum(std::move(checkSum)),
      _chunkSize(std::max(chunkSize, 1)) {}

void NetClientDownload::SendData() {
    LoadConfig();
    // Measured before the new part is listed, so that a leftover file of that name does not count.
    // The list is saved before the download starts, so an interrupted part is found next time.
    _rangeStart = _config.GetSize();
    _config.AddPart(NetConfig::PartPath(_filePath, _config.Parts.size()));
    _config.Save(ConfigPath());
    DownloadFileAsync(Url(), _config.Parts.back());
}

WebRequest NetClientDownload::GetWebRequest(const std::string& url) const {
    auto request = NetClient::GetWebRequest(url);
    request.RangeStart = _rangeStart;
    return request;
}

const WebResponse& NetClientDownload::GetWebResponse(const WebResponse& response) {
    const auto& kept = NetClient::GetWebResponse(response);
    const bool hasBody = kept.StatusCode < 300;
    // A server that ignores the range answers 200 with a start of 0, and appending that whole body
    // to the parts would spoil the file. A 416 means that nothing follows the kept bytes, which
    // also happens when all parts arrived but were never joined. Other error statuses leave the
    // parts for a retry.
    if (hasBody ? kept.RangeStart != _rangeStart : kept.StatusCode == RangeNotSatisfiable) {
        _mustStartAgain = true;
        throw WebException("The server did not send the range that was asked for");
    }
    return kept;
}

void NetClientDownload::OnProgressChanged(const DownloadProgress& progress) {
    // Saves only when the total changes, not on every report.
    if (std::exchange(_config.Total, progress.TotalBytesToReceive) != progress.TotalBytesToReceive) {
        _config.Save(ConfigPath());
    }
    NetClient::OnProgressChanged(progress);
}

void NetClientDownload::OnCompleted(TransferResult result) {
    try {
        if (std::exchange(_mustStartAgain, false)) {
            DeleteAllParts();
            // Starts again only if parts had been used, so a refusal from byte 0 ends as an error
            // instead of looping. The list must really be gone, or it would be loaded again.
            // Returning here keeps the refused attempt from the listeners.
            if (_rangeStart > 0 && !FileTools::IsFileExists(ConfigPath())) {
                return SendData();
            }
        } else if (!result.Error) {
            JoinParts();
        }
    } catch (...) {
        result.Error = std::current_exception();
    }
    NetClient::OnCompleted(std::move(result));
}

void NetClientDownload::LoadConfig() {
    const auto text = FileTools::ReadAllText(ConfigPath());
    _config = NetConfig::DeserializeXML(text.value_or("")).value_or(NetConfig());
    _config.Path = _filePath;
    // Parts from another URL are other content, so they go together with the old target. Without a
    // list, an existing target is left alone.
    if (text && !_config.ValidateUrl(Url())) {
        DeleteAllParts();
        FileTools::DeleteFile(_filePath);
    }
    _config.Url = Url();

    // Counted before the trimming, so that files cut from the list are deleted too: with 4 listed
    // and 2 kept, numbers 2 and 3 go.
    const auto listed = _config.Parts.size();
    _config.InitParts();
    DeleteParts(_config.Parts.size(), listed);
}

void NetClientDownload::DeleteParts(std::size_t first, std::size_t end) const {
    for (auto number = first; number < end; ++number) {
        FileTools::DeleteFile(NetConfig::PartPath(_filePath, number));
    }
}

void NetClientDownload::DeleteAllParts() {
    DeleteParts(0, _config.Parts.size());
    _config.Parts.clear();
    FileTools::DeleteFile(ConfigPath());
}

void NetClientDownload::JoinParts() {
    auto target = FileTools::CreateStreamWriter(_filePath);
    for (const auto& part : _config.Parts) {
        FileTools::ReadInBlocks(part, _chunkSize, [&](ByteView block) { target << AsText(block); });
    }
    // Closed before the parts are deleted and the sum is computed, so that the file is complete on
    // disk. The parts go before the check, so a wrong sum makes the next attempt start from zero.
    target.close();
    DeleteAllParts();
    if (!_checkSum.empty() && Common::MD5::CalculateFileMD5(_filePath).value_or(_checkSum) != _checkSum) {
        throw Exception("Wrong MD5 checksum");
    }
}

void NetClientRemoteFileLoader::InitializeWebClient(DownloadFileRequest& request) {
    const auto client = std::make_shared<ExNetClientDownload>(Transport(), request.Uri, request.LocalTempPath());
    client->Timeout = ConnectionTimeout();
    request.Client = client;
    // The action holds a bare pointer, so it may run only while the request keeps this client.
    request.DownloadAction = [download = client.get()] { download->SendData(); };
}

}  // namespace Korvath::Resources
