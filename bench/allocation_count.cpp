/*
 * Replaces the global operator new and delete with malloc and free, and adds to two independent
 * counters while their switches are on.
 */
#include "bench/allocation_count.h"

#include <cstdlib>
#include <new>

namespace benchrig {

std::atomic<bool> counting_allocations{false};
std::atomic<long> allocations{0};
thread_local bool thread_counting = false;
thread_local long thread_allocations = 0;

}  // namespace benchrig

// Counts allocations while a measured pass runs; plain malloc otherwise.
void* operator new(std::size_t size) {
    if (benchrig::counting_allocations.load(std::memory_order_relaxed))
        benchrig::allocations.fetch_add(1, std::memory_order_relaxed);
    if (benchrig::thread_counting) ++benchrig::thread_allocations;
    // Size 0 asks for one byte, because malloc(0) may return null, which would be taken here for
    // exhausted memory.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
