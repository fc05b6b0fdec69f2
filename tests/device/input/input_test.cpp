/*
 * Checks how held keys, touches and pointer moves turn into axes, clicks and haptic calls. A fake
 * back-end reports the element that the fixture's Hold puts into it, and Hold runs a frame after
 * each change so that presses and releases can be told apart. UiDriver shows screens made from
 * JSON and plays pointer and touch input on them. The back-end has no effect until a test passes
 * it to Manager.Initialize.
 */
#include "device/input/control_hints.h"
#include "device/input/input_system_manager.h"
#include "device/input/virtual_controls.h"
#include "device/input/virtual_cursor.h"
#include "engine/ui/support/ui_driver.h"
#include "host/android/support/device_test.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using namespace testing;
using enum InputElement;

/// A back-end whose elements a test holds down.
struct Pad final : StubInputSystem {
    // The action reads its pad through a reference each time it is asked, so the pad must outlive
    // it and later changes are seen without creating a new action.
    struct Action final : StubInputAction {
        Action(const Pad& pad, std::vector<InputElement> elements)
            : StubInputAction(""), Source(pad), Elements(elements) {}

        bool Has(InputElement element) const { return std::ranges::count(Elements, element) > 0; }
        float Axis() const override { return Has(Source.Held); }
        // An edge needs both frames: held now but not in the frame before. Moving straight from
        // one of the action's elements to another is neither a press nor a release.
        bool WasPressed() const override { return Has(Source.Held) && !Has(Source.HeldBefore); }
        bool WasReleased() const override { return !Has(Source.Held) && Has(Source.HeldBefore); }

        const Pad& Source;
        std::vector<InputElement> Elements;
    };

    ControlType CurrentControlType() const override { return ControlType::Gamepad; }
    bool AnyKey() const override { return Held != None; }
    InputAction CreateAction(const std::string&, const std::vector<InputElement>& elements) override {
        return std::make_shared<Action>(*this, elements);
    }
    TwoAxisInputAction CreateTwoAxisInputAction(InputAction left, InputAction right, InputAction down,
                                                InputAction up) override {
        return AxisCombine::CombineTwoAxes(left, right, down, up);
    }

    InputElement Held = None;
    InputElement HeldBefore = None;
};

class Controls : public Testing::DeviceTest {
protected:
    Controls() {
        RunStartUpHooks();
        RegisterInputTypes();
        // Tests rely on this size: it puts the centre, where their controls lie, at (960, 540).
        Player.Resize(1920, 1080);
        Step();
    }

    void Hold(InputElement element, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The old element moves to HeldBefore on each frame, so only the first frame of a long
            // hold counts as a press. Hold(KeyE, 3) after None gives None, KeyE, KeyE as the
            // previous elements.
            Gamepad->HeldBefore = std::exchange(Gamepad->Held, element);
            Step();
        }
    }

    void UseVirtualCursor() {
        Manager.Initialize(Gamepad);
        auto& events = EventSystem::Current()->Owner();
        // The template is assigned before any frame runs, so the module has it from its first
        // update on.
        events.Add<VirtualInputModule>().CursorTemplate = AssetLibrary::Cast<Template>(Assets().Parse(
            R"({"Canvas": {}, "children": [{"name": "Cursor", "Rect": "center 32 32", "Image": "coin",
                "CursorMover": {"cursorImage": "Cursor"}}]})",
            "cursor"));
        events.Add<InputModuleSetup>();
        Step(2);
    }

    Testing::UiDriver Player{*this};
    InputSystemManager& Manager = InputSystemManager::Instance();
    std::shared_ptr<Pad> Gamepad = std::make_shared<Pad>();
};

TEST(Axes, StrongerSideWins) {
    EXPECT_EQ(AxisCombine::ValueFromSides(0.3f, 0.3f), 0);
    // The stronger side is taken alone, not offset by the other: 0.5 against 0.2 gives -0.5, not
    // -0.3. Strength is compared without sign, so -0.7 on the right still gives 0.7.
    EXPECT_EQ(AxisCombine::ValueFromSides(0.5f, 0.2f), -0.5f);
    EXPECT_EQ(AxisCombine::ValueFromSides(0.2f, -0.7f), 0.7f);
    EXPECT_EQ(AxisCombine::Combine({})->Name(), "Unknown");
}

