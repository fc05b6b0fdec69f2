#pragma once

#include <map>

#include "engine/assets/asset_bundle.h"
#include "resources/assets/manifest/manifest_resource_provider.h"
#include "resources/cache/file_cache.h"
#include "resources/net/remote_file_loader.h"
#include "resources/net/support/http_server.h"

namespace Korvath::Testing {

struct Holder final : Resources::IReferrer {
    [[nodiscard]] bool IsDisposed() const override { return IsGone; }
    bool IsGone = false;
};

/// Bundle files on a loopback server, and their manifest. Publish everything before the first load.
class BundleSite {
public:
    using Needs = std::map<std::string, Resources::Keys>;

    void Publish(const Engine::AssetBundleContent& content, Needs needs = {}) {
        const auto bundle = std::make_shared<Resources::BundleInfo>(content.Name, Resources::Keys{});
        bundle->DownloadUrl = Server.Url("/" + content.Name);
        bundle->SetHashCode("1");
        Manifest->BundleInfos.Add(content.Name, bundle);
        for (const auto* entries : {&content.Documents, &content.Texts, &content.Scenes}) {
            for (const auto& [name, text] : *entries) {
                Manifest->AddAssetToBundle(content.Name, name);
                if (entries == &content.Scenes) {
                    Manifest->SceneInfos.Add(name, {.Name = name, .Dependencies = needs[name]});
                } else {
                    Manifest->AssetInfos.Add(name, {.Name = name, .Dependencies = needs[name]});
                }
            }
        }
        Serve(content.Name, content.Serialize());
    }

    void Serve(const std::string& name, std::string file) {
        const std::lock_guard lock(_mutex);
        _files["/" + name] = std::move(file);
    }

    [[nodiscard]] std::shared_ptr<Resources::ManifestResourceProvider> MakeProvider(const std::string& folder) const {
        using namespace Resources;
        const auto provider = std::make_shared<ManifestResourceProvider>(
            std::make_shared<RemoteFileLoader>(4, 1, 30'000),
            std::make_shared<FileCache>(folder, Engine::ThreadPriority::Normal, FileCacheMode::ReadWrite),
            std::make_shared<FileCacheFileInfoProvider>());
        provider->Initialize(Manifest);
        return provider;
    }

private:
    std::mutex _mutex;
    std::map<std::string, std::string> _files;

public:
    std::shared_ptr<Resources::ResourceSystemManifest> Manifest = std::make_shared<Resources::ResourceSystemManifest>();
    HttpServer Server{[this](const HttpServer::Request& request) {
        const std::lock_guard lock(_mutex);
        return HttpServer::Reply{.Body = _files[request.Path]};
    }};
};

}  // namespace Korvath::Testing
