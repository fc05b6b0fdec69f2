/*
 * Times a command sent through an in-memory host for a player logged in beforehand, and reports
 * the repository loads of the whole run.
 */
#include <benchmark/benchmark.h>

#include "backend/engine/support/in_memory_host.h"
#include "game_model/commands/commands.h"
#include "game_model/handlers/meta.h"
#include "game_model/support/game_catalog.h"

namespace Korvath::Benchmarks {
namespace {

using namespace GameModel;

void CommandOnCachedPlayer(benchmark::State& state) {
    Testing::InMemoryHost host;
    host.Repository.Catalog = Testing::GameCatalog().Build();
    Meta::Setup(host.Engine).AddHandlers(Meta::RegisterPlayerHandlers);
    host.LogIn();
    // Cleared after the login, so that its loads don't count.
    host.Repository.Loads = 0;

    int progress = 0;
    for (auto _ : state) {
        // Progress rises 1, 2, 3, so no command repeats the one before.
        benchmark::DoNotOptimize(host.Send(UpdateBattleProgressCommand("game", 1, ++progress)));
    }
    state.counters["loads"] = host.Repository.Loads;
}
// The repository keeps every transaction, so the run is bounded.
BENCHMARK(CommandOnCachedPlayer)->Name("game_model/command/cached")->Iterations(20'000);

}  // namespace
}  // namespace Korvath::Benchmarks
