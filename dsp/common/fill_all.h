#pragma once
// Sets every element of a run, or of a fixed-size array of any rank, to one value (the blocks'
// reset tables, the rings' empty entries). The elements are filled as bytes: cleared at once for
// a value of zero bytes, else the first element copied onto the rest in doubling runs. That is as
// fast as a loop here, and one range access instead of one per element for the instrumentation
// of the checked builds.
#include <cstddef>
#include <cstring>
#include <type_traits>

template <class E, class V>
void fill_run(E* p, size_t count, const V& v) {
    static_assert(std::is_trivially_copyable_v<E>);
    if (count == 0) return;
    const E value = static_cast<E>(v);
    unsigned char bytes[sizeof(E)];
    std::memcpy(bytes, &value, sizeof(E));
    bool zero = true;
    for (unsigned char b : bytes) zero = zero && b == 0;
    auto* base = reinterpret_cast<unsigned char*>(p);
    const size_t total = count * sizeof(E);
    if (zero) {
        std::memset(base, 0, total);
        return;
    }
    std::memcpy(base, bytes, sizeof(E));
    for (size_t done = sizeof(E); done < total;) {
        const size_t n = done < total - done ? done : total - done;
        std::memcpy(base + done, base, n);
        done += n;
    }
}

template <class T, size_t N, class V>
void fill_all(T (&a)[N], const V& v) {
    using E = std::remove_all_extents_t<T>;
    if constexpr (std::is_trivially_copyable_v<E>) {
        fill_run(reinterpret_cast<E*>(&a), sizeof(a) / sizeof(E), v);
    } else {
        for (auto& x : a) {
            if constexpr (std::is_array_v<T>)
                fill_all(x, v);
            else
                x = static_cast<T>(v);
        }
    }
}
