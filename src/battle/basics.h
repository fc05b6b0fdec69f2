#pragma once

#include <concepts>
#include <cstdint>

#include "ecs/component.h"
#include "engine/maths.h"

// The first line of a battle record: it says what kind of component the record is.
#define KORVATH_BATTLE_RECORD(Kind, Name) static constexpr Ecs::Kind TypeName = "Korvath.Battle.Foundation." #Name
#define KORVATH_BATTLE_COMPONENT(Name) KORVATH_BATTLE_RECORD(ComponentName, Name)
#define KORVATH_BATTLE_ITEM(Name) KORVATH_BATTLE_RECORD(BufferItemName, Name)

/// Declares a whole tag.
#define KORVATH_BATTLE_TAG(Name)              \
    struct Name {                             \
        KORVATH_BATTLE_RECORD(TagName, Name); \
    }

/// Lets the members of an enumeration be combined and tested.
#define KORVATH_BATTLE_FLAGS(Flags)                                                  \
    constexpr Flags operator|(Flags left, Flags right) {                             \
        return static_cast<Flags>(static_cast<int>(left) | static_cast<int>(right)); \
    }                                                                                \
    constexpr Flags& operator|=(Flags& left, Flags right) {                          \
        return left = left | right;                                                  \
    }                                                                                \
    [[nodiscard]] constexpr bool HasFlag(Flags flags, Flags flag) {                  \
        return (flags | flag) == flags;                                              \
    }

namespace Korvath::Ecs {
class World;
}

namespace Korvath::Battle {

using Ecs::ComponentType;
using Ecs::Entity;
using Ecs::EntityBatch;
using Engine::Vector3;
using NativeMemory::Slice;

/// Below this a durability is dead, a shield is gone and a chance is none.
inline constexpr float Epsilon = 1.1920929e-7f;

// Scripts choose the terms of integer stats, so their sums wrap around instead of overflowing.

[[nodiscard]] constexpr int WrappingAdd(int left, int right) {
    return static_cast<int>(static_cast<std::uint32_t>(left) + static_cast<std::uint32_t>(right));
}

[[nodiscard]] constexpr int WrappingSubtract(int left, int right) {
    return static_cast<int>(static_cast<std::uint32_t>(left) - static_cast<std::uint32_t>(right));
}

[[nodiscard]] inline float DistanceSquared(Vector3 from, Vector3 to) {
    return Engine::Maths::LengthSquared(to - from);
}

}  // namespace Korvath::Battle
