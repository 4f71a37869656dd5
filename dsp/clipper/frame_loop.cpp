// The two-channel engine's frame loop: gap stages and clip-and-shape iterations over a frame pair.
// Each iteration clips the pair's composite (a channel limit, the shaped, wide or full transform)
// and lets both channels' shaping remove what the clip added outside the wanted spectrum. While
// the threaded flag is set every transform is split at the half frame (second half on the job
// thread) and channel 1 is shaped there; the halves and channels share no written memory. Every
// buffer is the engine's or the channel engines'; nothing is allocated.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int32_t kTaskTransformWide = 34;
constexpr int32_t kTaskTransformFull = 36;
constexpr int32_t kTaskShape = 96;
constexpr float kClip = 32768.0f;

// These values also index the loop's counts array, except that a limit step is counted in the
// shaped step's entry, so entry 0 stays unused. Keep the values within 0 to 3.
enum StepKindCode { kStepLimit = 0, kStepShaped = 1, kStepWide = 2, kStepFull = 3 };

// Rounds a non-negative bin count up to a multiple of eight: 42 gives 48, 48 stays 48 and 0 stays
// 0.
int round_up8(int v) { return (v + 7) / 8 * 8; }

float magnitude(float re, float im) { return std::sqrt(re * re + im * im); }

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------

void Clip2Ch::IterationWeights(int E, float* w) {
    // Start from 1 everywhere, so iterations without an entry below, and counts under 3 or over
    // 22, run unweighted.
    std::fill(w, w + kWeights, 1.0f);
    auto set = [&](int i, float v) {
        // The bounds check lets a tail be placed by its distance from the end without writing
        // outside the table.
        if (i >= 0 && i < kWeights) w[i] = v;
    };
    switch (E) {
    case 3: set(2, 4.5f); break;
    case 4: set(2, 3.0f), set(3, 4.5f); break;
    case 5: set(2, 1.75f), set(3, 3.0f), set(4, 5.0f); break;
    case 6: set(2, 1.75f), set(3, 2.5f), set(4, 4.0f), set(5, 6.0f); break;
    case 7: set(2, 1.75f), set(3, 2.5f), set(4, 3.5f), set(5, 4.0f), set(6, 5.0f); break;
    case 8:
    case 9: {
        // The tail is anchored to the last iteration: with E = 8 it fills entries 2 to 7, with E =
        // 9 entries 3 to 8, so the final iteration gets 4.0 either way.
        static constexpr float kTail[6] = {1.75f, 2.25f, 2.75f, 3.25f, 3.75f, 4.0f};
        for (int j = 0; j < 6; ++j) set(E - 6 + j, kTail[j]);
        break;
    }
    default:
        if (E >= 10 && E <= 22) {
            // Same anchoring with eight entries: E = 10 fills 2 to 9 and E = 22 fills 14 to 21.
            static constexpr float kTail[8] = {1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 3.25f, 3.75f, 4.0f};
            for (int j = 0; j < 8; ++j) set(E - 8 + j, kTail[j]);
        }
        break;
    }
}

// The table counts in shaped mode alone, and iterations 0 and 1 are unweighted there too.
float Clip2Ch::IterationWeight(int i) const {
    // Iterations past the table have no weight of their own.
    if (!shaped_mode || i <= 1 || i >= kWeights) return 1.0f;
    return iteration_weights[i];
}

// Returns the iteration that bounds the shaped steps in StepKind. Above quality 2 it is the last
// iteration. Otherwise it lies a little past a sixth of the run and never below 2: E = 12 gives q6
// = 2 and h2 = 6, hence 4, while E = 2 or 3 falls to the second branch and gives 2.
int Clip2Ch::FullStageStart(int E, int quality) {
    if (quality > 2) return E - 1;
    const int q6 = E / 6, h2 = E / 2;
    return q6 + 1 < h2 ? std::max(q6 + 2, 2) : std::max(h2, 2);
}

