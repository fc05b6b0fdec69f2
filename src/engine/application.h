#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/maths.h"
#include "platform/event.h"

namespace Korvath::Engine {

/// How well the host should draw.
struct GraphicsSettings {
    std::vector<std::string> QualityLevelNames{"Low", "High"};
    /// An index into the names.
    int QualityLevel = 1;
    /// Not limited unless positive.
    int TargetFrameRate = 60;
    /// Shaders leave out the effects whose level of detail lies above it.
    int ShaderMaximumLod = 1000;
    /// Set while the scene shown is a menu, where little moves: a host that draws without a graphics card may then
    /// draw it less often and with plainer edges, since it costs the player's machine as much as a battle would.
    bool IsMenu = false;
    /// Values that every shader may read, by name.
    std::map<std::string, float, std::less<>> ShaderFloats;
    /// Set by a host that draws: has its renderer compile the named programs now, so that the first frame that
    /// needs one does not wait for it.
    std::function<void(const std::vector<std::string>& programs)> WarmUpShaders;
};

/// Where the game and the program around it meet. The host writes the facts and raises the signals.
struct Application {
    Application();

    /// In pixels, with the origin at the lower left.
    Vector2 ScreenSize{1280, 720};
    /// The part of the screen that nothing covers, in fractions of it.
    Rect SafeArea{{0, 0}, {1, 1}};
    float ScreenDpi = 96;
    /// A two-letter code.
    std::string SystemLanguage = "en";
    /// Content that ships with the game and is read as files: a folder, or "jar:file://<archive>!/<folder>".
    std::string StreamingAssetsPath;
    GraphicsSettings Graphics;

    Event<bool> FocusChanged;
    Event<bool> PauseChanged;
    /// Raised while the engine stops, once the scenes are gone and before the assets go.
    Event<> Quitting;
    /// The host's way to show a web address to the player.
    Event<const std::string&> UrlRequested;

    /// Set by the game or the host; the host's loop ends after the frame.
    bool IsQuitRequested = false;
};

/// The application of the running engine.
[[nodiscard]] Application& App();

}  // namespace Korvath::Engine
