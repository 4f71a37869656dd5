// The clipper block's frame: per-channel parameters from the settings, the column steps of both
// channels (the second on the worker's job thread when asked), the side limiter and the guarded
// output with the meters.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <algorithm>

#include "platform/semaphore.h"
#include "platform/thread_failure.h"
#include "platform/thread_registry.h"
#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_settings.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/kernels/chain_windows.h"

namespace {

// Distance in floats between channel 0 and channel 1 in the two-channel buffers, including mainIn,
// sideIn and out, so a caller must lay its frames out with the same step. A half must hold at
// least N + 2 floats, because the imd_correction half is cleared to that length.
constexpr int kStride = 4224;
// Buffers of one call: the input pair, the side pair, the output pair, the columns' bins area when
// the caller gives none, and the six that the channel engines borrow (one half each).
constexpr int kFrameBuffers = 4;
// Must agree with the indices 0 to 5 handed to the engines in step 14. The pool check at entry and
// the release loop use it too.
constexpr int kLentBuffers = 6;

// Stands in for a block whose settings pointer is null, so the code below can read S without
// testing it.
const ClipSettings kDefaultSettings{};

// One print state per message at file scope, shared by the blocks of the process;
// short_pool_reported adds a flag per block on top.
PrintOnce short_pool_print;
PrintOnce job_wait_print;

// Counts the entries whose in_use is 0 and reserves nothing. The answer stays true for Process
// only while nobody else claims from the same pool before its own claims are made.
int free_buffers(const ScratchPool* pool) {
    int n = 0;
    for (int i = 0; i < kScratchBufferCount; ++i) n += pool->in_use[i] == 0;
    return n;
}

// An output sample: kept when strictly inside (-400,000, 400,000), else (and for NaN) 0.
inline float guard(float v) { return (v > -400000.0f && v < 400000.0f) ? v : 0.0f; }

}  // namespace

// Waits until the job thread has posted done. True means the post was taken or already there;
// false means the wait itself failed, and Process then treats the job as failed and runs column 1
// on the calling thread.
bool clip_wait_done(Semaphore* done) {
    if (done->Look()) return true;
    for (;;) {
        if (done->WaitOnce() == 0) return true;
        // Copied at once, since the library calls below may change errno.
        const int e = errno;
        // A signal that interrupts the wait says nothing about the job, so the wait simply starts
        // again.
        if (e == EINTR) continue;
        char text[64];
        std::snprintf(text, sizeof(text), "sem_wait returned -1, errno = %d\n", e);
        print_once(job_wait_print, text);
        return false;
    }
}

// Neutral readings until the first frame: ratio 1, gain 1, overshoot 0. The restart byte starts at
// 1 so that the first Update stores its values outright; otherwise a first gain of 1.2 would be
// held at min(1.0, 1.2) = 1.0.
ClipMeters::ClipMeters() {
    for (int c = 0; c < 2; ++c) {
        output_ratio[c].store(1.0f, std::memory_order_relaxed);
        bass_gain_min[c].store(1.0f, std::memory_order_relaxed);
        bass_overshoot_max[c].store(0.0f, std::memory_order_relaxed);
        restart[c].store(1, std::memory_order_relaxed);
    }
}

// Copies the meters and then asks for a new hold period. The held extremes are not cleared here,
// so a second Take before the next Update returns the same numbers.
ClipMeters::Reading ClipMeters::Take() {
    Reading r{};
    for (int c = 0; c < 2; ++c) {
        r.output_ratio[c] = output_ratio[c].load(std::memory_order_relaxed);
        r.bass_gain_min[c] = bass_gain_min[c].load(std::memory_order_relaxed);
        r.bass_overshoot_max[c] = bass_overshoot_max[c].load(std::memory_order_relaxed);
    }
    // Only a request: Update does the restart itself, which leaves the writing of the extremes to
    // the processing side.
    for (auto& b : restart) b.store(1, std::memory_order_release);
    return r;
}

// The ratio is the latest value, while the gain minimum and overshoot maximum are held since the
// last restart. The hold is a load followed by a store, not one atomic step, so a channel must
// have one updater at a time.
void ClipMeters::Update(int c, float ratio, float bass_gain, float bass_overshoot) {
    output_ratio[c].store(ratio, std::memory_order_relaxed);
    // Taking the restart byte in one step: a restart asked for after this point is seen by the
    // next update.
    if (restart[c].exchange(0, std::memory_order_acq_rel)) {
        bass_gain_min[c].store(bass_gain, std::memory_order_relaxed);
        bass_overshoot_max[c].store(bass_overshoot, std::memory_order_relaxed);
    } else {
        // With 0.8 held, a frame gain of 0.9 leaves 0.8 and a gain of 0.7 replaces it; the
        // overshoot below works the same way towards larger values.
        bass_gain_min[c].store(std::min(bass_gain_min[c].load(std::memory_order_relaxed), bass_gain),
                               std::memory_order_relaxed);
        bass_overshoot_max[c].store(std::max(bass_overshoot_max[c].load(std::memory_order_relaxed), bass_overshoot),
                                    std::memory_order_relaxed);
    }
}

