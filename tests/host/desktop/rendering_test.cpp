/*
 * Draws small scenes and panels offscreen and checks the result in two ways. `Rendering` takes
 * pictures through `Screenshots` and reads single pixels, by screen position or by projecting a
 * world point through the main camera. `StillFrames` draws to a window of its own and looks only
 * at whether a frame was drawn at all. Both run on a 480 by 270 screen unless a test resizes it,
 * and the pixel positions in the checks depend on that size.
 */
#include <gmock/gmock.h>

#include "engine/application.h"
#include "engine/support/log_capture.h"
#include "engine/ui/widgets/label.h"
#include "engine/world/camera.h"
#include "engine/world/lighting.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/world_types.h"
#include "host/desktop/rendering/gl.h"
#include "host/desktop/rendering/renderer.h"
#include "host/desktop/support/gallery.h"
#include "host/desktop/support/screenshots.h"
#include "host/desktop/window.h"
#include "platform/files.h"

namespace Korvath::Desktop {
namespace {

using namespace Engine;

// Allows 3 steps of rounding in each channel and ignores alpha. The unary plus makes the channels
// print as numbers, not characters.
MATCHER_P3(IsColor, red, green, blue, "") {
    *result_listener << +arg.R << ", " << +arg.G << ", " << +arg.B;
    return std::abs(arg.R - red) <= 3 && std::abs(arg.G - green) <= 3 && std::abs(arg.B - blue) <= 3;
}

class Rendering : public testing::Test, protected Testing::TestEngine {
protected:
    Rendering() : TestEngine(Testing::GalleryRoot()) { Player.Resize(480, 270); }

    // Positions count from the bottom, bitmap rows from the top: in a picture 270 high, y 0 is row
    // 269. It reads `Frame`, so a test must store a picture there first.
    Pixel At(Vector2 position) const {
        return Frame.At(static_cast<int>(position.x), Frame.Height - 1 - static_cast<int>(position.y));
    }
    Pixel AtWorld(Vector3 point) const { return At(Camera::Main()->WorldToScreenPoint(point)); }

    static void Spawn(std::string_view text) {
        AssetLibrary::Cast<Template>(Assets().Parse(text, "test"))->Instantiate();
    }

    Testing::UiDriver Player{*this};
    Testing::Screenshots Shots{*this};
    Bitmap Frame;
};

TEST_F(Rendering, LookingAlongZThePositiveXIsOnTheRightAndNearThingsCoverFarOnes) {
    Spawn(R"({"children": [
        {"position": [0, 0, -100], "Camera": {}},
        {"MeshRenderer": {"parts": {"size": 10, "at": [30, 0, 0], "color": "#f00", "glow": 1}}},
        {"MeshRenderer": {"parts": {"size": 10, "at": [-30, 20, 0], "color": "#0f0", "glow": 1}}},
        {"MeshRenderer": {"parts": {"size": 30, "at": [40, 0, 40], "color": "#00f", "glow": 1}}}]})");
    // The blue box is 30 wide around (40, 0, 40), so its front face is at z 25 and reaches up to y
    // 15. The red one before it reaches only y 5. The middle row therefore shows red, and the
    // point at y 12 shows blue above it.
    Frame = Shots.Take();
    EXPECT_THAT(At({350, 135}), IsColor(255, 0, 0));
    EXPECT_THAT(At({130, 210}), IsColor(0, 255, 0));
    EXPECT_THAT(AtWorld({-30, 20, -5}), IsColor(0, 255, 0));
    EXPECT_THAT(AtWorld({40, 12, 25}), IsColor(0, 0, 255));
}

TEST_F(Rendering, AShadowFallsAwayFromTheSunAndDarkensTheGroundOnce) {
    Spawn(R"({"children": [
        {"position": [0, 200, 0], "rotation": [90, 0, 0], "Camera": {},
         "Lighting": {"sunDirection": [1, -1, 0], "shadowStrength": 0.5}},
        {"MeshRenderer": [{"shape": "quad", "size": 400, "color": "#c8c8c8", "glow": 1},
                          {"size": 10, "at": [0, 30, 0]}, {"size": 10, "at": [-20, 50, 0]}]}]})");
    // The sun shines along (1, -1, 0), so a thing at height h throws its shadow h further along x:
    // 0 + 30 and -20 + 50 both land on x 30. At strength 0.5 the ground's 200 falls to about 100
    // there; darkened once for each box, it would be near 50. The point at x -60 lies towards the
    // sun and stays bright.
    Frame = Shots.Take();
    EXPECT_THAT(AtWorld({30, 0, 0}), IsColor(101, 103, 108));
    EXPECT_THAT(AtWorld({-60, 0, 0}), IsColor(200, 200, 200));
}

