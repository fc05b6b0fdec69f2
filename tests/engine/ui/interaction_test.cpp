/*
 * Plays mouse, touch and keyboard input against small screens built from JSON and checks what the
 * widgets report. Input goes through the player helper or is posted straight to the input queue,
 * and the event system turns it into clicks, drags, drops and selection. Most tests count clicks
 * through a shared counter or keep the last reported value, so both missing and surplus events
 * show up.
 */
#include "engine/ui/drawing/painter.h"
#include "engine/ui/events/input_modules.h"
#include "engine/ui/support/ui_test.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets/controls.h"
#include "engine/ui/widgets/scroll_view.h"

namespace Korvath::Engine {
namespace {

using testing::ElementsAre;

class Interaction : public Testing::UiTest {
protected:
    void CountClicks(std::string_view path) {
        // Detached because no handle is kept here; the other tests hold their subscriptions in a
        // local.
        Player.Get<Button>(path).OnClick.Subscribe([this] { ++Clicks; }).Detach();
    }

    int Clicks = 0;
};

// The panel sits on a child, so a click on what is drawn has to find its way up to the button.
constexpr auto PlayButton = R"({"name": "Play", "Rect": "300 100", "Button": {}, "children": [{"Panel": "#fff"}]})";
// Six items of 100 in a view of 300 leave 300 to scroll. The bar is fully transparent, so the
// drawing test can count item quads alone.
constexpr auto List = R"({"name": "List", "Rect": "200 300", "ScrollView": {"bar": "#00000000"}, "children": [
    {"Rect": "top fill auto", "Column": 0, "children": [
        {"repeat": [0, 1, 2, 3, 4, 5], "name": "Item", "Rect": "fill 100", "Panel": "#fff", "Button": {}}]}]})";

