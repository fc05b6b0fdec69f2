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

// Most allocations need no more than malloc's alignment, and the counter should cost them little more than malloc.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(std::max<std::size_t>(size, 1))) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
