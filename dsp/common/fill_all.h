#pragma once
// Sets every element of a fixed-size array, of any rank, to one value (the blocks' reset tables).
#include <cstddef>
#include <type_traits>

template <class T, size_t N, class V>
void fill_all(T (&a)[N], const V& v) {
    for (auto& x : a) {
        if constexpr (std::is_array_v<T>)
            fill_all(x, v);
        else
            x = static_cast<T>(v);
    }
}
