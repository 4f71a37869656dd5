// The two-channel engine's high-band re-synthesis of one channel: the signal clipped (or limited
// when the channel runs as a limiter) in rounds of falling level, each round's spectrum brought
// back towards the reference spectrum above the round's crossover.
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

float Clip2Ch::ResynthesisWeight(int j, int rounds, int method) {
    if (method == 0) return 0.0f;
    return 1.0f - float(j) / (rounds == 3 ? 3.0f : 4.0f);
}

void Clip2Ch::Resynthesize(float* y, float* R, Clip1Ch* engine, void* work, bool reduced) {
    RecordStep(7, engine == channel_blocks[1] ? 1 : 0, reduced ? 0.95f : 1.0f);
    const float* T = clip_thresholds ? clip_thresholds : bound_curve;
    if (!y || !R || !engine || !T || order < 1 || order > kFftMaxOrder || !fft_specs[order - 1]) return;
    const FftSpec* plan = fft_specs[order - 1];
    const int N = engine->frame_length;
    fft_forward(plan, y, R, work);
    const int rounds = quality_mode > 2 ? 3 : 5;
    for (int j = 0; j < rounds; ++j) {
        const float c = ResynthesisWeight(j, rounds, gap_method);
        const float l = (c * gap_hf_priority + 1.0f) * highs_clip_level * (reduced ? 0.95f : 1.0f) * 32768.0f;
        if (engine->run_as_limiter && engine->limiter_stage)
            engine->Limit(y, T, 1, l);
        else
            clip_two_sided_select(1, N, y, T, l, engine->clip_upper_scale, engine->clip_lower_scale);
        fft_forward_inplace(plan, y, work);
        const float f1 = gap_freq_span * c + gap_freq_base + gap_freq_offset;
        const float f2 = gap_upper_span * c + gap_freq_offset + gap_upper_base;
        engine->UpdateSimple(gap_method == 3, R, y, f1, f2);
        fft_inverse_inplace(plan, y, work);
    }
}
