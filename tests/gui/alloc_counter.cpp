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
// The non-throwing form too: left to the sanitizer's own it would hand out memory that the
// replaced delete above frees with free (a mismatch the address checker reports).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocCountingOn) ++allocCounted;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
