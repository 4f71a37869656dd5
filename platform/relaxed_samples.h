#pragma once
// Sample and flag arrays that a real-time writer and its reader share without a lock, the extent
// of what is written published through atomic positions. When one side falls a whole ring behind
// (an overloaded machine) or reads ahead of the other, both touch the same elements: every element
// is therefore read and written as a relaxed atomic (a plain move on x86), so such a meeting costs
// audio but never gives a torn value or undefined behaviour.
#include <atomic>
#include <cstddef>

template <class T>
inline void relaxed_put(T* a, size_t i, T v) {
    std::atomic_ref<T>(a[i]).store(v, std::memory_order_relaxed);
}

template <class T>
inline T relaxed_get(const T* a, size_t i) {
    return std::atomic_ref<T>(const_cast<T&>(a[i])).load(std::memory_order_relaxed);
}

template <class T>
inline void relaxed_fill(T* a, size_t n, T v) {
    for (size_t i = 0; i < n; ++i) relaxed_put(a, i, v);
}

// Copies n shared elements into memory of the caller's own.
template <class T>
inline void relaxed_copy_out(T* dst, const T* src, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = relaxed_get(src, i);
}
