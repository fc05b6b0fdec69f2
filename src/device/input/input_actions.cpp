/*
 * Builds larger input actions out of smaller ones and sets up the usual bindings. The templates
 * ask an IInputSystem for one action per direction and let it join them into axes; AxisCombine has
 * ready implementations for that, which the stub system uses too. A read goes down the same chain:
 * an axis asks its two sides, and ValueFromSides turns their strengths into one signed number.
 * Nothing is cached on the way, so a read reflects the underlying actions at that moment.
 */
#include "device/input/input_actions.h"

namespace Korvath::Device {
namespace {

using enum InputElement;

// A reading must be larger than this in size to count in a combined action, so slight drift in one
// action does not hide a real movement in the next.
constexpr float DeadZone = 0.01f;

// Shares ownership of its actions, so they can still be used on their own, but Dispose and binding
// changes made here reach them too. The list must hold no null. An empty list is allowed and reads
// as idle.
class CombinedAction final : public IInputAction {
public:
    explicit CombinedAction(std::vector<InputAction> actions) : _actions(std::move(actions)) {}

    std::string Name() const override { return _actions.empty() ? "Unknown" : _actions.front()->Name(); }
    // Takes the first action in list order beyond the dead zone, not the strongest: 0.005, 0.3 and
    // -0.9 give 0.3. The sign is kept.
    float Axis() const override {
        for (const auto& action : _actions) {
            if (const float axis = action->Axis(); std::abs(axis) > DeadZone) {
                return axis;
            }
        }
        return 0;
    }
    bool WasPressed() const override { return std::ranges::any_of(_actions, &IInputAction::WasPressed); }
    // Releases are not merged: letting go of one action counts even while another is held, so
    // Pressed may be true at the same time.
    bool WasReleased() const override { return std::ranges::any_of(_actions, &IInputAction::WasReleased); }
    bool Pressed() const override { return std::ranges::any_of(_actions, &IInputAction::Pressed); }
    // True as soon as one action is enabled, so it does not tell that all of them are.
    bool Enabled() const override { return std::ranges::any_of(_actions, &IInputAction::Enabled); }
    void SetEnabled(bool isEnabled) override { ForAll(&IInputAction::SetEnabled, isEnabled); }
    IInputAction& AddBinding(InputElement element) override { return ForAll(&IInputAction::AddBinding, element); }
    IInputAction& ClearBindings() override { return ForAll(&IInputAction::ClearBindings); }
    void Dispose() override { ForAll(&IInputAction::Dispose); }

private:
    IInputAction& ForAll(auto method, auto... arguments) {
        for (const auto& action : _actions) {
            std::invoke(method, *action, arguments...);
        }
        // Returns the combined action and not the last one called, so that chained calls again
        // reach the whole list.
        return *this;
    }

    std::vector<InputAction> _actions;
};

struct OneAxis final : IOneAxisInputAction {
    OneAxis(InputAction negative, InputAction positive)
        : Negative(std::move(negative)), Positive(std::move(positive)) {}

    // Both sides are read without a check, so neither may be null.
    float Value() const override { return AxisCombine::ValueFromSides(Negative->Axis(), Positive->Axis()); }

    InputAction Negative;
    InputAction Positive;
};

struct TwoAxes final : ITwoAxisInputAction {
    TwoAxes(OneAxis x, OneAxis y) : X(std::move(x)), Y(std::move(y)) {}

    float ValueX() const override { return X.Value(); }
    float ValueY() const override { return Y.Value(); }

