#pragma once

#include <string>

namespace Korvath::Backend {

/// A long-lived part of a server that its host starts and stops.
class IService {
public:
    virtual ~IService() = default;

    [[nodiscard]] virtual std::string Name() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

}  // namespace Korvath::Backend
