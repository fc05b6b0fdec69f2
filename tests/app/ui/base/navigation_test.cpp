/*
 * Checks how the screen and popup services open, replace and queue what they show. The fixture
 * writes small templates and the maps that name them, spawns a layer whose component holds both
 * services, and pushes these onto a kernel after the resource service. Screens and popups share
 * that layer as their parent, so its children tell what is on show. Some map entries are left out
 * or point to no template on purpose, to try the failing paths.
 */
#include <gmock/gmock.h>

#include "app/app_types.h"
#include "app/content/resource_service.h"
#include "app/kernel/registration.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/screens.h"
#include "bindings/views/registration.h"
#include "engine/scene/field.h"
#include "engine/scene/support/scene_test.h"
#include "engine/waits.h"

namespace Korvath::App {
namespace {

using namespace testing;
using enum ScreenDefinition;

class PlainScreen final : public AbstractScreen {};

class SlowScreen final : public AbstractScreen {
    // Waits for something that never comes, so this screen's opening can end only when it is
    // broken off from outside.
    Task<> OnAttachedAsync(CancellationToken) override {
        return Engine::WaitUntil([] { return false; });
    }
};

class PlainPopup final : public AbstractPopup {
    // Fails when the parameter is missing, which one test relies on. Otherwise the function is
    // tied to the popup's lifetime and runs when the popup goes, however that happens.
    void OnShown() override { Lifetime().Retain(Parameters().Get<std::function<void()>>("on-release")); }
};

struct Navigation final : Engine::Component {
    void Read(Engine::Field& data) override {
        data.Require("screens", Screens);
        data.Require("popups", Popups);
    }

    AuthoredStorey<ScreenService> Screens;
    AuthoredStorey<PopupService> Popups;
};

class NavigationTest : public Testing::SceneTest {
protected:
    // The types are registered and the templates written before the layer is spawned, because the
    // JSON refers to both by name.
    NavigationTest() {
        Bindings::RegisterBindingTypes();
        RegisterAppTypes();
        KORVATH_REGISTER(PlainScreen);
        KORVATH_REGISTER(PlainPopup);
        KORVATH_REGISTER(Navigation);
        for (const std::string name : {"home", "hangar", "shop"}) {
            Write(name, R"({"name": ")" + name + R"(", "ViewModel": {}, "PlainScreen": {}})");
        }
        Write("popup", R"({"name": "popup", "ViewModel": {}, "PlainPopup": {}})");
        Write("screens", R"({"type": "ScreenMap", "entries": {"Home": "home", "Hangar": "hangar", "Shop": "shop"}})");
        // No template called "missing" is written, so SelectModule is mapped but can't be loaded.
        Write("popups", R"({"type": "PopupMap",
                            "entries": {"RobotInfo": "popup", "LeaveBattle": "popup", "SelectModule": "missing"}})");
        Layer = Spawn(R"({"name": "Layer", "Navigation": {
            "screens": {"screens": "screens", "defaultScreen": "Home", "parent": "Layer"},
            "popups": {"popups": "popups", "parent": "Layer"}}})");
        Screens = Layer->Get<Navigation>()->Screens;
        Popups = Layer->Get<Navigation>()->Popups;
        Await(Stack->Push(std::make_shared<ResourceService>(), {}));
        Await(Stack->Push(Screens, {}));
        Await(Stack->Push(Popups, {}));
    }
    ~NavigationTest() override { Stack->Dispose(); }

    std::vector<std::string> Shown() {
        // Gives openings and closings under way a few frames to finish before the children are
        // counted.
        Step(5);
        std::vector<std::string> names;
        for (const auto& child : Layer->Children()) {
            names.push_back(child->Name());
        }
        return names;
    }

    void ShowPopup(PopupDefinition definition) {
        Popups->Show({definition, {{"on-release", std::function<void()>([this] { ++Releases; })}}});
    }

    int Releases = 0;
    std::shared_ptr<Kernel> Stack = std::make_shared<Kernel>();
    Engine::Ref<Engine::SceneObject> Layer;
    std::shared_ptr<ScreenService> Screens;
    std::shared_ptr<PopupService> Popups;
};

