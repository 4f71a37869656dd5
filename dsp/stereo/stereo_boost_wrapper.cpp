#include "dsp/stereo/stereo_boost_wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/stereo/stereo_band_process.h"
#include "dsp/stereo/stereo_boost2.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// The sub-objects are part of the block; without one of them the block cannot exist, and the
// allocation has printed its message. The process ends at once: the engine's other threads may be
// running, so no exit handlers run.
template <class T>
std::unique_ptr<T> required(std::unique_ptr<T> p) {
    if (!p) std::_Exit(1);
    return p;
}

inline __m128 lanes_of(const float (&v)[6]) { return _mm_setr_ps(v[2], v[3], v[4], v[5]); }

// The follower state of bands 2 .. 5, one band a lane.
struct FollowerLanes {
    __m128 peak, gM, gS, rM, rS;
};

// Lane l of v to x[l] for the four bands.
template <class Store>
inline void scatter(__m128 v, Store store) {
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    for (int l = 0; l < 4; ++l) store(l + 2, x[l]);
}

}  // namespace

StereoBoostWrapper::StereoBoostWrapper(const uint8_t* reverbProtection) : settings(reverbProtection) {
    bandProcessor = required(std::make_unique<StereoBoost2>());
    bands.reset(new (std::nothrow) BoostBandSettings());
    if (!bands) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", int(sizeof(BoostBandSettings)));
        std::_Exit(1);
    }
    bands->three[2] = 0.0007f;  // until the reset below
    splitter = required(std::make_unique<Splitter>(nullptr));
    splitter->settings2 = bands.get();
    splitter->markerValue = -1.0f;
    StereoBoostWrapper::Reset();
}

StereoBoostWrapper::~StereoBoostWrapper() {
    bandProcessor.reset();
    splitter.reset();
    bands.reset();
}

void StereoBoostWrapper::Reset() {
    Audio::Reset();
    if (bands) bands->SetDefaults();
}

bool StereoBoostWrapper::LayoutCurrent(float rate, const float gains[5]) const {
    const Splitter& sp = *splitter;
    if (sp.markerValue != rate) return false;
    for (int j = 1; j <= 5; ++j)
        if (sp.markerRow[j] != gains[j - 1]) return false;
    for (int j = 0; j < 5; ++j)
        if (sp.crossoverMarkers[j] != bands->layoutValues[j]) return false;
    return true;
}