TEST_F(Controls, TouchGivesWayOnlyToAKeyHeldWithoutABreak) {
    Player.Show(R"({"name": "Stick", "VirtualTouchControl": {}})");
    EXPECT_FALSE(Player.Exists("Stick"));
    Manager.Initialize(Gamepad);
    Manager.SetCurrentControl(ControlType::Touch);
    EXPECT_TRUE(Player.Exists("Stick"));

    Hold(GamePadAction1, 20);
    Hold(None);
    // The release between the two holds restarts the count, so 40 frames in total are not enough.
    // The 7 frames below extend this hold to 27 without a break, and those are.
    Hold(GamePadAction1, 20);
    EXPECT_TRUE(Manager.IsTouchControl());
    Hold(GamePadAction1, 7);
    EXPECT_TRUE(Manager.IsGamepadControl());
}

TEST_F(Controls, HapticsPlayInTouchModeAndAPatternStopsInTime) {
    Manager.Settings().AdaptiveControl = false;
    Manager.Initialize<StubInputSystem>();
    // Initializing twice must not double the effects: the list below has each vibration once.
    Manager.Initialize<StubInputSystem>();
    auto& feedback = SceneObject::Create("Feedback").Add<HapticFeedback>();
    // Touch mode is not on yet, so this haptic leaves no call. The message about the missing
    // keyboard switches it on.
    feedback.OnMessage("HapticFailure", "");
    Deliver("OnConfigurationChanged", R"({"hasQwertyKeyboard":false})");
    feedback.OnMessage("HapticSuccess", "");
    // The two strengths become one amplitude: their mean, 0.35, times 255 is 89.25, passed as 89.
    Manager.Vibrator.Vibrate(300, 0.3f, 0.4f);
    // Repeating from index 0 would go on without end, so the limit of 100 ms has to cancel it.
    // That is the last "cancel()" in the list, reached within the 0.2 s stepped below.
    Manager.Vibrator.Vibrate({.Timings = {40, 200}}, 100, 0);
    StepFor(0.2);

    EXPECT_THAT(Calls.Texts("Vibrations"),
                ElementsAre("cancel()", "vibrate([0, 20, 20, 80], [0, 40, 0, 255], -1)", "cancel()", "vibrate(300, 89)",
                            "cancel()", "vibrate([40, 200], [], 0)", "cancel()"));
}

TEST_F(Controls, SettingsSilenceHapticsAndPatternsApart) {
    Manager.Settings().AdaptiveControl = false;
    Manager.Initialize<StubInputSystem>();
    Deliver("OnConfigurationChanged", R"({"hasQwertyKeyboard":false})");
    const auto played = [&](bool haptics, bool patterns) {
        Manager.Settings().HapticVibration = haptics;
        Manager.Settings().VibrationPatterns = patterns;
        // Clearing here keeps the calls of the previous combination out of this result.
        Calls.Clear();
        Manager.Vibrator.Vibrate(HapticType::LightImpact);
        Manager.Vibrator.Vibrate({.Timings = {10}}, 0, Vibrator::NoRepeat);
        Manager.Vibrator.Vibrate(std::int64_t{50});
        return Calls.Texts("vibrate");
    };
    // Each switch silences its own kind of vibration, while the plain one of 50 ms plays in both
    // cases.
    EXPECT_THAT(played(true, false), ElementsAre("vibrate([20], [40], -1)", "vibrate(50, -1)"));
    EXPECT_THAT(played(false, true), ElementsAre("vibrate([10], [], -1)", "vibrate(50, -1)"));
}

TEST_F(Controls, VirtualCursorMovesToAButtonAndClicksIt) {
    Player.Show(R"({"name": "Play", "Rect": "center 100 100 200 0", "Button": {},
                    "children": [{"name": "Frame", "Image": "coin", "UiHoverFrame": {"target": "Play"}}]})");
    int clicks = 0;
    const auto counting = Player.Get<Button>("Play").OnClick.Subscribe([&] { ++clicks; });
    UseVirtualCursor();
    // This press happens before the cursor has reached the button, which lies 200 units to the
    // right, so it must not count as a click.
    Hold(GamePadAction1);
    Hold(GamePadLeftStickRight, 20);
    EXPECT_TRUE(Player.Get<Image>("Frame").IsEnabled());
    EXPECT_EQ(clicks, 0);

    Hold(GamePadAction1, 2);
    // The click comes with the release, so the button has to go up while the cursor is still over
    // it.
    Hold(None);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, DPadDragsTheOtherWayWithoutAJump) {
    Player.Show(R"({"name": "Knob", "Rect": "center 100 100", "VirtualJoystick": 1000})");
    const auto axis = Player.Get<VirtualJoystick>("Knob").Wrap(nullptr, AxisDirection::Horizontal);
    UseVirtualCursor();
    Hold(GamePadDPadRight, 25);
    // With a range of 1000, -0.1 is a drag of about 100 units to the left, against the direction
    // of the D-pad. A jump at the start would exceed the tolerance of 2 units.
    EXPECT_NEAR(axis->Value(), -0.1f, 0.002f);
    Hold(None);
    EXPECT_EQ(axis->Value(), 0);
}

