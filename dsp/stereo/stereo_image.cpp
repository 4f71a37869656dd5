// The stereo image block: construction, reset, the per-bin tables and the frame step. The azimuth
// search is in stereo_azimuth.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/stereo/stereo_band_process.h"
#include "dsp/stereo/stereo_blocks.h"
#include "platform/assert_log.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Added under the root in magnitude4 and to the gain denominators, so a silent bin measures about
// 3.2e-12 instead of zero and ratios such as magM / avg stay finite.
constexpr float kTiny = 1e-23f;

// Forward or inverse transforms of both channels; toggle picks the channel done first and flips.
void transform_pair(const FftSpec* plan, float* signal, void* work, uint8_t& toggle, bool forward) {
    // Process calls this twice per frame and each call flips toggle, so the inverse starts with
    // the channel the forward did second, and toggle leaves the frame with the value it came in
    // with.
    float* first = signal + (toggle ? Stereo::kChannelStride : 0);
    float* second = signal + (toggle ? 0 : Stereo::kChannelStride);
    toggle = toggle ? 0 : 1;
    if (forward) {
        fft_forward_inplace(plan, first, work);
        fft_forward_inplace(plan, second, work);
    } else {
        fft_inverse_inplace(plan, first, work);
        fft_inverse_inplace(plan, second, work);
    }
}


