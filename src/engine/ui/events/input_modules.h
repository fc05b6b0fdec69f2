#pragma once

#include <map>

#include "engine/ui/events/event_system.h"

namespace Korvath::Engine {

/// The standard handling of presses, hovering and drags, for modules that have a pointer.
class PointerInputModule : public InputModule {
public:
    /// How many pixels a pressed pointer moves before it drags.
    static constexpr float DragThreshold = 10;

    void DeactivateModule() override { ClearSelection(); }

protected:
    /// The record of a pointer, kept from frame to frame.
    PointerEventData& PointerData(int pointerId);
    /// Resets the record, and sets its position, its delta and what lies under it.
    void MoveTo(PointerEventData& pointer, Vector2 position);

    /// Records the press in `PressPosition` and `PressRaycast`, then sends down and the preparation of a drag.
    /// The handlers see `reportedPosition`, if given, as the pointer's position.
    void ProcessPress(PointerEventData& pointer, std::optional<Vector2> reportedPosition = {});
    /// Up, then click or drop, then the end of the drag.
    void ProcessRelease(PointerEventData& pointer);
    /// Exit and enter.
    void ProcessMove(PointerEventData& pointer);
    void ProcessDrag(PointerEventData& pointer);
    void SendUpdateToSelectedObject();
    /// Every pointer lets go and leaves, and nothing stays selected.
    void ClearSelection();

private:
    std::map<int, PointerEventData> _pointers;
};

/// The mouse's left button and wheel, and every finger.
class StandaloneInputModule final : public PointerInputModule {
public:
    void Read(Field& data) override { data.Read("forceModuleActive", ForceModuleActive); }

    [[nodiscard]] bool IsModuleSupported() const override;
    void Process() override;

    /// Counts as supported even without a mouse or a touch screen.
    bool ForceModuleActive = false;

private:
    void ProcessTouch(const Touch& touch);
    void ProcessMouse();

    /// A finger leaves the simulated mouse behind, which should not hover there.
    std::optional<Vector2> _mouseLeftByFinger;
};

}  // namespace Korvath::Engine