// Returns three base and span pairs, an offset and the legacy flag. Method 0 or the legacy
// priority gives the fixed set and ignores f. Otherwise the pairs slide with f while their sums
// stay at 10000, 15000 and 15000: f = 6000 gives 6000 + 4000, 7300 + 7700 and 8600 + 6400.
ClipCrossovers clip_crossovers(int method, bool legacy_priority, float f) {
    if (method == 0 || legacy_priority) return {5800.0f, 5400.0f, 7000.0f, 7000.0f, 7000.0f, 7000.0f, 0.0f, true};
    // The cap keeps the first span from going negative: f = 12000 is taken as 10000, which leaves
    // a span of 0.
    f = std::min(f, 10000.0f);
    return {f, 10000.0f - f, 1300.0f + f, 13700.0f - f, 2600.0f + f, 12400.0f - f, 650.0f, false};
}

// Works out two numbers that exclude each other: S, the stages of the new gap protection, and G,
// the mode 0 to 2 of the old one.
ClipGapModes clip_gap_modes(const ClipSettings& s, bool high_quality, bool preemphasized) {
    int S = s.clipper_new_highs_gap_protection;
    // Halves rounding up, so a protection that is on stays on: 5 becomes 3, 2 becomes 1, 1 stays 1
    // and 0 stays 0.
    if (!high_quality) S = (S + 1) / 2;
    int G;
    // In this branch the mode is at least 1 and the preemphasized argument is not consulted. The
    // always_hq setting gives 2 even without high quality, while the preemphasized pair gives 2
    // only together with high_quality.
    if (s.clipper_highs_gap_protection_always) {
        if (s.clipper_highs_gap_protection_always_hq) G = 2;
        else if (s.clipper_highs_gap_protection_preemphasized && s.clipper_highs_gap_protection_preemphasized_hq &&
                 high_quality)
            G = 2;
        else G = 1;
    } else if (s.clipper_highs_gap_protection_preemphasized && preemphasized) {
        G = (s.clipper_highs_gap_protection_preemphasized_hq && high_quality) ? 2 : 1;
    } else {
        G = 0;
    }
    // The new stages take precedence: a setting of 3 without high quality gives S = 2 and G = 0,
    // whatever the branches above chose.
    if (S > 0) G = 0;
    return {S, G};
}

// Turns a curve value in decibels into the linear amount above unity, floored at 0: 20 dB gives 10
// - 1 = 9, while 0 dB and anything below give 0.
float clip_curve_excess(float v) { return std::max(std::pow(10.0f, v / 20.0f) - 1.0f, 0.0f); }