// Four bins side by side. Every lane does one bin's operations in the order the bin alone would
// (no contraction: this file has neither FMA nor fast math; _mm_sqrt_ps and _mm_div_ps round
// exactly as sqrtf and the scalar division), and every branch of a bin is a select of the same
// values; min and max in std's operand order (sse_lanes), so that a NaN or a tie picks what the
// std form picks.
inline __m128 magnitude4(__m128 re, __m128 im) {
    return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)), _mm_set1_ps(kTiny)));
}
// Both channels' bins scaled by their gains.
inline void scale(__m128& lr, __m128& li, __m128& rr, __m128& ri, __m128 gl, __m128 gr) {
    lr = _mm_mul_ps(lr, gl);
    li = _mm_mul_ps(li, gl);
    rr = _mm_mul_ps(rr, gr);
    ri = _mm_mul_ps(ri, gr);
}
// With a = re0 im0 re1 im1 and b = re2 im2 re3 im3, evens gives re0 .. re3 and odds gives im0 ..
// im3.
inline __m128 evens(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
inline __m128 odds(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }

// A double sum per lane; the lanes are added in order at the end.
struct LaneSum {
    // Lanes 0 and 1 accumulate in low, lanes 2 and 3 in high; terms are widened to double before
    // they are added.
    __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
    void Add(__m128 terms) {
        low = _mm_add_pd(low, _mm_cvtps_pd(terms));
        // The conversion reads just the lower two floats, so the upper pair is moved down first.
        high = _mm_add_pd(high, _mm_cvtps_pd(_mm_movehl_ps(terms, terms)));
    }
    double Total() const {
        alignas(16) double v[4];
        _mm_store_pd(v, low);
        _mm_store_pd(v + 2, high);
        // The brackets fix the order of the additions, which decides the rounding of the total.
        return ((v[0] + v[1]) + v[2]) + v[3];
    }
};

// The phase-in sums feed the polarity fix, which turns the audio: they are added bin after bin as
// the bins come. The other measures only reach the meters; they are summed per lane, which adds
// the same terms in another order: the totals differ from the bin-after-bin ones by at most about
// 4 nb 2^-53 of the sum of the terms' magnitudes, far below the float the meters show.
struct BinAccumulators {
    double phaseInSum = 0.0, phaseInWeight = 0.0;
    LaneSum phaseOutSum, phaseOutWeight, widthInSum, widthOutSum, widthWeight;
};

// Bins k .. k + count - 1 (count 1 .. 4) of the interleaved spectra at Lp and Rp, 8 floats each,
// with their table entries; lanes past count compute on what is there and are neither summed nor
// meant to be stored.
__attribute__((always_inline)) inline void four_bins(float* Lp, float* Rp, const float* angle, const float* width,
                                                     const float* amplifier, int k, int count,
                                                     const Stereo::BinFrame& f, BinAccumulators& acc) {
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 tiny = _mm_set1_ps(kTiny);
    const __m128 l0 = _mm_loadu_ps(Lp), l1 = _mm_loadu_ps(Lp + 4);
    const __m128 r0 = _mm_loadu_ps(Rp), r1 = _mm_loadu_ps(Rp + 4);
    __m128 lr = evens(l0, l1), li = odds(l0, l1), rr = evens(r0, r1), ri = odds(r0, r1);
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    // All ones in lanes below count, zero in the others: count = 3 keeps lanes 0 .. 2. ANDing a
    // term with it turns the dropped lanes into a harmless 0.
    const __m128 valid = _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(count), lane));
    const __m128i kv = _mm_add_epi32(_mm_set1_epi32(k), lane);
    // Strictly greater, so bin lo itself still counts as below the ramp and bin hi as its last
    // bin: with lo = 6 and hi = 12 the ramp covers bins 7 .. 12.
    const __m128 aboveLo = _mm_castsi128_ps(_mm_cmpgt_epi32(kv, _mm_set1_epi32(f.lo)));
    const __m128 aboveHi = _mm_castsi128_ps(_mm_cmpgt_epi32(kv, _mm_set1_epi32(f.hi)));
    const __m128 slope = _mm_set1_ps(f.slope);
    // Zero or negative up to lo; the ramps computed from it there are thrown away by the aboveLo
    // selects.
    const __m128 pastLo = _mm_cvtepi32_ps(_mm_sub_epi32(kv, _mm_set1_epi32(f.lo)));  // float(k - lo)

    // Mid, side turned by -90 degrees, and the phase reference P.
    const __m128 mr = _mm_mul_ps(half, _mm_add_ps(lr, rr)), mi = _mm_mul_ps(half, _mm_add_ps(li, ri));
    // Multiplying the side a + ib by -i gives b - ia, hence the swapped parts and the negative
    // factor on the next line.
    const __m128 qr = _mm_mul_ps(half, _mm_sub_ps(li, ri));
    const __m128 qi = _mm_mul_ps(_mm_set1_ps(-0.5f), _mm_sub_ps(lr, rr));
    const __m128 magM = magnitude4(mr, mi), magQ = magnitude4(qr, qi);
    // 0 for a pure mid bin, 1 for a pure side bin. From 0.5 upward the reference P moves from the
    // mid to the turned side: share 0.75 gives u = 0.5, half of each. At exactly 0.5, u is 0 and P
    // is still the mid, so the switch causes no jump.
    const __m128 share = _mm_div_ps(magQ, _mm_add_ps(magM, magQ));
    const __m128 sideLed = _mm_cmpge_ps(share, half);
    const __m128 u = _mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(share, half));
    const __m128 oneLessU = _mm_sub_ps(one, u);
    const __m128 pr = sse_lanes::Select(sideLed, _mm_add_ps(_mm_mul_ps(oneLessU, mr), _mm_mul_ps(u, qr)), mr);
    const __m128 pi = sse_lanes::Select(sideLed, _mm_add_ps(_mm_mul_ps(oneLessU, mi), _mm_mul_ps(u, qi)), mi);
    __m128 mL = magnitude4(lr, li), mR = magnitude4(rr, ri);
    const __m128 avg = _mm_mul_ps(half, _mm_add_ps(mL, mR));
    {
        // The term is the level lost by summing the channels: equal bins give 0, L = 1 with R = -1
        // gives 1 at weight 1, and equal levels a quarter turn apart give about 0.29. The loop
        // stops at count, so no mask is needed here.
        alignas(16) float weight[4], term[4];
        _mm_store_ps(weight, avg);
        _mm_store_ps(term, _mm_mul_ps(_mm_sub_ps(one, _mm_div_ps(magM, avg)), avg));
        for (int j = 0; j < count; ++j) {
            acc.phaseInWeight += weight[j];
            acc.phaseInSum += term[j];
        }
    }

    // Phase stage.
    if (f.phaseStage) {
        __m128 amp = _mm_loadu_ps(amplifier);
        // Here amp limits how much of a bin's own phase survives: none up to lo, a rising share up
        // to hi, the table value above. The low bins therefore take the phase of P completely.
        if (f.centreBass) {
            const __m128 ramp = _mm_mul_ps(_mm_mul_ps(amp, slope), pastLo);
            amp = sse_lanes::Select(aboveLo, sse_lanes::Select(aboveHi, amp, ramp), zero);
        } else {
            // Without centre bass just an amplifier above 1 is held back: it counts as 1 up to lo
            // and ramps to its table value towards hi. Values of 1 or less apply unchanged at
            // every bin.
            const __m128 ramp = _mm_add_ps(one, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(amp, one), slope), pastLo));
            const __m128 boosted = _mm_andnot_ps(aboveHi, _mm_cmpgt_ps(amp, one));
            amp = sse_lanes::Select(boosted, sse_lanes::Select(aboveLo, ramp, one), amp);
        }
        // fv is the share of the original bin that is kept. Left at 0, when the largest angle is
        // practically zero, both channels take the phase of P.
        __m128 fv = zero;
        if (f.A > 0.001f) {
            // c is 1 for channels in phase and 0 for equal levels in opposition. For equal levels
            // q is the squared sine of half the phase difference, so g cuts the kept share once
            // that exceeds the table's angle value.
            const __m128 c = _mm_div_ps(magM, avg);
            const __m128 q = _mm_sub_ps(one, _mm_mul_ps(c, c));
            const __m128 ang = _mm_loadu_ps(angle);
            // When q is zero the comparison fails for an angle value of zero or more and the lane
            // takes 1, which discards the division by zero.
            const __m128 g = sse_lanes::Select(_mm_cmplt_ps(ang, q), _mm_div_ps(ang, q), one);
            // e is 0 while c is at least r and grows as c falls below it. With w = 0.5, r is 0.75
            // and a is 1.333, so c = 0.375 gives e = 0.5 and keeps 1 - 0.25 = 0.75 of the bin
            // before amp and g; c = 0 keeps nothing. With w of 1 or more r is not positive and e
            // stays 0.
            const __m128 e = sse_lanes::Max(zero, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(f.r), c), _mm_set1_ps(f.a)));
            fv = _mm_mul_ps(_mm_mul_ps(amp, _mm_sub_ps(one, _mm_mul_ps(e, e))), g);
        }
        const __m128 magP = magnitude4(pr, pi);
        const __m128 oneLessF = _mm_sub_ps(one, fv);
        // The factor (1 - fv) mL / magP gives P the channel's own level, so the sums below blend
        // two vectors of equal length that differ in direction.
        const __m128 toL = _mm_div_ps(_mm_mul_ps(oneLessF, mL), magP);
        const __m128 toR = _mm_div_ps(_mm_mul_ps(oneLessF, mR), magP);
        const __m128 nlr = _mm_add_ps(_mm_mul_ps(fv, lr), _mm_mul_ps(toL, pr));
        const __m128 nli = _mm_add_ps(_mm_mul_ps(fv, li), _mm_mul_ps(toL, pi));
        const __m128 nrr = _mm_add_ps(_mm_mul_ps(fv, rr), _mm_mul_ps(toR, pr));
        const __m128 nri = _mm_add_ps(_mm_mul_ps(fv, ri), _mm_mul_ps(toR, pi));
        // Blending vectors of different direction changes the length; scaling back to mL and mR
        // makes this stage alter phase and leave the levels alone.
        const __m128 gl = _mm_div_ps(mL, magnitude4(nlr, nli)), gr = _mm_div_ps(mR, magnitude4(nrr, nri));
        lr = _mm_mul_ps(nlr, gl);
        li = _mm_mul_ps(nli, gl);
        rr = _mm_mul_ps(nrr, gr);
        ri = _mm_mul_ps(nri, gr);
        mL = magnitude4(lr, li);
        mR = magnitude4(rr, ri);
    }
    // Width before.
    acc.widthInSum.Add(_mm_and_ps(valid, sse_lanes::Abs(_mm_sub_ps(mL, mR))));
    acc.widthWeight.Add(_mm_and_ps(valid, _mm_add_ps(mL, mR)));
    // Mono fold of the lowest bins: the mid up to lo, a ramp back to the channels up to hi.
    if (f.centreBassAtFrequency) {
        const __m128 sr = _mm_mul_ps(half, _mm_add_ps(lr, rr)), si = _mm_mul_ps(half, _mm_add_ps(li, ri));
        const __m128 v = _mm_mul_ps(slope, pastLo), oneLessV = _mm_sub_ps(one, v);
        const __m128 flr = _mm_add_ps(_mm_mul_ps(v, lr), _mm_mul_ps(oneLessV, sr));
        const __m128 fli = _mm_add_ps(_mm_mul_ps(v, li), _mm_mul_ps(oneLessV, si));
        const __m128 frr = _mm_add_ps(_mm_mul_ps(v, rr), _mm_mul_ps(oneLessV, sr));
        const __m128 fri = _mm_add_ps(_mm_mul_ps(v, ri), _mm_mul_ps(oneLessV, si));
        // The outer select has to test aboveHi, because bins above hi are above lo as well and
        // must stay untouched rather than follow the ramp.
        lr = sse_lanes::Select(aboveHi, lr, sse_lanes::Select(aboveLo, flr, sr));
        li = sse_lanes::Select(aboveHi, li, sse_lanes::Select(aboveLo, fli, si));
        rr = sse_lanes::Select(aboveHi, rr, sse_lanes::Select(aboveLo, frr, sr));
        ri = sse_lanes::Select(aboveHi, ri, sse_lanes::Select(aboveLo, fri, si));
    }
    // Width.
    if (f.widthStage) {
        // The width table interleaves each bin's width with its inverse, so it is split the same
        // way as the spectra.
        const __m128 w01 = _mm_loadu_ps(width), w23 = _mm_loadu_ps(width + 4);
        const __m128 w0 = evens(w01, w23), w1 = odds(w01, w23);
        const __m128 sum = _mm_add_ps(mL, mR);
        // The level imbalance of the bin, 0 .. 1. The mask clears the quotient wherever the sum is
        // not positive.
        const __m128 rho = _mm_and_ps(_mm_cmpgt_ps(sum, zero), _mm_div_ps(sse_lanes::Abs(_mm_sub_ps(mL, mR)), sum));
        __m128 t = sse_lanes::Min(one, _mm_mul_ps(rho, w0));
        // For widths above 1 this bends the plain product towards 1 instead of leaving it clipped
        // there. With w0 = 2 and w1 = 0.5, rho = 0.25 gives 0.5625, rho = 0.5 gives 0.75 and rho =
        // 1 gives 1.
        const __m128 widened =
            _mm_mul_ps(t, _mm_sub_ps(_mm_add_ps(_mm_mul_ps(w1, _mm_sub_ps(rho, one)), _mm_set1_ps(2.0f)), t));
        t = sse_lanes::Select(_mm_cmpgt_ps(w0, one), widened, t);
        // The level sum is divided again with imbalance t, so it is preserved and the louder
        // channel stays the louder one. Levels 3 and 1 at width 0.5: rho = 0.5, t = 0.25, new
        // levels 2.5 and 1.5.
        const __m128 loud = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(one, t), half), sum);
        const __m128 quiet = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, t), half), sum);
        const __m128 leftLouder = _mm_cmpge_ps(mL, mR);
        const __m128 gl = _mm_div_ps(sse_lanes::Select(leftLouder, loud, quiet), _mm_add_ps(mL, tiny));
        const __m128 gr = _mm_div_ps(sse_lanes::Select(leftLouder, quiet, loud), _mm_add_ps(mR, tiny));
        scale(lr, li, rr, ri, gl, gr);
    }
    // Equal levels.
    if (f.equalLevels) {
        // The quieter channel is raised to the louder one: levels 3 and 1 get gains of 1 and 3.
        const __m128 top = sse_lanes::Max(mL, mR);
        const __m128 gl = _mm_div_ps(top, _mm_add_ps(mL, tiny)), gr = _mm_div_ps(top, _mm_add_ps(mR, tiny));
        scale(lr, li, rr, ri, gl, gr);
    }
    // Width after.
    mL = magnitude4(lr, li);
    mR = magnitude4(rr, ri);
    acc.widthOutSum.Add(_mm_and_ps(valid, sse_lanes::Abs(_mm_sub_ps(mL, mR))));
    // Rotation of the right channel.
    if (f.rotate) {
        const __m128 sn = _mm_set1_ps(f.rotSin), cs = _mm_set1_ps(f.rotCos);
        // The new real part is kept aside because the imaginary part still needs the old rr.
        const __m128 nr = _mm_sub_ps(_mm_mul_ps(rr, cs), _mm_mul_ps(ri, sn));
        ri = _mm_add_ps(_mm_mul_ps(rr, sn), _mm_mul_ps(ri, cs));
        rr = nr;
    }
    // Phase after.
    const __m128 avgOut = _mm_mul_ps(half, _mm_add_ps(mL, mR));
    acc.phaseOutWeight.Add(_mm_and_ps(valid, avgOut));
    const __m128 magS = magnitude4(_mm_mul_ps(half, _mm_add_ps(lr, rr)), _mm_mul_ps(half, _mm_add_ps(li, ri)));
    acc.phaseOutSum.Add(_mm_and_ps(valid, _mm_mul_ps(_mm_sub_ps(one, _mm_div_ps(magS, avgOut)), avgOut)));
    // Stereo only.
    if (f.stereoOnlyOn) {
        // This stage comes after both output measures, so the meters do not show its effect.
        const float x = f.stereoOnly;
        __m128 tL, tR;
        if (x <= 0.0f) {
            const __m128 loud = sse_lanes::Max(mL, mR), quiet = sse_lanes::Min(mL, mR);
            // Zero or negative x pulls the louder channel down to the quieter one: levels 3 and 1
            // with x = -0.5 become 2 and 1, and x = -1 makes them equal.
            const __m128 target = _mm_add_ps(quiet, _mm_mul_ps(_mm_sub_ps(loud, quiet), _mm_set1_ps(x + 1.0f)));
            const __m128 leftLouder = _mm_cmpge_ps(mL, mR);
            tL = sse_lanes::Select(leftLouder, target, mL);
            tR = sse_lanes::Select(leftLouder, mR, target);
        } else {
            // Positive x takes a share of the common level out of both channels: levels 3 and 1
            // with x = 1 become 2 and 0. The clamp stops a level from going negative, which would
            // flip the polarity.
            const __m128 common = _mm_mul_ps(_mm_set1_ps(x), sse_lanes::Min(mL, mR));
            tL = sse_lanes::Max(zero, _mm_sub_ps(mL, common));
            tR = sse_lanes::Max(zero, _mm_sub_ps(mR, common));
        }
        const __m128 gl = _mm_div_ps(tL, _mm_add_ps(mL, tiny)), gr = _mm_div_ps(tR, _mm_add_ps(mR, tiny));
        scale(lr, li, rr, ri, gl, gr);
    }
    // Interleaves the parts again and writes all four bins whatever count is, which is why Bins
    // hands over padded copies for a short last group.
    _mm_storeu_ps(Lp, _mm_unpacklo_ps(lr, li));
    _mm_storeu_ps(Lp + 4, _mm_unpackhi_ps(lr, li));
    _mm_storeu_ps(Rp, _mm_unpacklo_ps(rr, ri));
    _mm_storeu_ps(Rp + 4, _mm_unpackhi_ps(rr, ri));
}

}  // namespace

