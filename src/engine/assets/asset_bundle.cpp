/*
 * Packs named documents, texts and scenes into one block of text, reads such a block back from a
 * plain file or a package entry, and serves its content to the engine. Mark, length and digest are
 * checked before the JSON is parsed, and content that fails gives null. A loaded bundle registers
 * itself as a source of references and scenes, so lookups elsewhere reach it until `Unload`. Names
 * are lowered both when stored and when looked up, and assets are made on first request and then
 * kept.
 */
#include "engine/assets/asset_bundle.h"

#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/assets/package_entry.h"
#include "engine/scene/field.h"
#include "engine/scene/stage.h"
#include "platform/crypto.h"
#include "platform/numbers.h"

namespace Korvath::Engine {
namespace {

using Json = nlohmann::json;
using Entries = OrderedMap<std::string, std::string>;

// The header takes 52 bytes: 10 for the mark, 10 for the decimal length and 32 for the digest in
// hex. Reading relies on these fixed widths.
constexpr std::string_view Mark = "KVTBUNDLE1";
constexpr std::size_t LengthDigits = 10;
constexpr std::size_t DigestDigits = 32;

std::atomic<std::uint64_t> assetsAsked = 0;

std::string DigestOf(std::string_view body) {
    return ToHex(Crypto::Md5(AsBytes(body)));
}

/// Grows with what is really there, whatever length was claimed.
std::string ReadUpTo(std::istream& stream, std::size_t count, const std::function<void(float)>& progress = {}) {
    std::string text;
    char block[16 * 1024];
    while (text.size() < count && stream) {
        // A count of 40000 is read as 16384, 16384 and 7232 bytes. A stream that ends early gives
        // a shorter text, which the caller has to detect.
        stream.read(block, static_cast<std::streamsize>(std::min(sizeof block, count - text.size())));
        text.append(block, stream.gcount());
        if (progress) {
            progress(static_cast<float>(text.size()) / static_cast<float>(count));
        }
    }
    return text;
}

void Report(std::atomic<float>* progress, float fraction) {
    if (progress) {
        *progress = std::min(fraction, 1.0f);
    }
}

std::optional<AssetBundleContent> ReadContent(const std::filesystem::path& file, std::uint64_t offset,
                                              std::atomic<float>* progress) {
    const auto offsetFromStart = static_cast<std::streamoff>(offset);
    if (const auto entry = PackageEntry::Parse(file.native())) {
        // A package entry may be compressed, so it is read whole and cannot be sought in.
        PackageEntryReader reader(*entry);
        std::string whole;
        char block[64 * 1024];
        while (const auto count = reader.Read(block, sizeof block)) {
            whole.append(block, count);
            // A reported size of 0 counts as 1 to keep the division valid, and `Report` caps the
            // share at 1.
            Report(progress,
                   static_cast<float>(whole.size()) / static_cast<float>(std::max<std::uint64_t>(reader.Size(), 1)));
        }
        std::istringstream stream(std::move(whole));
        stream.seekg(offsetFromStart);
        return AssetBundleContent::Deserialize(stream);
    }
    // A missing file needs no check of its own: the failed stream yields no text, so the mark does
    // not match and the result is empty.
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(offsetFromStart);
    return AssetBundleContent::Deserialize(stream, [progress](float fraction) { Report(progress, fraction); });
}

void AppendNames(const Entries& entries, std::vector<std::string>& names) {
    for (const auto& entry : entries) {
        names.push_back(entry.first);
    }
}

Entries WithLowerCaseNames(const Entries& entries) {
    Entries lowered;
    for (const auto& [name, text] : entries) {
        // Names that differ only in case fall on the same key here.
        lowered.Set(Text::ToLower(name), text);
    }
    return lowered;
}

}  // namespace

std::string AssetBundleContent::Serialize() const {
    // Written as an array of name and text pairs, because a JSON object of this type would sort
    // its keys and lose the order.
    const auto pairs = [](const Entries& entries) {
        return Json(std::vector<std::pair<std::string, std::string>>(entries.begin(), entries.end()));
    };
    const auto body =
        Json{{"name", Name}, {"documents", pairs(Documents)}, {"texts", pairs(Texts)}, {"scenes", pairs(Scenes)}}
            .dump();
    // The length is padded with zeros to its fixed width: 1234 becomes 0000001234.
    return fmt::format("{}{:0{}}{}{}", Mark, body.size(), LengthDigits, DigestOf(body), body);
}

std::optional<AssetBundleContent> AssetBundleContent::Deserialize(std::istream& stream,
                                                                  const std::function<void(float)>& progress) {
    const bool isMarked = ReadUpTo(stream, Mark.size()) == Mark;
    const auto length = Numbers::TryParseLong(ReadUpTo(stream, LengthDigits));
    const auto digest = ReadUpTo(stream, DigestDigits);
    // A length that did not parse is an empty optional, which does not compare greater than 0, so
    // it is not dereferenced.
    const auto body = isMarked && length > 0 ? ReadUpTo(stream, *length, progress) : std::string();
    // A body cut short is caught here too, since its digest differs from the stored one.
    if (body.empty() || DigestOf(body) != digest) {
        return std::nullopt;
    }
    // A matching digest does not prove the shape: a missing key or a value of the wrong type
    // throws and counts as damage.
    try {
        const auto json = Json::parse(body);
        AssetBundleContent content{.Name = json.at("name")};
        for (const auto& [key, entries] :
             {std::pair("documents", &content.Documents), {"texts", &content.Texts}, {"scenes", &content.Scenes}}) {
            for (const auto& pair : json.at(key)) {
                entries->Set(pair.at(0), pair.at(1));
            }
        }
        return content;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& file, std::uint64_t offset) {
    auto content = ReadContent(file, offset, nullptr);
    return content ? std::make_shared<AssetBundle>(std::move(*content)) : nullptr;
}

Task<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromFileAsync(std::filesystem::path file, std::uint64_t offset,
                                                                  std::shared_ptr<std::atomic<float>> progress) {
    co_await SwitchToThreadPool();
    std::optional<AssetBundleContent> content;
    std::exception_ptr failure;
    try {
        content = ReadContent(file, offset, progress.get());
    } catch (...) {
        // Carried over by hand, because a coroutine cannot `co_await` inside a handler and the
        // caller should get the exception on the main thread. The bundle is also made there, since
        // its constructor registers with the asset library and the stage.
        failure = std::current_exception();
    }
    co_await SwitchToMainThread();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return content ? std::make_shared<AssetBundle>(std::move(*content)) : nullptr;
}

// Both sources capture `this`, so the object must stay where it is. `_content` is declared before
// the subscriptions and thus is ready when they start, and they are destroyed before it.
AssetBundle::AssetBundle(AssetBundleContent content)
    : _content{std::move(content.Name), WithLowerCaseNames(content.Documents), WithLowerCaseNames(content.Texts),
               WithLowerCaseNames(content.Scenes)},
      _assetSource(Assets().AddReferenceSource([this](std::string_view name) { return LoadAsset(name); })),
      _sceneSource(Scenes().AddSceneSource([this](std::string_view name) {
          const auto* text = _content.Scenes.Find(Text::ToLower(name));
          // Scenes are expanded anew for each request, unlike assets, which are kept in `_made`.
          return text ? Assets().Documents().Expand(*text, name) : nullptr;
      })) {}

std::vector<std::string> AssetBundle::AssetNames() const {
    std::vector<std::string> names;
    AppendNames(_content.Documents, names);
    AppendNames(_content.Texts, names);
    return names;
}

std::vector<std::string> AssetBundle::SceneNames() const {
    std::vector<std::string> names;
    AppendNames(_content.Scenes, names);
    return names;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name) {
    const auto key = Text::ToLower(name);
    if (_content.Texts.Contains(key) || _content.Documents.Contains(key)) {
        ++assetsAsked;
    }
    if (const auto* made = _made.Find(key)) {
        // A null entry marks an asset still being parsed. If A refers to B and B back to A, the
        // second request for A ends here instead of recursing without end.
        return *made ? *made : throw AuthoringException(fmt::format("{}: it refers to itself", name));
    }
    // Texts are searched first, so a text hides a document of the same name.
    if (const auto* text = _content.Texts.Find(key)) {
        return _made.Set(key, std::make_shared<TextAsset>(*text));
    }
    const auto* document = _content.Documents.Find(key);
    if (!document) {
        return nullptr;
    }
    // Creates the null entry before parsing, which may come back to this method through references
    // in the document.
    auto& asset = _made[key];
    try {
        asset = Assets().Parse(*document, key);
    } catch (...) {
        // Without this, the null entry would stay and a later request would be reported as a
        // reference to itself.
        _made.Remove(key);
        throw;
    }
    asset->OnEnabled();
    return asset;
}

std::uint64_t AssetBundle::AssetsAsked() {
    return assetsAsked;
}

void AssetBundle::Unload(bool withAssets) {
    // The sources go first, so that lookups no longer reach a bundle that is being emptied.
    _assetSource.Dispose();
    _sceneSource.Dispose();
    // Drops the content but keeps the name, which `Name` still returns afterwards.
    _content = {.Name = std::move(_content.Name)};
    // Takes the list out of the member before walking it, so that calls made while unloading
    // cannot change what is being walked. Without `withAssets`, the bundle just gives up its share
    // in the assets, and other holders keep them alive.
    for (const auto& [name, asset] : std::exchange(_made, {})) {
        if (withAssets) {
            AssetLibrary::Unload(*asset);
        }
    }
}

}  // namespace Korvath::Engine
