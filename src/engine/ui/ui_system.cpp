/*
 * Lays out, draws and hit-tests the object trees under the enabled canvases. The canvases are kept
 * sorted from bottom to top, so drawing walks the list forward and Raycast walks it backward. Draw
 * and ForEachVisible share Walk, which hands a brush with placement, tint and clip down the tree;
 * Raycast has a recursion of its own that needs only placements. Both bring each canvas's layout
 * up to date before they look at its rectangles. Resizes noted during layout are announced by
 * UpdateLayout alone, in rounds, until no more arise or the rounds run out.
 */
#include "engine/ui/ui_system.h"

#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene/stage.h"
#include "engine/ui/drawing/painter.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {
namespace {

/// Components answer a resize by changing the layout again. What has not settled by then waits for the next frame.
constexpr int MaxLayoutRounds = 8;

enum class Moment { BeforeChildren, AfterChildren };

// An entry whose component is gone yields null and is passed over, as is a component that is not
// running.
void ForEachRunning(const std::vector<Ref<UiBehaviour>>& behaviours, auto action) {
    for (const auto& entry : behaviours) {
        if (auto* behaviour = entry.Get(); behaviour && behaviour->IsRunning()) {
            action(*behaviour);
        }
    }
}

}  // namespace

UiSystem::UiSystem() {
    // The stage has to subscribe first, so that the layout follows the components' late updates.
    (void)Scenes();
    _frames = Runtime::Current().On(Phase::LateUpdate, [this] { UpdateLayout(); });
}

void UiSystem::Add(Canvas& canvas) {
    // A new canvas goes behind those of equal order: with orders 0, 1, 1, another 1 lands at the
    // end, is drawn last and is hit first. The order is read only on insertion, so it must not
    // change while the canvas is in the list.
    _canvases.insert(std::ranges::upper_bound(_canvases, canvas.SortingOrder(), {}, &Canvas::SortingOrder), &canvas);
}

void UiSystem::UpdateLayout() {
    // A non-empty _notifying means that a resize handler has called back into this method. The
    // nested call then does nothing, as it would otherwise swap the vector that is being iterated.
    for (int round = 0; round < MaxLayoutRounds && _notifying.empty(); ++round) {
        for (auto* canvas : _canvases) {
            canvas->Transform().UpdateLayout();
        }
        if (_resized.empty()) {
            return;
        }
        // Resizes caused by the handlers collect in the emptied _resized for the next round.
        _notifying.swap(_resized);
        for (const auto& rect : _notifying) {
            if (rect) {
                // Cleared before the handlers run; clearing it afterwards would wipe out a flag
                // that a handler's own resize has set.
                rect->_owesResizeNotice = false;
            }
            // A handler may destroy the object or change its component list, so the reference and
            // the count are checked again at each step and the list is indexed instead of
            // iterated.
            for (std::size_t i = 0; rect && i < rect->Owner().Components().size(); ++i) {
                if (auto& component = *rect->Owner().Components()[i]; component.IsRunning()) {
                    RunGuarded([&] { component.OnRectResized(); });
                }
            }
        }
        _notifying.clear();
    }
}

template <typename Visit>
void UiSystem::Walk(Visit visit) {
    for (auto* canvas : _canvases) {
        canvas->Transform().UpdateLayout();
        const Brush brush{
            .Place = canvas->ScreenPlacement(), .CanvasScale = canvas->ScaleFactor(), .Clip = {{}, App().ScreenSize}};
        Walk(canvas->Transform(), brush, visit);
    }
}

template <typename Visit>
void UiSystem::Walk(RectTransform& rect, Brush brush, Visit& visit) {
    const auto size = rect._frame.Size;
    brush.Place = rect.PlaceIn(brush.Place);
    bool clips = false;
    ForEachRunning(rect._behaviours, [&](const UiBehaviour& behaviour) {
        behaviour.Style(brush, size);
        clips |= behaviour.ClipsChildren();
    });
    // The children would inherit the tint, so the whole branch is skipped, including the second
    // visit. The negated comparison also stops at a NaN alpha.
    if (!(brush.Tint.A > 0)) {
        return;
    }
    visit(rect, brush, Moment::BeforeChildren);

    // A clipping rectangle cuts only its children. Its own drawing, before and after them, keeps
    // the clip that it was given.
    auto inner = brush;
    if (clips) {
        inner.Clip = Intersection(brush.Clip, brush.Place.Bounds({{}, size}));
    }
    for (const auto& object : rect.Owner().Children()) {
        // A child with a canvas of its own is walked from the canvas list, in that canvas's order;
        // going down here would draw it twice. A child without a rectangle ends its branch.
        if (auto* child = object->IsActiveSelf() ? object->Get<RectTransform>() : nullptr; child && !child->_canvas) {
            Walk(*child, inner, visit);
        }
    }
    visit(rect, brush, Moment::AfterChildren);
}

