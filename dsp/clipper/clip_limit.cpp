// Clip and limit operations of the channel engine: the look-ahead limiter and the dispatch of the
// clip primitives by the channel's state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/inline_minmax.h"
#include "platform/cpu.h"

namespace {

// A carried value that is not a number or lies at or beyond +-4e27 counts as `fallback`.
inline float carried(float v, float fallback) {
    // A value that is not a number fails both comparisons, so it needs a test of its own.
    if (std::isnan(v) || v >= 4e27f || v <= -4e27f) return fallback;
    return v;
}

inline float clamp01(float v) { return fmin_inline(fmax_inline(v, 0.0f), 1.0f); }

void build_power_table(float* table, float c) {
    // Entry j holds c to the power j / 256: for c = 0.01, entry 128 is 0.1. The table needs 257
    // floats.
    for (int j = 0; j < 256; ++j) table[j] = std::pow(c, static_cast<float>(j) / 256.0f);
    table[256] = c;
}

inline int table_index(float w) { return std::clamp(static_cast<int>(std::floor(256.0f * w)), 0, 256); }

}  // namespace

// Works in place on k N entries of v, each threshold in t serving k of them. A backward pass finds
// the gain that falls ahead of a peak; a forward pass adds the release and applies it. It writes
// v[k N], so v needs one float more than the frame.
void Clip1Ch::Limit(float* v, const float* t, int k, float x) {
    const int N = frame_length;
    if (k != 2 && k != 4) k = 1;
    const int s = k == 2 ? 1 : (k == 4 ? 2 : 0);
    const int n = k * N;
    v[n] = 0.0f;
    const float xs = x != 0.0f ? x : 1e-30f;

    // Excess over the level, in units of x.
    for (int i = 0; i < n; ++i) {
        const float T = x * t[i >> s];
        const float c = fmax_inline(-T, fmin_inline(v[i], T));
        limit_excess[i] = (v[i] - c) / xs;
    }

    // Bass measure: signed excess over the threshold sum of a centred window of 2h - 1 entries.
    const float rate = std::max(sample_rate, 1.0f);
    // h is a quarter period of limit_bass_hz in entries: 100 Hz at 48 kHz and k = 1 gives 120.
    // Excess of changing sign cancels inside the window, so slow overshoot weighs most.
    const double hd = std::floor(k * rate / (4.0 * std::max(limit_bass_hz, 1.0f)) + 0.5);
    const int h = static_cast<int>(std::clamp(hd, 1.0, static_cast<double>(n)));
    double esum = 0.0, tsum = 0.0;
    for (int j = 0; j < std::min(h, n); ++j) {
        esum += limit_excess[j];
        tsum += t[j >> s];
    }
    for (int i = 0; i < n; ++i) {
        limit_bass[i] = static_cast<float>(4.0 * std::fabs(esum) / std::max(tsum, 1e-8));
        // The window of entry i is i - h + 1 .. i + h - 1, cut at the frame ends; this pair moves
        // it on to entry i + 1.
        const int add = i + h, drop = i - h + 1;
        if (add < n) {
            esum += limit_excess[add];
            tsum += t[add >> s];
        }
        if (drop >= 0) {
            esum -= limit_excess[drop];
            tsum -= t[drop >> s];
        }
    }

    const float c = k * rate;
    const float a = 1.0f / std::max(0.001f * limit_attack_ms * c, 1.0f);
    const float r = 1.0f / std::max(0.001f * limit_release_ms * c, 1.0f);
    // Fall of the bass state per entry, from 1 to 0 in limit_bass_fadeout_ms. a and r are
    // reciprocal times in entries too: 2 ms at 48 kHz gives 1/96.
    const float f = 1000.0f / (std::max(limit_bass_fadeout_ms, 0.001f) * c);
    if (limit_legacy) {
        if (a != limit_attack_table_key || force_rebuild) {
            build_power_table(limit_attack_table, a);
            limit_attack_table_key = a;
        }
        if (r != limit_release_table_key || force_rebuild) {
            build_power_table(limit_release_table, r);
            limit_release_table_key = r;
        }
    }

    // Backward pass: the gain each entry needs, with the attack looking ahead.
    float u = 1.0f;
    for (int i = n - 1; i >= 0; --i) {
        const float th = t[i >> s];
        const float w = clamp01(limit_bass[i] * limit_bass_sensitivity + limit_min_relative_time);
        const float need = fmin_inline(x * th / fmax_inline(std::fabs(v[i]), 0.001f), 1.0f);
        // The step shrinks as the bass measure grows: from 1 to a with the table, from 1000 a to a
        // without.
        const float step = limit_legacy ? limit_attack_table[table_index(w)] : a / fmax_inline(w, 0.001f);
        // Going backwards the gain may rise only by the step over th squared, which is a gradual
        // fall towards the peak in playing order. With x = 1 and th = 1, v = 2 needs 0.5, so the
        // entry before gets at most 0.5 plus its step.
        limit_scratch[i] = fmin_inline(step / (th * th) + u, need);
        u = fmax_inline(0.25f, limit_scratch[i]);
    }

    // Carried state of this call's slot.
    const int q = std::clamp(limit_call_index, 0, 63);
    const float w0 = clamp01(limit_bass[0] * limit_bass_sensitivity + limit_min_relative_time);
    float b = fmax_inline(w0, carried(limit_bass_state[q], 0.0f));
    float R = limit_legacy ? 1.0f : carried(limit_ramp_state[q], 1.0f);

    // Entry 0 takes its seeded gain too, so that it is held to its level like every other entry.
    v[0] *= fmin_inline(fmin_inline(limit_scratch[0], 1.0f), R);

    // The entry at which the next frame's first new sample lies (the hop, or the overlap when the
    // frames overlap by more than half), kept inside the frame.
    int d = n / 2;
    if (frame_info && frame_info->frameSize > 0) {
        const int hop = frame_info->frameSize - frame_info->overlap;
        d = std::max(hop, frame_info->overlap) * k;
    }
    // Inside 1 .. n - 1 the loop below is sure to meet d and store the state; the clamp needs n >=
    // 2.
    d = std::clamp(d, 1, n - 1);

    // u still holds the look-ahead gain of entry 0, and the release of entry 1 starts from it.
    for (int i = 1; i < n; ++i) {
        const float th = t[i >> s];
        b = clamp01(fmax_inline(b - f, limit_bass[i] * limit_bass_sensitivity + limit_min_relative_time));
        const float e = limit_legacy ? limit_release_table[table_index(b)] : r / fmax_inline(b, 0.001f);
        R = fmin_inline(R + e, 1.0f);
        // The least of three gains: the last one plus a release step, the ramp R, and the
        // look-ahead gain.
        const float g = fmin_inline(fmin_inline(e / (th * th) + u, R), fmin_inline(limit_scratch[i], 1.0f));
        v[i] *= g;
        u = fmax_inline(0.25f, g);
        if (i == d) {
            limit_bass_state[q] = b;
            if (limit_legacy) R = u;
            else limit_ramp_state[q] = u;
        }
    }
    limit_call_index = std::min(q + 1, 63);
}

