/*
 * Authors small JSON templates, lets the engine build and run them, and checks which callbacks
 * come in which order and what the data turned into. Lifecycle tests use a component that appends
 * its callbacks to one static string, so the order across several objects can be compared as a
 * single text. The fixture registers that component and empties the string, and tests drain it
 * between phases. Frames run when a test steps or awaits, so the point at which each callback may
 * appear is under the test's control.
 */
#include "engine/scene/support/scene_test.h"

#include <gmock/gmock.h>

#include "engine/scene/field.h"
#include "engine/scene/stage.h"
#include "platform/task_owner.h"

namespace Korvath::Engine {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

// The gap in the numbers matters: "angry" in data must give 7, which a lookup by position would
// miss.
KORVATH_ENUM(Mood, Calm, Angry = 7);

/// Writes its callbacks into a shared story.
struct Probe : Component {
    // Static, so it outlives a test; the fixture has to clear it.
    static inline std::string Story;

    void Read(Field& data) override {
        // The short field is the one a bare value fills: `"Probe": "a"` sets the tag to "a", while
        // the object form names its fields.
        data.ReadShort("tag", Tag);
        data.Read("friend", Friend);
        data.Read("color", Tint);
        data.Read("mood", Temper);
        data.Read("sizes", Sizes);
    }
    // A probe without a tag adds nothing. Tag "a" and "on" add "a.on ", whose trailing space is
    // why the expected stories end in one.
    void Tell(const char* what) const { Story += Tag.empty() ? "" : Tag + "." + what + " "; }
    void OnCreated() override { Tell("created"); }
    void OnEnabled() override { Tell("on"); }
    void OnStarted() override { Tell("started"); }
    void OnDisabled() override { Tell("off"); }
    void OnDestroyed() override { Tell("destroyed"); }
    void OnUpdate() override {
        // Calling an empty std::function throws, and most probes leave this one unset.
        if (EachFrame) {
            EachFrame();
        }
    }

    std::string Tag;
    Ref<Probe> Friend;
    Color Tint;
    Mood Temper = Mood::Calm;
    std::vector<float> Sizes;
    std::function<void()> EachFrame;
};

class Objects : public Testing::SceneTest {
protected:
    Objects() {
        // The engine base is already running here. Without the registration, the "Probe" key in a
        // template would be an unknown component.
        Types().Add<Probe>("Probe");
        Probe::Story.clear();
    }

