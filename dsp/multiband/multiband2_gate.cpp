// The seven-band band limiter of the eight-band Multiband2 block: the frame is split into seven
// overlapping bands in the bins, every band runs a stereo soft limiter sample by sample (with an
// optional hard clip at a multiple of its limit), and the limited bands are added up again. The
// noise gates take the frame minus that sum: band content far below its limit is removed, loud
// content passes.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/sse_lanes.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband2_engine.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace multiband2_detail {

void GateState<true>::Reset() {
    for (int l = 0; l < kBands; ++l)
        for (int c = 0; c < 2; ++c) {
            float& g = gain[l][c];
            if (!(g <= 1.0f)) g = 1.0f;  // a NaN gain starts again at 1.0 as well
            gainStart[l][c] = g;
            published[l][c].store(g, std::memory_order_relaxed);
            ramp[l][c] = 0.0f;
            rampStart[l][c] = 0.0f;
            outputFactor[l][c] = 1.0f;
            peak1[l][c].store(0.0f, std::memory_order_relaxed);
            peak2[l][c].store(0.0f, std::memory_order_relaxed);
            peakReset[l][c].store(1, std::memory_order_relaxed);
        }
    std::memset(fresh, 0, sizeof(fresh));
    std::memset(continuous, 0, sizeof(continuous));
    std::memset(output, 0, sizeof(output));
    std::memset(clips, 0, sizeof(clips));
    layoutRate = -1.0f;
}

}  // namespace multiband2_detail

namespace {

using Gate = multiband2_detail::GateState<true>;
constexpr int kGateBands = Gate::kBands;
constexpr int kChannelRow = 4224;  // channel stride of the frame

// Band edge frequencies in Hz: 0.9 and 1.1 times 44100 / 2^k (k = 7 down to 2) and 0.9 times
// 22050; band l + 1 rises over edges 2l - 2 .. 2l - 1 and falls over 2l .. 2l + 1.
constexpr double kEdgeHz[12] = {378.984375, 620.15625, 757.96875, 1240.3125, 1515.9375, 2480.625,
                                3031.875,   4961.25,   5512.5 * 1.1, 9922.5,   11025 * 1.1, 19845.0};

// Edges, aligned edges, steps, analysis windows and the flat response's synthesis weights for a
// transform of N points at rate Hz. A rate of 0 or below (or not a number) clears the edges.
void build_layout(Gate& st, int N, float rate, const float* X, bool flat) {
    st.layoutBuilds.fetch_add(1, std::memory_order_relaxed);
    const int half = N / 2;
    const int top = half + 1;
    int32_t E[14];
    for (int i = 0; i < 12; ++i) {
        if (!(rate > 0.0f)) {
            E[i] = 0;
            continue;
        }
        const double v = kEdgeHz[i] * double(N) / double(rate);
        E[i] = v >= double(top) ? top : int32_t(v);
    }
    E[12] = E[13] = rate > 0.0f ? top : 0;
    const multiband2_detail::BandRows rows = multiband2_detail::band_rows_of(st);
    for (int l = 0; l < kGateBands; ++l) {
        int32_t* e = st.edges[l];
        e[0] = l == 0 ? 0 : E[2 * l - 2];
        e[1] = l == 0 ? 0 : E[2 * l - 1];
        e[2] = E[2 * l];
        e[3] = E[2 * l + 1];
        multiband2_detail::build_band_window(rows, l, N, X[l], flat);
    }
}

// Steps 2 to 4 of a call: the window gains of the settings, the layout built again when the rate,
// the flat response, a gain or a band label changed since the last one (or the order, which marks
// it stale), the limits.
void update_layout(Gate& st, const Multiband2Settings& s, int N, float rate) {
    float X[kGateBands];
    bool layout = st.layoutRate != rate || st.layoutFlat != s.flat_response;
    for (int l = 0; l < kGateBands; ++l) {
        X[l] = s.equalize ? s.band_gain[l + 1] : 1.0f;
        if (X[l] != st.layoutGain[l] || s.band_label_hz[l + 1] != st.layoutLabel[l]) layout = true;
        st.layoutGain[l] = X[l];
        st.layoutLabel[l] = s.band_label_hz[l + 1];
    }
    if (layout) {
        build_layout(st, N, rate, X, s.flat_response != 0);
        st.layoutRate = rate;
        st.layoutFlat = s.flat_response;
    }
    for (int l = 0; l < kGateBands; ++l)
        st.limits[l] = s.equalize && s.equalize_after ? s.max_volume[l + 1] * s.band_gain[l + 1] : s.max_volume[l + 1];
}

// The band limiters' settings, rows and state of one frame, band by band.
struct BandLimiters {
    float T[kGateBands], a[kGateBands], u[kGateBands], p[kGateBands];
    bool clip[kGateBands];
    const float* F[kGateBands];
    const float* Cs[kGateBands];
    float* out[kGateBands];
    float g[kGateBands][2], r[kGateBands][2], of[kGateBands][2], p1[kGateBands][2], p2[kGateBands][2];
    float gStart[kGateBands][2], rStart[kGateBands][2];  // at the next frame's start
    int32_t clips[kGateBands];
};

inline __m128 pair_lanes(const float* a, const float* b) {
    return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)),
                        reinterpret_cast<const __m64*>(b));
}
inline __m128 band_lanes(const float (&v)[kGateBands][2], int A, int B) {
    return _mm_setr_ps(v[A][0], v[A][1], v[B][0], v[B][1]);
}
inline __m128 band_lanes(const float (&v)[kGateBands], int A, int B) { return _mm_setr_ps(v[A], v[A], v[B], v[B]); }
inline void from_lanes(__m128 x, float (&v)[kGateBands][2], int A, int B) {
    alignas(16) float t[4];
    _mm_store_ps(t, x);
    v[B][0] = t[2];
    v[B][1] = t[3];
    v[A][0] = t[0];
    v[A][1] = t[1];
}

