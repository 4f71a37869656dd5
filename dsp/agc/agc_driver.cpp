// The Agc's driver agc_process: per-call values, sub-block energies, single or windowed runs of
// the gain loop, and the split of over-long blocks.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_pairs.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"

namespace {

constexpr float kMpxSide = 0.35355338f;

// Target correction of windowed mode for run length q on a block of o frames.
float window_correction(int o, int q) {
    if (o > 4095) return q == 512 ? 1.295f : q == 1024 ? 1.135f : q == 2048 ? 1.13f : 1.0f;
    if (o == 2048) return q == 512 ? 1.29f : q == 1024 ? 1.19f : 1.0f;
    if (o == 1024) return q == 512 ? 1.29f : 1.0f;
    return 1.0f;
}

}  // namespace

void Agc::Measure(const float* input, int O, bool windowed) {
    for (int k = 0; k < kSubBlocks; ++k) level_pairs[k][0] = level_pairs[k][1] = 1.0f;
    if (!input || O < 1) return;
    const int E = O >= kSubBlockFrames ? O / kSubBlockFrames : 1;
    const int counted = O >= kSubBlockFrames ? E * kSubBlockFrames : O;
    const bool mpx = (mpx_power_cap || mpx_power_detect) && !matrix_detect;
    const int N = call_overlap, hop = call_hop;
    float sum[kSubBlocks][2] = {};
    // The measured frames p of [from, to) (those below `counted`) into their sub-block's sums, in
    // order of p; pair(p) gives the frame's two measured values in lanes 0 and 1. The sums of a
    // sub-block stay in a register: both channels' in one, or the multiplex power's alone.
    auto add = [&](int from, int to, auto pair) {
        if (to > counted) to = counted;
        for (int p = from; p < to;) {
            float* s = sum[p >> 8];
            const int stop = std::min(to, ((p >> 8) + 1) << 8);
            if (mpx) {
                float acc = s[0];
                for (; p < stop; ++p) {
                    const __m128 v = pair(p);
                    const float l = _mm_cvtss_f32(v), r = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
                    const float m = 0.5f * (l + r), d = kMpxSide * (l - r);
                    acc += m * m + d * d;
                }
                s[0] = acc;
            } else {
                __m128 acc = agc_pairs::Load(s);
                for (; p < stop; ++p) {
                    const __m128 v = pair(p);
                    acc = _mm_add_ps(acc, _mm_mul_ps(v, v));
                }
                agc_pairs::Store(s, acc);
            }
        }
    };
    float (*line)[2] = overlap_line;
    if (!windowed) {
        add(0, O, [&](int p) { return agc_pairs::Load(input + 2 * p); });
    } else if (heavy_overlap) {
        // The line accumulates the overlap-added signal; the tail gains complete its last part.
        const float* an = window_analysis;
        const int head = N > hop ? N : hop;
        const int joined = std::min(head, O - hop);
        for (int p = 0; p < O; ++p) {
            const float a = an[p];
            if (p < joined) {
                line[p][0] = input[2 * p] * a + line[p + hop][0];
                line[p][1] = input[2 * p + 1] * a + line[p + hop][1];
            } else {
                line[p][0] = input[2 * p] * a;
                line[p][1] = input[2 * p + 1] * a;
            }
        }
        // Multiplex power sums only the overlapped part here.
        const float* h = window_tail_h;
        add(0, mpx ? std::min(N, O) : O,
            [&](int p) { return _mm_mul_ps(agc_pairs::Load(line[p]), _mm_set1_ps(h[p])); });
    } else {
        // The overlapped part joins the previous block's stored tail; the rest is stored.
        const float* an = window_analysis;
        const float* inv = window_inverse_j;
        add(0, N, [&](int p) {
            return _mm_add_ps(_mm_mul_ps(agc_pairs::Load(input + 2 * p), _mm_set1_ps(an[p])),
                              _mm_mul_ps(agc_pairs::Load(line[p + hop]), _mm_set1_ps(an[p + hop])));
        });
        add(N, O, [&](int p) { return _mm_mul_ps(agc_pairs::Load(input + 2 * p), _mm_set1_ps(inv[p])); });
        std::memcpy(line[N], input + 2 * N, sizeof(float) * 2 * size_t(O - N));
    }
    const float share = mid_share > 0.0f ? mid_share : 0.0f;
    for (int k = 0; k < E; ++k) {
        float e0, e1;
        if (mpx) {
            e0 = e1 = sum[k][0];
            // A block with samples that are not finite counts as silent there.
            if (!std::isfinite(e0)) e0 = e1 = 0.0f;
        } else {
            e0 = 1.0f + sum[k][0];
            e1 = 1.0f + sum[k][1];
            if (!std::isfinite(e0)) e0 = 1.0f;
            if (!std::isfinite(e1)) e1 = 1.0f;
            if (matrix_detect) {
                const float larger = e0 > e1 ? e0 : e1;
                const float mid = share * e0;
                e1 = mid_share_max ? (e1 > mid ? e1 : mid) : e1 + mid;
                e0 = larger;
            }
        }
        level_pairs[k][0] = e0;
        level_pairs[k][1] = e1;
    }
}

