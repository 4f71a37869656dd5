#include "dsp/fmhiss/fm_hiss.h"

#include <cmath>
#include <cstring>

FmHiss::FmHiss() {
    overlap_shift = 0;
    AllocateStreamBuffers(kStreamOrder);
    const int N = 1 << kStreamOrder;
    // Overlap store N + 8 floats (N/2 pairs), windowed frame 2N + 8, overlap-add tail 2N + 8.
    const size_t floats = size_t(N + 8) + 2 * size_t(2 * N + 8);
    own_ = static_cast<float*>(aligned_alloc_or_report_large(floats * sizeof(float), 64));
    if (own_) {
        std::memset(own_, 0, floats * sizeof(float));
        overlapStore = own_;
        frameWork = own_ + (N + 8);
        overlapTail = frameWork + (2 * N + 8);
    }
    fft_order = 0;
    SetFftOrder(kStreamOrder);
}

FmHiss::~FmHiss() { aligned_free(own_); }

void FmHiss::SetFftOrder(int order) {
    if (order == fft_order) return;
    Audio::SetFftOrder(order);
    const int N = fft_size;
    const int n = N / 2;
    overlap = n;
    latency = 2 * N;
    frame_length = 2 * (N - n);
    ring_length = frame_length + 2;
    pass_offset = 0;
    frame_fill = 0;
    ring_write = 0;
    ring_read = ring_length - 1;
    ring_step = 0;
    if (crossfade_window && order <= kStreamOrder) {
        // Zero over the edge fades at the start, one over those at the end, a raised cosine
        // between: the window and its complement add to one, and the edge fades of the frame
        // output step only touch samples that the window has already silenced.
        const int G = int(float(n) * (short_fade ? 0.25f : 0.085f));
        const int ramp = n - 2 * G;
        for (int k = 0; k < n; ++k) {
            if (k < G) {
                crossfade_window[k] = 0.0f;
            } else if (k >= n - G) {
                crossfade_window[k] = 1.0f;
            } else {
                crossfade_window[k] =
                    float(0.5 * (1.0 - std::cos(3.14159265358979323846 * (k - G + 0.5) / double(ramp))));
            }
        }
    }
}

float FmHiss::Analyse(float* spectrum) {
    (void)spectrum;
    return 1.0f;
}

void FmHiss::ProcessFrame() {
    const int N = fft_size;
    const int n = overlap;  // N / 2: n stored pairs, then n new pairs of frame_in
    if (!spectrumBuffer || !frame_in || !own_ || !crossfade_window || fft_order > kStreamOrder || 2 * n != N) return;
    double sum[2] = {0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        sum[0] += double(overlapStore[2 * k]) + double(frame_in[2 * k]);
        sum[1] += double(overlapStore[2 * k + 1]) + double(frame_in[2 * k + 1]);
    }
    mean_left = float(sum[0] / N);
    mean_right = float(sum[1] / N);
    float* w = frameWork;
    for (int k = 0; k < n; ++k) {
        const float g = crossfade_window[k];
        w[2 * k] = (overlapStore[2 * k] - mean_left) * g;
        w[2 * k + 1] = (overlapStore[2 * k + 1] - mean_right) * g;
        w[2 * (n + k)] = (frame_in[2 * k] - mean_left) * (1.0f - g);
        w[2 * (n + k) + 1] = (frame_in[2 * k + 1] - mean_right) * (1.0f - g);
        overlapStore[2 * k] = frame_in[2 * k];
        overlapStore[2 * k + 1] = frame_in[2 * k + 1];
    }
    ForwardFftStereo(spectrumBuffer, fft_order, w);
    Analyse(spectrumBuffer);
    CrossfadeToRing(spectrumBuffer, overlapTail, 0);
}