Stereo::Stereo(StereoSettings* s) : settings(s) {
    // A starting order, so that the transform members are set before the first frame; Process
    // switches when the context's order differs.
    SetFftOrderWithHop(11);
    for (int i = 0; i < kHistory; ++i) {
        estimateHistory[i].store(0.0f, std::memory_order_relaxed);
        foundHistory[i].store(0, std::memory_order_relaxed);
        appliedHistory[i].store(kEmptyCorrection, std::memory_order_relaxed);
    }
    Stereo::Reset();
    bandProcessor = std::make_unique<StereoBoost2>();
    if (!bandProcessor) std::_Exit(1);  // the allocation message is out; the block cannot exist
}

Stereo::~Stereo() {
    bandProcessor.reset();
}

// Clears meters, history and the polarity fix, so the next frame starts without a fix rotation.
// This function does not touch the per-bin tables, their cached inputs or the band processor.
void Stereo::Reset() {
    Audio::Reset();
    phaseBefore.store(0.0f, std::memory_order_relaxed);
    phaseAfter.store(0.0f, std::memory_order_relaxed);
    widthBefore.store(0.0f, std::memory_order_relaxed);
    widthAfter.store(0.0f, std::memory_order_relaxed);
    searchScale = 3.0f;
    for (int i = 0; i < kHistory; ++i) {
        estimateHistory[i].store(0.0f, std::memory_order_relaxed);
        foundHistory[i].store(0, std::memory_order_relaxed);
        appliedHistory[i].store(kEmptyCorrection, std::memory_order_relaxed);
    }
    historyUpdated.store(0, std::memory_order_relaxed);
    phaseFixState = 0.0f;
    goodTime = 0.0f;
    badTime = 0.0f;
}

