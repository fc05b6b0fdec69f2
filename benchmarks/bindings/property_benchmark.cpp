/*
 * Measures writing an integer property that has 1, 8 or 64 subscribers, with the allocations of
 * the writes. The subscriptions belong to a collection declared after the table, so they end
 * before the table is destroyed.
 */
#include "bindings/lifetime.h"
#include "bindings/table.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Bindings;

void PropertyWrite(benchmark::State& state) {
    const Table table({{"gold", PropertyType::Integer}});
    const auto gold = GetInteger(table, "gold");
    DisposableCollection lifetime;
    for (int i = 0; i < state.range(0); ++i) {
        lifetime.Retain(gold, [](int value) { benchmark::DoNotOptimize(value); });
    }

    const AllocationCounter counter(state);
    for (auto _ : state) {
        // Flipping the lowest bit makes each write differ from the current value, so every one is
        // a real change to report.
        gold->SetValue(gold->Value() ^ 1);
    }
}
BENCHMARK(PropertyWrite)->Name("bindings/write")->Arg(1)->Arg(8)->Arg(64);

}  // namespace
}  // namespace Korvath::Benchmarks