void Agc::Drive(const ChainContext* ctx, const float* input, const float* loopIn, float* loopOut, float floor,
                int O, int option) {
    if (O < 1) return;
    // Geometry of the call. The context's windows serve only a block of the context's frame
    // size that the overlap line can hold.
    int N = 0, hop = O;
    float rate = 0.0f;
    const ChainWindows* w = nullptr;
    uint8_t heavy = 0;
    if (ctx) {
        N = ctx->overlap;
        hop = ctx->hop;
        rate = ctx->sampleRate;
        heavy = ctx->halfOverlap;
        w = ctx->chainWindows;
    }
    if (N < 0 || N >= O) N = 0;
    if (hop <= 0 || hop > O) hop = O - N;
    if (!(rate > 0.0f) || !std::isfinite(rate)) rate = 44100.0f;
    const bool windowsFit = w && ctx->frameSize == O && hop == O - N && O <= kOverlapLineFrames &&
                            w->capacity >= O && w->cached_n == O && w->cached_o == N && w->analysis &&
                            w->inverse_j && w->window && w->tail_h;
    sample_rate = rate;
    call_overlap = N;
    call_hop = hop;
    heavy_overlap = heavy;
    window_analysis = windowsFit ? w->analysis : nullptr;
    window_inverse_j = windowsFit ? w->inverse_j : nullptr;
    window_window = windowsFit ? w->window : nullptr;
    window_tail_h = windowsFit ? w->tail_h : nullptr;

    RepairState();

    // Per-call values.
    range_scale = extended_range ? 100.0f : 1.0f;
    range_limit = extended_range ? 0.01f : 1.0f;
    float P = std::exp(0.025f * window_db * 2.3025851f);
    if (P < 1.001f || !std::isfinite(P)) {
        P = 1.0f;
        hold_factor = 1.0f;
    } else {
        hold_factor = P * P;
    }
    const float a = extended_range ? 0.01f : 1.0f;
    const int Q = window_length;
    const bool split = O > kMaxRunFrames;
    // Windowed mode: its windows must tile the block and fit the row and sub-block tables.
    const bool windowed = !split && Q < O && Q >= 512 && Q <= kMaxRunFrames && Q % kSubBlockFrames == 0 &&
                          O % (Q / 2) == 0 && 2 * O / Q - 1 <= kRows;
    const float corr = windowed ? window_correction(O, Q) : 1.0f;
    for (int c = 0; c < 2; ++c) effective_target[c] = target_level[c] * a / P * corr;
    const float F = 2.0f * float(O - N) / float(O) * (44100.0f / rate);
    call_rise_speed_ = rise_speed * F;
    effective_rise_speed = call_rise_speed_;
    effective_fall_speed = fall_speed * F;

    if (split) {
        // Runs of at most 4,096 frames in order, each measured on its own.
        ++split_calls;
        for (int off = 0; off < O; off += kMaxRunFrames) {
            const int n = O - off < kMaxRunFrames ? O - off : kMaxRunFrames;
            Measure(input ? input + 2 * off : nullptr, n, false);
            effective_rise_speed = call_rise_speed_;
            RunForm(0, loopIn ? loopIn + 2 * off : nullptr, loopOut ? loopOut + 2 * off : nullptr, n, level_pairs,
                    floor, option, nullptr);
        }
        return;
    }

    Measure(input, O, windowsFit);
    if (!windowed) {
        RunForm(0, loopIn, loopOut, O, level_pairs, floor, option, nullptr);
        return;
    }

    // Windowed mode. Sub-block energies are normalised for the windows' weighting first.
    const int E = O / kSubBlockFrames;
    if (norm_frames != O || norm_overlap != N || norm_windows != window_window) {
        for (int k = 0; k < E; ++k) {
            float s = 0.0f;
            for (int i = 0; i < kSubBlockFrames; ++i) {
                const int pos = k * kSubBlockFrames + i;
                if (pos <= hop || !window_window) {
                    s += 1.0f;
                } else {
                    const float v = window_window[pos] * window_inverse_j[pos];
                    s += v * v;
                }
            }
            window_norm[k] = float(kSubBlockFrames) / s;
        }
        norm_frames = O;
        norm_overlap = N;
        norm_windows = window_window;
    }
    for (int k = 0; k < E; ++k) {
        level_pairs[k][0] *= window_norm[k];
        level_pairs[k][1] *= window_norm[k];
    }

    const int half = Q / 2;
    const int count = Q / kSubBlockFrames;
    const bool inPlace = loopIn && loopOut && loopIn == loopOut;
    bool saved = false;
    int hold = 0;
    for (int pos = 0; pos <= O - Q; pos += half) {
        const int k0 = pos / kSubBlockFrames;
        float sum[2] = {1.0f, 1.0f};
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < 2; ++c) {
                window_levels[i][c] = level_pairs[k0 + i][c];
                sum[c] += window_levels[i][c];
            }
        // The last sub-block may not stand far above the one before it.
        float sum2[2] = {1.0f, 1.0f};
        for (int c = 0; c < 2; ++c) {
            const float v = window_levels[count - 1][c];
            const float prev = window_levels[count - 2][c];
            const float low = 0.707f * v > prev ? 0.707f * v : prev;
            window_levels[count - 1][c] = v < low ? v : low;
            for (int i = 0; i < count; ++i) sum2[c] += window_levels[i][c];
            const float ratio = sum[c] / sum2[c];
            for (int i = 0; i < count; ++i) window_levels[i][c] *= ratio;
        }
        if (!saved && pos >= O - N - 127) {
            Save(snapshot_);
            saved = true;
        }
        // In place, the overlapped half was already written: keep its original for the next
        // window's crossfade.
        const float* fadeSource = nullptr;
        if (inPlace) {
            std::memcpy(hold_[hold ^ 1], loopIn + 2 * (pos + half), sizeof(float) * 2 * half);
            if (pos > 0) fadeSource = hold_[hold];
            hold ^= 1;
        }
        effective_rise_speed = call_rise_speed_;
        RunForm(pos / half, loopIn ? loopIn + 2 * pos : nullptr, loopOut ? loopOut + 2 * pos : nullptr, Q,
                window_levels, floor, option, fadeSource);
    }
    if (saved) Restore(snapshot_);
}

void agc_process(Agc* agc, const ScratchRecord* scratch, const ChainContext* context, const float* input,
                 const float* loopIn, float* loopOut, float floor, int frames, int option) {
    if (!agc) return;
    agc->AttachScratch(scratch);
    agc->Drive(context, input, loopIn, loopOut, floor, frames, option);
}