// Slides from 1 at no overlap to the quality's share, capped by share_max, once the overlap
// reaches half. With quality 3, an overlap of half / 2 and share_max = 1, the result is 1 + 0.5 x
// (0.75 - 1) = 0.875. The overlap ratio is held to 0 .. 1, and a zero half counts as no overlap.
float Clip2Ch::RfAnalysisShare(int overlap, int half, int quality, float share_max) {
    const float q = quality > 3 ? 0.55f : quality == 3 ? 0.75f : 1.0f;
    const float r = half > 0 ? std::min(float(std::max(overlap, 0)) / float(half), 1.0f) : 0.0f;
    return 1.0f + r * (std::min(q, share_max) - 1.0f);
}

void Clip2Ch::LimitHighBand(float* h, int n, const float* e, const float* T) {
    auto limit = [&](int k, float m) {
        // The absolute value keeps the lower bound at or below the upper one whatever the signs of
        // the threshold and the envelope.
        const float t = std::fabs(T[k] * m);
        h[k] = std::min(std::max(h[k], -t), t);
    };
    for (int k = 0; k < std::min(12, n); ++k) limit(k, e[0]);
    if (n <= 99) return;
    // Envelope points are 25 samples apart. The highest s reads e[s + 1], so e must hold entries
    // up to n / 25 - 2; for n = 4096 that is e[161].
    for (int s = 1; s <= n / 25 - 3; ++s)
        for (int j = 0; j < 25; ++j) {
            // f runs from 0 to 0.96, and the next segment's first sample takes e[s + 1] itself, so
            // the limit has no jump between segments.
            const float f = 0.04f * float(j);
            limit(12 + 25 * s + j, (1.0f - f) * e[s] + f * e[s + 1]);
        }
}

float Clip2Ch::LowBandPassWeight(int j, int K) {
    // K = 3 would divide by zero (and 0 x infinity is no weight): no weight then.
    if (K == 3) return 0.0f;
    // A ramp that is zero up to j = 2 and reaches 0.1 at j = K - 1. For K = 13, j = 7 gives 5 / 10
    // x 0.1 = 0.05.
    const float g = float(j - 2) * (1.0f / float(K - 3));
    return std::max(g, 0.0f) * 0.1f;
}

// The order of the tests matters. Without the spectral handoff the answer is a limit or a shaped
// step, so the wide and full cases can rely on the handoff being on. A gap stage (i < 0) that
// passes the first three tests ends as a full step, because the wide test asks for i >= 0.
int Clip2Ch::StepKind(int i, int E, int J, int wide_iterations, bool handoff) const {
    if (i < 0 && quality_mode > 2 && (!handoff || shaped_mode)) return kStepLimit;
    if (!handoff) return kStepShaped;
    if (shaped_mode && i < 0) return kStepShaped;
    if (shaped_mode && i >= 0 && i < E - shaped_tail && i < J - 1) return kStepShaped;
    if (i >= 0 && i < wide_iterations) return kStepWide;
    return kStepFull;
}

// ---- The loop ---------------------------------------------------------------------------------

