/*
 * Turns pointer, selection and keyboard events into the state and look of buttons, toggles,
 * sliders and text fields. Selectable keeps the hover and press state, eases two blends toward it
 * in each late update, and applies them to the brush when the object is drawn. The controls with a
 * value change it through one setter, which stores it, updates the objects that show it and only
 * then raises the event. Setting an equal value does nothing, so a listener may write the value
 * back without an endless loop.
 */
#include "engine/ui/widgets/controls.h"

#include "engine/frame_time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_system.h"
#include "platform/text.h"

namespace Korvath::Engine {
namespace {

constexpr float LookChangeSeconds = 0.08f;
constexpr Color DisabledTint{0.7f, 0.7f, 0.7f, 0.75f};

void Show(const Ref<SceneObject>& object, bool isShown) {
    if (object) {
        object->SetActive(isShown);
    }
}

// Works on UTF-8: it pops continuation bytes (10xxxxxx) and then the byte that leads them. For C3
// A9 it removes A9, goes on, removes C3 and stops. An empty text stays as it is.
void RemoveLastCharacter(std::string& text) {
    for (bool isInsideCharacter = true; isInsideCharacter && !text.empty(); text.pop_back()) {
        isInsideCharacter = (text.back() & 0xC0) == 0x80;
    }
}

}  // namespace

void Selectable::Read(Field& data) {
    data.Read("interactable", _isInteractable);
    data.Read("hoverBrightness", _hoverBrightness);
    data.Read("pressedBrightness", _pressedBrightness);
    data.Read("pressedScale", _pressedScale);
    data.Read("greyWhenDisabled", _greysWhenDisabled);
}

bool Selectable::OnMessage(std::string_view method, std::string_view argument) {
    if (method != "SetInteractable") {
        return false;
    }
    SetInteractable(argument == "true");
    return true;
}

bool Selectable::IsInteractable() const {
    // The search starts at the object itself, so a group on the control counts too. Groups that
    // are disabled are ignored.
    for (const auto* object = &Owner(); object; object = object->Parent()) {
        if (const auto* group = object->Get<CanvasGroup>(); group && group->IsEnabled() && !group->Interactable) {
            return false;
        }
    }
    return _isInteractable;
}

void Selectable::OnPointerDown(PointerEventData&) {
    _isPressed = IsInteractable();
    if (auto* system = EventSystem::Current(); system && _isPressed) {
        system->SetSelectedObject(&Owner());
    }
}

void Selectable::OnDisabled() {
    _isHovered = _isPressed = false;
    _hoverBlend = _pressBlend = 0;
}

void Selectable::OnLateUpdate() {
    // A control at rest skips the work. The blends are tested as well, because they still have to
    // run back to 0 after the pointer has left.
    if (_isHovered || _hoverBlend > 0 || _pressBlend > 0) {
        // The share of a full blend that this frame covers: at 60 frames per second about 0.21, so
        // a change takes five frames. Unscaled time keeps it going while the game's time is slowed
        // or stopped.
        const float step = Time().UnscaledDeltaTime() / LookChangeSeconds;
        _hoverBlend = Maths::MoveTowards(_hoverBlend, _isHovered && IsInteractable(), step);
        // Moving off a pressed control eases the pressed look out although _isPressed stays set,
        // and moving back brings it in again.
        _pressBlend = Maths::MoveTowards(_pressBlend, _isHovered && _isPressed, step);
    }
}

void Selectable::Style(Brush& brush, Vector2 size) const {
    // The brush's flag comes down with the walk, so this need not climb the parents as
    // IsInteractable does.
    if (_greysWhenDisabled && !(_isInteractable && brush.IsInteractable)) {
        brush.IsGrey = true;
        brush.Multiply(DisabledTint);
        return;
    }
    // The press blends from the hovered brightness, not from 1: with the defaults, a hovered
    // control goes from 1.15 through 1 at half a press to 0.85.
    const float brightness =
        Maths::Lerp(Maths::Lerp(1.0f, _hoverBrightness, _hoverBlend), _pressedBrightness, _pressBlend);
    brush.Multiply({brightness, brightness, brightness, 1});

    const float scale = Maths::Lerp(1.0f, _pressedScale, _pressBlend);
    auto& place = brush.Place;
    // Moves the origin so that the control shrinks about its centre: at 100 by 50 and a scale of
    // 0.96 it shifts by (2, 1). ToScreen has to see the old, unscaled axes. The children inherit
    // the brush and shrink along.
    place = {place.ToScreen(size * (1 - scale) / 2.0f), place.Right * scale, place.Up * scale};
}

void Button::Read(Field& data) {
    Selectable::Read(data);
    data.ReadShort("onClick", OnClick);
}

void Button::OnPointerClick(PointerEventData& pointer) {
    if (pointer.Button == MouseButton::Left && IsInteractable()) {
        OnClick.Invoke();
    }
}

void Toggle::Read(Field& data) {
    Selectable::Read(data);
    data.Read("isOn", _isOn);
    data.Read("on", _shownWhileOn);
    data.Read("off", _shownWhileOff);
    data.Read("onValueChanged", OnValueChanged);
}

void Toggle::OnPointerClick(PointerEventData& pointer) {
    if (pointer.Button == MouseButton::Left && IsInteractable()) {
        SetIsOn(!_isOn);
    }
}

void Toggle::SetIsOn(bool isOn) {
    // The new state is stored before the event, so listeners that ask IsOn already get it.
    if (std::exchange(_isOn, isOn) != isOn) {
        ShowState();
        OnValueChanged.Invoke(isOn);
    }
}

void Toggle::OnEnabled() {
    // Read sets _isOn without touching the two objects, so they are brought in line here, without
    // an event.
    ShowState();
}

void Toggle::ShowState() {
    Show(_shownWhileOn, _isOn);
    Show(_shownWhileOff, !_isOn);
}

void Slider::Read(Field& data) {
    Selectable::Read(data);
    data.Read("value", _value);
    data.Read("min", _min);
    data.Read("max", _max);
    data.Read("wholeNumbers", _wholeNumbers);
    data.Read("fill", _fill);
    data.Read("handle", _handle);
    data.Read("onValueChanged", OnValueChanged);
}

void Slider::OnPointerDown(PointerEventData& pointer) {
    Selectable::OnPointerDown(pointer);
    // The value jumps to the pointer on the press, before any drag.
    OnDrag(pointer);
}

void Slider::OnDrag(PointerEventData& pointer) {
    if (IsInteractable()) {
        // The fill's rectangle is the track if there is one, since it may be inset from the
        // control's own.
        auto& track = _fill ? _fill->Transform() : Transform();
        SetValue(Maths::Lerp(_min, _max, track.ScreenPlacement().ToLocal(pointer.Position).x / track.Size().x));
    }
}

void Slider::SetValue(float value) {
    // The comparison is written so that NaN ends at _min, such as 0 / 0 from a track without
    // width. With whole numbers from 0 to 10, 3.6 becomes 4 and 12 becomes 10.
    value = value > _min ? std::min(_wholeNumbers ? std::round(value) : value, _max) : _min;
    if (std::exchange(_value, value) != value) {
        ShowValue();
        OnValueChanged.Invoke(value);
    }
}

void Slider::OnEnabled() {
    ShowValue();
}

void Slider::ShowValue() {
    const float share = Maths::InverseLerp(_min, _max, _value);
    if (_fill) {
        _fill->SetFillAmount(share);
    }
    if (_handle) {
        auto& handle = RectTransform::Of(*_handle);
        // Both anchors get the same x, so the handle sits at one point of its parent's width: 50
        // in a range of 0 to 200 puts it at a quarter. Its vertical anchors stay.
        handle.SetAnchors({share, handle.AnchorMin().y}, {share, handle.AnchorMax().y});
    }
}

void InputField::Read(Field& data) {
    Selectable::Read(data);
    data.Read("text", _text);
    data.Read("maxLength", _maxLength);
    data.Read("label", _label);
    data.Read("placeholder", _placeholder);
    data.Read("onValueChanged", OnValueChanged);
    data.Read("onEndEdit", OnEndEdit);
}

void InputField::OnSelect() {
    // Decided once, on selection. A field that is not interactable then can be selected but takes
    // no typing.
    _isEditing = IsInteractable();
    ShowText();
}

void InputField::OnDeselect() {
    // The exchange makes the end of an edit count once, even if both OnDisabled and the event
    // system report it.
    if (std::exchange(_isEditing, false)) {
        ShowText();
        OnEndEdit.Invoke(_text);
    }
}

void InputField::OnUpdateSelected() {
    const auto& input = Input();
    if (!_isEditing) {
        return;
    }
    if (!input.TypedText().empty() || input.WasPressed(Key::Backspace)) {
        // Editing a copy lets SetText compare it with the old text and raise one event for all
        // that was typed in the frame.
        auto text = _text;
        for (std::string_view typed = input.TypedText(); !typed.empty();) {
            const auto codePoint = Korvath::Text::TakeCodePoint(typed);
            // The limit counts code points, not bytes. Surplus characters are still taken from the
            // input, or the loop would not end.
            if (Korvath::Text::CountCodePoints(text) < _maxLength) {
                Korvath::Text::AppendCodePoint(text, codePoint);
            }
        }
        // Typed characters come first: "ab" with a typed "c" and a backspace in the same frame
        // stays "ab" and raises no event.
        if (input.WasPressed(Key::Backspace)) {
            RemoveLastCharacter(text);
        }
        SetText(std::move(text));
    }
    // Comes after SetText, so that the final text includes what was typed in the same frame as
    // enter.
    if (auto* system = EventSystem::Current();
        system && (input.WasPressed(Key::Enter) || input.WasPressed(Key::Escape))) {
        system->SetSelectedObject(nullptr);
    }
}

void InputField::SetText(std::string text) {
    if (text != _text) {
        _text = std::move(text);
        ShowText();
        OnValueChanged.Invoke(_text);
    }
}

void InputField::OnEnabled() {
    if (_label) {
        // Otherwise tags typed by the user would be read as markup instead of shown.
        _label->SetRichText(false);
    }
    ShowText();
}

void InputField::OnDisabled() {
    Selectable::OnDisabled();
    // Ends the edit before the selection is given up, so a deselection that follows finds nothing
    // left to report.
    OnDeselect();
    if (auto* system = EventSystem::Current(); system && system->SelectedObject() == &Owner()) {
        system->SetSelectedObject(nullptr);
    }
}

void InputField::ShowText() {
    if (_label) {
        // The cursor exists only in the label; _text and the events never contain it.
        _label->SetText(_isEditing ? _text + "|" : _text);
    }
    Show(_placeholder, _text.empty() && !_isEditing);
}

}  // namespace Korvath::Engine
