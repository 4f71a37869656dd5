// Channel engine of the clipper: set-up, the bass step and the spectral routines it shares.
#include "dsp/clipper/clip_channel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/clipper/clip_kernels.h"
#include "dsp/clipper/clip_primitives.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/inline_minmax.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// Both rings hold this many entries. UpdateRing writes one frame of them per call, and Process
// caps its delay at kRing - N - 1 so that a delayed read stays behind them.
constexpr int kRing = DelayedEnvelopeRing::kLength;

// The C++ remainder keeps the sign of j, so a position counted back past entry 0 comes out
// negative and needs one ring length added: -5 becomes kRing - 5.
inline int wrap_ring(int j) {
    j %= kRing;
    return j < 0 ? j + kRing : j;
}

// Clears the group values and history along with the entries, because UpdateRing adds the previous
// frame's overlap from them. Anything left there would leak into the first frame after a reset.
void reset_ring(DelayedEnvelopeRing& r) {
    std::memset(r.entries, 0, sizeof(r.entries));
    r.write_pos = 0;
    for (float& f : r.followers) f = 0.0f;
    std::memset(r.group_values, 0, sizeof(r.group_values));
    std::memset(r.group_history, 0, sizeof(r.group_history));
}

// fmin_inline and fmax_inline four at a time: min_ps and max_ps, and a where b is not a number.
inline __m128 fmin4(__m128 a, __m128 b) {
    // min_ps and max_ps return their second operand when either one is not a number, so a bad a
    // already yields b. Only a bad b needs the mask; the result is not a number only when both
    // are.
    const __m128 nan = _mm_cmpunord_ps(b, b);
    return _mm_or_ps(_mm_and_ps(nan, a), _mm_andnot_ps(nan, _mm_min_ps(a, b)));
}
inline __m128 fmax4(__m128 a, __m128 b) {
    const __m128 nan = _mm_cmpunord_ps(b, b);
    return _mm_or_ps(_mm_and_ps(nan, a), _mm_andnot_ps(nan, _mm_max_ps(a, b)));
}

// Sum of the squares of four floats in x, in double precision, into two running pairs.
inline void add_squares4(__m128 x, __m128d& lo, __m128d& hi) {
    // The conversion to double reads just the two lower floats, so movehl first brings the upper
    // two down. Lanes 0 and 1 go to lo, lanes 2 and 3 to hi.
    const __m128d a = _mm_cvtps_pd(x), b = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    lo = _mm_add_pd(lo, _mm_mul_pd(a, a));
    hi = _mm_add_pd(hi, _mm_mul_pd(b, b));
}

inline double total(__m128d a, __m128d b, __m128d c, __m128d d) {
    double t[2];
    _mm_storeu_pd(t, _mm_add_pd(_mm_add_pd(a, b), _mm_add_pd(c, d)));
    return t[0] + t[1];
}

// Adds up in double and rounds to float once at the end, so a long frame does not lose its small
// samples against a large running sum.
float sum_squares(const float* v, int n) { return static_cast<float>(squares_sum(v, n)); }

// The bass threshold weight over segment s of count: from the smallest weight of the segment and
// the two before it (start) towards the smallest of the segment and the two after it (end); the
// first segment holds end, the last start.
struct WeightRamp {
    float start, end;
    float At(int count, int length, int s, int i) const {
        // The end segments are flat, and with a single segment this test wins over the next one.
        // Elsewhere the ramp is linear: with length 512, start 0.2 and end 0.6, sample 640 lies in
        // segment 1 with t = 128 / 512 = 0.25 and gets 0.3.
        if (s == 0) return end;
        if (s == count - 1) return start;
        const float t = float(i - s * length) / float(length);
        return start + (end - start) * t;
    }
};

// The look to either side stops at the first and last segment. For u = {0.5, 0.2, 0.9, 0.4} and s
// = 2, end is min(0.9, 0.4) = 0.4 and start is min(0.9, 0.5, 0.2) = 0.2.
WeightRamp weight_ramp(const float* u, int count, int s) {
    float end = u[s], start = u[s];
    for (int q = s + 1; q <= std::min(s + 2, count - 1); ++q) end = fmin_inline(end, u[q]);
    for (int q = std::max(s - 2, 0); q < s; ++q) start = fmin_inline(start, u[q]);
    return {start, end};
}

// The sum over m = i .. k - 1 of max(x[m] - w[m] q, 0) in double precision, four samples at a time.
double excess_sum(const float* x, const float* w, float q, int i, int k) {
    const __m128 vq = _mm_set1_ps(q), zero = _mm_setzero_ps();
    __m128d s0 = _mm_setzero_pd(), s1 = s0;
    int m = i;
    for (; m + 4 <= k; m += 4) {
        // Zero is the second operand of max_ps, so a difference that is not a number adds nothing
        // to the sum.
        const __m128 e = _mm_max_ps(_mm_sub_ps(_mm_loadu_ps(x + m), _mm_mul_ps(_mm_loadu_ps(w + m), vq)), zero);
        s0 = _mm_add_pd(s0, _mm_cvtps_pd(e));
        s1 = _mm_add_pd(s1, _mm_cvtps_pd(_mm_movehl_ps(e, e)));
    }
    double t[2];
    _mm_storeu_pd(t, _mm_add_pd(s0, s1));
    double s = t[0] + t[1];
    for (; m < k; ++m) s += fmax_inline(x[m] - w[m] * q, 0.0f);
    return s;
}

// The sum of min(c w[i], |x[i]|)^2 in double precision (a magnitude that is not a number counts
// as c w[i]), eight samples at a time.
double clipped_squares_sum(const float* x, const float* w, float c, int n) {
    // The mask clears the sign bit of each float, which is its absolute value without a branch.
    const __m128 vc = _mm_set1_ps(c), mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // min_ps(|x|, c w) takes c w unless |x| < c w, as fmin_inline(c w, |x|) does.
        add_squares4(_mm_min_ps(_mm_and_ps(_mm_loadu_ps(x + i), mask), _mm_mul_ps(vc, _mm_loadu_ps(w + i))), s0, s1);
        add_squares4(_mm_min_ps(_mm_and_ps(_mm_loadu_ps(x + i + 4), mask), _mm_mul_ps(vc, _mm_loadu_ps(w + i + 4))),
                     s2, s3);
    }
    double s = total(s0, s1, s2, s3);
    for (; i < n; ++i) {
        const double m = fmin_inline(c * w[i], std::fabs(x[i]));
        s += m * m;
    }
    return s;
}

}  // namespace

// Four running pairs take eight samples per round and are joined in total; the plain loop picks up
// the last n % 8 samples. The order of addition differs from a simple loop, so the last bits can
// differ too.
double squares_sum(const float* v, int n) {
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        add_squares4(_mm_loadu_ps(v + i), s0, s1);
        add_squares4(_mm_loadu_ps(v + i + 4), s2, s3);
    }
    double s = total(s0, s1, s2, s3);
    for (; i < n; ++i) s += double(v[i]) * v[i];
    return s;
}

