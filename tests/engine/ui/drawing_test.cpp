/*
 * Shows labels, panels and icons on a test screen and checks the glyph layout or the triangles
 * that come out of drawing. Text tests look at glyph faces, tints, positions and line counts. Fill
 * and icon tests add up the area of the drawn triangles instead, which shows how much appears
 * without tying them to a particular mesh.
 */
#include "engine/ui/drawing/painter.h"
#include "engine/ui/support/ui_test.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets/label.h"

namespace Korvath::Engine {
namespace {

class Drawing : public Testing::UiTest {
protected:
    // `rect` is placed between quotes, but `label` is inserted as raw JSON, so a plain text must
    // bring its own quotes.
    Label& ShowLabel(const std::string& rect, const std::string& label) {
        return *Player.Show(R"({"name": "Text", "Rect": ")" + rect + R"(", "Label": )" + label + "}").Get<Label>();
    }

    /// The area of everything that is drawn, in square pixels.
    float DrawnArea() {
        Ui().Draw(Paint);
        const auto corner = [&](std::size_t i) { return Paint.List.Vertices()[Paint.List.Indices()[i]].Position; };
        float area = 0;
        // Three indices make a triangle, whose area is half the cross product of two edges; the
        // absolute value makes the winding irrelevant. A plain 100 by 100 panel gives 2 x 5,000.
        // Overlapping shapes count twice.
        for (std::size_t i = 0; i < Paint.List.Indices().size(); i += 3) {
            const auto first = corner(i + 1) - corner(i);
            const auto second = corner(i + 2) - corner(i);
            area += std::abs(first.x * second.y - first.y * second.x) / 2;
        }
        return area;
    }

    Painter Paint;
};

TEST_F(Drawing, TagsStyleTheTextAndAnythingElseStaysText) {
    auto& label = ShowLabel("900 100", R"("Я<b>b</b><color=#f00>c</color><icon=coin><x><color=nope><icon=nope>1<2")");
    EXPECT_EQ(label.PlainText(), "Яbc<x><color=nope><icon=nope>1<2");

    // The icon takes a glyph but no plain text: Я, b, c and the coin are glyphs 0 to 3. Its tint
    // is empty because the color tag was closed before it.
    const auto glyphs = label.Layout().Glyphs();
    EXPECT_NE(glyphs[0].Shape.Index, 0) << "the font has Cyrillic";
    EXPECT_EQ(glyphs[1].Shape.Face, Typeface::Bold);
    EXPECT_EQ(glyphs[2].Shape.Face, Typeface::Regular);
    EXPECT_EQ(glyphs[2].Tint, (Color{1, 0, 0}));
    EXPECT_EQ(glyphs[3].Shape.Face, Typeface::Icons);
    EXPECT_EQ(glyphs[3].Tint, std::nullopt);
}

TEST_F(Drawing, ATextThatDoesNotFitShrinksAndThenIsCutOff) {
    auto& label = ShowLabel("200 50", R"({"text": "Upgrade this", "size": 40, "minSize": 20, "align": "right"})");
    EXPECT_THAT(label.Layout().FontSize(), testing::AllOf(testing::Gt(20), testing::Lt(40)));
    EXPECT_THAT(Player.OverflowingTexts(), testing::IsEmpty());

    label.SetText("Upgrade this robot to the very last level");
    const auto last = label.Layout().Glyphs().back();
    EXPECT_EQ(last.Shape, Fonts::Current().Find(Typeface::Regular, U'…'));
    // The line is cut at the minimum size of 20 and aligned right, so the ellipsis must end at the
    // label's width of 200.
    EXPECT_NEAR(last.Origin.x + Fonts::Current().Advance(last.Shape) * 20, 200, 0.1);
    EXPECT_GE(label.Layout().Glyphs().front().Origin.x, 0);
    EXPECT_EQ(Player.OverflowingTexts().size(), 1u);
}

TEST_F(Drawing, LinesBreakAtSpacesAndInsideWordsOnlyWhenTheyMust) {
    auto& label = ShowLabel("100 900", R"({"wrap": true, "size": 20, "minSize": 20})");
    // An empty text has no lines, a blank line counts as one, and a run of spaces makes a single
    // break. The W's offer no space, so they are split inside the word.
    for (const auto& [text, lines] :
         {std::pair{"", 0}, {"one two", 1}, {"a\n\nb", 3}, {"shield   armour", 2}, {"WWWWWWWWWWWW", 3}}) {
        label.SetText(text);
        EXPECT_EQ(label.Layout().LineCount(), lines) << text;
        EXPECT_FALSE(label.Layout().Overflows()) << text;
    }
}

TEST_F(Drawing, AFillShowsItsShareOfThePanel) {
    for (const std::string sweep : {"right", "left", "up", "down", "clockwise", "counterClockwise"}) {
        auto& bar = Player.Show(R"({"Rect": "100", "Panel": {"sweep": ")" + sweep + R"("}})");
        for (const float amount : {0.0f, 0.125f, 0.5f, 0.75f, 1.0f}) {
            bar.Get<Image>()->SetFillAmount(amount);
            // An eighth of a turn cuts exactly an eighth off a square, so one formula serves
            // straight and turning sweeps: 0.125 gives 1,250 of 10,000 square pixels.
            EXPECT_NEAR(DrawnArea(), amount * 10'000, 1) << sweep << " " << amount;
        }
        // The next bar would otherwise be added to this one's area.
        bar.Destroy();
    }
}

TEST_F(Drawing, AFullAtlasStartsOverInsteadOfLosingGlyphs) {
    auto& icon = RectTransform::Of(Player.Show(R"({"Rect": "400", "Image": "checkbox-blank"})"));
    for (float side = 400; side < 460; ++side) {
        icon.SetSize(Vector2(side));
        // A lost glyph would leave the area near zero, whatever the size.
        ASSERT_GT(DrawnArea(), side * side / 2);
    }
    // An unknown icon is an error here, while the same mistake in a label's tag stays as text.
    EXPECT_THROW(Player.Show(R"({"Image": "no-such-icon"})"), AuthoringException);
}

}  // namespace
}  // namespace Korvath::Engine
