#pragma once

#include <array>

#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/drawing/draw_list.h"

namespace Korvath::Engine {

class Canvas;
class LayoutElement;
class LayoutGroup;
class UiBehaviour;

KORVATH_ENUM(Axis, Horizontal, Vertical);

[[nodiscard]] inline float& Along(Vector2& vector, Axis axis) {
    return axis == Axis::Horizontal ? vector.x : vector.y;
}
[[nodiscard]] inline float Along(const Vector2& vector, Axis axis) {
    return axis == Axis::Horizontal ? vector.x : vector.y;
}

/// A place in a box, from (0, 0) at the lower left to (1, 1). Authored as "top-left", "top", "center" and so on.
struct Alignment {
    Vector2 Point{0.5f};

    [[nodiscard]] static std::optional<Alignment> Parse(std::string_view name);
    void Read(Field& data);
};

/// Authored as one number, [x, y] or [left, top, right, bottom].
struct Insets {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    [[nodiscard]] Vector2 Total() const { return {Left + Right, Top + Bottom}; }
    void Read(Field& data);
};

/// How wide or high a rectangle asks to be.
struct Length {
    enum Kind {
        /// As the parent; along a row or column, as the content.
        Unspecified,
        Fixed,
        Content,
        /// As the parent; along a row or column, what the others leave.
        Fill,
        /// A fraction of the parent.
        Share,
    };

    Kind Is = Unspecified;
    float Value = 0;
};

/// The rectangle of a UI object, in canvas units with y up; "Rect" in data, see docs/ui.md.
///
/// The anchors are fractions of the parent's rectangle, and the pivot is a fraction of this one. A layout group on the
/// parent overrules them. The object's own position, rotation and scale then move it about the pivot without touching
/// the layout, which suits animation. What is read here is always up to date, for inactive objects too.
class RectTransform final : public Component {
public:
    /// Adds one that fills the parent if the object has none. Widgets and objects on a canvas get theirs this way.
    static RectTransform& Of(SceneObject& object);

    void Read(Field& data) override;

    [[nodiscard]] Vector2 AnchorMin() const { return _anchorMin; }
    [[nodiscard]] Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchors(Vector2 min, Vector2 max);
    [[nodiscard]] Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 pivot) { Change(_pivot, pivot); }
    /// From the anchors to the pivot.
    [[nodiscard]] Vector2 AnchoredPosition() const { return _position; }
    void SetAnchoredPosition(Vector2 position) { Change(_position, position); }

    [[nodiscard]] Vector2 Size();
    /// Keeps the anchors. The axis no longer follows the content.
    void SetSize(Axis axis, float size);
    void SetSize(Vector2 size);

    /// From the lower left anchor to the lower left corner. Setting it leaves the opposite corner where it is.
    [[nodiscard]] Vector2 OffsetMin() { return _position - SizeDelta() * _pivot; }
    void SetOffsetMin(Vector2 offset);
    [[nodiscard]] Vector2 OffsetMax() { return _position + SizeDelta() * (1.0f - _pivot); }
    void SetOffsetMax(Vector2 offset);

    /// Where it lies in the parent's rectangle, from that one's lower left corner.
    [[nodiscard]] Rect Frame();
    /// From this rectangle's lower left corner to screen pixels.
    [[nodiscard]] Placement ScreenPlacement();
    [[nodiscard]] Rect ScreenRect() { return ScreenPlacement().Bounds({{}, Size()}); }
    /// Of the pivot, in pixels.
    [[nodiscard]] Vector2 ScreenPosition() { return ScreenPlacement().ToScreen(Size() * _pivot); }
    void SetScreenPosition(Vector2 position);

    /// Null for a canvas.
    [[nodiscard]] RectTransform* Parent() const;
    /// Says that the size of the content has changed.
    void Invalidate();
    /// Brings this rectangle and its active descendants up to date. `OnRectResized` follows before the frame is drawn.
    void UpdateLayout();

    // For layout groups.
    [[nodiscard]] Length LengthAlong(Axis axis) const { return _lengths[static_cast<int>(axis)]; }
    /// A fixed length, or else that of the content. The height is that for the given width.
    [[nodiscard]] float Wanted(Axis axis, float width = 0);
    /// Applies the limits of its layout element.
    [[nodiscard]] float Limited(Axis axis, float length) const;
    [[nodiscard]] float Weight() const;
    [[nodiscard]] bool TakesPartInLayout() const;
    void SetFrame(const Rect& frame);

private:
    friend class UiBehaviour;
    friend class UiSystem;

    void OnChildrenChanged() override { Invalidate(); }
    void OnParentChanged() override { Invalidate(); }

    void ReadNotation(Field& data);
    void Change(Vector2& field, Vector2 value);
    void Enrol(UiBehaviour& behaviour);
    [[nodiscard]] Vector2 SizeDelta();
    [[nodiscard]] Vector2 ParentSize() const;
    [[nodiscard]] LayoutGroup* Group() const;
    [[nodiscard]] float MeasureContent(Axis axis, float width);
    void FollowAnchors(Vector2 parentSize);
    void ArrangeChildren();
    [[nodiscard]] Placement PlaceIn(const Placement& parent) const;

    Vector2 _anchorMin{0};
    Vector2 _anchorMax{1};
    Vector2 _pivot{0.5f};
    Vector2 _position{};
    /// The size less the distance between the anchors.
    Vector2 _sizeDelta{};
    std::array<Length, 2> _lengths;

    std::vector<Ref<UiBehaviour>> _behaviours;
    Ref<Canvas> _canvas;
    Ref<LayoutGroup> _group;
    Ref<LayoutElement> _element;

    Rect _frame;
    std::optional<float> _contentWidth;
    /// A width, and the content's height at that width.
    std::optional<Vector2> _contentAtWidth;
    bool _isDirty = true;
    bool _owesResizeNotice = false;
};

}  // namespace Korvath::Engine
