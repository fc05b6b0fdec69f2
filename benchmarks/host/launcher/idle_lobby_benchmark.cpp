#include <ctime>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "app/startup/support/test_game.h"
#include "app/ui/base/screens.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/rendering/gl.h"

namespace Korvath::Benchmarks {
namespace {

using App::ScreenDefinition;

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// The whole game in a 1280x720 window, its own server beside it, resting on one screen of the lobby.
struct IdleLobby : Testing::TestGame {
    explicit IdleLobby(ScreenDefinition screen) {
        Player.Resize(1280, 720);
        Play();
        if (screen != ScreenDefinition::Home) {
            App::Forget(Locate<App::IScreenService>().ShowScreen(screen));
            WaitForScreen(screen);
        }
        StepFor(2);
    }

    Desktop::DesktopHost Window{{.Width = 1280, .Height = 720, .Offscreen = true}};
    Subscription Polling = Engine::Runtime::Current().On(Engine::Phase::Input, [this] { Window.Poll(); });
};

/// "cores" is what the screen costs the machine: the process's CPU time for a frame, drawn or not, the renderer's
/// threads included, times the frames a second that the window's loop runs. "as_battle" draws it as a battle's frame
/// is drawn, the yardstick for what the lobby saves.
void IdleScreen(benchmark::State& state, ScreenDefinition screen) {
    IdleLobby game(screen);
    const bool asBattle = state.range(0) != 0;
    auto& graphics = Engine::App().Graphics;
    const bool isMenu = graphics.IsMenu;
    graphics.IsMenu = isMenu && !asBattle;
    // The driver may hold the frames of the setting up still undrawn, which are not this screen's cost.
    glFinish();
    double seconds = 0;
    for (auto _ : state) {
        const double before = ProcessSeconds();
        game.Step();
        glFinish();
        seconds += ProcessSeconds() - before;
    }
    const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cores"] = seconds / frames * game.Window.FrameRate();
    state.counters["frame_rate"] = game.Window.FrameRate();
    graphics.IsMenu = isMenu;
}

const bool Registered = [] {
    for (const auto& [name, screen] :
         {std::pair{"home", ScreenDefinition::Home}, {"hangar", ScreenDefinition::Hangar}}) {
        benchmark::RegisterBenchmark(("launcher/idle_lobby/" + std::string(name)).c_str(), IdleScreen, screen)
            ->ArgName("as_battle")
            ->Arg(0)
            ->Arg(1)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace Korvath::Benchmarks
