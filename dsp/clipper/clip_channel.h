#pragma once
// The one-channel engine of the clipper block: the per-frame channel analysis (per-bin bounds and
// short-time bound rows), the bass step (bass gain, bass clipping, per-sample bass threshold), the
// spectral routines they share, and the clip and limit operations over the primitives of
// dsp/clipper/clip_primitives.h.
//
// Frames hold N = 2^order samples (N <= 4096) on the 16-bit scale; spectra are packed
// (N + 2 floats). The clipper block sets the settings, pointers and frame fields before every
// frame; nothing here allocates, locks or prints.
#include <cstdint>

#include "dsp/clipper/clean_channel.h"

struct ChainContext;
struct ChainWindows;

// A delayed-envelope ring: per-sample envelope of a signal at absolute sample positions, kept
// long enough to be read up to 19,200 samples back.
struct DelayedEnvelopeRing {
    static constexpr int kLength = 19200;
    float entries[kLength];
    int32_t write_pos;
    float followers[4];        // f2, f4, f8, f16
    float group_values[512];   // one per group of 8 samples of the frame
    float group_history[512];  // overlap sums of the wide-overlap case
};

// What a channel's intermodulation protection carries from one frame to the next: the voice
// vibrations' mids factor, the deep bass's asymmetry peaks, and the bass clipping delay's two
// envelope rings with the bass level history. A channel keeps one of its own; a chain whose
// worker block sets each own a clipper hands their channels one per channel, so that the sets,
// which take the chain's blocks in turn, carry on from the block before as one clipper would.
// The chain's stage order hands it on: a clipper touches it only while the block before has
// left its own.
struct ImdCarry {
    // Every entry as a new channel starts: factors and peaks 1, rings and history empty.
    void Reset();
    float mids_factor_prev;
    float asym_prev_low, asym_prev_high;
    DelayedEnvelopeRing clip_env_ring;
    DelayedEnvelopeRing overshoot_env_ring;
    float bass_rms_history[32];
    int32_t bass_rms_index;
};

// The sum of v[i]^2 over n floats in double precision (eight at a time in four running sums).
double squares_sum(const float* v, int n);

// The frame geometry, the FFT work buffer and the short-block rows are the Clean1Ch part.
class Clip1Ch : public Clean1Ch {
public:
    static constexpr int kMaxFrame = 4096;
    static constexpr int kMaxBins = kMaxFrame / 2 + 1;
    static constexpr int kLongRows = 8;
    static constexpr int kLongRowFloats = 2080;

    Clip1Ch();
    // The Clean1Ch part's reset, then the channel's own running state (and the carried state it
    // works on).
    void Reset();
    // Makes the channel carry its frame-to-frame protection state in `shared` (null: its own again).
    void ShareImdCarry(ImdCarry* shared) { imd_carry = shared ? shared : &own_imd_carry_; }
    // The carried state the channel works on (its own or a shared one).
    ImdCarry* imd_carry = &own_imd_carry_;

    // Frame set-up: geometry from the chain context, windows from its window set, the FFT work
    // buffer of the calling thread. Returns false (and leaves the channel unchanged) when the
    // frame is not a power of two in 16 .. 4096 or the window set does not hold it.
    bool SetFrame(ChainContext* context, const ChainWindows* windows, void* work);

    // ---- Bass step and shared spectral routines ----
    void Process(const float* spectrum, float bass_extra_hz);
    void BandToTime(const float* spectrum, float* dst, float fa, float fb, float fc, float fd);
    bool CurveA(float* spectrum, float fa, float fb, float fc, float fd);
    // low_spectrum (N + 2 floats, optional): the transform of low, when the caller has it already.
    void Transform(float* low, float* high, float fa, float fb, const float* low_spectrum = nullptr);
    // spectrum (N + 2 floats, optional): the transform of src, when the caller has it already.
    void FitEnvelope(const float* src, float* work, float* out, float level, float energy,
                     const float* spectrum = nullptr);