bool Stereo::Refuse(const ChainContext* context) {
    // A missing context counts as order 0, so it is refused by the last return without a log
    // entry.
    const int order = context ? context->fftOrder : 0;
    if (order > kMaxOrder) {
        // The tables and the channel rows hold at most 4096 samples: the frame passes as it is.
        if (!refusedLogged_) assert_log(false, "Stereo: FFT order above 12 refused");
        // Limits the log to one entry per run of refused frames; the next frame with an order of
        // 12 or less arms it again.
        refusedLogged_ = 1;
        return true;
    }
    refusedLogged_ = 0;
    return order < 1;
}

void Stereo::BuildTables(float A, float w, float width, float amplifier, int nb, float rate, float start,
                         float end) {
    // Process compares its settings with these values, so they must hold exactly what the tables
    // were built from, or a change would be missed or every frame would rebuild.
    cached = {A, w, amplifier, width, nb, start, end, rate};
    ++tableBuilds;
    // Frequency to bin, rounded down: 200 Hz with nb = 2048 at 48000 Hz gives 17.07, so bin 17.
    const int i1 = int(2.0f * start * float(nb) / rate);
    const int i2 = int(2.0f * end * float(nb) / rate);
    // With both edges below bin 1 there is no ramp, and the full settings apply from bin 0 upward.
    if (i1 < 1 && i2 < 1) {
        // The inverse is capped at 100 for widths under about 0.01, so a width of zero does not
        // divide by zero. The ramped branch applies the same cap to each bin's own width.
        const float inverse = width < 0.00999999f ? 100.0f : 1.0f / width;
        for (int k = 0; k < nb; ++k) {
            angleTable[k] = A;
            widthTable[k][0] = width;
            widthTable[k][1] = inverse;
            amplifierTable[k] = amplifier;
        }
        return;
    }
    // At least 1, so equal or reversed edges become a one-bin step instead of a division by zero
    // or a negative slope.
    const float d = float(std::max(1, i2 - i1));
    for (int k = 0; k < nb; ++k) {
        // x = 0 up to i1 leaves every entry at the neutral 1, and x = 1 from i1 + d on gives the
        // full setting. With i1 = 17 and i2 = 34, bin 25 gets 8 / 17, about 47 percent of the way.
        const float x = std::clamp(float(k - i1) / d, 0.0f, 1.0f);
        angleTable[k] = 1.0f + x * (A - 1.0f);
        const float wk = 1.0f + x * (width - 1.0f);
        widthTable[k][0] = wk;
        widthTable[k][1] = x * (width - 1.0f) < -0.99f ? 100.0f : 1.0f / wk;
        amplifierTable[k] = 1.0f + x * (amplifier - 1.0f);
    }
}

