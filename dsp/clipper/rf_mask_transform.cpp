// The stereo clipper's full composite transform: the 16-sub-sample clip of the composite and, on
// the passes its schedule picks, the RF stage: the composite frequency-modulates a carrier, short
// Gaussian-windowed transforms of that FM signal are weighed against the emission mask, the
// windows that exceed it mark their groups of 16 sub-samples, and the slope-limited band steps
// lower the composite there through the transfer curve.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/composite_clips.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/rf_mask.h"
#include "dsp/clipper/slope_kernels.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// Takes a frame, or one half of it, through the composite path: form, oversample, clip, lower
// where the RF mask is exceeded, decimate, post-process. PlanRfStages decides from the pass number
// which RF steps run, and the preparation and the stage both derive their plan from it.
// PrepareTransformFull writes the shared curve and analysis tables, which a whole frame does for
// itself but a half needs done beforehand. The halves use separate overshoot, FM and work buffers,
// and each treats its 8N sub-samples as a ring.
const FftSpec* plan(int order) { return order >= kFftMinOrder && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr; }

// Spread weight U of the long windows by the iteration count E at pass f.
float spread_weight(int E, int f) {
    // RfStage uses this as u = (U + 1) / 2, the height of a long window's marks. With E = 6, pass
    // 3 gives U = -0.3 and u = 0.35, pass 5 gives 0.8 and 0.9, so marks grow wider and stronger
    // with the passes; counts outside the table give u = 1.
    switch (E) {
    case 3: return float(f - 2) * 0.6667f + 0.3333f;
    case 4: return float(f - 2) * 0.5f + 0.3f;
    case 5: return float(f - 2) * 0.7f - 0.2f;
    case 6: return float(f - 3) * 0.55f - 0.3f;
    case 7: return float(f - 3) * 0.4f - 0.3f;
    case 8: return float(f - 3) * 0.33333334f - 0.3f;
    case 9: return float(f - 3) * 0.275f - 0.3f;
    case 10: return float(f - 3) * 0.24f - 0.3f;
    case 11: return float(f - 3) * 0.21f - 0.3f;
    case 12: return float(f - 4) * 0.21f - 0.3f;
    case 13: return float(f - 4) * 0.19f - 0.3f;
    case 14: return float(f - 4) * 0.175f - 0.3f;
    case 15: return float(f - 4) * 0.165f - 0.3f;
    case 16: return float(f - 4) * 0.155f - 0.3f;
    case 17: return float(f - 4) * 0.145f - 0.3f;
    case 18: return float(f - 5) * 0.145f - 0.3f;
    case 19: return float(f - 5) * 0.14f - 0.3f;
    case 20: return float(f - 5) * 0.13333334f - 0.3f;
    default: return 1.0f;
    }
}

// The margin of the analysed range: (1 - share) 8N, down to a multiple of 512, within 0 .. 8N.
int range_margin(float share, int N) {
    // A share of 0.9 with N = 4096 leaves 3276 of 32768 sub-samples, rounded down to 3072 at each
    // end; a share of 1 leaves no margin, and 0 an empty range.
    const float s = std::min(std::max(share, 0.0f), 1.0f);
    const int m = (int((1.0f - s) * float(8 * N)) / 512) * 512;
    return std::min(std::max(m, 0), 8 * N);
}

}  // namespace

// The result depends on the arguments alone, so separate calls for the same pass agree. With
// neither a nor b set the plan stays at its defaults; b forces schedule 2 over the configured one.
Clip2Ch::RfStagePlan Clip2Ch::PlanRfStages(int f, int E, int J, bool shaped, int schedule, bool shortWindows,
                                           bool a, bool b) {
    RfStagePlan p;
    if (!a && !b) return p;
    const int s = b ? 2 : schedule;
    const int fp = f - J, Ep = E - J;
    bool scheduled = false, last = false;
    int o = 0;
    auto pick = [&](int offset, bool isLast) {
        scheduled = true;
        o = offset;
        last = isLast;
    };
    if (shaped) {
        // The last R passes get no scheduled stage. With E = 10 and J = 4, R is 2 and the last
        // scheduled pass S is 4, 6 or 7 for schedules 0, 1 and 2, and 8 otherwise.
        const int R = E <= 8 ? 1 : (E <= 10 ? 2 : 3);
        int S;
        if (s == 1) S = J + (E - R - J + 2) / 2 - 1;
        else if (s == 2) S = J + (2 * (E - R - J) + 6) / 3 - 1;
        else if (s == 0) S = J;
        else S = E - R;
        if (f >= J && f <= S) pick(fp, f == S);
    } else if (s != 0) {
        // Offsets alternate between 0 and 1 so that successive passes place their windows at
        // shifted positions; the closing pass returns to 0 and takes the denser hop.
        if (Ep < 6 || s == 1) {
            if (fp == 0 || fp == 1) pick(fp, false);
            else if (fp == 2) pick(0, true);
        } else if (Ep > 7 && s == 3) {
            if (fp >= 0 && fp <= 6) pick(fp % 2, false);
            else if (fp == 7) pick(0, true);
        } else {
            if (fp >= 0 && fp <= 3) pick(fp % 2, false);
            else if (fp == 4) pick(0, true);
        }
    } else if (fp == 0) {
        pick(0, true);
    }
    if (scheduled) {
        p.analysis = true;
        p.curve = p.bands = f >= J;
        p.offset = o;
        p.last = last;
    } else if (!shortWindows) {
        // Long windows are analysed on unscheduled passes too; short ones then skip both the
        // analysis and the band steps.
        p.analysis = true;
        p.curve = p.bands = f >= J;
    } else {
        p.curve = f >= J;
    }
    // Ep = 12 gives Zs = 6: pair 0 up to fp = 5, then 1, then 2, and 3 from fp = 8 on. For Ep up
    // to 3, the 100 keeps pair 0 throughout.
    const int Zs = Ep <= 3 ? 100 : (Ep == 5 ? 4 : (Ep < 10 ? 5 : Ep / 2));
    if (fp < Zs || shortWindows) p.band_pair = 0;
    else if (fp == Zs) p.band_pair = 1;
    else if (fp == Zs + 1) p.band_pair = 2;
    else p.band_pair = 3;
    return p;
}

