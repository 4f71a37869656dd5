// The channel's clip iterations: clip against the per-sample thresholds, shape the spectrum of
// the result against the per-bin bound and the short-time and 1,024-point block bounds, repeat
// with a fold-back depth that grows towards the last iteration.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_kernels.h"
#include "dsp/clipper/bin_limits.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/inline_minmax.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// Rounds up to a multiple of 8: 0 stays 0, 8 stays 8 and 9 becomes 16.
inline int ceil8(int v) { return (v + 7) & ~7; }

// Restores the real part of bin 0 after a bin limiting when the channel keeps its DC.
struct DcKeeper {
    float re;
    bool keep;
    // Takes its copy of X[0] on construction, so it must be created after the forward transform
    // and before the limiting that may change the bin.
    DcKeeper(const float* X, bool dc_flag) : re(X[0]), keep(!dc_flag) {}
    void Restore(float* X) const {
        if (keep) X[0] = re;
    }
};

}  // namespace

// Raises bounds in bin_limit near stronger ones so that the curve has no deep narrow dips. It acts
// at j = 2 and 4 (with smooth_highs_early) and at j = 11 to 13; the curve is changed in place, so
// later iterations inherit it. Both floats of a bin get the same bound, and bin N / 2 is left
// alone.
void Clip1Ch::SpreadLimitCurve(int j) {
    const int N = frame_length, order = fft_order, H = N / 2;
    // Turns a decay per bin at order 12 into the equal decay per Hz at smaller orders. Each order
    // less doubles the bin width, so the factor is squared: 0.5 stays 0.5 at order 12, is 0.25 at
    // order 11 and 0.0625 at order 10.
    auto growth = [order](float e) {
        if (order >= 12) return e;
        if (order <= 8) return std::pow(e, 16.0f);
        return std::pow(e, float(1 << (12 - order)));
    };
    // Running maximum with decay, first upwards and then downwards. With g = 0.16, a bound of 10
    // in the upper half of the spectrum lifts its neighbour to at least 1.6 and the next bin to
    // 0.256. The ramp r keeps the factor below g in the lower bins, so little spreads there.
    auto sweep = [&](int from, float g) {
        const float h = 2.0f * g / float(H);
        float v = 0.0f, r = 0.0f;
        for (int k = from; k <= H - 1; ++k) {
            float bound = bin_limit[2 * k];
            v = fmax_inline(v, bound);
            bound = v;
            bin_limit[2 * k] = bin_limit[2 * k + 1] = bound;
            v = v * fmin_inline(g, r);
            r += h;
        }
        // r is not reset: it runs back down from where the upward pass left it, so a bin meets
        // nearly the same decay in both directions.
        for (int k = H - 1; k >= from; --k) {
            float bound = bin_limit[2 * k];
            v = fmax_inline(v, bound);
            bound = v;
            bin_limit[2 * k] = bin_limit[2 * k + 1] = bound;
            v = v * fmin_inline(r, g);
            r -= h;
        }
    };
    if (smooth_highs_early && (j == 2 || j == 4)) {
        const float g = growth(float(j) * 0.125f);
        const float h = 2.0f * g / float(H);
        // The bin at 3 kHz, rounded to the nearest multiple of 8: with N = 4096 at 44.1 kHz, 278
        // becomes 280. Bins below it keep their bounds.
        const int f = ((static_cast<int>(3000.0f * float(N) / std::max(sample_rate, 1.0f)) + 4) / 8) * 8;
        float v = 0.0f, r = 0.0f;
        for (int k = std::max(f, 0); k <= H - 1; ++k) {
            // The upward pass also takes 1.0 off the carried bound, so small bounds do not spread
            // upwards at all; the downward pass has no such offset.
            v = fmax_inline(v - 1.0f, bin_limit[2 * k]);
            bin_limit[2 * k] = bin_limit[2 * k + 1] = v;
            v = v * fmin_inline(g, r);
            r += h;
        }
        for (int k = H - 1; k >= std::max(f, 0); --k) {
            v = fmax_inline(v, bin_limit[2 * k]);
            bin_limit[2 * k] = bin_limit[2 * k + 1] = v;
            v = v * fmin_inline(r, g);
            r -= h;
        }
        return;
    }
    if (j >= 11 && j <= 13) {
        const float e = float(j - 3) * 0.1f;
        // At order 12 the factors are 0.16, 0.2025 and 0.25 for j = 11, 12 and 13, so the
        // spreading widens with each of these iterations.
        sweep(0, growth(e * e * 0.25f));
    }
}