int Clip2Ch::FrameLoop(float* shape_scratch, bool spectral_handoff, int shape_m, int shape_o, int iterations,
                       float shape_gain0, float shape_gain1, int wide_iterations, int shape_v, bool full_option_a,
                       bool full_option_b, bool shape_flag, bool keep_record) {
    Clip1Ch* ch[2] = {channel_blocks[0], channel_blocks[1]};
    const int N = frame_n, H = frame_half, E = iterations;
    // With an unusable setup the loop touches nothing and names slot 0, where the input already
    // is.
    if (!ch[0] || !ch[1] || N < 8 || N > kMaxFrame || order < 1 || order > kFftMaxOrder || !fft_specs[order - 1] ||
        !clip_thresholds)
        return 0;
    const FftSpec* plan = fft_specs[order - 1];
    const float fs = std::max(rate, 1.0f);
    // A slot is one of two buffers per channel. Shape returns the slot its result is in, and the
    // loop follows it through r.
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) frame_slots[s][c] = ch[c]->work_buffers[s];
    const bool split = threaded != 0;
    const float* T = clip_thresholds;
    const float* Ts = clip_thresholds_split ? clip_thresholds_split : clip_thresholds;
    // The fields of a split wide or full transform's second half.
    auto task_fields = [&](float* const* pair, int count, float x, float d, float w, bool keep, bool skip) {
        // Fill these before PostTask: the job may start at once and takes its arguments from them.
        task_frame = pair;
        task_target = const_cast<float*>(Ts);
        task_count = count;
        task_level = x;
        task_progress = d;
        task_weight = w;
        task_flag = keep ? 1 : 0;
        task_skip_output = skip ? 1 : 0;
    };
    auto forward = [&](float* x) { fft_forward_inplace(plan, x, nullptr); };
    auto inverse = [&](float* x) { fft_inverse_inplace(plan, x, nullptr); };

    // 1. The curve at 16 points per sample, rebuilt when the geometry or the split changes.
    {
        const float* c = gap_curve[split ? 1 : 0];
        const int L = frame_size;
        if (c && gap_curve_table && L >= 1 && L <= kMaxFrame) {
            // The key holds the length, the overlap and the split choice, not the curve's values.
            // Values changed in place under the same key are not picked up here.
            if (gap_curve_key[0] != L || gap_curve_key[1] != frame_overlap || gap_curve_key[2] != int(split)) {
                gap_curve_key[0] = L;
                gap_curve_key[1] = frame_overlap;
                gap_curve_key[2] = int(split);
                for (int i = 0; i < 16 * L; ++i) {
                    // The half-sample shift puts c[m] on entry 16m + 8. Entry 0 has u = 0.5 and
                    // both neighbours clamp to c[0]; entry 16 has u = 1.5 and is the mean of c[0]
                    // and c[1]. The clamps hold the end values over the outer half samples.
                    const float u = float(i + 8) / 16.0f;
                    const int j = int(u);
                    const float f = u - float(j);
                    const int lo = std::max(j - 1, 0), hi = std::min(j, L - 1);
                    gap_curve_table[i] = f * c[hi] + (1.0f - f) * c[lo];
                }
            }
            gap_curve16 = gap_curve_table;
        } else {
            gap_curve16 = nullptr;
        }
    }
    // 2 .. 4.
    rf_analysis_share = RfAnalysisShare(frame_overlap, H, quality_mode, rf_analysis_share_max);
    loop_iterations = E;
    if (composite) composite->SetIterationCount(E);
    // Either full option rules out wide steps; StepKind then gives a full step wherever it would
    // have chosen a wide one.
    if (full_option_a || full_option_b) wide_iterations = 0;
    // 5. The input's spectra, the reference of the gap updates.
    if (gap_stages > 0 && reference_spectra[0] && reference_spectra[1])
        for (int c = 0; c < 2; ++c) fft_forward(plan, frame_slots[0][c], reference_spectra[c], nullptr);
    // 6. Weights.
    if (E != iteration_weights_key) {
        iteration_weights_key = E;
        IterationWeights(E, iteration_weights);
    }
    // 7. Gap ratio: the lows against the highs of both channels.
    float G = 1.0f;
    if (gap_stages >= 1) {
        // Band edges as rounded bin numbers, held to the half spectrum: at 48 kHz with N = 4096
        // the lows are bins 0 to 170 and the highs start at bin 427.
        const int a = std::min(H, int(2000.0f / fs * float(N) + 0.5f));
        const int b = std::min(H, int(5000.0f / fs * float(N) + 0.5f));
        // Both sums start at 1, so silence gives a ratio of 1 and the division never meets a zero.
        double low = 1.0, high = 1.0;
        for (int c = 0; c < 2; ++c) {
            // Slot 1 serves as scratch for the spectra; the input in slot 0 stays a time signal.
            float* X = frame_slots[1][c];
            fft_forward(plan, frame_slots[0][c], X, nullptr);
            for (int k = 0; k < a; ++k) low += magnitude(X[2 * k], X[2 * k + 1]);
            for (int k = b; k < H; ++k) high += magnitude(X[2 * k], X[2 * k + 1]);
        }
        // Never below 1, so the gap ratio can raise the gap stages' clip level but not lower it.
        G = std::max(gap_threshold * float(low / high), 1.0f);
    }
    // 8.
    const int J = FullStageStart(E, quality_mode);
    full_stage_start = J;
    // 9. Pre-shaping passes: they leave the frame as it was and build the excess record.
    if (quality_mode <= 2 && keep_record && loop_save[0] && loop_save[1]) {
        int K = pre_shaping_passes;
        if (quality_mode == 2) K = std::min(K, 3);
        float* const* P0 = frame_slots[0];
        for (int c = 0; c < 2; ++c) std::memcpy(loop_save[c], P0[c], sizeof(float) * size_t(N));
        for (int p = 0; p < K; ++p) {
            shaped_pass = 1;
            // d runs from 0 to 1 and e climbs from 1 towards 3: with K = 3, d is 0, 0.5, 1 and e
            // is about 1, 1.67, 2.33. The max keeps a single pass from dividing by zero.
            const float d = float(p) / float(std::max(K, 2) - 1);
            const float e = 1.0f + float(p) * (2.0f / float(K));
            if (split) {
                SplitFrame(P0, true);
                task_fields(P0, p + 1, 16384.0f, d, e, true, true);
                const bool posted = PostTask(kTaskTransformWide);
                TransformFrameWide(1, false, P0, Ts, p + 1, 16384.0f, d, e, true, true);
                // Wait for the second half before the frame is restored below, since the job works
                // on the same buffers. No JoinFrame is needed: the output is skipped.
                FinishTask(posted);
            } else {
                TransformFrameWide(3, false, P0, T, p + 1, 16384.0f, d, e, true, true);
            }
            for (int c = 0; c < 2; ++c) std::memcpy(P0[c], loop_save[c], sizeof(float) * size_t(N));
        }
    }
    // 10.
    const int s0 = -(gap_stages + gap_lead_stages);
    if (s0 >= E) return 0;
    // Scales the progress d, which is 0 at iterations 0 and 1 and 1 at the last: with E = 10, P =
    // 1/8 and iteration 9 gives 8/8. Short runs take 1 to avoid dividing by zero or a negative
    // count.
    const float P = E < 3 ? 1.0f : 1.0f / float(E - 2);

    int r = 0, n = 0;
    int counts[4] = {0, 0, 0, 0};  // limit and shaped share one counter
    for (int i = s0; i < E; ++i) {
        const float d = float(std::max(i, 1) - 1) * P;
        const int k = i - s0;
        ++n;
        float* const* pair = frame_slots[r];
        shaped_pass = i >= 0 ? shaped_mode : 0;
        ch[0]->SpreadLimitCurve(i);
        ch[1]->SpreadLimitCurve(i);

        float a = 1.0f, w = 1.0f, lambda = -1.0f;
        if (i >= 0) {
            w = IterationWeight(i);
        } else {
            a = G;
            // Counts down to 0 at the last gap stage. With four gap stages and two lead stages, i
            // = -6 gives 5/3, i = -4 gives 1 and i = -1 gives 0. Values above 1 therefore mark
            // lead stages, which skip the priority gain and the pre-clip below.
            lambda = gap_method == 0 ? 0.0f : float(-1 - i) / float(std::max(gap_stages - 1, 1));
            if (gap_method != 0 && lambda <= 1.0f) {
                a *= 1.0f + gap_hf_priority * lambda;
                if (gap_preclip_on && k >= gap_bass_stages) GapPreclip(pair, lambda);
            }
        }
        if (i > 0 && i < highs_protection_reps && imd_protection_on) HighBandEnvelopeLimit(pair);

        const int kind = StepKind(i, E, J, wide_iterations, spectral_handoff);
        int& count = counts[kind == kStepLimit ? kStepShaped : kind];
        // The main iterations number their passes afresh, but just the counter of the kind chosen
        // here restarts; another kind carries on from its gap stages.
        if (i == 0) {
            n = 1;
            count = 1;
            const float s = ch[0]->presaturate_level;
            if (s != 0.0f)
                for (int c = 0; c < 2; ++c) ch[c]->SaturateAndLimit(pair[c], T, s * kClip);
            if (prioritize_mids && input_snapshot[0] && input_snapshot[1])
                for (int c = 0; c < 2; ++c) {
                    // The snapshot is later transformed in place, and its bins 0 to H fill N + 2
                    // floats, hence the two extra places set up here.
                    std::memcpy(input_snapshot[c], pair[c], sizeof(float) * size_t(N + 1));
                    input_snapshot[c][N + 1] = 0.0f;
                }
        } else {
            ++count;
        }

        // F tells the shaping to transform the frame first. Limit and shaped steps leave a time
        // signal, so it follows the handoff. An unsplit wide or full step already returns spectra;
        // a split one returns time signals.
        bool F = spectral_handoff;
        switch (kind) {
        case kStepLimit:
            for (int c = 0; c < 2; ++c) ch[c]->Limit2(pair[c], T, count, false, a * kClip, a * kClip, d);
            break;
        case kStepShaped:
            SubmitTransformShaped(pair, T, Ts, count, keep_record, a * kClip, d, w);
            break;
        case kStepWide: {
            // Half of the 32768 clip level, scaled by a; JoinFrame gets 2x, the undivided level.
            // The full step uses a quarter and 4x in the same way: a = 1.5 gives 12288 and 49152.
            const float x = a * 16384.0f;
            F = split;
            if (split) {
                SplitFrame(pair, keep_record);
                task_fields(pair, count, x, d, w, keep_record, false);
                const bool posted = PostTask(kTaskTransformWide);
                TransformFrameWide(1, false, pair, Ts, count, x, d, w, keep_record, false);
                FinishTask(posted);
                // Joining needs both halves complete, so it must stay after FinishTask.
                JoinFrame(pair, T, keep_record, 2.0f * x);
            } else {
                TransformFrameWide(3, true, pair, T, count, x, d, w, keep_record, false);
            }
            break;
        }
        case kStepFull: {
            const float x = a * 8192.0f;
            const bool oa = i >= 0 && full_option_a, ob = i >= 0 && full_option_b;
            F = split;
            if (split) {
                // The halves only read the curve and the RF tables: built before they are handed out.
                PrepareTransformFull(n, E, oa, ob);
                SplitFrame(pair, keep_record);
                task_fields(pair, count, x, d, w, keep_record, false);
                task_pass_total = n;
                task_iterations = E;
                task_option_a = oa ? 1 : 0;
                task_option_b = ob ? 1 : 0;
                const bool posted = PostTask(kTaskTransformFull);
                TransformFrameFull(1, false, pair, Ts, count, x, d, w, n, E, oa, ob, keep_record, false);
                FinishTask(posted);
                JoinFrame(pair, T, keep_record, 4.0f * x);
            } else {
                TransformFrameFull(3, true, pair, T, count, x, d, w, n, E, oa, ob, keep_record, false);
            }
            break;
        }
        default: break;
        }

        // Shaping of both channels.
        ShapeArguments args;
        args.j = i;
        args.b = r;
        args.iterations = E;
        args.long_overlap = shape_o;
        args.short_overlap = shape_m;
        args.block_shaping = shape_v;
        args.transformed = spectral_handoff ? 1 : 0;
        args.tone_off = shape_flag ? 1 : 0;
        auto shape = [&](int c, float* scratch) {
            if (F) forward(frame_slots[r][c]);
            return ch[c]->Shape(scratch, args.j, args.b, args.iterations, args.long_overlap,
                                c == 0 ? shape_gain0 : shape_gain1, args.short_overlap, args.block_shaping,
                                args.transformed != 0, args.tone_off != 0);
        };
        if (split) {
            task_shape = args;
            task_shape.weight = shape_gain1;
            task_shape_buffer = frame_slots[r][1];
            task_shape_transform = F ? 1 : 0;
            const bool posted = PostTask(kTaskShape);
            const int r0 = shape(0, spectra[0]);
            FinishTask(posted);
            // r changes only once channel 1's job is finished, and both channels continue from the
            // slot channel 0 reports.
            r = r0;
        } else {
            // This call's result is dropped on purpose: r must still name the old slot while
            // channel 1 is shaped, because the lambda reads it.
            shape(0, shape_scratch);
            r = shape(1, shape_scratch);
        }

        // Snapshot blend at iteration 0: the iteration-0 input mixed back in per bin.
        if (i == 0 && prioritize_mids && input_snapshot[0] && input_snapshot[1] && blend_weights)
            for (int c = 0; c < 2; ++c) {
                float* X = frame_slots[r][c];
                float* S = input_snapshot[c];
                forward(X);
                forward(S);
                for (int b = 0; b <= H; ++b) {
                    const float wb = blend_weights[b];
                    // A weight of 1 restores the snapshot's bin and 0 keeps the shaped one; with
                    // 0.25, a snapshot value of 1000 and a shaped 2000 give 1750.
                    X[2 * b] = S[2 * b] * wb + X[2 * b] * (1.0f - wb);
                    X[2 * b + 1] = S[2 * b + 1] * wb + X[2 * b + 1] * (1.0f - wb);
                }
                inverse(X);
            }
        if (i < 0) GapUpdate(i, k, lambda, r);
    }
    return r;
}

