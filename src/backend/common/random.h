#pragma once

#include <mutex>

#include "platform/random.h"

namespace Korvath::Backend {

class IRandom {
public:
    virtual ~IRandom() = default;
    /// In [from, to), or `from` when they are equal. Throws `ArgumentOutOfRangeException` when `to` is the smaller.
    virtual int Next(int from, int to) = 0;
};

/// The clock-seeded generator that all threads share.
class SystemRandom final : public IRandom {
public:
    [[nodiscard]] static IRandom& Instance();

    int Next(int from, int to) override;

private:
    std::mutex _mutex;
    Random _random;
};

}  // namespace Korvath::Backend