void UiSystem::Draw(Painter& painter) {
    const auto draw = [&](RectTransform& rect, const Brush& brush, Moment moment) {
        // Shadows and overflowing texts reach a little beyond their rectangle.
        constexpr float Reach = 64;
        const auto size = rect._frame.Size;
        // Reach is in the brush's units: a rectangle of 100 by 40 is tested as 228 by 168,
        // starting at (-64, -64). Only this rectangle's drawing is skipped, as its children may
        // lie elsewhere.
        if (Intersection(brush.Clip, brush.Place.Bounds({Vector2(-Reach), size + 2 * Reach})).Size.x == 0) {
            return;
        }
        ForEachRunning(rect._behaviours, [&](UiBehaviour& behaviour) {
            moment == Moment::BeforeChildren ? behaviour.Draw(painter, brush, size)
                                             : behaviour.DrawOverChildren(painter, brush, size);
        });
    };

    painter.List.Clear();
    Walk(draw);
    // The list is dropped together with the texture, and everything is recorded again. This
    // happens once per call, not until it fits.
    if (painter.Texture.HasOverflowed()) {
        painter.Texture.Clear();
        painter.List.Clear();
        Walk(draw);
    }
}

void UiSystem::ForEachVisible(const std::function<void(RectTransform&, const Rect&)>& visit) {
    Walk([&](RectTransform& rect, const Brush& brush, Moment moment) {
        const auto pixels = Intersection(brush.Clip, brush.Place.Bounds({{}, rect._frame.Size}));
        if (moment == Moment::BeforeChildren && pixels.Size.x > 0) {
            visit(rect, pixels);
        }
    });
}

SceneObject* UiSystem::Raycast(Vector2 position) {
    for (auto canvas = _canvases.rbegin(); canvas != _canvases.rend(); ++canvas) {
        auto& rect = (*canvas)->Transform();
        rect.UpdateLayout();
        if (auto* hit = Raycast(rect, (*canvas)->ScreenPlacement(), position)) {
            return hit;
        }
    }
    return nullptr;
}

SceneObject* UiSystem::Raycast(RectTransform& rect, const Placement& parent, Vector2 position) {
    const auto place = rect.PlaceIn(parent);
    // Style is not applied here, so a control that shrinks while pressed keeps its full area for
    // the pointer.
    const bool isInside = Rect{{}, rect._frame.Size}.Contains(place.ToLocal(position));
    bool isOutOfReach = false;
    bool catches = false;
    ForEachRunning(rect._behaviours, [&](const UiBehaviour& behaviour) {
        // Outside a clipping rectangle nothing below it can be hit. Without clipping, children
        // that stick out of their parent are still reached.
        isOutOfReach |= behaviour.HidesFromPointer() || (behaviour.ClipsChildren() && !isInside);
        catches |= behaviour.CatchesPointer();
    });
    if (isOutOfReach) {
        return nullptr;
    }

    const auto& children = rect.Owner().Children();
    // Later children are drawn over earlier ones and all of them over their parent, so the last
    // child is asked first and the object itself at the end.
    for (auto object = children.rbegin(); object != children.rend(); ++object) {
        auto* child = (*object)->IsActiveSelf() ? (*object)->Get<RectTransform>() : nullptr;
        if (auto* hit = child && !child->_canvas ? Raycast(*child, place, position) : nullptr) {
            return hit;
        }
    }
    return catches && isInside ? &rect.Owner() : nullptr;
}

UiSystem& Ui() {
    return Runtime::Current().Get<UiSystem>();
}

}  // namespace Korvath::Engine