TEST_F(NavigationTest, BackWalksTheHistoryAndEndsAtTheDefaultScreen) {
    Await(Screens->ShowDefault());
    Await(Screens->ShowScreen(Hangar));
    Await(Screens->ShowScreen(Shop));
    EXPECT_THAT(Shown(), ElementsAre("shop"));

    // The history is Home, Hangar, Shop. Two steps back reach Hangar and Home, and a third stays
    // at Home instead of leaving the layer empty.
    for (const auto expected : {Hangar, Home, Home}) {
        Await(Screens->ShowPrevious());
        EXPECT_EQ(Screens->Current(), expected);
    }
    EXPECT_THAT(Shown(), ElementsAre("home"));
}

TEST_F(NavigationTest, OverlappingRequestsLeaveOneScreenAndAnUnmappedOneCancelsNothing) {
    // Forget doesn't wait, so the requests overlap: Shop takes over from Hangar, while LevelUp has
    // no entry in the map and must leave Shop alone.
    Forget(Screens->ShowScreen(Hangar));
    Forget(Screens->ShowScreen(Shop));
    Forget(Screens->ShowScreen(LevelUp));
    EXPECT_THAT(Shown(), ElementsAre("shop"));
    EXPECT_EQ(Screens->Current(), Shop);
}

TEST_F(NavigationTest, LeavingAScreenThatIsStillOpeningDoesNotCancelItsCaller) {
    KORVATH_REGISTER(SlowScreen);
    // Replaces the fixture's "home" template before anything has shown it, so the default screen
    // is now the slow one.
    Write("home", R"({"name": "home", "ViewModel": {}, "SlowScreen": {}})");
    auto opening = Screens->ShowDefault();
    // The screen is already current while its opening is still pending, and that is the moment the
    // test needs.
    StepUntil([&] { return Screens->IsDefaultScreen(); });

    Await(Screens->ShowScreen(Shop));
    // The first caller's task must end normally, although its screen was left before it had
    // opened.
    EXPECT_NO_THROW(Await(std::move(opening)));
    EXPECT_THAT(Shown(), ElementsAre("shop"));
}

TEST_F(NavigationTest, PopupsTakeTurnsAndABadOneDoesNotHoldUpTheRest) {
    using enum PopupDefinition;
    ShowPopup(PopupDefinition::RobotInfo);
    ShowPopup(TechnologyTutor);                // Unmapped.
    ShowPopup(SelectModule);                   // Without a template.
    Popups->Show(PopupDefinition::RobotInfo);  // Fails for want of its parameter.
    ShowPopup(LeaveBattle);
    // Only the first popup is on show; the other four requests wait behind it.
    EXPECT_THAT(Shown(), SizeIs(1));
    EXPECT_EQ(Popups->Current(), PopupDefinition::RobotInfo);

    Layer->Find("popup")->Get<AbstractPopup>()->Close();
    // Closing the first popup lets the queue move past three requests that can't be shown, up to
    // LeaveBattle. Names are compared so that a failure prints something readable.
    StepUntil([&] { return NameOf(Popups->Current()); }, Eq(NameOf(LeaveBattle)));
    EXPECT_THAT(Shown(), SizeIs(1));
    // Two of the three bad requests log an error, in the order of the queue; the unmapped one adds
    // none.
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("missing"), HasSubstr("on-release")));
    // Only the closed RobotInfo has let go so far. The failed one brought no function to call, and
    // LeaveBattle is still open.
    EXPECT_EQ(Releases, 1);

    Layer->Destroy();
    Step();
    EXPECT_EQ(Releases, 2) << "a popup that goes with its scene lets go too";
}

}  // namespace
}  // namespace Korvath::App