// Puts back the state that passes from frame to frame. The asymmetry peaks start at 1 because
// Process divides by a value built from asym_prev_high, and with both peaks at least 1 that
// divisor is at least 1.
void ImdCarry::Reset() {
    mids_factor_prev = 1.0f;
    asym_prev_low = asym_prev_high = 1.0f;
    reset_ring(clip_env_ring);
    reset_ring(overshoot_env_ring);
    std::memset(bass_rms_history, 0, sizeof(bass_rms_history));
    bass_rms_index = 0;
}

// Gives the arrays and the construction-only fields their first values, then lets Reset set the
// rest. Reset goes through imd_carry, so that must already refer to a carry when this body runs.
Clip1Ch::Clip1Ch() {
    std::memset(work_buffers, 0, sizeof(work_buffers));
    std::memset(clip_frame, 0, sizeof(clip_frame));
    // The magnitude rows of the short blocks keep the Clean1Ch part's -1.0; so start the rows of
    // the 1,024-sample blocks.
    std::fill(std::begin(long_block_bounds), std::end(long_block_bounds), -1.0f);
    std::memset(clip_excess, 0, sizeof(clip_excess));
    std::memset(work_a, 0, sizeof(work_a));
    std::memset(work_b, 0, sizeof(work_b));
    std::memset(work_s, 0, sizeof(work_s));
    std::memset(work_c, 0, sizeof(work_c));
    std::memset(transform_buffer, 0, sizeof(transform_buffer));
    std::memset(tone_mask, 0, sizeof(tone_mask));
    std::memset(update_groups, 0, sizeof(update_groups));
    std::memset(saved_input, 0, sizeof(saved_input));
    std::memset(imd_work, 0, sizeof(imd_work));
    std::memset(smooth_slope_snapshot, 0, sizeof(smooth_slope_snapshot));
    std::memset(smooth_slope_work, 0, sizeof(smooth_slope_work));
    std::memset(imd_transform, 0, sizeof(imd_transform));
    std::memset(bins_full, 0, sizeof(bins_full));
    std::memset(bins_low, 0, sizeof(bins_low));
    std::memset(bins_mid, 0, sizeof(bins_mid));
    std::memset(bins_input, 0, sizeof(bins_input));
    std::memset(gap_reference, 0, sizeof(gap_reference));
    std::memset(filter_frame, 0, sizeof(filter_frame));
    std::memset(peak_output, 0, sizeof(peak_output));
    std::memset(peak_reduction, 0, sizeof(peak_reduction));
    std::memset(envelope_ratio, 0, sizeof(envelope_ratio));
    std::memset(envelope_level_q, 0, sizeof(envelope_level_q));
    std::memset(envelope_level_v, 0, sizeof(envelope_level_v));
    std::memset(envelope_weight, 0, sizeof(envelope_weight));
    std::memset(envelope_target, 0, sizeof(envelope_target));
    // This is twice the 32768 by which Process and FitEnvelope scale a threshold of 1.0.
    std::fill(std::begin(envelope_thresholds), std::end(envelope_thresholds), 65536.0f);
    std::memset(tone_reference, 0, sizeof(tone_reference));
    std::fill(std::begin(bin_curve_n), std::end(bin_curve_n), 1.0f);
    std::fill(std::begin(bin_curve_short), std::end(bin_curve_short), 1.0f);
    std::fill(std::begin(bin_curve_1024), std::end(bin_curve_1024), 1.0f);
    std::fill(std::begin(band_curve_n), std::end(band_curve_n), 1.0f);
    std::fill(std::begin(band_curve_short), std::end(band_curve_short), 1.0f);
    std::fill(std::begin(band_curve_1024), std::end(band_curve_1024), 1.0f);
    std::memset(&task_record, 0, sizeof(task_record));
    task_record.code = 57005;  // 0xdead
    std::memset(bin_flags, 0, sizeof(bin_flags));
    // The fields only construction sets.
    engine_words[0] = engine_words[1] = 0;
    engine_index = -1;
    engine_flags.constructed = 1;
    for (uint64_t& w : engine_quad) w = 0;
    band_word = 0;
    std::memset(accumulators, 0, sizeof(accumulators));
    std::fill(std::begin(table_a), std::end(table_a), -1.0f);
    std::memset(table_b, 0, sizeof(table_b));
    std::fill(std::begin(table_c), std::end(table_c), -1.0f);
    std::fill(std::begin(table_d), std::end(table_d), -1.0f);
    closing_constructed = 1;
    closing_index = -1;
    closing_count = 0;
    Reset();
}

// Resets the Clean1Ch part first, so the values written below stand. The parameter and band blocks
// return to their defaults, so settings made earlier have to be written again before the next
// frame. The work arrays filled by the constructor are not cleared here.
void Clip1Ch::Reset() {
    Clean1Ch::Reset();
    output_gain = 1.0f;
    level_pair[0] = level_pair[1] = -1.0f;
    ResetParameterBlock();
    ResetBandBlock();
    reduce_asymmetric_bass = true;
    clip_upper_scale = clip_lower_scale = 1.0f;
    soft_clip_mode = true;
    limit_attack_table_key = limit_release_table_key = -1.0f;
    imd_carry->Reset();
    last_bass_gain = 1.0f;
    last_bass_overshoot = 0.0f;
    final_boost = true;
    midbass_clip_level = 1.0f;
    frames_processed = 0;
    // A weight of 0 means full bass reduction, and BassThresholdWeight reads these until Process
    // has measured a frame.
    std::memset(segment_weight, 0, sizeof(segment_weight));
    std::memset(segment_power, 0, sizeof(segment_power));
    // Limiter slots: no bass carried, the release ramp at rest.
    for (int i = 0; i < 64; ++i) {
        limit_bass_state[i] = 0.0f;
        limit_ramp_state[i] = 1.0f;
    }
    limit_call_index = 0;
    engine_flags.enabled = 1;
    engine_flags.span = 20;
    engine_flags.switches[0] = 0;
    engine_flags.switches[1] = 1;
    engine_flags.switches[2] = 0;
    engine_flags.count = 0;
    engine_flags.mode = 0;
    engine_flags.pair[0] = engine_flags.pair[1] = 0;
    std::memset(state_records, 0, sizeof(state_records));
    std::memset(state_counts, 0, sizeof(state_counts));
    std::memset(tail_values, 0, sizeof(tail_values));
    for (int32_t& i : tail_indices) i = -1;
    tail_keys[0] = tail_keys[1] = -1.0f;
    tail_flag = 0;
    closing_flag = 1;
    // Until the first analysis no bin is bounded.
    for (float& b : bin_limit) b = 1e30f;
}

