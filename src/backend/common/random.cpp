#include "backend/common/random.h"

#include "platform/immortal.h"

namespace Korvath::Backend {

IRandom& SystemRandom::Instance() {
    static Immortal<SystemRandom> instance;
    return *instance;
}

int SystemRandom::Next(int from, int to) {
    const std::scoped_lock lock(_mutex);
    return _random.Next(from, to);
}

}  // namespace Korvath::Backend
