/*
 * Places rectangles through the JSON notation and compares them with numbers worked out by hand.
 * Coordinates have their origin at the bottom left, and the expectations rest on a screen of 1920
 * by 1080 unless a test resizes it. The tests go from single rectangles through canvas scaling to
 * rows, grids and columns that size themselves. The last one makes sure that idle frames cause no
 * layout at all.
 */
#include "engine/application.h"
#include "engine/ui/layout/layout_groups.h"
#include "engine/ui/support/ui_test.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets/label.h"

namespace Korvath::Engine {
namespace {

using Layout = Testing::UiTest;

MATCHER_P4(Covers, x, y, width, height, "") {
    *result_listener << arg.Min.x << ", " << arg.Min.y << ", " << arg.Size.x << " x " << arg.Size.y;
    // Treats the four numbers as one vector, so the tolerance of 0.1 pixels covers their combined
    // error.
    return glm::distance(Vector4(arg.Min, arg.Size), Vector4(x, y, width, height)) < 0.1f;
}

TEST_F(Layout, TheNotationPlacesARectangle) {
    // Without an anchor the box is centered: (1920 - 200) / 2 = 860. A single trailing number is
    // the distance from the named edges, while two are x and y. The margin list runs left, top,
    // right, bottom, so y starts at 40 and the height is 1080 - 20 - 40 = 1020.
    const std::pair<std::string, Vector4> cases[] = {
        {R"("200 100")", {860, 490, 200, 100}},
        {R"("top-right 200 100 20")", {1700, 960, 200, 100}},
        {R"("bottom 200 100 20")", {860, 20, 200, 100}},
        {R"("bottom 200 100 -30 20")", {830, 20, 200, 100}},
        {R"("left 200 100 20")", {20, 490, 200, 100}},
        {R"("top fill 100 30 10")", {30, 970, 1860, 100}},
        {R"("right 25% fill")", {1440, 0, 480, 1080}},
        {R"("fill fill 40")", {40, 40, 1840, 1000}},
        {R"({"margin": [10, 20, 30, 40]})", {10, 40, 1880, 1020}},
        {R"({"at": "bottom-left 64", "offset": [-8, 8]})", {-8, 8, 64, 64}},
    };
    for (const auto& [rect, expected] : cases) {
        auto& box = Player.Show(R"({"name": "Box", "Rect": )" + rect + "}");
        EXPECT_THAT(Player.RectOf("Box"), Covers(expected.x, expected.y, expected.z, expected.w)) << rect;
        // The next case uses the same name.
        box.Destroy();
    }
    EXPECT_THROW(Player.Show(R"({"Rect": "middle 20"})"), AuthoringException);
}

TEST_F(Layout, HoldsOnScreensOfEveryShape) {
    Player.Show(R"({"children": [{"name": "Bar", "Rect": "top fill 108"},
                                 {"name": "Play", "Rect": "bottom-right 384 108 0"}]})");
    Player.Resize(1280, 720);
    // The scale is the smaller of the width and height ratios to 1920 by 1080. Here both are 2/3,
    // so 108 becomes 72. At 2400 by 1080 the height decides with 1, and at 960 by 720 the width
    // decides with 0.5.
    EXPECT_THAT(Player.RectOf("Bar"), Covers(0, 648, 1280, 72));
    EXPECT_THAT(Player.RectOf("Play"), Covers(1024, 0, 256, 72));
    Player.Resize(2400, 1080);
    EXPECT_THAT(Player.RectOf("Bar"), Covers(0, 972, 2400, 108));
    EXPECT_THAT(Player.RectOf("Play"), Covers(2016, 0, 384, 108));
    Player.Resize(960, 720);
    EXPECT_THAT(Player.RectOf("Bar"), Covers(0, 666, 960, 54));
    EXPECT_THAT(Player.RectOf("Play"), Covers(768, 0, 192, 54));
}

TEST_F(Layout, ACanvasKeepsToTheSafeAreaAndFollowsItsScaler) {
    App().SafeArea = {{0.1f, 0}, {0.8f, 1}};
    Player.Show(R"({"Canvas": {"safeArea": true}, "CanvasScaler": [768, 432],
                    "children": [{"name": "Corner", "Rect": "bottom-left 10"}]})");
    // The safe area starts at a tenth of 1920 and is 1536 wide. The scale is taken from that
    // width, 1536 / 768 = 2, and not from the full screen, which would give 2.5.
    EXPECT_THAT(Player.RectOf("Corner"), Covers(192, 0, 20, 20));
}