TEST_F(Rendering, WarmingUpTheProgramsChangesNothingOnScreenAndNamesWhatItDoesNotKnow) {
    Spawn(R"({"children": [
        {"position": [0, 200, 0], "rotation": [90, 0, 0], "Camera": {}, "Lighting": {"sunDirection": [1, -1, 0]}},
        {"MeshRenderer": [{"shape": "quad", "size": 400, "color": "#c8c8c8"}, {"size": 10, "at": [0, 30, 0]}]}]})");
    // Taken before the log is captured, so that the warnings checked below come from the warm-up
    // or from the second picture.
    const auto before = Shots.Take();
    const Testing::LogCapture log;
    App().Graphics.WarmUpShaders({"world/mesh", "world/shadow", "world/sky", "world/billboard", "world/fur"});
    EXPECT_THAT(log.Texts(LogType::Warning), testing::ElementsAre(testing::HasSubstr("world/fur")));
    // Compared exactly, without the tolerance of `IsColor`: the same scene must give the same
    // bytes.
    EXPECT_TRUE(Shots.Take().Pixels == before.Pixels);
}

TEST_F(Rendering, PanelsHaveCornersAndBordersAndBlendInOrder) {
    Player.Show(R"({"Panel": "#00f", "children": [
        {"Rect": "bottom-left 400", "Panel": {"fill": "#ff000080", "border": "#0f0", "borderWidth": 8, "cut": [0, 80, 0, 0]}},
        {"name": "Locked", "Rect": "top-right 400", "Panel": {"fill": "#f00", "grey": true}}]})");
    // On this screen 400 units are 100 pixels, so the border of 8 units is 2 pixels wide: x 1 is
    // border and x 2 is fill. The fill's alpha is 0x80, about half, which mixes red over blue to
    // (128, 0, 127).
    Frame = Shots.Take();
    EXPECT_THAT(At({50, 50}), IsColor(128, 0, 127));
    EXPECT_THAT(At({1, 50}), IsColor(0, 255, 0));
    EXPECT_THAT(At({2, 50}), IsColor(128, 0, 127));
    EXPECT_THAT(At({0, 99}), IsColor(0, 255, 0));
    // The cut of 80 units takes 20 pixels off the top right corner, along the line where x + y is
    // 180. This point, at 194, is outside the panel and shows the blue behind it.
    EXPECT_THAT(At({97, 97}), IsColor(0, 0, 255));
    // Grey keeps the brightness of the colour: pure red weighs 0.299, and 255 * 0.299 is 76.
    EXPECT_THAT(At(Player.RectOf("Locked").Center()), IsColor(76, 76, 76));
}

