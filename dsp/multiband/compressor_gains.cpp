// The wideband compressor's gain step: the tables and coefficients of the gain kernels, the
// choice of a kernel from six switches of the settings, the two direct paths and the limiter
// stage that the kernels end with.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_lanes.h"
#include "dsp/multiband/compressor_segments.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/vecmath.h"

namespace cf = compressor_fields;

namespace {

// Turns the block's settings and detector rows into gain on the samples. PrepareGains runs once
// per block, after the analysis has set the rate, frame length and overlap, and leaves steps,
// tables and the limiter's recovery factor in members. ApplyGains or ApplyGainsBoth then takes a
// direct path, the gain-shape path, or a kernel picked by KernelChoice, which copies the prepared
// steps into the kernel's arguments. BinGainLanes combines a looked-ahead gain row with a limiter
// whose state carries from block to block, so blocks must arrive in order.
constexpr float kPi = 3.1415927f;

// 1 / (1 + z x (j/64)^(1/gamma)) for entry 64 + j; 1.0 below.
void build_attack_table(float* t, float gamma, float z) {
    const double inv = 1.0 / std::max(double(gamma), 1e-6);
    for (int i = 0; i < 64; ++i) t[i] = 1.0f;
    // At j = 64 the power is 1 whatever gamma is, so entry 128 is about 1 / (1 + z); at j = 0 it
    // is 0, so entry 64 joins the ones below without a jump.
    for (int j = 0; j < 640; ++j) t[64 + j] = rcp_newton(1.0f + z * float(std::pow(j / 64.0, inv)));
}

// scale x (j/64)^(1/gamma) for entry 64 + j; 0 below.
void build_release_table(float* t, float gamma, float scale) {
    const double inv = 1.0 / std::max(double(gamma), 1e-6);
    for (int i = 0; i < 64; ++i) t[i] = 0.0f;
    for (int j = 0; j < 640; ++j) t[64 + j] = scale * float(std::pow(j / 64.0, inv));
}

// The comparison is exact: unchanged settings reproduce the same floats and keep the table, while
// a NaN differs from itself and rebuilds it each time.
bool key_differs(const float* key, float a, float b) { return key[0] != a || key[1] != b; }

// The lookahead of the gain-shape mode in samples: at least 8, a multiple of 8.
int shape_lookahead(float rate, float seconds) {
    // Rounds to the nearest multiple of 8, halves upward: 52 samples give 56, 51 give 48, and 0 is
    // lifted to 8. The multiple of 8 keeps the lookahead on the grid of the crossfade weights,
    // which have one entry per 8 samples.
    return std::max(8, (int(rate * seconds + 0.5f) + 4) & ~7);
}

// A raised cosine from 0 at num = 0 through 0.5 at H / 2 to 1 at H, flat outside. Without an
// overlap it becomes a step at 0, which also avoids the division by zero.
float fade(float num, int H) {
    float x;
    if (H > 0)
        x = num / float(H);
    else
        x = num >= 0.0f ? 1.0f : 0.0f;
    x = std::clamp(x, 0.0f, 1.0f);
    return 0.5f * (1.0f - std::cos(kPi * x));
}

// The floats of a kernel of argCount in the order of its parameter list.
int ordered_args(const GainKernelArgs& a, int argCount, float* out) {
    // The five-argument list has no gateInverse, so it is not a prefix of the longer list and
    // needs its own order.
    if (argCount == 5) {
        const float v[5] = {a.outputFactor, a.holdRate, a.kneeLow, a.kneeHigh, a.threshold};
        std::copy(v, v + 5, out);
        return 5;
    }
    const float v[8] = {a.outputFactor, a.holdRate, a.gateInverse, a.kneeLow,
                        a.kneeHigh,     a.threshold, a.releaseStep, a.fastReleaseStep};
    // Lists of 6, 7 and 8 are prefixes of one order: 6 ends at threshold, 7 adds releaseStep. The
    // clamp keeps the copy inside v; out needs room for 8 floats.
    const int n = std::clamp(argCount, 6, 8);
    std::copy(v, v + n, out);
    return n;
}

void record_choice(GainKernelCall& call, const GainKernelChoice& choice, int channel, uint8_t lookaheadRequest,
                   const GainKernelArgs& a) {
    // One signed number tells both families apart: positive for a numbered kernel, negative for an
    // inline variant. ApplyGainsBoth passes GainKernelBoth the same encoding.
    call.number = choice.kernel ? choice.kernel : -choice.inlineVariant;
    call.channel = channel;
    call.lookaheadRequest = choice.lookahead ? lookaheadRequest : 0;
    call.argCount = ordered_args(a, choice.argCount, call.args);
    ++call.calls;
}

}  // namespace

