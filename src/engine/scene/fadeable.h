#pragma once

namespace Korvath::Engine {

/// A component that an animation can fade.
class IFadeable {
public:
    virtual void SetOpacity(float opacity) = 0;

protected:
    ~IFadeable() = default;
};

}  // namespace Korvath::Engine
