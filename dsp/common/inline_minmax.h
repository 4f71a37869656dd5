#pragma once
// std::fmax and std::fmin as inline comparisons. The library functions are calls that the
// compiler does not inline (it must keep their handling of a NaN operand), and the clipper's
// per-sample and per-bin loops make millions of them per frame. These give the same result for
// every input but a signalling NaN: a NaN operand yields the other operand, and of two equal
// operands (signed zeros included) the second is returned, as the processor's max/min
// instructions behind the library functions do.

inline float fmax_inline(float a, float b) { return (a > b || b != b) ? a : b; }
inline float fmin_inline(float a, float b) { return (a < b || b != b) ? a : b; }
inline double fmax_inline(double a, double b) { return (a > b || b != b) ? a : b; }
inline double fmin_inline(double a, double b) { return (a < b || b != b) ? a : b; }
