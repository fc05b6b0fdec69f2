/*
 * Times frames of a battle and of a menu drawn to an offscreen window, and the menu's own work
 * without a GPU. The first two prepare a gallery and pass it to DrawFrames, which opens the window
 * and counts the drawing; the last draws into a Painter and counts allocations.
 */
#include "engine/ui/support/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "engine/world/world_types.h"
#include "host/desktop/rendering/gl.h"
#include "host/desktop/rendering/renderer.h"
#include "host/desktop/support/gallery.h"
#include "host/desktop/window.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Engine;

struct Gallery : Testing::TestEngine {
    Gallery() : TestEngine(Testing::GalleryRoot()) { RegisterWorldTypes(); }

    // The base class is constructed first, so the driver receives an engine that is already built.
    Testing::UiDriver Player{*this};
};

/// Reports what each frame hands to the driver when it is drawn: its draw calls and its triangles, shadows and UI
/// included.
void DrawFrames(benchmark::State& state, Gallery& gallery, bool multisample) {
    const Desktop::Window window({.Offscreen = true});
    Desktop::Renderer renderer;
    renderer.MaxSmoothedPixels = multisample ? std::numeric_limits<int>::max() : 0;
    gallery.StepFor(1);
    (void)renderer.Capture();
    // These are running totals: subtracting them from the later reading leaves out what was drawn
    // during setup.
    const auto before = Desktop::Gl::Drawn();
    for (auto _ : state) {
        gallery.Step();
        renderer.DrawToWindow(Desktop::Redraw::Always);
        // Waits for the GPU to finish; otherwise the loop could time little more than the queuing
        // of commands.
        glFinish();
    }
    const auto after = Desktop::Gl::Drawn();
    // At least one, so the divisions below never divide by zero.
    const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["draw_calls"] = static_cast<double>(after.Calls - before.Calls) / frames;
    state.counters["triangles"] = static_cast<double>(after.Triangles - before.Triangles) / frames;
}

void BattleFrame(benchmark::State& state) {
    Gallery gallery;
    Scenes().LoadScene("battle");
    DrawFrames(state, gallery, state.range(0) != 0);
}
BENCHMARK(BattleFrame)->Name("desktop/battle_frame")->ArgName("multisample")->Arg(0)->Arg(1)->UseRealTime();

void MenuFrame(benchmark::State& state) {
    Gallery gallery;
    gallery.Player.Show("ui/widgets");
    DrawFrames(state, gallery, false);
}
BENCHMARK(MenuFrame)->Name("desktop/menu_frame")->UseRealTime();

/// The game's own share of such a frame: input, layout and the draw list.
void IdleMenu(benchmark::State& state) {
    Gallery gallery;
    gallery.Player.Show("ui/widgets");
    gallery.Player.Click("Card");
    Painter painter;
    // A first draw before counting, into the same painter that the loop reuses.
    Ui().Draw(painter);

    const AllocationCounter counter(state);
    for (auto _ : state) {
        gallery.Step();
        Ui().Draw(painter);
    }
}
BENCHMARK(IdleMenu)->Name("desktop/idle_menu_without_gpu");

}  // namespace
}  // namespace Korvath::Benchmarks
