#pragma once

#include "engine/ui/events/pointer_events.h"
#include "engine/ui/events/ui_event.h"
#include "engine/ui/widgets/label.h"

namespace Korvath::Engine {

/// The base of controls. It catches pointers on its whole rectangle, is selected by a press, and gives its object and
/// all below it a look: brighter under the pointer, darker and smaller while pressed, grey while not interactable.
class Selectable : public UiBehaviour,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler {
public:
    void Read(Field& data) override;
    /// "SetInteractable"
    bool OnMessage(std::string_view method, std::string_view argument) override;

    /// Its own flag.
    [[nodiscard]] bool Interactable() const { return _isInteractable; }
    void SetInteractable(bool isInteractable) { _isInteractable = isInteractable; }
    /// Its own flag, and that of every canvas group above it.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] bool IsHovered() const { return _isHovered; }
    [[nodiscard]] bool IsPressed() const { return _isPressed; }

    void OnPointerEnter(PointerEventData&) override { _isHovered = true; }
    void OnPointerExit(PointerEventData&) override { _isHovered = false; }
    void OnPointerDown(PointerEventData& pointer) override;
    void OnPointerUp(PointerEventData&) override { _isPressed = false; }
    void OnSelect() override {}

protected:
    void OnDisabled() override;
    /// Eases the look toward the state.
    void OnLateUpdate() override;

    float _pressedScale = 0.96f;

private:
    void Style(Brush& brush, Vector2 size) const override;
    [[nodiscard]] bool CatchesPointer() const override { return true; }

    bool _isInteractable = true;
    bool _isHovered = false;
    bool _isPressed = false;
    float _hoverBrightness = 1.15f;
    float _pressedBrightness = 0.85f;
    bool _greysWhenDisabled = true;
    /// From 0 to 1.
    float _hoverBlend = 0;
    float _pressBlend = 0;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    void Read(Field& data) override;
    void OnPointerClick(PointerEventData& pointer) override;

    UiEvent<> OnClick;
};

/// A switch that shows one object while on and another while off.
class Toggle final : public Selectable, public IPointerClickHandler {
public:
    void Read(Field& data) override;
    void OnPointerClick(PointerEventData& pointer) override;

    [[nodiscard]] bool IsOn() const { return _isOn; }
    void SetIsOn(bool isOn);

    /// Raised on every change, also one made by code.
    UiEvent<bool> OnValueChanged;

private:
    void OnEnabled() override;
    void ShowState();

    bool _isOn = false;
    Ref<SceneObject> _shownWhileOn;
    Ref<SceneObject> _shownWhileOff;
};

/// A value along a horizontal track. Not interactable, it serves as a progress bar.
class Slider final : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
public:
    Slider() { _pressedScale = 1; }

    void Read(Field& data) override;
    void OnPointerDown(PointerEventData& pointer) override;
    void OnInitializePotentialDrag(PointerEventData& pointer) override { pointer.UseDragThreshold = false; }
    void OnDrag(PointerEventData& pointer) override;

    [[nodiscard]] float Value() const { return _value; }
    /// Clamps to the range.
    void SetValue(float value);

    /// Raised on every change, also one made by code.
    UiEvent<float> OnValueChanged;

private:
    void OnEnabled() override;
    void ShowValue();

    float _value = 0;
    float _min = 0;
    float _max = 1;
    bool _wholeNumbers = false;
    Ref<Image> _fill;
    Ref<SceneObject> _handle;
};

/// One line of text, edited at its end while the field is selected.
class InputField final : public Selectable, public IDeselectHandler, public IUpdateSelectedHandler {
public:
    InputField() { _pressedScale = 1; }

    void Read(Field& data) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;

    [[nodiscard]] const std::string& Text() const { return _text; }
    void SetText(std::string text);

    /// Raised on every change, also one made by code.
    UiEvent<std::string> OnValueChanged;
    /// Raised on enter or escape, and when the selection moves on.
    UiEvent<std::string> OnEndEdit;

private:
    void OnEnabled() override;
    void OnDisabled() override;
    void ShowText();

    std::string _text;
    int _maxLength = 256;
    bool _isEditing = false;
    Ref<Label> _label;
    Ref<SceneObject> _placeholder;
};

}  // namespace Korvath::Engine
