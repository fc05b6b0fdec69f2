/*
 * Prints an id zero-padded: index 1 with generation 2 gives 00000102.
 */
#include "ecs/entity.h"

#include <fmt/core.h>

namespace Korvath::Ecs {

std::string Entity::ToString() const {
    return fmt::format("{:08x}", Id);
}

}  // namespace Korvath::Ecs