TEST_F(Controls, JoystickStaysInItsRangeAndSpringsBack) {
    Player.Show(R"({"name": "Knob", "Rect": "center 100 100", "VirtualJoystick": {}})");
    const auto axes = Player.Get<VirtualJoystick>("Knob").Wrap(nullptr);
    Player.MoveTo({960, 540});
    Player.Press();
    // The pointer moves 250 units but the knob stops after 100, at 1060, so the value is 1 and not
    // 2.5.
    Player.MoveTo({1210, 540});
    EXPECT_EQ(axes->Value(), Vector2(1, 0));
    EXPECT_EQ(Player.RectOf("Knob").Center(), Vector2(1060, 540));
    Player.Release();
    EXPECT_EQ(axes->Value(), Vector2());
    EXPECT_EQ(Player.RectOf("Knob").Center(), Vector2(960, 540));
}

TEST_F(Controls, TouchPadFollowsAFingerAndIgnoresTheMouse) {
    Player.Show(R"({"name": "Pad", "VirtualTouchPad": {"controlStyle": "Relative", "ySensitivity": 2}})");
    const auto axes = Player.Get<VirtualTouchPad>("Pad").Wrap(nullptr);
    // This hold is made with the mouse and must leave no trace in the axes.
    Player.Hold("Pad", 0.1);
    Player.Post(Touch{.Position = {100, 100}});
    Player.Post(Touch{.Phase = TouchPhase::Held, .Position = {100, 150}});
    // The finger moves along y alone. The 2 matches a full deflection of 1 times the y
    // sensitivity.
    EXPECT_EQ(axes->Value(), Vector2(0, 2));
    Player.Post(Touch{.Phase = TouchPhase::Ended, .Position = {100, 150}});
    EXPECT_EQ(axes->Value(), Vector2());
}

TEST_F(Controls, ToggleLatchesUntilTheNextTap) {
    // The action is fetched once, before the first tap, and must reflect both later changes.
    const auto action = Player.Show(R"({"name": "Run", "VirtualToggle": {}})").Get<VirtualToggle>()->GetInputAction();
    Player.Click("Run");
    EXPECT_TRUE(action->Pressed());
    Player.Click("Run");
    EXPECT_FALSE(action->Pressed());
}

TEST_F(Controls, PointerThatComesBackTooSoonDoesNotEnterAgain) {
    auto& play = Player.Show(R"({"name": "Play", "Rect": "center 100 100", "Button": {}})");
    int enters = 0;
    int exits = 0;
    const auto hovering = UiEnterExitDetector::AddEnterExitEventsDetector(play, [&] { ++enters; }, [&] { ++exits; });
    const auto visit = [&] {
        Player.MoveTo({960, 540});
        Player.MoveTo({10, 10});
    };
    visit();
    visit();
    EXPECT_EQ(enters, 1);
    StepFor(UiEnterExitDetector::FilterDelay);
    visit();
    EXPECT_EQ(enters, 2);
    // The early return suppresses just the enter, so exits can outnumber enters: the three visits
    // give 1, 0 and 1 enters but one exit each. Callers must not count on pairs.
    EXPECT_EQ(exits, 3);
}

TEST_F(Controls, HotKeyClicksItsButtonAndIsIdleWithoutABackEnd) {
    constexpr auto screen = R"({"name": "Play", "Button": {}, "children": [
        {"Image": "coin", "UiButtonTooltip": {"hotKeys": "KeyE", "button": "Play"}},
        {"name": "Blank", "Image": {}, "UiButtonTooltip": {}}]})";
    int clicks = 0;
    const auto show = [&] { return Player.Show(screen).Get<Button>()->OnClick.Subscribe([&] { ++clicks; }); };
    // The subscription is kept in a variable so that it lives to the end and a click on this first
    // screen would be counted too.
    const auto withoutBackEnd = show();
    Manager.Initialize(Gamepad);
    const auto withBackEnd = show();
    Hold(KeyE, 3);
    // Three held frames contain a single press, hence one click.
    EXPECT_EQ(clicks, 1);
    // A tooltip without a hot key has nothing to show, so its object is hidden.
    EXPECT_FALSE(Player.Exists("Blank"));
}

}  // namespace
}  // namespace Korvath::Device
