/*
 * Throws for `BufferHandle::Pool` when a handle has no buffer pointer.
 */
#include "ecs/access.h"

namespace Korvath::Ecs {

void BufferHandle::ThrowNoBuffer() {
    throw InvalidOperationException("The handle names no buffer");
}

}  // namespace Korvath::Ecs
