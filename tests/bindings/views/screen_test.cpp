/*
 * Loads whole screens from JSON, changes their view model or operates their widgets, and checks
 * the visible texts, widget states and properties that result. Values travel from a property
 * through adapters to applicators, and back through bounds and commands. Most expected strings
 * join the labels of a screen in order, so one comparison covers many bindings. Shutdown has to
 * stay free of warnings in every test.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "bindings/views/support/bound_screen.h"
#include "engine/animation/animator.h"
#include "engine/ui/widgets/controls.h"

namespace Korvath::Bindings {
namespace {

using Testing::BoundScreen;
using testing::ElementsAre;

/// No test may leave a warning, such as that of a leaked subscription.
struct Screens : Testing::SceneTest {
    void TearDown() override {
        Stop();
        EXPECT_THAT(Logged.Texts(), testing::IsEmpty());
    }
};

TEST_F(Screens, BindingSettlesOnTheNearestViewModelThatHasItsPath) {
    // The asset is written before the screen is loaded, since the screen refers to it by name.
    Write("wallet", R"({"type": "PersistentViewModel", "gems": 9})");
    const Testing::UnresolvedBindings unresolved;
    const BoundScreen screen(R"({"name": "Hangar", "ViewModel": {"id": 1, "gold": 5, "gold#2": "five"}, "children": [
        {"name": "Side", "ConstantFloats": {"rate": 0.5}},
        {"ViewModel": {"id": 2}, "MappingViewModel": {"gold": "gold", "price": "id"}, "ProxyViewModel": "wallet",
         "children": [
            {"Label": {}, "TextApplicator": "id"},
            {"Label": {}, "TextApplicator": "../id"},
            {"Label": {}, "TextApplicator": "gold"},
            {"Label": {}, "TextApplicator": "gold:string"},
            {"Label": {}, "TextApplicator": {"source": "gold", "once": true}},
            {"Label": {}, "TextApplicator": "price"},
            {"Label": {}, "TextApplicator": "gems"},
            {"Label": {}, "TextApplicator": {"source": {"path": "rate", "from": "Side"}}},
            {"name": "Typo", "Label": {"text": "idle"}, "TextApplicator": "glod"}]}]})");

    // The labels, in order, show the following. The inner id 2 wins over the outer 1, which
    // "../id" still reaches. The mapped gold follows the change to 6, its string twin stays
    // "five", and the binding marked once keeps 5. The price maps to the inner id, gems come from
    // the wallet, the rate from the object "Side", and the label with the unknown path keeps its
    // "idle".
    GetInteger(screen.Model, "gold")->SetValue(6);
    GetInteger(*Engine::Assets().Load<PersistentViewModel>("wallet"), "gems")->SetValue(10);

    EXPECT_EQ(screen.Shown(), "2 1 6 five 5 2 10 0.5 idle");
    // The object between Hangar and Typo has no name, which leaves the empty part between the two
    // slashes.
    EXPECT_THAT(unresolved.Paths, ElementsAre("Hangar//Typo: glod"));
    screen.Root.Destroy();
}

// The mistakes are a condition used as a text source, a malformed operator, a command on an
// integer, a constant behind a slider, a single operand for an equality and list items with
// different fields. All must throw while the screen is loading, not when a value first changes.
TEST_F(Screens, BindingsThatCannotWorkAreRefusedWhenLoaded) {
    for (const auto* component :
         {R"("TextApplicator": "gold > 1")", R"("ActivationApplicator": "gold => 1")",
          R"("ButtonCommand": "close:int")", R"("SliderBound": ":text")", R"("EqualityAdapter": ["gold"])",
          R"("ViewModel#2": {"list": [{"a": 1}, {"b": 2}]})"}) {
        EXPECT_THROW(BoundScreen(fmt::format(R"({{"ViewModel": {{}}, {}}})", component)), Engine::AuthoringException)
            << component;
    }
}

TEST_F(Screens, ApplicatorsFollowTheirPropertiesWhileEnabled) {
    const BoundScreen screen(
        R"({"ViewModel": {"level": 1, "is-busy": false, "width": 0.25, "hit": "event"}, "children": [
        {"Label": {}, "TextApplicator": "level", "ActivationApplicator": "level >= 3"},
        {"Label": {}, "GenericStringApplicator": {"source": "is-busy", "onChanged": "SetText"}},
        {"name": "Go", "Button": {}, "InteractableApplicator": "!is-busy",
         "RectTransformPivotApplicator": {"source": "width", "axis": "Vertical"}, "RectTransformSizeApplicator": "width",
         "Animator": {"parameters": {"tier": "Int", "flash": "Trigger"}},
         "AnimatorApplicator": {"tier": "level", "flash": "hit", "unknown": "level"}}]})");
    // Reads parameters of different kinds as floats, so a trigger appears as 0 or 1.
    const auto parameter = [&](const char* name) {
        return screen.Get<Engine::Animator>("Go").GetFloat(Engine::Animator::StringToHash(name));
    };
    // The level of 1 keeps the first label hidden, so only the busy flag shows.
    EXPECT_EQ(screen.Shown(), "False");
    EXPECT_EQ(parameter("flash"), 0);

    GetInteger(screen.Model, "level")->SetValue(3);
    GetBoolean(screen.Model, "is-busy")->SetValue(true);
    GetEvent(screen.Model, "hit")->Dispatch();

    EXPECT_EQ(screen.Shown(), "3 True");
    EXPECT_FALSE(screen.Get<Engine::Button>("Go").Interactable());
    // Only the vertical half of the pivot follows the width; the horizontal one keeps 0.5. The
    // size applicator, given no axis, sets x.
    EXPECT_EQ(screen.Get<Engine::RectTransform>("Go").Pivot(), Engine::Vector2(0.5f, 0.25f));
    EXPECT_EQ(screen.Get<Engine::RectTransform>("Go").Size().x, 0.25f);
    EXPECT_EQ(parameter("tier"), 3);
    EXPECT_EQ(parameter("flash"), 1);

    screen.Root.Find("Go")->SetActive(false);
    // The button is inactive, so its animator must keep the 3.
    GetInteger(screen.Model, "level")->SetValue(4);
    EXPECT_EQ(parameter("tier"), 3);
}

TEST_F(Screens, BoundsCarryValuesBothWays) {
    const BoundScreen screen(R"({"ViewModel": {"muted": true, "volume": 0.5, "nick": "string"}, "children": [
        {"name": "Sound", "Toggle": {}, "ToggleBound": {"source": "muted", "inverse": true}},
        {"name": "Volume", "Slider": {}, "SliderBound": "volume"},
        {"name": "Meter", "Slider": {}, "SliderBound": {"source": "volume", "readOnly": true}},
        {"name": "Nick", "InputField": {}, "InputFieldBound": "nick"}]})");

    auto& toggle = screen.Get<Engine::Toggle>("Sound");
    EXPECT_FALSE(toggle.IsOn());
    toggle.SetIsOn(true);
    EXPECT_FALSE(GetBoolean(screen.Model, "muted")->Value());
    GetBoolean(screen.Model, "muted")->SetValue(true);
    EXPECT_FALSE(toggle.IsOn());

    const auto volume = GetFloat(screen.Model, "volume");
    screen.Get<Engine::Slider>("Volume").SetValue(0.75f);
    // The read-only meter does not write its 0.1 to the volume, and it goes back to showing the
    // property's 0.75.
    screen.Get<Engine::Slider>("Meter").SetValue(0.1f);
    EXPECT_EQ(screen.Get<Engine::Slider>("Meter").Value(), 0.75f);
    // The slider stops at 1, but that limit must not be written back over the 3 in the view model.
    volume->SetValue(3);
    EXPECT_EQ(screen.Get<Engine::Slider>("Volume").Value(), 1);
    EXPECT_EQ(volume->Value(), 3);

    auto& field = screen.Get<Engine::InputField>("Nick");
    field.SetText("Ada");
    // Setting the text alone commits nothing; the property is written when editing ends, which the
    // Invoke below simulates.
    EXPECT_EQ(GetString(screen.Model, "nick")->Value(), std::nullopt);
    field.OnEndEdit.Invoke(field.Text());
    EXPECT_EQ(GetString(screen.Model, "nick")->Value(), "Ada");
}

TEST_F(Screens, CommandsCarryClicksIntoTheViewModel) {
    const BoundScreen screen(
        R"({"ViewModel": {"tab": 0, "last-tab": 0, "rate": 0.0, "close": "event", "moved": "event"},
        "RedirectEventCommand": ["tab", "moved"], "RedirectEventCommand#self": ["close", "close"], "children": [
        {"name": "Close", "Button": {}, "ButtonCommand": "close"},
        {"name": "Wired", "Button": {"onClick": "Dispatch"}, "DispatchEventCommand": "close"},
        {"name": "Tab", "Button": {"onClick": {"call": "Set", "argument": 2}}, "SetValueCommand": "tab",
         "RedirectValueCommand": ["tab", "last-tab"], "RedirectValueCommand#mismatch": ["tab", "rate"]}]})");
    std::string heard;
    DisposableCollection lifetime;
    lifetime.Retain(GetEvent(screen.Model, "close"), [&] { heard += 'c'; });
    lifetime.Retain(GetEvent(screen.Model, "moved"), [&] { heard += 'm'; });

    // A click on an inactive button must not be heard, so this Close adds no 'c'.
    screen.Root.SetActive(false);
    screen.Get<Engine::Button>("Close").OnClick.Invoke();
    screen.Root.SetActive(true);
    // Close gives 'c'. The first Tab sets the tab to 2, which is redirected to "moved" and gives
    // 'm'; the second sets 2 again and changes nothing. Wired gives the last 'c'. The event
    // redirected to itself must not loop, and the integer tab is not copied into the float rate.
    for (const auto* button : {"Close", "Tab", "Tab", "Wired"}) {
        screen.Get<Engine::Button>(button).OnClick.Invoke();
    }

    EXPECT_EQ(heard, "cmc");
    EXPECT_EQ(GetInteger(screen.Model, "last-tab")->Value(), 2);
    EXPECT_EQ(GetFloat(screen.Model, "rate")->Value(), 0);
}

TEST_F(Screens, ButtonMayCloseItsOwnScreen) {
    const BoundScreen screen(R"({"ViewModel": {"close": "event"}, "children": [
        {"name": "Close", "Button": {}, "ButtonCommand": "close"}]})");
    DisposableCollection presenter;
    // The handler drops its own subscription and destroys the button in the middle of that
    // button's click, so the dispatch has to survive losing both.
    presenter.Retain(GetEvent(screen.Model, "close"), [&] {
        presenter.Release();
        screen.Root.Destroy();
    });

    screen.Get<Engine::Button>("Close").OnClick.Invoke();

    EXPECT_FALSE(screen.Root.IsAlive());
}

// Rounding takes halves to the even neighbour, so 2.5 gives 2 and -3.5 gives -4, whereas
// converting to an integer cuts off the fraction. The subtraction goes from 10 - 2 - 2.5 = 5.5 to
// 10 - 3 + 3.5 = 10.5. A product of no operands is 0, and a missing path formats as empty text.
TEST_F(Screens, AdaptersDeriveTheirValuesAndFollowTheirSources) {
    struct Case {
        std::string_view Adapters;
        /// Before and after "n" goes from 2 to 3, "x" from 2.5 to -3.5 and "go" fires.
        std::string_view Shown;
    };
    // The first entry of "list" describes its items, so its size is 2. The sum is thus 1234.9 +
    // 1000 + 0 + 1 + 2 = 2237.9, where ":abc" counts as 0 and true as 1. ToFloatAdapter, unlike
    // the sum, does not accept the exponent in ":1e3". In the last row the adapter named "n" hides
    // the view model's own "n".
    for (const auto [adapters, shown] : std::initializer_list<Case>{
             {R"("ConditionAdapter": "n > 2")", "False True"},
             {R"("ConditionAdapter": "text == 1,234.9")", "True True"},
             {R"("MultiConditionAdapter": ["n == 2", "x > 0"])", "True False"},
             {R"("MultiConditionAdapter": {"rule": "AnyTrue", "conditions": ["n != 2", false]})", "False True"},
             {R"("MultiConditionAdapter": {"rule": "AllFalse"})", "True True"},
             {R"("EqualityAdapter": ["n", 3])", "False True"},
             {R"("EqualityAdapter": ["n", 2.0])", "False False"},
             {R"("NumericComparisonAdapter": ["n", "<=", "list"])", "True False"},
             {R"("BooleanByTriggerAdapter": {"trueEvent": "go"})", "False True"},
             {R"("CollectionSizeAdapter": "list")", "2 2"},
             {R"("IntegerRoundAdapter": "x")", "2 -4"},
             {R"("IntegerRoundAdapter": {"source": "x", "roundingMethod": "Ceil"})", "3 -3"},
             {R"("SelectStringAdapter": ["x < 0", ":low", "text"])", "1,234.9 low"},
             {R"("SelectIntegerAdapter": [true, {"path": "gone", "fallback": 7}, 0])", "7 7"},
             {R"("ToIntegerAdapter": "text")", "1234 1234"},
             {R"("ToFloatAdapter": ":1e3")", "0 0"},
             {R"("ToFloatAdapter": ": 2.5- ")", "-2.5 -2.5"},
             {R"("NumericOperationAdapter": ["Subtraction", [10, "n", "x"]])", "5.5 10.5"},
             {R"("NumericOperationAdapter": ["Division", ["x", 0]])", "Infinity -Infinity"},
             {R"("NumericOperationAdapter": ["Multiplication", []])", "0 0"},
             {R"("NumericOperationAdapter": ["Sum", ["text", ":1e3", ":abc", true, "list"]])", "2237.9 2237.9"},
             {R"("StringFormatAdapter": ["{0}/{1:0.00}{2}", ["n", "x", "gone"]])", "2/2.50 3/-3.50"},
             {R"("ToIntegerAdapter#n": "x", "ToFloatAdapter": "n", "ToStringAdapter": "Result")", "2 -3"},
         }) {
        const BoundScreen screen(fmt::format(
            R"({{"ViewModel": {{"n": 2, "x": 2.5, "text": "1,234.9", "go": "event", "list": [{{}}, {{}}, {{}}]}},
                 "children": [{{ {}, "Label": {{}}, "TextApplicator": "Result"}}]}})",
            adapters));
        // Has to be read before the changes below, as it is the first half of the expected text.
        const auto before = screen.Shown();

        GetInteger(screen.Model, "n")->SetValue(3);
        GetFloat(screen.Model, "x")->SetValue(-3.5f);
        GetEvent(screen.Model, "go")->Dispatch();

        EXPECT_EQ(before + " " + screen.Shown(), shown) << adapters;
    }
}

/// Answers every key with one whole number, whatever kind the key names.
class KindlessViewModel final : public SelfDescribingViewModel {
public:
    void Read(Engine::Field& data) override { data.Read("value", _value); }
    // The key is ignored, so a caller asking for a float or a string still gets an integer
    // property and has to check what it received.
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey&) const override {
        return std::make_shared<ConstantValue<int>>(_value);
    }
    void GetProperties(std::vector<PropertyKey>&) const override {}

private:
    int _value = 0;
};

TEST_F(Screens, NumbersReadAPropertyOfAnotherKindWithoutFailing) {
    Engine::Types().Add<KindlessViewModel>("KindlessViewModel");
    struct Case {
        std::string_view Adapter;
        std::string_view Shown;
    };
    // With a value of 7 the sum is 7 + 7 + 7 = 21, although the keys name a bool, a float and a
    // string. The same property gives 0 to a conversion that asks for a float or a bool.
    for (const auto [adapter, shown] : std::initializer_list<Case>{
             // A conversion reads its source as the kind that its key names, so a whole number is no float.
             {R"("ToFloatAdapter": "x:float")", "0"},
             {R"("ToIntegerAdapter": "x:bool")", "0"},
             {R"("ToIntegerAdapter": "x:int")", "7"},
             // A numeric read goes by what the property is.
             {R"("NumericOperationAdapter": ["Sum", ["x:bool", "x:float", "x:string"]])", "21"},
             {R"("NumericComparisonAdapter": ["x:float", ">", 6])", "True"},
         }) {
        const BoundScreen screen(fmt::format(
            R"({{"ViewModel": {{}}, "KindlessViewModel": {{"value": 7}},
                 "children": [{{ {}, "Label": {{}}, "TextApplicator": "Result"}}]}})",
            adapter));
        EXPECT_EQ(screen.Shown(), shown) << adapter;
    }
}

}  // namespace
}  // namespace Korvath::Bindings
