/*
 * Keeps the tree of objects: who owns whom, where each stands in space, and which are active.
 * Parents own their children and components, and the links upward are plain pointers. Creating,
 * moving and switching objects follow one pattern: alter the links or flags, call
 * `RefreshActivity` to run the callbacks that are due, then tell the parent with
 * `NotifyChildrenChanged`. Callbacks may change the tree again, so the loops around them go by
 * index, and what is destroyed stays in memory until the end of the frame.
 */
#include "engine/scene/scene_object.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/object_builder.h"
#include "engine/scene/stage.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {
namespace {

template <typename T>
auto FindOwner(std::vector<std::unique_ptr<T>>& owners, const T* item) {
    return std::ranges::find(owners, item, &std::unique_ptr<T>::get);
}

template <typename T>
std::unique_ptr<T> Extract(std::vector<std::unique_ptr<T>>& owners, const T* item) {
    // `item` must be in the list, for the search result is used unchecked. Moving it out first
    // keeps the erase from deleting it.
    const auto owner = FindOwner(owners, item);
    auto extracted = std::move(*owner);
    owners.erase(owner);
    return extracted;
}

// Goes through the tree level by level, so a child wins over a grandchild of the same name. `top`
// itself is not considered.
SceneObject* FindNearest(const SceneObject& top, std::string_view name) {
    std::vector<const SceneObject*> queue{&top};
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (const auto& child : queue[next]->Children()) {
            if (child->Name() == name) {
                return child.get();
            }
            queue.push_back(child.get());
        }
    }
    return nullptr;
}

}  // namespace

SceneObject& SceneObject::Create(std::string name, SceneObject* parent) {
    auto& holder = parent ? *parent : Scenes().ActiveScene().Top();
    auto& object = holder.Adopt(std::unique_ptr<SceneObject>(new SceneObject(std::move(name))));
    object.RefreshActivity();
    holder.NotifyChildrenChanged();
    return object;
}

SceneObject& SceneObject::Instantiate(SceneObject* parent) const {
    auto& holder = parent ? *parent : Scenes().ActiveScene().Top();
    auto& copy = ObjectBuilder::Copy(*this, holder);
    copy.RefreshActivity();
    holder.NotifyChildrenChanged();
    return copy;
}

void SceneObject::Destroy() {
    // A callback that destroys the object again ends here. `_isDying` also makes `SpreadActivity`
    // count the object as inactive.
    if (!IsAlive() || std::exchange(_isDying, true)) {
        return;
    }
    RefreshActivity();
    std::vector<Component*> components;
    Collect(components, Search::IncludeInactive);
    // An ancestor may be in the middle of switching off, and not have come to these yet.
    std::for_each(components.rbegin(), components.rend(), std::mem_fn(&Component::DisableIfDue));
    // In reverse, so children go before their parents. `Ref`s to the tree still work in these
    // callbacks, since it is marked as destroyed only after them.
    std::for_each(components.rbegin(), components.rend(), std::mem_fn(&Component::NotifyDestroyed));
    MarkTreeDestroyed();

    if (auto* parent = _parent) {
        Scenes().FreeAtEndOfFrame(Detach());
        parent->NotifyChildrenChanged();
    }
}

void SceneObject::DestroyAfter(float seconds) {
    Scenes().DestroyAfter(*this, seconds);
}

void SceneObject::KeepAcrossScenes() {
    MoveUnder(Scenes().PersistentScene().Top());
}

std::string SceneObject::Path() const {
    return Parent() ? Parent()->Path() + "/" + _name : _name;
}

Scene* SceneObject::GetScene() const {
    return _parent ? _parent->GetScene() : _scene;
}

void SceneObject::SetActive(bool isActive) {
    if (std::exchange(_isActiveSelf, isActive) != isActive && _parent) {
        // Held before the callbacks run, as they may move or destroy this object and so change
        // `_parent`.
        auto& parent = *_parent;
        RefreshActivity();
        parent.NotifyChildrenChanged();
    }
}

void SceneObject::SetParent(SceneObject* parent) {
    MoveUnder(parent ? *parent : Top());
}

