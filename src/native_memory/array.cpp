/*
 * Validates an array's length, then takes its block from the shared heap.
 */
#include "native_memory/array.h"

#include "platform/errors.h"

namespace Korvath::NativeMemory {

void* Detail::AllocateArray(ElementLayout layout, int length, Allocator allocator) {
    if (length < 0) {
        throw ArgumentOutOfRangeException("Length must be non negative", "length");
    }
    // The product is 64-bit, so an int length times an int size cannot overflow before this
    // comparison.
    if (layout.Bytes(length) > MemoryUtility::MaxBytes) {
        throw ArgumentOutOfRangeException(
            "Length * sizeof(T) cannot exceed " + std::to_string(MemoryUtility::MaxBytes) + " bytes", "length");
    }
    return MemoryUtility::Malloc(layout.Bytes(length), layout.Alignment, allocator);
}

}  // namespace Korvath::NativeMemory
