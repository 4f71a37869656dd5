#include "dsp/stereo/stereo_band_process.h"

#include "dsp/stereo/stereo_boost2.h"

void stereo_band_process(StereoBoost2* state, const ScratchRecord*, float*, ScratchPool*, float*, const float*,
                         int order, int, int, int) {
    if (!state || order < state->fft_order) return;
}