    // ---- Analysis ----
    void Analyze(float* spectrum, const float* frame_a, const float* frame_b, int32_t* o1, int32_t* o2,
                 int32_t* o3, int32_t* o4, float* o5);
    // First value: min(max(hi - lo, 0) / lo, 1); second: hi.
    void HighsBalance(const float* spectrum, float* balance, float* hi_out) const;
    void MarkPeaks(float* spectrum, float* out, float* extra);
    void FillGaps(int count, int bins, float* row, float step, float scale);
    void Smooth(int count, int bins, float* row, float scale);

    // ---- Clip and limit operations ----
    void Limit(float* signal, const float* thresholds, int factor, float level);
    void LimitSimple(float* signal, const float* thresholds, bool sum_mode, float level);
    void CopyAndLimit(const float* src, float* dst, const float* thresholds, float level);
    void ClipOversampled(int part, float* signal, const float* thresholds, int run_count, bool asymmetric,
                         float level, float floor_factor, float softness);

    // ---- Clip iterations ----
    // Clips the frame in work buffer 0 iteration by iteration (pre-iterations first); returns the
    // index of the work buffer holding the result. spectrum: N + 2 floats of scratch.
    int ClipIterations(float* spectrum, bool oversampled, int short_overlap, int long_overlap, int iterations,
                       float weight, int twice_rate, int block_shaping, bool tone_off);
    // Shaping of iteration j of buffer b: bin bounds, short-block and 1,024-point block bounds.
    // Returns the buffer that holds the result (b or 1 - b).
    int Shape(float* spectrum, int j, int b, int iterations, int long_overlap, float weight, int short_overlap,
              int block_shaping, bool transformed, bool tone_off);
    // Widens bin_limit at the iterations that do so (2 and 4 with smooth_highs_early, 11 to 13).
    void SpreadLimitCurve(int j);
    // Position o of gap pre-iteration j: 0 at the last gap stage, 1 at the first (0 .. K - 1 over
    // K - 1).
    float GapStagePosition(int j) const;

    // ---- Bin limit and mix steps ----
    // Names of these steps in the clipper's other routines (the names here stand):
    //   LimitAndSpread    = BandLimit     SaturateAndLimit = ScaleBins
    //   Smooth            = the floor fill of a magnitude row (clip_analysis.cpp; its name in the band
    //                       steps is Fill...Floor)
    //   BlockEnvelopes    = Filter        band_limit_reference(_vec) = band_peak_scan / band_power_add
    //   range_clip        = range_mix_simple, range_clip_soft = range_mix, and their _vec twins
    //   HighBand          = the pre-limiter's band combine (full, low, mid band; input bins)

    // Limits the packed bins z (count n = N) to the bound pairs b (the real part of bin 0 kept
    // with keep_dc); then, given reference magnitudes m (one per bin) and unless the channel runs
    // as a limiter, pulls bins between 150 Hz and 4,500 Hz that were reduced less than their
    // strong neighbours (tone_mask) down towards the neighbours' ratio. Never raises a bin.
    void LimitAndSpread(float* z, const float* b, const float* m, int n, bool keep_dc);
    // Clip dispatcher of the band steps: the limiter (run_as_limiter with limiter_stage, level x0),
    // the frame-sum limit (sum_mode), or a range clip of [0, N) with the excess record: plain for
    // run count 1, soft (softness min(d + 0.5, 0.875)) otherwise. x1 is not used.
    void Limit2(float* signal, const float* thresholds, int run_count, bool sum_mode, float x0, float x1, float d);
    // Soft saturation of the N samples towards 2 x t (v -> v T / (T + |v|), T = 2 x t scale),
    // then the bins of the frame limited to bin_limit (the real part of bin 0 kept unless dc_flag).
    void SaturateAndLimit(float* signal, const float* thresholds, float x);
    // Block-wise limit of frame q (N samples, in place) against the block rows in block_envelopes:
    // blocks of L = 2^order samples every L - V; between the two block passes the whole frame is
    // limited bin by bin to the magnitudes of reference (a time frame, transformed in place). With
    // filter_first the rows are first built from the reference (BlockEnvelopes). p: L + 2 floats
    // of scratch. Returns false (frame unchanged) when the geometry does not fit the rows.
    bool FilterBlocks(float* p, int order, int L, int V, float* q, float* reference, bool filter_first);
    // Mix of processed bins D with their source S (packed transforms). smoothing clear: by frequency ranges (bins
    // below f1 from S, a ramp to D at f2; with update_bass_band the band f3 .. f4 fades from D to S
    // and write_back copies D's bins below f4 into S). smoothing set: per group of bins above
    // 5.5 kHz from the energy of S against the strongest group of D.
    void Update(bool smoothing, float* S, float* D, bool write_back, float f1, float f2, float f3, float f4);
    void UpdateSimple(bool smoothing, const float* S, float* D, float f1, float f2);

