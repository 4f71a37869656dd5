#include "platform/aligned.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

#include <map>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORLAVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ORLAVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ORLAVEX_POISON(p, n) ((void)(p), (void)(n))
#define ORLAVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
std::atomic<AlignedAllocProbe> alloc_probe{nullptr};
std::atomic<void*> alloc_probe_context{nullptr};
}  // namespace

void set_aligned_alloc_probe(AlignedAllocProbe probe, void* context) {
    alloc_probe_context.store(context, std::memory_order_relaxed);
    alloc_probe.store(probe, std::memory_order_release);
}

namespace {

void* report_failure(size_t size) {
    std::fprintf(stderr, "Memory allocation of size %d failed.\n", static_cast<int>(size));
    return nullptr;
}

// The test hook's answer: true makes this request fail.
bool probe_refuses(size_t size) {
    const AlignedAllocProbe probe = alloc_probe.load(std::memory_order_acquire);
    return probe && probe(size, alloc_probe_context.load(std::memory_order_relaxed));
}

// From the heap, without asking the probe; null (message printed) on failure.
void* heap_alloc(size_t size, size_t alignment) {
    void* p = nullptr;
    int rc = 0;
    if (alignment == 1) {
        p = std::malloc(size);
    } else {
        if (alignment == 2 || alignment == 4) alignment = 8;
        rc = posix_memalign(&p, alignment, size);
    }
    return rc != 0 || p == nullptr ? report_failure(size) : p;
}

}  // namespace

namespace {

// Large freed blocks kept for the next request of about their size (see aligned_keep_freed),
// ordered by size. Blocks come back at most a quarter larger than asked; the store is bounded in
// bytes. An engine frees over a thousand such blocks: a store of a few hundred sent a quarter of
// the requests of the tests' engines to fresh pages.
constexpr size_t kKeepThreshold = size_t(64) << 10;
constexpr size_t kKeptBytesMax = size_t(1) << 30;
std::atomic<bool> keep_freed{false};
std::mutex kept_mutex;
size_t kept_bytes = 0;
// Usable bytes -> block. Never destroyed: blocks are freed during the process's exit too.
std::multimap<size_t, void*>& kept_store() {
    static auto* store = new std::multimap<size_t, void*>;
    return *store;
}

void* take_kept(size_t size) {
    std::lock_guard<std::mutex> lock(kept_mutex);
    std::multimap<size_t, void*>& kept = kept_store();
    const auto it = kept.lower_bound(size);
    if (it == kept.end() || it->first - size > size / 4) return nullptr;
    void* p = it->second;
    kept_bytes -= it->first;
    kept.erase(it);
    // Only the bytes asked for are readable: an overrun into the rest is still reported.
    ORLAVEX_UNPOISON(p, size);
    return p;
}

bool keep_block(void* p) {
    const size_t bytes = malloc_usable_size(p);
    if (bytes < kKeepThreshold || reinterpret_cast<uintptr_t>(p) % 64 != 0) return false;
    std::lock_guard<std::mutex> lock(kept_mutex);
    if (kept_bytes + bytes > kKeptBytesMax) return false;
    kept_store().emplace(bytes, p);
    kept_bytes += bytes;
    // Poisoned, and left as they are: the leak checker takes no pointer from poisoned memory, so
    // the stale ones in them hide no leak (clearing them cost a fifth of the address-checked
    // engine tests).
    ORLAVEX_POISON(p, bytes);
    return true;
}

}  // namespace

bool aligned_keep_freed(bool on) {
    const bool was = keep_freed.exchange(on, std::memory_order_relaxed);
    if (on) return was;
    std::lock_guard<std::mutex> lock(kept_mutex);
    std::multimap<size_t, void*>& kept = kept_store();
    for (const auto& [bytes, block] : kept) {
        ORLAVEX_UNPOISON(block, bytes);
        std::free(block);
    }
    kept.clear();
    kept_bytes = 0;
    return was;
}

void* aligned_alloc_or_report_large(size_t size, size_t alignment) {
    if (probe_refuses(size)) return report_failure(size);
    if (size >= kKeepThreshold && alignment <= 64 && keep_freed.load(std::memory_order_relaxed))
        if (void* p = take_kept(size)) return p;
    return heap_alloc(size, alignment);
}

