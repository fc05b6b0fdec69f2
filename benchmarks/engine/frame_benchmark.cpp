/*
 * Measures one engine step, and its allocations, with no tasks or with a hundred that each wait
 * for the next frame without end.
 */
#include "engine/support/test_engine.h"
#include "platform/task_owner.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

Task<> WaitForEver() {
    while (true) {
        co_await Engine::NextFrame();
    }
}

void FrameWithWaitingTasks(benchmark::State& state) {
    Testing::TestEngine engine;
    TaskOwner tasks;
    for (int i = 0; i < state.range(0); ++i) {
        tasks.Run(WaitForEver());
    }
    // Stepped once before the counter exists, so first-frame work stays out.
    engine.Step();

    const AllocationCounter counter(state);
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(FrameWithWaitingTasks)->Name("engine/frame")->Arg(0)->Arg(100);

}  // namespace
}  // namespace Korvath::Benchmarks
