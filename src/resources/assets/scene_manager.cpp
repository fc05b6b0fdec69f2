/*
 * Loads and unloads engine scenes and keeps records of the loaded ones. The asynchronous path runs
 * as coroutines on the main thread: LoadRoutine awaits LoadInEngine, OnSceneLoaded makes the
 * record, and the request completes with it. The synchronous path goes straight from the engine to
 * OnSceneLoaded. Each request has a referrer that follows the scene once it is loaded, and that is
 * abandoned if the request is cancelled, fails or is dropped unfinished.
 */
#include "resources/assets/scene_manager.h"

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "common/invoke_safe.h"
#include "engine/frame_time.h"
#include "engine/waits.h"
#include "platform/main_thread.h"

namespace Korvath::Resources {
namespace {

using Operation = std::shared_ptr<Engine::SceneOperation>;

// Turns a null operation into an exception, so that callers can use the result without a test.
Operation Started(Operation operation, std::string_view sceneName) {
    return operation ? operation : throw Exception(fmt::format("Can't load scene '{}'", sceneName));
}

Task<Engine::Ref<Engine::Scene>> LoadInEngine(std::shared_ptr<LoadSceneRequest> request, OnProgress progress) {
    const auto operation =
        Started(Engine::Scenes().LoadSceneAsync(request->SceneName, request->SceneMode), request->SceneName);
    request->SetAsyncOperation(operation);

    Engine::Ref<Engine::Scene> loaded;
    // The event supplies the scene, so the subscription has to exist before the first co_await and
    // last until the operation ends. If no event matches, the returned reference is empty.
    const auto listener = Engine::Scenes().SceneLoaded.Subscribe([&](Engine::Scene& scene, Engine::LoadSceneMode mode) {
        // Another load of the same scene may end in the same frame.
        if (!operation->IsDone() && mode == request->SceneMode &&
            Text::EqualsIgnoreCase(scene.Name(), request->SceneName)) {
            loaded = scene;
        }
    });
    while (!operation->IsDone()) {
        Common::InvokeSafe(progress, operation->Progress());
        co_await Engine::NextFrame();
    }
    co_await operation->Wait();
    // The loop reports only while the operation is unfinished, so the final value is sent here.
    Common::InvokeSafe(progress, 1.0f);
    co_return loaded;
}

}  // namespace

bool LoadSceneRequestReferrer::IsDisposed() const {
    // Before loading finishes, only Abandon disposes it. Afterwards it is disposed once the scene
    // is gone, except during the frame of loading: with an empty scene loaded in frame 100, the
    // main thread sees it as alive in that frame and as disposed in frame 101. Other threads get
    // no such grace, and never read the frame count.
    return _isAbandoned ||
           (_loadedAtFrame && !_scene && !(MainThread::IsCurrent() && Engine::Time().FrameCount() == _loadedAtFrame));
}

void LoadSceneRequestReferrer::LoadingFinished(Engine::Ref<Engine::Scene> scene) {
    _scene = std::move(scene);
    _loadedAtFrame = Engine::Time().FrameCount();
}

LoadedScene::LoadedScene(const LoadSceneRequest& request, Engine::Ref<Engine::Scene> scene)
    : LoadedScene(request.SceneName, request.Referrer, std::move(scene)) {}

LoadedScene::LoadedScene(std::string name, const std::shared_ptr<LoadSceneRequestReferrer>& referrer,
                         Engine::Ref<Engine::Scene> scene)
    : SceneName(std::move(name)), SceneReferrer(referrer), Scene(std::move(scene)) {
    // Passes the member, because the parameter has already been moved from.
    referrer->LoadingFinished(Scene);
}

// SceneKey reads sceneName before SceneName moves it away. Members are initialised in the order of
// their declaration, so SceneKey must stay declared ahead of SceneName.
LoadSceneRequest::LoadSceneRequest(std::string sceneName, OnResponseOf<ScenePtr> response, SceneLoadOptions options)
    : NetResourceRequest(options.Mode, std::move(response), std::move(options.Progress), options.Priority),
      SceneKey(Text::ToLower(sceneName)),
      SceneName(std::move(sceneName)),
      SceneMode(options.SceneMode),
      _allowSceneActivation(options.AllowSceneActivation) {}

LoadSceneRequest::~LoadSceneRequest() {
    if (!ResourceRequest::IsFinished()) {
        Referrer->Abandon();
    }
}

void LoadSceneRequest::SetAllowSceneActivation(bool isAllowed) {
    // Remembered even without an operation, so that SetAsyncOperation can apply a choice made
    // before loading began.
    _allowSceneActivation = isAllowed;
    if (_operation) {
        _operation->AllowSceneActivation = isAllowed;
    }
}

void LoadSceneRequest::SetAsyncOperation(Operation operation) {
    _operation = std::move(operation);
    SetAllowSceneActivation(_allowSceneActivation);
}

void LoadSceneRequest::Cancel() {
    // Done first, so that whatever the base class runs on cancelling already finds the referrer
    // disposed.
    Referrer->Abandon();
    NetResourceRequest::Cancel();
}

void LoadSceneRequest::Complete(std::exception_ptr error) {
    // An error that arrives after the request has finished must not dispose the referrer of a
    // scene already loaded.
    if (error && !IsFinished()) {
        Referrer->Abandon();
    }
    NetResourceRequest::Complete(std::move(error));
}

void SceneManager::LoadScene(std::shared_ptr<LoadSceneRequest> request, OnProgress progress) {
    Common::CoroutineManager::StartCoroutineInMainThread(
        [=, self = shared_from_this()] { return LoadRoutine(self, request, progress); });
}

ScenePtr SceneManager::LoadScene(const LoadSceneRequest& request) {
    auto* scene = Engine::Scenes().LoadScene(request.SceneName, request.SceneMode);
    if (!scene) {
        throw Exception(fmt::format("Can't load scene '{}'. See console logs for details.", request.SceneName));
    }
    return OnSceneLoaded(request, scene);
}

void SceneManager::UnloadScene(ScenePtr scene) {
    // A scene that the engine has already dropped needs only its record removed.
    if (scene->Scene) {
        Engine::Scenes().UnloadScene(*scene->Scene);
    }
    OnSceneUnloaded(scene);
}

void SceneManager::UnloadSceneAsync(ScenePtr scene, OnResponse response) {
    // In this case the response runs before the method returns, so callers must be ready for that.
    if (MainThread::IsCurrent() && !scene->Scene) {
        OnSceneUnloaded(scene);
        return response({});
    }
    Common::CoroutineManager::StartCoroutineInMainThread(
        [=, self = shared_from_this()] { return UnloadRoutine(self, scene, response); });
}

// Static, with its parameters taken by value: the coroutine frame then owns the manager and the
// request across each co_await.
Task<> SceneManager::LoadRoutine(std::shared_ptr<SceneManager> manager, std::shared_ptr<LoadSceneRequest> request,
                                 OnProgress progress) {
    Engine::Ref<Engine::Scene> scene;
    try {
        scene = co_await LoadInEngine(request, std::move(progress));
    } catch (...) {
        request->Complete(std::current_exception());
        co_return;
    }
    request->CompleteWith(manager->OnSceneLoaded(*request, std::move(scene)));
}

Task<> SceneManager::UnloadRoutine(std::shared_ptr<SceneManager> manager, ScenePtr scene, OnResponse response) {
    std::exception_ptr error;
    try {
        if (scene->Scene) {
            const auto operation = Started(Engine::Scenes().UnloadSceneAsync(*scene->Scene), scene->SceneName);
            co_await operation->Wait();
        }
        manager->OnSceneUnloaded(scene);
    } catch (...) {
        // Kept for the one call below. If response were called inside the try, an exception of its
        // own would make it run twice. After a failed unload the scene stays on record.
        error = std::current_exception();
    }
    response(error);
}

ScenePtr SceneManager::OnSceneLoaded(const LoadSceneRequest& request, Engine::Ref<Engine::Scene> scene) {
    const auto record = std::make_shared<const LoadedScene>(request, std::move(scene));
    // A single load replaces everything: with two scenes on record, only the new one remains. An
    // additive load leaves _currentScene as it was.
    if (request.SceneMode == Engine::LoadSceneMode::Single) {
        _currentScene = record;
        _loadedScenes.clear();
    }
    return _loadedScenes.emplace_back(record);
}

void SceneManager::OnSceneUnloaded(const ScenePtr& scene) {
    // No other loaded scene takes its place; it stays null until the next single load.
    if (_currentScene == scene) {
        _currentScene = nullptr;
    }
    std::erase(_loadedScenes, scene);
}

}  // namespace Korvath::Resources
