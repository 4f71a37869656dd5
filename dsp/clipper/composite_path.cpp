// The clipper block's composite path: the final clipping of a stereo frame handed to the
// two-channel engine, which clips both channels together against the multiplex they form. The
// channel engines have run their analysis (and intermodulation protection) in the column steps,
// or it runs here; then the pair's pre-limiter, the band gains, the low-band passes and the
// engine's frame loop, and the pair goes to the block's output buffer; last the composite model's
// own signal is band-limited and overlap-added. Every array is a channel engine's, the engine's,
// the model's or a block scratch half; nothing is allocated.
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_settings.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_registry.h"

namespace {

constexpr int kStride = 4224;
constexpr int32_t kTaskAnalyze = 80;

inline int round_down8(int v) { return v & ~7; }

double sum_squares(const float* v, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += double(v[i]) * v[i];
    return s;
}

}  // namespace

void Clip::CompositePath(ChainContext* context, const ClipSettings& S, const CompositeCall& call) {
    Clip2Ch& e = *stereo_engine;
    Clip1Ch* ch[2] = {channel_engines[0].get(), channel_engines[1].get()};
    const ClipCallInputs& in = inputs;
    const ChainWindows* windows = context->chainWindows;
    const int N = context->frameSize, H = N / 2, order = context->fftOrder;
    const float rate = context->sampleRate, fs = std::max(rate, 1.0f);
    const FftSpec* plan = order >= 1 && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr;
    if (!plan || !e.SetFrame(rate, order)) return;
    auto bin = [&](float f) { return int(float(N) * f / fs); };

    // 1. Settings of the engine.
    const int Q = in.quality_mode;
    e.threaded = in.use_job_thread && e.job ? 1 : 0;
    // The engine's tasks run on column 1's job thread at the priority of the thread that waits.
    if (e.threaded && job_slot && job_slot[1].thread) copy_thread_priority(pthread_self(), job_slot[1].thread);
    e.channel_blocks[0] = ch[0];
    e.channel_blocks[1] = ch[1];
    e.composite = call.model;
    // The model's hand-off: its own signal is band-limited at channel 0's cut-off (16 kHz when
    // the channel has none), and the quadrature term runs when the setting and the model allow it.
    const Clip1Ch& c0 = *ch[0];
    call.model->SetCutoffHz(c0.use_cutoff ? float(c0.cutoff_freq) : 16000.0f);
    const bool quadrature_active = S.composite_add_quadrature && call.model->QuadratureSwitch();
    e.clip_thresholds = windows->window;
    e.clip_thresholds_split = windows->window_faded;
    e.gap_curve[0] = windows->reciprocal;
    e.gap_curve[1] = windows->reciprocal_faded;
    e.frame_size = N;
    e.frame_overlap = context->overlap;
    e.dc_flag = in.dc_flag ? 1 : 0;
    e.imd_protection_on = S.bass_clip_enabled;
    e.highs_clip_level = S.Loudness_abdp_highs_clipping_level;
    e.highs_protection_reps = S.clipper_highs_protection_reps;
    e.prioritize_mids = S.clipper_prioritize_mids;
    e.shaped_mode = S.new_clip_method_mirror_vantor;
    for (Clip1Ch* c : ch) c->final_boost = S.new_clip_method_mirror_vantor != 0;
    e.shaped_tail = in.stereo_limit_on ? -1 : S.clipper_quality_composite_vantor_reps_upsampled;
    e.quality_mode = Q;
    e.blend_weights = call.blend;
    // The gap stages from S, kept in limiter mode (the channel engines clear theirs).
    e.gap_stages = call.gap_stages;
    if (S.clipper_new_bass_gap_protection_on) {
        const int lead = std::min(e.gap_stages, S.clipper_new_bass_gap_protection_separate_stages);
        const int bass = std::min(e.gap_stages + lead, S.clipper_new_bass_gap_protection_total_stages);
        e.gap_lead_stages = std::min(lead, bass);
        e.gap_bass_stages = bass;
    } else {
        e.gap_lead_stages = e.gap_bass_stages = 0;
    }
    e.gap_bass_freq = c0.gap_bass_freq;
    e.gap_threshold = c0.gap_threshold;
    e.gap_preclip_on = c0.gap_preclip_on;
    e.gap_preclip_level = c0.gap_preclip_level;
    e.gap_method = c0.gap_method;
    e.gap_hf_priority = c0.gap_hf_priority;
    e.gap_freq_base = c0.gap_freq_base;
    e.gap_freq_span = c0.gap_freq_span;
    e.gap_upper_base = c0.gap_upper_base;
    e.gap_upper_span = c0.gap_upper_span;
    e.gap_upper_base_last = c0.gap_upper_base_last;
    e.gap_upper_span_last = c0.gap_upper_span_last;
    e.gap_freq_offset = c0.gap_freq_offset;
    if (Q > 2) {
        e.gap_lead_stages = 0;
        e.gap_stages = std::min(e.gap_stages, 3);
        e.gap_bass_stages = std::min(e.gap_bass_stages, e.gap_stages);
        if (e.gap_method == 2) e.gap_method = 1;
    }
    // The frame step's re-synthesis of the high band follows the gap method: its mode, its three
    // or five rounds (the mode-count selector is the quality mode, as the job thread's rounds
    // are), its levels and its crossovers are the engine's, so that the caller's own rounds and
    // the job thread's give the same band. The pre-bass clipper is its pre-pass (with its
    // squared taper), the secondary bass clipper its post-pass.
    Clip2Ch::FrameSettings& step = e.frame_settings;
    step.resynthesis = e.gap_method;
    step.mode_count = Q;
    step.resynthesis_gain = e.gap_hf_priority;
    step.level_gain = e.highs_clip_level;
    step.mix_slope1 = e.gap_freq_span;
    step.mix_base1 = e.gap_freq_base;
    step.mix_offset = e.gap_freq_offset;
    step.mix_slope2 = e.gap_upper_span;
    step.mix_base2 = e.gap_upper_base;
    // The smoothing holds the high band to the channel's block envelope as often as the highs
    // protection runs, the count the column steps' intermodulation stage runs it by.
    step.smoothing_count = S.clipper_highs_protection_reps;
    auto reps = [Q](int32_t r) { return Q > 2 ? std::min(r, 1) : r; };
    step.pre_pass = S.stage1_clipper_lowbass_on;
    step.pre_passes = reps(S.stage1_clipper_bass_strict_clipping_reps);
    step.pre_taper = S.stage1_bol;
    step.pre_low = S.stage1_clipper_lowbass_static_clip_stopfreq_1;
    step.pre_high = S.stage1_clipper_lowbass_static_clip_stopfreq_2;
    step.pre_level = S.stage1_lowbass_clip_level;
    step.post_pass = S.stage3_clipper_lowbass_on;
    step.post_passes = reps(S.stage3_clipper_bass_strict_clipping_reps);
    step.post_low = S.stage3_clipper_lowbass_static_clip_stopfreq_1;
    step.post_high = S.stage3_clipper_lowbass_static_clip_stopfreq_2;
    step.post_level = S.stage3_lowbass_clip_level;
    // The work arrays: the channel engines' own.
    for (int c = 0; c < 2; ++c) {
        Clip1Ch& k = *ch[c];
        e.frame_slots[0][c] = k.work_buffers[0];
        e.frame_slots[1][c] = k.work_buffers[1];
        e.high_band[c] = k.limit_gain;
        e.high_band_envelope[c] = k.envelope_thresholds;
        e.preclip_scratch[c] = k.band_full;
        e.input_snapshot[c] = k.input_snapshot;
        e.reference_spectra[c] = k.gap_reference;
    }
    float* const slot0[2] = {ch[0]->work_buffers[0], ch[1]->work_buffers[0]};
    const size_t bytes = sizeof(float) * size_t(N);

    // 2. The channel analysis: run here when the column steps were skipped, else theirs.
    int32_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    float o5[2] = {1.0f, 1.0f};
    if (call.t_low) {
        auto frame = [&](float* base, int c) { return base + size_t(c) * kStride; };
        if (e.threaded) {
            e.task_analyze_a = frame(scratch_main, 1);
            e.task_analyze_b = frame(scratch_side, 1);
            e.task_analyze_c = o5;
            const bool posted = e.PostTask(kTaskAnalyze);
            ch[0]->Analyze(e.spectra[0], frame(scratch_main, 0), frame(scratch_side, 0), &o1, &o2, &o3, &o4, &o5[0]);
            e.FinishTask(posted);
        } else {
            for (int c = 0; c < 2; ++c)
                ch[c]->Analyze(call.column_spectra + size_t(c) * kStride, frame(scratch_main, c),
                               frame(scratch_side, c), &o1, &o2, &o3, &o4, &o5[c]);
        }
    } else {
        o1 = c0.analysis_hop;
        o2 = c0.analysis_taper;
        o3 = c0.analysis_passes;
        o4 = c0.analysis_level;
        for (int c = 0; c < 2; ++c) o5[c] = ch[c]->frame_energy;
    }

    // 3, 4. The pair's intermodulation protection (the two-channel engine's frame step on slot
    // 0, from the frame as it stands) and the pre-limiter of the pair: the protection first when
    // the pre-limiter follows it, otherwise after it; once in any case.
    const bool P = c0.prelimiter_on, I = S.bass_clip_enabled != 0, A = c0.prelimiter_after_imd;
    const auto protect = [&] {
        for (int c = 0; c < 2; ++c)
            if (e.stored_input[c]) std::memcpy(e.stored_input[c], slot0[c], bytes);
        e.Run(slot0, call.column_flag != 0);
    };
    if (I && A) protect();
    if (P && (call.t_low || (I && A))) {
        if (PreLimitPair(context, o5)) {
            composite_done = true;
            return;
        }
    }
    if (I && !A) protect();

    // 5. Band gains.
    for (Clip1Ch* c : ch) c->ApplyBandGains(o2, o1);

    // 6. Low-band passes.
    float* const shape_scratch = call.column_spectra;
    const int Pn = round_down8(N / 64 + 7);
    const float fade = 1.0f / float(std::max(Pn, 1));
    int Qb = std::min(bin(4800.0f), N - Pn);
    Qb = Qb < 0 ? 0 : round_down8(Qb + 7);
    const int Rb = round_down8(std::min(bin(2400.0f), N - 1) + 7);
    const int Qh = std::min(Qb, H), Rh = std::min(Rb, Qh);
    auto low_taper = [&](float* X) {
        for (int m = 0; m < Pn && Qb + m <= H; ++m) {
            const float g = 1.0f - fade / 2.0f - float(m) * fade;
            X[2 * (Qb + m)] *= g;
            X[2 * (Qb + m) + 1] *= g;
        }
        for (int i = 2 * (Pn + Qb); i < N; ++i) X[i] = 0.0f;
    };
    int passes = std::clamp(call.lowband_passes, 0, 3);
    if (passes == 2 && in.high_quality) passes = 3;
    float Z[2] = {0.0f, 0.0f};
    for (int j = 0; j < passes; ++j) {
        for (int c = 0; c < 2; ++c) {
            std::memcpy(ch[c]->pass_saved, slot0[c], bytes);
            fft_forward_inplace(plan, slot0[c], nullptr);
            low_taper(slot0[c]);
            fft_inverse_inplace(plan, slot0[c], nullptr);
        }
        const int iterations = j == 2 ? 1 : 3;
        int k = e.FrameLoop(shape_scratch, false, o2, o1, iterations, 0.0f, 0.0f, 0, 0, false, false, true, false);
        for (int c = 0; c < 2; ++c) {
            std::memcpy(ch[c]->pass_low, e.frame_slots[k][c], bytes);
            std::memcpy(slot0[c], ch[c]->pass_saved, bytes);
        }
        const bool handoff = Q <= 0 && S.preclip_oversample_x16;
        k = e.FrameLoop(shape_scratch, handoff, o2, o1, iterations, 0.0f, 0.0f, 1, 0, false, false, true, false);
        for (int c = 0; c < 2; ++c) {
            Clip1Ch& chc = *ch[c];
            float* w = e.frame_slots[k][c];
            if (j == 0) {
                fft_forward(plan, w, chc.pass_check, nullptr);
                low_taper(chc.pass_check);
                fft_inverse_inplace(plan, chc.pass_check, nullptr);
                const double rho =
                    std::sqrt((1.0 + sum_squares(chc.pass_check, N)) / (1.0 + sum_squares(chc.pass_low, N)));
                const double r = rho * std::pow(rho, 0.25);
                Z[c] = r < 11.0 / 12.0 ? 0.0f : float(1.0 - std::max(15.0 * (1.0 - r) - 0.25, 0.0));
            }
            fft_forward_inplace(plan, w, nullptr);
            fft_forward_inplace(plan, chc.pass_low, nullptr);
            std::memcpy(w, chc.pass_low, sizeof(float) * size_t(2 * Rh));
            for (int m = Rh; m < Qh; ++m) {
                const float g = (float(m - Rb) + 0.5f) / float(Qb - Rb + 1);
                w[2 * m] = (1.0f - g) * chc.pass_low[2 * m] + g * w[2 * m];
                w[2 * m + 1] = (1.0f - g) * chc.pass_low[2 * m + 1] + g * w[2 * m + 1];
            }
            if (j == 0) {
                fft_inverse(plan, w, slot0[c], nullptr);
            } else {
                fft_inverse_inplace(plan, w, nullptr);
                for (int i = 0; i < N; ++i) slot0[c][i] = (1.0f - Z[c]) * w[i] + Z[c] * chc.pass_saved[i];
            }
        }
    }
    const float x0 = passes > 0 ? 1.0f - Z[0] : 0.0f, x1 = passes > 0 ? 1.0f - Z[1] : 0.0f;

    // 7. The final frame loop.
    const bool option_a = call.model->OptionA(), option_b = call.model->OptionB() && !option_a;
    const int k = e.FrameLoop(shape_scratch, call.column_flag != 0, o2, o1, o3, x0, x1, o4, o3, option_a, option_b,
                              false, quadrature_active);

    // 8. Output and levels.
    for (int c = 0; c < 2; ++c) {
        float* out = scratch_out + size_t(c) * kStride;
        std::memcpy(out, e.frame_slots[k][c], bytes);
        ch[c]->output_level_ratio = float(std::sqrt((1.0 + sum_squares(out, N)) / std::max(double(o5[c]), 1e-30)));
    }

    // 9. The model's own signal: its frame band-limited at the cut-off, then overlap-added.
    call.model->BandLimitFrame();
    composite_model_overlap_add(call.model->ModelSignal());
    composite_done = true;
}

