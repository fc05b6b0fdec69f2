/*
 * Reads the references of the two components from their data, and finds canvases in the loaded
 * scenes on demand.
 */
#include "app/battle/hud/hud_view.h"

#include "app/battle/arrangement/drag_handlers.h"
#include "engine/scene/stage.h"

namespace Korvath::App {

void HudView::Read(Engine::Field& data) {
    data.Require("viewModel", _viewModel);
    data.Require("robotDragHandler", _robotDragHandler);
}

void VideoProdDebugUtils::Read(Engine::Field& data) {
    data.Read("cheatsCanvas", _cheatsCanvas);
}

Engine::Canvas* VideoProdDebugUtils::HudCanvas() {
    // A cached canvas makes `hud` null, which skips the search.
    if (const auto* hud = _hudCanvas ? nullptr : Engine::Scenes().FindFirst<HudView>()) {
        _hudCanvas = hud->Owner().Get<Engine::Canvas>();
    }
    return _hudCanvas.Get();
}

// `cache` is the caller's own field. A failed search leaves it empty, so the next call searches
// again.
Engine::Canvas* VideoProdDebugUtils::Named(std::string_view name, CanvasRef& cache) {
    if (const auto* object = cache ? nullptr : Engine::Scenes().Find(name)) {
        cache = object->Get<Engine::Canvas>();
    }
    return cache.Get();
}

}  // namespace Korvath::App
