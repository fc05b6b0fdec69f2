/*
 * Throws for the header's templates, which need only the function's declaration.
 */
#include "bindings/array_slice.h"

#include "platform/errors.h"

namespace Korvath::Bindings {

void ThrowIndexOutOfRange() {
    throw IndexOutOfRangeException("Index was outside the bounds of the array.");
}

}  // namespace Korvath::Bindings