TEST_F(Rendering, AMenuInSoftwareKeepsItsInterfaceAsItLooksAndDrawsItAgainOnlyWhenItChanges) {
    auto& graphics = App().Graphics;
    graphics.QualityLevel = 0;
    Spawn(R"({"children": [
        {"position": [0, 0, -100], "Camera": {}},
        {"MeshRenderer": {"parts": {"size": 30, "at": [0, 0, 0], "color": "#f80", "glow": 1}}}]})");
    auto& panel = Player.Show(
        R"({"name": "Veil", "Rect": "bottom-left 400 240", "Panel": {"fill": "#00ff0080", "border": "#fff", "borderWidth": 4},
            "children": [{"Rect": "center 100 40 0 -60", "Panel": "#fff"}, {"Rect": "center 100 40 0 60", "Panel": "#000"}]})");
    // The triangle counter runs on from picture to picture, so the difference is this picture's
    // share. The picture itself stays in `Frame`.
    const auto trianglesOf = [&] {
        const auto before = Gl::Drawn().Triangles;
        Frame = Shots.Take();
        return Gl::Drawn().Triangles - before;
    };
    const auto plainTriangles = trianglesOf();
    const auto plain = Frame;

    // The first menu picture is not counted, as it may still have to draw the interface into the
    // kept layer. The second one shows the saving.
    graphics.IsMenu = true;
    (void)trianglesOf();
    const auto keptTriangles = trianglesOf();
    EXPECT_LT(keptTriangles, plainTriangles);
    ASSERT_EQ(Frame.Pixels.size(), plain.Pixels.size());
    int largest = 0;
    for (std::size_t index = 0; index < plain.Pixels.size(); ++index) {
        const auto& [a, b] = std::pair{plain.Pixels[index], Frame.Pixels[index]};
        largest = std::max({largest, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
    }
    // Blending by way of a layer may round differently, so 2 steps of difference are allowed in a
    // channel.
    EXPECT_LE(largest, 2) << "the same picture, from the kept layer";

    // The two children lie 60 units above and below the middle and are 40 high, so the centre
    // between them shows only the half-transparent green.
    const auto veil = Player.RectOf("Veil").Center();
    const auto veiled = At(veil);
    panel.SetActive(false);
    Frame = Shots.Take();
    EXPECT_GT(veiled.G, At(veil).G + 60) << "the veil has gone";
    graphics.IsMenu = false;
    graphics.QualityLevel = 1;
}

/// A window of its own, drawn as the game's is, so that one can tell which frames it draws.
class StillFrames : public testing::Test, protected Testing::TestEngine {
protected:
    // `Screenshots` registers the world's types for the other fixture. Without it, this one must
    // do so before a test spawns a camera or a mesh.
    StillFrames() : TestEngine(Testing::GalleryRoot()) {
        RegisterWorldTypes();
        Player.Resize(480, 270);
    }

    // Steps the engine first, so that a change made by the test is in the frame, then tells
    // whether the renderer found anything to draw.
    bool DrawsNextFrame() {
        Step();
        return Drawer.DrawToWindow();
    }

    SceneObject& Spawn(std::string_view text) {
        return AssetLibrary::Cast<Template>(Assets().Parse(text, "test"))->Instantiate();
    }

    Testing::UiDriver Player{*this};
    // Declared before the renderer, so that the window and its graphics context are made first and
    // destroyed last.
    Window Context{{.Offscreen = true}};
    Renderer Drawer;
};

TEST_F(StillFrames, AFrameIsDrawnOnlyWhenWhatItShowsChanges) {
    auto& scene = Spawn(R"({"children": [
        {"name": "Eye", "position": [0, 0, -100], "Camera": {}},
        {"name": "Sun", "Lighting": {}},
        {"name": "Box", "MeshRenderer": {"parts": {"size": 30, "color": "#f80"}}}]})");
    auto& box = *scene.Find("Box");
    auto& renderer = *box.Get<MeshRenderer>();
    auto& label = *Player.Show(R"({"Rect": "top-left 200 40", "Label": {"text": "100"}})").Get<Label>();
    // The first frame has to be drawn and the second has nothing new. Without this start, a
    // renderer that draws every frame would pass the first check of each change.
    ASSERT_TRUE(DrawsNextFrame());
    ASSERT_FALSE(DrawsNextFrame());

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a moved object", [&] { box.LocalPosition.x += 1; }},
        {"a tint", [&] { renderer.Tint = {0.5f, 1, 1}; }},
        {"a glow", [&] { renderer.Emission = {0.2f, 0, 0}; }},
        {"another mesh",
         [&] {
             const MeshPart part{.Size = Vector3(20)};
             renderer.Shown = std::make_shared<Mesh>(std::span(&part, 1));
         }},
        {"a turned camera", [&] { scene.Find("Eye")->LocalRotation = Maths::Euler({0, 2, 0}); }},
        {"the light", [&] { scene.Find("Sun")->Get<Lighting>()->Settings.ShadowStrength = 0.9f; }},
        {"a text", [&] { label.SetText("101"); }},
        {"a colour", [&] { label.SetColor({1, 0, 0}); }},
        {"the screen's size", [&] { Player.Resize(400, 300); }},
    };
    // Each change must cause one drawing and no more. The second check also leaves the picture
    // settled for the next change.
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(DrawsNextFrame()) << what;
        EXPECT_FALSE(DrawsNextFrame()) << what;
    }
    EXPECT_TRUE(Drawer.DrawToWindow(Redraw::Always));
}

