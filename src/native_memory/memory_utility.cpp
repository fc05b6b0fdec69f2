#include "native_memory/memory_utility.h"

#include <new>

#include "platform/errors.h"

namespace Korvath::NativeMemory::MemoryUtility {

// `Free` is not told the alignment, so every block gets the largest one.
void* Malloc(std::int64_t size, int alignment, Allocator) {
    if (alignment > MaxAlignment) {
        throw ArgumentOutOfRangeException("Alignment is too large", "alignment");
    }
    return ::operator new(static_cast<std::size_t>(size), std::align_val_t{MaxAlignment});
}

void Free(void* memory, Allocator) {
    ::operator delete(memory, std::align_val_t{MaxAlignment});
}

}  // namespace Korvath::NativeMemory::MemoryUtility
