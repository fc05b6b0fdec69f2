#include "support/allocation_counter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

thread_local std::int64_t allocations = 0;

}  // namespace

std::int64_t Korvath::Benchmarks::AllocationCount() {
    return allocations;
}

double Korvath::Benchmarks::HeapInUse() {
    const auto heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// The array and non-throwing forms of the standard library call these.
void* operator new(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    void* block = nullptr;
    if (posix_memalign(&block, std::max(static_cast<std::size_t>(alignment), sizeof(void*)), size) != 0) {
        throw std::bad_alloc();
    }
    return block;
}

void* operator new(std::size_t size) {
    return operator new(size, std::align_val_t{alignof(std::max_align_t)});
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