void Stereo::Bins(float* L, float* R, int nb, const BinFrame& frame, BinSums& sums) const {
    BinAccumulators acc;
    int k = 0;
    for (; k + 4 <= nb; k += 4)
        four_bins(L + 2 * k, R + 2 * k, angleTable + k, &widthTable[k][0], amplifierTable + k, k, 4, frame, acc);
    // With a power-of-two transform this is reached for nb = 1 or 2; larger sizes divide evenly by
    // four.
    if (k < nb) {
        // The last bins through padded copies: the lanes past nb work on zeros and are dropped.
        const int count = nb - k;
        alignas(16) float l[8] = {}, r[8] = {}, width[8] = {}, angle[4] = {}, amplifier[4] = {};
        std::copy(L + 2 * k, L + 2 * nb, l);
        std::copy(R + 2 * k, R + 2 * nb, r);
        std::copy(&widthTable[k][0], &widthTable[k][0] + 2 * count, width);
        std::copy(angleTable + k, angleTable + nb, angle);
        std::copy(amplifierTable + k, amplifierTable + nb, amplifier);
        four_bins(l, r, angle, width, amplifier, k, count, frame, acc);
        // Just the count real bins go back. Storing the full group would overwrite the floats from
        // bin nb onward, where the untouched Nyquist bin begins.
        std::copy(l, l + 2 * count, L + 2 * k);
        std::copy(r, r + 2 * count, R + 2 * k);
    }
    sums.phaseInSum = acc.phaseInSum;
    sums.phaseInWeight = acc.phaseInWeight;
    sums.phaseOutSum = acc.phaseOutSum.Total();
    sums.phaseOutWeight = acc.phaseOutWeight.Total();
    sums.widthInSum = acc.widthInSum.Total();
    sums.widthOutSum = acc.widthOutSum.Total();
    sums.widthWeight = acc.widthWeight.Total();
}