    // ---- Envelope, band merge ----
    // Block thresholds (every 25 samples, over 50) that keep the weighted energy of v within a
    // target drawn from the reference q, then EnvelopeStep on y. x: the frame whose transform (into
    // X, N + 2 floats) gives the low-frequency correction.
    void Envelope(const float* x, float* X, const float* q, const float* v, float* y);
    // Clamps y (N samples) to +- the block thresholds interpolated per sample, times frame_window.
    void EnvelopeStep(float* y) const;
    // Pre-limiter band merge into Z (n-point packed transforms): B below 800 Hz, the quieter of B and
    // Cc up to 4,500 Hz, A above; each candidate first blended with Z (merge settings, level x).
    void HighBand(float* A, float* B, float* Cc, float* Z, int n, float x);

    // ---- Bass intermodulation protection ----
    // Replaces the frame (N samples, in place) by its protected version: the bass bands clipped on
    // their own thresholds, the mids and highs clipped, the bass part of the intermodulation the
    // highs would cause with the bass removed; adapts gain_mid and gain_high for the next frame.
    // X: N + 2 floats of scratch (the frame's transform); transformed: X holds the transform of
    // the frame already (as the analysis leaves it in imd_transform).
    void ImdProtection(float* X, float* frame, bool oversampled, bool transformed = false);
    // Clips the bass of p below f1 .. f2 Hz in `passes` passes at level 32768 L (q: N + 2 floats
    // of scratch; squared: the low band taken with LowPassTaper).
    void ClipBass(float* p, float* q, int passes, float f1, float f2, float L, bool squared);
    // out (N + 2 floats) = x low-passed: full below bin(start), a falling squared ramp to bin(stop),
    // zero above (a negative frequency is the Nyquist bin).
    void LowPassTaper(const float* x, float* out, float start, float stop);

    // ---- Pre-limiter ----
    // The three bands of frame S (N samples, in place) clipped at 32768 prelimiter_level and merged
    // by HighBand over the whole frame (prelimiter_bands at or above the order) or in blocks of
    // 2^prelimiter_bands with half overlap (HighBandBlocks).
    void PreLimit(float* S);
    // Band merge in blocks of k = 2^b samples at hops of k / 2 through transition_window, from the
    // band signals and frame into output (N samples).
    void HighBandBlocks(int b, int k, float* frame, float* output);

    // ---- Column step ----
    // One column: analysis of frame against reference (as Analyze), the final-stage modes, the
    // low-band passes and the final clip into output (N floats). Returns 1 when the output is the
    // pre-limiter's monitor or difference output (never yet: the pre-limiter is not built).
    int ColumnStep(float* spectrum, const float* frame, const float* reference, float* output, bool oversampled);
    // Block gains of the analysis rows and bin_limit from gain_low, gain_mid and gain_high.
    void ApplyBandGains(int short_overlap, int long_overlap);
    // Job-thread entry for the codes 40 and 42: columns is a ClipColumns record (clip_columns.h).
    static void RunJob(void* columns, int32_t code, int32_t channel);