void StereoBoostWrapper::SideFollowers(Splitter& sp, const BoostBandSettings& b, int n, int hop, FollowerSums& sums) {
    // The four bands' followers run side by side, band j in lane j - 2, every lane with the
    // operations of one band in their order: each band's samples and state come out as they
    // would band by band. The statistics' sums are kept per band and added band after band.
    const __m128 S = _mm_set1_ps(std::max(b.strength, 0.001f));
    const __m128 halfS = _mm_mul_ps(_mm_set1_ps(0.5f), S);
    const float X = b.maxIncrease;
    const __m128 vX = _mm_set1_ps(X), Y = _mm_set1_ps(b.multiply);
    const bool limited = X >= 0.0f;
    const bool notBelow = b.notBelowOriginal != 0;
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), four = _mm_set1_ps(4.0f);
    const __m128 F = lanes_of(b.floor), D = lanes_of(b.decay), C = lanes_of(b.attack);
    const __m128 keep = _mm_sub_ps(one, D), rise = _mm_mul_ps(four, D);
    const __m128 CF = _mm_mul_ps(C, F), oneLessC = _mm_sub_ps(one, C);
    const __m128 peakFloor = _mm_set1_ps(1e-7f), gainFloor = _mm_set1_ps(1e-30f);
    const __m128 full = _mm_set1_ps(32768.0f);

    FollowerLanes f;
    f.peak = _mm_setr_ps(sp.gainShadowB[2][0], sp.gainShadowB[3][0], sp.gainShadowB[4][0], sp.gainShadowB[5][0]);
    f.gM = _mm_setr_ps(sp.gainShadowA[2][0], sp.gainShadowA[3][0], sp.gainShadowA[4][0], sp.gainShadowA[5][0]);
    f.gS = _mm_setr_ps(sp.gainShadowA[2][1], sp.gainShadowA[3][1], sp.gainShadowA[4][1], sp.gainShadowA[5][1]);
    f.rM = _mm_setr_ps(sp.unitRowB[4], sp.unitRowB[6], sp.unitRowB[8], sp.unitRowB[10]);
    f.rS = _mm_setr_ps(sp.unitRowB[5], sp.unitRowB[7], sp.unitRowB[9], sp.unitRowB[11]);
    // The state into a set of the splitter's rows: the checkpoint's or the frame's end.
    auto store = [](const FollowerLanes& v, auto& peaks, auto& gains, auto& ramps) {
        scatter(v.peak, [&](int j, float x) { peaks[j][0] = x; });
        scatter(v.gM, [&](int j, float x) { gains[j][0] = x; });
        scatter(v.gS, [&](int j, float x) { gains[j][1] = x; });
        scatter(v.rM, [&](int j, float x) { ramps[2 * j] = x; });
        scatter(v.rS, [&](int j, float x) { ramps[2 * j + 1] = x; });
    };
    auto checkpoint = [&](const FollowerLanes& v) { store(v, sp.gainShadowB, sp.gainShadowA, sp.unitRowB); };

    // Per band, in double: bands 2, 3 in sumsLo, 4, 5 in sumsHi.
    __m128d levelLo = _mm_setzero_pd(), levelHi = _mm_setzero_pd();
    __m128d sideLo = _mm_setzero_pd(), sideHi = _mm_setzero_pd();
    __m128d outLo = _mm_setzero_pd(), outHi = _mm_setzero_pd();
    auto add = [](__m128d& lo, __m128d& hi, __m128 v) {
        lo = _mm_add_pd(lo, _mm_cvtps_pd(v));
        hi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    };

    // One follower, the mid's or the side's: its level x against the floor, its gain g and its
    // release ramp r.
    auto follow = [&](__m128 x, __m128& g, __m128& r) {
        const __m128 m = _mm_mul_ps(_mm_add_ps(sse_lanes::Abs(x), F), g);
        const __m128 over = _mm_cmplt_ps(F, m);
        g = sse_lanes::Select(over, _mm_mul_ps(g, _mm_add_ps(oneLessC, _mm_div_ps(CF, m))), g);
        r = sse_lanes::Min(_mm_add_ps(_mm_andnot_ps(over, r), rise), one);
        const __m128 d = _mm_mul_ps(r, D);
        g = _mm_add_ps(d, _mm_mul_ps(_mm_sub_ps(one, d), g));
    };
    // One sample of the four bands: aL, aR the analysis region's, L, R the band signal's; the
    // band signal's new pair back into L, R.
    auto step = [&](__m128 aL, __m128 aR, __m128& L, __m128& R) {
        const __m128 a = _mm_mul_ps(half, _mm_add_ps(sse_lanes::Abs(aL), sse_lanes::Abs(aR)));
        const __m128 s = _mm_mul_ps(half, _mm_sub_ps(L, R));
        f.peak = sse_lanes::Max(sse_lanes::Max(_mm_mul_ps(keep, f.peak), peakFloor), a);
        const __m128 z = _mm_div_ps(full, f.peak);
        follow(_mm_mul_ps(_mm_mul_ps(a, S), z), f.gM, f.rM);
        follow(_mm_mul_ps(_mm_mul_ps(halfS, _mm_sub_ps(aL, aR)), z), f.gS, f.rS);
        __m128 p = _mm_div_ps(f.gS, sse_lanes::Max(f.gM, gainFloor));
        if (limited) p = sse_lanes::Min(p, vX);
        p = _mm_mul_ps(_mm_mul_ps(p, Y), s);
        if (notBelow) p = sse_lanes::Select(_mm_cmpgt_ps(sse_lanes::Abs(s), sse_lanes::Abs(p)), s, p);
        const __m128 mid = _mm_mul_ps(half, _mm_add_ps(L, R));
        L = _mm_add_ps(mid, p);
        R = _mm_sub_ps(mid, p);
        add(levelLo, levelHi, a);
        add(sideLo, sideHi, sse_lanes::Abs(s));
        add(outLo, outHi, sse_lanes::Abs(p));
    };

    float* B2 = sp.bandSignalA[2];
    float* B3 = sp.bandSignalA[3];
    float* B4 = sp.bandSignalA[4];
    float* B5 = sp.bandSignalA[5];
    const float* R2 = sp.bandSignalB[2];
    const float* R3 = sp.bandSignalB[3];
    const float* R4 = sp.bandSignalB[4];
    const float* R5 = sp.bandSignalB[5];
    int d = 0;
    // Two samples at a time: each band's two interleaved pairs in one load, turned into lanes.
    for (; d + 2 <= n; d += 2) {
        __m128 a0 = _mm_loadu_ps(R2 + 2 * d), a1 = _mm_loadu_ps(R3 + 2 * d);
        __m128 a2 = _mm_loadu_ps(R4 + 2 * d), a3 = _mm_loadu_ps(R5 + 2 * d);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);  // aL(d), aR(d), aL(d + 1), aR(d + 1)
        __m128 x0 = _mm_loadu_ps(B2 + 2 * d), x1 = _mm_loadu_ps(B3 + 2 * d);
        __m128 x2 = _mm_loadu_ps(B4 + 2 * d), x3 = _mm_loadu_ps(B5 + 2 * d);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);  // L(d), R(d), L(d + 1), R(d + 1)
        if (d == hop) checkpoint(f);
        step(a0, a1, x0, x1);
        if (d + 1 == hop) checkpoint(f);
        step(a2, a3, x2, x3);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        _mm_storeu_ps(B2 + 2 * d, x0);
        _mm_storeu_ps(B3 + 2 * d, x1);
        _mm_storeu_ps(B4 + 2 * d, x2);
        _mm_storeu_ps(B5 + 2 * d, x3);
    }
    for (; d < n; ++d) {
        if (d == hop) checkpoint(f);
        const int i = 2 * d;
        __m128 L = _mm_setr_ps(B2[i], B3[i], B4[i], B5[i]), R = _mm_setr_ps(B2[i + 1], B3[i + 1], B4[i + 1], B5[i + 1]);
        step(_mm_setr_ps(R2[i], R3[i], R4[i], R5[i]), _mm_setr_ps(R2[i + 1], R3[i + 1], R4[i + 1], R5[i + 1]), L, R);
        scatter(L, [&](int j, float x) { sp.bandSignalA[j][i] = x; });
        scatter(R, [&](int j, float x) { sp.bandSignalA[j][i + 1] = x; });
    }
    if (hop >= n) checkpoint(f);
    store(f, sp.gainMemoryB, sp.gainMemoryA, sp.unitRowA);

    auto total = [](__m128d lo, __m128d hi) {
        alignas(16) double v[4];
        _mm_store_pd(v, lo);
        _mm_store_pd(v + 2, hi);
        return ((v[0] + v[1]) + v[2]) + v[3];
    };
    sums.level = total(levelLo, levelHi);
    sums.side = total(sideLo, sideHi);
    sums.out = total(outLo, outHi);
    sums.counted = n > 0 ? 4 * n : 0;
}