// Returns true only when the curve was rebuilt. Each row holds, for a level Y, a negative and a
// positive step X at which |X| times a power of the level reached meets the bound Z.
bool Clip2Ch::BuildTransferCurve(int E) {
    if (!transfer_curve) return false;
    const CompositeSettings& cs = composite_settings;
    const int Ep = E - full_stage_start;
    float V = cs.curve_knee;
    if (composite && composite->WideWindow()) {
        const int mode = composite->ModelMode();
        V *= mode == 1 || mode == 4 ? 1.1f : (mode == 2 ? 1.05f : (mode == 3 ? 1.025f : 1.0f));
    }
    const float p = cs.curve_power;
    const float aw =
        0.3066038f / (std::pow(Ep < 6 ? 0.6f : 0.707f, float(std::max(Ep, 3))) + 1.0f) * rate;
    // E enters the key only through aw, so stage counts that lead to the same aw share a curve, as
    // Ep = 2 and 3 do because the exponent is at least 3.
    const float keys[5] = {V, p, cs.curve_level, rate, aw};
    if (transfer_curve_builds > 0 && std::equal(keys, keys + 5, transfer_curve_keys)) return false;
    std::copy(keys, keys + 5, transfer_curve_keys);
    ++transfer_curve_builds;
    const float Z = cs.curve_level * 5.2083333e-6f * aw;
    const float Wt = std::pow(1.0f + V, -p);
    float* c = transfer_curve;
    for (int i = 0; i < kTransferRows; ++i) {
        const float Y = (float(i - 768) + 0.5f) / 256.0f;
        for (int side = 0; side < 2; ++side) {
            float X = side ? 0.5f : -0.5f;
            float step = 0.25f;
            // From 0.5 with halving steps, sixteen moves keep |X| between 2^-17 and 1 - 2^-17, so
            // X never changes sign and the test on it holds.
            for (int move = 0; move < 16; ++move) {
                const bool over = std::fabs(X) * std::pow(std::fabs(Y + X) / 2.0f + V, p) * Wt > Z;
                const float toward = over ? -step : step;  // on |X|
                X = X > 0.0f ? X + toward : X - toward;
                step *= 0.5f;
            }
            c[2 * i + side] = X;
        }
    }
    // A steep rise of the positive side above the middle levels caps the whole curve.
    int at = 257;
    float rise = c[2 * 257 + 1] - c[2 * 256 + 1];
    for (int i = 258; i <= 1279; ++i) {
        const float r = c[2 * i + 1] - c[2 * (i - 1) + 1];
        if (r > rise) {
            rise = r;
            at = i;
        }
    }
    // The cap is the positive step 32 rows (0.125 in Y) below the steepest rise; a row above 288
    // keeps that lookup inside the scanned part.
    if (at > 288 && rise > 0.01f) {
        const float L = std::fabs(c[2 * (at - 32) + 1]);
        for (int k = 0; k < 2 * kTransferRows; ++k) c[k] = std::min(std::max(c[k], -L), L);
    }
    return true;
}