    // ---- Frame ----
    float sample_rate = 48000.0f;
    ChainContext* frame_info = nullptr;
    // Windows of the frame (set by SetFrame from the chain context's window set).
    const float* frame_window = nullptr;
    const float* window_inverse = nullptr;
    const float* window_ratio = nullptr;
    const float* window_aux = nullptr;

    // ---- Bass step settings ----
    float mids_sensitivity, highs_sensitivity, segment_sensitivity;
    float bass_gain_floor, bass_gain_ceiling;
    float bass_clip_freq, bass_fade_freq;
    bool reduce_asymmetric_bass;
    bool bass_legacy = false;
    int32_t bass_clip_steps = 2;
    float bass_clip_factor = 1.0f;  // clamped above 0 where it is used
    float clip_upper_scale, clip_lower_scale;
    bool dc_flag = false;
    int32_t quality_mode = 0;
    float punch_duration, punch_response_hz, punch_max_level, punch_strength;

    // Per-column buffers of the clipper block (N + 2 floats each, private to the channel while it
    // runs): the bass of the frame, its per-sample clip threshold, the two fitted envelopes, the
    // spread table of the analysis.
    float* bass_part = nullptr;
    float* bass_threshold = nullptr;
    float* bass_envelope_high = nullptr;
    float* bass_envelope_low = nullptr;
    float* spread_buffer = nullptr;
    float* imd_correction = nullptr;

    // ---- Bass step state and outputs ----
    float segment_weight[16];
    float segment_power[16];
    bool bass_band_collapsed = false;
    int32_t frames_processed;
    float last_bass_gain, last_bass_overshoot;

    // ---- Analysis settings ----
    int32_t strictness = 0;
    bool short_taper_fixed = false;
    int32_t block_length = 256, block_order = 8;
    int32_t prelimiter_bands = 10;
    float bass_distortion = 0.0f, mids_distortion = 0.0f, highs_distortion = 0.0f;
    float highs_boost = 0.0f;
    bool use_noise_factor = false;
    float noise_floor_factor = 0.0f;
    bool measure_highs_noise = false, bass_only = false;
    bool use_highs_balance = false;
    float smooth_base = 0.0f, smooth_scale = 1.0f;
    float harmonic_spread = 0.0f;
    float smear_fade_freq = 300.0f;
    float smear_growth = 0.0f;
    bool use_bin_curve = false;
    const float* bin_curve = nullptr;
    bool bin_curve_changed = false;
    float tone_protection = 0.0f, tone_protection_base = 1.0f;
    bool use_tilt = false;
    float tilt_full_freq = 0.0f, tilt_zero_freq = 0.0f, tilt_amount = 0.0f, tilt_cap = 1.0f;
    bool use_cutoff = false;
    int32_t cutoff_freq = 0;
    bool split_clip_mode = false;
    bool small_filter = false;
    float sand_filter_width = 0.0f, sand_filter_threshold = 1.0f;
    float sloppy_factor = 1.0f;
    float peak_decay_percent, carry_limit;
    bool plain_peak_magnitudes = false;
    float gap_fill_short = 0.0f, gap_fill_long = 0.0f, gap_fill_spread = 0.0f;

    // ---- Analysis state and results ----
    // The frame and spectrum arrays from here on are 16-byte aligned: the transform library runs
    // its vector plans only on aligned buffers (its scalar plans take two to three times longer).
    float gain_low = 1.0f, gain_mid = 1.0f, gain_high = 1.0f;
    alignas(16) float work_buffers[2][16416];
    alignas(16) float clip_frame[kMaxFrame + 4];  // N + 2 floats: FilterBlocks transforms its reference in place
    alignas(16) float bin_limit[2 * kMaxBins + 2];
    alignas(16) float long_block_bounds[kLongRows * kLongRowFloats];
    int32_t block_rows = 0, long_rows = 0;  // rows written by the last analysis
    alignas(16) float band_curve_n[kMaxBins], band_curve_short[129], band_curve_1024[513];
    alignas(16) float bin_curve_n[kMaxBins], bin_curve_short[129], bin_curve_1024[513];
    bool bin_curve_active = false;
    alignas(16) float shaping_window[256];
    alignas(16) float transition_window[4096];
    alignas(16) float long_block_window[1024];
    uint8_t tone_mask[kMaxBins];
    alignas(16) float tone_reference[kMaxBins];
    bool soft_clip_mode;
    int32_t analysis_hop = 0, analysis_taper = 0, analysis_passes = 0, analysis_level = 0;
    float frame_energy = 0.0f;