    OneAxis X;
    OneAxis Y;
};

/// The four actions are named by the prefix and their direction.
TwoAxisInputAction CreateTwoAxes(IInputSystem& system, const std::string& prefix, const std::vector<InputElement>& left,
                                 const std::vector<InputElement>& right, const std::vector<InputElement>& down,
                                 const std::vector<InputElement>& up) {
    // Left and down are the negative sides. The calls are arguments of one call, so the order in
    // which the four actions are created is not fixed.
    return system.CreateTwoAxisInputAction(
        system.CreateAction(prefix + "Left", left), system.CreateAction(prefix + "Right", right),
        system.CreateAction(prefix + "Down", down), system.CreateAction(prefix + "Up", up));
}

}  // namespace

InputAction StubInputSystem::CreateAction(const std::string& name, const std::vector<InputElement>&) {
    return std::make_shared<StubInputAction>(name);
}

// The given actions are dropped. One idle action can serve both sides because it holds no reading,
// and two zeros give 0.
OneAxisInputAction StubInputSystem::CreateOneAxisInputAction(InputAction, InputAction) {
    const auto idle = std::make_shared<StubInputAction>("");
    return AxisCombine::CombineOneAxis(idle, idle);
}

TwoAxisInputAction StubInputSystem::CreateTwoAxisInputAction(InputAction, InputAction, InputAction, InputAction) {
    const auto idle = std::make_shared<StubInputAction>("");
    return AxisCombine::CombineTwoAxes(idle, idle, idle, idle);
}

InputAction AxisCombine::Combine(std::vector<InputAction> actions) {
    return std::make_shared<CombinedAction>(std::move(actions));
}

OneAxisInputAction AxisCombine::CombineOneAxis(InputAction negative, InputAction positive) {
    return std::make_shared<OneAxis>(std::move(negative), std::move(positive));
}

TwoAxisInputAction AxisCombine::CombineTwoAxes(InputAction negativeX, InputAction positiveX, InputAction negativeY,
                                               InputAction positiveY) {
    return std::make_shared<TwoAxes>(OneAxis(std::move(negativeX), std::move(positiveX)),
                                     OneAxis(std::move(negativeY), std::move(positiveY)));
}

// Only the size of each side counts, since a side may report its strength with either sign. A
// negative side of 0.8 against 0.3 gives -0.8; 0.3 against 0.8 gives 0.8.
float AxisCombine::ValueFromSides(float negative, float positive) {
    negative = std::abs(negative);
    positive = std::abs(positive);
    return Approximately(negative, positive) ? 0 : negative > positive ? -negative : positive;
}

// The tolerance is absolute, not relative to the size of the values, which suits axis readings
// around 0 to 1.
bool AxisCombine::Approximately(float a, float b) {
    return std::abs(a - b) <= Epsilon;
}

// The prefix ends in a space, which makes names such as "Move Left"; the D-pad's has none and
// gives "DPadLeft".
TwoAxisInputAction BindingTemplates::CreateMove(IInputSystem& system) {
    return CreateTwoAxes(system, "Move ", {KeyLeftArrow, KeyA, GamePadLeftStickLeft},
                         {KeyRightArrow, KeyD, GamePadLeftStickRight}, {KeyDownArrow, KeyS, GamePadLeftStickDown},
                         {KeyUpArrow, KeyW, GamePadLeftStickUp});
}

TwoAxisInputAction BindingTemplates::CreateView(IInputSystem& system) {
    return CreateTwoAxes(system, "View ", {MouseNegativeX, GamePadRightStickLeft},
                         {MousePositiveX, GamePadRightStickRight}, {MouseNegativeY, GamePadRightStickDown},
                         {MousePositiveY, GamePadRightStickUp});
}

TwoAxisInputAction BindingTemplates::CreateDPad(IInputSystem& system) {
    return CreateTwoAxes(system, "DPad", {GamePadDPadLeft}, {GamePadDPadRight}, {GamePadDPadDown}, {GamePadDPadUp});
}

InputAction BindingTemplates::CreateSubmit(IInputSystem& system) {
    return system.CreateAction("Submit", {GamePadAction1, MouseLeftButton});
}

InputAction BindingTemplates::CreateMenu(IInputSystem& system) {
    return system.CreateAction("Menu", {CommandMenu, CommandOptions, CommandPause, CommandStart, KeyEscape});
}

// Shares its arrow keys, A, D and left stick with CreateMove, so one press drives both if both are
// in use.
OneAxisInputAction BindingTemplates::CreateWheel(IInputSystem& system) {
    return system.CreateOneAxisInputAction(
        system.CreateAction("WheelLeft", {KeyLeftArrow, KeyA, GamePadLeftStickLeft, GamePadDPadLeft}),
        system.CreateAction("WheelRight", {KeyRightArrow, KeyD, GamePadLeftStickRight, GamePadDPadRight}));
}

// Uses the system only to create the actions and keeps no reference to it. Some elements also
// serve CreateSubmit: GamePadAction1 jumps here, and MouseLeftButton is Action1.
ThirdPersonShooterBinding::ThirdPersonShooterBinding(IInputSystem& inputSystem)
    : Move(BindingTemplates::CreateMove(inputSystem)),
      View(BindingTemplates::CreateView(inputSystem)),
      Jump(inputSystem.CreateAction("Jump", {KeySpace, GamePadAction1})),
      Action1(inputSystem.CreateAction("Action1", {KeyE, GamePadAction2, MouseLeftButton})),
      Action2(inputSystem.CreateAction("Action2", {KeyQ, GamePadAction3, MouseRightButton})),
      Run(inputSystem.CreateAction("Run", {KeyLeftShift, KeyRightShift, GamePadLeftStickButton})) {}

}  // namespace Korvath::Device
