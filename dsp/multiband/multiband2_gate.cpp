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
    if (s.lowpass_enabled && rate > 0.0f) lowEnd = multiband2_detail::lowpass_bins(chBins, N, rate, s.lowpass_hz);

    // 7. Band frames and the continuous band signals.
    const multiband2_detail::BandRows rows = multiband2_detail::band_rows_of(st);
    multiband2_detail::split_bands(rows, plan, fft_work, N, O, analysis, sse2_enabled.load(std::memory_order_relaxed));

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
            // The gate figure of the band and channel: the gain at the next frame's start, which
            // the complete band signal drove (the gain at the frame's end follows the tail's
            // estimate and reads far lower on a floor the gate removes).
            gateFigures[l][ch].store(st.gainStart[l][ch], std::memory_order_relaxed);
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
    const multiband2_detail::SynthesisInputs in = multiband2_detail::synthesis_inputs_of(s, lowEnd);
    multiband2_detail::synthesize_bands(rows, in, plan, fft_work, N, pair, frame, subtract);
    st.hasRun = 1;
}

template void Multiband2<8, false, true, true, false, true>::Process8(void*, float*, ChainContext*, float*, bool);
