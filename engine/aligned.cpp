/*
 * Hands out heap memory at a requested alignment; a failure is printed to stderr and returned as
 * null.
 */
#include "engine/aligned.h"

#include <cstdio>
#include <cstdlib>

void* aligned_alloc_or_report_large(size_t size, size_t alignment) {
    void* p = nullptr;
    int rc = 0;
    if (alignment == 1) {
        p = std::malloc(size);
    } else {
        // posix_memalign rejects alignments smaller than a pointer, so 2 and 4 are raised to 8,
        // which satisfies them too.
        if (alignment == 2 || alignment == 4) alignment = 8;
        rc = posix_memalign(&p, alignment, size);
    }
    if (rc != 0 || p == nullptr) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", static_cast<int>(size));
        return nullptr;
    }
    return p;
}

// A negative size must be stopped before the cast, which would turn it into a huge unsigned one.
void* aligned_alloc_or_report(int32_t size, int32_t alignment) {
    if (size < 0 || alignment <= 0) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", size);
        return nullptr;
    }
    return aligned_alloc_or_report_large(static_cast<size_t>(size), static_cast<size_t>(alignment));
}

// Memory from malloc and from posix_memalign is both released by free, so the alignment need not
// be remembered.
void aligned_free(void* p) noexcept { std::free(p); }