GainKernelChoice Compressor::ChooseGainKernel(FeedbackClass fb, ContinuousReleaseClass cr, bool l, bool fa, bool k,
                                              bool j) {
    return choose_gain_kernel(fb, cr, l, fa, k, j);
}

void Compressor::PrepareGains() {
    if (!settings || !settings->band) return;
    const BandRecord& s = *settings->band;
    const BandDynamicsSettings& r = *settings;
    const double rate = sample_rate;
    // Milliseconds per sample; a rate below 1 Hz counts as 1 Hz, so the division stays finite.
    const double m = rate < 1.0 ? 1000.0 : 1000.0 / rate;
    const double u = double(s.upspeed) * cf::releaseTrim(s) / std::max(double(cf::totalMultiplier(s)), 0.01);
    // The growth per sample of a gain that rises by 10 / u dB per millisecond: u = 100 at 48 kHz
    // gives about 0.00024. The floor under u and the cap at 1 limit a vanishing time to a doubling
    // per sample.
    const float q1 = float(std::min(std::pow(10.0, 0.5 / std::max(u, 1e-10) * m) - 1.0, 1.0));
    const double uFast = u / double(r.fast_release_faster);
    const float q2 = float(std::min(std::pow(10.0, 0.5 / std::max(uFast, 1e-10) * m) - 1.0, 1.0));
    const double t = double(s.downspeed) * cf::attackTrim(s) / std::max(double(cf::holdTime(r)), 0.01) * rate;
    // A larger t gives a smaller coefficient: t = 17719.57 gives about 0.095. At t = 1 the
    // exponential has already underflowed to 0, so the formula meets the fixed 1.0 used below
    // without a jump.
    const float z = t >= 1.0 ? float(1.0 - std::exp(-1771.9568419318753 / t)) : 1.0f;
    const double t2 = double(r.fast_attack_faster) * rate;
    const float z2 = t2 >= 1.0 ? float(1.0 - std::exp(-1771.9568419318753 / t2)) : 1.0f;

    const float cr = r.continuous_release;
    // continuous_release splits each rate in two: at 0.25 the table release gets 75 % of q1 and
    // continuousReleaseStep the other 25 %, so the total stays q1.
    releaseStep = (1.0f - cr) * q1;
    fastReleaseStep = (1.0f - cr) * q2;
    if (key_differs(attackTableKey, r.attack_gamma, z)) {
        build_attack_table(attackTable, r.attack_gamma, z);
        attackTableKey[0] = r.attack_gamma;
        attackTableKey[1] = z;
    }
    // The key holds the finished step, so a change of sample rate, release time or
    // continuous_release rebuilds the table as well as a change of gamma.
    if (key_differs(releaseTableKey, r.release_gamma, releaseStep)) {
        build_release_table(releaseTable, r.release_gamma, releaseStep);
        releaseTableKey[0] = r.release_gamma;
        releaseTableKey[1] = releaseStep;
    }
    if (key_differs(attackTable2Key, r.attack_gamma, z2)) {
        build_attack_table(attackTable2, r.attack_gamma, z2);
        attackTable2Key[0] = r.attack_gamma;
        attackTable2Key[1] = z2;
    }
    if (key_differs(releaseTable2Key, r.release_gamma, fastReleaseStep)) {
        build_release_table(releaseTable2, r.release_gamma, fastReleaseStep);
        releaseTable2Key[0] = r.release_gamma;
        releaseTable2Key[1] = fastReleaseStep;
    }
    dynamicRise = r.dynamic_rise;
    dynamicToUnity = r.constant_to_1;
    continuousReleaseStep = cr * q1;
    continuousReleaseStep2 = cr * q2;
    // A factor from 1 to 2, not an increment: the limiter multiplies its gain by it on each
    // sample.
    limiterRecovery =
        float(1.0 + std::min(std::pow(10.0, 0.5 / std::max(double(r.clip_release), 1e-10) * m) - 1.0, 1.0));

    // The gain-shape crossfade weights, shared by the channels.
    if (cf::gainShapeMode(r)) {
        const int N = std::min(fft_size, 4096);
        const int t8 = shape_lookahead(sample_rate, r.PunchRiseTime);
        const int H = overlapLength;
        // All three inputs of the weights are integers, so they serve as an exact cache key and
        // the cosines are computed only when one changes.
        if (N != shapeCacheLength || t8 != shapeCacheLookahead || H != shapeCacheOverlap) {
            const int G = N / 8;
            for (int k = 0; k < G; ++k) {
                // fadeB starts to rise at sample 0 and fadeA t8 samples later: with t8 = 48,
                // fadeA[k] equals fadeB[k - 6] from k = 6 on and is 0 before.
                fadeB[k] = fade(float(8 * k), H);
                fadeA[k] = fade(float(8 * k - t8), H);
            }
            shapeCacheLength = N;
            shapeCacheLookahead = t8;
            shapeCacheOverlap = H;
        }
    }
}