void* aligned_alloc_or_report(int32_t size, int32_t alignment) {
    if (size < 0 || alignment <= 0) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", size);
        return nullptr;
    }
    return aligned_alloc_or_report_large(static_cast<size_t>(size), static_cast<size_t>(alignment));
}


namespace {

// Mappings of aligned_alloc_zeroed, found again by address when freed. Open addressing with
// linear probing over a fixed table: allocation and freeing are lock-free, and a full table only
// sends further requests to the heap. Keys: 0 empty, 1 a freed slot, else the mapping's address.
constexpr size_t kZeroedThreshold = size_t(64) << 10;
constexpr size_t kMapSlots = 8192;
constexpr uintptr_t kEmpty = 0, kFreed = 1;
std::atomic<uintptr_t> map_keys[kMapSlots];
std::atomic<size_t> map_sizes[kMapSlots];
std::atomic<size_t> mapped_bytes{0};
std::atomic<bool> populate_mappings{false};

size_t map_slot(uintptr_t key) { return size_t(((key >> 12) * 0x9E3779B97F4A7C15ull) >> 51); }  // 13 bits

bool remember_mapping(uintptr_t key, size_t bytes) {
    for (size_t i = 0, s = map_slot(key); i < kMapSlots; ++i, s = (s + 1) % kMapSlots) {
        uintptr_t k = map_keys[s].load(std::memory_order_relaxed);
        if ((k == kEmpty || k == kFreed) &&
            map_keys[s].compare_exchange_strong(k, key, std::memory_order_acq_rel)) {
            map_sizes[s].store(bytes, std::memory_order_release);
            return true;
        }
    }
    return false;
}

// Size of the mapping at key, its slot released; 0 when key is no mapping of ours.
size_t forget_mapping(uintptr_t key) {
    for (size_t i = 0, s = map_slot(key); i < kMapSlots; ++i, s = (s + 1) % kMapSlots) {
        const uintptr_t k = map_keys[s].load(std::memory_order_acquire);
        if (k == kEmpty) return 0;
        if (k == key) {
            const size_t bytes = map_sizes[s].load(std::memory_order_acquire);
            map_keys[s].store(kFreed, std::memory_order_release);
            return bytes;
        }
    }
    return 0;
}

}  // namespace

void* aligned_alloc_zeroed(size_t size, size_t alignment) {
    const size_t page = 4096;
    if (size >= kZeroedThreshold && alignment <= page) {
        if (probe_refuses(size)) return report_failure(size);
        const size_t bytes = (size + page - 1) / page * page;
        const int populate = populate_mappings.load(std::memory_order_relaxed) ? MAP_POPULATE : 0;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
        if (p == MAP_FAILED) return report_failure(size);
        if (remember_mapping(reinterpret_cast<uintptr_t>(p), bytes)) {
            mapped_bytes.fetch_add(bytes, std::memory_order_relaxed);
            return p;
        }
        munmap(p, bytes);  // table full: the heap serves it (the probe has been asked already)
        void* q = heap_alloc(size, alignment);
        return q ? std::memset(q, 0, size) : nullptr;
    }
    void* p = aligned_alloc_or_report_large(size, alignment);
    return p ? std::memset(p, 0, size) : nullptr;
}

void aligned_zeroed_populate(bool on) { populate_mappings.store(on, std::memory_order_relaxed); }

size_t aligned_zeroed_bytes_mapped() { return mapped_bytes.load(std::memory_order_relaxed); }

void aligned_free(void* p) noexcept {
    const auto key = reinterpret_cast<uintptr_t>(p);
    // Mappings start on a page; other blocks are looked up only when they happen to as well.
    if (key != 0 && key % 4096 == 0) {
        if (const size_t bytes = forget_mapping(key)) {
            munmap(p, bytes);
            mapped_bytes.fetch_sub(bytes, std::memory_order_relaxed);
            return;
        }
    }
    if (p && keep_freed.load(std::memory_order_relaxed) && keep_block(p)) return;
    std::free(p);
}