// Returns the index of the work buffer that holds the shaped samples, and the caller must go on
// with that one. Bin limiting works in place in buffer b, the short blocks write to the other
// buffer, and the long blocks write back to b.
int Clip1Ch::Shape(float* spectrum, int j, int b, int E, int long_overlap, float x, int short_overlap, int B,
                   bool transformed, bool tone_off) {
    const int N = frame_length, order = fft_order;
    float* buf = work_buffers[b];
    float* other = work_buffers[1 - b];

    // 1. Boost of the last two iterations.
    float o = 1.0f;
    // The factor loosens the bin and block bounds alike. With E = 10 it is 1.05 at j = 8 and 1.2
    // at j = 9; the iterations before zero never get it.
    if (final_boost && j >= 0) {
        if (E == j + 2) o = 1.05f;
        else if (E == j + 1) o = 1.2f;
    }

    // 2. Bin bounds.
    if (j < E) {
        // After an oversampled clip the buffer already holds bins, and a second forward transform
        // would destroy them.
        if (!transformed) Forward(buf, buf);
        // From j = 15 on the bound grows by 0.5 % per iteration, to 1.03 at j = 20 before the
        // boost.
        const float v = (1.0f + fmax_inline(float(j - 14) * 0.005f, 0.0f)) * o;
        const DcKeeper dc(buf, dc_flag);
        band_limit_bins_select(N, buf, bin_limit, v);
        dc.Restore(buf);
        if (j >= 0 && imd_protection && !tone_off && !run_as_limiter) ProtectTones(buf);
        Inverse(buf, buf);
    }

    // 3. Block shaping.
    if (j < B && order >= (small_filter ? 10 : 11) && (!split_clip_mode || j >= B - 1)) {
        // In split clip mode the short blocks run in one iteration, j = B - 1; otherwise they run
        // in each iteration below B, the negative ones included.
        const int L = block_length;
        const int bo = std::clamp(block_order, 1, 8);
        const float k = (1.0f + time_spread_short) * (1.0f + x) * o * (1.0f + fmax_inline(float(j - 12) * 0.01f, 0.0f));
        // At least 1, so that the loop advances even when the overlap is as long as the block.
        const int step = std::max(L - short_overlap, 1);
        int row = 0;
        for (int s = 0; s <= N - L && row < block_rows; s += step, ++row) {
            // The first block has no predecessor and the last no successor to overlap with, so
            // their outer edges are copied without a fade.
            const bool first = s == 0, last = s + step > N - L;
            windowed_copy(spectrum, buf + s, L, short_overlap, !first, !last, shaping_window);
            ForwardOrder(bo, spectrum);
            band_limit_bins_select(L, spectrum, block_envelopes + row * kBlockRowFloats, k);
            fft_inverse_inplace(fft_specs[bo - 1], spectrum, fft_work);
            overlap_add_copy(spectrum, other + s, L, short_overlap, !first, !last, shaping_window);
        }
        // The long blocks are skipped for these cases, and the result stays in the other buffer,
        // where the short blocks put it.
        if (order < 12 || split_clip_mode || j < 0 || j >= long_block_iterations) return 1 - b;

        const float k2 = (0.5f * x + 1.0f) * (1.0f + time_spread_medium) * o;
        const int lstep = std::max(1024 - long_overlap, 1);
        row = 0;
        for (int s = 0; s <= N - 1024 && row < long_rows; s += lstep, ++row) {
            const bool first = s == 0, last = s + lstep > N - 1024;
            // Reads what the short blocks have just written, so the long bounds apply to their
            // result and the overlap-add below can fill buf again.
            copy_or_mix_rows(spectrum, other + s, long_overlap, !first, !last, long_block_window);
            ForwardOrder(10, spectrum);
            // complex_gain_256 / complex_scale of the long rows (rows of kLongRowFloats floats hold the
            // kLimitFrameFloats that the four-wide form touches; the spectrum holds N + 2 >= 4,098).
            static_assert(kLongRowFloats >= kLimitFrameFloats, "long rows hold a four-wide frame");
            const float* bounds = long_block_bounds + row * kLongRowFloats;
            if (sse2_enabled.load(std::memory_order_relaxed)) complex_limit_scaled(spectrum, bounds, k2);
            else complex_limit_513(spectrum, bounds, k2);
            fft_inverse_inplace(fft_specs[9], spectrum, fft_work);
            overlap_add_copy(spectrum, buf + s, 1024, long_overlap, !first, !last, long_block_window);
        }
        return b;
    }
    return b;
}

