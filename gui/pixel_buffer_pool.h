#pragma once
// The process-wide store of the display renderers' pixel and coverage buffers (32-bit cells).
// It keeps every buffer it ever allocated and lends them out by index: a borrower holds an entry
// by its index (-1 = none) and the memory Acquire returned, gives it back with Release when its
// display is hidden, and takes one again (usually the same) when it is shown or resized. A free
// entry of sufficient size is always reused before anything is allocated; nothing shrinks before
// exit.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class PixelBufferPool {
public:
    struct Entry {
        uint32_t* memory = nullptr;  // null while capacity is 0
        uint64_t capacity = 0;       // cells
        bool inUse = false;
    };
    using Allocator = void* (*)(size_t bytes);

    // The process's pool, created on first use; freed at process exit.
    static PixelBufferPool& Instance();

    // A pool of its own (the process uses Instance); allocate stands in for malloc, which the
    // memory is always freed with.
    explicit PixelBufferPool(Allocator allocate = nullptr);
    ~PixelBufferPool();
    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;

    // Lends the free entry of smallest sufficient capacity (the first of equals), else grows the
    // borrower's previous entry or the first free one, else a new entry; index becomes the
    // entry's. Returns its memory with the first n cells cleared. When the memory for n cells
    // cannot be obtained the borrower holds nothing (index -1) and the result is null: the
    // borrower draws nothing. For n = 0 the result may be null while index is held.
    uint32_t* Acquire(int32_t& index, uint64_t n);
    // Gives the entry back (its memory stays for reuse) and sets index to -1; a negative index
    // does nothing.
    void Release(int32_t& index);
    // Frees every entry's memory and every entry.
    void FreeAll();

    // For tests and diagnostics.
    size_t EntryCount() const;
    Entry EntryAt(size_t i) const;
    uint64_t Allocations() const;  // memory blocks obtained so far

private:
    mutable std::recursive_mutex mutex;
    std::vector<Entry*> entries;
    Allocator allocate;
    uint64_t allocations = 0;
};
