#pragma once

#include "app/kernel/storey.h"
#include "engine/scene/stage.h"

namespace Korvath::Resources {
class ResourceSystem;
}

namespace Korvath::App {

/// Loads what ships with the game. A cancelled token ends the wait with `OperationCanceledException`.
class IResourceService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.IResourceService";

    /// `T` is as for `Engine::AssetLibrary::Load`. Null when nothing is at the address.
    template <typename T>
    Task<std::shared_ptr<T>> Load(std::string address, CancellationToken token = {}) {
        co_return Engine::AssetLibrary::Cast<T>(
            co_await LoadAsset(std::move(address), std::is_same_v<T, Engine::TextAsset>, std::move(token)));
    }

    /// The load goes on even if the wait is given up. Fails for a scene that does not exist.
    virtual Task<> LoadScene(std::string sceneName, Engine::LoadSceneMode mode, CancellationToken token) = 0;
    Task<> LoadScene(std::string sceneName, CancellationToken token = {}) {
        return LoadScene(std::move(sceneName), Engine::LoadSceneMode::Single, std::move(token));
    }

protected:
    ~IResourceService() = default;

    virtual Task<std::shared_ptr<Engine::Asset>> LoadAsset(std::string address, bool asText,
                                                           CancellationToken token) = 0;
};

/// Also sets up the resource system, over the content in the streaming assets.
class ResourceService final : public PersistentStorey, public IResourceService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.ResourceService";

    using IResourceService::LoadScene;

    /// From the mount on.
    [[nodiscard]] const std::shared_ptr<Resources::ResourceSystem>& System() const { return _system; }

    Task<> LoadScene(std::string sceneName, Engine::LoadSceneMode mode, CancellationToken token) override;

private:
    void OnMount() override;
    /// That is the end of the run, and the worker thread must be joined.
    void OnUnmount() override;
    Task<std::shared_ptr<Engine::Asset>> LoadAsset(std::string address, bool asText, CancellationToken token) override;

    std::shared_ptr<Resources::ResourceSystem> _system;
};

}  // namespace Korvath::App
