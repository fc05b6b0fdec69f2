/*
 * Turns a scene definition into a scene name and loads it in a task of its own, which callers wait
 * for through a shared completion source.
 */
#include "app/content/scene_service.h"

#include "app/content/resource_service.h"
#include "app/definitions/maps.h"

namespace Korvath::App {

void SceneService::Read(Engine::Field& data) {
    data.Require("scenes", _scenes);
}

Task<> SceneService::SwitchScene(SceneDefinition scene, CancellationToken token) {
    token.ThrowIfCancellationRequested();
    if (_lastRequested != scene || _lastLoad.IsCompleted()) {
        // Looked up first, since an unmapped scene throws here and the last request and its load
        // then stay unchanged.
        const auto& name = (*_scenes)[scene];
        _lastRequested = scene;
        _lastLoad = {};
        Tasks().Run(Load(name, _lastLoad));
    }
    co_await _lastLoad.GetTask(token);
}

Task<> SceneService::Load(std::string sceneName, TaskCompletionSource<> done) {
    try {
        co_await Kernel().Locate<IResourceService>().LoadScene(sceneName);
        done.TrySetResult();
    } catch (...) {
        done.TrySetException(std::current_exception());
    }
}

}  // namespace Korvath::App
