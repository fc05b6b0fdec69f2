#pragma once

#include <string>
#include <vector>

#include <glm/ext/matrix_float4x4.hpp>

#include "engine/maths.h"
#include "engine/scene/component.h"

namespace Korvath::Engine {

class Scene;

/// Whether a search also looks at objects that are switched off.
enum class Search { ActiveOnly, IncludeInactive };

/// A node of a scene: a name, a transform, components and children. Its parent owns it; others hold a `Ref`.
class SceneObject final : public Object {
public:
    /// An empty object under `parent`, or at the top of the active scene.
    static SceneObject& Create(std::string name, SceneObject* parent = nullptr);

    /// Copies this object or template, with its children, under `parent` or to the top of the active scene. The copy
    /// has the present names, activity and local transforms, and components as they were authored, their references to
    /// each other leading into the copy.
    SceneObject& Instantiate(SceneObject* parent = nullptr) const;

    /// Takes effect at once, for its children too; the memory lasts to the end of the frame.
    void Destroy();
    /// Destroys it after so much game time.
    void DestroyAfter(float seconds);
    /// Moves it to the top of the scene that no load replaces.
    void KeepAcrossScenes();

    [[nodiscard]] const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    /// "Canvas/Panel/Title"
    [[nodiscard]] std::string Path() const;
    [[nodiscard]] int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer & 31; }
    /// Null in a template.
    [[nodiscard]] Scene* GetScene() const;

    [[nodiscard]] bool IsActiveSelf() const { return _isActiveSelf; }
    [[nodiscard]] bool IsActiveInHierarchy() const { return _isActiveInHierarchy; }
    void SetActive(bool isActive);

    /// Null at the top of a scene or template.
    [[nodiscard]] SceneObject* Parent() const { return _parent && _parent->_parent ? _parent : nullptr; }
    /// Null moves it to the top of its scene. It keeps its local transform.
    void SetParent(SceneObject* parent);
    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& Children() const { return _children; }
    [[nodiscard]] int SiblingIndex() const;
    /// An index out of range means the nearest end.
    void SetSiblingIndex(int index);
    /// True also for the object itself.
    [[nodiscard]] bool IsWithin(const SceneObject& ancestor) const;
    /// The nearest descendant of that name, active or not; "Panel/Title" looks for one name below the other.
    [[nodiscard]] SceneObject* Find(std::string_view path) const;

    Vector3 LocalPosition{0};
    Quaternion LocalRotation = Maths::NoRotation;
    Vector3 LocalScale{1};

    [[nodiscard]] Vector3 Position() const;
    void SetPosition(Vector3 position);
    [[nodiscard]] Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    /// The product of the scales on the way up; exact unless a rotated child is scaled unevenly.
    [[nodiscard]] Vector3 Scale() const;
    [[nodiscard]] Vector3 Forward() const { return Rotation() * Maths::Forward; }
    [[nodiscard]] Vector3 TransformPoint(Vector3 local) const;
    [[nodiscard]] Vector3 InverseTransformPoint(Vector3 world) const;
    [[nodiscard]] glm::mat4 LocalMatrix() const;
    [[nodiscard]] glm::mat4 WorldMatrix() const;

    /// It is created and enabled before this returns, if the object is active.
    template <typename T, typename... Args>
    T& Add(Args&&... args) {
        AuthoredFactory factory = nullptr;
        if constexpr (sizeof...(Args) == 0) {
            factory = &MakeAuthored<T>;
        }
        return static_cast<T&>(Attach(std::make_unique<T>(std::forward<Args>(args)...), factory));
    }

    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // `T` is a component type or an interface. The single forms answer null when there is none.
    template <typename T>
    [[nodiscard]] T* Get() const {
        for (const auto& component : _components) {
            if (auto* typed = dynamic_cast<T*>(component.get())) {
                return typed;
            }
        }
        return nullptr;
    }

    /// On this object, then upward, active or not.
    template <typename T>
    [[nodiscard]] T* GetInParents() const {
        for (const auto* object = this; object; object = object->_parent) {
            if (auto* found = object->Get<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    /// On this object, then depth first.
    template <typename T>
    [[nodiscard]] T* GetInChildren(Search search = Search::ActiveOnly) const {
        const auto all = GetAllInChildren<T>(search);
        return all.empty() ? nullptr : all.front();
    }

    template <typename T>
    [[nodiscard]] std::vector<T*> GetAllInChildren(Search search = Search::ActiveOnly) const {
        std::vector<Component*> all;
        Collect(all, search);
        std::vector<T*> typed;
        for (auto* component : all) {
            if (auto* match = dynamic_cast<T*>(component)) {
                typed.push_back(match);
            }
        }
        return typed;
    }

private:
    friend class Component;
    friend class ObjectBuilder;
    friend class Scene;
    friend class Stage;
    friend class Template;

    explicit SceneObject(std::string name) : _name(std::move(name)) {}

    Component& Attach(std::unique_ptr<Component> component, AuthoredFactory factory);
    void Remove(Component& component);
    SceneObject& Adopt(std::unique_ptr<SceneObject> child);
    std::unique_ptr<SceneObject> Detach();
    void MoveUnder(SceneObject& parent);
    [[nodiscard]] SceneObject& Top();

    void Collect(std::vector<Component*>& components, Search search) const;
    void RefreshActivity();
    void SpreadActivity(bool isParentActive, std::vector<Component*>& affected);
    void MarkTreeDestroyed();
    void NotifyChildrenChanged();

    std::string _name;
    /// The objects at the top have a hidden parent, which belongs to the scene or template.
    SceneObject* _parent = nullptr;
    /// Set on that hidden parent only.
    Scene* _scene = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    int _layer = 0;
    bool _isActiveSelf = true;
    bool _isActiveInHierarchy = false;
    bool _isDying = false;
};

/// Copies the component's object, as `SceneObject::Instantiate`, and answers the component of the copy.
template <std::derived_from<Component> T>
T& Instantiate(const T& original, SceneObject* parent = nullptr) {
    return *original.Owner().Instantiate(parent).template Get<T>();
}

}  // namespace Korvath::Engine