TEST_F(StillFrames, WhatTheInterfaceHidesWhollyIsNeitherDrawnNorWatched) {
    auto* box = Spawn(R"({"children": [
        {"position": [0, 0, -100], "Camera": {}},
        {"name": "Box", "MeshRenderer": {"parts": {"size": 30, "color": "#f80"}}}]})")
                    .Find("Box");
    // A cover hides the world only if it is opaque and fills the whole screen. Alpha 0x80 lets the
    // world through, a radius leaves the corners open, and a margin leaves a strip along one edge.
    const struct {
        const char* Panel;
        bool ShowsTheWorld;
    } cases[] = {
        {R"({"Panel": {"fill": "#123456", "fillEnd": "#000"}})", false},
        {R"({"Panel": {"fill": "#12345680"}})", true},
        {R"({"Panel": {"fill": "#123456", "radius": 20}})", true},
        {R"({"Rect": {"at": "fill", "margin": [0, 0, 0, 8]}, "Panel": "#123456"})", true},
    };
    for (const auto& [panel, showsTheWorld] : cases) {
        auto& cover = Player.Show(panel);
        (void)DrawsNextFrame();
        // The cover itself has been drawn by now, so the moved box is the only reason left to draw
        // again.
        box->LocalPosition.y += 1;
        EXPECT_EQ(DrawsNextFrame(), showsTheWorld) << panel;
        // Covers would otherwise pile up, and the opaque first one would go on hiding the world in
        // the later cases.
        cover.Destroy();
    }
}

TEST_F(StillFrames, AMenuInSoftwareDrawsItsMovingSceneryEveryOtherFrameButAChangedInterfaceAtOnce) {
    ASSERT_TRUE(Gl::IsSoftwareRenderer()) << "the tests draw without a graphics card";
    auto* box = Spawn(R"({"children": [
        {"position": [0, 0, -100], "Camera": {}},
        {"name": "Box", "MeshRenderer": {"parts": {"size": 30, "color": "#f80"}}}]})")
                    .Find("Box");
    auto& label = *Player.Show(R"({"Rect": "top-left 200 40", "Label": {"text": "1"}})").Get<Label>();
    // Moves the box before every frame and writes one character for each: x for drawn, a dot for
    // skipped.
    const auto drawnWhileMoving = [&](int frames, const std::function<void(int)>& alsoChange) {
        std::string drawn;
        for (int frame = 0; frame < frames; ++frame) {
            box->LocalPosition.x += 0.5f;
            alsoChange(frame);
            drawn += DrawsNextFrame() ? 'x' : '.';
        }
        return drawn;
    };

    auto& graphics = App().Graphics;
    graphics.IsMenu = true;
    (void)DrawsNextFrame();
    // A frame was drawn just before, so the first one here is skipped and the pattern starts with
    // a dot.
    EXPECT_EQ(drawnWhileMoving(6, [](int) {}), ".x.x.x");
    // The last frame was drawn, so scenery alone would give ".x.". The text goes from "1" to "0",
    // "1" and "2", a change in every frame, and each is drawn at once.
    EXPECT_EQ(drawnWhileMoving(3, [&](int frame) { label.SetText(std::to_string(frame)); }), "xxx");
    graphics.IsMenu = false;
    EXPECT_EQ(drawnWhileMoving(4, [](int) {}), "xxxx") << "a battle";
}

TEST_F(Rendering, APortraitFillsItsImageAndLeavesTheRestClear) {
    Player.Show(
        R"({"Panel": "#f0f", "children": [{"Rect": "bottom-left 800", "Image": {"sprite": {"portrait": "robot"}}}]})");
    Frame = Shots.Take();
    // Starts as an inverted box, which the first point found turns into a real one. If the
    // portrait drew nothing, the minimum stays infinite and the distance check fails.
    Vector2 min(INFINITY);
    Vector2 max(0);
    // Scans from the bottom left corner, column i % 250 and row i / 250: 503 is the point (3, 2).
    // The image's 800 units are 200 pixels, so the scan also sees anything drawn up to 50 pixels
    // beyond it.
    for (int i = 0; i < 250 * 250; ++i) {
        if (const Vector2 point(i % 250, i / 250); At(point) != Pixel{255, 0, 255, 255}) {
            min = glm::min(min, point);
            max = glm::max(max, point);
        }
    }
    EXPECT_LT(glm::distance((min + max) / 2.0f, Vector2(100)), 2);
    // The longer side fills about 192 of the 200 pixels, and the centre must lie near (100, 100).
    EXPECT_NEAR(std::max(max.x - min.x, max.y - min.y), 192, 3);
    EXPECT_THAT(At({5, 5}), IsColor(255, 0, 255));
}

TEST_F(Rendering, AnyTemplateOrSceneCanBePreviewed) {
    Player.Resize(1280, 720);
    for (const auto* address : {"ui/widgets", "robot", "scenes/battle"}) {
        Frame = Shots.Preview(address);
        EXPECT_NE(At({1000, 300}), (Pixel{0, 0, 0, 255})) << address;
        // The preview's own scene must be gone again, or each address would be drawn together with
        // the ones before it.
        EXPECT_EQ(Scenes().LoadedScenes().size(), 1u);
    }
    Testing::Screenshots::WritePng(Frame, DataFolder / "frame.png");
    EXPECT_THAT(Files::Read(DataFolder / "frame.png"), testing::StartsWith("\x89PNG"));
}

}  // namespace
}  // namespace Korvath::Desktop