TEST_F(Interaction, AButtonUnderAModalPanelGetsNoClick) {
    auto& modal = Player.Show(R"({"Canvas": 5, "CanvasGroup": {}, "Panel": "#00000080"})");
    Player.Show(PlayButton);
    CountClicks("Play");

    Player.Click("Play");
    EXPECT_EQ(Clicks, 0);
    EXPECT_FALSE(Player.IsReachable("Play"));

    // The panel is still drawn on top but lets the pointer through.
    modal.Get<CanvasGroup>()->BlocksRaycasts = false;
    Player.Click("Play");
    EXPECT_EQ(Clicks, 1);
}

TEST_F(Interaction, AClickNeedsAnInteractableButtonUnderPressAndRelease) {
    auto& group = Player.Show(PlayButton).Parent()->Add<CanvasGroup>();
    CountClicks("Play");

    // Pressed on the button but released 400 to the side, beyond its width of 300. The next drag
    // does the opposite, from the corner onto the button.
    Player.Drag("Play", {400, 0});
    Player.Drag(Vector2(0), Player.RectOf("Play").Center());
    group.Interactable = false;
    Player.Click("Play");
    // Restored so that the button's own flag is the one thing that blocks the next click.
    group.Interactable = true;
    Player.Get<Button>("Play").SetInteractable(false);
    Player.Click("Play");
    EXPECT_EQ(Clicks, 0);
}

TEST_F(Interaction, TapsWithinOneFrameAreAllSeenWhereTheyHappened) {
    Player.Show(PlayButton);
    CountClicks("Play");
    const auto middle = Player.RectOf("Play").Center();
    // The mouse has left again before a frame runs, so each press must be judged at the position
    // it had in the event order. Both the mouse tap and the touch tap count.
    for (const InputEvent& event : std::initializer_list<InputEvent>{
             InputEvents::MouseMoved{middle}, InputEvents::MouseButtonChanged{.IsDown = true},
             InputEvents::MouseButtonChanged{.IsDown = false}, InputEvents::MouseMoved{{0, 0}},
             Touch{0, TouchPhase::Began, middle}, Touch{0, TouchPhase::Ended, middle}}) {
        Input().Post(event);
    }
    // One frame for each of the six posted events.
    Step(6);
    EXPECT_EQ(Clicks, 2);
    EXPECT_FALSE(Player.Get<Button>("Play").IsHovered());
}

TEST_F(Interaction, ACardThatTookThePressItselfCanBeDropped) {
    // Taking the press itself must not keep the card from being dragged, nor the slot from getting
    // the drop.
    struct Card : Component, IPointerDownHandler, IDragHandler {
        void OnPointerDown(PointerEventData&) override {}
        void OnDrag(PointerEventData&) override {}
    };
    struct Slot : Component, IDropHandler {
        void OnDrop(PointerEventData&) override { ++Drops; }
        int Drops = 0;
    };
    Player.Show(R"({"name": "Card", "Rect": "left 200", "Panel": "#fff"})").Add<Card>();
    const auto& slot = Player.Show(R"({"name": "Slot", "Rect": "right 200", "Panel": "#fff"})").Add<Slot>();

    Player.Drag(Player.RectOf("Card").Center(), Player.RectOf("Slot").Center());
    EXPECT_EQ(slot.Drops, 1);
}

TEST_F(Interaction, AButtonMayDestroyItsOwnScreen) {
    auto& screen = *Player.Show(PlayButton).Parent();
    const auto closing = Player.Get<Button>("Play").OnClick.Subscribe([&] { screen.Destroy(); });
    Player.Click("Play");
    // The middle of the screen, where the button was. Nothing may answer there, and the selection
    // must not hold on to the destroyed button.
    Player.ClickAt({960, 540});
    EXPECT_FALSE(Player.Exists("Play"));
    EXPECT_EQ(EventSystem::Current()->SelectedObject(), nullptr);
}

TEST_F(Interaction, AScrolledOutItemIsNeitherDrawnNorHit) {
    Player.Show(List);
    // Item 4 covers 400 to 500 of the content, below the 300 that show.
    CountClicks("Item[4]");
    Player.Click("Item[4]");
    EXPECT_EQ(Clicks, 0);

    Player.Drag("Item[2]", {0, 50});
    Painter painter;
    Ui().Draw(painter);
    // Scrolled by 50, the view shows 50 to 350 of the content: items 0 and 3 in part, 1 and 2
    // whole. That makes four quads of six indices.
    EXPECT_EQ(painter.List.Indices().size(), 4 * 6u);
    for (const auto& vertex : painter.List.Vertices()) {
        // The view reaches 150 up and down from the middle of the screen at 540, so partly shown
        // items must be clipped to it.
        EXPECT_NEAR(vertex.Position.y, 540, 150.01);
    }

    Player.ScrollTo("Item[4]");
    Player.Click("Item[4]");
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Player.IsVisible("Item[0]"));
}

TEST_F(Interaction, DraggingAListScrollsItToItsEndAndClicksNothing) {
    auto& list = *Player.Show(List).Get<ScrollView>();
    CountClicks("Item[1]");
    Vector2 reported{-1};
    const auto listening = list.OnValueChanged.Subscribe([&](Vector2 position) { reported = position; });

    Player.Drag("Item[1]", {0, 75});
    EXPECT_EQ(Clicks, 0);
    // The top is 1 and the end is 0: moving 75 of the 300 that can scroll takes off a quarter.
    EXPECT_FLOAT_EQ(reported.y, 0.75f);
    // 225 are left, so a drag of 400 stops at the end.
    Player.Drag("Item[1]", {0, 400});
    EXPECT_EQ(reported.y, 0);
    list.SetNormalizedPosition({7, 7});
    // Positions out of range are clamped.
    EXPECT_EQ(reported.y, 1);

    const auto start = Player.RectOf("List").Center();
    Player.MoveTo(start);
    Player.Press();
    Player.MoveTo(start + Vector2(0, 30));
    Player.Release();
    StepFor(1);
    // The 30 dragged would give 0.9 on its own; the rest must come from gliding after the release.
    EXPECT_LT(reported.y, 0.7f) << "a flick glides on";
}

TEST_F(Interaction, ASelectedObjectHearsOfAPressElsewhere) {
    struct Hint : Component, IDeselectHandler {
        // Deactivates its own object while the event system is still changing the selection.
        void OnDeselect() override { Owner().SetActive(false); }
    };
    Player.Show(PlayButton);
    Player.Click("Play");
    EXPECT_EQ(EventSystem::Current()->SelectedObject(), &Player.Find("Play"));

    auto& hint = SceneObject::Create("Hint");
    hint.Add<Hint>();
    EventSystem::Current()->SetSelectedObject(&hint);
    Player.ClickAt({5, 5});
    EXPECT_FALSE(hint.IsActiveSelf());
}

TEST_F(Interaction, AnotherModuleTakesOverAndThePressIsLetGo) {
    struct Cursor : PointerInputModule {
        void Process() override {
            // Works on the same pointer as the mouse, so the takeover has to deal with a press
            // that is already held.
            auto& pointer = PointerData(-1);
            MoveTo(pointer, {960, 540});
            ProcessPress(pointer);
            ProcessRelease(pointer);
        }
    };
    Player.Show(PlayButton);
    CountClicks("Play");
    auto& system = EventSystem::Current()->Owner();
    system.Add<Cursor>();
    Player.MoveTo({960, 540});
    Player.Press();
    EXPECT_TRUE(Player.Get<Button>("Play").IsPressed());

    system.Get<StandaloneInputModule>()->SetEnabled(false);
    Step();
    // The one click comes from the cursor's own press and release; the held press ends without
    // one.
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Player.Get<Button>("Play").IsHovered());
}

TEST_F(Interaction, ControlsDriveWhatDataWiresThemTo) {
    Player.Show(R"({"children": [
        {"name": "Switch", "Rect": "top 100", "Toggle": {"onValueChanged": {"target": "Volume", "call": "SetActive"}}},
        {"name": "Volume", "active": false, "Rect": "400 50",
         "Slider": {"max": 10, "wholeNumbers": true, "onValueChanged": {"target": "Value", "call": "SetText"}}},
        {"name": "Value", "Rect": "bottom 100", "Label": "", "Button": "Explode"}]})");
    // The volume starts inactive and cannot be dragged until the switch has called SetActive on
    // it.
    Player.Click("Switch");
    Player.Drag("Volume", {115, 0});
    // From the middle at 200, 115 more is 315 of 400, or 7.875 of 10, which rounds to 8.
    EXPECT_EQ(Player.Text("Value"), "8");
    Player.Get<Slider>("Volume").SetValue(99);
    EXPECT_EQ(Player.Text("Value"), "10");

    Player.Click("Value");
    // Takes the expected error out of the log; left there, it would fail the test at teardown.
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(testing::HasSubstr("answers to 'Explode'")));
}

TEST_F(Interaction, AnInputFieldReportsEditsAndTheirEnd) {
    auto& field = *Player.Show(R"({"name": "Name", "Label": "", "InputField": {"label": ".", "maxLength": 6}})")
                       .Get<InputField>();
    std::vector<std::string> heard;
    const auto edits = field.OnValueChanged.Subscribe([&](std::string text) { heard.push_back(text); });
    const auto end = field.OnEndEdit.Subscribe([&](std::string text) { heard.push_back("end " + text); });

    // Nothing is selected yet, so this text must go unheard.
    Player.Type("unheard");
    Player.Click("Name");
    Player.Type("<b>Ёжик");
    Player.PressKey(Key::Backspace);
    Player.PressKey(Key::Enter);
    // Seven characters are typed and six fit. The limit and Backspace count whole letters, not
    // bytes, and the typed tag stays literal text.
    EXPECT_THAT(heard, ElementsAre("<b>Ёжи", "<b>Ёж", "end <b>Ёж"));
    EXPECT_EQ(Player.Text("Name"), "<b>Ёж");
}

}  // namespace
}  // namespace Korvath::Engine