void Stereo::Process(const ScratchRecord* work, float* side, const ChainContext* context, float* io, float* signal,
                     int bandFlag, uint8_t& toggle, int boostFlag) {
    if (!signal || Refuse(context) || !settings) return;
    const int order = context->fftOrder;
    const FftSpec* plan = fft_specs[order - 1];
    const float rate = context->sampleRate;
    // Written as a negated comparison so that a rate that is not a number is refused too. Up to
    // here the signal has not been touched.
    if (!plan || !(rate > 0.0f)) return;

    // 1. Scratch, rate and the copy for the band post-process.
    AttachScratch(work);
    sideBuffer = side;
    sample_rate = rate;
    SetFftOrderIfChanged(order);
    const int N = fft_size;
    const int nb = N / 2;
    const int n = std::clamp(context->frameSize, 0, N);
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    float* copy = nullptr;
    // The copy has to be taken before the forward transform overwrites the signal in place. Once
    // claimed it is held until release_ss in step 13, so a return added in between would leak it.
    if (bandFlag && pool) {
        copy = claim_ss(pool);  // a failed claim is logged there; the post-process is then skipped
        if (copy) {
            std::memcpy(copy, signal, sizeof(float) * size_t(n));
            std::memcpy(copy + kChannelStride, signal + kChannelStride, sizeof(float) * size_t(n));
        }
    }

    // 2. Both channels to the frequency domain.
    searchScale = 3.0f;
    transform_pair(plan, signal, fft_work, toggle, true);
    float* L = signal;
    float* R = signal + kChannelStride;

    // 3. Settings of this frame.
    const StereoSettings& s = *settings;
    const bool centreBass = s.centerBass || s.centerBassAtFrequency;
    // In units of half a turn: 1 is 180 degrees, a polarity flip of the right channel.
    // phaseFixState is read here and updated in step 10, so a decision of the fix is heard from
    // the next frame on.
    const float shiftAngle = s.shift + phaseFixState;
    // 1 and 1 are neutral: r becomes 0, and these two do not switch the phase stage on.
    float A = 1.0f, w = 1.0f;
    if (s.enabled || s.fixPhaseOn) {
        A = s.maxAngle;
        // A negative strength means derived: halfway between the largest angle and 1, so 0.4 gives
        // 0.7.
        w = s.strength < 0.0f ? 0.5f * (s.maxAngle + 1.0f) : s.strength;
    }
    const float w2 = w * w;
    const float r = 1.0f - w2;
    const float rotSin = std::sin(-kPi * shiftAngle), rotCos = std::cos(-kPi * shiftAngle);

    // 4. Per-bin tables, only when an input changed.
    if (A != cached.maxAngle || w != cached.strength || s.width != cached.width || s.amplifier != cached.amplifier ||
        nb != cached.bins || s.filterStart != cached.filterStart || s.filterEnd != cached.filterEnd ||
        rate != cached.rate)
        BuildTables(A, w, s.width, s.amplifier, nb, rate, s.filterStart, s.filterEnd);

    // 5. Stages.
    const bool rotate = std::fabs(shiftAngle) >= 0.01f;
    // Settings within 0.009 of neutral count as neutral and skip their stage.
    const bool phaseStage = s.amplifier <= 0.991f || s.amplifier >= 1.009f || A < 0.999f || w < 0.999f || centreBass;
    const bool widthStage = s.width <= 0.991f || s.width >= 1.009f;
    const bool stereoOnly = std::fabs(s.stereoOnly) >= 0.01f;
    const float binWidth = rate / float(N);

    // 6. Azimuth.
    const bool azimuthRan = s.azimuthEnabled && s.limitAzimuth > 0.0f;
    // Runs on the spectra before the per-bin stages and their meters; step 11 moves the history on
    // just for frames where this ran.
    if (azimuthRan) Azimuth(L, R, N, rate);

    // 7. Centre-bass range.
    int lo = 6, hi = 12;
    if (s.centerBassAtFrequency) {
        // At 48000 Hz and N = 4096 a bin is 11.72 Hz wide, so 120 Hz gives lo = 10 and hi = 15.
        lo = int(s.centerBassFrequency / binWidth);
        hi = int(1.5f * s.centerBassFrequency / binWidth);
    } else if (s.centerBass) {
        // 200 and 400 Hz, but at least bins 6 and 12; in the same layout this gives 17 and 34.
        lo = std::max(6, int(200.0f / binWidth));
        hi = std::max(12, int(400.0f / binWidth));
    }
    // The extra half bin keeps the divisor above zero when lo equals hi and leaves the ramp just
    // short of 1 at hi: 6 / 6.5 = 0.92 for 6 and 12.
    const float slope = 1.0f / (float(hi - lo) + 0.5f);
    // Scales the e of four_bins to reach 1 at c = 0. At w2 of 1 or more r is zero or negative, and
    // 1 is used in place of its inverse.
    const float a = w2 < 1.0f ? 1.0f / r : 1.0f;

    // 8. Per bin below Nyquist.
    const BinFrame frame{.A = A,
                         .r = r,
                         .a = a,
                         .slope = slope,
                         .rotSin = rotSin,
                         .rotCos = rotCos,
                         .stereoOnly = s.stereoOnly,
                         .lo = lo,
                         .hi = hi,
                         .phaseStage = phaseStage,
                         .centreBass = centreBass,
                         .centreBassAtFrequency = s.centerBassAtFrequency != 0,
                         .widthStage = widthStage,
                         .equalLevels = s.equalLevels != 0,
                         .rotate = rotate,
                         .stereoOnlyOn = stereoOnly};
    BinSums sums;
    Bins(L, R, nb, frame, sums);

    // 9. Meters.
    const float phaseIn = sums.phaseInWeight > 0.0 ? float(sums.phaseInSum / sums.phaseInWeight) : 0.0f;
    phaseBefore.store(phaseIn, std::memory_order_relaxed);
    phaseAfter.store(sums.phaseOutWeight > 0.0 ? float(sums.phaseOutSum / sums.phaseOutWeight) : 0.0f,
                     std::memory_order_relaxed);
    widthBefore.store(sums.widthWeight > 0.0 ? float(sums.widthInSum / sums.widthWeight) : 0.0f,
                      std::memory_order_relaxed);
    widthAfter.store(sums.widthWeight > 0.0 ? float(sums.widthOutSum / sums.widthWeight) : 0.0f,
                     std::memory_order_relaxed);

    // 10. Polarity fix: engage after a long bad stretch, hold a full fix until the programme has
    // been good for the release time, otherwise fall back.
    if (s.phaseFixEnabled) {
        // Each frame counts as half a transform length, 42.7 ms for N = 4096 at 48000 Hz. One
        // frame that misses its condition sets that timer back to zero. phaseIn is summed before
        // the rotation, so an engaged fix does not hide the phase that caused it.
        const float dt = float(N) / (2.0f * rate);
        goodTime = phaseIn < s.phaseFixGoodThreshold ? goodTime + dt : 0.0f;
        badTime = phaseIn > s.phaseFixBadThreshold / 180.0f ? badTime + dt : 0.0f;
    }
    // The state moves by one step per frame, so the rotation glides. The hold applies to a
    // complete fix alone: a partial one falls back as soon as badTime no longer exceeds the engage
    // time, and switching the fix off also ramps down to 0.
    if (s.phaseFixEnabled && badTime > s.phaseFixEngageTime)
        phaseFixState = std::min(1.0f, phaseFixState + s.phaseFixStep);
    else if (!(s.phaseFixEnabled && goodTime <= s.phaseFixReleaseTime && phaseFixState >= 1.0f))
        phaseFixState = std::max(0.0f, phaseFixState - s.phaseFixStep);

    // 11. Azimuth history, newest first.
    if (azimuthRan) {
        // Runs from the oldest entry down, so each value is moved before its slot is overwritten.
        for (int i = kHistory - 1; i > 0; --i) {
            estimateHistory[i].store(estimateHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
            foundHistory[i].store(foundHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
            appliedHistory[i].store(appliedHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        estimateHistory[0].store(frameEstimate_, std::memory_order_relaxed);
        foundHistory[0].store(estimateFound, std::memory_order_relaxed);
        appliedHistory[0].store(appliedCorrection, std::memory_order_relaxed);
        historyUpdated.store(1, std::memory_order_relaxed);
    }

    // 12. Back to samples.
    transform_pair(plan, signal, fft_work, toggle, false);

    // 13. Band post-process against the unprocessed copy.
    if (copy) {
        // Set for this one call and cleared afterwards. The call has to follow the inverse
        // transforms, since it compares samples with the samples in copy.
        bandProcessor->boost = uint8_t(boostFlag ? 1 : 0);
        bandProcessor->sample_rate = rate;
        stereo_band_process(bandProcessor.get(), work, io, pool, signal, copy, order, context->overlap, context->tail,
                            s.equalLevels);
        bandProcessor->boost = 0;
        release_ss(pool, copy);
    }
}

// Puts the channel difference in S, turns its phase by -phase half turns and rebuilds both
// channels around the unchanged mid. S needs room for N + 2 floats, as the spectrum includes the
// Nyquist bin.
void Stereo::RotateSpectrum(const ScratchRecord* work, float* S, const ChainContext* context, float* signal,
                            float phase, float boost) {
    if (!signal || !S || Refuse(context)) return;
    const int order = context->fftOrder;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    AttachScratch(work);
    const int N = 1 << order;
    const int n = std::clamp(context->frameSize, 0, N);
    float* L = signal;
    float* R = signal + kChannelStride;
    for (int i = 0; i < n; ++i) S[i] = L[i] - R[i];
    // For smaller turns both transforms are skipped and S goes on as the plain difference.
    if (std::fabs(phase) > 0.05f) {
        // Samples past the frame do not belong to it.
        std::fill(S + n, S + N + 2, 0.0f);
        fft_forward_inplace(plan, S, fft_work);
        const float c = std::cos(-kPi * phase), sn = std::sin(-kPi * phase);
        for (int k = 0; k < n / 2; ++k) {
            // Both parts are read before either is written. Phase 0.5 gives c = 0 and sn = -1, so
            // re + i im becomes im - i re, a quarter turn back.
            const float re = S[2 * k], im = S[2 * k + 1];
            S[2 * k] = re * c - im * sn;
            S[2 * k + 1] = re * sn + im * c;
        }
        fft_inverse_inplace(plan, S, fft_work);
    }
    // Boost 1 without a turn returns the input, since mid + (L - R) / 2 = L; boost 0 leaves the
    // mid in both channels.
    const float g = 0.5f * boost;
    for (int i = 0; i < n; ++i) {
        const float mid = 0.5f * (L[i] + R[i]);
        L[i] = mid + g * S[i];
        R[i] = mid - g * S[i];
    }
}
