// The two-channel engine's low-band clipping: the low band of a frame pair split off, clipped
// against the composite (or each channel's limit) in passes of growing strictness, bin-limited
// and added back.
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

void Clip2Ch::ClipLowBand(float* const P[2], float* const Q[2], int K, bool taper, float f_low, float f_high,
                          float level) {
    Clip1Ch* ch[2] = {channel_blocks[0], channel_blocks[1]};
    const int N = frame_n;
    if (!ch[0] || !ch[1] || !P || !Q || !P[0] || !P[1] || !Q[0] || !Q[1] || N < 4 || order < 1 ||
        order > kFftMaxOrder || !fft_specs[order - 1])
        return;
    RecordStep(5, K, level);
    const FftSpec* plan = fft_specs[order - 1];
    const float* T = clip_thresholds ? clip_thresholds : bound_curve;
    const float* Ts = clip_thresholds_split ? clip_thresholds_split : T;
    // 1. The low band into Q.
    for (int c = 0; c < 2; ++c) {
        if (taper) {
            ch[c]->LowPassTaper(P[c], Q[c], f_low, f_high);
        } else {
            fft_forward(plan, P[c], Q[c], nullptr);
            ch[c]->CurveA(Q[c], 0.0f, 0.0f, f_low, f_high);
            fft_inverse_inplace(plan, Q[c], nullptr);
        }
        for (int i = 0; i < N; ++i) P[c][i] -= Q[c][i];
    }
    // 2. The passes, each followed by the band records' limit.
    const float x = level * 32768.0f;
    const float* bounds[2] = {bin_bounds[0], bin_bounds[1]};
    const float* refs[2] = {bin_references[0], bin_references[1]};
    for (int j = 0; j < K; ++j) {
        const float f = K < 2 ? float(j) : float(j) / float(K - 1);
        const float g = LowBandPassWeight(j, K);
        if (bass_share_active) {
            for (int c = 0; c < 2; ++c) ch[c]->Limit2(Q[c], T, j + 1, false, x, (1.0f - g) * x, f);
        } else {
            SubmitTransformShaped(Q, T, Ts, j + 1, false, x, f, g);
        }
        LimitBothChannels(Q, bounds, refs, N, !dc_flag);
    }
    // 3. A last transform (or the channels' limits), then the band goes back.
    const float* pair_bounds[2] = {T, T};
    SubmitTransform(Q, pair_bounds, const_cast<float*>(Ts), bass_share_active != 0, x);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < N; ++i) P[c][i] += Q[c][i];
}
