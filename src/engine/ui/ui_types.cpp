/*
 * Registers the UI's components, and the material asset that images refer to, under the names that
 * data uses for them.
 */
#include "engine/ui/events/input_modules.h"
#include "engine/ui/layout/layout_groups.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets/controls.h"
#include "engine/ui/widgets/scroll_view.h"

namespace Korvath::Engine {

// The names are independent of the classes: RectTransform is "Rect" and RowLayout is "Row". A
// class can be renamed freely, while a changed string no longer matches the documents that use it.
void RegisterUiTypes() {
    auto& types = Types();
    types.Add<Canvas>("Canvas");
    types.Add<CanvasScaler>("CanvasScaler");
    types.Add<CanvasGroup>("CanvasGroup");
    types.Add<Mask>("Mask");

    types.Add<RectTransform>("Rect");
    types.Add<RowLayout>("Row");
    types.Add<ColumnLayout>("Column");
    types.Add<GridLayout>("Grid");
    types.Add<LayoutElement>("LayoutElement");

    types.Add<Image>("Image");
    types.Add<Panel>("Panel");
    types.Add<Label>("Label");
    // This one is an asset, not a component.
    types.Add<UiMaterial>("UiMaterial");

    types.Add<Selectable>("Selectable");
    types.Add<Button>("Button");
    types.Add<Toggle>("Toggle");
    types.Add<Slider>("Slider");
    types.Add<InputField>("InputField");
    types.Add<ScrollView>("ScrollView");

    types.Add<EventSystem>("EventSystem");
    types.Add<StandaloneInputModule>("StandaloneInputModule");
}

}  // namespace Korvath::Engine
