#pragma once
// Rounding of the per-block entry's integer output formats.
namespace sample_format {

// Adds 0.49999997 with the sign of x and truncates toward zero.
inline int round_half_away(float x) { return static_cast<int>(x + (x < 0.0f ? -0.49999997f : 0.49999997f)); }

}  // namespace sample_format
