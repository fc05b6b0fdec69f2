/*
 * Gives the asset folder, whose path is fixed at build time.
 */
#include "engine/asset_root.h"

namespace Korvath::Engine {

std::filesystem::path DefaultAssetRoot() {
    return KORVATH_ASSET_ROOT;
}

}  // namespace Korvath::Engine
