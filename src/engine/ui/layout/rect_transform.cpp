/*
 * Turns authored anchors, lengths and insets into frames inside the parent's rectangle. A change
 * to the fields goes through `Invalidate`, which marks this rectangle and its ancestors dirty and
 * drops their measured content. Nothing is laid out until someone asks: `Size`, `Frame` and
 * `ScreenPlacement` call `UpdateLayout`, which climbs to the root, gives that its frame and lets
 * `ArrangeChildren` work downwards through the dirty rectangles. Where a length follows the
 * content, `Wanted` and `MeasureContent` ask the children before the frame is set.
 */
#include "engine/ui/layout/rect_transform.h"

#include "engine/ui/canvas.h"
#include "engine/ui/layout/layout_groups.h"
#include "engine/ui/ui_system.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Engine {
namespace {

// Infinity and NaN count as no number, since they would spread through the frames of everything
// below.
std::optional<float> ParseNumber(std::string_view word) {
    const auto number = Numbers::TryParseFloat(word);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<Length> ParseLength(std::string_view word) {
    if (word == "auto" || word == "fill") {
        return Length{word == "auto" ? Length::Content : Length::Fill};
    }
    // The flag also counts as the one character to cut off, so "40%" is parsed as 40 and becomes a
    // share of 0.4.
    const bool isShare = word.ends_with('%');
    const auto number = ParseNumber(word.substr(0, word.size() - isShare));
    if (!number) {
        return std::nullopt;
    }
    return isShare ? Length{Length::Share, *number / 100} : Length{Length::Fixed, *number};
}

}  // namespace

std::optional<Alignment> Alignment::Parse(std::string_view name) {
    constexpr std::array<std::string_view, 9> names{"bottom-left", "bottom",   "bottom-right", "left",     "center",
                                                    "right",       "top-left", "top",          "top-right"};
    // The names run in rows of three from the bottom left, so the index holds both coordinates:
    // "right" is 5, column 2 and row 1, which halves to (1, 0.5). An unknown name gives 9 and thus
    // no place.
    const auto index = std::ranges::find(names, name) - names.begin();
    return index < 9 ? std::optional(Alignment{Vector2(index % 3, index / 3) / 2.0f}) : std::nullopt;
}

void Alignment::Read(Field& data) {
    const auto parsed = Parse(data.AsText());
    if (!parsed) {
        data.Fail("expected a place such as \"top-left\", \"right\" or \"center\"");
    }
    *this = *parsed;
}

void Insets::Read(Field& data) {
    // Two numbers serve both pairs of sides: [8, 4] gives 8 left and right, and 4 at top and
    // bottom.
    const auto sides = data.Count() == 4 ? data.As<Vector4>() : Vector4(data.As<Vector2>(), data.As<Vector2>());
    *this = {sides.x, sides.y, sides.z, sides.w};
}

RectTransform& RectTransform::Of(SceneObject& object) {
    auto* existing = object.Get<RectTransform>();
    return existing ? *existing : object.Add<RectTransform>();
}

// The order matters. The notation sets anchors and pivot first, the separate members then override
// them, and the margin comes after both because its sums depend on the final pivot and anchors.
void RectTransform::Read(Field& data) {
    if (!data.IsObject()) {
        return ReadNotation(data);
    }
    if (auto notation = data.Member("at")) {
        ReadNotation(*notation);
    }
    if (Vector2 anchor{}; data.Read("anchor", anchor)) {
        _anchorMin = _anchorMax = anchor;
    }
    data.Read("anchorMin", _anchorMin);
    data.Read("anchorMax", _anchorMax);
    data.Read("pivot", _pivot);
    // On a stretched axis the margin shrinks the rectangle; on a pinned one it just moves it. With
    // 10 left, 30 right and a central pivot, the position moves by 10 - 40 * 0.5 = -10 and the
    // width drops by 40, so the left edge moves in by 10 and the right one by 30.
    if (Insets margin; data.Read("margin", margin)) {
        _position += Vector2(margin.Left, margin.Bottom) - margin.Total() * _pivot;
        _sizeDelta -= margin.Total() * Vector2(_anchorMin.x != _anchorMax.x, _anchorMin.y != _anchorMax.y);
    }
    if (Vector2 offset{}; data.Read("offset", offset)) {
        _position += offset;
    }
}

void RectTransform::ReadNotation(Field& data) {
    auto words = Text::Split(data.AsText(), ' ', Text::SplitOptions::RemoveEmpty);
    const auto place = words.empty() ? std::nullopt : Alignment::Parse(words.front());
    if (place) {
        words.erase(words.begin());
    }
    // Missing words fall back on earlier ones: "top-left 200" is 200 by 200, and one inset serves
    // both axes.
    const auto word = [&](std::size_t index, std::string_view otherwise) {
        return index < words.size() ? std::string_view(words[index]) : otherwise;
    };
    _anchorMin = _anchorMax = _pivot = place.value_or(Alignment()).Point;

    for (const int i : {0, 1}) {
        const auto length = ParseLength(word(i, word(0, "auto")));
        // A single inset is meant for the edge the rectangle sits at, so a centred axis ignores
        // it: "top 200 40 16" stays in the middle and lies 16 below the top. With two insets, the
        // centred axis takes its own as a shift.
        const bool isCentred = _pivot[i] == 0.5f && length && length->Is != Length::Fill;
        const auto inset = ParseNumber(isCentred && words.size() == 3 ? "0" : word(2 + i, word(2, "0")));
        // The optionals are dereferenced below, so this relies on `Fail` not returning.
        if (!length || !inset || words.size() > 4) {
            data.Fail("expected \"[place] [width] [height] [x inset] [y inset]\", such as \"top-left 200 auto 16\"");
        }
        _lengths[i] = *length;
        if (length->Is == Length::Fill) {
            _anchorMin[i] = 0;
            _anchorMax[i] = 1;
            // An inset of 10 takes 20 off the size. The position makes up for the pivot, +10 at
            // pivot 0 and -10 at pivot 1, so both edges end up 10 inside the parent.
            _sizeDelta[i] = -2 * *inset;
            _position[i] = *inset * (1 - 2 * _pivot[i]);
            continue;
        }
        // Insets point inwards, which is the negative direction from the right or top edge.
        _position[i] = _pivot[i] == 1 ? -*inset : *inset;
        if (length->Is == Length::Share) {
            // Places the share by the pivot: 0.4 spans 0 to 0.4 at pivot 0, 0.3 to 0.7 in the
            // centre and 0.6 to 1 at pivot 1.
            _anchorMin[i] = (1 - length->Value) * _pivot[i];
            _anchorMax[i] = _anchorMin[i] + length->Value;
        } else {
            _sizeDelta[i] = length->Value;
        }
    }
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    Change(_anchorMin, min);
    Change(_anchorMax, max);
}

Vector2 RectTransform::Size() {
    return Frame().Size;
}

// Stores the size twice: `_sizeDelta` serves the anchors, the fixed length serves `Wanted`. With
// anchors half a parent of 400 apart, a size of 300 leaves a delta of 100, so the rectangle still
// grows with its parent later.
void RectTransform::SetSize(Axis axis, float size) {
    const float span = Along(_anchorMax - _anchorMin, axis);
    Along(_sizeDelta, axis) = span == 0 ? size : size - span * Along(ParentSize(), axis);
    _lengths[static_cast<int>(axis)] = {Length::Fixed, size};
    Invalidate();
}

void RectTransform::SetSize(Vector2 size) {
    SetSize(Axis::Horizontal, size.x);
    SetSize(Axis::Vertical, size.y);
}

// The step is split by the pivot so that the upper right corner stays put. At pivot 0.25, a step
// of 10 takes 10 off the size and moves the position by 7.5, which cancels out at that corner.
void RectTransform::SetOffsetMin(Vector2 offset) {
    const auto step = offset - OffsetMin();
    Change(_sizeDelta, _sizeDelta - step);
    Change(_position, _position + step * (1.0f - _pivot));
}

void RectTransform::SetOffsetMax(Vector2 offset) {
    const auto step = offset - OffsetMax();
    Change(_sizeDelta, _sizeDelta + step);
    Change(_position, _position + step * _pivot);
}

Rect RectTransform::Frame() {
    UpdateLayout();
    return _frame;
}

// Worked out anew on each call, up to the root, so a changed object position, rotation or scale
// shows without an `Invalidate`.
Placement RectTransform::ScreenPlacement() {
    UpdateLayout();
    auto* parent = Parent();
    return PlaceIn(parent ? parent->ScreenPlacement() : _canvas ? _canvas->ScreenPlacement() : Placement());
}

// Compares the two points in the parent's space and moves by their difference, so the object's own
// local position need not be known. A step that is not finite is dropped before it can reach
// `_position`.
void RectTransform::SetScreenPosition(Vector2 position) {
    auto* parent = Parent();
    const auto space = parent ? parent->ScreenPlacement() : Placement();
    const auto step = space.ToLocal(position) - space.ToLocal(ScreenPosition());
    if (std::isfinite(step.x + step.y)) {
        SetAnchoredPosition(_position + step);
    }
}

// May add a component: a living parent under a canvas that has no rectangle is given one, so the
// chain up to the canvas has no gap.
RectTransform* RectTransform::Parent() const {
    auto* parent = _canvas ? nullptr : Owner().Parent();
    auto* rect = parent ? parent->Get<RectTransform>() : nullptr;
    return rect || !parent || !parent->IsAlive() || !parent->GetInParents<Canvas>() ? rect : &Of(*parent);
}

// Goes all the way up because an ancestor's size may depend on this content, and because
// `ArrangeChildren` does not look below a clean rectangle.
void RectTransform::Invalidate() {
    for (auto* rect = this; rect; rect = rect->Parent()) {
        rect->_isDirty = true;
        rect->_contentWidth.reset();
        rect->_contentAtWidth.reset();
    }
}

// Ancestors come first, as the parent's pass sets this frame. The closing call still matters: a
// parent gives an inactive child its frame but does not arrange what is inside it.
void RectTransform::UpdateLayout() {
    if (auto* parent = Parent()) {
        parent->UpdateLayout();
    } else if (_canvas) {
        SetFrame({{}, _canvas->Size()});
    } else {
        FollowAnchors({});
    }
    ArrangeChildren();
}

// Any length that is not fixed is measured from the content. The height is kept for one width at a
// time, so asking for another width measures again.
float RectTransform::Wanted(Axis axis, float width) {
    if (const auto length = LengthAlong(axis); length.Is == Length::Fixed) {
        return length.Value;
    }
    if (axis == Axis::Horizontal) {
        if (!_contentWidth) {
            _contentWidth = MeasureContent(axis, 0);
        }
        return Limited(axis, *_contentWidth);
    }
    if (!_contentAtWidth || _contentAtWidth->x != width) {
        _contentAtWidth = Vector2(width, MeasureContent(axis, width));
    }
    return Limited(axis, _contentAtWidth->y);
}

// The minimum wins over the maximum: limits of 50 and 40 give 50. The result is not negative even
// without an element.
float RectTransform::Limited(Axis axis, float length) const {
    if (const auto* element = _element.Get(); element && element->IsEnabled()) {
        length = std::max(Along(element->MinSize(), axis), std::min(length, Along(element->MaxSize(), axis)));
    }
    return std::max(length, 0.0f);
}

float RectTransform::Weight() const {
    return _element ? _element->Weight() : 1;
}

bool RectTransform::TakesPartInLayout() const {
    return Owner().IsActiveSelf() && !_canvas && !(_element && _element->IsEnabled() && _element->IgnoreLayout());
}

// A mere move leaves the children alone, since their frames count from this one's corner. While a
// resize notice is owed, further changes of size queue no second one.
void RectTransform::SetFrame(const Rect& frame) {
    if (frame.Size != _frame.Size) {
        _isDirty = true;
        if (!std::exchange(_owesResizeNotice, true)) {
            Ui().NoteResize(*this);
        }
    }
    _frame = frame;
}

void RectTransform::Change(Vector2& field, Vector2 value) {
    if (std::exchange(field, value) != value) {
        Invalidate();
    }
}

// Of several canvases, groups or elements on an object, the one enrolled last is used.
void RectTransform::Enrol(UiBehaviour& behaviour) {
    _behaviours.emplace_back(behaviour);
    if (auto* canvas = dynamic_cast<Canvas*>(&behaviour)) {
        _canvas = canvas;
    } else if (auto* group = dynamic_cast<LayoutGroup*>(&behaviour)) {
        _group = group;
    } else if (auto* element = dynamic_cast<LayoutElement*>(&behaviour)) {
        _element = element;
    }
}

// The stored delta says nothing about an axis that follows its content, so there it is derived
// from the size after layout.
Vector2 RectTransform::SizeDelta() {
    auto delta = _sizeDelta;
    for (const int i : {0, 1}) {
        if (_lengths[i].Is == Length::Content) {
            delta[i] = (Size() - (_anchorMax - _anchorMin) * ParentSize())[i];
        }
    }
    return delta;
}

// Brings the parent's layout up to date first. The layout pass itself hands sizes down as
// arguments instead.
Vector2 RectTransform::ParentSize() const {
    auto* parent = Parent();
    return parent ? parent->Size() : Vector2();
}

LayoutGroup* RectTransform::Group() const {
    return _group && _group->IsEnabled() ? _group.Get() : nullptr;
}

float RectTransform::MeasureContent(Axis axis, float width) {
    float length = 0;
    for (const auto& behaviour : _behaviours) {
        if (behaviour && behaviour->IsEnabled()) {
            length = std::max(length, behaviour->MeasureContent(axis, width));
        }
    }
    // The group is one of the behaviours measured above and already speaks for the children.
    if (Group()) {
        return length;
    }

    // Children that stretch over this rectangle are its content; those pinned to a point are decoration.
    for (const auto& object : Owner().Children()) {
        auto& child = Of(*object);
        const auto span = child._anchorMax - child._anchorMin;
        if (child.TakesPartInLayout() && Along(span, axis) == 1) {
            // A child that does not stretch sideways has its height measured at its own width, not
            // at a part of this one.
            const bool hasOwnWidth = axis == Axis::Vertical && span.x == 0;
            const float childWidth = hasOwnWidth ? child.Wanted(Axis::Horizontal) : span.x * width + child._sizeDelta.x;
            // Taking off the delta adds the child's insets back: content of 100 with a delta of
            // -32 needs 132 here.
            length = std::max(length, child.Wanted(axis, childWidth) - Along(child._sizeDelta, axis));
        }
    }
    return length;
}

void RectTransform::FollowAnchors(Vector2 parentSize) {
    const auto span = _anchorMax - _anchorMin;
    auto size = span * parentSize + _sizeDelta;
    // The width must be settled first, because the height of the content depends on it.
    for (const auto axis : {Axis::Horizontal, Axis::Vertical}) {
        const bool followsContent = LengthAlong(axis).Is == Length::Content;
        Along(size, axis) = followsContent ? Wanted(axis, size.x) : Limited(axis, Along(size, axis));
    }
    // In a parent 400 wide, anchors at 0.5 and 1, a central pivot and a delta of -20 give a width
    // of 180 and a left edge at 0.75 * 400 - 90 = 210.
    SetFrame({(_anchorMin + span * _pivot) * parentSize + _position - size * _pivot, size});
}

void RectTransform::ArrangeChildren() {
    if (!_isDirty || !IsAlive()) {
        return;
    }
    // Cleared before the work, so a change made during it marks the rectangle again instead of
    // being lost.
    _isDirty = false;
    ++Ui()._layoutCount;

    auto* group = Group();
    if (group) {
        group->Arrange(_frame.Size);
    }
    for (const auto& object : Owner().Children()) {
        auto& child = Of(*object);
        // A nested canvas takes its frame from its own `UpdateLayout`.
        if (child._canvas) {
            continue;
        }
        if (!group || !child.TakesPartInLayout()) {
            child.FollowAnchors(_frame.Size);
        }
        if (object->IsActiveSelf()) {
            child.ArrangeChildren();
        }
    }
}

Placement RectTransform::PlaceIn(const Placement& parent) const {
    const auto& object = Owner();
    const Vector2 right = object.LocalRotation * Maths::Right * object.LocalScale.x;
    const Vector2 up = object.LocalRotation * Maths::Up * object.LocalScale.y;
    const auto pivot = _frame.Size * _pivot;
    // Shifts the corner so that the pivot stays fixed under rotation and scale. A size of (100,
    // 50) at scale 2 about its centre moves the corner by (-50, -25).
    return {parent.ToScreen(_frame.Min + Vector2(object.LocalPosition) + (pivot - right * pivot.x - up * pivot.y)),
            parent.Right * right.x + parent.Up * right.y, parent.Right * up.x + parent.Up * up.y};
}

}  // namespace Korvath::Engine