// The stereo soft limiters of bands A and B sample by sample, the four chains (band A's two
// channels, then band B's) in the lanes of one register, each lane the operations of one band's
// channel in their order: the attack where the level passes w T, the ramp back, the output factor
// and the optional clip at p times the limit with its peak trackers and count. B == A runs the
// band beside a copy of itself.
struct BandPair {
    int A, B;
    __m128 T, a, u, fourU, keep, Tp, clipLanes;
    bool clip;
    __m128 g, r, of, p1, p2, gStart, rStart;
    int32_t clips[2];
    const float *FA, *FB, *CA, *CB;
    float *outA, *outB;

    BandPair(const BandLimiters& b, int bandA, int bandB) : A(bandA), B(bandB) {
        const __m128 one = _mm_set1_ps(1.0f);
        T = band_lanes(b.T, A, B);
        a = band_lanes(b.a, A, B);
        u = band_lanes(b.u, A, B);
        fourU = _mm_mul_ps(_mm_set1_ps(4.0f), u);
        keep = _mm_sub_ps(one, a);
        Tp = _mm_mul_ps(T, band_lanes(b.p, A, B));
        clipLanes = _mm_castsi128_ps(_mm_setr_epi32(-int(b.clip[A]), -int(b.clip[A]), -int(b.clip[B]), -int(b.clip[B])));
        clip = b.clip[A] || b.clip[B];
        g = band_lanes(b.g, A, B);
        r = band_lanes(b.r, A, B);
        of = band_lanes(b.of, A, B);
        p1 = band_lanes(b.p1, A, B);
        p2 = band_lanes(b.p2, A, B);
        gStart = g;
        rStart = r;
        clips[0] = clips[1] = 0;
        FA = b.F[A];
        FB = b.F[B];
        CA = b.Cs[A];
        CB = b.Cs[B];
        outA = b.out[A];
        outB = b.out[B];
    }

