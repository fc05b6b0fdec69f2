#pragma once

#include "engine/scene/stage.h"
#include "resources/assets/asset_requests.h"

namespace Korvath::Resources {

/// Holds a scene's assets from the moment it is asked for until it is unloaded, or its request is cancelled or fails.
/// The request tells it how things stand, so that neither owns the other.
class LoadSceneRequestReferrer final : public IReferrer {
public:
    [[nodiscard]] bool IsDisposed() const override;
    void LoadingFinished(Engine::Ref<Engine::Scene> scene);
    void Abandon() { _isAbandoned = true; }

private:
    std::atomic<bool> _isAbandoned = false;
    std::optional<std::int64_t> _loadedAtFrame;
    Engine::Ref<Engine::Scene> _scene;
};

class LoadSceneRequest;

/// The record of one loaded scene.
struct LoadedScene {
    LoadedScene(const LoadSceneRequest& request, Engine::Ref<Engine::Scene> scene);
    LoadedScene(std::string name, const std::shared_ptr<LoadSceneRequestReferrer>& referrer,
                Engine::Ref<Engine::Scene> scene);

    /// As it was asked for.
    std::string SceneName;
    ReferrerPtr SceneReferrer;
    /// Null once the engine has unloaded it.
    Engine::Ref<Engine::Scene> Scene;

    [[nodiscard]] ReferenceInfo GetReferenceInfo() const { return {SceneReferrer, SceneName}; }
};

using ScenePtr = std::shared_ptr<const LoadedScene>;

struct SceneLoadOptions {
    OnProgress Progress;
    Engine::LoadSceneMode SceneMode = Engine::LoadSceneMode::Single;
    RequestPriority Priority = RequestPriority::Medium;
    LoadMode Mode = LoadMode::Default;
    bool AllowSceneActivation = true;
};

class LoadSceneRequest : public NetResourceRequest<ScenePtr> {
public:
    LoadSceneRequest(std::string sceneName, OnResponseOf<ScenePtr> response, SceneLoadOptions options);
    ~LoadSceneRequest() override;

    /// The name in lower case.
    const std::string SceneKey;
    const std::string SceneName;
    const Engine::LoadSceneMode SceneMode;
    const std::shared_ptr<LoadSceneRequestReferrer> Referrer = std::make_shared<LoadSceneRequestReferrer>();

    // Main thread only. While activation is not allowed, the load stops just short of its end.
    [[nodiscard]] virtual bool AllowSceneActivation() const { return _allowSceneActivation; }
    virtual void SetAllowSceneActivation(bool isAllowed);
    /// The engine's load, once it has begun.
    [[nodiscard]] const std::shared_ptr<Engine::SceneOperation>& AsyncOperation() const { return _operation; }
    void SetAsyncOperation(std::shared_ptr<Engine::SceneOperation> operation);

    [[nodiscard]] std::string GetKey() const override { return SceneKey; }
    void Cancel() override;
    void Complete(std::exception_ptr error = nullptr) override;

private:
    bool _allowSceneActivation;
    std::shared_ptr<Engine::SceneOperation> _operation;
};

class LoadSceneRequestWrapper final : public RequestWrapper<LoadSceneRequest> {
public:
    explicit LoadSceneRequestWrapper(const std::shared_ptr<LoadSceneRequest>& inner)
        : RequestWrapper(inner, inner->SceneKey, nullptr,
                         SceneLoadOptions{inner->Progress(), inner->SceneMode, inner->Priority(), inner->Mode}) {}

    [[nodiscard]] bool AllowSceneActivation() const override { return InnerRequest()->AllowSceneActivation(); }
    void SetAllowSceneActivation(bool isAllowed) override { InnerRequest()->SetAllowSceneActivation(isAllowed); }
};

/// Loads and unloads the scenes of one provider, and keeps their records. It is shared, since its routines keep it.
/// All work and all answers are on the main thread.
class SceneManager : public std::enable_shared_from_this<SceneManager> {
public:
    /// The last one loaded in single mode; null when there is none.
    [[nodiscard]] const ScenePtr& CurrentScene() const { return _currentScene; }
    [[nodiscard]] const std::vector<ScenePtr>& LoadedScenes() const { return _loadedScenes; }

    /// Any thread. Completes the request with the record or the error.
    void LoadScene(std::shared_ptr<LoadSceneRequest> request, OnProgress progress);
    [[nodiscard]] ScenePtr LoadScene(const LoadSceneRequest& request);

    void UnloadScene(ScenePtr scene);
    /// When the engine cannot start the unload, that is the answer and the record stays.
    void UnloadSceneAsync(ScenePtr scene, OnResponse response);

private:
    static Task<> LoadRoutine(std::shared_ptr<SceneManager> manager, std::shared_ptr<LoadSceneRequest> request,
                              OnProgress progress);
    static Task<> UnloadRoutine(std::shared_ptr<SceneManager> manager, ScenePtr scene, OnResponse response);
    ScenePtr OnSceneLoaded(const LoadSceneRequest& request, Engine::Ref<Engine::Scene> scene);
    void OnSceneUnloaded(const ScenePtr& scene);

    ScenePtr _currentScene;
    std::vector<ScenePtr> _loadedScenes;
};

}  // namespace Korvath::Resources