void Clip2Ch::PrepareTransformFull(int f, int E, bool a, bool b) {
    const CompositeSettings& cs = composite_settings;
    const RfStagePlan p = PlanRfStages(f, E, full_stage_start, shaped_mode != 0, cs.rf_schedule_mode,
                                       cs.rf_short_windows != 0, a, b);
    if (p.curve) BuildTransferCurve(E);
    if (p.analysis && rf_store) {
        const float S4 = 4.0f * rate;
        // The analyser gets the same S4 that goes into the store's key, which RfStage compares
        // before it reads the tables.
        if (mask) mask->SetAnalysisFrame(S4, order);
        rf_store_prepare(*rf_store, cs.rf_short_windows ? 128 : 256, S4, cs.rf_mask_level, cs.rf_mask_far_level);
    }
}

void Clip2Ch::RfStage(int half, const float* T, int f, int E, bool a, bool b) {
    const CompositeSettings& cs = composite_settings;
    const bool shortWindows = cs.rf_short_windows != 0;
    const RfStagePlan p =
        PlanRfStages(f, E, full_stage_start, shaped_mode != 0, cs.rf_schedule_mode, shortWindows, a, b);
    const int N = frame_n;
    const int side = half == 2 ? 1 : 0;
    const int m0 = range_margin(rf_analysis_share, N);
    float* ov = rf_overshoot[side];
    const float* y = oversampled;
    const float S4 = 4.0f * rate;
    const int w = shortWindows ? 128 : 256;
    Clip2ChRfStore* st = rf_store;
    // The analysis reads only tables built for this pass (by the poster or a whole frame).
    if (p.analysis && st && st->sine && st->key_length == w && st->key_rate == S4) {
        int start, end;
        float* fm = st->fm[side];
        // fm[0] stands for position start, and one phase runs through both pieces of a half, so
        // the carrier does not jump where they join.
        uint32_t phase = 0;
        const float* G = gap_curve16;
        auto synth = [&](int from, int count, float* out) {
            rf_fm_synthesize(st->sine, y + from, G ? G + from : nullptr, count, S4, out, phase);
        };
        if (half == 3) {
            start = m0;
            end = 16 * N - m0;
            synth(start, end - start, fm);
        } else if (half == 1) {
            // Each half is circular after the split: half 1 runs on into its own start.
            start = std::max(m0, w);
            // With N = 4096, 256-point windows and no margin this covers 256 to 33024, the last
            // 256 samples being the half's positions 0 to 255 again.
            end = 8 * N + w;
            synth(start, 8 * N - start, fm);
            synth(0, w, fm + (8 * N - start));
        } else {
            // Half 2 runs in from its own end: the w samples before 8N come from 16N - w, so the
            // range can stop w short of 16N.
            start = 8 * N - w;
            end = 16 * N - std::max(m0, w);
            synth(16 * N - w, w, fm);
            synth(8 * N, end - 8 * N, fm + w);
        }
        const int g0 = std::max(start / 16, 16) - 16;
        const int g1 = std::min(std::min(end / 16, 4096) + 16, kOvershoot);
        // Marks are merged by maximum, so the floor has to be written afresh before each analysis
        // or the last one's marks would stay.
        for (int g = g0; g < g1; ++g) ov[g] = 0.04f;
        // The last scheduled pass looks more densely: long windows 16 sub-samples apart instead of
        // 32, short ones 40 instead of 72, and 8 less below quality mode 3.
        int hop = shortWindows ? (p.last ? 40 : 72) : (p.last ? 16 : 32);
        if (quality_mode < 3) hop -= 8;
        const int first = start + (p.last ? 0 : p.offset * (shortWindows ? 32 : 8));
        const float u = (spread_weight(E, f) + 1.0f) / 2.0f;
        float weight[16];
        for (int m = 0; m < 16; ++m) {
            // With u = 1, groups 2 to 14 of a window pass the 0.3 limit below, 7 to 9 at full
            // weight; with u = 0.35 only those three do.
            const float c = m <= 6 ? float(14 - 2 * m) / 15.0f : (m <= 9 ? 0.0f : float(2 * (m - 9)) / 15.0f);
            weight[m] = std::min(u - c, 1.0f);
        }
        for (int s = first; s + w <= end; s += hop) {
            const float P = rf_window_power(*st, side, fm + (s - start));
            if (!(P > 1.0f)) continue;
            // Back from power to amplitude: P = 4 is twice the allowed level and marks with 2.
            const float q = std::sqrt(P);
            const int g = s / 16;
            if (shortWindows) {
                for (int m = 0; m < 8 && g + m < kOvershoot; ++m) ov[g + m] = std::max(ov[g + m], q);
            } else {
                for (int m = 0; m < 16 && g + m < kOvershoot; ++m)
                    if (weight[m] > 0.3f) ov[g + m] = std::max(ov[g + m], weight[m] * q);
            }
        }
    }
    if (!p.bands || transfer_curve_builds == 0) return;
    int first, end, ringMask = -1, ringBase = 0;
    if (half == 3) {
        // The walk starts from the sample before its range, which a whole frame (no ring wraps
        // it round) has only from position 1 on; 64 keeps the range in whole lane quarters.
        first = std::max(m0, 64);
        end = 16 * N - m0;
        if (end - first < 49) return;
    } else {
        ringMask = 8 * N - 1;
        ringBase = half == 2 ? 8 * N : 0;
        // As in the analysis, half 1 runs on 256 sub-samples into its own start, and half 2 begins
        // 256 early, at what is its own end.
        first = half == 1 ? std::max(m0, 256) : 8 * N - 256;
        end = half == 1 ? 8 * N + 256 : 16 * N - std::max(m0, 256);
        if (end - first < 63) return;
    }
    const int after = end / 16;
    // Has to follow the analysis, whose 0.04 floor reaches past the range and would overwrite this
    // lower value.
    if (after + 1 < kOvershoot) ov[after] = ov[after + 1] = 0.01f;
    SlopeKernelArgs k;
    k.V = T;
    k.Wt = ov;
    k.X = oversampled;
    k.first = first;
    k.end = end;
    k.mask = ringMask;
    k.base = ringBase;
    k.c = rate * 5.2083335e-5f;
    k.u = 512.0f;
    k.T = transfer_curve;
    // Both tables are indexed by band_pair, so their entries must stay in matching order.
    if (sse2_enabled.load(std::memory_order_relaxed)) {
        SlopeLaneArgs l;
        l.source = oversampled;
        l.work = band_work[side];
        l.kind = 0;  // each half walks a ring of its own
        l.half = 8 * N;
        static void (*const lanes[4])(const SlopeKernelArgs&, const SlopeLaneArgs&) = {
            band_variant_f, band_variant_d, band_variant_b, band_variant_kernel};
        lanes[p.band_pair](k, l);
    } else {
        static void (*const plain[4])(const SlopeKernelArgs&) = {band_variant_e, band_variant_c, band_variant_a,
                                                                 band_variant_step};
        plain[p.band_pair](k);
    }
}

