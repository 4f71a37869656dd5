/*
 * Fills a frame half by half; window is read only for a flagged half.
 */
#include "dsp/kernels/window_frame.h"

void window_frame(float* frame, const float* src, bool first_half, bool second_half, const float* window) {
    for (int k = 0; k < 128; ++k) frame[k] = first_half ? src[k] * window[k] : src[k];
    for (int k = 128; k < 256; ++k) frame[k] = second_half ? src[k] * window[k] : src[k];
}
