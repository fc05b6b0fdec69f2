#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/object.h"
#include "engine/scene/type_registry.h"

namespace Korvath {
class TaskOwner;
}

namespace Korvath::Engine {

class SceneObject;

/// A piece of behaviour on a scene object. It runs while it is enabled and its object is active in the hierarchy.
/// A callback's failure is logged and the others go on.
class Component : public Object, public Authored {
public:
    Component();
    ~Component() override;

    /// Valid from `Read` on; not in the constructor.
    [[nodiscard]] SceneObject& Owner() const { return *_owner; }
    /// Its key in data, such as "SphereCollider#rear"; empty when code added it.
    [[nodiscard]] std::string_view AuthoredKey() const { return _origin.Key; }

    [[nodiscard]] bool IsEnabled() const { return _isEnabled; }
    void SetEnabled(bool isEnabled);
    /// True between `OnEnabled` and `OnDisabled`.
    [[nodiscard]] bool IsRunning() const { return _isRunning; }

    /// Removes just this component from its object.
    void Destroy();

    /// For tasks that must not outlive this component. They are dropped after `OnDestroyed`.
    [[nodiscard]] TaskOwner& Tasks();

    /// A call by name, from `Stage::SendMessage` or from an event wired in data. True if the name was known.
    virtual bool OnMessage(std::string_view /*method*/, std::string_view /*argument*/) { return false; }
    /// The UI layout gave this object's rectangle another size.
    virtual void OnRectResized() {}
    /// The animator on this object has posed its nodes.
    virtual void OnAnimatorMove() {}

protected:
    /// Every component loaded or copied with this one has read its fields. Also runs when inactive and in templates.
    virtual void OnAfterLoad() {}
    /// Once, when the object is first active, enabled or not. All that wake together do so before any is enabled.
    virtual void OnCreated() {}
    /// Inside the call that causes it: parents before children, components in their order.
    virtual void OnEnabled() {}
    /// Once, before the first fixed step or update in which it runs.
    virtual void OnStarted() {}
    /// Inside the call that causes it, in the reverse order of `OnEnabled`.
    virtual void OnDisabled() {}
    /// Only after `OnCreated`. Everything destroyed with it is disabled by now, and its handles still hold.
    virtual void OnDestroyed() {}

    /// The object moved to another parent.
    virtual void OnParentChanged() {}
    /// A child was added, removed, reordered, or switched on or off.
    virtual void OnChildrenChanged() {}

    virtual void OnFocus(bool /*hasFocus*/) {}
    virtual void OnPause(bool /*isPaused*/) {}
    virtual void OnQuit() {}

private:
    friend class SceneObject;
    friend class ObjectBuilder;
    friend class Stage;

    enum Pass { FixedStep, Update, Animate, LateUpdate, PassCount };

    // Override these to be called every frame. The defaults take the component off that pass, so idle ones cost
    // nothing.
    virtual void OnFixedStep() { _skipsPass[FixedStep] = true; }
    virtual void OnUpdate() { _skipsPass[Update] = true; }
    virtual void OnAnimate() { _skipsPass[Animate] = true; }
    virtual void OnLateUpdate() { _skipsPass[LateUpdate] = true; }

    void CreateIfActive();
    void EnableIfDue();
    void DisableIfDue();
    void NotifyDestroyed();
    [[nodiscard]] bool ShouldRun() const;

    /// What a copy is made from.
    struct Origin {
        AuthoredFactory Factory = nullptr;
        std::string_view Key;
        std::shared_ptr<const nlohmann::ordered_json> Data;
        /// In the order in which `Read` asked for them.
        std::vector<Ref<Object>> References{};
    };

    SceneObject* _owner = nullptr;
    Origin _origin;
    std::unique_ptr<TaskOwner> _tasks;
    bool _isEnabled = true;
    bool _isCreated = false;
    bool _isRunning = false;
    bool _isStarted = false;
    bool _isDying = false;
    bool _skipsPass[PassCount] = {};
    bool _isInPass[PassCount] = {};
};

}  // namespace Korvath::Engine
