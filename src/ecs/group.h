#pragma once

#include "ecs/view.h"

namespace Korvath::Ecs {

/// A system's view: it is updated before every run, and its entities stay the same all through the run.
class Group final : public View {
public:
    explicit Group(World& world) : View(world) {}

    void UpdateIndex() { Update(); }

    template <IComponentData... Ts>
    Group& Require(bool useCache = true) {
        return Chain(View::Require<Ts...>(useCache));
    }
    template <IBufferItemData... Ts>
    Group& RequireBuffer(bool useCache = true) {
        return Chain(View::RequireBuffer<Ts...>(useCache));
    }
    template <ITagComponent... Ts>
    Group& RequireTag() {
        return Chain(View::RequireTag<Ts...>());
    }
    template <IManagedComponentData... Ts>
    Group& RequireManaged() {
        return Chain(View::RequireManaged<Ts...>());
    }
    template <IComponentData... Ts>
    Group& Exclude() {
        return Chain(View::Exclude<Ts...>());
    }
    template <ITagComponent... Ts>
    Group& ExcludeTag() {
        return Chain(View::ExcludeTag<Ts...>());
    }
    template <IManagedComponentData... Ts>
    Group& ExcludeManaged() {
        return Chain(View::ExcludeManaged<Ts...>());
    }

    using View::AddComponents;
    /// Adds rows of zero bytes, or resets those that exist.
    template <IComponentData T>
    void AddComponents() {
        Tables().SetRowsDefault<T>(Entities(), true);
    }

    template <IComponentData T>
    void RemoveComponents() {
        Tables().DeleteRows(Tables().GetComponentType<T>(), Entities());
    }
    template <ITagComponent T>
    void RemoveTags() {
        Tables().DeleteRows(Tables().GetTagComponentType<T>(), Entities());
    }

    /// Overwrites each entity's `TTarget` with the bytes of its `TSource`.
    template <IComponentData TSource, IComponentData TTarget>
    void CopyComponents() {
        UpdateComponents<TTarget>(GetComponents<TSource>().template Reinterpret<TTarget>());
    }

private:
    static Group& Chain(View& self) { return static_cast<Group&>(self); }
};

}  // namespace Korvath::Ecs
