#pragma once
// The stereo band post-process: limits a processed two-channel signal, bin by bin, to a smoothed
// envelope of an unprocessed copy, in sine-windowed sub-frames of the StereoBoost2's own size
// with half overlap, and blends the result with the processed signal at the frame's two ends.
#include <cstdint>

class StereoBoost2;
struct ScratchRecord;
struct ScratchPool;

// processed and original: left channel, right channel 4224 floats later; processed is replaced.
// order: the frame's FFT order (2^order samples per channel); returns at once below the
// StereoBoost2's own order (8) or above 12. fadeIn, fadeOut: blend lengths in tenths of a sample
// (below 10: none; at most 128 samples). peak: the two channels combine by their larger level
// instead of their summed power. io is not used. Uses three scratch buffers of pool; without
// them the signal is left as it is.
// StereoBoost2 fields: boost = the limit runs, mode = envelope hold, windowsPending = the sine
// windows are (re)built first, windows[j] = sine window of 2^j samples, bandState = envelope.
void stereo_band_process(StereoBoost2* state, const ScratchRecord* work, float* io, ScratchPool* pool,
                         float* processed, const float* original, int order, int fadeIn, int fadeOut, int peak);

// One sub-frame's limit: reference and target are two channels' packed bins (4224 floats apart,
// S/2 complex bins each, S the block's FFT size); every target bin pair is scaled so that its
// level stays at or below the headroom times the reference's smoothed envelope.
void spectral_envelope_limit(StereoBoost2* state, const float* reference, float* target, int peak);
