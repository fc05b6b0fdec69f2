#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "native_memory/slice.h"

namespace Korvath::Ecs {

using NativeMemory::Allocator;
using NativeMemory::AsSlice;
using NativeMemory::Slice;

/// A 24-bit index above an 8-bit generation. All data of an entity lies in tables keyed, and ordered, by this id.
struct Entity {
    std::uint32_t Id = 0;

    static const Entity Invalid;

    /// Whether this names an entity at all; it may be dead.
    [[nodiscard]] constexpr bool IsValid() const { return Id != 0; }
    [[nodiscard]] constexpr int Index() const { return static_cast<int>(Id >> 8); }
    [[nodiscard]] constexpr int GetHashCode() const { return static_cast<int>(Id); }
    /// Eight hexadecimal digits.
    [[nodiscard]] std::string ToString() const;

    constexpr auto operator<=>(const Entity&) const = default;
};

inline constexpr Entity Entity::Invalid{};

/// A batch of entities that is only read.
using EntityBatch = Slice<const Entity>;

namespace EntityLayout {

inline constexpr int IndexCount = 1 << 24;

[[nodiscard]] constexpr Entity Construct(int index, std::uint8_t generation) {
    return {static_cast<std::uint32_t>(index) << 8 | generation};
}

[[nodiscard]] constexpr int GetIndex(Entity entity) {
    return entity.Index();
}

[[nodiscard]] constexpr std::uint8_t GetGeneration(Entity entity) {
    return static_cast<std::uint8_t>(entity.Id);
}

/// Index and generation.
[[nodiscard]] constexpr std::pair<int, std::uint8_t> Deconstruct(Entity entity) {
    return {GetIndex(entity), GetGeneration(entity)};
}

}  // namespace EntityLayout

}  // namespace Korvath::Ecs

template <>
struct std::hash<Korvath::Ecs::Entity> {
    std::size_t operator()(Korvath::Ecs::Entity entity) const { return entity.Id; }
};