    // ---- Clip and limit settings and state ----
    bool run_as_limiter = false;
    bool limiter_stage = false;
    alignas(16) float clip_excess[16384];
    float limit_attack_ms = 1.0f, limit_release_ms = 50.0f, limit_bass_sensitivity = 1.0f, limit_bass_hz = 100.0f,
          limit_min_relative_time = 0.0f, limit_bass_fadeout_ms = 20.0f;
    bool limit_legacy = false;
    alignas(16) float limit_excess[16432];
    alignas(16) float limit_bass[16416];
    alignas(16) float limit_gain[16416];  // scratch of other steps (the high band of the iterations)
    alignas(16) float limit_scratch[16416];  // Limit's own per-entry gains
    int32_t limit_call_index = 0;
    alignas(16) float limit_bass_state[64];
    alignas(16) float limit_ramp_state[64];
    alignas(16) float limit_attack_table[257], limit_release_table[257];
    float limit_attack_table_key, limit_release_table_key;

    // ---- Work arrays (also used by the other channel steps) ----
    alignas(16) float work_a[kMaxFrame + 4];
    alignas(16) float work_b[kMaxFrame + 4];
    alignas(16) float work_s[kMaxFrame + 4];
    alignas(16) float work_c[kMaxFrame + 4];
    alignas(16) float transform_buffer[kMaxFrame + 4];
    // Band signals of the intermodulation stage, read by MarkPeaks.
    float* band_full = work_a;
    float* band_low = work_b;
    float* band_mid = work_s;

    // ---- Clip iteration and column step settings ----
    int32_t gap_stages = 0, gap_lead_stages = 0;
    bool prioritize_mids = false;
    const float* blend_weights = nullptr;  // N/2 + 1 per-bin weights of the mids blend
    float foldback_depth = 0.1f;
    bool smooth_highs_early = false;
    bool final_boost = true;
    int32_t long_block_iterations = 2;
    float time_spread_short = 0.0f, time_spread_medium = 0.0f;
    bool imd_protection = false;
    bool imd_only = false;
    int32_t lowband_passes = 0;
    float output_level_ratio = 1.0f;
    float pass_weight = 0.0f;  // Z of the last column step's first low-band pass (0 without passes)
    alignas(16) float input_snapshot[kMaxFrame + 4];
    alignas(16) float pass_saved[kMaxFrame + 4];
    alignas(16) float pass_check[kMaxFrame + 4];
    alignas(16) float pass_low[kMaxFrame + 4];
    int32_t soft_clip_runs = 0;
    bool highs_level_fixed = false;
    float gap_threshold = 1.0f;
    int32_t gap_method = 0;
    float gap_hf_priority = 0.0f;
    bool gap_preclip_on = false;
    int32_t gap_bass_stages = 0;
    float gap_preclip_level = 1.0f;
    float gap_freq_base = 2400.0f, gap_freq_span = 0.0f;
    float tone_width = 4.0f;
    alignas(16) float tone_window[129];
    int32_t tone_window_width = -1;