// The parameter block: what a new or reset channel holds until the clipper block writes its
// settings for a frame, in the block's order (the entries without a reader in the channel are
// grouped in bass_sensitivity, pre_punch, post_punch and parameter_tail).
void Clip1Ch::ResetParameterBlock() {
    // Process fits its bass envelopes for modes up to 2; above that it uses one flat threshold
    // shaped by the window.
    quality_mode = 0;
    strictness = 6;
    dc_flag = false;
    foldback_depth = 0.1f;
    short_taper_fixed = true;
    highs_base_rate_clip = true;
    mids_distortion = bass_distortion = highs_distortion = 0.0f;
    measure_highs_noise = true;
    use_highs_balance = true;
    imd_protection = true;
    // Together with bass_gain_ceiling this bounds the bass gain 1 - x in Process: x = 0.1 gives
    // 0.9, x = 0.5 is held at 0.71 and x = 0 at 0.94. The ceiling is applied last, so it wins if
    // the two are ever set the wrong way round.
    bass_gain_floor = 0.71f;
    bass_stage1_on = false;
    bass_stage1_freq1 = 0.0f;
    bass_stage1_freq2 = 59.0f;
    bass_stage1_level = 1.0f;
    bass_stage1_reps = 1;
    bass_stage3_on = false;
    bass_stage3_freq1 = 100.0f;
    bass_stage3_freq2 = 300.0f;
    bass_stage3_level = 0.88f;
    bass_stage3_reps = 1;
    // Bass below this frequency gets the full gain change; from here to bass_fade_freq the change
    // fades out. FitEnvelope and the clipping step both use the pair.
    bass_clip_freq = 150.0f;
    bass_fade_freq = 250.0f;
    bass_gain_ceiling = 0.94f;
    bass_sensitivity[0] = 2.0f;
    // With highs_sensitivity at 0.5 the highs count less than the mids, so Process takes its
    // two-measurement path by default.
    mids_sensitivity = 1.0f;
    highs_sensitivity = 0.5f;
    segment_sensitivity = 0.75f;
    bass_sensitivity[1] = 2.0f;
    peak_decay_percent = 0.3f;
    pre_punch.count = 0;
    pre_punch.level = 0.3f;
    pre_punch.switches[0] = pre_punch.switches[1] = 1;
    pre_punch.steps = 2;
    pre_punch.flag = 0;
    pre_punch.factor = 2.0f;
    pre_punch.flags[0] = 0;
    pre_punch.flags[1] = 1;
    pre_punch.gain = 1.0f;
    pre_punch.mode = 0;
    pre_punch.freq = 160.0f;
    pre_punch.scale = 1.0f;
    // In seconds: at 48 kHz this is a delay of 0.04 * 48000 = 1920 samples.
    punch_duration = 0.04f;
    punch_max_level = 1.0f;
    punch_response_hz = 5.0f;
    punch_strength = 0.5f;
    post_punch.flag = 0;
    post_punch.mode = 0;
    post_punch.gain = 1.0f;
    post_punch.counts[0] = post_punch.counts[1] = 0;
    post_punch.levels[0] = 2.0f;
    post_punch.levels[1] = 1.0f;
    bass_reps = 4;
    highs_protection_reps = 3;
    mids_reps = 3;
    carry_limit = 0.05f;
    parameter_tail.weights[0] = parameter_tail.weights[1] = 0.2f;
    for (float& g : parameter_tail.gains) g = 1.0f;
    parameter_tail.flag = 1;
    parameter_tail.count = 8;
    parameter_tail.levels[0] = parameter_tail.levels[1] = 1.0f;
    parameter_tail.levels[2] = 0.25f;
    for (uint8_t& f : parameter_tail.flags) f = 0;
    parameter_tail.modes[0] = parameter_tail.modes[1] = 0;
    for (float& v : parameter_tail.scales) v = 1.0f;
    parameter_tail.last = 0;
}

// The band block: the loud-highs gap protection and the bass intermodulation settings, with the
// fixed crossovers of the legacy method.
void Clip1Ch::ResetBandBlock() {
    voice_vibrations = false;
    gap_stages = 2;
    gap_protection_on = 0;
    gap_lead_stages = 2;
    gap_bass_stages = 2;
    gap_bass_freq = 80.0f;
    gap_threshold = 4.0f;
    gap_band_count = 2;
    gap_preclip_on = false;
    gap_freq_base = 5800.0f;
    gap_freq_span = 5400.0f;
    gap_upper_base = 7000.0f;
    gap_upper_span = 7000.0f;
    gap_band_mode = 0;
    imd_legacy = false;
    imd_strength = 1.0f;
    imd_threshold = 0.0f;
    imd_start_freq = 0.0f;
    band_last_flag = 1;
}

// Has to succeed before anything that uses the frame length, the windows or the transforms. The
// checks come before the first assignment, so a refused frame leaves the channel as it was.
// Context, window arrays and work memory are kept as pointers and must outlive their use here.
bool Clip1Ch::SetFrame(ChainContext* context, const ChainWindows* windows, void* work) {
    if (!context || !windows) return false;
    const int N = context->frameSize;
    // N & (N - 1) is zero just for powers of two: 512 & 511 = 0, but 480 & 479 = 448. The capacity
    // test keeps later reads inside the window arrays.
    if (N < 16 || N > kMaxFrame || (N & (N - 1)) != 0 || N > windows->capacity) return false;
    // The order is the base-2 logarithm of N, so 2048 gives 11. The transforms look up their table
    // at order - 1.
    int order = 0;
    while ((1 << order) < N) ++order;
    frame_info = context;
    frame_length = N;
    fft_order = order;
    sample_rate = context->sampleRate;
    fft_work = work;
    // The channel's names for the arrays of the chain context's window set:
    //   frame_window   = window      (the frame's output window, the shape of every threshold)
    //   window_inverse = reciprocal  (1 / window, with the window floored at 1e-10)
    //   window_ratio   = analysis    (the overlap weight of an incoming frame)
    //   window_aux     = tail_exact  (the weight that completes a partial overlap-add sum)
    frame_window = windows->window;
    window_inverse = windows->reciprocal;
    window_ratio = windows->analysis;
    window_aux = windows->tail_exact;
    return true;
}

// Converts a frequency to a bin, rounding down: with 2048 samples at 48 kHz, 250 Hz is 10.67 and
// gives 10. A negative frequency, or one that is not a number, gives the top bin H, which is how
// callers pass -1 for an open upper end. The result stays in 0..H.
int Clip1Ch::Bin(float f) const {
    const int H = frame_length / 2;
    if (f < 0.0f || std::isnan(f)) return H;
    const double k = std::trunc(double(frame_length) * f / std::max(double(sample_rate), 1.0));
    return static_cast<int>(std::clamp(k, 0.0, double(H)));
}

// The spectrum is H + 1 interleaved real and imaginary pairs, so dst needs N + 2 floats. Only
// equal pointers select the in-place transform; buffers that overlap in part are not recognised.
void Clip1Ch::Forward(const float* src, float* dst) const {
    if (src == dst) fft_forward_inplace(fft_specs[fft_order - 1], dst, fft_work);
    else fft_forward(fft_specs[fft_order - 1], src, dst, fft_work);
}

