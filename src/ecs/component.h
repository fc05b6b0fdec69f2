#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "ecs/entity.h"

// A type becomes a component by declaring its name. The type of that constant tells the kind:
//
//     struct Durability {
//         static constexpr Ecs::ComponentName TypeName = "Korvath.Battle.Foundation.Durability";
//         float Value = 0;
//     };
//
//     struct AliveTag {
//         static constexpr Ecs::TagName TypeName = "Korvath.Battle.Foundation.AliveTag";
//     };

namespace Korvath::Ecs {

enum class ComponentKind : std::uint8_t { Dense, Tag, Buffer, Managed };

template <ComponentKind OfKind>
struct KindName : std::string_view {
    static constexpr ComponentKind Kind = OfKind;

    consteval KindName(const char* fullName) : std::string_view(fullName) {}
};

/// One plain row per entity. Its default is all zero bytes, so its fields must not default to anything else.
using ComponentName = KindName<ComponentKind::Dense>;
/// No data: an entity has the tag or has not.
using TagName = KindName<ComponentKind::Tag>;
/// The item of a list of plain records that each entity has for itself.
using BufferItemName = KindName<ComponentKind::Buffer>;
/// A shared object per entity, made and destroyed by a factory.
using ManagedName = KindName<ComponentKind::Managed>;

template <typename T>
concept IComponentData = NativeMemory::Unmanaged<T> && std::same_as<decltype(T::TypeName), const ComponentName>;
template <typename T>
concept ITagComponent = std::same_as<decltype(T::TypeName), const TagName>;
template <typename T>
concept IBufferItemData = NativeMemory::Unmanaged<T> && std::same_as<decltype(T::TypeName), const BufferItemName>;
template <typename T>
concept IManagedComponentData = std::same_as<decltype(T::TypeName), const ManagedName>;

/// The table of one component type in one world.
struct ComponentType {
    static constexpr std::string_view TypeName = "Kestrix.ComponentType";

    std::uint16_t TableIndex = 0;

    [[nodiscard]] constexpr bool IsValid() const { return TableIndex != 0; }
    constexpr bool operator==(const ComponentType&) const = default;
};

/// Names one entity's buffer. A component may store it; `World::RestoreBuffer` opens it again.
struct BufferComponentData {
    static constexpr ComponentName TypeName = "Kestrix.BufferComponentData";

    std::uint8_t Generation = 0;
    int Index = 0;

    constexpr bool operator==(const BufferComponentData&) const = default;
};

/// All that the untyped core knows of a component type.
struct ComponentInfo {
    ComponentKind Kind;
    NativeMemory::ElementLayout Layout;
    std::string_view Name;
    /// Zero until `TypeUtility::GetTypeIndex` is first asked.
    int TypeIndex = 0;
};

template <typename T>
inline constinit ComponentInfo InfoOf{decltype(T::TypeName)::Kind, NativeMemory::LayoutOf<T>, T::TypeName};

/// Process-wide ids of component types, from 1 in the order of first use.
namespace TypeUtility {

/// The first use of a type gives it the next id.
[[nodiscard]] int AssignTypeIndex(ComponentInfo& info);

[[nodiscard]] inline int GetTypeIndex(ComponentInfo& info) {
    return info.TypeIndex != 0 ? info.TypeIndex : AssignTypeIndex(info);
}

template <typename T>
[[nodiscard]] int GetTypeIndex() {
    return GetTypeIndex(InfoOf<T>);
}

}  // namespace TypeUtility

}  // namespace Korvath::Ecs