// The clip comes before the RF stage so that the analysis sees peaks already limited, and
// decimation comes after it because the band steps work on the sixteen-times signal.
void Clip2Ch::TransformFrameFull(int half, bool spectra_out, float* const pair[2], const float* T, int c, float x,
                                 float d, float w, int f, int E, bool a, bool b, bool keep_record,
                                 bool skip_output) {
    if (frame_n < 8 || half < 1 || half > 3 || !pair || !pair[0] || !pair[1] || !T || !oversampled) return;
    if (half == 3) PrepareTransformFull(f, E, a, b);
    const int N = frame_n;
    const int pa = half == 2 ? N / 2 : 0;
    const int pb = half == 1 ? N / 2 : N;
    CompositeForm(half, pair, keep_record);
    Oversample(half, 2);
    composite_clip_by_rule(oversampled, excess_record, T, pa, pb, 16, x, shaped_pass != 0, c, d, w);
    RfStage(half, T, f, E, a, b);
    Decimate(half, 2);
    if (composite)
        composite->FramePost(half, transform_buffers[0], transform_buffers[1], N, keep_record,
                             composite_settings.composite_post_value, skip_output);
    if (skip_output) return;
    if (composite_settings.rf_extra_band_limit) {
        // Both four-times channels low-passed (17.5 kHz to 0 at 18.7 kHz) and clipped per channel.
        const int M = half == 3 ? 4 * N : 2 * N;
        // A half is transformed as a circular signal of its own, with half the length and one
        // order less; at N = 4096 and a rate of 192000 its bins are 93.75 Hz apart instead of
        // 46.875.
        const int o = half == 3 ? order + 2 : order + 1;
        const int from = half == 2 ? 2 * N : 0;
        const float binHz = 4.0f * std::max(rate, 1.0f) / float(M);
        const int group = half == 2 ? 1 : 0;
        for (int ch = 0; ch < 2; ++ch) {
            float* s = post_bins[group][ch];
            fft_forward(plan(o), transform_buffers[ch] + from, s, nullptr);
            for (int k = 0; k <= M / 2; ++k) {
                const float hz = float(k) * binHz;
                const float g = hz <= 17500.0f ? 1.0f : (hz >= 18700.0f ? 0.0f : (18700.0f - hz) / 1200.0f);
                s[2 * k] *= g;
                s[2 * k + 1] *= g;
            }
            fft_inverse(plan(o), s, transform_buffers[ch] + from, nullptr);
            // Removing the highs can raise peaks again, so each filtered channel is clipped once
            // more.
            if (channel_blocks[ch])
                channel_blocks[ch]->ClipOversampled(half, transform_buffers[ch], T, c, true,
                                                    x * composite_settings.rf_channel_clip_scale, 1.0f, d);
        }
    }
    PostProcess(half, transform_buffers, pair, spectra_out && half == 3);
}
