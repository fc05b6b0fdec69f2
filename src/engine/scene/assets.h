#pragma once

#include <filesystem>

#include "engine/scene/document.h"
#include "engine/scene/scene_object.h"
#include "platform/cancellation.h"
#include "platform/event.h"
#include "platform/ordered_map.h"
#include "platform/task.h"

namespace Korvath::Engine {

/// Data that lives in a file of its own and is shared by all who load it. Its file has a "type" that is registered.
class Asset : public Object, public Authored {
public:
    /// Empty for an asset written in place.
    [[nodiscard]] const std::string& Address() const { return _address; }

    /// It has read its fields.
    virtual void OnAfterLoad() {}
    /// The library has loaded it.
    virtual void OnEnabled() {}
    /// The library lets it go: at the latest when the engine stops, after the scenes.
    virtual void OnDisabled() {}

private:
    friend class AssetLibrary;

    std::string _address;
};

/// The content of a ".txt" file, or of a ".json" file that is asked for as text.
class TextAsset final : public Asset {
public:
    explicit TextAsset(std::string text) : _text(std::move(text)) {}

    [[nodiscard]] const std::string& Text() const { return _text; }

private:
    std::string _text;
};

/// An object to make copies of: a file without a "type". Its own components are never created or enabled.
class Template final : public Asset {
public:
    Template();

    [[nodiscard]] SceneObject& Root() const { return *_holder->Children().front(); }
    SceneObject& Instantiate(SceneObject* parent = nullptr) const { return Root().Instantiate(parent); }

private:
    friend class AssetLibrary;

    std::unique_ptr<SceneObject> _holder;
};

/// The files under the asset root, by address: a path without its extension. Each is loaded once.
/// An address that is missing or leaves the root loads as null; a faulty file throws `AuthoringException`.
class AssetLibrary {
public:
    AssetLibrary();

    /// `T` is an asset type, or a component on a template's root, or `SceneObject` for that root itself.
    /// Throws `InvalidCastException` when something else is at the address.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Load(std::string_view address) {
        return Cast<T>(std::is_same_v<T, TextAsset> ? LoadText(address) : LoadAny(address));
    }

    /// The same, answered in the next frame.
    template <typename T>
    Task<std::shared_ptr<T>> LoadAsync(std::string address, CancellationToken token = {}) {
        co_await WaitForLoad(std::move(token));
        co_return Load<T>(address);
    }

    /// Views an asset as `Load` does.
    template <typename T>
    [[nodiscard]] static std::shared_ptr<T> Cast(const std::shared_ptr<Asset>& asset) {
        T* typed = dynamic_cast<T*>(asset.get());
        if constexpr (!std::is_base_of_v<Asset, T>) {
            if (const auto* source = dynamic_cast<const Template*>(asset.get())) {
                if constexpr (std::is_same_v<T, SceneObject>) {
                    typed = &source->Root();
                } else {
                    typed = source->Root().Get<T>();
                }
            }
        }
        if (asset && !typed) {
            ThrowWrongType(*asset);
        }
        return {asset, typed};
    }

    [[nodiscard]] std::shared_ptr<Asset> LoadAny(std::string_view address);
    [[nodiscard]] std::shared_ptr<Asset> LoadText(std::string_view address);

    /// Makes an asset or template from a text that is not among the files, and does not keep it.
    [[nodiscard]] std::shared_ptr<Asset> Parse(std::string_view text, std::string_view name);

    /// Offers assets that are not among the files to the references in data: `find` answers null for others.
    Subscription AddReferenceSource(std::function<std::shared_ptr<Asset>(std::string_view address)> find);
    /// What a reference in data leads to: an offered asset, or else a file.
    [[nodiscard]] std::shared_ptr<Asset> Resolve(std::string_view address, bool isText);

    /// Disables an asset and turns the `Ref`s to it null.
    static void Unload(Asset& asset);
    /// Disables and forgets everything, newest first.
    void UnloadAll();

    [[nodiscard]] DocumentExpander& Documents() { return _documents; }

private:
    static Task<> WaitForLoad(CancellationToken token);
    [[noreturn]] static void ThrowWrongType(const Asset& asset);
    [[nodiscard]] std::optional<std::string> ReadFile(std::string_view address, std::string_view extension) const;
    std::shared_ptr<Asset> Build(const std::shared_ptr<const nlohmann::ordered_json>& document, std::string_view name);

    std::filesystem::path _root;
    DocumentExpander _documents;
    OrderedMap<std::string, std::shared_ptr<Asset>> _loaded;
    std::vector<std::string> _loading;
    Event<std::string_view, std::shared_ptr<Asset>&> _referenceSources;
};

/// The library of the running engine.
[[nodiscard]] AssetLibrary& Assets();

}  // namespace Korvath::Engine
