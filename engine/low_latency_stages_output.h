#pragma once
// The output passes of the low-latency chain: the sanitising pass that keeps non-finite and
// absurd samples away from the sound card.
#include <cstdint>

// Every channel of the frame (channel c at stride x c, in the order of the direction byte,
// which is then flipped): x := max(x, -3.9e27) when -4e27 < x < 4e27, else 0 (NaN becomes 0).
// Four samples at a time with compare-and-mask; the scalar tail gives the same results.
void low_latency_sanitize(float* buffers, int stride, int channels, int frame, uint8_t& direction);
