#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Korvath::NativeMemory {

/// How long a block is meant to live. All kinds share one heap; `Invalid` marks a container that owns nothing.
enum class Allocator : std::int32_t { Invalid = 0, None = 1, Temp = 2, TempJob = 3, Persistent = 4 };

/// A plain record that may be moved, copied and cleared as raw bytes.
template <typename T>
concept Unmanaged = std::is_trivially_copyable_v<T>;

/// All that the untyped container code knows of an element type.
struct ElementLayout {
    int Size = 0;
    int Alignment = 1;

    [[nodiscard]] constexpr std::int64_t Bytes(std::int64_t count) const { return count * Size; }
};

template <typename T>
inline constexpr ElementLayout LayoutOf{sizeof(T), alignof(T)};

/// Raw memory. The block operations accept null pointers with a size of zero, as empty slices have them.
namespace MemoryUtility {

/// The largest block that a container may ask for.
inline constexpr std::int64_t MaxBytes = 2147483647;
inline constexpr int MaxAlignment = 64;

/// The block is uninitialised. Throws when there is no memory.
[[nodiscard]] void* Malloc(std::int64_t size, int alignment, Allocator allocator);
void Free(void* memory, Allocator allocator);

inline void MemClear(void* destination, std::int64_t size) {
    if (size != 0) {
        std::memset(destination, 0, static_cast<std::size_t>(size));
    }
}

inline void MemCpy(void* destination, const void* source, std::int64_t size) {
    if (size != 0) {
        std::memcpy(destination, source, static_cast<std::size_t>(size));
    }
}

inline void MemMove(void* destination, const void* source, std::int64_t size) {
    if (size != 0) {
        std::memmove(destination, source, static_cast<std::size_t>(size));
    }
}

template <Unmanaged T>
[[nodiscard]] T ReadArrayElement(const void* source, int index) {
    return static_cast<const T*>(source)[index];
}

template <typename T>
[[nodiscard]] constexpr int AlignOf() {
    return alignof(T);
}

}  // namespace MemoryUtility

namespace CollectionUtility {

/// The smallest power of two that is not below `value`, for 1 to 2^30.
[[nodiscard]] constexpr int CeilPow2(int value) {
    auto bits = static_cast<std::uint32_t>(value) - 1;
    for (int shift = 1; shift < 32; shift *= 2) {
        bits |= bits >> shift;
    }
    return static_cast<int>(bits + 1);
}

[[nodiscard]] constexpr int GetDefaultCapacity() {
    return 4;
}

}  // namespace CollectionUtility

}  // namespace Korvath::NativeMemory