void Clip1Ch::Inverse(const float* src, float* dst) const {
    if (src == dst) fft_inverse_inplace(fft_specs[fft_order - 1], dst, fft_work);
    else fft_inverse(fft_specs[fft_order - 1], src, dst, fft_work);
}

// For transforms of another length than the frame: the caller gives the order, at least 1, and a
// buffer that fits it. It is handed the same fft_work as the frame transforms.
void Clip1Ch::ForwardOrder(int order, float* buf) const { fft_forward_inplace(fft_specs[order - 1], buf, fft_work); }

// Works in place on H + 1 bins and takes bin numbers, not frequencies. With an open upper end c =
// d = H, so bin H itself is still set to zero.
void Clip1Ch::ApplyMask(float* X, int a, int b, int c, int d, bool curve_a) const {
    const int H = frame_length / 2;
    // The gain of bin k is 0 from d on, falls over [c, d), is 1 over [b, c), rises over [a, b) and
    // is 0 below a, the first of these that holds deciding. As ranges (the bins of gain 1 are left
    // as they are):
    const int zero_from = std::clamp(d, 0, H + 1);
    // Each limit is clamped to the one after it, so the ranges never overlap and no bin is scaled
    // twice, even when the arguments are out of order. The zero range takes precedence, then the
    // fall.
    const int fall_from = std::clamp(c, 0, zero_from);
    const int pass_from = std::clamp(b, 0, fall_from);
    const int rise_from = std::clamp(a, 0, pass_from);
    // A rise from bin 0 to bin 1 covers two bins: 0 and 1/3.
    const bool third = curve_a && a == 0 && b == 1 && 1 < c && H >= 1;
    // Bin 1 is saved before the loops because the zero range would cover it if d were at most 1.
    // The special case writes it back from the unscaled value.
    const float bin1[2] = {third ? X[2] : 0.0f, third ? X[3] : 0.0f};
    auto scale = [X](int k, float g) {
        X[2 * k] *= g;
        X[2 * k + 1] *= g;
    };
    for (int k = 0; k < rise_from; ++k) scale(k, 0.0f);
    // The divisor is one more than the width, so the last bin of the rise stays below 1: for a =
    // 10, b = 13, bins 10, 11 and 12 get 0, 1/4 and 2/4, and bin 13 passes whole. The fall mirrors
    // this: c = 20, d = 23 gives 1, 3/4, 2/4, then 0.
    for (int k = rise_from; k < pass_from; ++k) scale(k, float(k - a) / float(b - a + 1));
    for (int k = fall_from; k < zero_from; ++k) scale(k, 1.0f - float(k - c) / float(d - c + 1));
    for (int k = zero_from; k <= H; ++k) scale(k, 0.0f);
    if (third) {
        X[2] = bin1[0] * (1.0f / 3.0f);
        X[3] = bin1[1] * (1.0f / 3.0f);
    }
}

// Copies X first, so one spectrum can be filtered several times. dst holds the spectrum on the way
// and needs N + 2 floats although only N samples come out. At 48 kHz and N = 2048, the limits 400,
// 600, 5000 and 6000 Hz become bins 17, 25, 213 and 256.
void Clip1Ch::BandToTime(const float* X, float* dst, float fa, float fb, float fc, float fd) {
    const int N = frame_length;
    std::memcpy(dst, X, sizeof(float) * static_cast<size_t>(N + 2));
    ApplyMask(dst, Bin(fa), Bin(fb), Bin(fc), Bin(fd), false);
    Inverse(dst, dst);
}

// Returns true when the mask has no rise and ends at bin 1, which leaves just bin 0; Process
// stores this as bass_band_collapsed.
bool Clip1Ch::CurveA(float* X, float fa, float fb, float fc, float fd) {
    const int b = Bin(fb), d = Bin(fd);
    ApplyMask(X, Bin(fa), b, Bin(fc), d, true);
    return b == 0 && d == 1;
}

// Moves the part above the rise from fa to fb out of low and into high. The same samples are
// subtracted from one and added to the other, so the sum of the two signals is kept apart from
// rounding.
void Clip1Ch::Transform(float* low, float* high, float fa, float fb, const float* low_spectrum) {
    const int N = frame_length;
    // A caller that already has the transform of low saves one here. It must belong to the current
    // contents of low, since the result is subtracted from those samples.
    if (low_spectrum) std::memcpy(transform_buffer, low_spectrum, sizeof(float) * static_cast<size_t>(N + 2));
    else Forward(low, transform_buffer);
    // If fb falls on bin 0 or 1 there is no room for a rise, so all bins below H are moved.
    if (Bin(fb) > 1) CurveA(transform_buffer, fa, fb, -1.0f, -1.0f);
    else CurveA(transform_buffer, 0.0f, 0.0f, -1.0f, -1.0f);
    Inverse(transform_buffer, transform_buffer);
    subtract_frame(low, transform_buffer, N);
    add_frame(high, transform_buffer, N);
}

