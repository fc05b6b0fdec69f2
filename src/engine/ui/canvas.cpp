/*
 * Fits layers of UI to the screen and registers each with the UI system while it is enabled. Area,
 * scale and placement are worked out from the present screen size on each call, so a resize needs
 * no update here.
 */
#include "engine/ui/canvas.h"

#include "engine/application.h"
#include "engine/ui/ui_system.h"
#include "platform/numbers.h"

namespace Korvath::Engine {

void Canvas::Read(Field& data) {
    data.ReadShort("order", _sortingOrder);
    data.Read("safeArea", _keepsToSafeArea);
}

float Canvas::ScaleFactor() const {
    const auto* scaler = Owner().GetInParents<CanvasScaler>();
    const auto ratio = Area().Size / (scaler ? scaler->ReferenceResolution : CanvasScaler::DefaultResolution);
    // The smaller ratio makes the whole reference fit: a 2560x1080 area against 1920x1080 gives
    // 1.33 and 1, so 1.
    const float scale = std::min(ratio.x, ratio.y);
    // Keeps `Size` from dividing by zero when the area is empty.
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

Placement Canvas::ScreenPlacement() const {
    const float scale = ScaleFactor();
    return {Area().Min, {scale, 0}, {0, scale}};
}

Rect Canvas::Area() const {
    const auto& app = App();
    const auto area = _keepsToSafeArea ? app.SafeArea : Rect{{0, 0}, {1, 1}};
    return {area.Min * app.ScreenSize, area.Size * app.ScreenSize};
}

void Canvas::OnEnabled() {
    Ui().Add(*this);
}

void Canvas::OnDisabled() {
    Ui().Remove(*this);
}

void CanvasGroup::Read(Field& data) {
    data.ReadShort("alpha", Alpha);
    data.Read("interactable", Interactable);
    data.Read("blocksRaycasts", BlocksRaycasts);
}

void CanvasGroup::Style(Brush& brush, Vector2) const {
    // Multiplying lets nested groups combine: 0.5 within 0.5 leaves 0.25.
    brush.Tint.A *= Maths::Clamp01(Alpha);
    brush.IsInteractable &= Interactable;
}

bool CanvasGroup::OnMessage(std::string_view method, std::string_view argument) {
    if (method != "SetAlpha") {
        return false;
    }
    Alpha = Numbers::ParseFloat(argument);
    return true;
}

}  // namespace Korvath::Engine
