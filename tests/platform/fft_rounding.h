#pragma once
// Rounding error bounds of the single-precision transforms, from their length.
//
// Each of the about log2(n) passes of a transform of n points (FFTW's codelets, whichever the
// planner picks, and the split or join pass of the half-length form) rounds a butterfly's twiddle,
// its product and its sum: norm-wise at most about 7 u of the level that the pass carries (u the
// float unit roundoff; 6.7 u for a radix-2 pass with twiddles rounded to float), and the passes
// keep the level. So the error grows at worst as 7 u log2(n) times the rms of the result. Rounding
// errors add like random ones (their rms grows only as sqrt(log2 n)), which leaves the largest of
// the n outputs below that worst-case rms. A radix-r pass of another length counts as log2(r)
// radix-2 passes, so log2(n) holds there too.
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace fft_rounding {

constexpr double kU = 0x1p-24;
constexpr double kPassError = 7.0;

// Passes of one transform of n points.
inline double passes(std::size_t n) { return std::max(1.0, std::log2(double(n))); }

// Largest error allowed in any output of `passes` passes whose outputs have the rms `level`.
inline double bound(double passes, double level) { return kPassError * kU * passes * level; }

}  // namespace fft_rounding