void Clip1Ch::LimitSimple(float* v, const float* t, bool sum_mode, float x) {
    const int N = frame_length;
    if (run_as_limiter && limiter_stage) {
        Limit(v, t, 1, x);
        return;
    }
    if (!sum_mode) {
        clip_two_sided_select(1, N, v, t, x, clip_upper_scale, clip_lower_scale);
        return;
    }
    float S = 0.0f, T = 0.0f;
    for (int i = 0; i < N; ++i) {
        S += v[i];
        T += t[i];
    }
    // Sum mode scales the whole frame by one factor to bring the sum of its samples to the bound:
    // S = 20 against upper = 10 halves each sample.
    const float upper = clip_upper_scale * x * T, lower = -(clip_lower_scale * x * T);
    float ratio = 0.0f;
    if (S > upper) ratio = lower > S ? lower / S : upper / S;
    else if (lower > S) ratio = lower / S;
    if (ratio == 0.0f || std::isnan(ratio)) return;
    for (int i = 0; i < N; ++i) v[i] *= ratio;
}

void Clip1Ch::CopyAndLimit(const float* src, float* dst, const float* t, float x) {
    const int N = frame_length;
    if (run_as_limiter && limiter_stage) {
        std::memcpy(dst, src, sizeof(float) * static_cast<size_t>(N));
        Limit(dst, t, 1, x);
        return;
    }
    copy_clip_two_sided_select(N, src, t, dst, x, clip_upper_scale, clip_lower_scale);
}

// Parts 1 and 2 select the first and second half of the 4N entries in the range clips only; the
// limiter and the fold-back take the whole frame.
void Clip1Ch::ClipOversampled(int part, float* v, const float* t, int run_count, bool asymmetric, float x,
                              float y, float s) {
    const int N = frame_length;
    const bool limiting = run_as_limiter && limiter_stage;
    if (limiting && part == 3) {
        Limit(v, t, 4, x);
        return;
    }
    if (soft_clip_mode || asymmetric || clip_upper_scale != 1.0f || clip_lower_scale != 1.0f) {
        const int start = part == 2 ? 2 * N : 0;
        const int end = part == 1 ? 2 * N : 4 * N;
        const bool w = sse2_enabled.load(std::memory_order_relaxed);
        // Run 1 clips hard and writes clip_excess. Later runs read it, so run 1 has to come first
        // over the same range.
        if (run_count == 1) {
            (w ? range_clip_x4_vec : range_clip_x4)(v, t, clip_excess, start, end, x, clip_upper_scale,
                                                    clip_lower_scale);
        } else {
            const float soft = s <= 0.375f ? s + 0.5f : 0.875f;
            (w ? range_clip_soft_x4_vec : range_clip_soft_x4)(v, t, clip_excess, start, end, x, clip_upper_scale,
                                                              clip_lower_scale, soft);
        }
        return;
    }
    if (limiting) {
        Limit(v, t, 4, x);
        return;
    }
    fold_back_clip_select(4, N, v, t, x, y);
}