// ---- Gap stages and the high-band limit -------------------------------------------------------

Clip2Ch::GapBands Clip2Ch::GapUpdateBands(int i, int k, float lambda) const {
    GapBands g;
    if (gap_method == 0) {
        g.f1 = 2400.0f;
        g.f2 = 4800.0f;
    } else if (lambda > 1.0f) {
        g.f1 = 24000.0f;
        g.f2 = 48000.0f;
    } else {
        g.f1 = gap_freq_base + lambda * gap_freq_span;
        // At i = -1 lambda is 0, so the last stage's bands are exactly gap_freq_base and
        // gap_upper_base_last.
        g.f2 = i == -1 ? gap_upper_base_last + lambda * gap_upper_span_last : gap_upper_base + lambda * gap_upper_span;
    }
    if (k < gap_bass_stages) {
        // The bass edge climbs from 30 Hz to its setting over the bass stages: 120 Hz in four
        // stages gives 30, 60, 90, 120. Settings under 30 Hz, a single bass stage and method 0 use
        // the setting directly.
        const float rho = gap_bass_stages != 1 && gap_method != 0
                              ? 1.0f - float(k) / float(gap_bass_stages - 1)
                              : 0.0f;
        float beta = gap_bass_freq;
        if (beta >= 30.0f) beta -= (beta - 30.0f) * rho;
        g.bass = std::max(beta, 0.0f);
        g.last_bass = k == gap_bass_stages - 1;
    }
    return g;
}

