/*
 * Numbers component types by counting up from 1, which leaves 0 to mean unassigned.
 */
#include "ecs/component.h"

namespace Korvath::Ecs {

int TypeUtility::AssignTypeIndex(ComponentInfo& info) {
    static int last = 0;
    if (info.TypeIndex == 0) {
        info.TypeIndex = ++last;
    }
    return info.TypeIndex;
}

}  // namespace Korvath::Ecs