    // ---- Intermodulation protection settings and state ----
    bool imd_diff = false;
    bool bass_stage1_on = false, bass_stage1_shape2 = false;
    float bass_stage1_freq1 = 60.0f, bass_stage1_freq2 = 120.0f, bass_stage1_level = 1.0f;
    int32_t bass_stage1_reps = 1;
    bool bass_stage3_on = false;
    float bass_stage3_freq1 = 60.0f, bass_stage3_freq2 = 120.0f, bass_stage3_level = 1.0f;
    int32_t bass_stage3_reps = 1;
    int32_t bass_reps = 2, mids_reps = 2;
    bool bass_smooth_slope = false;
    float midbass_clip_level = 1.0f, mids_clip_level = 1.0f, highs_clip_level = 1.0f;
    bool voice_vibrations = false;
    bool upsampled_highs_clipping = false;
    bool highs_base_rate_clip = true;
    bool imd_legacy = false;
    float imd_strength = 1.0f, imd_threshold = 0.0f, imd_start_freq = 150.0f;
    bool imd_stop_early = false;
    float gap_upper_base = 4800.0f, gap_upper_span = 0.0f;
    float gap_upper_base_last = 4800.0f, gap_upper_span_last = 0.0f;
    float gap_freq_offset = 0.0f;
    float gap_bass_freq = 0.0f;
    int32_t highs_protection_reps = 0;
    float presaturate_level = 0.0f;
    // Frame-sized scratch of the stage (owned here rather than lent by the clipper block).
    alignas(16) float saved_input[kMaxFrame + 4];
    alignas(16) float imd_work[16416];  // four times a frame: the oversampled estimate
    alignas(16) float smooth_slope_snapshot[kMaxFrame + 4];
    alignas(16) float smooth_slope_work[kMaxFrame + 4];
    alignas(16) float imd_transform[kMaxFrame + 4];  // the frame's transform during the stage
    // The frame's transform at the start of the clip iterations: the reference of the gap stages'
    // updates.
    alignas(16) float gap_reference[kMaxFrame + 4];

    // ---- Pre-limiter settings and state ----
    bool prelimiter_on = false, prelimiter_after_imd = false, prelimiter_monitor = false, prelimiter_diff = false;
    float prelimiter_level = 1.0f, prelimiter_band_level = 1.0f;
    // Transforms of the three bands and of the frame (the blocks of HighBandBlocks).
    alignas(16) float bins_full[kMaxFrame + 4], bins_low[kMaxFrame + 4], bins_mid[kMaxFrame + 4], bins_input[kMaxFrame + 4];

    // ---- Bin limit, mix, envelope and merge state ----
    bool update_bass_band = false;          // Update's extra transition band f3 .. f4
    alignas(16) float update_groups[kMaxBins + 2];      // group weights of the smoothing branch
    alignas(16) float filter_frame[kMaxFrame + 4];      // work frame of FilterBlocks
    int32_t filter_window_key = -1;         // block length and overlap block_window was built for
    const float* envelope_weights = nullptr;  // per-sample weights of the threshold search (null: window_inverse)
    float envelope_correction = 0.0f;       // low-frequency correction setting
    float envelope_offset = 0.0f;           // correction offset setting
    static constexpr int kEnvelopeBlocks = 200;
    alignas(16) float envelope_thresholds[kEnvelopeBlocks];  // T, one per 25 samples (65,536: no clipping)
    alignas(16) float envelope_ratio[kEnvelopeBlocks];       // P
    alignas(16) float envelope_level_q[kEnvelopeBlocks], envelope_level_v[kEnvelopeBlocks];
    alignas(16) float envelope_weight[kEnvelopeBlocks];      // w
    alignas(16) float envelope_target[kEnvelopeBlocks];      // the energy target o of each block (last call)
    int32_t envelope_blocks = 0;                 // blocks of the last call
    // Merge settings of HighBand: scale s1 ("Tones only"), split s2 ("Tones threshold"), offset s3
    // ("Smothering").
    float merge_scale = 0.0f, merge_split = 0.0f, merge_offset = 0.0f;
    alignas(16) float peak_output[kMaxBins];     // largest |Z| before a merge, per bin
    alignas(16) float peak_reduction[kMaxBins];  // largest reduction of a merge, per bin
    bool peaks_updated = false;

    // ---- Block entries and engine areas that no step of the channel reads yet ----
    // They hold the values a new or reset channel gives them, in the order of their blocks, so
    // that a step that comes to read one finds it set. R: restored by Reset; C: construction only.

