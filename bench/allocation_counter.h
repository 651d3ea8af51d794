#pragma once
// Counts every heap allocation of the program, for benchmarks whose goal is "allocates
// nothing". It replaces the global operator new, so exactly one source of a benchmark
// includes it.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations{0};
// The calling thread's own, for work that must not allocate while other threads may.
thread_local long long threadAllocations = 0;
} // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
