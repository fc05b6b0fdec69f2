#pragma once

#include <limits>

#include "device/input/input_actions.h"
#include "engine/ui/widgets/controls.h"

// Pieces of the interface that depend on how the player controls it.
namespace Korvath::Device {

/// Shows the objects of the current control type, and none while it is disabled.
class ActiveControlBehaviour final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

private:
    using Objects = std::vector<Engine::Ref<Engine::SceneObject>>;

    void OnEnabled() override;
    void OnDisabled() override;
    void ShowOnly(std::optional<ControlType> control) const;

    Objects _gamePadObjects;
    Objects _kbMouseObjects;
    Objects _touchObjects;
    Subscription _controlChanges;
};

/// Reports the pointer's coming to and leaving the selectable on its object.
class UiEnterExitDetector final : public Engine::Component,
                                  public Engine::IPointerEnterHandler,
                                  public Engine::IPointerExitHandler {
public:
    /// A pointer that returns within so many seconds does not count as entering.
    static constexpr double FilterDelay = 0.2;

    /// Gives the object a detector unless it has one. The actions run until the answer is disposed.
    static Subscription AddEnterExitEventsDetector(Engine::SceneObject& object, std::function<void()> enter,
                                                   std::function<void()> exit);

    void OnPointerEnter(Engine::PointerEventData&) override;
    void OnPointerExit(Engine::PointerEventData&) override;

private:
    Event<bool> _hoverChanged;
    double _lastExitTime = std::numeric_limits<float>::lowest();
};

/// The image of a hot key, which clicks a button while it shows.
class UiButtonTooltip final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

private:
    void OnStarted() override;
    void OnUpdate() override;
    void OnDestroyed() override { _hovering.Dispose(); }
    void Show(bool isShown);

    std::vector<InputElement> _hotKeys;
    Engine::Ref<Engine::Button> _button;
    Engine::Ref<Engine::SceneObject> _additionalInfo;
    bool _onlyWhenHighlighted = false;

    bool _isShown = false;
    InputAction _action;
    Subscription _hovering;
};

/// An image that frames a control while the gamepad's cursor is over it.
class UiHoverFrame final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

private:
    void OnStarted() override;
    void OnDestroyed() override { _hovering.Dispose(); }
    void Show(bool isShown) const;

    Engine::Ref<Engine::Selectable> _target;
    bool _vibrateOnActivate = true;
    Subscription _hovering;
};

}  // namespace Korvath::Device
