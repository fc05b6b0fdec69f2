#include <benchmark/benchmark.h>

#include "backend/engine/support/in_memory_host.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Backend;

struct Tap final : ICommand {
    static constexpr std::string_view TypeName = "Bench.Tap";
    std::string_view TypeFullName() const override { return TypeName; }
    std::string ToJson() const override { return "{}"; }
};

/// Counts in the profile, so that every command saves one event.
struct TapHandler final : HandlerBase, ICommandHandler<Tap> {
    static constexpr std::string_view TypeName = "Bench.TapHandler";
    void Handle(ICommandContext&, const Tap&) override {
        auto& attributes = Player().Profile.Attributes();
        attributes.Set("taps", attributes.GetInt("taps", 0) + 1);
    }
};

/// The whole pipeline around one handler on a player that stays cached: triggers, hooks, save and transaction.
void CommandOnCachedPlayer(benchmark::State& state) {
    Testing::InMemoryHost host;
    host.Engine.AddHandlers([](HandlersConfig& config) { config.RegisterCommandHandler<TapHandler>(); });
    host.LogIn();
    host.Repository.Loads = 0;

    for (auto _ : state) {
        benchmark::DoNotOptimize(host.Send(Tap()));
    }
    state.counters["loads"] = host.Repository.Loads;
}
// The repository keeps every transaction, so the run is bounded.
BENCHMARK(CommandOnCachedPlayer)->Name("backend/engine/command/cached")->Iterations(20'000);

}  // namespace
}  // namespace Korvath::Benchmarks