// Runs iterations j0 to E - 1 on work buffer 0 and returns the index of the buffer with the final
// samples. When oversampled, iterations 0 to T - 1 clip at twice the rate and the others at four
// times; B is the end of the block shaping.
int Clip1Ch::ClipIterations(float* spectrum, bool oversampled, int short_overlap, int long_overlap, int E, float x,
                            int T, int B, bool tone_off) {
    const int N = frame_length, H = N / 2, order = fft_order;
    const float fs = std::max(sample_rate, 1.0f);
    const float* t = frame_window;
    soft_clip_runs = 0;

    // 1. Highs ratio.
    float W = 1.1f;
    if (gap_stages > 0) {
        // Needed even when the highs level is fixed, because each GapUpdate reads this spectrum of
        // the unclipped input.
        Forward(work_buffers[0], gap_reference);
        if (!highs_level_fixed) {
            float low = 1.0f, high = 1.0f;
            const int a = std::min(H, static_cast<int>(2000.0f * float(N) / fs + 0.5f));
            const int st = std::min(H, static_cast<int>(5000.0f * float(N) / fs + 0.5f));
            magnitude_sums(a, st, H + 1, gap_reference, &low, &high);
            W = fmax_inline(1.0f, gap_threshold * low / high);
        }
    }

    // 2. Iteration range.
    if (run_as_limiter) E = 3;
    const int mids = prioritize_mids ? 1 : 0;
    // With four gap stages, two lead stages and the mids iteration, j0 is -7: lead stages at -7
    // and -6, gap stages from -5 to -2, mids at -1.
    const int j0 = -gap_stages - gap_lead_stages - mids;
    int b = 0;
    if (j0 >= E) return b;
    // Makes the ramp (j - 1) * a_step reach 1 at j = E - 1; with E = 10 the step is 0.125. The
    // floor of 3 avoids a division by zero.
    const float a_step = 1.0f / float(std::max(E, 3) - 2);
    int os_count = 0;
    // Set while work buffer b holds the transform of the iteration's frame (a gap stage's update
    // or pre-clip leaves it so): the next step that transforms the frame takes it as it is
    // instead of an inverse and a forward transform of the same data.
    bool binned = false;
    auto to_samples = [&](float* v) {
        if (binned) Inverse(v, v);
        binned = false;
    };
    auto to_bins = [&](float* v) {
        if (!binned) {
            Forward(v, v);
            return;
        }
        // What the forward transform of the inverse would leave: no imaginary parts at 0 and N / 2.
        v[1] = v[N + 1] = 0.0f;
        binned = false;
    };

    for (int j = j0; j < E; ++j) {
        SpreadLimitCurve(j);
        // Fetched anew in each iteration, since Shape may have moved the signal to the other
        // buffer.
        float* v = work_buffers[b];

        // Pre-steps and the level factor.
        float g = 1.0f;
        if (j < 0) {
            if (prioritize_mids && j == -1) {
                to_samples(v);
                g = W;
                if (presaturate_level != 0.0f) SaturateAndLimit(v, t, 32768.0f * presaturate_level * W);
                // Taken after the presaturation but before the clip; the mids blend after Shape
                // mixes it back in.
                std::memcpy(input_snapshot, v, sizeof(float) * static_cast<size_t>(N));
                input_snapshot[N] = 0.0f;
            } else {
                const float o = GapStagePosition(j);
                // The threshold factor falls from (1 + gap_hf_priority) * W at the first gap stage
                // to W at the last. Lead stages with a position above 1 get plain W.
                g = (gap_method != 0 && o <= 1.0f) ? (gap_hf_priority * o + 1.0f) * W : W;
                if (gap_method != 0 && o <= 1.0f && gap_preclip_on && j - j0 >= gap_bass_stages)
                    GapPreclip(o, v, binned);
            }
        } else if (j == 0 && presaturate_level != 0.0f && !prioritize_mids) {
            to_samples(v);
            SaturateAndLimit(v, t, 32768.0f * presaturate_level);
        }
        if (j >= 1 && j < highs_protection_reps && imd_protection && !run_as_limiter) {
            to_samples(v);
            // The highs above 5 kHz held to the high-band envelope.
            float* h = limit_gain;
            // Splits the highs off into h, limits them alone and adds them back, so the rest of
            // the signal passes unchanged. limit_gain and transform_buffer serve as scratch here
            // and lose their contents.
            Forward(v, transform_buffer);
            BandToTime(transform_buffer, h, 5000.0f, 6000.0f, -1.0f, -1.0f);
            subtract_frame(v, h, N);
            EnvelopeStep(h);
            add_frame(v, h, N);
        }
        // Each iteration divides by 1.5 once less: with E = 10 the depth is divided by about 57.7
        // at j = 0, by 2.25 at j = 8 and by 1.5 at j = 9. Negative iterations use the value of j =
        // 0.
        const float u = j < 0 ? foldback_depth / std::pow(1.5f, float(E))
                              : foldback_depth / std::pow(1.5f, float(E - std::max(j, 0)));
        const float xl = 32768.0f * g;

        // The clip.
        bool transformed = false;
        if (!oversampled) {
            to_samples(v);
            // Early iterations far from the end, or those whose fold-back would be under 0.25 % of
            // the threshold, take the simple limiter. With E = 8, the first rule covers j = 0 and
            // 1.
            const bool simple = !soft_clip_mode && ((j < 0 && (E - j > 6 || u < 0.0025f)) ||
                                                    (j >= 0 && j < 4 && E - j > 6) || (j >= 4 && u < 0.0025f));
            const bool scaled = clip_upper_scale != 1.0f || clip_lower_scale != 1.0f;
            if (simple) {
                LimitSimple(v, t, false, xl);
            } else if (run_as_limiter && limiter_stage) {
                Limit(v, t, 1, xl);
            } else if (soft_clip_mode || scaled) {
                const bool w = sse2_enabled.load(std::memory_order_relaxed);
                if (soft_clip_runs == 0 || j == 0) {
                    (w ? range_clip_vec : range_clip)(v, t, 0, N, clip_excess, xl, clip_upper_scale,
                                                      clip_lower_scale);
                } else {
                    // The softness starts at 0.5 and is capped at 0.875; with E = 10 it gets there
                    // at j = 4.
                    const float s = j < 0 ? 0.0f : float(std::max(j, 1) - 1) * a_step;
                    const float soft = j < 0 ? 0.5f : fmin_inline(s + 0.5f, 0.875f);
                    (w ? range_clip_soft_vec : range_clip_soft)(v, t, 0, N, clip_excess, xl, clip_upper_scale,
                                                                clip_lower_scale, soft);
                }
                ++soft_clip_runs;
            } else {
                fold_back_clip_select(1, N, v, t, xl, 32768.0f * (1.0f - u) * g);
            }
        } else if (j >= 0 && j < T) {
            to_bins(v);
            // Zeros above the original bins make the longer inverse transform interpolate to twice
            // the rate. The clip level follows the transform length: 32768 without oversampling,
            // 16384 here and 8192 at four times.
            clear_spectrum_tail(N, 2, v);
            fft_inverse_inplace(fft_specs[order], v, fft_work);
            if ((j <= 3 && E - j > 6) || u < 0.0025f) {
                if (run_as_limiter && limiter_stage) Limit(v, t, 2, 16384.0f);
                else clip_two_sided_select(2, N, v, t, 16384.0f, clip_upper_scale, clip_lower_scale);
            } else if (run_as_limiter && limiter_stage) {
                Limit(v, t, 2, 16384.0f);
            } else {
                fold_back_clip_select(2, N, v, t, 16384.0f, 16384.0f * (1.0f - u));
            }
            fft_forward_inplace(fft_specs[order], v, fft_work);
            transformed = true;
        } else {
            to_bins(v);
            clear_spectrum_tail(N, 4, v);
            fft_inverse_inplace(fft_specs[order + 1], v, fft_work);
            // Counts the fourfold clips in a row and starts again at 1 when iteration 0 takes this
            // branch.
            os_count = j == 0 ? 1 : os_count + 1;
            const bool two_sided = !soft_clip_mode && (j < 0 ? (E - j > 6 || u < 0.0025f)
                                                             : ((j <= 3 && E - j > 6) || u < 0.0025f));
            if (two_sided && !(run_as_limiter && limiter_stage)) {
                clip_two_sided_select(4, N, v, t, 8192.0f * g, clip_upper_scale, clip_lower_scale);
            } else {
                const float s = j < 0 ? 0.0f : float(std::max(j, 1) - 1) * a_step;
                ClipOversampled(3, v, t, os_count, false, 8192.0f * g, 8192.0f * (1.0f - u) * g, s);
            }
            fft_forward_inplace(fft_specs[order + 1], v, fft_work);
            transformed = true;
        }

        b = Shape(spectrum, j, b, E, long_overlap, x, short_overlap, B, transformed, tone_off);

        // Post-steps: the mids blend.
        if (prioritize_mids && j == -1 && blend_weights) {
            float* r = work_buffers[b];
            Forward(r, r);
            Forward(input_snapshot, input_snapshot);
            for (int k = 0; k <= H; ++k) {
                const float w = blend_weights[k];
                r[2 * k] = w * input_snapshot[2 * k] + (1.0f - w) * r[2 * k];
                r[2 * k + 1] = w * input_snapshot[2 * k + 1] + (1.0f - w) * r[2 * k + 1];
            }
            Inverse(r, r);
        } else if (j < -mids) {
            // Without the mids iteration the gap stages include j = -1; with it they end at -2.
            // The update leaves bins in the buffer, which the flag passes on to the next
            // iteration.
            GapUpdate(j, j0, b);
            binned = true;
        }
    }
    // Converts the buffer back if the last iteration run was a gap stage, so that the caller gets
    // samples.
    to_samples(work_buffers[b]);
    return b;
}

