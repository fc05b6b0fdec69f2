/*
 * Keeps the loaded scenes and calls their components through each frame. The constructor ties
 * queued scene operations, the component passes and the freeing of destroyed objects to phases of
 * the runtime. A component first waits in `_starting`; `StartComponents` starts it and puts it in
 * the lists of its passes, which `RunPass` walks and then prunes. The lists hold `Ref`s, and
 * `_destroyed` keeps memory until `FinishFrame`, so callbacks may destroy objects in the middle of
 * a walk.
 */
#include "engine/scene/stage.h"

#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene/object_builder.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {
namespace {

constexpr float ProgressBeforeActivation = 0.9f;

std::string AddressOf(std::string_view sceneName) {
    return std::string("scenes/").append(sceneName);
}

}  // namespace

Scene::Scene(std::string name) : _name(std::move(name)), _top(new SceneObject({})) {
    _top->_scene = this;
}

Stage::Stage() {
    _scenes.push_back(std::make_unique<Scene>("Persistent"));
    // This scene never passes through `Open`, which switches on the others, so its top is made
    // active by hand.
    PersistentScene().Top()._isActiveInHierarchy = true;

    auto& runtime = Runtime::Current();
    const auto runOn = [&](Phase phase, Component::Pass pass, void (Component::*callback)()) {
        _subscriptions.push_back(runtime.On(phase, [=, this] { RunPass(pass, callback); }));
    };
    _subscriptions.push_back(runtime.On(Phase::Input, [this] { RunOperations(); }));
    runOn(Phase::FixedUpdate, Component::FixedStep, &Component::OnFixedStep);
    runOn(Phase::Update, Component::Update, &Component::OnUpdate);
    runOn(Phase::Animation, Component::Animate, &Component::OnAnimate);
    runOn(Phase::LateUpdate, Component::LateUpdate, &Component::OnLateUpdate);
    _subscriptions.push_back(runtime.On(Phase::Destruction, [this] { FinishFrame(); }));
    _subscriptions.push_back(runtime.Stopping().Subscribe([this] { Stop(); }));

    _subscriptions.push_back(App().FocusChanged.Subscribe(
        [this](bool hasFocus) { Broadcast([=](Component& component) { component.OnFocus(hasFocus); }); }));
    _subscriptions.push_back(App().PauseChanged.Subscribe(
        [this](bool isPaused) { Broadcast([=](Component& component) { component.OnPause(isPaused); }); }));
}

Stage::~Stage() = default;

Scene* Stage::LoadScene(std::string_view name, LoadSceneMode mode) {
    const auto document = FindScene(name);
    return document ? &Open(document, name, mode) : nullptr;
}

std::shared_ptr<SceneOperation> Stage::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    const auto document = FindScene(name);
    // The document is looked up now and only the opening waits; the name is copied because the
    // caller's view may be gone by then.
    return document ? Enqueue([=, this, name = std::string(name)] { Open(document, name, mode); }) : nullptr;
}

void Stage::UnloadScene(Scene& scene) {
    if (&scene == &PersistentScene() || scene.Top()._isDying) {
        return;
    }
    // Cleared first, so that objects made by callbacks during the destruction go to the persistent
    // scene and not into the dying one.
    if (_active == scene) {
        _active = nullptr;
    }
    scene.Top().Destroy();
    scene.MarkDestroyed();

    // Searched for only after the destruction, whose callbacks may load or unload other scenes and
    // so move the entries.
    const auto owner = std::ranges::find(_scenes, &scene, &std::unique_ptr<Scene>::get);
    FreeAtEndOfFrame(std::move(*owner));
    _scenes.erase(owner);
    NoteStructureChange();
}

std::shared_ptr<SceneOperation> Stage::UnloadSceneAsync(Scene& scene) {
    if (&scene == &PersistentScene() || !scene.IsAlive()) {
        return nullptr;
    }
    return Enqueue([this, target = Ref(scene)] {
        if (target) {
            UnloadScene(*target);
        }
    });
}

Subscription Stage::AddSceneSource(std::function<Document(std::string_view)> find) {
    return _sceneSources.Subscribe(
        [find = std::move(find)](std::string_view name, Document& found) { found = found ? found : find(name); });
}

SceneObject* Stage::Find(std::string_view path) const {
    for (const auto& scene : _scenes) {
        if (auto* found = scene->Top().Find(path)) {
            return found;
        }
    }
    return nullptr;
}

bool Stage::SendMessage(std::string_view objectName, std::string_view method, std::string_view argument) const {
    bool isKnown = false;
    const auto* target = Find(objectName);
    for (std::size_t i = 0; target && target->IsActiveInHierarchy() && i < target->Components().size(); ++i) {
        RunGuarded([&] { isKnown |= target->Components()[i]->OnMessage(method, argument); });
    }
    return isKnown;
}

Stage::Document Stage::FindScene(std::string_view name) {
    Document found;
    // Sources come before the files, so one can stand in for a file of the same name.
    _sceneSources.Raise(name, found);
    return found ? found : _assets.Documents().Load(AddressOf(name));
}

Scene& Stage::Open(const Document& document, std::string_view name, LoadSceneMode mode) {
    auto made = std::make_unique<Scene>(std::string(name));
    // Built before anything is unloaded, so a document that makes this throw leaves the old scenes
    // in place.
    ObjectBuilder::BuildScene(document, AddressOf(name), made->Top());

    if (mode == LoadSceneMode::Single) {
        UnloadAllButPersistent();
        _active = *made;
    }
    auto& scene = *_scenes.emplace_back(std::move(made));
    NoteStructureChange();
    // Creates and enables the components, now that the scene is listed and their callbacks can
    // find it.
    scene.Top().RefreshActivity();
    SceneLoaded.ForEach([&](const auto& handler) { RunGuarded([&] { handler(scene, mode); }); });
    return scene;
}