// Turns a windowed excess signal into a slowly falling envelope at frame rate without the window.
// It samples the middle of each group of eight, joins the overlap with the last frame, runs four
// peak followers and writes N ring entries starting O entries back. The overlap is thus rewritten
// with completed values, and write_pos moves on by N - O per call.
void Clip1Ch::UpdateRing(DelayedEnvelopeRing& ring, const float* input) {
    const int N = frame_length;
    const int N8 = N / 8;
    const int O = frame_info ? std::clamp(frame_info->overlap, 0, N - 1) : 0;
    const int O8 = O / 8;
    const bool wide = frame_info && frame_info->halfOverlap;
    const float* w = frame_window;
    float* gv = ring.group_values;
    if (wide) {
        const int lead = std::max(O8, N8 - O8);
        for (int j = 0; j < N8; ++j) {
            const float in = input[8 * j + 4];
            float sum = in * window_ratio[8 * j + 4];
            const int h = j + N8 - O8;
            // h is greater than j because O8 is below N8, so the upward loop still reads last
            // frame's sum before overwriting it. With N = 2048 and O = 1024, group 0 adds group
            // 128 of the previous frame.
            if (j < lead && h < N8) sum += ring.group_history[h];
            ring.group_history[j] = sum;
            gv[j] = sum * window_aux[8 * j + 4];
        }
    } else {
        for (int j = 0; j < N8; ++j) {
            const float in = input[8 * j + 4];
            if (O > 7 && j < O8) {
                const int p = N - O + 8 * j + 4;
                // The old value has had its window removed, so it is windowed again at its place
                // in the previous frame before the two are blended. For N = 2048, O = 1024 and j =
                // 0, p is 1028, the sample that group 128 was taken from.
                gv[j] = gv[j + N8 - O8] * w[p] * window_ratio[p] + in * window_ratio[8 * j + 4];
            } else {
                gv[j] = in * window_inverse[8 * j + 4];
            }
        }
    }
    const float d = 2.0f * punch_response_hz / std::max(sample_rate, 1.0f);
    // Decay per group of eight samples, tied to the sample rate. At 5 Hz and 48 kHz there are 6000
    // groups a second, and the followers halve 2.5, 5, 10 and 20 times a second.
    const float decay[4] = {std::exp2(-2.0f * d), std::exp2(-4.0f * d), std::exp2(-8.0f * d), std::exp2(-16.0f * d)};
    float f[4];
    for (int m = 0; m < 4; ++m) {
        float v = ring.followers[m];
        // An infinite follower would stay infinite however often it is multiplied by its decay, so
        // values that are out of range or not a number restart from zero.
        if (std::isnan(v) || v <= -4e27f || v >= 4e27f) v = 0.0f;
        if (v < -3.9e27f) v = -3.9e27f;
        f[m] = v;
    }
    int pos = wrap_ring(ring.write_pos - O);
    if (O8 == 0) std::memcpy(ring.followers, f, sizeof(f));
    for (int j = 0; j < N8; ++j) {
        for (int m = 0; m < 4; ++m) f[m] = fmax_inline(f[m] * decay[m], gv[j]);
        // The smallest scaled follower wins, which gives a slow fall first and a fast one later.
        // After a single peak, with the 5 Hz decay, the four curves begin at about 1.19, 1.41, 2
        // and 4 times the peak and meet at 1 times after 0.1 s; at 0.2 s the fastest has brought
        // the envelope to a quarter.
        const float env =
            fmin_inline(fmin_inline(1.1892071f * f[0], 1.4142135f * f[1]), fmin_inline(2.0f * f[2], 4.0f * f[3]));
        for (int e = 0; e < 8; ++e) {
            ring.entries[pos] = env;
            pos = pos + 1 == kRing ? 0 : pos + 1;
        }
        // The followers are kept as they stood after the first O8 groups, not at the end, because
        // the next call goes back over the overlap. With O = N / 2 this is exactly where the next
        // frame starts.
        if (j + 1 == O8) std::memcpy(ring.followers, f, sizeof(f));
    }
    // The position is now just past the frame, so write_pos - N is the entry of its first sample;
    // Process counts its delayed reads from there.
    ring.write_pos = pos;
}

// Finds the threshold curve that clipping src to level l calls for. It boosts the bass by 1 / l in
// y, notes the gain that would bring each boosted sample under the window, measures how much
// energy clipping leaves, then searches for the level V that leaves src the same share of b. src
// is read after y is written, so they must be different buffers, and y needs N + 2 floats. A given
// spectrum must be the transform of src.
void Clip1Ch::FitEnvelope(const float* src, float* y, float* out, float l, float b, const float* spectrum) {
    const int N = frame_length;
    const float* w = frame_window;
    // l is a divisor below.
    l = fmax_inline(l, 1e-5f);
    const int f1 = Bin(bass_clip_freq), f2 = Bin(bass_fade_freq);
    if (spectrum) {
        std::memcpy(y, spectrum, sizeof(float) * static_cast<size_t>(N + 2));
    } else {
        std::memcpy(y, src, sizeof(float) * static_cast<size_t>(N));
        Forward(y, y);
    }
    for (int k = 0; k < f1; ++k) {
        y[2 * k] /= l;
        y[2 * k + 1] /= l;
    }
    // The boost runs from 1 / l at f1 down towards 1. With f1 = 6, f2 = 10 and l = 0.8 the bins
    // get 1.25, 1.19, 1.14, 1.09 and 1.04.
    for (int k = f1; k <= f2; ++k) {
        const float t = float(k - f1) / float(f2 - f1 + 1);
        const float g = 1.0f / ((1.0f - t) * l + t);
        y[2 * k] *= g;
        y[2 * k + 1] *= g;
    }
    Inverse(y, y);
    {
        const __m128 k = _mm_set1_ps(32768.0f), e = _mm_set1_ps(0.00001f), one = _mm_set1_ps(1.0f),
                     mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        int i = 0;
        for (; i + 4 <= N; i += 4) {
            // The small term avoids a division by zero in silence, and the limit of 1 keeps out
            // from exceeding |src|. With w = 1, y = 40960 and src = 32768, the gain is 0.8 and out
            // is 26214.4.
            const __m128 q = _mm_div_ps(_mm_mul_ps(k, _mm_loadu_ps(w + i)),
                                        _mm_add_ps(_mm_and_ps(_mm_loadu_ps(y + i), mask), e));
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_min_ps(q, one), _mm_and_ps(_mm_loadu_ps(src + i), mask)));
        }
        for (; i < N; ++i) out[i] = fmin_inline(32768.0f * w[i] / (std::fabs(y[i]) + 0.00001f), 1.0f) * std::fabs(src[i]);
    }
    // The added 1 keeps the ratio Y2 / Y1 defined for a silent frame, where it becomes 1. The
    // search below adds the same 1, as does Process in the energy it passes in.
    const float Y1 = 1.0f + sum_squares(y, N);
    LimitSimple(y, w, false, 32768.0f);
    const float Y2 = 1.0f + sum_squares(y, N);
    b = b * Y2 / Y1;

    // The level whose clipped bass keeps the clipped energy.
    float h = (1.0f + l) / 2.0f, step = (1.0f - l) / 2.0f;
    // Bisection: a higher level leaves more energy, so too much energy lowers h. For l = 0.5 the
    // search starts at 0.75 with a first move of 0.125, and after seven moves the step is about
    // 0.002; h stays between l and 1.
    for (int s = 0; s < 7; ++s) {
        step /= 2.0f;
        const double o = 1.0 + clipped_squares_sum(src, w, 32768.0f * h, N);
        if (o > b) h -= step;
        else if (o < b) h += step;
    }
    const float V = 32768.0f * h;

    // Runs above the level: long runs are re-levelled to keep their excess.
    int i = 0;
    while (i < N) {
        if (!(out[i] > w[i] * V)) {
            ++i;
            continue;
        }
        const float T = w[i] * V;
        int k = i;
        double R = 0.0;
        // The limit T is fixed at the first sample of the run, and a sample stays in the run if
        // either the envelope or the bass exceeds it. src enters R with its sign, so its positive
        // samples are the ones that count.
        while (k < N && (out[k] > T || std::fabs(src[k]) > T)) {
            R += fmax_inline(src[k] - out[k], 0.0f);
            ++k;
        }
        if (k - i > 48) {
            // Looks for the level at which clipping the run leaves the same excess R. A greater
            // excess means Q is too low, so Q rises. The seven steps from V / 8 down add up to
            // less than V / 4, so Q stays within a quarter of V.
            float Q = V, st = V / 8.0f;
            for (int s = 0; s < 7; ++s) {
                const double X = excess_sum(src, w, Q, i, k);
                if (X > R) Q += st;
                else if (X < R) Q -= st;
                st /= 2.0f;
            }
            for (int m = i; m < k; ++m) out[m] = w[m] * Q;
        }
        // Sample k has already failed the run test, so the scan goes on after it.
        i = k + 1;
    }
    // The result never falls below the window times V, so a run re-levelled under V returns to it.
    // An envelope value that is not a number is replaced by this floor as well.
    const __m128 vV = _mm_set1_ps(V);
    int j = 0;
    for (; j + 4 <= N; j += 4) _mm_storeu_ps(out + j, fmax4(_mm_mul_ps(_mm_loadu_ps(w + j), vV), _mm_loadu_ps(out + j)));
    for (; j < N; ++j) out[j] = fmax_inline(w[j] * V, out[j]);
}

