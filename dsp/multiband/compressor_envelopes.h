#pragma once
// The gain kernels' envelope rows, for one channel or both channels of a block in one call (the
// rows of channel q at level[q], ahead[q], peak[q]).

namespace compressor_envelopes {

// Backward over the level row from E = 0: E loses d of its lead over a lower level and rises to
// a higher one at once, E into ahead, peak = max(level, peak); then forward from the backward
// pass's last E the same way, peak = max(peak, E).
void Envelopes(int channels, const float* const* level, float* const* ahead, float* const* peak, int n, float d);

}  // namespace compressor_envelopes