// The modes are tested in a fixed order and the first match wins: fixed level, envelope output,
// gain shape, then the kernels. ApplyGainsBoth must keep the same order.
void Compressor::ApplyGains(int c, uint8_t lookaheadRequest) {
    if (!settings || !settings->band || !samples || !envelopeRows || c < 0 || c > 1) return;
    const BandRecord& s = *settings->band;
    const BandDynamicsSettings& r = *settings;
    const int N = std::min(fft_size, 4096);
    float* x = samples + c * kRow;
    const float* env = envelopeRows + c * kRow;

    if (cf::directAgc(r)) {
        // Fixed output level: 8192 over the driven level, a fixed gain below 1024.
        const float k = makeupGain * cf::amplification(s) * cf::densityDrive(s) * 8192.0f;
        const __m128 vk = _mm_set1_ps(k), floor = _mm_set1_ps(1024.0f);
        int i = 0;
        for (; i + 4 <= N; i += 4) {
            // The floor bounds the gain in quiet passages: levels of 512 and 1024 both give k /
            // 1024, a level of 2048 half of that.
            const __m128 d = rcp_newton_ps(_mm_max_ps(_mm_loadu_ps(env + i), floor));
            _mm_storeu_ps(x + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(x + i), vk), d));
        }
        for (; i < N; ++i) x[i] = x[i] * k / std::max(env[i], 1024.0f);
        return;
    }
    // The samples are replaced, not scaled. Without the window row they stay as they were.
    if (cf::directEnvelope(r)) {
        // The channel's own envelope, shaped by the fifth window row.
        if (window5)
            for (int i = 0; i < N; ++i) x[i] = window5[i] * env[i];
        return;
    }
    // The result is not final here: Process runs SmoothGains over gainRow afterwards and only then
    // multiplies it into the samples.
    if (cf::gainShapeMode(r)) {
        GainShape(c);
        return;
    }

    GainKernelArgs a;
    const GainKernelChoice choice = KernelChoice(lookaheadRequest, a);
    record_choice(kernelCall[c], choice, c, lookaheadRequest, a);
    if (choice.kernel == 0) {
        InlineGainVariant(choice.inlineVariant, c, lookaheadRequest, a);
        return;
    }
    using Kernel = void (Compressor::*)(int, uint8_t, const GainKernelArgs&);
