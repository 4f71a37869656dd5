#pragma once
// Bit-for-bit comparison of float rows for tests that hold a rewritten loop to the form it
// replaced. A NaN's sign and payload depend on which operand of a two-NaN operation the compiler
// puts first, which it may swap in commutative operations: NaN is compared as NaN.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace testbits {

inline uint32_t Bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline bool Same(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// The first of count floats of a and b that are not the same, or -1.
inline int FirstDifference(const float* a, const float* b, int count) {
    for (int i = 0; i < count; ++i)
        if (!Same(a[i], b[i])) return i;
    return -1;
}

}  // namespace testbits