void Stage::UnloadAllButPersistent() {
    // A copy, because unloading erases from `_scenes` and callbacks may unload further ones, whose
    // `Ref`s then turn null. The persistent scene is in it too, but `UnloadScene` ignores that
    // one.
    const std::vector<Ref<Scene>> scenes = [this] {
        std::vector<Ref<Scene>> newestFirst;
        std::ranges::transform(_scenes.rbegin(), _scenes.rend(), std::back_inserter(newestFirst),
                               &std::unique_ptr<Scene>::get);
        return newestFirst;
    }();
    for (const auto& scene : scenes) {
        if (scene) {
            UnloadScene(*scene);
        }
    }
}

std::shared_ptr<SceneOperation> Stage::Enqueue(std::function<void()> perform) {
    auto operation = _operations.emplace_back(std::make_shared<SceneOperation>());
    operation->_perform = std::move(perform);
    operation->_requestFrame = Time().FrameCount();
    return operation;
}

void Stage::RunOperations() {
    // An operation asked for in frame 10 runs in frame 11 at the earliest, even when another
    // operation in this loop asks for it.
    while (!_operations.empty() && _operations.front()->_requestFrame < Time().FrameCount()) {
        const auto operation = _operations.front();
        operation->_progress = ProgressBeforeActivation;
        if (!operation->AllowSceneActivation) {
            return;
        }
        _operations.pop_front();
        try {
            std::exchange(operation->_perform, nullptr)();
            StartComponents();
            operation->_progress = 1;
            operation->_done.TrySetResult();
        } catch (...) {
            operation->_done.TrySetException(std::current_exception());
        }
    }
}

void Stage::Enlist(Component& component) {
    if (!component._isStarted) {
        _starting.emplace_back(component);
        return;
    }
    for (int pass = 0; pass < Component::PassCount; ++pass) {
        // `_isInPass` prevents a second entry when a component is disabled and enabled again
        // before `RunPass` has pruned the list.
        if (!component._skipsPass[pass] && !std::exchange(component._isInPass[pass], true)) {
            _passes[pass].emplace_back(component);
        }
    }
}

void Stage::StartComponents() {
    // The list grows while it is walked, and a callback may free nothing before the end of the frame.
    for (std::size_t i = 0; i < _starting.size(); ++i) {
        auto* component = _starting[i].Get();
        // The flag is set before the callback, so a component listed twice starts once; one that
        // is not running is dropped unstarted.
        if (component && component->_isRunning && !std::exchange(component->_isStarted, true)) {
            Enlist(*component);
            RunGuarded([=] { component->OnStarted(); });
        }
    }
    _starting.clear();
}

void Stage::RunPass(Component::Pass pass, void (Component::*callback)()) {
    StartComponents();
    auto& components = _passes[pass];
    // The count is fixed beforehand: with three entries, a fourth added by a callback is first
    // called in the next run of this pass. Indices stay valid when the vector grows.
    for (std::size_t i = 0, count = components.size(); i < count; ++i) {
        if (auto* component = components[i].Get(); component && component->_isRunning) {
            RunGuarded([=] { (component->*callback)(); });
        }
    }
    // The flag is written along with the decision to keep an entry, so that `Enlist` can add a
    // dropped component again.
    std::erase_if(components, [pass](const Ref<Component>& entry) {
        auto* component = entry.Get();
        return !component || !(component->_isInPass[pass] = component->_isRunning && !component->_skipsPass[pass]);
    });
}

void Stage::Broadcast(const std::function<void(Component&)>& call) const {
    for (auto* component : FindAll<Component>()) {
        if (component->_isCreated) {
            RunGuarded([&] { call(*component); });
        }
    }
}

void Stage::DestroyAfter(SceneObject& object, float seconds) {
    _delayed.push_back({object, Time().Now() + seconds});
}

void Stage::FinishFrame() {
    for (std::size_t i = 0; i < _delayed.size(); ++i) {
        if (auto* target = _delayed[i].Target.Get(); target && _delayed[i].Time <= Time().Now()) {
            target->Destroy();
        }
    }
    std::erase_if(_delayed, [](const DelayedDestruction& entry) { return !entry.Target; });

    // A destructor may destroy more.
    while (!_destroyed.empty()) {
        // The batch is moved out first, so destructors add to a fresh list and not to the one
        // being freed.
        std::exchange(_destroyed, {});
    }
}

// Components hear of the end while the scenes still stand. Operations still queued are then
// dropped unperformed.
void Stage::Stop() {
    Broadcast([](Component& component) { component.OnQuit(); });
    _operations.clear();
    UnloadAllButPersistent();
    App().Quitting.ForEach([](const auto& handler) { RunGuarded(handler); });
    _assets.UnloadAll();
    // Takes the last child anew each time, as callbacks may change the list; the loop relies on
    // `Destroy` removing the object from it.
    for (const auto& objects = PersistentScene().Top().Children(); !objects.empty();) {
        objects.back()->Destroy();
    }
    FinishFrame();
}

Stage& Scenes() {
    return Runtime::Current().Get<Stage>();
}

}  // namespace Korvath::Engine