void Clip1Ch::GapUpdate(int j, int j0, int b) {
    const int f = gap_bass_stages, d = j - j0;
    const float r = (f != 1 && gap_method != 0) ? 1.0f - float(d) / float(f - 1) : 0.0f;
    float q = 0.0f;
    bool last_bass = false;
    if (std::max(d, 0) < f) {
        q = gap_bass_freq;
        // The bass edge climbs from 30 Hz to gap_bass_freq: for 120 Hz and four bass stages it is
        // 30, 60, 90 and 120. Gap method 0 uses the full frequency at once, and after the bass
        // stages q is 0.
        if (q >= 30.0f) q -= r * (q - 30.0f);
        q = fmax_inline(q, 0.0f);
        last_bass = f == d + 1;
    }
    const float o = gap_method != 0 ? GapStagePosition(j) : 0.0f;
    float lower, upper;
    if (gap_method == 0) {
        lower = 2400.0f;
        upper = 4800.0f;
    } else if (o > 1.0f) {
        lower = 24000.0f;
        upper = 48000.0f;
    } else {
        // The edges slide with the position, from base plus span at the first gap stage down to
        // the base at the last.
        lower = gap_freq_base + o * gap_freq_span;
        upper = (prioritize_mids && j == -2) ? gap_upper_base_last + o * gap_upper_span_last
                                             : gap_upper_base + o * gap_upper_span;
    }
    float* v = work_buffers[b];
    Forward(v, v);
    Update(gap_method == 3, gap_reference, v, last_bass, lower, upper, q, 1.5f * q);
}