    // Parameter block: the two bass sensitivities (R 2.0, 2.0, after the bass gain ceiling and after
    // the segment sensitivity), the entries between the peak decay and the punch group, those
    // between the punch group and the clipping passes, and the block's tail after carry_limit.
    float bass_sensitivity[2];
    struct {
        int32_t count;          // R 0
        float level;            // R 0.3
        uint8_t switches[2];    // R 1, 1
        int32_t steps;          // R 2
        uint8_t flag;           // R 0
        float factor;           // R 2.0
        uint8_t flags[2];       // R 0, 1
        float gain;             // R 1.0
        int32_t mode;           // R 0
        float freq;             // R 160.0
        float scale;            // R 1.0
    } pre_punch;
    struct {
        uint8_t flag;           // R 0
        int32_t mode;           // R 0
        float gain;             // R 1.0
        int32_t counts[2];      // R 0, 0
        float levels[2];        // R 2.0, 1.0
    } post_punch;
    struct {
        float weights[2];       // R 0.2, 0.2
        float gains[3];         // R 1.0, 1.0, 1.0
        uint8_t flag;           // R 1
        int32_t count;          // R 8
        float levels[3];        // R 1.0, 1.0, 0.25
        uint8_t flags[3];       // R 0, 0, 0
        int32_t modes[2];       // R 0, 0
        float scales[3];        // R 1.0, 1.0, 1.0
        uint8_t last;           // R 0
    } parameter_tail;
    // Band block: the gap protection's switch (R 0, after the stage count), a count (R 2, after the
    // gap threshold), a mode (R 0, after the crossovers), the word that only construction sets
    // (C 0) and the block's last flag (R 1).
    uint8_t gap_protection_on;
    int32_t gap_band_count;
    int32_t gap_band_mode;
    uint64_t band_word;
    uint8_t band_last_flag;

    // The engine fields after the output gain: two words (C 0) and an index (C -1); the engine
    // flags (a byte set by construction to 1, then R 1; 20; 0, 1, 0; 0; 0; 0, 0); four words (C 0).
    uint64_t engine_words[2];
    int32_t engine_index;
    struct {
        uint8_t constructed;    // C 1
        uint8_t enabled;        // R 1
        int32_t span;           // R 20
        uint8_t switches[3];    // R 0, 1, 0
        int32_t count;          // R 0
        uint8_t mode;           // R 0
        uint8_t pair[2];        // R 0, 0
    } engine_flags;
    uint64_t engine_quad[4];
    // Accumulators (C 0) and tables A to D (C -1.0; 0, -1.0, -1.0).
    static constexpr int kAccumulatorFloats = 4104;
    static constexpr int kTableFloats = 2056;
    float accumulators[3][kAccumulatorFloats];
    float table_a[kTableFloats];
    float table_b[kTableFloats];
    float table_c[kTableFloats];
    float table_d[kTableFloats];
    // Engine state (R 0): per group (the clip and the overshoot envelope rings are the groups'
    // 19,200-float areas) two records of 528 words and five ints; the bass level history and its
    // index are the closing record of 32 words and its int.
    uint32_t state_records[2][2][528];
    int32_t state_counts[2][5];
    // Tail (R): 1,025 floats 0; six ints -1; four floats -1.0 (the limiter's two table keys and two
    // more); an int 0 (limit_call_index); a byte 0; three floats 1.0 (the carried asymmetry peaks and
    // last_bass_gain); 64 ints 0 and 64 floats 1.0 (the limiter's bass and ramp slots).
    float tail_values[1025];
    int32_t tail_indices[6];
    float tail_keys[2];
    uint8_t tail_flag;
    // Flags after the third accumulator: a byte R 1, a byte C 1, ints C -1 and C 0.
    uint8_t closing_flag;
    uint8_t closing_constructed;
    int32_t closing_index;
    int32_t closing_count;

    // The engine's output gain (R 1.0), level pair (R -1.0, -1.0) and job hand-off record, whose
    // 0xdead word the engine overwrites (construction only).
    float output_gain = 1.0f;
    float level_pair[2] = {-1.0f, -1.0f};
    struct {
        uint64_t head;
        uint32_t words[4];
        int32_t code;
        uint32_t tail[4];
        uint64_t wide;
        uint16_t half;
        uint8_t byte;
    } task_record;

