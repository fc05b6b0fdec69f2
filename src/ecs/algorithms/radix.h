#pragma once

#include <cstdint>

#include "native_memory/arena.h"

/// A stable sort of 32-bit keys in four counting passes.
namespace Korvath::Ecs::Radix {

/// One pass: `dest` receives `source` ordered by one byte.
void Sort(int byteIndex, NativeMemory::Slice<const std::uint32_t> source, NativeMemory::Slice<std::uint32_t> dest);
void Sort(int byteIndex, NativeMemory::Slice<const std::uint64_t> source, NativeMemory::Slice<std::uint64_t> dest);

void Sort(NativeMemory::Slice<std::uint32_t> data);
void Sort(NativeMemory::Slice<std::uint32_t> data, NativeMemory::Arena arena);

/// Sorts and returns, in arena memory, the position that each key had before.
NativeMemory::Slice<int> SortWithIndirection(NativeMemory::Slice<std::uint32_t> data, NativeMemory::Arena arena);

}  // namespace Korvath::Ecs::Radix
