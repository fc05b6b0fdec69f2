#pragma once

#include <functional>
#include <vector>

#include "engine/ui/canvas.h"
#include "platform/disposable.h"

namespace Korvath::Engine {

/// Makes the UI's components known to data.
void RegisterUiTypes();

/// The enabled canvases. It lays them out after each late update, draws them on request, and knows what lies where.
class UiSystem {
public:
    UiSystem();

    /// From the bottom to the top.
    [[nodiscard]] const std::vector<Canvas*>& Canvases() const { return _canvases; }

    /// Lays out what has changed and tells the objects that were resized.
    void UpdateLayout();
    /// Replaces the painter's list with the UI as it stands.
    void Draw(Painter& painter);
    /// The topmost object that catches a pointer at this pixel, or null.
    [[nodiscard]] SceneObject* Raycast(Vector2 position);
    /// Visits every rectangle that shows, in drawing order, with the pixels that are left of it after clipping.
    void ForEachVisible(const std::function<void(RectTransform&, const Rect& pixels)>& visit);

    /// How often a rectangle has had to place its children.
    [[nodiscard]] std::int64_t LayoutCount() const { return _layoutCount; }

private:
    friend class Canvas;
    friend class RectTransform;

    void Add(Canvas& canvas);
    void Remove(Canvas& canvas) { std::erase(_canvases, &canvas); }
    void NoteResize(RectTransform& rect) { _resized.emplace_back(rect); }

    template <typename Visit>
    void Walk(Visit visit);
    template <typename Visit>
    static void Walk(RectTransform& rect, Brush brush, Visit& visit);
    static SceneObject* Raycast(RectTransform& rect, const Placement& parent, Vector2 position);

    std::vector<Canvas*> _canvases;
    std::vector<Ref<RectTransform>> _resized;
    std::vector<Ref<RectTransform>> _notifying;
    std::int64_t _layoutCount = 0;
    Subscription _frames;
};

/// The UI of the running engine.
[[nodiscard]] UiSystem& Ui();

}  // namespace Korvath::Engine
