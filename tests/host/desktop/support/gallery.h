#pragma once

#include <filesystem>

#include "engine/asset_root.h"

namespace Korvath::Testing {

/// An asset root with a sample of everything that the renderer draws: "scenes/battle", "ui/widgets" and "robot".
inline std::filesystem::path GalleryRoot() {
    return Engine::DefaultAssetRoot().parent_path() / "tests/host/desktop/gallery";
}

}  // namespace Korvath::Testing