    // Leaves an empty string behind, so the next check sees just what happened since this one.
    static std::string TakeStory() { return std::exchange(Probe::Story, {}); }
};

TEST_F(Objects, WakeTogetherAndGoInReverse) {
    // "c" is inactive and so is not even created yet.
    auto& root = Spawn(R"({"Probe": "a", "children": [{"Probe": "b"}, {"name": "c", "active": false, "Probe": "c"}]})");
    EXPECT_EQ(TakeStory(), "a.created b.created a.on b.on ");

    // The second frame shows that OnStarted is not repeated.
    Step(2);
    root.SetActive(false);
    // Its parent is still inactive, so this tells nothing yet; "c.created" arrives when the root
    // wakes.
    root.Find("c")->SetActive(true);
    EXPECT_EQ(TakeStory(), "a.started b.started b.off a.off ");

    root.SetActive(true);
    root.Destroy();
    // No frame runs between waking and destroying, hence no "c.started". Waking goes from parent
    // to child, and the way out is the exact reverse.
    EXPECT_EQ(TakeStory(), "c.created a.on b.on c.on c.off b.off a.off c.destroyed b.destroyed a.destroyed ");
}

TEST_F(Objects, AreDisabledBeforeTheyAreDestroyedEvenWhileAnAncestorGoes) {
    struct Screen : Component {
        explicit Screen(std::string& journal) : Journal(journal) {}
        void OnDisabled() override { Journal += "disabled "; }
        void OnDestroyed() override { Journal += "destroyed"; }
        std::string& Journal;
    };
    struct Closer : Component {
        explicit Closer(SceneObject& target) : Target(target) {}
        // The closer is the last child and is disabled first, so the screen is destroyed in the
        // middle of the root's own teardown. It must still hear both callbacks, once each and in
        // order.
        void OnDisabled() override { Target.Destroy(); }
        SceneObject& Target;
    };
    std::string journal;
    auto& root = SceneObject::Create("Root");
    auto& screen = SceneObject::Create("Screen", &root);
    screen.Add<Screen>(journal);
    SceneObject::Create("Closer", &root).Add<Closer>(screen);

    root.Destroy();
    EXPECT_EQ(journal, "disabled destroyed");
}

TEST_F(Objects, MayDestroyThemselvesInTheirOwnCallback) {
    auto& root = Spawn(R"({"Probe": {}, "children": [{"name": "child", "Probe": {}}]})");
    const Ref child = root.Find("child")->Get<Probe>();
    child->EachFrame = [] { FAIL() << "updated after its parent was destroyed"; };
    root.Get<Probe>()->EachFrame = [&] {
        root.Destroy();
        // The reference is already empty inside the callback, so destruction does not wait for the
        // end of the frame.
        EXPECT_FALSE(child);
    };

    Step(2);

    EXPECT_THROW((void)*child, MissingObjectException);
}

TEST_F(Objects, DelayedDestructionRunsOnGameTime) {
    const Ref object = SceneObject::Create("spark");
    object->DestroyAfter(1);
    // StepFor runs whole frames and may overshoot slightly; stopping at 0.9 and then passing 1.1
    // keeps both checks clear of the deadline.
    StepFor(0.9);
    EXPECT_TRUE(object);
    StepFor(0.2);
    EXPECT_FALSE(object);
}

TEST_F(Objects, CopiesReferToEachOtherAndStillToOutsiders) {
    auto& root = Spawn(R"({"name": "list", "Probe": {}, "children": [
        {"name": "item", "Probe": {"friend": "inner"}, "children": [{"name": "inner", "Probe": {"friend": "list"}}]}]})");

    // Copying the copy makes sure that references redirected once are redirected again. "inner"
    // lies within the copied branch and must follow it, while "list" lies outside and must stay.
    // The copies land at sibling indices 1 and 2.
    auto& copy = root.Find("item")->Instantiate(&root).Instantiate(&root);

    auto* inner = copy.Find("inner")->Get<Probe>();
    EXPECT_EQ(copy.Get<Probe>()->Friend.Get(), inner);
    EXPECT_EQ(inner->Friend.Get(), root.Get<Probe>());
    EXPECT_EQ(copy.SiblingIndex(), 2);
}

TEST_F(Objects, WorldTransformsFollowTheParents) {
    auto& child = *Spawn(R"({"position": [10, 0, 0], "rotation": [0, 90, 0], "scale": 2,
                             "children": [{"name": "child", "position": [0, 0, 1]}]})")
                       .Find("child");
    // The local offset of 1 along z is scaled to 2, turned by 90 degrees about y onto x, and added
    // to 10.
    EXPECT_LT(glm::distance(child.Position(), Vector3(12, 0, 0)), 1e-4f);

    child.SetPosition({10, 4, 0});
    // The way back: the world offset (0, 4, 0) from the parent is unchanged by the turn and halved
    // by the scale.
    EXPECT_LT(glm::distance(child.LocalPosition, Vector3(0, 2, 0)), 1e-4f);
    EXPECT_LT(glm::distance(Vector3(child.WorldMatrix()[3]), Vector3(10, 4, 0)), 1e-4f);
}

