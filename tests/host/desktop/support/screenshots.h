#pragma once

#include <filesystem>
#include <memory>

#include "engine/ui/drawing/atlas.h"
#include "engine/ui/support/ui_driver.h"

namespace Korvath::Testing {

/// Draws the running engine as the game would, without a display, and only when asked. The picture has the size that
/// `UiDriver::Resize` gave the screen. There is one at a time, and it ends before the engine.
class Screenshots {
public:
    explicit Screenshots(TestEngine& engine);
    ~Screenshots();

    [[nodiscard]] Engine::Bitmap Take();
    /// Takes one, and writes it to "<name>.png" in the folder that KORVATH_SCREENSHOTS names, if that is set.
    Engine::Bitmap Save(const std::string& name);

    /// Shows "scenes/<name>", a UI template, or a 3D template on a floor, for a second; saves it under its address with
    /// dashes for slashes; and takes it away again. The types that it uses must be registered.
    Engine::Bitmap Preview(const std::string& address);

    static void WritePng(const Engine::Bitmap& picture, const std::filesystem::path& file);

private:
    struct Graphics;

    TestEngine& _engine;
    std::unique_ptr<Graphics> _graphics;
};

}  // namespace Korvath::Testing
