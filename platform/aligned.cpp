#include "platform/aligned.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<AlignedAllocProbe> alloc_probe{nullptr};
std::atomic<void*> alloc_probe_context{nullptr};
}  // namespace

void set_aligned_alloc_probe(AlignedAllocProbe probe, void* context) {
    alloc_probe_context.store(context, std::memory_order_relaxed);
    alloc_probe.store(probe, std::memory_order_release);
}

void* aligned_alloc_or_report_large(size_t size, size_t alignment) {
    void* p = nullptr;
    int rc = 0;
    if (AlignedAllocProbe probe = alloc_probe.load(std::memory_order_acquire);
        probe && probe(size, alloc_probe_context.load(std::memory_order_relaxed))) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", static_cast<int>(size));
        return nullptr;
    }
    if (alignment == 1) {
        p = std::malloc(size);
    } else {
        if (alignment == 2 || alignment == 4) alignment = 8;
        rc = posix_memalign(&p, alignment, size);
    }
    if (rc != 0 || p == nullptr) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", static_cast<int>(size));
        return nullptr;
    }
    return p;
}

void* aligned_alloc_or_report(int32_t size, int32_t alignment) {
    if (size < 0 || alignment <= 0) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", size);
        return nullptr;
    }
    return aligned_alloc_or_report_large(static_cast<size_t>(size), static_cast<size_t>(alignment));
}

void aligned_free(void* p) noexcept { std::free(p); }