void Clip2Ch::GapUpdate(int i, int k, float lambda, int r) {
    if (!reference_spectra[0] || !reference_spectra[1]) return;
    const FftSpec* plan = fft_specs[order - 1];
    const GapBands g = GapUpdateBands(i, k, lambda);
    for (int c = 0; c < 2; ++c) {
        float* X = frame_slots[r][c];
        // The slot holds the shaped time signal; it becomes a spectrum for the update and is
        // turned back for the next iteration.
        fft_forward_inplace(plan, X, nullptr);
        channel_blocks[c]->Update(gap_method == 3, reference_spectra[c], X, g.last_bass, g.f1, g.f2, g.bass,
                                  1.5f * g.bass);
        fft_inverse_inplace(plan, X, nullptr);
    }
}

void Clip2Ch::GapPreclip(float* const pair[2], float lambda) {
    if (!preclip_scratch[0] || !preclip_scratch[1]) return;
    const int N = frame_n, H = frame_half;
    const float fs = std::max(rate, 1.0f);
    // Bins below last feed the pre-clip, with fades u bins wide. At 48 kHz, N = 4096 and a 4000 Hz
    // edge: last = 344, u = 48, D = 248 and F = 296. If the band is too narrow for both fades or
    // reaches H, the pair is left as it was.
    const int last = round_up8(int((gap_freq_base + lambda * gap_freq_span) * float(N) / fs));
    const int u = std::max(round_up8(int(500.0f * float(N) / fs)), 8);
    const int D = last - 2 * u, F = u + D;
    if (!(last < H && D > 0)) return;
    // Dividing by u + 1 keeps the fade strictly between 1 and 0, so neither end repeats its
    // neighbour's full or zero gain.
    const float sigma = 1.0f / float(u + 1);
    const FftSpec* plan = fft_specs[order - 1];
    for (int c = 0; c < 2; ++c) {
        float* X = pair[c];
        float* Y = preclip_scratch[c];
        fft_forward_inplace(plan, X, nullptr);
        for (int b = 0; b < F; ++b) Y[2 * b] = X[2 * b], Y[2 * b + 1] = X[2 * b + 1];
        for (int b = F; b < last; ++b) {
            const float g = 1.0f - float(b - F + 1) * sigma;
            Y[2 * b] = X[2 * b] * g;
            Y[2 * b + 1] = X[2 * b + 1] * g;
        }
        for (int b = last; b <= H; ++b) Y[2 * b] = Y[2 * b + 1] = 0.0f;
        fft_inverse_inplace(plan, Y, nullptr);
        channel_blocks[0]->LimitSimple(Y, clip_thresholds, false, kClip * gap_preclip_level);
        // Clipping spreads energy beyond the band. Taking back bins below F alone keeps the
        // products above it out of X.
        fft_forward_inplace(plan, Y, nullptr);
        for (int b = 0; b < D; ++b) X[2 * b] = Y[2 * b], X[2 * b + 1] = Y[2 * b + 1];
        // The crossfade ends at F, where the fade on Y's input begins, so X never takes a bin that
        // was attenuated before the clip.
        for (int b = D; b < F; ++b) {
            const float g = 1.0f - float(b - D + 1) * sigma;
            X[2 * b] = Y[2 * b] * g + X[2 * b] * (1.0f - g);
            X[2 * b + 1] = Y[2 * b + 1] * g + X[2 * b + 1] * (1.0f - g);
        }
        fft_inverse_inplace(plan, X, nullptr);
    }
}

void Clip2Ch::HighBandEnvelopeLimit(float* const pair[2]) {
    if (!high_band[0] || !high_band[1] || !high_band_envelope[0] || !high_band_envelope[1]) return;
    const int N = frame_n;
    const FftSpec* plan = fft_specs[order - 1];
    for (int c = 0; c < 2; ++c) fft_forward(plan, pair[c], spectra[c], nullptr);
    ExtractBand(spectra, high_band, 5000.0f, 6000.0f, -1.0f, -1.0f);
    for (int c = 0; c < 2; ++c) {
        float* x = pair[c];
        float* h = high_band[c];
        // Taking the band out and adding it back limited leaves the rest of the signal alone;
        // where the limit does not act, the sample returns to its value apart from rounding.
        for (int j = 0; j < N; ++j) x[j] -= h[j];
        LimitHighBand(h, N, high_band_envelope[c], clip_thresholds);
        for (int j = 0; j < N; ++j) x[j] += h[j];
    }
}