// Runs one frame from parameters through columns, composite path and side limiter to the guarded
// output. Invalid arguments, an unsuitable frame size or a refused SetFrame return without writing
// out; a short pool writes the guarded input instead. These exits all come before the first claim,
// so none has a buffer to give back.
void Clip::Process(const ScratchRecord* scratch, const ClipJobSlot* jobSlot, ChainContext* context,
                   float* columnBins, const float* mainIn, const float* sideIn, float* out, uint8_t columnFlag,
                   int channels, bool composite, CompositeLink* model, bool neutral, bool limiterAllowed,
                   int emphasisIndex) {
    Clip1Ch* engines[2] = {channel_engines[0].get(), channel_engines[1].get()};
    if (!engines[0] || !engines[1] || !context || !mainIn || !out) return;
    const ChainWindows* windows = context->chainWindows;
    auto* pool = static_cast<ScratchPool*>(context->scratchPool);
    const int N = context->frameSize;
    // N must be a power of two from 16 up to both the engine's limit and the window tables'
    // capacity. N & (N - 1) clears the lowest set bit: 1024 gives 0 and passes, 1536 gives 1024
    // and is refused.
    if (!windows || !pool || N < 16 || N > Clip1Ch::kMaxFrame || (N & (N - 1)) != 0 || N > windows->capacity)
        return;
    channels = std::clamp(channels, 1, 2);
    // Without a separate side input the main input serves as both, so the copies in step 17 have a
    // source.
    if (!sideIn) sideIn = mainIn;
    const ClipSettings& S = settings ? *static_cast<const ClipSettings*>(settings) : kDefaultSettings;
    const ClipCallInputs& in = inputs;
    // Only a block with a two-channel engine clips against the composite, and only with a multiplex.
    if (!stereo_engine || !model) composite = false;
    // Number of engines that process the frame. The composite needs both even for a mono input, so
    // channels = 1 can go with n = 2; the output loop still writes just channels.
    const int n = composite ? 2 : channels;

    // 1. Entry.
    composite_done = false;
    job_slot = jobSlot;
    column_bins = columnBins;
    column_flag = columnFlag;

    // Every buffer of the call, checked before anything is claimed: a short pool passes the
    // frame through (guarded) and says so once.
    const bool side_limit = in.stereo_limit_on && !composite && channels == 2;
    // Ten buffers, or eleven with the side limiter. A new claim anywhere in the call has to be
    // added here, or the check no longer covers it.
    const int needed = kFrameBuffers + kLentBuffers + (side_limit ? 1 : 0);
    if (free_buffers(pool) < needed) {
        if (!short_pool_reported) {
            short_pool_reported = true;
            print_once(short_pool_print, "Clip: scratch pool too short, frame passed through\n");
        }
        // Applies the output guard here as well, so NaN or huge input samples reach out as 0.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < N; ++i) out[c * kStride + i] = guard(mainIn[c * kStride + i]);
        return;
    }

    // 2. Short frame.
    const bool soft = S.clipper_filter__on__N7_REPS20__off__N8_REPS2 != 0;
    // Length and order describe the same block and must change together: 2^7 = 128 samples with 20
    // iterations, or 2^8 = 256 with 2.
    const int short_length = soft ? 128 : 256, short_order = soft ? 7 : 8, long_iterations = soft ? 20 : 2;

    // 3. Crossovers.
    const ClipCrossovers x = clip_crossovers(S.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod,
                                             S.loudHighsGapProtection_high_frequency_priority_legacy_on != 0,
                                             S.loudHighsGapProtection_highs_offset);

    // 4. Scratch contexts: channel c's FFT work buffer is word 1 or 3.
    void* work[2] = {scratch ? scratch->fft_work : nullptr, scratch ? scratch->fft_work_b : nullptr};
    // Both engines are set up even when one channel is processed, since both are also lent buffers
    // further down.
    for (int c = 0; c < 2; ++c) {
        if (!engines[c]->SetFrame(context, windows, work[c])) return;
        engines[c]->bin_curve = peq_curve;
    }
    // The two-channel engine clips with the block's record.
    if (stereo_engine) stereo_engine->settings = settings;
    if (scratch) {
        if (stereo_engine) stereo_engine->AttachScratch(scratch->arena, scratch->fft_work);
        AttachScratch(scratch->arena, scratch->fft_work);
    }

    // 5. Emphasis: the per-bin weights of the mids blend.
    const int e_index = emphasisIndex == 1 ? 1 : 0;
    // Stays null without an emphasis object, and that null is what the engines and the composite
    // path then receive.
    const float* blend = nullptr;
    if (Emphasis<false, false>* e = emphasis[e_index].get()) {
        // Order, rate and modes have to be in place before Process, and gains is read after it.
        // The result is a pointer into the emphasis object, not a copy, so that object must
        // outlive the frame's use of it.
        e->SetFftOrder(context->fftOrder);
        e->sample_rate = context->sampleRate;
        e->mode = in.preemphasis_mode;
        e->tables_mode = e->hf_table = e->lf_table = e->limit_to_unity = 1;
        e->table_times_deemphasis = in.emphasis_option;
        e->Process(static_cast<const peq_data*>(nullptr));
        blend = e->gains;
    }

    // 6. Geometry and rate.
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    sample_rate = context->sampleRate;

    // 7. Gap stages and the old gap mode.
    const ClipGapModes gm = clip_gap_modes(S, in.high_quality, in.preemphasized);

    // 8. Distortion curve: recomputed when the rate, the record or N changes. The block's own key
    // decides; the equalizer's slot cache is bypassed (other clippers share the slot number).
    bool curve_changed = false;
    {
        const peq_data* peq = S.peq;
        // A missing record counts as key 0, 0, so the zero curve is also written once and then
        // kept until the rate or N changes.
        const int32_t k0 = peq ? peq->changeCounter : 0, k1 = peq ? peq->intB : 0;
        if (sample_rate != peq_rate || k0 != peq_key[0] || k1 != peq_key[1] || N != peq_fft_size) {
            bool written = true;
            if (peq) {
                // Example: with the limiter not allowed, a worker index of 2 uses slot 30, and a
                // call without a job slot uses 28.
                const int slot = limiterAllowed ? 35 : 28 + (jobSlot ? jobSlot->worker_index : 0);
                written = peq_update_curve(S.peq, N, peq_curve, 1, slot, true, sample_rate);
                // The conversion runs in place on bins 0 to N / 2. Doing it without a fresh curve
                // would take last time's excess values for decibels and convert them a second
                // time.
                if (written)
                    for (int k = 0; k <= N / 2; ++k) peq_curve[k] = clip_curve_excess(peq_curve[k]);
            } else {
                std::fill(peq_curve, peq_curve + N / 2 + 1, 0.0f);
            }
            // A record busy with an edit writes nothing: the key stays and the next call tries again.
            if (written) {
                peq_rate = sample_rate;
                peq_key[0] = k0;
                peq_key[1] = k1;
                peq_fft_size = N;
                curve_changed = true;
            }
        }
    }

    // 9. The frame buffers.
    float* bins_buffer = nullptr;
    // Claimed in a fixed number, with bins_buffer taken even when the caller brings its own bins,
    // so the count checked at entry holds in both cases.
    scratch_main = claim_ss(pool);
    scratch_side = claim_ss(pool);
    scratch_out = claim_ss(pool);
    bins_buffer = claim_ss(pool);
    float* bins_area = columnBins ? columnBins : bins_buffer;

    // 10. Composite flags and the limiter mode.
    bool t_low = S.composite_low_frequencies_traditional_method != 0;
    bool t_any = t_low || S.composite_high_frequencies_traditional_method != 0;
    // Any quality mode above 0 switches both traditional methods off, so a composite frame then
    // does run its column steps.
    if (in.quality_mode > 0) t_low = t_any = false;
    // With the low frequencies done by the traditional method, the composite path handles the
    // frame without column output.
    const bool skip_columns = composite && t_low;
    // While the bass share goes to the composite (low frequencies not by the traditional method),
    // the stereo engine's low-band passes use the channels' own limits instead of its transforms.
    if (composite) stereo_engine->bass_share_active = t_low ? 0 : 1;
    // Needs both the caller's permission and the setting. It turns the gap stages, the pre-limiter
    // and the options tied to plain off below.
    const bool limiter = limiterAllowed && S.clipper_run_as_limiter != 0;

    // 11, 12. Per-channel parameters.
    for (int c = 0; c < n; ++c) {
        Clip1Ch& ch = *engines[c];
        ch.quality_mode = in.quality_mode;
        ch.gap_stages = limiter ? 0 : gm.stages;
        if (S.clipper_new_bass_gap_protection_on) {
            // Lead stages are the separate ones and bass is the total including them, capped by
            // its own setting. With 5 gap stages, 3 separate and a total of 6: lead = 3, bass =
            // min(5 + 3, 6) = 6.
            int lead = std::min(ch.gap_stages, S.clipper_new_bass_gap_protection_separate_stages);
            const int bass = std::min(ch.gap_stages + lead, S.clipper_new_bass_gap_protection_total_stages);
            // Keeps lead from exceeding the total: if that setting is 2 in the same example, bass
            // is 2 and lead drops from 3 to 2.
            ch.gap_lead_stages = std::min(lead, bass);
            ch.gap_bass_stages = bass;
        } else {
            ch.gap_lead_stages = ch.gap_bass_stages = 0;
        }
        ch.gap_bass_freq = S.clipper_new_bass_gap_protection_bassfreq;
        ch.gap_threshold = S.new_highs_gap_protection_threshold;
        ch.gap_preclip_on = S.clipper_new_highs_gap_protection_preclip_on && !x.legacy;
        ch.gap_preclip_level = S.clipper_new_highs_gap_protection_preclip_level;
        ch.gap_method = S.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod;
        ch.gap_hf_priority = S.loudHighsGapProtection_high_frequency_priority;
        ch.highs_level_fixed = x.legacy;
        ch.gap_freq_base = x.freq_base;
        ch.gap_freq_span = x.freq_span;
        ch.gap_upper_base = x.upper_base;
        ch.gap_upper_span = x.upper_span;
        ch.gap_upper_base_last = x.upper_base_last;
        ch.gap_upper_span_last = x.upper_span_last;
        ch.gap_freq_offset = x.freq_offset;
        ch.imd_legacy = S.clipper_bass_high_imd_reduction_legacy;
        ch.imd_strength = S.clipper_bass_high_imd_reduction_strength;
        ch.imd_threshold = S.clipper_bass_high_imd_reduction_threshold;
        ch.imd_start_freq = S.clipper_bass_high_imd_reduction_start;
        ch.sample_rate = sample_rate;
        // Neutral wins over composite, and composite over the ordinary setting. The value is
        // provisional, since step 16 can still lower it.
        if (neutral) ch.strictness = 0;
        else if (composite)
            ch.strictness = S.new_clip_method_mirror_vantor ? S.clipper_quality_composite_vantor
                                                            : S.clipper_quality_composite;
        else ch.strictness = S.clipper_quality;
        ch.dc_flag = neutral ? false : in.dc_flag;
        ch.foldback_depth = neutral ? 0.0f : S.Loudness_reflection_strength;
        ch.short_taper_fixed = neutral ? true : S.clipper_small_overlap_lq_mode != 0;
        ch.highs_base_rate_clip = neutral ? true : S.clipper_oversample_lq_mode != 0;
        // True for ordinary clipping, neither neutral nor limiting. The distortion allowances,
        // time spreads and gap fills tied to it become 0 or off otherwise.
        const bool plain = !neutral && !limiter;
        ch.mids_distortion = plain ? S.Loudness_allow_more_distortion : 0.0f;
        ch.bass_distortion = plain ? S.Loudness_dirty_bass_protection : 0.0f;
        ch.highs_distortion = plain ? S.MAIN_loudness_allow_more_distortion_highs : 0.0f;
        ch.measure_highs_noise = plain && S.disable_distortion_on_tones;
        ch.use_highs_balance = plain && S.disable_distortion_on_little_highs;
        ch.imd_protection = !neutral && S.bass_clip_enabled;
        ch.bass_stage1_on = S.stage1_clipper_lowbass_on;
        ch.bass_stage1_freq1 = S.stage1_clipper_lowbass_static_clip_stopfreq_1;
        ch.bass_stage1_freq2 = S.stage1_clipper_lowbass_static_clip_stopfreq_2;
        ch.bass_stage1_level = S.stage1_lowbass_clip_level;
        ch.bass_stage1_reps = S.stage1_clipper_bass_strict_clipping_reps;
        ch.bass_stage1_shape2 = S.stage1_bol;
        ch.bass_stage3_on = S.stage3_clipper_lowbass_on;
        ch.bass_stage3_freq1 = S.stage3_clipper_lowbass_static_clip_stopfreq_1;
        ch.bass_stage3_freq2 = S.stage3_clipper_lowbass_static_clip_stopfreq_2;
        ch.bass_stage3_level = S.stage3_lowbass_clip_level;
        ch.bass_stage3_reps = S.stage3_clipper_bass_strict_clipping_reps;
        ch.bass_clip_freq = S.clipper_lowbass_static_clip_stopfreq_1;
        ch.bass_fade_freq = S.clipper_lowbass_static_clip_stopfreq_2;
        ch.mids_sensitivity = S.clipper_bass_nonconstant_tone_sensitivity;
        ch.highs_sensitivity = S.clipper_bass_nonconstant_tone_sensitivity_highs;
        ch.segment_sensitivity = S.segment_sensitivity;
        // A setting of 3.91 or more is passed on as 0; 3.9 goes through as it is.
        ch.presaturate_level = S.asymptotic_clipper >= 3.91f ? 0.0f : S.asymptotic_clipper;
        float share = 1.0f;
        // The bass given to the composite comes off the channels' own levels: a share of 0.3
        // leaves 0.7, so a level of 0.5 becomes 0.35. The gain floor and ceiling, the punch
        // maximum and the mid-bass level are scaled alike to keep their proportions.
        if (composite && !t_low) share = 1.0f - in.composite_bass_share;
        ch.bass_gain_floor = S.Loudness_clipat * share;
        ch.bass_gain_ceiling = S.Loudness_strict_never_raise_above * share;
        ch.punch_max_level = S.bass_clipping_delay_maxlevel * share;
        ch.midbass_clip_level = S.Loudness_abdp_midbass_clipping_level * share;
        if (composite) ch.imd_stop_early = t_any;
        ch.mids_clip_level = S.Loudness_abdp_mids_clipping_level;
        ch.noise_floor_factor = S.tone_purity_vs_punch;
        ch.highs_boost = S.big_filter_highs_distortion;
        ch.smooth_base = S.small_filter_minimum_spread;
        ch.tone_width = S.clipper_smoothe_mids_width;
        ch.highs_clip_level = S.Loudness_abdp_highs_clipping_level;
        ch.upsampled_highs_clipping = S.clipper_upsampled_highs_clipping;
        ch.peak_decay_percent = S.clipper_smoothe_peak_detection_steepness;
        ch.use_noise_factor = !limiter && S.sparkling_highs_on;
        ch.smooth_scale = limiter ? 0.0f : S.sparkling_highs_multiplier;
        ch.use_tilt = S.Clipper_even_harmonics_on;
        ch.tilt_full_freq = S.Clipper_even_upto_start;
        ch.tilt_zero_freq = S.Clipper_even_upto_end;
        ch.tilt_amount = S.Clipper_even_multiply;
        ch.tilt_cap = S.Clipper_even_limit;
        ch.bass_reps = S.clipper_bass_strict_clipping_reps;
        ch.highs_protection_reps = S.clipper_highs_protection_reps;
        ch.mids_reps = S.clipper_mids_strict_clipping_reps;
        ch.punch_duration = S.bass_clipping_delay;
        ch.punch_response_hz = S.bass_clipping_delay_response_speed;
        ch.punch_strength = S.bass_clipping_delay_strength;
        ch.reduce_asymmetric_bass = S.clipper_reduce_asymmetric_bass;
        ch.bass_smooth_slope = S.bass_clipping_smooth_slope;
        ch.plain_peak_magnitudes = soft;
        ch.long_block_iterations = long_iterations;
        ch.block_length = short_length;
        ch.block_order = short_order;
        ch.prelimiter_on = S.Loudness_PreLimiter_On && !limiter;
        ch.prelimiter_bands = S.Loudness_PreLimiter_Bands;
        ch.prelimiter_level = S.Loudness_PreLimiter_Level_Clip;
        // The threshold is relative to the pre-limiter's level: level 0.9 and threshold 0.8 give a
        // band level of 0.72.
        ch.prelimiter_band_level = S.Loudness_PreLimiter_Level_Clip * S.Loudness_PreLimiter_Level_Clip_Threshold;
        ch.merge_offset = S.Loudness_PreLimiter_Smother;
        ch.prelimiter_after_imd = S.Loudness_PreLimiter_After_ABDP;
        ch.prelimiter_monitor = S.Loudness_PreLimiter_Hear;
        ch.prelimiter_diff = S.Loudness_PreLimiter_Diff;
        ch.imd_diff = S.bass_clip_Diff;
        ch.merge_scale = S.Loudness_PreLimiter_Tones_Only;
        ch.merge_split = S.Loudness_PreLimiter_Tones_Only_Threshold;
        ch.carry_limit = S.clipper_highs_priority;
        ch.harmonic_spread = neutral ? 0.0f : S.clipper_bassshape_strength;
        ch.smear_fade_freq = neutral ? 0.0f : S.clipper_bassshape_maxharmfreq;
        ch.smear_growth = neutral ? 0.0f : S.clipper_bassshape_badness;
        ch.time_spread_short = plain ? S.clipper_max_audio_time_spread_short : 0.0f;
        ch.time_spread_medium = plain ? S.clipper_max_audio_time_spread_medium : 0.0f;
        ch.gap_fill_short = plain ? S.clipper_hiss_local_distortion_multiplier : 0.0f;
        ch.gap_fill_long = plain ? S.clipper_hiss_longterm_distortion_multiplier : 0.0f;
        ch.gap_fill_spread = plain ? S.clipper_hiss_local_distortion_multiplier_beepsens : 0.0f;
        // The column step runs `lowband_passes` passes: the old gap mode, 2 raised to 3 in high
        // quality.
        ch.lowband_passes = neutral ? 0 : (gm.old_mode == 2 && in.high_quality ? 3 : gm.old_mode);
        ch.imd_only = !neutral && composite;
        if (!neutral) ch.smooth_highs_early = S.clipper_smoothe_highs_early;
        // The order matters: neutral fixes both scales at 0.98 even for an unscaled channel 1, and
        // the exemption applies to the second channel alone.
        if (neutral) {
            ch.clip_upper_scale = ch.clip_lower_scale = 0.98f;
        } else if (c == 1 && in.channel1_unscaled) {
            ch.clip_upper_scale = ch.clip_lower_scale = 1.0f;
        } else {
            ch.clip_upper_scale = in.clip_upper_scale;
            ch.clip_lower_scale = in.clip_lower_scale;
        }
        ch.use_bin_curve = plain && S.ControlledDistortion;
        ch.sloppy_factor =
            plain && S.bass_clip_enabled ? std::max(1.0f, S.Loudness_sloppy_followup_distortion) : 1.0f;
        ch.voice_vibrations = !neutral && S.clipper_protect_voice_vibrations;
        if (!neutral) {
            ch.sand_filter_width = S.ControlledDistortion_controlled_distortion_sand_filter_width;
            ch.sand_filter_threshold = S.ControlledDistortion_controlled_distortion_sand_filter_threshold;
        }
        ch.small_filter = !neutral && S.clipper_smallfilter;
        ch.split_clip_mode = neutral;
        // Or-ed rather than assigned, so a change flagged in an earlier frame that the engine has
        // not yet cleared is not lost when this frame's curve is unchanged.
        ch.bin_curve_changed = ch.bin_curve_changed || curve_changed;
        ch.tone_protection = S.ControlledDistortion_sensitivity;
        ch.tone_protection_base = S.ControlledDistortion_threshold;
        // A negative or NaN frequency fails the comparison and gives 0. The cap at 1e9 keeps the
        // value within int32_t, because converting a larger float than that type holds is
        // undefined.
        ch.cutoff_freq = in.lowpass_hz >= 0.0f ? static_cast<int32_t>(std::min(in.lowpass_hz, 1e9f)) : 0;
        ch.use_cutoff = in.lowpass_on;
        ch.prioritize_mids = S.clipper_prioritize_mids && !limiter;
        ch.blend_weights = blend;
        ch.bass_only = S.bass_only;
        ch.limit_attack_ms = S.clipper_limit_instead_attack_time_ms;
        ch.limit_release_ms = S.clipper_limit_instead_release_time_ms;
        ch.limit_bass_sensitivity = S.clipper_limit_instead_bass_sensitivity;
        ch.limit_bass_hz = S.clipper_limit_instead_bass_size_hz;
        ch.limit_min_relative_time = S.clipper_limit_instead_maximum_relative_time;
        ch.limit_bass_fadeout_ms = S.clipper_limit_instead_smooth_to_right_time;
        ch.limit_legacy = S.clipper_limit_instead_legacy;
        ch.bass_legacy = S.bass_legacy_855_bass_clipper;
        ch.bass_clip_steps = S.bass_new_900_bass_clipper_steps;
        ch.bass_clip_factor = S.bass_clip_factor;
        ch.run_as_limiter = limiter;
    }

    // 14. The borrowed buffers: engine 0 takes the first half of each, engine 1 the second.
    float* lent[kLentBuffers];
    // Claimed after the last early return, so the one release loop below is enough.
    for (float*& b : lent) b = claim_ss(pool);
    for (int c = 0; c < 2; ++c) {
        Clip1Ch& ch = *engines[c];
        const size_t off = size_t(c) * kStride;
        ch.imd_correction = lent[0] + off;
        ch.bass_part = lent[1] + off;
        ch.spread_buffer = lent[2] + off;
        ch.bass_threshold = lent[3] + off;
        ch.bass_envelope_high = lent[4] + off;
        ch.bass_envelope_low = lent[5] + off;
        // The correction is read before the frame's protection writes it: no stale pool data.
        std::memset(ch.imd_correction, 0, sizeof(float) * size_t(N + 2));
    }

    // 15. Lossy-codec override.
    if (S.override_optimize_for_lossy_codec) {
        // Comes after the parameter loop because it overwrites its results, and before the quality
        // limits so that those still apply. It tests neither neutral nor limiter, so it overrides
        // what they set for these fields.
        for (int c = 0; c < n; ++c) {
            Clip1Ch& ch = *engines[c];
            ch.voice_vibrations = true;
            ch.use_bin_curve = false;
            ch.gap_fill_spread = 0.0f;
            ch.mids_distortion = ch.bass_distortion = ch.highs_distortion = 0.0f;
            ch.measure_highs_noise = true;
            ch.use_highs_balance = true;
            ch.use_noise_factor = false;
            ch.sloppy_factor = 1.0f;
            ch.time_spread_short = ch.time_spread_medium = ch.gap_fill_short = ch.gap_fill_long = 0.0f;
        }
    }

    // 16. Quality limits.
    const int Q = in.quality_mode;
    for (int c = 0; c < n; ++c) {
        Clip1Ch& ch = *engines[c];
        // The limits only lower: a strictness of 12 becomes 10, 6, 3 or 2 for Q = 1, 2, 3 and
        // above, while 1 or a neutral 0 stays.
        if (Q == 1) ch.strictness = std::min(ch.strictness, 10);
        else if (Q == 2) ch.strictness = std::min(ch.strictness, 6);
        else if (Q >= 3) {
            ch.strictness = std::min(ch.strictness, Q == 3 ? 3 : 2);
            ch.gap_lead_stages = 0;
            ch.upsampled_highs_clipping = false;
            ch.highs_base_rate_clip = true;
            ch.gap_stages = std::min(ch.gap_stages, 3);
            // Uses the stage count already capped on the line above: 5 stages with 6 bass stages
            // end as 3 and 3.
            ch.gap_bass_stages = std::min(ch.gap_bass_stages, ch.gap_stages);
            // At most one repetition each; a count of 0 stays 0.
            for (int32_t* r : {&ch.bass_clip_steps, &ch.bass_stage1_reps, &ch.bass_stage3_reps, &ch.bass_reps,
                               &ch.mids_reps})
                *r = std::min(*r, 1);
        }
        ch.quality_mode = Q;
    }

    // 17. Input copy (a mono input feeds both engines).
    const size_t bytes = sizeof(float) * size_t(N);
    // Mono with the composite on: c = 1 gives s = min(1, 0) = 0, so the second engine gets channel
    // 0 again.
    for (int c = 0; c < n; ++c) {
        const int s = std::min(c, channels - 1);
        std::memcpy(scratch_main + c * kStride, mainIn + s * kStride, bytes);
        std::memcpy(scratch_side + c * kStride, sideIn + s * kStride, bytes);
    }

    // 18. Column steps.
    auto run_column = [&](int c) {
        // Each column works in its own half of the shared buffers, which is what lets the two run
        // at the same time.
        const size_t off = size_t(c) * kStride;
        return engines[c]->ColumnStep(bins_area + off, scratch_main + off, scratch_side + off, scratch_out + off,
                                      columnFlag != 0);
    };
    int r = 0;
    if (!skip_columns) {
        // The second column uses the slot after the caller's, so a non-null jobSlot must point
        // into an array with at least one more entry behind it.
        const ClipJobSlot* slot = jobSlot ? jobSlot + 1 : nullptr;
        // These four pointers are required for the hand-over; poster and thread are optional and
        // tested where they are used.
        const bool slot_usable = slot && slot->start && slot->done && slot->job_code && slot->failed;
        if (in.use_job_thread && n > 1 && slot_usable && jobBase >= 0) {
            // A job thread that has ended would leave column 1's output as the pool held it:
            // column 1 then runs here, and the failure is counted once.
            bool failed = slot->failed->load(std::memory_order_acquire) != 0;
            if (!failed) {
                // The job description is filled in completely before the release stores and the
                // post, so the thread that picks it up sees finished fields. It must stay
                // unchanged until done has been waited for.
                columns.channels[0] = engines[0];
                columns.channels[1] = engines[1];
                columns.spectrum = bins_area;
                columns.frames = scratch_main;
                columns.references = scratch_side;
                columns.outputs = scratch_out;
                columns.oversampled = columnFlag;
                columns.job_code.store(jobBase, std::memory_order_release);
                if (slot->poster) slot->poster->store(&columns, std::memory_order_release);
                slot->job_code->store(jobBase, std::memory_order_release);
                // Done before the post, so the priority is dealt with before the job is started.
                if (slot->thread) copy_thread_priority(pthread_self(), slot->thread);
                slot->start->Post();
                // Column 0 runs here while the job thread works on column 1.
                r = run_column(0);
                // The failed flag is looked at before waiting, since a thread that has ended may
                // never post done and the wait would not return.
                if (!slot->failed->load(std::memory_order_acquire)) failed = !clip_wait_done(slot->done);
                else failed = true;
                // A thread that failed after the post may or may not have run the job: run it here.
                if (!failed) job_failure_counted = false;
            } else {
                r = run_column(0);
            }
            if (failed) {
                // Counts one error for a run of failed frames; a frame whose job completes clears
                // the flag, so a later failure is counted again.
                if (!job_failure_counted) {
                    job_failure_counted = true;
                    count_error();
                }
                // The result is dropped: r keeps column 0's value, as it does when the job thread
                // ran column 1.
                run_column(1);
            }
        } else {
            for (int c = 0; c < n; ++c) r = run_column(c);
        }
    }
    // 19. The composite path, unless the column steps ended with the pre-limiter's own output.
    if (composite && (skip_columns || r == 0)) {
        CompositeCall call;
        call.model = model;
        call.column_spectra = bins_area;
        call.column_flag = columnFlag;
        call.blend = blend;
        // The composite is on in this branch, so skip_columns equals t_low here.
        call.t_low = skip_columns;
        call.gap_stages = gm.stages;
        call.lowband_passes = gm.old_mode;
        CompositePath(context, S, call);
    } else {
        for (Clip1Ch* ch : engines) ch->final_boost = false;
    }

    // 20. The borrowed buffers go back (the engines keep no pointer into them).
    for (int c = 0; c < 2; ++c) {
        // Has to wait until the composite path is through. Cleared pointers keep an engine from
        // reaching buffers that the pool may hand to someone else.
        Clip1Ch& ch = *engines[c];
        ch.imd_correction = ch.bass_part = ch.spread_buffer = ch.bass_threshold = nullptr;
        ch.bass_envelope_high = ch.bass_envelope_low = nullptr;
    }
    for (int i = kLentBuffers - 1; i >= 0; --i) release_ss(pool, lent[i]);

    // 21. Stereo side limiter.
    if (side_limit) StereoSideLimit(context, short_order, short_length);

    // 22. Output and meters.
    for (int c = 0; c < channels; ++c) {
        const float* src = scratch_out + c * kStride;
        float* dst = out + c * kStride;
        // Covers channels, not n: a mono input clipped against the composite writes channel 0
        // alone, and the second half of out is left as it was.
        for (int i = 0; i < N; ++i) dst[i] = guard(src[i]);
        if (in.meters_on) {
            output_level_ratio[c] = engines[c]->output_level_ratio;
            // The job thread's column is finished by now, so this thread is the channel's sole
            // updater, as the hold in Update requires.
            meters.Update(c, output_level_ratio[c], engines[c]->last_bass_gain, engines[c]->last_bass_overshoot);
        }
    }

    // 23. The frame buffers go back.
    release_ss(pool, bins_buffer);
    release_ss(pool, scratch_main);
    release_ss(pool, scratch_side);
    release_ss(pool, scratch_out);
    // The members are valid only between the claims and here; nothing may read them between
    // frames.
    scratch_main = scratch_side = scratch_out = nullptr;
}
