/*
 * Lends buffers by index under one mutex, choosing the free one that fits most tightly and
 * allocating only when none is large enough. Entries are never erased singly, so an index stays
 * valid until FreeAll, and inUse keeps a lent buffer from other borrowers once the lock is gone. A
 * borrower passes the same index variable to Acquire and Release, as both rewrite it.
 */
#include "gui/pixel_buffer_pool.h"

#include <cstdlib>
#include <cstring>
#include <limits>

PixelBufferPool& PixelBufferPool::Instance() {
    // Its destructor is the exit handler: it runs after every window and renderer is gone, as
    // the program creates the pool before its application object.
    static PixelBufferPool pool;
    return pool;
}

PixelBufferPool::PixelBufferPool(Allocator allocate_) : allocate(allocate_ ? allocate_ : &std::malloc) {}

PixelBufferPool::~PixelBufferPool() { FreeAll(); }

uint32_t* PixelBufferPool::Acquire(int32_t& index, uint64_t n) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Marked free first, so that the search can choose it again; its contents are not carried
    // over.
    if (index >= 0 && static_cast<size_t>(index) < entries.size()) entries[index]->inUse = false;
    // An index past the end, such as one kept across FreeAll, counts as holding nothing.
    if (index >= static_cast<int32_t>(entries.size())) index = -1;
    // The previously held entry (if any) is the fallback unless a sufficient one turns up.
    int32_t chosen = index;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = *entries[i];
        if (e.inUse) continue;
        // With free capacities 100, 400 and 200 and n = 150, entry 1 is chosen first, then the
        // tighter entry 2.
        if (e.capacity >= n && e.capacity < best) {
            chosen = static_cast<int32_t>(i);
            best = e.capacity;
        } else if (chosen < 0) {
            chosen = static_cast<int32_t>(i);
        }
    }
    if (chosen < 0) {
        entries.push_back(new Entry{});
        chosen = static_cast<int32_t>(entries.size() - 1);
    }
    Entry& e = *entries[chosen];
    e.inUse = true;
    index = chosen;
    if (n > e.capacity) {
        std::free(e.memory);
        e.memory = nullptr;
        e.capacity = 0;
        // The division keeps n * 4 from wrapping to a small size. On failure the entry remains,
        // empty and free, for a later call.
        void* memory = n <= std::numeric_limits<size_t>::max() / sizeof(uint32_t) ? allocate(n * sizeof(uint32_t))
                                                                                   : nullptr;
        if (!memory) {
            e.inUse = false;
            index = -1;
            return nullptr;
        }
        ++allocations;
        e.memory = static_cast<uint32_t*>(memory);
        e.capacity = n;
    }
    // Cells beyond n keep old contents. For n = 0 the memory may be null, so memset is skipped.
    if (n > 0) std::memset(e.memory, 0, n * sizeof(uint32_t));
    return e.memory;
}

void PixelBufferPool::Release(int32_t& index) {
    if (index < 0) return;
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (static_cast<size_t>(index) < entries.size()) entries[index]->inUse = false;
    index = -1;
}

void PixelBufferPool::FreeAll() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Frees lent buffers too, whatever inUse says, so borrowers must be finished by now.
    for (Entry* e : entries) {
        std::free(e->memory);
        delete e;
    }
    entries.clear();
    entries.shrink_to_fit();
}

size_t PixelBufferPool::EntryCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return entries.size();
}

PixelBufferPool::Entry PixelBufferPool::EntryAt(size_t i) const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return *entries.at(i);
}

uint64_t PixelBufferPool::Allocations() const {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return allocations;
}
