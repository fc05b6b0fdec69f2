/*
 * Scrolls a child inside its own rectangle by shifting the child's anchored position. Dragging,
 * the wheel, gliding and `SetNormalizedPosition` all end in `MoveContentTo`, which holds the
 * content to its ends, leaves alone an axis that does not scroll and raises the change event. A
 * drag fixes its grip when it begins, and the late update turns the content's movement into a
 * speed that carries on after the release.
 */
#include "engine/ui/widgets/scroll_view.h"

#include <glm/common.hpp>

#include "engine/frame_time.h"
#include "engine/ui/drawing/painter.h"

namespace Korvath::Engine {
namespace {

constexpr float UnitsPerNotch = 120;
/// The share of a flick's speed that is left after a second.
constexpr float Glide = 0.05f;
constexpr float RestingSpeed = 20;
constexpr float VelocityResponse = 15;
constexpr float BarThickness = 6;
constexpr float MinBarLength = 40;

}  // namespace

void ScrollView::Read(Field& data) {
    if (auto axis = Axis::Vertical; data.ReadShort("axis", axis)) {
        _axes = {axis == Axis::Horizontal, axis == Axis::Vertical};
    }
    data.Read("content", _content);
    data.Read("bar", _bar);
    data.Read("onValueChanged", OnValueChanged);
}

SceneObject* ScrollView::FindContent() const {
    return _content || Owner().Children().empty() ? _content.Get() : Owner().Children().front().get();
}

RectTransform& ScrollView::Content() const {
    return RectTransform::Of(*Ref(FindContent()));
}

Vector2 ScrollView::NormalizedPosition() const {
    const auto content = Content().Frame();
    const auto range = content.Size - Viewport().Size();
    return {range.x > 0 ? -content.Min.x / range.x : 0, range.y > 0 ? -content.Min.y / range.y : 0};
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
    _velocity = {};
    // A viewport of 300 over content of 1000 gives -700, so 0.5 asks for a corner at -350.
    MoveContentTo((Viewport().Size() - Content().Size()) * position);
}

void ScrollView::ScrollBy(Vector2 step) {
    MoveContentTo(Content().Frame().Min + step);
}

void ScrollView::MoveContentTo(Vector2 corner) {
    auto& content = Content();
    const auto frame = content.Frame();
    const auto slack = Viewport().Size() - frame.Size;
    for (const int i : {0, 1}) {
        // Content that is too large keeps its corner between `slack` and 0, so that no gap opens
        // at either end.
        corner[i] = slack[i] < 0 ? std::clamp(corner[i], slack[i], 0.0f) : slack[i] * content.Pivot()[i];
    }
    // Rounding alone must not move the content, or it would be laid out every frame.
    if (const auto step = (corner - frame.Min) * _axes; glm::length(step) > 0.01f) {
        content.SetAnchoredPosition(content.AnchoredPosition() + step);
    }
    // The empty optional differs from any corner, so the first call reports too.
    if (const auto reached = content.Frame().Min; std::exchange(_reportedCorner, reached) != reached) {
        OnValueChanged.Invoke(NormalizedPosition());
    }
}

void ScrollView::OnBeginDrag(PointerEventData& pointer) {
    _isDragged = true;
    // Measured from the press, so the point that was pressed stays under the pointer.
    _grip = Content().Frame().Min - Viewport().ScreenPlacement().ToLocal(pointer.PressPosition);
}

void ScrollView::OnDrag(PointerEventData& pointer) {
    MoveContentTo(Viewport().ScreenPlacement().ToLocal(pointer.Position) + _grip);
}

void ScrollView::OnScroll(PointerEventData& pointer) {
    const auto notches = pointer.ScrollDelta;
    _velocity = {};
    ScrollBy(Vector2(notches.y - notches.x, -notches.y) * UnitsPerNotch);
}

void ScrollView::OnDisabled() {
    _isDragged = false;
    _velocity = {};
}

void ScrollView::OnLateUpdate() {
    if (!FindContent()) {
        return;
    }
    const float seconds = Time().UnscaledDeltaTime();
    const auto corner = Content().Frame().Min;
    if (!_isDragged) {
        // The power makes the glide independent of the frame rate: 1000 units a second are 50
        // after one second.
        _velocity = glm::length(_velocity) > RestingSpeed ? _velocity * std::pow(Glide, seconds) : Vector2();
    } else if (seconds > 0) {
        // Smoothed, so that a single frame does not decide the flick; at 60 frames a second each
        // has a weight of 0.25.
        _velocity = Maths::Lerp(_velocity, (corner - _cornerLastFrame) / seconds, seconds * VelocityResponse);
    }
    _cornerLastFrame = corner;
    // Called even with a zero step, so that content moved or resized from outside is clamped and
    // reported.
    ScrollBy(_isDragged ? Vector2() : _velocity * seconds);
}

void ScrollView::DrawOverChildren(Painter& painter, const Brush& brush, Vector2 size) {
    const auto axis = Horizontal() ? Axis::Horizontal : Axis::Vertical;
    const float room = Along(size, axis);
    const float length = FindContent() ? Along(Content().Size(), axis) : 0;
    if (length <= room + 1) {
        return;
    }
    Rect bar{{size.x - BarThickness, 0}, Vector2(BarThickness)};
    // With 300 of 1000 units in view the bar is 90 long and has 210 to travel.
    Along(bar.Size, axis) = std::max(MinBarLength, room * room / length);
    Along(bar.Min, axis) = (room - Along(bar.Size, axis)) * Along(NormalizedPosition(), axis);
    painter.List.AddPanel(brush, bar, {.Corners = Vector4(BarThickness), .Fill = _bar});
}

}  // namespace Korvath::Engine
