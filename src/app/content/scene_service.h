#pragma once

#include "app/definitions/navigation.h"
#include "app/kernel/storey.h"

namespace Korvath::App {

class SceneMap;

class ISceneService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.ISceneService";

    /// Replaces every loaded scene, whether or not the task is awaited. A switch to the scene that is already loading
    /// joins that one.
    virtual Task<> SwitchScene(SceneDefinition scene, CancellationToken token = {}) = 0;

protected:
    ~ISceneService() = default;
};

class SceneService final : public Storey, public ISceneService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.SceneService";

    void Read(Engine::Field& data);

    Task<> SwitchScene(SceneDefinition scene, CancellationToken token = {}) override;

private:
    Task<> Load(std::string sceneName, TaskCompletionSource<> done);

    std::shared_ptr<const SceneMap> _scenes;
    std::optional<SceneDefinition> _lastRequested;
    TaskCompletionSource<> _lastLoad;
};

}  // namespace Korvath::App