#define ORLAVEX_GAIN_KERNEL_ENTRY(n) &Compressor::GainKernel##n,
    // Kernel numbers start at 1 and the table at 0, hence the minus one in the call. The macro
    // list must stay in number order, or a choice would run another kernel.
    static constexpr Kernel kKernels[kGainKernelCount] = {ORLAVEX_GAIN_KERNELS(ORLAVEX_GAIN_KERNEL_ENTRY)};
#undef ORLAVEX_GAIN_KERNEL_ENTRY
    (this->*kKernels[choice.kernel - 1])(c, lookaheadRequest, a);
}

void Compressor::ApplyGainsBoth(uint8_t lookaheadRequest) {
    if (!settings || !settings->band || !samples || !envelopeRows) return;
    const BandDynamicsSettings& r = *settings;
    if (cf::directAgc(r) || cf::directEnvelope(r)) {
        ApplyGains(0, lookaheadRequest);
        ApplyGains(1, lookaheadRequest);
        return;
    }
    if (cf::gainShapeMode(r)) {
        GainShapeBoth();
        return;
    }
    GainKernelArgs a;
    // The choice depends on settings and not on the channel, so one choice and one set of
    // arguments serve both.
    const GainKernelChoice choice = KernelChoice(lookaheadRequest, a);
    for (int c = 0; c < 2; ++c) record_choice(kernelCall[c], choice, c, lookaheadRequest, a);
    GainKernelBoth(choice.kernel != 0 ? choice.kernel : -choice.inlineVariant, lookaheadRequest, a);
}

// Dereferences settings and its band without a test; both callers check them first. PrepareGains
// must have run for this block, or the two release steps are stale.
GainKernelChoice Compressor::KernelChoice(uint8_t lookaheadRequest, GainKernelArgs& a) const {
    const BandRecord& s = *settings->band;
    const BandDynamicsSettings& r = *settings;
    // Kernel arguments.
    a.outputFactor = s.amplification_out * cf::outputScale(s) * cf::densityDrive(s) * cf::amplification(s) * makeupGain;
    const float hold = r.brake * cf::releaseHoldScale(r) / std::max(cf::totalMultiplier(s), 0.01f);
    // The reciprocal of the hold time in samples: a hold of 10 at 48 kHz is 480 samples, so the
    // rate is 1/480. A zero hold gives 1, a hold of one sample.
    a.holdRate = hold != 0.0f ? 1000.0f / (hold * sample_rate) : 1.0f;
    a.gateInverse = s.gate > 0.0f ? 1.0f / s.gate : 1e12f;
    const float T = thresholdScale * detectorScale * std::max(s.threshold, 0.01f);
    // The knee is in dB to either side of the threshold: 6 dB gives K of about 0.5, so the knee
    // runs from half to twice T. A negative knee counts as 0 and both edges fall on T.
    const float K = std::pow(10.0f, -std::max(s.knee, 0.0f) / 20.0f);
    a.kneeLow = T * K;
    a.kneeHigh = T / K;
    a.threshold = T;
    a.releaseStep = releaseStep;
    a.fastReleaseStep = fastReleaseStep;

    // Only exact 0 and 1 get their own class; 0.999 is Other.
    const FeedbackClass fb = s.feedback == 1.0f   ? FeedbackClass::One
                             : s.feedback == 0.0f ? FeedbackClass::Zero
                                                  : FeedbackClass::Other;
    const float crv = r.continuous_release;
    // The end classes match the split in PrepareGains: at 0 the continuous steps are zero, at 1
    // the table steps are.
    const ContinuousReleaseClass cr = crv == 0.0f   ? ContinuousReleaseClass::Zero
                                      : crv == 1.0f ? ContinuousReleaseClass::One
                                                    : ContinuousReleaseClass::Other;
    const bool l = lookaheadRequest != 0 || r.lookahead > 0.0f || cf::kernelFlag(r);
    // Small deviations count as off: constant_to_1 = 0.01 with dynamic_rise = 0.99 selects a
    // kernel without the dynamic release.
    const bool dynamicRelease = r.constant_to_1 > 0.02f || r.dynamic_rise < 0.98f;
    return ChooseGainKernel(fb, cr, l, r.fast_attack_on != 0, dynamicRelease, cf::statisticsVariant(s));
}

