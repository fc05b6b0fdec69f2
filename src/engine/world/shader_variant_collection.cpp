/*
 * Reads a list of shader variant names and hands it to the host's warm-up hook, if one is set.
 */
#include "engine/world/shader_variant_collection.h"

#include "engine/application.h"
#include "engine/scene/field.h"

namespace Korvath::Engine {

void ShaderVariantCollection::Read(Field& data) {
    data.Read("variants", Variants);
}

void ShaderVariantCollection::WarmUp() const {
    if (const auto& warmUp = App().Graphics.WarmUpShaders) {
        warmUp(Variants);
    }
}

}  // namespace Korvath::Engine
