/*
 * Loads scenes and assets, and sets up the resource system that other services fetch from here.
 * Scenes and assets go straight to the engine; the resource system has its own loader and a
 * read-only cache over the streaming assets. It exists from the mount until it is disposed at
 * unmount.
 */
#include "app/content/resource_service.h"

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "engine/application.h"
#include "engine/waits.h"
#include "resources/cache/file_cache.h"
#include "resources/external_resource_provider.h"
#include "resources/net/remote_file_loader.h"

namespace Korvath::App {
namespace {

constexpr int MaxActiveRequests = 20;
constexpr int MaxDownloads = 10;
constexpr int AttemptsPerDownload = 5;
constexpr int ConnectionTimeoutMilliseconds = 10'000;

}  // namespace

Task<> ResourceService::LoadScene(std::string sceneName, Engine::LoadSceneMode mode, CancellationToken token) {
    const auto load = Engine::Scenes().LoadSceneAsync(sceneName, mode);
    if (!load) {
        throw KeyNotFoundException(fmt::format("There is no scene '{}'.", sceneName));
    }
    // The token ends only this wait, not the load.
    co_await load->Wait(token);
}

void ResourceService::OnMount() {
    using namespace Resources;
    Common::CoroutineManager::Initialize();
    _system = std::make_shared<ResourceSystem>(MaxActiveRequests);

    const auto cache = std::make_shared<FileCache>(Engine::App().StreamingAssetsPath, Engine::ThreadPriority::Normal,
                                                   FileCacheMode::ReadOnly);
    const auto loader =
        std::make_shared<RemoteFileLoader>(MaxDownloads, AttemptsPerDownload, ConnectionTimeoutMilliseconds);
    // The cache is initialized before the provider that reads from it is bound.
    cache->Initialize(true);
    _system->Bind(
        std::make_shared<ExternalResourceProvider>(loader, cache, std::make_shared<FileCacheFileInfoProvider>()));
}

void ResourceService::OnUnmount() {
    // Null if the mount never got as far as making the system.
    if (_system) {
        _system->Dispose();
    }
}

Task<std::shared_ptr<Engine::Asset>> ResourceService::LoadAsset(std::string address, bool asText,
                                                                CancellationToken token) {
    // The load itself is a direct call, so this wait ensures that the caller gets its answer a
    // frame later at the earliest, and gives the token a chance to stop it.
    co_await Engine::NextFrame(token);
    co_return asText ? Engine::Assets().LoadText(address) : Engine::Assets().LoadAny(address);
}

}  // namespace Korvath::App
