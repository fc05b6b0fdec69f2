/*
 * Checks the adapters that turn view-model properties into other values. Each test shows one
 * object with an "int", a "float" and a "format" property, puts the adapter under test between
 * them and a label, then sets the properties and reads the label's text.
 */
#include "app/startup/game.h"
#include "bindings/views/view_models.h"
#include "engine/ui/support/ui_test.h"

namespace Korvath::Testing {
namespace {

class Adapters : public UiTest {
protected:
    Adapters() { App::RegisterGameTypes(); }

    /// `adapter` is the member of an object, and offers "Result".
    void Show(const std::string& adapter) {
        // The previous object goes first, so that only one object named "Out" is there when its
        // text is read.
        if (Model) {
            Model->Owner().Destroy();
        }
        Model = Player
                    .Show(R"({"name": "Out", "ViewModel": {"int": 0, "float": 0.0, "format": "<{0}>"}, )" + adapter +
                          R"(, "Label": {"rich": false}, "RichTextLabelApplicator": "Result"})")
                    .Get<Bindings::ViewModel>();
    }
    std::string With(int integer, float number = 0) {
        GetInteger(*Model, "int")->SetValue(integer);
        GetFloat(*Model, "float")->SetValue(number);
        return Player.Text("Out");
    }

    Engine::Ref<Bindings::ViewModel> Model;
};

TEST_F(Adapters, RatiosClampOnRequestAndNeverDivideByZero) {
    Show(R"("IntToFloatRatioAdapter": {"numerator": "int", "denominator": "float"})");
    EXPECT_EQ(With(3, 0), "0");
    EXPECT_EQ(With(15, 10), "1.5");

    Show(R"("FloatToIntRatioAdapter": {"numerator": "float", "denominator": "int", "clamp": true})");
    // The float is the numerator here: 15 / 10 = 1.5 is clamped to 1, and -5 / 10 = -0.5 to 0.
    EXPECT_EQ(With(10, 15), "1");
    EXPECT_EQ(With(10, -5), "0");

    Show(R"("FloatRatioAdapter": {"numerator": "float"})");
    // Without a denominator the numerator passes through unchanged.
    EXPECT_EQ(With(0, 7), "7");
}

TEST_F(Adapters, IntegersChooseTexts) {
    Show(R"("MapIntToStringAdapter": {"source": "int", "options": ["a", "b", "c"], "fallbackValue": "none"})");
    // A braced list is evaluated from left to right, so the three calls run in the order written.
    // Index 2 is the last option; -1 and 3 lie outside and give the fallback.
    EXPECT_THAT((std::array{With(-1), With(2), With(3)}), testing::ElementsAre("none", "c", "none"));

    Show(R"("IntValueSelectColorAdapter": {"source": "int", "positive": "good", "negative": "bad", "neutral": "dim"})");
    EXPECT_THAT((std::array{With(-5), With(0), With(1)}), testing::ElementsAre("bad", "dim", "good"));
}

TEST_F(Adapters, NewFormatWaitsForTheNextArgument) {
    Show(R"("StringBindingFormatAdapter": {"format": "format", "arguments": "int"})");

    GetString(*Model, "format")->SetValue("{0:00}");

    // The property is 0 already, so setting 0 changes nothing and the old format still shows. The
    // change to 7 brings in the new one.
    EXPECT_EQ(With(0), "<0>");
    EXPECT_EQ(With(7), "07");
}

TEST_F(Adapters, DampingGlidesAndALongFrameArrivesAtOnce) {
    Show(R"("FloatDampingAdapter": "int")");
    EXPECT_EQ(With(10), "0");

    FrameLength = TimeSpan::FromMilliseconds(100);
    Step(2);
    // Fits a glide that covers half of the remaining way in each 100 ms frame: 0, 5, 7.5.
    EXPECT_EQ(Player.Text("Out"), "7.5");

    FrameLength = TimeSpan::FromMilliseconds(250);
    Step();
    EXPECT_EQ(Player.Text("Out"), "10");
}

}  // namespace
}  // namespace Korvath::Testing
