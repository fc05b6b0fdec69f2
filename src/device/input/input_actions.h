/*
 * Defines how the rest of the program reads player input without knowing the back-end. An
 * IInputSystem creates named actions from input elements and joins them into axes of one or two
 * dimensions, and callers then poll the shared objects they get. The stub classes fill the same
 * interfaces with idle answers, so code written against them runs unchanged on a touch-only
 * device. AxisCombine and BindingTemplates build on the interfaces alone and work with any
 * back-end.
 */
#pragma once

#include <memory>

#include "device/input/input_element.h"
#include "engine/scene/scene_object.h"
#include "platform/disposable.h"

namespace Korvath::Device {

// Selects which set of on-screen hints is shown and whether hover frames appear.
enum class ControlType { KeyboardMouse, Touch, Gamepad };
enum class AxisDirection { Horizontal, Vertical };

/// Something that the player can press, by any of the elements bound to it.
class IInputAction : public IDisposable {
public:
    [[nodiscard]] virtual std::string Name() const = 0;
    // The strength of the input. The sign is not fixed by this interface, which is why
    // ValueFromSides takes the absolute value of both sides.
    [[nodiscard]] virtual float Axis() const = 0;
    [[nodiscard]] virtual bool WasPressed() const = 0;
    [[nodiscard]] virtual bool WasReleased() const = 0;
    [[nodiscard]] virtual bool Pressed() const = 0;
    [[nodiscard]] virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool isEnabled) = 0;
    // Returns an action so that calls can be chained, as in ClearBindings().AddBinding(element).
    virtual IInputAction& AddBinding(InputElement element) = 0;
    virtual IInputAction& ClearBindings() = 0;
};

class IOneAxisInputAction {
public:
    // The axes are not disposable themselves. Whoever must dispose of the underlying actions has
    // to keep hold of them.
    virtual ~IOneAxisInputAction() = default;
    [[nodiscard]] virtual float Value() const = 0;
};

class ITwoAxisInputAction {
public:
    virtual ~ITwoAxisInputAction() = default;
    [[nodiscard]] virtual float ValueX() const = 0;
    [[nodiscard]] virtual float ValueY() const = 0;
    // Reads the two axes separately and does not normalize them: a full push right and up gives
    // (1, 1), which is longer than 1.
    [[nodiscard]] virtual Engine::Vector2 Value() const { return {ValueX(), ValueY()}; }
};

/// An axis that a control on the screen moves.
class IVirtualInputAxis {
public:
    virtual ~IVirtualInputAxis() = default;
    virtual void UpdateAxis(Engine::Vector2 value) = 0;
};

using InputAction = std::shared_ptr<IInputAction>;
using OneAxisInputAction = std::shared_ptr<IOneAxisInputAction>;
using TwoAxisInputAction = std::shared_ptr<ITwoAxisInputAction>;

/// A back-end, which reads the hardware and makes the actions.
class IInputSystem : public IDisposable {
public:
    [[nodiscard]] virtual std::string_view TypeName() const = 0;
    [[nodiscard]] virtual ControlType CurrentControlType() const = 0;
    /// `handler` is the object on which it may put components of its own.
    virtual bool Initialize(Engine::SceneObject& handler) = 0;
    // With no elements given, the action starts without bindings of its own; AddBinding can supply
    // them later.
    virtual InputAction CreateAction(const std::string& name, const std::vector<InputElement>& elements = {}) = 0;
    virtual IInputSystem& BindAction(const std::string& name, const std::vector<InputElement>& elements) = 0;
    // The negative side comes first here and in the two-axis form; swapping the arguments reverses
    // the axis.
    virtual OneAxisInputAction CreateOneAxisInputAction(InputAction negative, InputAction positive) = 0;
    virtual TwoAxisInputAction CreateTwoAxisInputAction(InputAction negativeX, InputAction positiveX,
                                                        InputAction negativeY, InputAction positiveY) = 0;
    [[nodiscard]] virtual bool AnyKey() const = 0;
};