    // Sample k: wk and ak are the window and the analysis window there; on the whole samples
    // the complete band signal drives the level.
    [[gnu::always_inline]] inline void Step(int k, bool whole, float wk, float ak, __m128 offset) {
        const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f);
        const __m128 x = whole ? pair_lanes(CA + 2 * k, CB + 2 * k) : pair_lanes(FA + 2 * k, FB + 2 * k);
        const __m128 wT = _mm_mul_ps(_mm_set1_ps(whole ? 1.0f : wk), T);
        const __m128 cwT = _mm_mul_ps(offset, wT);
        const __m128 L = _mm_mul_ps(_mm_add_ps(_mm_andnot_ps(sign, x), cwT), g);
        const __m128 over = _mm_cmpgt_ps(L, wT);
        // Taken on the lanes that pass w T only: a branch rather than a blend, so that the gains'
        // chain of dependent operations holds the attack step only where one runs.
        if (_mm_movemask_ps(over)) {
            r = _mm_andnot_ps(over, r);
            const __m128 down = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(a, wT), rcp_estimate_ps(L)), keep), g);
            g = sse_lanes::Select(over, down, g);
        }
        r = _mm_min_ps(one, _mm_add_ps(r, fourU));
        const __m128 ru = _mm_mul_ps(r, u);
        g = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, ru), g), ru);
        __m128 y = _mm_mul_ps(_mm_mul_ps(pair_lanes(FA + 2 * k, FB + 2 * k), g), of);
        if (clip) {
            const __m128 h = _mm_and_ps(clipLanes, _mm_mul_ps(Tp, _mm_set1_ps(0.8f * wk + 0.2f)));
            const __m128 m = _mm_andnot_ps(sign, y);
            const __m128 hit = _mm_and_ps(clipLanes, _mm_cmpgt_ps(m, h));
            if (const int bits = _mm_movemask_ps(hit)) {
                const __m128 v = _mm_mul_ps(_mm_set1_ps(ak * wk), _mm_sub_ps(one, _mm_mul_ps(h, rcp_estimate_ps(m))));
                p1 = sse_lanes::Select(hit, _mm_max_ps(v, p1), p1);
                p2 = sse_lanes::Select(hit, _mm_max_ps(v, p2), p2);
                clips[0] += (bits & 1) + (bits >> 1 & 1);
                clips[1] += (bits >> 2 & 1) + (bits >> 3 & 1);
                y = sse_lanes::Select(hit, _mm_or_ps(_mm_andnot_ps(sign, h), _mm_and_ps(sign, y)), y);
            }
        }
        _mm_storeh_pi(reinterpret_cast<__m64*>(outB + 2 * k), y);
        _mm_storel_pi(reinterpret_cast<__m64*>(outA + 2 * k), y);
    }
    // The next frame starts here: it continues from these gains.
    void Mark() {
        gStart = g;
        rStart = r;
    }
    void Store(BandLimiters& b) const {
        from_lanes(g, b.g, A, B);
        from_lanes(r, b.r, A, B);
        from_lanes(p1, b.p1, A, B);
        from_lanes(p2, b.p2, A, B);
        from_lanes(gStart, b.gStart, A, B);
        from_lanes(rStart, b.rStart, A, B);
        b.clips[B] = clips[1];
        b.clips[A] = clips[0];
    }
};

// Two pairs of bands over the frame side by side: their chains are independent, so that the
// one's dependent operations overlap the other's. Each pair computes what it computes alone.
void limit_two_pairs(BandLimiters& b, int A0, int B0, int A1, int B1, int N, int complete, int H, float c,
                     const float* window, const float* analysis) {
    BandPair P(b, A0, B0), Q(b, A1, B1);
    const __m128 offset = _mm_set1_ps(c);
    for (int k = 0; k < N; ++k) {
        const bool whole = k < complete;
        const float wk = window[k], ak = analysis[k];
        P.Step(k, whole, wk, ak, offset);
        Q.Step(k, whole, wk, ak, offset);
        // The next frame starts at sample H.
        if (k == H) {
            P.Mark();
            Q.Mark();
        }
    }
    // H outside the frame: the next frame continues from the frame's end.
    if (H < 0 || H >= N) {
        P.Mark();
        Q.Mark();
    }
    P.Store(b);
    Q.Store(b);
}

}  // namespace

