/*
 * Times a long press and fits interface sizes to the room there is.
 */
#include "app/ui/base/components.h"

#include "device/platform_management.h"
#include "engine/application.h"
#include "engine/frame_time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout/rect_transform.h"

namespace Korvath::App {

void LongTapButton::OnPointerDown(Engine::PointerEventData& pointer) {
    // A second finger neither takes over a press in progress nor restarts its time.
    if (!_isPressing) {
        _pointerId = pointer.PointerId;
        _downTime = Engine::Time().RealtimeSinceStartup();
        _isPressing = true;
    }
}

void LongTapButton::OnPointerUp(Engine::PointerEventData& pointer) {
    if (_isPressing && _pointerId == pointer.PointerId) {
        _isPressing = false;
    }
}

void LongTapButton::OnUpdate() {
    if (_isPressing && Engine::Time().RealtimeSinceStartup() - _downTime >= Duration) {
        // Cleared before the callbacks, so one hold fires once, even if a callback throws.
        _isPressing = false;
        OnPressed.Invoke();
        Signal();
    }
}

void ShrinkToParentWidth::OnRectResized() {
    auto& rect = Engine::RectTransform::Of(Owner());
    auto* parent = rect.Parent();
    const float width = rect.Size().x;
    const float room = parent ? parent->Size().x : width;
    // A row 500 wide in a parent of 400 gets 0.8; one of 300 keeps 1. A parent with no width yet
    // also gives 1, so the row does not vanish.
    const float scale = width > room && room > 0 ? room / width : 1;
    Owner().LocalScale = {scale, scale, 1};
}

void CustomCanvasScaler::OnCreated() {
    _canvasScaler = Owner().Get<Engine::CanvasScaler>();
    // A reference, so the writes below reach the scaler itself.
    auto& reference = _canvasScaler->ReferenceResolution;
    _referenceResolution = reference;
    _extremalCategoryAspect = reference.x / reference.y;
    const auto screen = Engine::App().ScreenSize;
    _swLast = static_cast<int>(screen.x);
    _shLast = static_cast<int>(screen.y);
    _dpiLast = Engine::App().ScreenDpi;
    const float aspect = screen.x / screen.y;
    const float safeHeight = Device::PlatformManagement::CurrentDevice().DisplayMetrics.SafeArea().Size.y;
    if (aspect > _extremalCategoryAspect && safeHeight > 0) {
        // The height comes first, as the width is taken from the new one. A screen of 2400 by 1080
        // with a safe height of 1000 turns a reference of 1920 by 1080 into 2591 by 1166.
        reference.y = std::trunc(screen.y / safeHeight * reference.y);
        reference.x = std::trunc(aspect * reference.y);
    }
}

}  // namespace Korvath::App
