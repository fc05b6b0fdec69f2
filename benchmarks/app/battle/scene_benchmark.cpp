#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "app/battle/support/test_battle_scene.h"
#include "battle/robots/components.h"
#include "battle/rolls.h"
#include "host/desktop/rendering/gl.h"
#include "host/desktop/rendering/renderer.h"
#include "host/desktop/window.h"
#include "support/allocation_counter.h"
#include "support/waiting.h"

namespace Korvath::Benchmarks {
namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    const auto position = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[position];
}

/// One frame of a six against six wave: a step of the fight, the views between the last two steps, the HUD and its
/// bindings; nothing is drawn. Frames after the wave has ended are not counted.
void WaveFrame(benchmark::State& state) {
    Testing::TestBattleScene game;
    game.StartAlone();
    Battle::Rolls::Seed(1);
    game.StartWave();

    std::vector<double> milliseconds;
    milliseconds.reserve(state.max_iterations);
    for (auto _ : state) {
        const bool isFighting =
            game.Service().IsWorldReady() && game.CurrentPopup() != App::PopupDefinition::PostCombat;
        const auto start = Clock::now();
        game.Step();
        const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
        if (isFighting) {
            milliseconds.push_back(spent.count());
        }
    }
    std::ranges::sort(milliseconds);
    int standing = 0;
    for (const int team : {Battle::Team::PlayerTeam, Battle::Team::EnemyTeam}) {
        for (const auto robot : game.Robots(team)) {
            standing += game.World().HasTag<Battle::AliveTag>(robot) ? 1 : 0;
        }
    }
    state.counters["standing"] = standing;
    state.counters["frames"] = static_cast<double>(milliseconds.size());
    state.counters["median_ms"] = Percentile(milliseconds, 0.5);
    state.counters["p99_ms"] = Percentile(milliseconds, 0.99);
}
// Thirty seconds of play at thirty frames a second.
BENCHMARK(WaveFrame)->Name("scene/frame")->Iterations(900)->Unit(benchmark::kMillisecond);

/// The same frames, drawn at 1280x720 as the game draws them, with the world's edges smoothed or not. Smoothing
/// follows what the machine can afford.
void DrawnWaveFrame(benchmark::State& state) {
    Testing::TestBattleScene game;
    game.Player.Resize(1280, 720);
    const Desktop::Window window({.Width = 1280, .Height = 720, .Offscreen = true});
    Desktop::Renderer renderer;
    if (state.range(0) == 0) {
        renderer.MaxSmoothedPixels = 0;
    }
    game.StartAlone();
    Battle::Rolls::Seed(1);
    game.StartWave();
    const auto before = Desktop::Gl::Drawn();
    for (auto _ : state) {
        game.Step();
        renderer.DrawToWindow();
        glFinish();
    }
    const auto drawn = Desktop::Gl::Drawn();
    const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["draw_calls"] = static_cast<double>(drawn.Calls - before.Calls) / frames;
    state.counters["triangles"] = static_cast<double>(drawn.Triangles - before.Triangles) / frames;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DrawnWaveFrame)
    ->Name("scene/drawn_frame")
    ->ArgName("smoothed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// A whole match from the lobby and back: the squad takes its places, the wave starts, the enemy falls and the reward
/// is taken. "growth" is what each match leaves on the heap once the first one has warmed everything up; the embedded
/// server's database cache fills towards its bound as the saved games pile up.
void Match(benchmark::State& state) {
    Testing::TestBattleScene game;
    game.Play();
    const auto playOne = [&] {
        game.PrepareGame(GameModel::GameMode::Skirmish, {"flint", "kiln", "surge", "thorn"});
        game.EnterBattle();
        game.WaitForArrangement();
        game.StartWave();
        game.StepFor(3);
        game.Defeat(Battle::Team::EnemyTeam);
        const auto isHome = [&] {
            if (game.CurrentScreen() == App::ScreenDefinition::Home &&
                game.CurrentPopup() == App::PopupDefinition::None) {
                return true;
            }
            for (const auto* button : {"Continue", "Close"}) {
                if (game.Player.Exists(button) && game.Player.IsReachable(button)) {
                    game.Player.Click(button);
                    break;
                }
            }
            return false;
        };
        if (!Testing::Eventually(isHome, [&] { game.Step(); })) {
            throw std::runtime_error("The reward never led home.");
        }
        // The stand-in for the device keeps every call that it was made, for tests to read.
        game.Java->Clear();
    };
    playOne();
    const double before = HeapInUse();
    for (auto _ : state) {
        playOne();
    }
    state.counters["growth"] = {HeapInUse() - before, benchmark::Counter::kAvgIterations};
}
BENCHMARK(Match)->Name("scene/matches")->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Benchmarks