template <int Bands, bool A, bool B, bool C, bool D, bool E>
void Multiband2<Bands, A, B, C, D, E>::Process8(void* fftWork, float* pair, ChainContext* context, float* frame,
                                               bool subtract) {
    Gate& st = gate;
    fft_work = fftWork;
    multiband2_detail::FrameSetup f;
    if (!multiband2_detail::frame_setup(context, frame, fftWork, Gate::kMaxOrder, f)) return;
    const int order = f.order, N = f.N, O = f.O;
    const FftSpec* plan = f.plan;

    // 1. One consistent copy of the settings; a copy torn by a writer keeps the last one.
    multiband2_detail::take_settings(settings, st.incoming, st.copy);
    const Multiband2Settings& s = st.copy;
    if (multiband2_detail::take_order(st, order)) SetFftOrder(order);
    sample_rate = context->sampleRate;
    const float rate = sample_rate;
    const int half = N / 2;
    const int H = N - O;
    const float* window = f.window;
    const float* analysis = f.analysis;

    // 2. - 4. Window gains, the layout when a key changed, the limits.
    update_layout(st, s, N, rate);

    // 5. Both channels to the bins; the bins past N/2 that the four-wide products read are zero.
    float* chBins[2] = {st.channelBins[0], st.channelBins[1]};
    for (int c = 0; c < 2; ++c) {
        std::memcpy(chBins[c], frame + size_t(c) * kChannelRow, sizeof(float) * size_t(N));
        fft_forward_inplace(plan, chBins[c], fft_work);
        std::memset(chBins[c] + 2 * (half + 1), 0, sizeof(float) * 2 * 8);
    }
    // 6. Lowpass.
    int lowEnd = half;
    if (s.lowpass_enabled && rate > 0.0f) lowEnd = multiband2_detail::lowpass_bins(chBins, N, rate, s.lowpass_hz);

    // 7. Band frames and the continuous band signals.
    const multiband2_detail::BandRows rows = multiband2_detail::band_rows_of(st);
    multiband2_detail::split_bands(rows, plan, fft_work, N, O, analysis, sse2_enabled.load(std::memory_order_relaxed));

    // 8. The gain computer, from the snapshot of the previous frame. The overlap-added signal is
    // complete only where no later frame adds to it: its first min(O, H) samples (all O of them
    // up to half overlap; at three-quarter overlap the next frame already starts at H).
    const int complete = std::min(O, H);
    BandLimiters bands;
    for (int l = 0; l < kGateBands; ++l) {
        const float p = s.clip_position[l + 1];
        bands.T[l] = st.limits[l];
        bands.a[l] = s.downspeed[l + 1];
        bands.u[l] = s.upspeed[l + 1];
        bands.p[l] = p;
        bands.clip[l] = s.clip_enabled && p < 20.0f;
        bands.F[l] = st.fresh[l];
        bands.Cs[l] = st.continuous[l];
        bands.out[l] = st.output[l];
        for (int ch = 0; ch < 2; ++ch) {
            bands.g[l][ch] = st.gainStart[l][ch];
            bands.r[l][ch] = st.rampStart[l][ch];
            bands.of[l][ch] = st.outputFactor[l][ch];
            bands.p1[l][ch] = st.peak1[l][ch].load(std::memory_order_relaxed);
            bands.p2[l][ch] = st.peak2[l][ch].load(std::memory_order_relaxed);
            // A display's peak-reset request, taken once per call.
            if (st.peakReset[l][ch].load(std::memory_order_relaxed) &&
                st.peakReset[l][ch].exchange(0, std::memory_order_relaxed))
                bands.p2[l][ch] = 0.0f;
        }
    }
    // The bands two at a time (the last one beside a copy of itself), two such pairs side by side.
    static_assert(kGateBands == 7, "four pairs of bands, the last a band beside a copy of itself");
    limit_two_pairs(bands, 0, 1, 2, 3, N, complete, H, s.limit_offset, window, analysis);
    limit_two_pairs(bands, 4, 5, 6, 6, N, complete, H, s.limit_offset, window, analysis);
    for (int l = 0; l < kGateBands; ++l) {
        for (int ch = 0; ch < 2; ++ch) {
            st.gainStart[l][ch] = bands.gStart[l][ch];
            st.rampStart[l][ch] = bands.rStart[l][ch];
            st.gain[l][ch] = bands.g[l][ch];
            st.ramp[l][ch] = bands.r[l][ch];
            st.published[l][ch].store(bands.g[l][ch], std::memory_order_relaxed);
            // The gate figure of the band and channel: the gain at the next frame's start, which
            // the complete band signal drove (the gain at the frame's end follows the tail's
            // estimate and reads far lower on a floor the gate removes).
            gateFigures[l][ch].store(st.gainStart[l][ch], std::memory_order_relaxed);
            st.peak1[l][ch].store(bands.p1[l][ch], std::memory_order_relaxed);
            st.peak2[l][ch].store(bands.p2[l][ch], std::memory_order_relaxed);
        }
        st.clips[l] = bands.clips[l];
    }
    for (int l = 0; l < kGateBands; ++l)
        for (int ch = 0; ch < 2; ++ch) {
            const float v = 128.0f * st.gainStart[l][ch];
            const int bin = v > 0.0f ? int(std::min(v, 127.0f)) : 0;
            st.histogram[2 * l + ch][bin].fetch_add(1, std::memory_order_relaxed);
        }
    st.snapshots.fetch_add(1, std::memory_order_relaxed);

    // 9. Synthesis: the bands added in time, or band-limited again in the bins first.
    const multiband2_detail::SynthesisInputs in = multiband2_detail::synthesis_inputs_of(s, lowEnd);
    multiband2_detail::synthesize_bands(rows, in, plan, fft_work, N, pair, frame, subtract);
    st.hasRun = 1;
}

template <int Bands, bool A, bool B, bool C, bool D, bool E>
void Multiband2<Bands, A, B, C, D, E>::PrepareLayout8(const ChainContext* context) {
    Gate& st = gate;
    // The frame and the work buffer are not read here: only the geometry is checked, as a call
    // checks it before it takes anything.
    const float none[1] = {0.0f};
    multiband2_detail::FrameSetup f;
    if (!multiband2_detail::frame_setup(context, none, none, Gate::kMaxOrder, f)) return;
    multiband2_detail::take_settings(settings, st.incoming, st.copy);
    if (multiband2_detail::take_order(st, f.order)) SetFftOrder(f.order);
    sample_rate = context->sampleRate;
    update_layout(st, st.copy, f.N, sample_rate);
}

template void Multiband2<8, false, true, true, false, true>::Process8(void*, float*, ChainContext*, float*, bool);
template void Multiband2<8, false, true, true, false, true>::PrepareLayout8(const ChainContext*);