    // Test hook: with it set the cached windows, curves and tables are rebuilt on every frame.
    bool force_rebuild = false;

private:
    // The settings a new or reset channel holds until the clipper block writes a frame's.
    void ResetParameterBlock();
    void ResetBandBlock();
    int Bin(float f) const;
    void Forward(const float* src, float* dst) const;
    void Inverse(const float* src, float* dst) const;
    void ForwardOrder(int order, float* buf) const;
    void ApplyMask(float* spectrum, int a, int b, int c, int d, bool curve_a) const;
    void UpdateRing(DelayedEnvelopeRing& ring, const float* input);
    float BassThresholdWeight(int segment_count, int segment_length, int i) const;
    void BuildBandCurves();
    void BuildBinCurves();
    void BoundRow(const float* spectrum, int n, const float* band_curve, const float* bin_curve_row, float* row,
                  float a_s, float B, bool long_rows);
    // The even-harmonics tilt of `count` rows of pairs, `stride` floats apart (bins of an n-point
    // transform).
    void Tilt(float* rows, int count, int stride, int bins, int n);
    // The low band's pre-clip of a gap stage. binned: the frame holds its transform (N + 2
    // floats) on entry; on return it is set when the frame is left as its transform.
    void GapPreclip(float o, float* frame, bool& binned);
    // Threshold update after gap stage j (first iteration j0) of the result in work buffer b,
    // which it leaves as its transform (N + 2 floats).
    void GapUpdate(int j, int j0, int b);
    void ProtectTones(float* spectrum);
    // The neighbour spread shared by ProtectTones and LimitAndSpread: X (n-point bins) against
    // the reference magnitudes ref, a: magnitude scratch; floor_excess keeps the excess target >= 0.
    void SpreadToNeighbours(float* X, const float* ref, int n, float* a, bool floor_excess);
    void BlendCandidate(float* Y, const float* Z, int from, int to, int n, float x);
    void BlockPass(float* p, int order, int L, int V, const float* src, float* dst, int rows, bool vector_limit);
    // Forward transform of v in place, every bin held to bin_limit (the real part of bin 0 kept
    // unless dc_flag), inverse.
    void LimitToBins(float* v);
    // v (N + 2 floats) through the band mask (fa, fb, fc, fd) of CurveA, in place.
    void MaskInPlace(float* v, float fa, float fb, float fc, float fd);
    // The highs clip of the intermodulation stage on H; `shape` adds the bin limit and the mask
    // from d Hz.
    void ClipHighs(float* H, bool oversampled, bool shape, float d);
    void GapFill(int count, int bins, float* row, float step, float scale, bool smooth);

    ImdCarry own_imd_carry_;
    // Cache keys.
    int32_t shaping_key_n = -1, shaping_key_q = -1, shaping_key_bands = -1, long_window_key = -1;
    int32_t curve_key_n = -1;
    float curve_key_fs = -1.0f, curve_key_bass = -1.0f, curve_key_mids = -1.0f, curve_key_highs = -1.0f,
          curve_key_boost = -1.0f;
    int32_t curve_key_noise = -1, curve_key_small = -1;
    int32_t bin_curve_key_n = -1;
    float bin_curve_key_tone = -1.0f;
    // Scratch of the analysis.
    alignas(16) float peak_scratch[kMaxBins];
    alignas(16) float row_scratch[kMaxBins * 2];
    alignas(16) float band_levels[64];
    alignas(16) float magnitude_scratch[kMaxBins];
    alignas(16) float frame_bin_curve[kMaxBins];  // the per-bin curve of N of this frame (after tone protection)
    alignas(16) float gap_scratch[kMaxBins];
    // The smear decay of each bin of the harmonic spread (a power of the frame size's base), made
    // when the frame size changes.
    alignas(16) float smear_decay[kMaxBins];
    int32_t smear_decay_key = -1;
};
