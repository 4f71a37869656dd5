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

void aligned_free(void* p) noexcept;

// Test hook: when set, asked before every allocation above; true makes that allocation fail as
// if memory were short (the message is printed and null returned). Null in the program.
using AlignedAllocProbe = bool (*)(size_t size, void* context);
void set_aligned_alloc_probe(AlignedAllocProbe probe, void* context);

template <class T>
void AlignedNew<T>::operator delete(void* p) noexcept { aligned_free(p); }
template <class T>
void AlignedNew<T>::operator delete[](void* p) noexcept { aligned_free(p); }