float Clip1Ch::GapStagePosition(int j) const {
    // Stage index counted from the last gap stage (0) up to the first (K - 1); with the mids
    // pre-iteration at j = -1 the gap stages end at j = -2.
    const int s = prioritize_mids ? -j - 2 : -j - 1;
    // Three gap stages get 1, 0.5 and 0. A single stage gets 0, the floor of 1 preventing a
    // division by zero. With two or more gap stages, the lead stages before them come out above 1.
    return float(s) / float(std::max(gap_stages - 1, 1));
}

// Clips the band below the stage's lower edge on its own and fades it back into the spectrum. On
// success v holds bins and binned is true.
void Clip1Ch::GapPreclip(float o, float* v, bool& binned) {
    const int N = frame_length, H = N / 2;
    const float fs = std::max(sample_rate, 1.0f);
    const int e = ceil8(static_cast<int>((gap_freq_base + o * gap_freq_span) * float(N) / fs));
    const int w = std::max(ceil8(static_cast<int>(500.0f * float(N) / fs + 1.0f)), 8);
    // Without room for both slopes below the edge, v and binned stay as they were.
    if (!(e < H && e - 2 * w > 0)) return;
    // With N = 4096 at 48 kHz and an edge of 2,400 Hz, e is 208, w is 48 and m is 160. The
    // low-pass is flat below m and falls to zero at e.
    const int m = e - w;
    if (!binned) Forward(v, v);
    for (int k = 0; k <= H; ++k) {
        float gk = 0.0f;
        if (k < m) gk = 1.0f;
        else if (k < e) gk = 1.0f - float(k - m + 1) / float(w + 1);
        band_full[2 * k] = v[2 * k] * gk;
        band_full[2 * k + 1] = v[2 * k + 1] * gk;
    }
    Inverse(band_full, band_full);
    LimitSimple(band_full, frame_window, false, 32768.0f * gap_preclip_level);
    Forward(band_full, band_full);
    // Stops at m, where the low-pass begins to fall, so its slope never reaches the result. In the
    // example above, bins below 112 are replaced outright and bins 112 to 159 cross-fade to the
    // unclipped spectrum.
    for (int k = 0; k < m; ++k) {
        float c = 1.0f;
        if (k >= e - 2 * w) c = 1.0f - float(k - e + 2 * w + 1) / float(w + 1);
        v[2 * k] = c * band_full[2 * k] + (1.0f - c) * v[2 * k];
        v[2 * k + 1] = c * band_full[2 * k + 1] + (1.0f - c) * v[2 * k + 1];
    }
    binned = true;
}

// X must hold bins, which is why Shape calls this before its inverse transform.
void Clip1Ch::ProtectTones(float* X) { SpreadToNeighbours(X, tone_reference, frame_length, transform_buffer, false); }
