#pragma once

#include <array>
#include <deque>

#include "engine/scene/assets.h"
#include "engine/scene/scene_object.h"
#include "platform/event.h"
#include "platform/task_completion_source.h"

namespace Korvath::Engine {

/// A set of objects that come and go together. Its `Ref`s turn null when it is unloaded.
class Scene final : public Object {
public:
    explicit Scene(std::string name);

    [[nodiscard]] const std::string& Name() const { return _name; }
    /// The hidden parent of the scene's objects, from which to walk or search them all.
    [[nodiscard]] SceneObject& Top() const { return *_top; }

private:
    friend class Stage;

    std::string _name;
    std::unique_ptr<SceneObject> _top;
};

enum class LoadSceneMode { Single, Additive };

/// A scene load or unload that takes at least a frame.
class SceneOperation {
public:
    /// While false, a load stops at a progress of 0.9, and so do the operations behind it.
    bool AllowSceneActivation = true;

    [[nodiscard]] float Progress() const { return _progress; }
    [[nodiscard]] bool IsDone() const { return _done.IsCompleted(); }
    /// Ends once the scene's components have started. Cancelling ends the wait, not the load.
    Task<> Wait(CancellationToken token = {}) const { return _done.GetTask(std::move(token)); }

private:
    friend class Stage;

    std::function<void()> _perform;
    std::int64_t _requestFrame = 0;
    float _progress = 0;
    TaskCompletionSource<> _done;
};

/// The loaded scenes, and the caller of their components' callbacks.
class Stage {
public:
    using Document = std::shared_ptr<const nlohmann::ordered_json>;

    Stage();
    ~Stage();

    /// Loads "scenes/<name>" now; its components start before their first update. In single mode the old scenes are
    /// destroyed first, unless the file is faulty. Null when there is no such scene.
    Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    /// Operations run in the order asked for. Null when there is no such scene.
    std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(Scene& scene);
    /// Null for the persistent scene and for one that is gone.
    std::shared_ptr<SceneOperation> UnloadSceneAsync(Scene& scene);

    /// Offers scenes that are not among the files: `find` answers null for a name that it does not have.
    Subscription AddSceneSource(std::function<Document(std::string_view name)> find);

    /// Raised when a scene's components are created and enabled, before they start.
    Event<Scene&, LoadSceneMode> SceneLoaded;

    /// In the order of loading, the persistent scene first.
    [[nodiscard]] const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return _scenes; }
    [[nodiscard]] Scene& PersistentScene() const { return *_scenes.front(); }
    /// Where new objects go: the last scene loaded in single mode, and the persistent one when there is none.
    [[nodiscard]] Scene& ActiveScene() const { return _active ? *_active : PersistentScene(); }
    void SetActiveScene(Scene& scene) { _active = scene; }

    /// The first object of that name or path in any scene, active or not.
    [[nodiscard]] SceneObject* Find(std::string_view path) const;

    template <typename T>
    [[nodiscard]] std::vector<T*> FindAll(Search search = Search::ActiveOnly) const {
        std::vector<T*> all;
        for (const auto& scene : _scenes) {
            const auto found = scene->Top().GetAllInChildren<T>(search);
            all.insert(all.end(), found.begin(), found.end());
        }
        return all;
    }

    template <typename T>
    [[nodiscard]] T* FindFirst(Search search = Search::ActiveOnly) const {
        const auto all = FindAll<T>(search);
        return all.empty() ? nullptr : all.front();
    }

    /// Calls `OnMessage` on the components of the active object of that name. False if none knew the method.
    bool SendMessage(std::string_view objectName, std::string_view method, std::string_view argument = {}) const;

    /// Rises whenever an object or component is added, removed or moved, or an object is switched on or off.
    [[nodiscard]] std::uint64_t StructureVersion() const { return _structureVersion; }

    [[nodiscard]] AssetLibrary& Assets() { return _assets; }

private:
    friend class Component;
    friend class SceneObject;

    struct DelayedDestruction {
        Ref<SceneObject> Target;
        double Time;
    };

    [[nodiscard]] Document FindScene(std::string_view name);
    Scene& Open(const Document& document, std::string_view name, LoadSceneMode mode);
    void UnloadAllButPersistent();
    std::shared_ptr<SceneOperation> Enqueue(std::function<void()> perform);
    void RunOperations();

    void Enlist(Component& component);
    void StartComponents();
    void RunPass(Component::Pass pass, void (Component::*callback)());
    void Broadcast(const std::function<void(Component&)>& call) const;

    void DestroyAfter(SceneObject& object, float seconds);
    void FreeAtEndOfFrame(std::unique_ptr<Object> object) { _destroyed.push_back(std::move(object)); }
    void FinishFrame();
    void NoteStructureChange() { ++_structureVersion; }
    void Stop();

    AssetLibrary _assets;
    std::vector<std::unique_ptr<Scene>> _scenes;
    Ref<Scene> _active;
    Event<std::string_view, Document&> _sceneSources;
    std::deque<std::shared_ptr<SceneOperation>> _operations;

    std::vector<Ref<Component>> _starting;
    std::array<std::vector<Ref<Component>>, Component::PassCount> _passes;
    std::vector<Component*> _activationStack;

    std::vector<DelayedDestruction> _delayed;
    std::vector<std::unique_ptr<Object>> _destroyed;
    std::uint64_t _structureVersion = 0;
    std::vector<Subscription> _subscriptions;
};

/// The stage of the running engine.
[[nodiscard]] Stage& Scenes();

}  // namespace Korvath::Engine
