/*
 * Gives other code access to the battle's overlay and to the canvases around it. `HudView` hands
 * out references that `Read` has filled, while the second component searches the scenes when asked
 * and caches what it finds.
 */
#pragma once

#include "bindings/views/view_models.h"
#include "engine/ui/canvas.h"

namespace Korvath::App {

class RobotDragHandler;

/// The battle's overlay, on its canvas.
class HudView final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    // Dereferences without a check, so it may be called only after `Read`.
    [[nodiscard]] Bindings::ViewModel& ViewModel() const { return *_viewModel; }
    // The type needs `App::` because the method's own name hides the class here.
    [[nodiscard]] App::RobotDragHandler& RobotDragHandler() const { return *_robotDragHandler; }

private:
    Engine::Ref<Bindings::ViewModel> _viewModel;
    Engine::Ref<App::RobotDragHandler> _robotDragHandler;
};

/// Finds the canvases that one would hide to record a video. Each is null until it exists.
class VideoProdDebugUtils final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    [[nodiscard]] Engine::Canvas* HudCanvas();
    [[nodiscard]] Engine::Canvas* ScreensCanvas() { return Named("Screens", _screensCanvas); }
    [[nodiscard]] Engine::Canvas* PopupsCanvas() { return Named("Popups", _popupsCanvas); }
    [[nodiscard]] Engine::Canvas* HintsCanvas() { return Named("Hints", _hintsCanvas); }
    [[nodiscard]] Engine::Canvas* BattleLogCanvas() { return Named("BattleLog", _battleLogCanvas); }
    // Comes from the component's data and is never searched for, unlike the others.
    [[nodiscard]] Engine::Canvas* CheatsCanvas() const { return _cheatsCanvas.Get(); }

private:
    using CanvasRef = Engine::Ref<Engine::Canvas>;

    // Needs a separate `cache` for each name, since a filled one is returned without looking at
    // `name`.
    static Engine::Canvas* Named(std::string_view name, CanvasRef& cache);

    CanvasRef _hudCanvas;
    CanvasRef _screensCanvas;
    CanvasRef _popupsCanvas;
    CanvasRef _hintsCanvas;
    CanvasRef _battleLogCanvas;
    CanvasRef _cheatsCanvas;
};

}  // namespace Korvath::App
