// The seven-band band limiter of the eight-band Multiband2 block: the frame is split into seven
// overlapping bands in the bins, every band runs a stereo soft limiter sample by sample (with an
// optional hard clip at a multiple of its limit), and the limited bands are added up again. The
// noise gates take the frame minus that sum: band content far below its limit is removed, loud
// content passes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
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
constexpr double kPi = 3.14159265358979323846;
constexpr int kChannelRow = 4224;  // channel stride of the frame

// Band edge frequencies in Hz: 0.9 and 1.1 times 44100 / 2^k (k = 7 down to 2) and 0.9 times
// 22050; band l + 1 rises over edges 2l - 2 .. 2l - 1 and falls over 2l .. 2l + 1.
constexpr double kEdgeHz[12] = {378.984375, 620.15625, 757.96875, 1240.3125, 1515.9375, 2480.625,
                                3031.875,   4961.25,   5512.5 * 1.1, 9922.5,   11025 * 1.1, 19845.0};

double raised_cosine(double x) { return 0.5 * (1.0 - std::cos(kPi * x)); }

// Edges, aligned edges, steps, analysis windows and the flat response's synthesis weights for a
// transform of N points at rate Hz. A rate of 0 or below (or not a number) clears the edges.
void build_layout(Gate& st, int N, float rate, const float* X, bool flat) {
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
    for (int l = 0; l < kGateBands; ++l) {
        int32_t* e = st.edges[l];
        e[0] = l == 0 ? 0 : E[2 * l - 2];
        e[1] = l == 0 ? 0 : E[2 * l - 1];
        e[2] = E[2 * l];
        e[3] = E[2 * l + 1];
        int32_t* g = st.aligned[l];
        g[0] = e[0] & ~7;
        g[1] = (e[1] + 7) & ~7;
        g[2] = e[2] & ~7;
        g[3] = (e[3] + 7) & ~7;
        st.riseStep[l] = e[1] > e[0] ? 1.0f / float(e[1] - e[0]) : 1.0f;
        st.fallStep[l] = e[3] > e[2] ? -1.0f / float(e[3] - e[2]) : -1.0f;

        float* w = st.windows[l];
        float* s = st.rebandWeights[l];
        std::memset(w, 0, sizeof(st.windows[l]));
        std::memset(s, 0, sizeof(st.rebandWeights[l]));
        const int a = e[0], b = e[1], c = e[2], d = e[3];
        const double x = X[l];
        // Only bins 0 .. N/2 carry signal: nothing above is ever set.
        for (int i = a + 1; i < b && i <= half; ++i) {
            const double v = raised_cosine(double(i - a) / double(b - a));
            w[i] = float(x * (flat ? std::pow(v, 0.25) : v));
        }
        // A crossover of zero width (c = d: edges that meet at a high rate and a short frame)
        // belongs to the upper band alone, so that the windows still add up to X.
        for (int i = b; i < c && i <= half; ++i) w[i] = float(x);
        if (c < d && c <= half) w[c] = float(x);
        for (int i = c + 1; i < d && i <= half; ++i) {
            const double v = raised_cosine(1.0 - double(i - c) / double(d - c));
            w[i] = float(x * (flat ? std::pow(v, 0.25) : v));
        }
        if (!flat) continue;
        for (int i = a; i < b && i <= half; ++i) s[i] = float(std::pow(raised_cosine(double(i - a) / double(b - a)), 0.75));
        for (int i = b; i < c && i <= half; ++i) s[i] = 1.0f;
        for (int i = c; i < d && i <= half; ++i)
            s[i] = float(std::pow(raised_cosine(1.0 - double(i - c) / double(d - c)), 0.75));
    }
}

