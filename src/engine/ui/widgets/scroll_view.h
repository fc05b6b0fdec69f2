#pragma once

#include "engine/ui/events/pointer_events.h"
#include "engine/ui/events/ui_event.h"
#include "engine/ui/ui_behaviour.h"

namespace Korvath::Engine {

/// Shows a part of a larger child, which drags, flicks and the wheel move. Its own rectangle is the viewport.
/// Content that is smaller than the viewport rests where its pivot says.
class ScrollView final : public UiBehaviour,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
public:
    void Read(Field& data) override;

    /// The authored one, or else the first child. Throws `MissingObjectException` when there is none.
    [[nodiscard]] RectTransform& Content() const;
    [[nodiscard]] RectTransform& Viewport() const { return Transform(); }
    [[nodiscard]] bool Horizontal() const { return _axes.x != 0; }
    [[nodiscard]] bool Vertical() const { return _axes.y != 0; }

    /// (0, 0) shows the lower left end of the content and (1, 1) the upper right. An axis that does not scroll is left
    /// alone, and the content stops at its ends.
    [[nodiscard]] Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    /// Moves the content by so many units.
    void ScrollBy(Vector2 step);

    /// Raised with the normalized position whenever the content has moved, whoever moved it.
    UiEvent<Vector2> OnValueChanged;

    void OnInitializePotentialDrag(PointerEventData&) override { _velocity = {}; }
    void OnBeginDrag(PointerEventData& pointer) override;
    void OnDrag(PointerEventData& pointer) override;
    void OnEndDrag(PointerEventData&) override { _isDragged = false; }
    void OnScroll(PointerEventData& pointer) override;

private:
    void OnDisabled() override;
    void OnLateUpdate() override;
    void DrawOverChildren(Painter& painter, const Brush& brush, Vector2 size) override;
    [[nodiscard]] bool ClipsChildren() const override { return true; }
    [[nodiscard]] bool CatchesPointer() const override { return true; }

    [[nodiscard]] SceneObject* FindContent() const;
    /// Puts the content's lower left corner as near to there as its ends allow.
    void MoveContentTo(Vector2 corner);

    Ref<SceneObject> _content;
    /// 1 on an axis that scrolls.
    Vector2 _axes{0, 1};
    Color _bar{1, 1, 1, 0.25f};

    bool _isDragged = false;
    /// From the pointer to the content's corner.
    Vector2 _grip{};
    Vector2 _velocity{};
    Vector2 _cornerLastFrame{};
    std::optional<Vector2> _reportedCorner;
};

}  // namespace Korvath::Engine