void composite_model_overlap_add(const CompositeModelSignal& s) {
    const int T = s.length, M = s.overlap, U = T - M;
    if (T <= 0 || M < 0 || M > T || !s.window_a || !s.window_b || !s.frame || !s.tail || !s.output) return;
    const float *wa = s.window_a, *wb = s.window_b;
    float *frame = s.frame, *tail = s.tail, *output = s.output;
    for (int i = 0; i < M; ++i) {
        output[i] = wa[i] * frame[i] + wa[U + i] * tail[U + i];
        tail[U + i] = frame[U + i];
    }
    for (int i = M; i < U; ++i) output[i] = frame[i];
    for (int i = U; i < T; ++i) output[i] = wb[i] * frame[i];
}

bool Clip::PreLimitPair(ChainContext* context, const float o5[2]) {
    Clip2Ch& e = *stereo_engine;
    Clip1Ch* ch[2] = {channel_engines[0].get(), channel_engines[1].get()};
    const int N = context->frameSize, H = N / 2, order = context->fftOrder;
    const float fs = std::max(context->sampleRate, 1.0f);
    const FftSpec* plan = fft_specs[order - 1];
    const size_t bytes = sizeof(float) * size_t(N);
    auto bin = [&](float f) { return int(float(N) * f / fs); };
    const Clip1Ch& c0 = *ch[0];
    float* const slot0[2] = {ch[0]->work_buffers[0], ch[1]->work_buffers[0]};

    // 1 .. 4. The full band, the band below about 5 kHz and the band from 400 Hz to 5 kHz.
    for (int c = 0; c < 2; ++c) {
        Clip1Ch& k = *ch[c];
        if (c0.prelimiter_diff) std::memcpy(k.saved_input, slot0[c], bytes);
        std::memcpy(k.band_full, slot0[c], bytes);
        float* X = k.bins_full;
        fft_forward(plan, slot0[c], X, nullptr);
        auto scale = [&](int b, float g) {
            X[2 * b] *= g;
            X[2 * b + 1] *= g;
        };
        const int d = bin(4500.0f), e1 = std::min(bin(5500.0f), H - 1);
        if (d < H) {
            for (int b = d + 1; b <= e1; ++b) scale(b, 1.0f - float(b - d) / float(e1 - d + 1));
            for (int b = std::max(e1 + 1, d + 1); b <= H; ++b) scale(b, 0.0f);
        } else {
            scale(H, 0.0f);
        }
        fft_inverse(plan, X, k.band_low, nullptr);  // keeps X: the mid band is cut from it
        const int b0 = std::max(std::min(bin(400.0f), H), 0), b1 = std::max(std::min(bin(800.0f), H), 0);
        for (int b = 0; b < b0; ++b) scale(b, 0.0f);
        for (int b = b0; b < b1; ++b) scale(b, float(b - b0 + 1) / float(b1 - b0 + 1));
        fft_inverse(plan, X, k.band_mid, nullptr);
    }
    // 5. Each band of the pair clipped against the composite.
    const float* T = e.clip_thresholds;
    const float* bounds[2] = {T, T};
    const float x = 32768.0f * c0.prelimiter_level;
    for (int band = 0; band < 3; ++band) {
        float* pair[2];
        for (int c = 0; c < 2; ++c)
            pair[c] = band == 0 ? ch[c]->band_full : band == 1 ? ch[c]->band_low : ch[c]->band_mid;
        e.SubmitTransform(pair, bounds, const_cast<float*>(e.clip_thresholds_split), e.bass_share_active != 0, x);
    }
    // 6. The band merge, in blocks or over the whole frame.
    const int bands = c0.prelimiter_bands;
    for (int c = 0; c < 2; ++c) {
        Clip1Ch& k = *ch[c];
        if (bands < order) {
            const int b = std::clamp(bands, 1, 12);
            k.HighBandBlocks(b, 1 << b, slot0[c], k.work_buffers[1]);
            std::memcpy(slot0[c], k.work_buffers[1], bytes);
        } else {
            double root_sum = 0.0;
            for (int i = 0; i < N; ++i) root_sum += std::sqrt(std::max(T[i], 0.0f));
            const float L2 = c0.prelimiter_level * c0.prelimiter_band_level * (32768.0f / float(N)) * float(root_sum);
            fft_forward(plan, slot0[c], k.bins_input, nullptr);
            fft_forward(plan, k.band_full, k.bins_full, nullptr);
            fft_forward(plan, k.band_low, k.bins_low, nullptr);
            fft_forward(plan, k.band_mid, k.bins_mid, nullptr);
            k.HighBand(k.bins_full, k.bins_low, k.bins_mid, k.bins_input, N, L2);
            // HighBand leaves the merged bins in its input spectrum.
            fft_inverse(plan, k.bins_input, slot0[c], nullptr);
        }
    }
    // 7. The monitor and difference outputs end the path.
    if (!c0.prelimiter_monitor && !c0.prelimiter_diff) return false;
    for (int c = 0; c < 2; ++c) {
        float* out = scratch_out + size_t(c) * kStride;
        std::memcpy(out, slot0[c], bytes);
        ch[c]->output_level_ratio = float(std::sqrt((1.0 + sum_squares(out, N)) / std::max(double(o5[c]), 1e-30)));
        if (c0.prelimiter_diff)
            for (int i = 0; i < N; ++i) out[i] -= ch[c]->saved_input[i];
    }
    return true;
}