int SceneObject::SiblingIndex() const {
    return _parent ? static_cast<int>(FindOwner(_parent->_children, this) - _parent->_children.begin()) : 0;
}

void SceneObject::SetSiblingIndex(int index) {
    if (!_parent) {
        return;
    }
    auto& siblings = _parent->_children;
    index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (siblings[index].get() != this) {
        // The index is the final place: moving A to 1 in A, B, C leaves B, C and then gives B, A,
        // C.
        auto self = Extract(siblings, this);
        siblings.insert(siblings.begin() + index, std::move(self));
        _parent->NotifyChildrenChanged();
    }
}

bool SceneObject::IsWithin(const SceneObject& ancestor) const {
    return this == &ancestor || (_parent && _parent->IsWithin(ancestor));
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const auto slash = path.find('/');
    // Takes the nearest match for the first name and goes on from there without turning back:
    // "Panel/Label" finds nothing if the nearest Panel has no Label below it, even if another has.
    // The Label may lie at any depth.
    auto* found = FindNearest(*this, path.substr(0, slash));
    return found && slash != path.npos ? found->Find(path.substr(slash + 1)) : found;
}

Vector3 SceneObject::Position() const {
    return Parent() ? _parent->TransformPoint(LocalPosition) : LocalPosition;
}

void SceneObject::SetPosition(Vector3 position) {
    LocalPosition = Parent() ? _parent->InverseTransformPoint(position) : position;
}

Quaternion SceneObject::Rotation() const {
    return Parent() ? _parent->Rotation() * LocalRotation : LocalRotation;
}

void SceneObject::SetRotation(Quaternion rotation) {
    // For a unit quaternion the conjugate is the inverse, so this takes out the parent's turn;
    // normalising removes the rounding error.
    LocalRotation = Parent() ? glm::normalize(glm::conjugate(_parent->Rotation()) * rotation) : rotation;
}

Vector3 SceneObject::Scale() const {
    // Multiplied axis by axis without regard to rotation: an unscaled child turned by 90 degrees
    // about z under a parent scaled 2, 1, 1 still reports 2, 1, 1.
    return Parent() ? _parent->Scale() * LocalScale : LocalScale;
}

Vector3 SceneObject::TransformPoint(Vector3 local) const {
    // Scale, then rotation, then position, which is also what `LocalMatrix` does. At 10 on x, with
    // a scale of 2 and no rotation, 1 becomes 12.
    const auto inParent = LocalPosition + LocalRotation * (LocalScale * local);
    return Parent() ? _parent->TransformPoint(inParent) : inParent;
}

Vector3 SceneObject::InverseTransformPoint(Vector3 world) const {
    const auto inParent = Parent() ? _parent->InverseTransformPoint(world) : world;
    // Undoes those steps backwards, so 12 becomes (12 - 10) / 2 = 1. No axis of the scale may be
    // zero.
    return glm::conjugate(LocalRotation) * (inParent - LocalPosition) / LocalScale;
}

glm::mat4 SceneObject::LocalMatrix() const {
    const auto axes = glm::mat3_cast(LocalRotation);
    return {Vector4(axes[0] * LocalScale.x, 0), Vector4(axes[1] * LocalScale.y, 0), Vector4(axes[2] * LocalScale.z, 0),
            Vector4(LocalPosition, 1)};
}

glm::mat4 SceneObject::WorldMatrix() const {
    return Parent() ? _parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, AuthoredFactory factory) {
    if (!IsAlive()) {
        ThrowMissingObject();
    }
    auto& added = *_components.emplace_back(std::move(component));
    added._owner = this;
    // `CopyTree` skips components without a factory, so this is what lets the component be copied.
    added._origin.Factory = factory;
    Scenes().NoteStructureChange();
    added.OnAfterLoad();
    added.CreateIfActive();
    added.EnableIfDue();
    return added;
}

void SceneObject::Remove(Component& component) {
    Scenes().FreeAtEndOfFrame(Extract(_components, &component));
    Scenes().NoteStructureChange();
}