void StereoBoostWrapper::Process(const ScratchRecord* work, float* large, const ChainContext* context,
                                 float* signal) {
    if (!context || !signal || !splitter || !bands || !bandProcessor) return;
    Splitter& sp = *splitter;
    auto& st = sp.split;
    const int order = context->fftOrder;
    if (order < 1 || order > kMaxOrder) return;
    const FftSpec* plan = fft_specs[order - 1];
    const float rate = context->sampleRate;
    if (!plan || !(rate > 0.0f)) return;

    // 1. Frame geometry.
    if (sp.fft_order != order) {
        sp.SetFftOrderWithHop(order);
        sp.markerValue = -1.0f;
    }
    bandProcessor->sample_rate = rate;
    const int N = sp.fft_size;
    const int n = std::clamp(context->frameSize, 0, N);
    const int h = std::clamp(context->overlap, 0, n);
    const int hop = n - h;

    // 2. The copy for the post-process, only while the claim succeeds.
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    const bool protect = settings && *settings != 0;
    float* copy = nullptr;
    if (protect && pool) {
        copy = claim_ss(pool);
        if (copy) {
            for (int d = 0; d < n; ++d) {
                copy[d] = kCopyScale * signal[d];
                copy[kChannelStride + d] = kCopyScale * signal[kChannelStride + d];
            }
        }
    }

    // 3. Scratch and windows.
    sp.AttachScratch(work);
    sp.sample_rate = rate;
    const float* W = nullptr;
    if (context->chainWindows && context->chainWindows->capacity >= n) W = context->chainWindows->analysis;
    else if (context->spectral && context->spectral->capacity >= n) W = context->spectral->analysis;

    // 4. Band layout, only on a change of rate, gain or layout values.
    float gains[5];
    for (int j = 1; j <= 5; ++j) gains[j - 1] = bands->gainsFromTable ? bands->bandGains[j] : 1.0f;
    if (!LayoutCurrent(rate, gains)) {
        multiband2_build_boost_layout(st, order, rate, gains);
        sp.markerValue = rate;
        for (int j = 1; j <= 5; ++j) sp.markerRow[j] = gains[j - 1];
        for (int j = 0; j < 5; ++j) sp.crossoverMarkers[j] = bands->layoutValues[j];
    }

    // 6. Forward transforms; bins past N/2 up to the padded end are zero.
    const int rowFloats = N + 16;
    float* binsL = sp.spectrumRowsA[0];
    float* binsR = sp.spectrumRowsA[1];
    fft_forward(plan, signal, binsL, sp.fft_work);
    fft_forward(plan, signal + kChannelStride, binsR, sp.fft_work);
    std::memset(binsL + N + 2, 0, sizeof(float) * 14);
    std::memset(binsR + N + 2, 0, sizeof(float) * 14);
    const bool vector = sse2_enabled.load(std::memory_order_relaxed);
    float* bandL = sp.spectrumRowsB[0];
    float* bandR = sp.spectrumRowsB[1];
    for (int j = 1; j <= 5; ++j) {
        const int start = st.ranges[j - 1][0];
        const int end = std::min(st.ranges[j - 1][1], rowFloats / 2);
        const float* shape = st.shapes[j - 1];
        std::memset(bandL, 0, sizeof(float) * 2 * start);
        std::memset(bandR, 0, sizeof(float) * 2 * start);
        std::memset(bandL + 2 * end, 0, sizeof(float) * (rowFloats - 2 * end));
        std::memset(bandR + 2 * end, 0, sizeof(float) * (rowFloats - 2 * end));
        if (vector) multiband2_apply_gains(start, end, shape, binsL, binsR, bandL, bandR);
        else multiband2_split_bands(start, end, shape, binsL, binsR, bandL, bandR);
        fft_inverse_inplace(plan, bandL, sp.fft_work);
        fft_inverse_inplace(plan, bandR, sp.fft_work);
        float* B = sp.bandSignalA[j];
        for (int d = 0; d < N; ++d) {
            B[2 * d] = bandL[d];
            B[2 * d + 1] = bandR[d];
        }
        // Analysis region of the boosted bands: this frame's band signal under the synthesis
        // window, plus what the previous frame left for the samples both frames share.
        if (j == 1 || !bands->active) continue;
        float* R = sp.bandSignalB[j];
        for (int d = 0; d < n; ++d) {
            const float w = W ? W[d] : 1.0f;
            float l = w * B[2 * d], r = w * B[2 * d + 1];
            if (d < h && hop + d < n) {
                l += R[2 * (hop + d)];
                r += R[2 * (hop + d) + 1];
            }
            R[2 * d] = l;
            R[2 * d + 1] = r;
        }
    }

    // 7. Side followers of bands 2 .. 5, continuing the history saved at the previous frame's hop.
    FollowerSums sums;
    if (bands->active) {
        SideFollowers(sp, *bands, n, hop, sums);
        ++sp.blockCounter;
    }

    // 8. The bands summed again.
    for (int d = 0; d < n; ++d) {
        float l = 0.0f, r = 0.0f;
        for (int j = 1; j <= 5; ++j) {
            l += sp.bandSignalA[j][2 * d];
            r += sp.bandSignalA[j][2 * d + 1];
        }
        signal[d] = l;
        signal[kChannelStride + d] = r;
    }
    sp.stateByte1 = 1;

    // Statistics: a reader's restart replaces a set by this call's sums.
    const int32_t counted = sums.counted;
    const double sumLevel = sums.level, sumSide = sums.side, sumOut = sums.out;
    if (counted > 0) {
        auto& stats = st.statistics;
        for (int k = 0; k < 2; ++k) {
            const bool restart = stats.restart[k].exchange(0, std::memory_order_relaxed) != 0;
            const double keep = restart ? 0.0 : 1.0;
            stats.level[k].store(keep * stats.level[k].load(std::memory_order_relaxed) + sumLevel,
                                 std::memory_order_relaxed);
            stats.side[k].store(keep * stats.side[k].load(std::memory_order_relaxed) + sumSide,
                                std::memory_order_relaxed);
            stats.output[k].store(keep * stats.output[k].load(std::memory_order_relaxed) + sumOut,
                                  std::memory_order_relaxed);
            const int32_t before = restart ? 0 : stats.count[k].load(std::memory_order_relaxed);
            stats.count[k].store(before > INT32_MAX - counted ? INT32_MAX : before + counted,
                                 std::memory_order_relaxed);
        }
    }

    // 9. Post-process against the copy.
    if (copy) {
        bandProcessor->boost = 1;
        stereo_band_process(bandProcessor.get(), work, large, pool, signal, copy, order, h, context->tail, 0);
        bandProcessor->boost = 0;
        release_ss(pool, copy);
    }
}