// Weight for one sample, for i from 0 to count * length - 1. With one or two segments there is no
// inner segment to measure, so the answer is 0, full reduction. Process works out the same value
// itself, one ramp per segment.
float Clip1Ch::BassThresholdWeight(int count, int length, int i) const {
    if (count <= 2) return 0.0f;
    const int s = i / length;
    return weight_ramp(segment_weight, count, s).At(count, length, s, i);
}

// Takes the frame's spectrum X, N + 2 floats which it leaves unchanged. The louder the mids and
// highs, the lower the bass gain. The result is the bass in bass_part, the remainder of the low
// band in work_b and a threshold per sample in bass_threshold, already shaped by the window and
// with 1.0 standing for 32768. Frames must come in order, because the rings, the asymmetry peaks
// and the bass history in the carry refer to earlier ones.
void Clip1Ch::Process(const float* X, float bass_extra_hz) {
    const int N = frame_length, H = N / 2;
    const float* w = frame_window;
    const float* wi = window_inverse;
    float* A = work_a;
    float* B = work_b;
    float* S = work_s;
    float* C = work_c;
    const float fs = sample_rate;
    ImdCarry& K = *imd_carry;

    // Step 1: level of the mids and highs, over the frame and per segment.
    const float r = highs_sensitivity / fmax_inline(mids_sensitivity, 0.0001f);
    // N = 2048 gives four segments of 512 samples, N = 256 a single one of 256.
    const int Ls = std::min(N, 512);
    const int segments = std::min(N / Ls, 8);
    double W = 0.0;
    for (int i = 0; i < N; ++i) W += w[i];
    // Until step 3 segment_weight holds energy with the window divided out, and segment_power the
    // energy as windowed. The second filter pass keeps the larger figure per segment.
    auto measure = [&](bool keep_larger) {
        for (int s = 0; s < segments; ++s) {
            double p = 0.0, q = 0.0;
            for (int i = s * Ls; i < s * Ls + Ls; ++i) {
                p += double(A[i]) * A[i];
                const double v = double(A[i]) * wi[i];
                q += v * v;
            }
            if (keep_larger) {
                segment_power[s] = fmax_inline(segment_power[s], float(p));
                segment_weight[s] = fmax_inline(segment_weight[s], float(q));
            } else {
                segment_power[s] = float(p);
                segment_weight[s] = float(q);
            }
        }
    };
    float P;
    // When the highs count at least as much as the mids, one filter lifts them by r. Over [c, d)
    // the gain moves from 1 towards r: for r = 2, c = 213 and d = 256, bin 235 gets 1 + 22 / 44 =
    // 1.5.
    if (highs_sensitivity >= mids_sensitivity) {
        std::memcpy(A, X, sizeof(float) * static_cast<size_t>(N + 2));
        const int a = Bin(400.0f), b = Bin(600.0f), c = Bin(5000.0f), d = Bin(6000.0f);
        for (int k = 0; k <= H; ++k) {
            float g;
            if (k >= d) g = r;
            else if (k >= c) g = 1.0f - float(k - c) * (1.0f - r) / float(d - c + 1);
            else if (k >= b) g = 1.0f;
            else if (k >= a) g = float(k - a) / float(b - a + 1);
            else g = 0.0f;
            A[2 * k] *= g;
            A[2 * k + 1] *= g;
        }
        Inverse(A, A);
        P = sum_squares(A, N);
        measure(false);
    } else {
        BandToTime(X, A, 400.0f, 600.0f, 5000.0f, 6000.0f);
        const float P1 = sum_squares(A, N);
        measure(false);
        BandToTime(X, A, 400.0f, 600.0f, -1.0f, -1.0f);
        const float P2 = sum_squares(A, N);
        measure(true);
        // The mids alone, or the mids with the highs at reduced weight, whichever is stronger. r
        // scales amplitude, so power takes its square: r = 0.5 counts a quarter of P2.
        P = fmax_inline(P1, P2 * r * r);
    }
    const float p = static_cast<float>(P / std::max(W, 1e-9));

    // Step 2: bass gain.
    const float x = fmax_inline(mids_sensitivity, 0.0001f) * std::sqrt(p) / 32768.0f;
    float g = fmin_inline(fmax_inline(1.0f - x, bass_gain_floor), bass_gain_ceiling);
    g = fmax_inline(g, 0.00001f);

    // Step 3: segment weights (0: full reduction, 1: none).
    if (segments > 2) {
        // Where the window is small, its reciprocal magnifies whatever is there, so the outer
        // segments borrow the figure of their inner neighbour. That needs at least three segments.
        segment_weight[0] = segment_weight[1];
        segment_weight[segments - 1] = segment_weight[segments - 2];
    }
    // Starting from 1 keeps the square root below from dividing by zero in silence.
    float q = 1.0f;
    for (int s = 0; s < segments; ++s) q = fmax_inline(q, segment_power[s]);
    const float ks = x * segment_sensitivity / std::sqrt(q);
    for (int s = 0; s < segments; ++s) {
        // Places the segment's own gain v between the frame gain g and the ceiling: with g = 0.8,
        // a ceiling of 0.94 and v = 0.87 the weight is 0.5. When g has reached the ceiling there
        // is no range left to divide by.
        if (bass_gain_ceiling > g) {
            const float v = fmin_inline(fmax_inline(1.0f - ks * std::sqrt(segment_weight[s]), bass_gain_floor),
                                      bass_gain_ceiling);
            segment_weight[s] = (fmax_inline(v, g) - g) / (bass_gain_ceiling - g);
        } else {
            segment_weight[s] = 0.0f;
        }
    }

    // Step 4: low band and asymmetry of the deep bass.
    BandToTime(X, B, 0.0f, 0.0f, 500.0f + bass_extra_hz, 800.0f);
    // G goes with the upper envelope and gb with the lower one; asymmetry cuts both by the same
    // factor.
    float G = bass_gain_ceiling, gb = g;
    if (reduce_asymmetric_bass) {
        BandToTime(X, A, 0.0f, 0.0f, 150.0f, 200.0f);
        float hi = 1.0f, lo = 1.0f;
        for (int i = 0; i < N; ++i) {
            // Removes the window only in part, so that the edges of the frame are raised at most
            // tenfold.
            const float v = A[i] / (0.9f * w[i] + 0.1f);
            hi = fmax_inline(hi, v);
            lo = fmin_inline(lo, v);
        }
        const float big = fmax_inline(hi, -lo), small = fmin_inline(hi, -lo);
        const float prev_high = K.asym_prev_high;
        // Compares the smaller peak with the larger across two frames. The divisor is at most 1.05
        // times the lesser of the two large peaks, so one sudden peak does not count as asymmetry
        // by itself. Peaks of 10000 and 8000 in both frames give 0.8.
        const float ratio =
            fmax_inline(K.asym_prev_low, small) / fmin_inline(fmax_inline(prev_high, big), 1.05f * fmin_inline(prev_high, big));
        K.asym_prev_high = big;
        K.asym_prev_low = small;
        if (ratio <= 0.975f) {
            float e = ratio - 0.975f;
            // Quiet mids and highs soften the correction; 16777216 is 4096 squared, so the factor
            // reaches 1 just at that limit.
            if (p <= 16777216.0f) e *= std::sqrt(p) / 4096.0f;
            if (e <= -0.024999976f) {
                // The cut starts from 1, since a deviation of -0.025 gives 1.0, and so sets in
                // without a jump. A ratio of 0.8 with loud mids gives e = -0.175 and a factor of
                // 0.85. The gains are then held at the bass floor.
                const float factor = fmax_inline(e + 1.025f, 0.5f);
                gb *= factor;
                G *= factor;
            }
        }
        const float lowest = fmin_inline(bass_gain_floor, bass_gain_ceiling);
        gb = fmax_inline(gb, lowest);
        G = fmax_inline(G, lowest);
    }

    // The punch delay, kept short enough that the read D samples back never reaches the entries
    // this frame writes.
    int D = static_cast<int>(std::trunc(punch_duration * fs));
    D = std::min(D, kRing - N - 1);

    // Step 5: bass clipping.
    const float gc = g * fmax_inline(bass_clip_factor, 1e-6f);
    // At a gain of 1 or more there is nothing to clip, and span below would be zero or negative.
    if (!bass_legacy && gc < 1.0f) {
        const int a1 = Bin(bass_clip_freq), a2 = Bin(bass_fade_freq);
        Forward(B, A);
        float s = 1.0f;
        const float span = 1.0f / gc - 1.0f;
        for (int k = a1; k <= a2; ++k) {
            const float t = float(k - a1) / float(a2 - a1 + 1);
            // The share of each bin that goes to the clipper: 1 at a1 and falling towards 0 past
            // a2. For gc = 0.8, span is 0.25, and at t = 0.5 the share is (1 / 0.9 - 1) / 0.25 =
            // 0.44.
            const float gain = (1.0f / ((1.0f - t) * gc + t) - 1.0f) / span;
            A[2 * k] *= gain;
            A[2 * k + 1] *= gain;
            if (k == a1 + 1) s = gain;
        }
        const int j = std::max(0, 12 - (frame_info ? frame_info->fftOrder : fft_order));
        float e = 0.0f;
        if (frame_info && frame_info->frameSize > 0)
            e = fmax_inline(float(frame_info->frameSize - frame_info->overlap) / float(frame_info->frameSize) - 0.2f, 0.0f);
        // Longer hops and longer transforms smooth more gradually. With order 11 and half overlap,
        // j = 1 and e = 0.3, so decay is max(0.2, 0.225) = 0.225.
        const float decay = fmax_inline(0.4f * std::pow(0.5f, float(j)), e * std::pow(0.75f, float(j)));
        for (int k = a1; k >= 0; --k) {
            // Rounds off the corner at a1: going down in frequency, s closes in on 1. Starting
            // from 0.8 with a decay of 0.225 it becomes 0.955, then 0.99.
            s = (s - 1.0f) * decay + 1.0f;
            A[2 * k] *= s;
            A[2 * k + 1] *= s;
        }
        for (int k = a2 + 1; k <= H; ++k) A[2 * k] = A[2 * k + 1] = 0.0f;
        // S keeps the spectrum before clipping, the reference for the passes below. The band is
        // then taken out of B, clipped by itself and added back.
        std::memcpy(S, A, sizeof(float) * static_cast<size_t>(N + 1));
        Inverse(A, A);
        subtract_frame(B, A, N);

        const float up = 32768.0f * gc * clip_upper_scale, down = -32768.0f * gc * clip_lower_scale;
        for (int it = 0; it < bass_clip_steps; ++it) {
            {
                const __m128 vu = _mm_set1_ps(up), vd = _mm_set1_ps(down);
                int i = 0;
                for (; i + 4 <= N; i += 4) {
                    const __m128 wi4 = _mm_loadu_ps(w + i), a = _mm_loadu_ps(A + i);
                    // The lower bound w down is a number: fmax_inline is max_ps there.
                    _mm_storeu_ps(C + i, _mm_sub_ps(_mm_max_ps(fmin4(_mm_mul_ps(wi4, vu), a), _mm_mul_ps(wi4, vd)), a));
                }
                for (; i < N; ++i) C[i] = fmax_inline(fmin_inline(w[i] * up, A[i]), w[i] * down) - A[i];
            }
            if (D <= 1) {
                for (int i = 0; i < N; ++i) A[i] += C[i];
            } else {
                if (it == 0) {
                    // Only the first pass feeds the ring, so it moves on once per frame.
                    // limit_gain is just scratch here, and step 7 uses it again.
                    for (int i = 0; i < N; ++i) limit_gain[i] = std::fabs(C[i]);
                    UpdateRing(K.clip_env_ring, limit_gain);
                }
                int jr = wrap_ring(K.clip_env_ring.write_pos - N - D);
                for (int i = 0; i < N; ++i) {
                    // The correction may be no larger than the one the envelope remembers from D
                    // samples earlier. A new bass note therefore passes nearly unclipped at first,
                    // and the clipping takes hold once D samples have gone by. Ring entries carry
                    // no window, so w is put back.
                    const float lim = w[i] * K.clip_env_ring.entries[jr];
                    A[i] += fmin_inline(fmax_inline(C[i], -lim), lim);
                    jr = jr + 1 == kRing ? 0 : jr + 1;
                }
            }
            // Clipping spreads energy to other bins, so each pass but the last is held against S
            // before the next one clips again. After the last, the whole low band is limited by
            // bin_limit instead.
            if (it < bass_clip_steps - 1) {
                Forward(A, A);
                band_limit_reference_select(N, A, S, 1.0f);
                // The top bin is limited separately, by magnitude, and is never raised; the small
                // terms avoid 0 / 0.
                A[N] *= fmin_inline((std::fabs(S[N]) + 1e-8f) / (std::fabs(A[N]) + 1e-8f), 1.0f);
                Inverse(A, A);
            }
        }
        add_frame(B, A, N);
        Forward(B, B);
        const float dc = B[0];
        band_limit_bins_select(N, B, bin_limit, 1.0f);
        // Puts back the constant component as it was before the limiting.
        if (dc_flag) B[0] = dc;
        Inverse(B, B);
    }

    // Step 6: bass part and per-sample thresholds. Unless the bass clipping changed it, the low
    // band's transform is the masked spectrum it was made from.
    const float F = fft_order > 11 ? 450.0f : 500.0f;
    if (!bass_legacy && gc < 1.0f) {
        Forward(B, bass_part);
    } else {
        std::memcpy(bass_part, X, sizeof(float) * static_cast<size_t>(N + 2));
        ApplyMask(bass_part, Bin(0.0f), Bin(0.0f), Bin(500.0f + bass_extra_hz), Bin(800.0f), false);
    }
    bass_band_collapsed = CurveA(bass_part, 0.0f, 0.0f, bass_fade_freq, fmin_inline(bass_fade_freq + 100.0f, F));
    // Both envelopes below start from the bass part's transform: C (free after step 5) keeps it.
    const bool envelopes = quality_mode <= 2;
    if (envelopes) std::memcpy(C, bass_part, sizeof(float) * static_cast<size_t>(N + 2));
    Inverse(bass_part, bass_part);
    subtract_frame(B, bass_part, N);
    std::memcpy(A, bass_part, sizeof(float) * static_cast<size_t>(N));
    // The highest threshold allowed: a ceiling of 0.94 gives 0.97. A ceiling above 1 is used as it
    // is.
    const float c = fmax_inline((1.0f + bass_gain_ceiling) / 2.0f, bass_gain_ceiling);
    if (!envelopes) {
        const float level = fmin_inline(c, (G + gb) / 2.0f);
        for (int i = 0; i < N; ++i) bass_threshold[i] = w[i] * level;
    } else {
        const float E = 1.0f + sum_squares(bass_part, N);
        FitEnvelope(bass_part, A, bass_envelope_high, G, E, C);
        {
            float* h = bass_envelope_high;
            const __m128 k = _mm_set1_ps(32768.0f), g4 = _mm_set1_ps(G);
            int i = 0;
            for (; i + 4 <= N; i += 4)
                _mm_storeu_ps(h + i, fmin4(_mm_loadu_ps(h + i), _mm_mul_ps(_mm_mul_ps(k, _mm_loadu_ps(w + i)), g4)));
            for (; i < N; ++i) h[i] = fmin_inline(h[i], 32768.0f * w[i] * G);
        }
        FitEnvelope(bass_part, A, bass_envelope_low, gb, E, C);
        // FitEnvelope used A as scratch, and step 7 needs the bass itself there.
        std::memcpy(A, bass_part, sizeof(float) * static_cast<size_t>(N));
        const float* hi = bass_envelope_high;
        const float* lo = bass_envelope_low;
        // The weight ramp (BassThresholdWeight) taken once per segment.
        for (int i = 0; i < N;) {
            const int s = i / Ls, e = std::min((s + 1) * Ls, N);
            const WeightRamp ramp = weight_ramp(segment_weight, segments, s);
            for (; i < e; ++i) {
                const float u = segments <= 2 ? 0.0f : ramp.At(segments, Ls, s, i);
                // A weight of 0 takes the lower envelope and 1 the upper. With lo = 20000, hi =
                // 30000 and u = 0.5, the blend is 25000 / 32768 = 0.76, which is then held to at
                // most c times the window.
                const float t =
                    fmax_inline(((hi[i] - lo[i]) * u + lo[i]) / 32768.0f, fmax_inline(lo[i] / 32768.0f, w[i] * gb));
                bass_threshold[i] = fmin_inline(t, w[i] * c);
            }
        }
    }

    // Step 7: let the start of a rising bass through.
    float overshoot = gb;
    if (D > 1) {
        {
            const __m128 k = _mm_set1_ps(32768.0f), zero = _mm_setzero_ps(),
                         mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            int i = 0;
            for (; i + 4 <= N; i += 4) {
                const __m128 over = _mm_sub_ps(_mm_and_ps(_mm_loadu_ps(A + i), mask),
                                               _mm_mul_ps(k, _mm_loadu_ps(bass_threshold + i)));
                _mm_storeu_ps(limit_gain + i, fmax4(over, zero));
            }
            for (; i < N; ++i) limit_gain[i] = fmax_inline(std::fabs(A[i]) - 32768.0f * bass_threshold[i], 0.0f);
        }
        // Runs whether or not the bass is rising, so the delayed envelope has no gaps when a rise
        // comes.
        UpdateRing(K.overshoot_env_ring, limit_gain);
        K.bass_rms_history[K.bass_rms_index] = std::sqrt(sum_squares(A, N));
        // Compares the last M frames with M earlier ones, leaving out one between. N = 2048 gives
        // M = 2: frames 0 and 1 back against 3 and 4 back. The limit of 15 needs 31 frames, which
        // fits the 32 held, and the added 64 keeps the index positive before the mask.
        const int M = std::min(4096 / N, 15);
        float recent = 1.0f, older = 1.0f;
        for (int m = 0; m < M; ++m) {
            recent += K.bass_rms_history[(K.bass_rms_index - m + 64) & 31];
            older += K.bass_rms_history[(K.bass_rms_index - M - 1 - m + 64) & 31];
        }
        K.bass_rms_index = (K.bass_rms_index + 1) & 31;
        if (recent > 1.125f * older) {
            int jr = wrap_ring(K.overshoot_env_ring.write_pos - N - D);
            float largest = 0.0f;
            for (int i = 0; i < N; ++i) {
                const float t = bass_threshold[i];
                const float o = fmax_inline(std::fabs(A[i]) - 32768.0f * t, 0.0f);
                const float v = K.overshoot_env_ring.entries[jr] * w[i];
                if (o > v) {
                    // Raises the threshold by the excess that was not yet there D samples ago, up
                    // to punch_max_level. With w = 1, t = 0.8 and a new excess of 6553.6 the raise
                    // is 0.2; at a ceiling of 0.94 and strength 0.5 the next line takes off 0.07,
                    // so the threshold ends at 0.93.
                    float raise = fmin_inline((o - v) / 32768.0f, fmax_inline(punch_max_level * w[i] - t, 0.0f));
                    raise = fmin_inline(raise, raise - (w[i] * bass_gain_ceiling - t) * punch_strength);
                    bass_threshold[i] = t + raise;
                    // The raise is reported without the window, but with at most a fourfold
                    // correction so the frame's edges do not dominate.
                    largest = fmax_inline(largest, raise * fmin_inline(wi[i], 4.0f));
                }
                jr = jr + 1 == kRing ? 0 : jr + 1;
            }
            overshoot = gb + largest;
        }
    }

    // Step 8: outputs.
    ++frames_processed;
    last_bass_overshoot = overshoot;
    last_bass_gain = gb;
}
