/*
 * Turns addresses into shared assets and keeps those built from documents. LoadAny has _documents
 * expand the file, Build makes a typed asset or a Template of the result, and _loaded holds it
 * until UnloadAll. References in data arrive through the Detail functions and Resolve, which asks
 * the reference sources before the files.
 */
#include "engine/scene/assets.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/scene/field.h"
#include "engine/scene/object_builder.h"
#include "engine/scene/stage.h"
#include "platform/files.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {

// Root() takes the holder's first child, so it is valid only once Build has let BuildTemplate fill
// the holder.
Template::Template() : _holder(new SceneObject({})) {}

AssetLibrary::AssetLibrary()
    : _root(Runtime::Current().Settings().AssetRoot),
      _documents([this](std::string_view address) { return ReadFile(address, ".json"); }) {}

std::shared_ptr<Asset> AssetLibrary::LoadAny(std::string_view address) {
    const std::string key(address);
    if (const auto* loaded = _loaded.Find(key)) {
        return *loaded;
    }
    // If "a" refers to "b" and "b" back to "a", the second request for "a" finds it still in this
    // list and throws. The ScopeExit below removes the key even when the build fails, so a later
    // try is not mistaken for a cycle.
    if (std::ranges::count(_loading, key) > 0) {
        throw AuthoringException(fmt::format("{}: it refers to itself", address));
    }
    _loading.push_back(key);
    const ScopeExit done([this] { _loading.pop_back(); });

    const auto document = _documents.Load(address);
    if (!document) {
        return LoadText(address);
    }
    // Stored before OnEnabled, so a callback that loads the same address gets this asset instead
    // of the cycle error.
    auto asset = _loaded.Set(key, Build(document, address));
    asset->OnEnabled();
    return asset;
}

// Reads the file on every call and returns a new asset that _loaded does not hold. Where both
// files exist, ".txt" wins.
std::shared_ptr<Asset> AssetLibrary::LoadText(std::string_view address) {
    for (const auto* extension : {".txt", ".json"}) {
        if (auto text = ReadFile(address, extension)) {
            auto asset = std::make_shared<TextAsset>(std::move(*text));
            asset->_address = address;
            return asset;
        }
    }
    return nullptr;
}

std::shared_ptr<Asset> AssetLibrary::Parse(std::string_view text, std::string_view name) {
    return Build(_documents.Expand(text, name), name);
}

Subscription AssetLibrary::AddReferenceSource(std::function<std::shared_ptr<Asset>(std::string_view)> find) {
    return _referenceSources.Subscribe(
        [find = std::move(find)](std::string_view address, std::shared_ptr<Asset>& found) {
            // The first source to answer wins; later ones are not asked.
            found = found ? found : find(address);
        });
}

std::shared_ptr<Asset> AssetLibrary::Resolve(std::string_view address, bool isText) {
    std::shared_ptr<Asset> found;
    _referenceSources.Raise(address, found);
    return found ? found : (isText ? LoadText(address) : LoadAny(address));
}

void AssetLibrary::Unload(Asset& asset) {
    if (asset.IsAlive()) {
        RunGuarded([&] { asset.OnDisabled(); });
        asset.MarkDestroyed();
    }
}

void AssetLibrary::UnloadAll() {
    // The end is looked up afresh on each pass, so an asset that some OnDisabled loads meanwhile
    // is unloaded too.
    while (!_loaded.empty()) {
        const auto [address, asset] = *std::prev(_loaded.end());
        _loaded.Remove(address);
        Unload(*asset);
    }
}

Task<> AssetLibrary::WaitForLoad(CancellationToken token) {
    co_await NextFrame(token);
}

void AssetLibrary::ThrowWrongType(const Asset& asset) {
    throw InvalidCastException(fmt::format("The asset '{}' is not of the type asked for.", asset.Address()));
}

std::optional<std::string> AssetLibrary::ReadFile(std::string_view address, std::string_view extension) const {
    const auto file = Files::ResolveInside(_root, std::string(address).append(extension));
    std::error_code ignored;
    return file && is_regular_file(*file, ignored) ? std::optional(Files::Read(*file)) : std::nullopt;
}

std::shared_ptr<Asset> AssetLibrary::Build(const ObjectBuilder::Document& document, std::string_view name) {
    std::shared_ptr<Asset> asset;
    if (document->contains("type")) {
        Field data(*document, name, nullptr, nullptr);
        (void)data.Member(SourceKey);
        asset = data.As<std::unique_ptr<Asset>>();
    } else {
        const auto made = std::make_shared<Template>();
        ObjectBuilder::BuildTemplate(document, name, *made->_holder);
        if (made->Root().Name().empty()) {
            // "props/crate" becomes "crate". Without a slash, npos + 1 wraps to 0 and the whole
            // name is used.
            made->Root().SetName(std::string(name.substr(name.rfind('/') + 1)));
        }
        asset = made;
    }
    asset->_address = name;
    asset->OnAfterLoad();
    return asset;
}

AssetLibrary& Assets() {
    return Scenes().Assets();
}

std::shared_ptr<Asset> Detail::LoadAsset(std::string_view address) {
    return Assets().Resolve(address, false);
}

std::shared_ptr<Asset> Detail::LoadText(std::string_view address) {
    return Assets().Resolve(address, true);
}

}  // namespace Korvath::Engine