// Adds a random fraction before rounding down, so that the histogram keeps the mean between bins:
// a gain of 0.504 is 64.512 bins and lands in bin 65 in about half of the calls, else in 64.
void Compressor::CountGain(int c, float gain) {
    uint32_t& seed = randomSeed[c];
    // Each channel has its own generator, so its sequence does not depend on the order of the
    // channels. The unsigned product wraps by design.
    seed = seed * 214013u + 2531011u;
    const float d = float((seed >> 16) & 0x7FFFu) / 32768.0f;
    const float v = d + 128.0f * gain;
    // A gain of 1 or more, a negative value and NaN go to the last bin, which keeps the index in
    // range.
    const int bin = (v >= 0.0f && v < 128.0f) ? int(v) : 127;
    // A separate load and store, not an atomic increment: readers may run at the same time, but
    // each channel needs a single writer or counts are lost.
    gainHistogram[c][bin].store(gainHistogram[c][bin].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    histogramTotal[c].store(histogramTotal[c].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

namespace cl = compressor_lanes;
namespace seg = compressor_segments;

namespace {

// The limiter gain after a sample: it recovers by k, stays below the cap and above the floor
// (min(min(f k, 1), u) is min(f k, min(1, u)) for every f and u, NaN included, so the cap holds
// min(1, ...)).
struct LimiterStep {
    __m128 k;
    [[gnu::always_inline]] __m128 operator()(__m128 f, const __m128 (&bounds)[2]) const {
        // The floor is applied last and wins over a cap below it. A lower cap takes effect at
        // once; only the way up is slowed by k.
        return cl::Max(cl::Min(_mm_mul_ps(f, k), bounds[0]), bounds[1]);
    }
};

// The smoothing passes' step: a gain change of at most 0.75 % per sample.
struct SmoothStep {
    [[gnu::always_inline]] __m128 operator()(__m128 h, const __m128 (&row)[1]) const {
        return cl::Min(_mm_mul_ps(h, _mm_set1_ps(1.0075f)), row[0]);
    }
};

}  // namespace

// The limiter stage of channels ch[0 .. L-1] (distinct) at once, each channel computing what its
// own call computes. Spans of 1,024 samples: the gains looked ahead and both limit bounds four
// at a time, the limiter's recursion in segments side by side (both channels at once), the meter,
// then the output four at a time. Every row entry is read before the span that writes it, as in
// a plain loop.
template <int L>
void Compressor::BinGainLanes(const int (&ch)[L], int lookaheadSamples, float outputFactor) {
    for (int c : ch)
        if (c < 0 || c > 1) return;
    if (!settings || !settings->band || !samples || !auxRows || !envelopeRows) return;
    const BandRecord& s = *settings->band;
    const int N = std::min(fft_size, 4096);
    // The end of the hop: with N = 4096 and an overlap of 1024, the gain after sample 3071 is
    // carried on, while the rest of the block is computed without entering the state.
    const int split = std::clamp(N - overlapLength, 0, N);
    const int la = std::max(lookaheadSamples, 0);
    // The limit is expressed before the makeup gain, which KernelChoice puts into outputFactor: a
    // clip of 1 with a makeup gain of 2 limits at 0.5.
    const float b = s.clip / std::max(makeupGain, 0.01f);
    const bool smooth = cf::kernelFlag(*settings);
    const float g = outputFactor;
    float* row[L];
    float* x[L];
    const float* aux[L];
    const float* env[L];
    float f[L], lowest[L], guess[L];
    bool take[L], fresh[L];
    for (int q = 0; q < L; ++q) {
        const int c = ch[q];
        row[q] = binGainRow[c];
        x[q] = samples + c * kRow;
        aux[q] = auxRows + c * kRow;
        env[q] = envelopeRows + c * kRow;
        f[q] = limiterGain[c];
        // Written as a negated range so that NaN fails it too; a bad state restarts at unity
        // instead of spreading through the recursion.
        if (!(f[q] > -4e27f && f[q] < 4e27f)) f[q] = 1.0f;
        guess[q] = 1.0f;
        // The meter's minimum restarts after the interfaces took it; while fresh it follows
        // every sample.
        const bool restart = read[c].exchange(0, std::memory_order_relaxed) != 0;
        fresh[q] = firstBlock[c] != 0;
        take[q] = fresh[q] || restart;
        lowest[q] = limiterGainMin[c].load(std::memory_order_relaxed);
    }
    const __m128 one = _mm_set1_ps(1.0f), bv = _mm_set1_ps(b), gv = _mm_set1_ps(g);
    const LimiterStep step{_mm_set1_ps(limiterRecovery)};
    // Four spans must hold a whole block of 4096, because the smoothing passes use the work array
    // as one row of N floats.
    constexpr int kSpan = 1024;
    // ahead, cap, floor and the limiter gains of a span per channel; with smoothing, all four
    // together are one row for the smoothing passes.
    alignas(16) float work[L][4 * kSpan];
    for (int i0 = 0; i0 < N; i0 += kSpan) {
        const int m = std::min(kSpan, N - i0);
        for (int q = 0; q < L; ++q) {
            float* ahead = work[q];
            float* cap = work[q] + kSpan;
            float* high = work[q] + 2 * kSpan;
            int j = 0;
            // Lanes whose look-ahead index stays inside the row read it in one load.
            for (; j + 4 <= m && i0 + j + 3 + la <= N - 1; j += 4) {
                const int i = i0 + j;
                // Taking the lower of the gain now and la samples later lets a reduction begin
                // before the peak that needs it.
                const __m128 o = cl::Min(_mm_loadu_ps(row[q] + i), _mm_loadu_ps(row[q] + i + la));
                _mm_store_ps(ahead + j, o);
                const __m128 e1 = cl::Max(_mm_mul_ps(_mm_loadu_ps(aux[q] + i), o), one);
                _mm_store_ps(cap + j, cl::Min(one, _mm_mul_ps(bv, rcp_estimate_ps(e1))));
                // The floor is b over the driven envelope, at most about 1: a driven level of 8
                // with b = 2 gives 0.25. At or below b it is about 1, so the limiter returns to
                // unity at once, whatever its recovery.
                const __m128 e2 = cl::Max(_mm_mul_ps(_mm_loadu_ps(env[q] + i), o), bv);
                _mm_store_ps(high + j, _mm_mul_ps(bv, rcp_estimate_ps(e2)));
            }
            // Takes over where the look-ahead leaves the row: with N = 4096 and la = 64, from
            // sample 4032 on the index stays at 4095.
            for (; j < m; ++j) {
                const int i = i0 + j;
                const float o = std::min(row[q][i], row[q][std::min(i + la, N - 1)]);
                ahead[j] = o;
                cap[j] = std::min(1.0f, b * rcp_estimate(std::max(aux[q][i] * o, 1.0f)));
                high[j] = b * rcp_estimate(std::max(env[q][i] * o, b));
            }
        }
        const float* bounds[L][2];
        float* lim[L];
        float before[L];
        for (int q = 0; q < L; ++q) {
            bounds[q][0] = work[q] + kSpan;
            bounds[q][1] = work[q] + 2 * kSpan;
            lim[q] = work[q] + 3 * kSpan;
            // Run moves f on to the end of the span. The old value is needed when the hop ends
            // exactly where this span starts, as no sample of the span then belongs to it.
            before[q] = f[q];
        }
        seg::Run<L, 2, false>(bounds, lim, m, f, guess, step);
        for (int q = 0; q < L; ++q) {
            const int c = ch[q];
            // The gain carried to the next block: after the hop's last sample.
            if (split >= i0 && split < i0 + m) limiterGain[c] = split == i0 ? before[q] : lim[q][split - i0 - 1];
            if (m > 0) {
                // The reciprocals are estimates and may leave a gain slightly above 1, so a
                // minimum that starts anew is held to 1.
                if (fresh[q])
                    lowest[q] = std::min(lim[q][m - 1], 1.0f);
                else if (take[q])
                    lowest[q] = seg::RunningMin(std::min(lim[q][0], 1.0f), lim[q] + 1, m - 1);
                else
                    lowest[q] = seg::RunningMin(lowest[q], lim[q], m);
                // The restart applies to the first span only; later spans continue the running
                // minimum.
                take[q] = false;
            }
            const float* ahead = work[q];
            int j = 0;
            float* xr = x[q] + i0;
            float* rr = row[q] + i0;
            // With smoothing the product goes back to the gain row and the samples wait for the
            // two passes; otherwise it goes straight into the samples and the row is left alone.
            if (smooth) {
                for (; j + 4 <= m; j += 4)
                    _mm_storeu_ps(rr + j, _mm_mul_ps(_mm_load_ps(ahead + j), _mm_load_ps(lim[q] + j)));
                for (; j < m; ++j) rr[j] = ahead[j] * lim[q][j];
            } else {
                for (; j + 4 <= m; j += 4) {
                    const __m128 v = _mm_mul_ps(_mm_load_ps(ahead + j), _mm_load_ps(lim[q] + j));
                    _mm_storeu_ps(xr + j, _mm_mul_ps(_mm_mul_ps(v, _mm_loadu_ps(xr + j)), gv));
                }
                for (; j < m; ++j) xr[j] = ahead[j] * lim[q][j] * xr[j] * g;
            }
        }
    }
    for (int q = 0; q < L; ++q) {
        // When the overlap is 0 the hop ends at N, which lies in no span, so the final state is
        // stored here.
        if (split == N) limiterGain[ch[q]] = f[q];
        limiterGainMin[ch[q]].store(lowest[q], std::memory_order_relaxed);
    }
    if (smooth && N > 0) {
        // Gain changes of at most 0.75 % per sample, in both directions: backward from the
        // row's last entry into the row, then forward from there into the samples.
        const float* in[L][1];
        float* h[L];
        float state[L], start[L];
        for (int q = 0; q < L; ++q) {
            in[q][0] = row[q];
            h[q] = work[q];
            state[q] = row[q][N - 1];
            // A step from infinity returns the row's own entry, so this start imposes no limit on
            // the first gain.
            start[q] = std::numeric_limits<float>::infinity();
        }
        // The step limits only rises, so running it backward limits falls: 1, 1, 0.5 becomes about
        // 0.5075, 0.5038, 0.5, a ramp down into the dip.
        seg::Run<L, 1, true>(in, h, N, state, start, SmoothStep{});
        // The forward pass reads the row and writes h again, so the backward result must be in the
        // row first. It continues from the state at the row's first entry.
        for (int q = 0; q < L; ++q) std::copy(h[q], h[q] + N, row[q]);
        seg::Run<L, 1, false>(in, h, N, state, start, SmoothStep{});
        for (int q = 0; q < L; ++q) {
            int i = 0;
            for (; i + 4 <= N; i += 4)
                _mm_storeu_ps(x[q] + i, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(x[q] + i), gv), _mm_load_ps(h[q] + i)));
            for (; i < N; ++i) x[q][i] = x[q][i] * g * h[q][i];
        }
    }
    // Cleared only after a completed pass; an early return leaves the channel fresh for the next
    // block.
    for (int c : ch) firstBlock[c] = 0;
}

void Compressor::BinGain(int c, int lookaheadSamples, float outputFactor) {
    const int ch[1] = {c};
    BinGainLanes<1>(ch, lookaheadSamples, outputFactor);
}

void Compressor::BinGainBoth(int lookaheadSamples, float outputFactor) {
    const int ch[2] = {0, 1};
    BinGainLanes<2>(ch, lookaheadSamples, outputFactor);
}
