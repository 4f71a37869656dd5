#pragma once
// The stereo band post-process: compares a processed two-channel signal with a copy of the
// unprocessed one in frames of the StereoBoost2's size and writes a corrected signal into the
// processed buffer.
//
// Not built yet: it returns at once (as it does for every FFT order below the StereoBoost2's own
// order, 8), leaving the processed signal as it is.
#include <cstdint>

class StereoBoost2;
struct ScratchRecord;
struct ScratchPool;

// processed and original: left channel, right channel 4224 floats later. original must not be
// null (a caller without a copy skips the call).
void stereo_band_process(StereoBoost2* state, const ScratchRecord* work, float* io, ScratchPool* pool,
                         float* processed, const float* original, int order, int overlap, int after, int flag);
