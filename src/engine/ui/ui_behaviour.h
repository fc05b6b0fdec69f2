#pragma once

#include "engine/ui/layout/rect_transform.h"

namespace Korvath::Engine {

class Painter;

/// A component that takes part in the UI's layout, drawing or hit tests. It gives its object a rectangle.
/// Overrides of `OnEnabled` and `OnDisabled` call those of their base.
class UiBehaviour : public Component {
public:
    [[nodiscard]] RectTransform& Transform() const { return _transform ? *_transform : RectTransform::Of(Owner()); }

protected:
    friend class RectTransform;
    friend class UiSystem;

    void OnAfterLoad() final {
        _transform = Transform();
        _transform->Enrol(*this);
    }
    void OnEnabled() override { Transform().Invalidate(); }
    void OnDisabled() override { Transform().Invalidate(); }

    /// The room that it needs; the height is that for the given width.
    [[nodiscard]] virtual float MeasureContent(Axis, float /*width*/) { return 0; }
    /// Changes how the object and its descendants are drawn.
    virtual void Style(Brush&, Vector2 /*size*/) const {}
    /// The brush's units start at the lower left corner of the rectangle.
    virtual void Draw(Painter&, const Brush&, Vector2 /*size*/) {}
    virtual void DrawOverChildren(Painter&, const Brush&, Vector2 /*size*/) {}

    [[nodiscard]] virtual bool ClipsChildren() const { return false; }
    /// Whether a pointer stops at this rectangle.
    [[nodiscard]] virtual bool CatchesPointer() const { return false; }
    /// Whether a pointer passes through the object and its descendants, whatever they say.
    [[nodiscard]] virtual bool HidesFromPointer() const { return false; }

private:
    Ref<RectTransform> _transform;
};

}  // namespace Korvath::Engine