// Bins s .. e - 1 scaled down a linear ramp from 1.0 at bin s, bins from e up to N/2 - 1 cleared
// (the Nyquist bin is kept). A ramp that would start below bin 0 starts there with its gain.
// Returns the end bin e.
int lowpass(float* const (&chBins)[2], int N, float rate, float hz) {
    const int half = N / 2;
    const float f = float(N) / rate * hz;
    const float w = 44100.0f / rate * float(10 * N <= 4095 ? 2 : (10 * N) >> 11);
    const int s = int(f - w);
    int e = int(f);
    if (!(f < float(half))) e = half;  // also a frequency that is not a number
    if (e < 0) e = 0;
    const float step = 1.0f / (float(e - s) + 0.00001f);
    for (float* x : chBins) {
        for (int k = std::max(s, 0); k < e; ++k) {
            const float g = 1.0f - float(k - s) * step;
            x[2 * k] *= g;
            x[2 * k + 1] *= g;
        }
        for (int k = e; k < half; ++k) x[2 * k] = x[2 * k + 1] = 0.0f;
    }
    return e;
}

}  // namespace

template <int Bands, bool A, bool B, bool C, bool D, bool E>
void Multiband2<Bands, A, B, C, D, E>::Process8(void* fftWork, float* pair, ChainContext* context, float* frame,
                                               bool subtract) {
    Gate& st = gate;
    fft_work = fftWork;
    if (!context || !frame || !fftWork) return;
    const ChainWindows* cw = context->chainWindows;
    const int order = context->fftOrder;
    if (order < 2 || order > Gate::kMaxOrder) return;
    const int N = 1 << order;
    const int O = context->overlap;
    if (!cw || !cw->window || !cw->analysis || cw->capacity < N || O < 0 || O >= N) return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;

    // 1. One consistent copy of the settings; a copy torn by a writer keeps the last one.
    if (const auto* live = static_cast<const Multiband2Settings*>(settings)) {
        for (int attempt = 0; attempt < 4; ++attempt)
            if (live->ReadConsistent(&st.incoming)) {
                st.copy = st.incoming;
                break;
            }
    }
    const Multiband2Settings& s = st.copy;
    if (order != st.order) {
        st.order = order;
        SetFftOrder(order);
        st.layoutRate = -1.0f;
    }
    sample_rate = context->sampleRate;
    const float rate = sample_rate;
    const int half = N / 2;
    const int H = N - O;
    const float* window = cw->window;
    const float* analysis = cw->analysis;

    // 2. - 4. Window gains, the layout when a key changed, the limits.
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

    // 5. Both channels to the bins; the bins past N/2 that the four-wide products read are zero.
    float* chBins[2] = {st.channelBins[0], st.channelBins[1]};
    for (int c = 0; c < 2; ++c) {
        std::memcpy(chBins[c], frame + size_t(c) * kChannelRow, sizeof(float) * size_t(N));
        fft_forward_inplace(plan, chBins[c], fft_work);
        std::memset(chBins[c] + 2 * (half + 1), 0, sizeof(float) * 2 * 8);
    }
    // 6. Lowpass.
    int lowEnd = half;
    if (s.lowpass_enabled && rate > 0.0f) lowEnd = lowpass(chBins, N, rate, s.lowpass_hz);

    // 7. Band frames and the continuous band signals.
    const bool wide = sse2_enabled.load(std::memory_order_relaxed);
    float* bands[2] = {st.bandBins[0], st.bandBins[1]};
    for (int l = 0; l < kGateBands; ++l) {
        st.clips[l] = 0;
        const int32_t* e = wide ? st.aligned[l] : st.edges[l];
        const int from = std::min(e[0], half + 1);
        const int to = wide ? e[3] : std::min(e[3], half + 1);
        for (float* x : bands) std::memset(x, 0, sizeof(float) * 2 * size_t(half + 1));
        if (wide)
            multiband2_apply_gains(from, to, st.windows[l], chBins[0], chBins[1], bands[0], bands[1]);
        else
            multiband2_split_bands(from, to, st.windows[l], chBins[0], chBins[1], bands[0], bands[1]);
        for (float* x : bands) fft_inverse_inplace(plan, x, fft_work);
        float* F = st.fresh[l];
        float* Cs = st.continuous[l];
        interleave2(bands[0], bands[1], F, N);
        for (int k = 0; k < O; ++k) {
            Cs[2 * k] = F[2 * k] * analysis[k] + Cs[2 * (k + H)];
            Cs[2 * k + 1] = F[2 * k + 1] * analysis[k] + Cs[2 * (k + H) + 1];
        }
        for (int k = O; k < N; ++k) {
            Cs[2 * k] = F[2 * k] * analysis[k];
            Cs[2 * k + 1] = F[2 * k + 1] * analysis[k];
        }
    }

    // 8. The gain computer, from the snapshot of the previous frame. The overlap-added signal is
    // complete only where no later frame adds to it: its first min(O, H) samples (all O of them
    // up to half overlap; at three-quarter overlap the next frame already starts at H).
    const int complete = std::min(O, H);
    const float c = s.limit_offset;
    for (int l = 0; l < kGateBands; ++l) {
        const float T = st.limits[l];
        const float a = s.downspeed[l + 1];
        const float u = s.upspeed[l + 1];
        const float p = s.clip_position[l + 1];
        const bool clip = s.clip_enabled && p < 20.0f;
        const float* F = st.fresh[l];
        const float* Cs = st.continuous[l];
        float* out = st.output[l];
        float g[2], r[2], p1[2], p2[2], of[2];
        for (int ch = 0; ch < 2; ++ch) {
            g[ch] = st.gainStart[l][ch];
            r[ch] = st.rampStart[l][ch];
            of[ch] = st.outputFactor[l][ch];
            p1[ch] = st.peak1[l][ch].load(std::memory_order_relaxed);
            p2[ch] = st.peak2[l][ch].load(std::memory_order_relaxed);
            // A display's peak-reset request, taken once per call.
            if (st.peakReset[l][ch].load(std::memory_order_relaxed) &&
                st.peakReset[l][ch].exchange(0, std::memory_order_relaxed))
                p2[ch] = 0.0f;
        }
        int32_t clips = 0;
        bool saved = false;
        for (int k = 0; k < N; ++k) {
            const bool whole = k < complete;
            const float* x = whole ? Cs + 2 * k : F + 2 * k;
            const float w = whole ? 1.0f : window[k];
            const float wT = w * T;
            const float cwT = c * wT;
            const float h = clip ? T * p * (0.8f * window[k] + 0.2f) : 0.0f;
            for (int ch = 0; ch < 2; ++ch) {
                const float L = (std::fabs(x[ch]) + cwT) * g[ch];
                if (L > wT) {
                    r[ch] = 0.0f;
                    g[ch] = (a * wT * rcp_estimate(L) + (1.0f - a)) * g[ch];
                }
                r[ch] = std::min(r[ch] + 4.0f * u, 1.0f);
                g[ch] = (1.0f - r[ch] * u) * g[ch] + r[ch] * u;
                float y = F[2 * k + ch] * g[ch] * of[ch];
                if (clip) {
                    const float m = std::fabs(y);
                    if (m > h) {
                        const float v = analysis[k] * window[k] * (1.0f - h * rcp_estimate(m));
                        p1[ch] = std::max(p1[ch], v);
                        p2[ch] = std::max(p2[ch], v);
                        ++clips;
                        y = std::copysign(h, y);
                    }
                }
                out[2 * k + ch] = y;
            }
            // The next frame starts at sample H: it continues from the gains there.
            if (k == H) {
                for (int ch = 0; ch < 2; ++ch) {
                    st.gainStart[l][ch] = g[ch];
                    st.rampStart[l][ch] = r[ch];
                }
                saved = true;
            }
        }
        for (int ch = 0; ch < 2; ++ch) {
            if (!saved) {
                st.gainStart[l][ch] = g[ch];
                st.rampStart[l][ch] = r[ch];
            }
            st.gain[l][ch] = g[ch];
            st.ramp[l][ch] = r[ch];
            st.published[l][ch].store(g[ch], std::memory_order_relaxed);
            st.peak1[l][ch].store(p1[ch], std::memory_order_relaxed);
            st.peak2[l][ch].store(p2[ch], std::memory_order_relaxed);
        }
        st.clips[l] = clips;
    }
    for (int l = 0; l < kGateBands; ++l)
        for (int ch = 0; ch < 2; ++ch) {
            const float v = 128.0f * st.gainStart[l][ch];
            const int bin = v > 0.0f ? int(std::min(v, 127.0f)) : 0;
            st.histogram[2 * l + ch][bin].fetch_add(1, std::memory_order_relaxed);
        }
    st.snapshots.fetch_add(1, std::memory_order_relaxed);

    // 9. Synthesis: the bands added in time, or band-limited again in the bins first.
    float* sums[2] = {st.sums[0], st.sums[1]};
    for (float* x : sums) std::memset(x, 0, sizeof(float) * size_t(N));
    const bool direct = !s.clip_enabled && !s.flat_response && !s.always_reband;
    const int m0 = N < 384 ? 3 : N < 2176 ? N / 128 : 16;
    bool rebanded = false;
    for (int l = 0; l < kGateBands; ++l) {
        const float* out = st.output[l];
        if (direct || !(s.always_reband || s.flat_response || st.clips[l] > 0)) {
            for (int k = 0; k < N; ++k) {
                sums[0][k] += out[2 * k];
                sums[1][k] += out[2 * k + 1];
            }
            continue;
        }
        if (!rebanded) {
            for (float* acc : st.accumulators) std::memset(acc, 0, sizeof(float) * 2 * size_t(half + 1));
            rebanded = true;
        }
        deinterleave2(bands[0], bands[1], out, N);
        const int32_t* e = st.edges[l];
        const int a = e[0], d = std::min(e[3], half + 1);
        for (int ch = 0; ch < 2; ++ch) {
            float* x = bands[ch];
            float* acc = st.accumulators[ch];
            fft_forward_inplace(plan, x, fft_work);
            const auto add = [&](int i, float weight) {
                acc[2 * i] += weight * x[2 * i];
                acc[2 * i + 1] += weight * x[2 * i + 1];
            };
            if (s.flat_response) {
                const float* wgt = st.rebandWeights[l];
                for (int i = a; i < d; ++i) add(i, wgt[i]);
                continue;
            }
            int m = 3;
            if (l >= 2) {
                const double drop = double(s.downspeed[l + 1]) * double(s.upspeed[l + 1]) * 20000000.0 + st.clips[l];
                m = std::max(m0 - int(drop), int(int64_t(N) * (l + 1) / 2048));
            }
            // m of 0 or below: no taper (the loops below add nothing and divide by nothing).
            int t = std::min(e[3], half);
            if (s.lowpass_enabled && lowEnd < t) t = lowEnd;
            for (int i = a; i < t; ++i) add(i, 1.0f);
            for (int j = 0; j < m && t + j <= half; ++j) add(t + j, 1.0f - float(j) / float(m));
            for (int j = 0; j < std::min(m, a); ++j) add(a - 1 - j, 1.0f - float(j) / float(m));
        }
    }
    if (rebanded) {
        for (int ch = 0; ch < 2; ++ch) {
            float* acc = st.accumulators[ch];
            float* time = pair ? pair + size_t(ch) * Gate::kPairs : acc;
            if (pair)
                fft_inverse(plan, acc, time, fft_work);
            else
                fft_inverse_inplace(plan, acc, fft_work);
            for (int k = 0; k < N; ++k) sums[ch][k] += time[k];
        }
    }
    for (int ch = 0; ch < 2; ++ch) {
        float* y = frame + size_t(ch) * kChannelRow;
        if (subtract)
            for (int k = 0; k < N; ++k) y[k] -= sums[ch][k];
        else
            std::memcpy(y, sums[ch], sizeof(float) * size_t(N));
    }
    st.hasRun = 1;
}

template void Multiband2<8, false, true, true, false, true>::Process8(void*, float*, ChainContext*, float*, bool);
