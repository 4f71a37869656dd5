#include "gui/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool allocCountingOn = false;
thread_local long allocCounted = 0;
}  // namespace

namespace allocs {
Counting::Counting() {
    allocCounted = 0;
    allocCountingOn = true;
}
Counting::~Counting() { allocCountingOn = false; }
long Counting::Count() const { return allocCounted; }
}  // namespace allocs

void* operator new(std::size_t size) {
    if (allocCountingOn) ++allocCounted;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
