#pragma once

#include "device/input/input_actions.h"
#include "engine/ui/events/input_modules.h"
#include "engine/ui/widgets/image.h"

namespace Korvath::Device {

/// The image of the gamepad's cursor, which the left stick moves about its canvas.
class CursorMover final : public Engine::UiBehaviour {
public:
    void Read(Engine::Field& data) override;
    void SetCursorState(bool isPressed, bool isHighlighted, bool dragsHorizontally, bool dragsVertically);

private:
    void OnStarted() override;
    void OnUpdate() override;
    void Move(Engine::Vector2 direction);
    [[nodiscard]] float SpeedFactor() const;

    /// Units per frame.
    float _baseSpeed = 10;
    /// Points of [seconds in motion, speed factor], joined by straight lines. Without any, the factor is 1.
    std::vector<Engine::Vector2> _speedCurve;
    /// Degrees per frame.
    float _highlightedRotationSpeed = 5;
    Engine::Ref<Engine::Image> _cursorImage;
    Engine::Ref<Engine::Image> _onDragImageH;
    Engine::Ref<Engine::Image> _onDragImageV;
    Engine::Sprite _commonSprite;
    Engine::Sprite _highlightedSprite;

    TwoAxisInputAction _movement;
    Engine::Vector2 _limits{};
    float _timeInMotion = 0;
    bool _isPressed = false;
    bool _isHighlighted = false;
    bool _canDrag = false;
};

/// Drives the UI with that cursor: the submit keys press, and the D-pad drags what lies under it.
class VirtualInputModule final : public Engine::PointerInputModule {
public:
    void Read(Engine::Field& data) override;

    [[nodiscard]] bool IsModuleSupported() const override;
    [[nodiscard]] bool ShouldActivateModule() const override;
    [[nodiscard]] bool ForceAutoSelect() const { return IsModuleSupported(); }
    void ActivateModule() override;
    void DeactivateModule() override;
    void UpdateModule() override { CreateCursorIfMissing(); }
    void Process() override;

    /// A canvas with a `CursorMover` on it.
    std::shared_ptr<const Engine::Template> CursorTemplate;
    bool ForceModuleActive = false;
    float InputActionsPerSecond = 10;
    float RepeatDelay = 0.5f;

private:
    void OnEnabled() override { ShowCursor(true); }
    void OnDisabled() override { ShowCursor(false); }
    void ShowCursor(bool isShown) const;
    void CreateCursorIfMissing();
    void UpdateCursorStyle();
    [[nodiscard]] Engine::Vector2 AdvancePointer();

    std::vector<InputElement> _submitKeys{InputElement::GamePadAction1, InputElement::KeySpace};
    /// Pixels per second.
    float _dragSpeed = 200;

    Engine::Ref<CursorMover> _cursorMover;
    InputAction _submitAction;
    TwoAxisInputAction _dragAction;
    /// Set while the D-pad is held.
    std::optional<Engine::Vector2> _dragPosition;
    Engine::Ref<Engine::SceneObject> _lastSelected;
};

/// Switches between the two input modules on its object: the virtual one for a gamepad, else the standalone one.
class InputModuleSetup final : public Engine::Component {
    void OnEnabled() override;
    void OnDisabled() override { _controlChanges.Dispose(); }

    Subscription _controlChanges;
};

}  // namespace Korvath::Device