TEST_F(Objects, IncludesTakeParametersStylesAndOverrides) {
    // The other two texts use these values without including this file. An entry may refer to
    // another one, as "loud" does to "color.red".
    Write("theme", R"({"color": {"red": "#ff0000"}, "loud": {"mood": "angry", "color": "$color.red"}})");
    // The params are defaults. "spur" stays null, so its "if" drops that child.
    Write("leg", R"({"params": {"size": 1, "spur": null}, "name": "leg", "Probe": {"sizes": "$size"},
                     "children": [{"name": "foot", "Probe": {"use": "$loud"}}, {"name": "spur", "if": "$spur"}]})");

    // Each repeat entry makes one leg and supplies the values for its name and size. "set" reaches
    // into the included foot, and "children" adds to those of the leg.
    auto& robot = Spawn(R"({"children": [
        {"repeat": [{"side": "left", "size": 3}, {"side": "right", "size": 4}], "include": "leg", "name": "${side}Leg",
         "with": {"size": "$size"}, "set": {"foot": {"Probe": {"color": "${color.red}00"}}},
         "children": [{"name": "knee"}]}]})");

    const auto& foot = *robot.Find("rightLeg/foot")->Get<Probe>();
    EXPECT_EQ(foot.Temper, Mood::Angry);
    // The override wins over the color from "loud": "${color.red}00" becomes "#ff000000", red with
    // zero alpha.
    EXPECT_EQ(foot.Tint, (Color{1, 0, 0, 0}));
    // A lone number is read as a list of one.
    EXPECT_EQ(robot.Find("rightLeg")->Get<Probe>()->Sizes, std::vector<float>{4});
    EXPECT_TRUE(robot.Find("leftLeg/knee"));
    EXPECT_FALSE(robot.Find("spur"));
}

TEST_F(Objects, FaultsNameTheFileAndThePlace) {
    Write("loop", R"({"children": [{"include": "loop"}]})");
    // Places read as object path, then component, field and index: "a/b.Prob" is a component on
    // the child "b", and "sizes[1]" is the second element. The "bad" in front is the name given to
    // Parse.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": "a", "children": [{"name": "b", "Prob": {}}]})", "bad: a/b.Prob: unknown component"},
        {R"({"name": "a", "Probe": {"colour": "#fff"}})", "bad: a.Probe: unknown field 'colour'"},
        {R"({"name": "a", "Probe": {"friend": "b"}})", "a.Probe.friend: 'b' names nothing"},
        {R"({"Probe": {"sizes": [1, "2"]}})", "sizes[1]: expected a number"},
        {R"({"Probe": "$none"})", "'$none' is neither"},
        {R"({"include": "loop"})", "include itself"},
        {R"({"include": "../loop"})", "nothing to include"},
        {R"({"name": )", "bad: "},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_THAT([&] { (void)Assets().Parse(text, "bad"); }, ThrowsMessage<AuthoringException>(HasSubstr(message)));
    }
}

TEST_F(Objects, AddressesStayInsideTheRootAndKeepTheirType) {
    Write("inner/probe", R"({"Probe": {}})");
    EXPECT_TRUE(Await(Assets().LoadAsync<Probe>("inner/probe")));
    // The same address has just been loaded as a Probe; asking for text must still give text.
    EXPECT_THAT(Assets().Load<TextAsset>("inner/probe")->Text(), HasSubstr("Probe"));
    EXPECT_FALSE(Assets().Load<Template>("missing"));
    // The full path of that same file, less its extension, finds nothing, since addresses are
    // relative to the root.
    EXPECT_FALSE(Assets().Load<Template>((AssetFolder / "inner/probe").string()));

    Write("plain", "{}");
    // Here the file exists but holds no Probe, which throws, whereas a missing file gives null.
    EXPECT_THROW((void)Assets().Load<Probe>("plain"), InvalidCastException);
}

TEST_F(Objects, TheOldSceneGoesBeforeTheNewOneWakes) {
    Write("scenes/first", R"({"children": [{"Probe": "old"}, {"name": "keeper"}]})");
    Write("scenes/second", R"({"children": [{"Probe": "new"}]})");
    const Ref first = Scenes().LoadScene("first");
    Scenes().Find("keeper")->KeepAcrossScenes();

    const auto load = Scenes().LoadSceneAsync("second");
    // While activation is held back, progress stops at 0.9 and the old scene lives on.
    load->AllowSceneActivation = false;
    Step(3);
    EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
    // Drops the story of the first scene waking, so the next check starts with the switch.
    TakeStory();

    load->AllowSceneActivation = true;
    Await(load->Wait());
    EXPECT_EQ(TakeStory(), "old.off old.destroyed new.created new.on new.started ");
    EXPECT_FALSE(first);
    EXPECT_TRUE(Scenes().Find("keeper"));

    Await(Scenes().LoadSceneAsync("first", LoadSceneMode::Additive)->Wait());
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(Scenes().ActiveScene().Name(), "second");
    EXPECT_FALSE(Scenes().LoadSceneAsync("third"));
}

}  // namespace
}  // namespace Korvath::Engine