TEST_F(Layout, ARowSharesWhatIsLeftAmongItsActiveChildren) {
    Player.Show(R"({"Rect": "bottom-left 500 100", "Row": {"spacing": 10, "padding": 20}, "children": [
        {"name": "A", "Rect": "100 40"},
        {"name": "B", "Rect": "fill"},
        {"name": "Badge", "Rect": "top-right 10", "LayoutElement": {"ignore": true}},
        {"name": "C", "Rect": "fill", "LayoutElement": {"weight": 3}}]})");
    // Inside the padding there are 460; less 100 for A and two gaps of 10, 340 remain. B and C
    // share them 1 to 3, as 85 and 255. The badge takes neither a share nor a gap and keeps its
    // own corner.
    EXPECT_THAT(Player.RectOf("A"), Covers(20, 30, 100, 40));
    EXPECT_THAT(Player.RectOf("B"), Covers(130, 20, 85, 60));
    EXPECT_THAT(Player.RectOf("C"), Covers(225, 20, 255, 60));
    EXPECT_THAT(Player.RectOf("Badge"), Covers(490, 90, 10, 10));

    Player.Find("B").SetActive(false);
    Player.Find("C").SetSiblingIndex(0);
    // With B inactive its gap goes too: 460 - 100 - 10 = 350, all for C, which now comes first.
    EXPECT_THAT(Player.RectOf("C"), Covers(20, 20, 350, 60));
    EXPECT_THAT(Player.RectOf("A"), Covers(380, 30, 100, 40));
}

TEST_F(Layout, AGridWrapsAtItsWidthAndGrowsDownward) {
    Player.Show(R"({"name": "Grid", "Rect": "top-left 330 auto", "Grid": {"cell": [100, 50], "spacing": 10},
                    "children": [{"repeat": [0, 1, 2, 3], "name": "Cell"}]})");
    // Three cells and two gaps take 320 of 330, so the fourth wraps. Two rows and a gap make the
    // height 110, which hangs from the top edge at 1080.
    EXPECT_THAT(Player.RectOf("Grid"), Covers(0, 970, 330, 110));
    EXPECT_THAT(Player.RectOf("Cell[2]"), Covers(220, 1030, 100, 50));
    EXPECT_THAT(Player.RectOf("Cell[3]"), Covers(0, 970, 100, 50));
}

TEST_F(Layout, ABalloonGrowsWithItsTextEvenWhileInactive) {
    auto& balloon = Player.Show(R"({"Rect": "auto", "Column": {"padding": 10}, "LayoutElement": {"maxWidth": 220},
        "children": [{"name": "Text", "Label": {"text": "Hi", "size": 20, "wrap": true}}]})");
    auto& label = Player.Get<Label>("Text");
    auto& rect = RectTransform::Of(balloon);
    EXPECT_LT(rect.Size().x, 60);
    EXPECT_FLOAT_EQ(rect.Size().y, 44);

    balloon.SetActive(false);
    label.SetText("Several words that cannot share one line");
    // The maximum width of 220 leaves 200 for the text after padding. Two lines of 24 and the
    // padding of 20 give 68, against 44 for the single line above.
    EXPECT_EQ(rect.Size(), Vector2(220, 68));
    EXPECT_EQ(label.Layout().LineCount(), 2);
    EXPECT_EQ(label.Layout().FontSize(), 20);
}

TEST_F(Layout, CornersAndScreenPositionsCanBeSet) {
    Player.Resize(960, 540);
    auto& rect = RectTransform::Of(Player.Show(R"({"name": "Box", "Rect": "bottom-left 100 50"})"));
    rect.SetScreenPosition({100, 200});
    // At half the reference size one pixel is two units.
    EXPECT_EQ(rect.OffsetMin(), Vector2(200, 400));
    rect.SetOffsetMin({180, 390});
    // Setting one corner leaves the opposite one in place, so the box grows to 120 by 60 units, or
    // 60 by 30 pixels.
    EXPECT_EQ(rect.OffsetMax(), Vector2(300, 450));
    EXPECT_THAT(Player.RectOf("Box"), Covers(90, 195, 60, 30));
}

TEST_F(Layout, NothingIsLaidOutUntilSomethingChanges) {
    struct Watcher : Component {
        int Resizes = 0;
        void OnRectResized() override { ++Resizes; }
    };
    Player.Show(R"({"ScrollView": {}, "children": [{"Rect": "top fill auto", "Column": 7, "children": [
        {"name": "Text", "Rect": "auto", "Label": "One"}, {"Rect": "33 3333"}]}]})");
    const auto& watcher = Player.Find("Text").Add<Watcher>();
    // Taken as a baseline once everything is shown; the idle frames must not add to it.
    const auto layouts = Ui().LayoutCount();
    Step(5);
    EXPECT_EQ(Ui().LayoutCount(), layouts);

    Player.Get<Label>("Text").SetText("Longer");
    Step(2);
    // The second frame shows that the one change does not cause another resize.
    EXPECT_EQ(watcher.Resizes, 1);
}

}  // namespace
}  // namespace Korvath::Engine
