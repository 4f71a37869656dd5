#pragma once
// 64-byte aligned allocation of blocks and large objects.
#include <cstddef>
#include <cstdint>
#include <new>

// Allocates size bytes aligned to alignment (1: plain malloc; 2 and 4 are raised to 8).
// On failure prints "Memory allocation of size %d failed.\n" and returns null. Free with free().
void* aligned_alloc_or_report(int32_t size, int32_t alignment);
// The same for sizes beyond 2 GiB; the message prints the size as the 32-bit form does.
void* aligned_alloc_or_report_large(size_t size, size_t alignment);

// Base that gives a class 64-byte aligned allocation through aligned_alloc_or_report.
// A failed allocation prints the message and yields null (new does not throw).
template <class T>
struct AlignedNew {
    static void* operator new(size_t size) noexcept { return aligned_alloc_or_report_large(size, 64); }
    static void* operator new[](size_t size) noexcept { return aligned_alloc_or_report_large(size, 64); }
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
};

// Zero-filled allocation for large buffers, freed with aligned_free(). From 64 KiB up the memory is
// mapped afresh from the system: its pages read as zero and cost nothing until first written, so
// building a block does not fault in (and wipe) rings and histories it may never fill. Smaller
// sizes are allocated and cleared as usual. Alignment up to a page; the failure message and the
// test probe are those of aligned_alloc_or_report_large.
void* aligned_alloc_zeroed(size_t size, size_t alignment);
// The program asks for its zeroed mappings resident from the start (populated when mapped), so
// that no audio thread takes a page fault on a buffer's first write, and the resident size is
// settled once the engine is built. Off by default: tests build many engines and use little of
// each.
void aligned_zeroed_populate(bool on);
// Bytes of aligned_alloc_zeroed's mappings not yet freed: leak checks add it to the heap's count
// (the mappings are outside the allocator's and the leak checker's sight).
size_t aligned_zeroed_bytes_mapped();

// Test builds under the sanitizers: freed blocks of 64 KiB and more are kept (unreadable to the
// address checker while kept) and handed out again for requests of about their size, so that a
// test building engine after engine does not fault in and clear fresh pages and their shadow
// every time. Off in the program; turning it off frees what is kept. Returns the previous state.
bool aligned_keep_freed(bool on);

// Frees what the functions above return (null is a no-op).
void aligned_free(void* p) noexcept;

// Test hook: when set, asked before every allocation above; true makes that allocation fail as
// if memory were short (the message is printed and null returned). Null in the program.
using AlignedAllocProbe = bool (*)(size_t size, void* context);
void set_aligned_alloc_probe(AlignedAllocProbe probe, void* context);

template <class T>
void AlignedNew<T>::operator delete(void* p) noexcept { aligned_free(p); }
template <class T>
void AlignedNew<T>::operator delete[](void* p) noexcept { aligned_free(p); }
