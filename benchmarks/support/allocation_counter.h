#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

namespace Korvath::Benchmarks {

/// How often this thread has called `operator new`, in any form.
[[nodiscard]] std::int64_t AllocationCount();

/// The bytes that the whole process holds on the heap now, all threads included.
[[nodiscard]] double HeapInUse();

/// Made just before the timed loop, it reports the allocations per iteration as "allocs".
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state) : _state(state) {}
    ~AllocationCounter() {
        const auto count = static_cast<double>(AllocationCount() - _start);
        _state.counters["allocs"] = benchmark::Counter(count, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& _state;
    std::int64_t _start = AllocationCount();
};

}  // namespace Korvath::Benchmarks
