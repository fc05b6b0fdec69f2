#pragma once

#include <filesystem>

namespace Korvath::Engine {

/// The `assets` folder of the checkout that this program was built from, whatever the working folder.
[[nodiscard]] std::filesystem::path DefaultAssetRoot();

}  // namespace Korvath::Engine
