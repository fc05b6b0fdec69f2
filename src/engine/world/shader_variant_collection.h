#pragma once

#include "engine/scene/assets.h"

namespace Korvath::Engine {

/// The renderer's programs that a scene is going to draw with, such as "world/mesh".
class ShaderVariantCollection final : public Asset {
public:
    std::vector<std::string> Variants;

    void Read(Field& data) override;
    /// Has the host compile them now; without a host that draws, nothing happens.
    void WarmUp() const;
};

}  // namespace Korvath::Engine