// Only links the child in as the last one. Activity and notifications are left to the caller,
// which lets `ObjectBuilder` put a tree together without waking it.
SceneObject& SceneObject::Adopt(std::unique_ptr<SceneObject> child) {
    if (!IsAlive()) {
        ThrowMissingObject();
    }
    child->_parent = this;
    return *_children.emplace_back(std::move(child));
}

// There must be a parent. The result owns this object, so dropping it deletes the object.
std::unique_ptr<SceneObject> SceneObject::Detach() {
    return Extract(std::exchange(_parent, nullptr)->_children, this);
}

void SceneObject::MoveUnder(SceneObject& parent) {
    if (&parent == _parent || !IsAlive()) {
        return;
    }
    // Checked before `Detach`: if `Adopt` threw on a destroyed parent, the detached tree would be
    // deleted with its pointer.
    if (parent.IsWithin(*this) || !parent.IsAlive()) {
        throw InvalidOperationException("An object cannot be moved under itself or under a destroyed one.");
    }
    auto& previous = *_parent;
    parent.Adopt(Detach());
    RefreshActivity();
    for (std::size_t i = 0; i < _components.size(); ++i) {
        RunGuarded([&] { _components[i]->OnParentChanged(); });
    }
    previous.NotifyChildrenChanged();
    parent.NotifyChildrenChanged();
}

SceneObject& SceneObject::Top() {
    return _parent ? _parent->Top() : *this;
}

// A child that is switched off hides its whole branch, unless inactive ones are wanted. This
// object's own flag is not looked at.
void SceneObject::Collect(std::vector<Component*>& components, Search search) const {
    for (const auto& component : _components) {
        components.push_back(component.get());
    }
    for (const auto& child : _children) {
        if (child->_isActiveSelf || search == Search::IncludeInactive) {
            child->Collect(components, search);
        }
    }
}

void SceneObject::RefreshActivity() {
    // Callbacks switch other objects, so the list is a stack that nested calls extend, and each component checks for
    // itself whether its callback is still due.
    auto& affected = Scenes()._activationStack;
    // This call's part runs from `first` up to `end`. If it holds 0 to 2, a nested call uses 3
    // onwards and cuts the list back to 3 when done. The list may be reallocated meanwhile, hence
    // the indices.
    const auto first = affected.size();
    SpreadActivity(_parent ? _parent->_isActiveInHierarchy : _scene != nullptr, affected);
    const auto end = affected.size();

    // Disabling goes from the children up. Creating is a pass of its own, so it has gone through
    // the whole part before the first component is enabled.
    for (auto i = end; i > first; --i) {
        affected[i - 1]->DisableIfDue();
    }
    for (auto i = first; i < end; ++i) {
        affected[i]->CreateIfActive();
    }
    for (auto i = first; i < end; ++i) {
        affected[i]->EnableIfDue();
    }
    affected.resize(first);
}

void SceneObject::SpreadActivity(bool isParentActive, std::vector<Component*>& affected) {
    const bool isActive = isParentActive && _isActiveSelf && !_isDying;
    // An object that stays as it was ends the descent, since the state below follows from it. A
    // child switched off by itself thus keeps its branch out of the list when the parent wakes.
    if (std::exchange(_isActiveInHierarchy, isActive) == isActive) {
        return;
    }
    for (const auto& component : _components) {
        affected.push_back(component.get());
    }
    for (const auto& child : _children) {
        child->SpreadActivity(isActive, affected);
    }
}

// From here on `Ref`s to anything in the tree read as null, though the memory is still there.
void SceneObject::MarkTreeDestroyed() {
    MarkDestroyed();
    for (const auto& component : _components) {
        component->MarkDestroyed();
    }
    for (const auto& child : _children) {
        child->MarkTreeDestroyed();
    }
}

void SceneObject::NotifyChildrenChanged() {
    Scenes().NoteStructureChange();
    // Callbacks may add components, which can move the list, or destroy this object, which ends
    // the loop.
    for (std::size_t i = 0; IsAlive() && i < _components.size(); ++i) {
        RunGuarded([&] { _components[i]->OnChildrenChanged(); });
    }
}

}  // namespace Korvath::Engine