/// An action that is never pressed.
class StubInputAction : public IInputAction {
public:
    explicit StubInputAction(std::string name) : _name(std::move(name)) {}

    [[nodiscard]] std::string Name() const override { return _name; }
    [[nodiscard]] float Axis() const override { return 0; }
    [[nodiscard]] bool WasPressed() const override { return false; }
    [[nodiscard]] bool WasReleased() const override { return false; }
    [[nodiscard]] bool Pressed() const override { return false; }
    // Starts as false and only repeats what SetEnabled last stored; the readings stay idle either
    // way.
    [[nodiscard]] bool Enabled() const override { return _isEnabled; }
    void SetEnabled(bool isEnabled) override { _isEnabled = isEnabled; }
    // The element is not remembered, so nothing can make this action fire.
    IInputAction& AddBinding(InputElement) override { return *this; }
    IInputAction& ClearBindings() override { return *this; }
    void Dispose() override {}

private:
    std::string _name;
    bool _isEnabled = false;
};

/// The back-end of a device that has only its touch screen.
class StubInputSystem : public IInputSystem {
public:
    [[nodiscard]] std::string_view TypeName() const override { return "StubInputSystem"; }
    [[nodiscard]] ControlType CurrentControlType() const override { return ControlType::Touch; }
    // Succeeds without putting any component on the object.
    bool Initialize(Engine::SceneObject&) override { return true; }
    // Keeps the name but ignores the elements.
    InputAction CreateAction(const std::string& name, const std::vector<InputElement>& = {}) override;
    IInputSystem& BindAction(const std::string&, const std::vector<InputElement>&) override { return *this; }
    OneAxisInputAction CreateOneAxisInputAction(InputAction, InputAction) override;
    TwoAxisInputAction CreateTwoAxisInputAction(InputAction, InputAction, InputAction, InputAction) override;
    [[nodiscard]] bool AnyKey() const override { return false; }
    void Dispose() override {}
};

namespace AxisCombine {

// The largest difference at which two sides still count as equal, the limit itself included.
inline constexpr float Epsilon = 1e-7f;

/// One action that is pressed when any of these is, and passes changes on to all.
[[nodiscard]] InputAction Combine(std::vector<InputAction> actions);
// The answer shares ownership of both actions and reads them on each call, so later changes to
// their bindings take effect through it.
[[nodiscard]] OneAxisInputAction CombineOneAxis(InputAction negative, InputAction positive);
[[nodiscard]] TwoAxisInputAction CombineTwoAxes(InputAction negativeX, InputAction positiveX, InputAction negativeY,
                                                InputAction positiveY);
/// The stronger side wins; equal sides cancel out.
[[nodiscard]] float ValueFromSides(float negative, float positive);
// Not meant for large values: neighbouring floats above 1 already lie further apart than Epsilon,
// so there only identical values match.
[[nodiscard]] bool Approximately(float a, float b);

}  // namespace AxisCombine

/// The usual bindings.
namespace BindingTemplates {

[[nodiscard]] TwoAxisInputAction CreateMove(IInputSystem& system);
[[nodiscard]] TwoAxisInputAction CreateView(IInputSystem& system);
[[nodiscard]] TwoAxisInputAction CreateDPad(IInputSystem& system);
[[nodiscard]] InputAction CreateSubmit(IInputSystem& system);
[[nodiscard]] InputAction CreateMenu(IInputSystem& system);
[[nodiscard]] OneAxisInputAction CreateWheel(IInputSystem& system);

}  // namespace BindingTemplates

// A ready set of actions for one character. Copies share the same actions, so disabling Jump
// through one copy disables it for the others.
struct ThirdPersonShooterBinding {
    explicit ThirdPersonShooterBinding(IInputSystem& inputSystem);

    // X comes from left and right and Y from down and up, with right and up positive.
    TwoAxisInputAction Move;
    TwoAxisInputAction View;
    InputAction Jump;
    InputAction Action1;
    InputAction Action2;
    InputAction Run;
};

}  // namespace Korvath::Device
