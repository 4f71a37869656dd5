// The ten-band compressor of the eleven-band Multiband2 block (the old multiband compressor): the
// band engine of the seven-band limiter on ten bands whose centres the settings give. Every band
// runs a soft limiter whose level includes its neighbours, the band gains are coupled three by
// three (bands 1 and 2 optionally locked together), loud bands may be protected by their
// neighbours' gains (voice protection), bands 3 .. 10 may widen their stereo image, the
// equaliser's slopes and the gains' slopes across bands may be limited, and a final limiter holds
// the band sum at a fraction of the summed limits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband2_engine.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {
// The default centres of bands 1 .. 6 (the N = 512 forms of the layout and the limits use them).
constexpr float kDefaultCentre[6] = {43.06640625f, 86.1328125f, 172.265625f, 344.53125f, 689.0625f, 1378.125f};
}  // namespace

namespace multiband2_detail {

void ElevenSampleState::Reset() {
    for (int b = 0; b < kBands; ++b) {
        for (int c = 0; c < 2; ++c) {
            gain[b][c] = 1.0f;
            ramp[b][c] = 0.0f;
            coupled[b][c] = 1.0f;
            chainF[b][c] = chainS[b][c] = chainE[b][c] = chainD[b][c] = 1.0f;
            mu[b][c] = 1.0f;
            muStep[b][c] = 0.0f;
        }
        midGain[b] = sideGain[b] = 1.0f;
        midRamp[b] = sideRamp[b] = 0.0f;
        follower[b] = 0.0f;
    }
    counter = 0;
}

void ElevenState<true>::Reset() {
    // The gains are limited to 1.0 (a gain that is not a number starts again at 1.0); the rest
    // of the per-sample state starts again.
    float g[kBands][2];
    for (int b = 0; b < kBands; ++b)
        for (int c = 0; c < 2; ++c) g[b][c] = start.gain[b][c] <= 1.0f ? start.gain[b][c] : 1.0f;
    start.Reset();
    for (int b = 0; b < kBands; ++b)
        for (int c = 0; c < 2; ++c) {
            start.gain[b][c] = g[b][c];
            published[b][c].store(g[b][c], std::memory_order_relaxed);
            peak1[b][c].store(0.0f, std::memory_order_relaxed);
            peak2[b][c].store(0.0f, std::memory_order_relaxed);
            peakReset[b][c].store(1, std::memory_order_relaxed);
        }
    run = start;
    std::memset(fresh, 0, sizeof(fresh));
    std::memset(continuous, 0, sizeof(continuous));
    std::memset(output, 0, sizeof(output));
    std::memset(clips, 0, sizeof(clips));
    layoutRate = -1.0f;
}

void eleven_band_edges(const float centres[10], float rate, int order, int32_t edges[10][4]) {
    std::memset(edges, 0, sizeof(int32_t) * 40);
    if (!(rate > 0.0f) || order < 1 || order > 16) return;
    const int N = 1 << order;
    const int top = N / 2 + 1;
    double f[12];
    f[0] = 0.0;
    for (int i = 1; i <= 10; ++i) f[i] = centres[i - 1];
    f[11] = double(rate) / 2.0;
    double lo[12] = {}, hi[12] = {};
    for (int i = 1; i <= 10; ++i) {
        lo[i] = f[i] + 0.2 * (f[i - 1] - f[i]);
        hi[i] = f[i] + 0.1 * (f[i + 1] - f[i]);
    }
    bool defaults = true;
    for (int i = 2; i < 6; ++i) defaults = defaults && centres[i] == kDefaultCentre[i];
    if (order == 9 && defaults) {
        hi[3] = f[3] + 0.1 * (250.0 - f[3]);
        lo[4] = 250.0 + 0.2 * (f[3] - 250.0);
        hi[4] = 285.0;
        lo[5] = 530.0;
        hi[5] = 600.0 + 0.1 * (f[6] - 600.0);
        lo[6] = f[6] + 0.2 * (600.0 - f[6]);
    }
    const auto E = [&](double x) -> int32_t {
        const double v = x * double(N) / double(rate);
        if (!(v > 0.0)) return 0;
        return v >= double(top) ? top : int32_t(v);
    };
    for (int j = 1; j <= 10; ++j) {
        int32_t* e = edges[j - 1];
        e[0] = j == 1 ? 0 : E(hi[j - 1]);
        e[1] = j == 1 ? 0 : E(lo[j]);
        e[2] = j == 10 ? top : E(hi[j]);
        e[3] = j == 10 ? top : E(lo[j + 1]);
    }
}

void eleven_band_widths(const int32_t edges[10][4], int N, float widths[10]) {
    const double phi = std::pow(double(N) / 512.0, 0.25);
    const double p = 1.0 / std::sqrt(2.0);
    for (int b = 0; b < 9; ++b) {
        const double w = std::max(double(edges[b][3] - edges[b][2] + 1), 0.0);
        widths[b] = float(std::pow(w, p) * (b == 0 ? 1.0 : phi));
    }
    widths[9] = 2.0f * widths[8];
}

void eleven_working_curve(const float G[10], const float n[10], float s, float W[10]) {
    float r[10], U[10], L[10];
    for (int b = 0; b < 10; ++b) r[b] = 1.0f + 4.0f * s * n[b];
    U[0] = L[0] = G[0];
    for (int b = 1; b < 10; ++b) {
        U[b] = std::min(r[b] * U[b - 1], G[b]);
        L[b] = std::max(L[b - 1] / r[b], G[b]);
    }
    for (int b = 8; b >= 0; --b) {
        U[b] = std::min(U[b], r[b] * U[b + 1]);
        L[b] = std::max(L[b], L[b + 1] / r[b]);
    }
    for (int b = 0; b < 10; ++b) W[b] = (U[b] + L[b]) / 2.0f;
    for (int pass = 0; pass < 2; ++pass)
        for (int b = 0; b < 9; ++b) {
            const float below = b == 0 ? r[0] * W[0] : W[b - 1];
            if (W[b] < G[b])
                W[b] = std::min({G[b], r[b] * W[b + 1], r[b] * below});
            else if (W[b] > G[b])
                W[b] = std::max({G[b], W[b + 1] / r[b], below / r[b]});
        }
}

}  // namespace multiband2_detail

namespace {

using Eleven = multiband2_detail::ElevenState<true>;
using Sample = multiband2_detail::ElevenSampleState;
constexpr int kBandsW = Eleven::kBands;
constexpr int kChannelRow = 4224;
// Neighbour weights of the band level.
constexpr float kLevelWeight[kBandsW] = {0.218579248f, 0.218579248f, 0.218579248f, 0.218579248f, 0.238450095f,
                                         0.258320928f, 0.278191775f, 0.31793347f,  0.357675135f, 0.39741683f};


// The gain rule of the band limiter without a window factor: an attack when the level is above
// the limit, then the release.
inline void follow(float level, float T, float a, float u, float& g, float& r) {
    if (level > T) {
        r = 0.0f;
        g = (a * T * rcp_estimate(level) + (1.0f - a)) * g;
    }
    r = std::min(r + 4.0f * u, 1.0f);
    g = (1.0f - r * u) * g + r * u;
}

// New slope targets of one channel from the smoothed gains x (16-sample update).
void slope_targets(Sample& q, int ch, const float* x, const float* k, const float* rho) {
    float F = x[0], S = x[0];
    q.chainF[0][ch] = q.chainS[0][ch] = x[0];
    for (int b = 1; b < kBandsW; ++b) {
        F = std::max(k[b] * F, x[b]);
        S = std::min(rho[b] * S, x[b]);
        q.chainF[b][ch] = F;
        q.chainS[b][ch] = S;
    }
    // The backward chains continue from the values of the previous update; band 10 has none.
    for (int b = 0; b < kBandsW - 1; ++b) {
        q.chainE[b][ch] = std::max(k[b] * q.chainE[b + 1][ch], x[b]);
        q.chainD[b][ch] = std::min(rho[b] * q.chainD[b + 1][ch], x[b]);
    }
    q.chainE[kBandsW - 1][ch] = q.chainD[kBandsW - 1][ch] = x[kBandsW - 1];
    for (int b = 0; b < kBandsW; ++b) {
        const float upper = std::max({q.chainF[b][ch], q.chainE[b][ch], x[b]});
        const float lower = std::min({q.chainS[b][ch], q.chainD[b][ch], x[b]});
        float t = 1.0f;
        if (x[b] > 0.0f && upper > 0.0f && lower > 0.0f) t = 2.0f / (x[b] * (1.0f / upper + 1.0f / lower));
        if (!std::isfinite(t)) t = 1.0f;
        q.muStep[b][ch] = (t - q.mu[b][ch]) / 16.0f;
    }
}

// A value that is not a number or runs away starts again at rest.
inline void repair(float& v, float rest) {
    if (!(std::fabs(v) < 1e6f)) v = rest;
}

}  // namespace

template <int Bands, bool A, bool B, bool C, bool D, bool E>
void Multiband2<Bands, A, B, C, D, E>::Process11(void* fftWork, float* pair, ChainContext* context, float* frame,
                                                int /*channels*/, bool subtract) {
    Eleven& st = wide;
    fft_work = fftWork;
    multiband2_detail::FrameSetup f;
    if (!multiband2_detail::frame_setup(context, frame, fftWork, Eleven::kMaxOrder, f)) return;
    const int order = f.order, N = f.N, O = f.O;
    const FftSpec* plan = f.plan;

    // 1. One consistent copy of the settings; a copy torn by a writer keeps the last one.
    multiband2_detail::take_settings(settings, st.incoming, st.copy);
    const Multiband2WideSettings& s = st.copy;
    if (multiband2_detail::take_order(st, order)) SetFftOrder(order);
    sample_rate = context->sampleRate;
    const float rate = sample_rate;
    const int half = N / 2;
    const int H = N - O;
    const float* window = f.window;
    const float* analysis = f.analysis;
    const float* G = s.band_gain;

    // 2. - 4. Window gains, the layout when a key changed, the width normalisers.
    float X[kBandsW];
    bool layout = st.layoutRate != rate || st.layoutFlat != s.flat_response;
    for (int b = 0; b < kBandsW; ++b) {
        X[b] = s.equalize ? G[b] : 1.0f;
        if (X[b] != st.layoutGain[b] || s.band_freq_hz[b] != st.layoutFreq[b]) layout = true;
        st.layoutGain[b] = X[b];
        st.layoutFreq[b] = s.band_freq_hz[b];
    }
    const multiband2_detail::BandRows rows = multiband2_detail::band_rows_of(st);
    if (layout) {
        multiband2_detail::eleven_band_edges(s.band_freq_hz, rate, order, st.edges);
        for (int b = 0; b < kBandsW; ++b) multiband2_detail::build_band_window(rows, b, N, X[b], s.flat_response != 0);
        multiband2_detail::eleven_band_widths(st.edges, N, st.widths);
        st.layoutRate = rate;
        st.layoutFlat = s.flat_response;
    }
    // 5. The working equaliser curve (block state; the audio path does not apply it).
    if (s.equalize && s.steepness_enabled)
        multiband2_detail::eleven_working_curve(G, st.widths, s.steepness, st.curve);
    else
        std::copy(G, G + kBandsW, st.curve);
    // 6. Limits and the final limiter's threshold.
    float lambda = 0.0f;
    for (int b = 0; b < kBandsW; ++b) {
        st.limits[b] = s.equalize && s.equalize_after ? s.max_volume[b + 1] * G[b] : s.max_volume[b + 1];
        lambda += st.limits[b];
    }
    lambda *= s.final_limit;
    st.finalLimit = lambda;
    {
        bool defaults = s.band_freq_hz[0] < 60.0f;
        for (int i = 1; i < 5; ++i) defaults = defaults && s.band_freq_hz[i] == kDefaultCentre[i];
        if (N == 512 && defaults) {
            st.limits[1] *= 0.5f;
            st.limits[0] = 0.21857925f * st.limits[1];
            st.limits[2] *= 1.15f;
            st.limits[3] *= 1.175f;
        }
    }
    // 7. Slope factors.
    const bool steep = s.steepness_enabled != 0;
    float kSlope[kBandsW], rho[kBandsW];
    for (int b = 0; b < kBandsW; ++b) {
        rho[b] = 1.0f + s.steepness * st.widths[b];
        kSlope[b] = 1.0f / rho[b];
    }
    Sample& q = st.run;
    q = st.start;
    if (!steep)
        for (int b = 0; b < kBandsW; ++b)
            for (int c = 0; c < 2; ++c) {
                q.mu[b][c] = 1.0f;
                q.muStep[b][c] = 0.0f;
            }

    // 8. Both channels to the bins (the bins past N/2 that the four-wide products read are
    // zero), the lowpass, the band frames and signals.
    for (int c = 0; c < 2; ++c) {
        float* x = st.channelBins[c];
        std::memcpy(x, frame + size_t(c) * kChannelRow, sizeof(float) * size_t(N));
        fft_forward_inplace(plan, x, fft_work);
        std::memset(x + 2 * (half + 1), 0, sizeof(float) * 2 * 8);
    }
    int lowEnd = half;
    float* chBins[2] = {st.channelBins[0], st.channelBins[1]};
    if (s.lowpass_enabled && rate > 0.0f) lowEnd = multiband2_detail::lowpass_bins(chBins, N, rate, s.lowpass_hz);
    multiband2_detail::split_bands(rows, plan, fft_work, N, O, analysis, sse2_enabled.load(std::memory_order_relaxed));

    // 9. The per-sample band processing, from the snapshot of the previous frame. As in the
    // seven-band limiter, the overlap-added signal is complete over its first min(O, H) samples.
    const int complete = std::min(O, H);
    const float c = s.limit_offset;
    const float P = s.voice_protection;
    const bool voice = P > 1.05f;
    const int firstVoice = std::clamp(s.voice_first_band, 1, kBandsW) - 1;
    const int lastVoice = std::clamp(s.voice_last_band, 1, kBandsW) - 1;
    const float lock = s.lock_band_1_2;
    const bool locked = lock > 0.0f;
    const bool enhance = s.enhancer_enabled != 0;
    const float sigma = 32768.0f * std::max(s.enhancer_strength, 0.001f);
    const bool finalLimiter = s.final_limit < 0.991f;
    bool clipStage[kBandsW];
    float clipLevel[kBandsW];
    for (int b = 0; b < kBandsW; ++b) {
        clipStage[b] = s.clip_enabled && s.clip_position[b + 1] < 20.0f;
        clipLevel[b] = st.limits[b] * s.clip_position[b + 1];
    }
    float p1[kBandsW][2], p2[kBandsW][2];
    for (int b = 0; b < kBandsW; ++b)
        for (int ch = 0; ch < 2; ++ch) {
            p1[b][ch] = st.peak1[b][ch].load(std::memory_order_relaxed);
            p2[b][ch] = st.peak2[b][ch].load(std::memory_order_relaxed);
            // A display's peak-reset request, taken once per call.
            if (st.peakReset[b][ch].load(std::memory_order_relaxed) &&
                st.peakReset[b][ch].exchange(0, std::memory_order_relaxed))
                p2[b][ch] = 0.0f;
        }
    double sumLevel = 0.0, sumSide = 0.0, sumOut = 0.0;
    int32_t sumCount = 0;
    bool saved = false;
    for (int k = 0; k < N; ++k) {
        const bool whole = k < complete;
        const float w = whole ? 1.0f : window[k];
        const float alpha = whole ? 1.0f : analysis[k];
        const float hScale = 0.8f * window[k] + 0.2f;
        // 9.1 Slope protection.
        if (steep) {
            if (++q.counter > 15) {
                q.counter = 0;
                for (int ch = 0; ch < 2; ++ch) {
                    float x[kBandsW];
                    for (int b = 0; b < kBandsW; ++b) x[b] = q.coupled[b][ch] * (s.equalize ? G[b] : 1.0f);
                    slope_targets(q, ch, x, kSlope, rho);
                }
            }
            for (int b = 0; b < kBandsW; ++b)
                for (int ch = 0; ch < 2; ++ch) q.mu[b][ch] += q.muStep[b][ch];
        }
        // 9.2, 9.3 Voice gains and locked gains from the previous sample's gains.
        float v[kBandsW][2] = {};
        float lk[2][2];
        for (int ch = 0; ch < 2; ++ch) {
            if (voice)
                for (int b = firstVoice; b <= lastVoice; ++b) {
                    // Neighbours outside bands 1 .. 10 count as the band's own gain.
                    const auto g = [&](int i) { return q.gain[i < 0 || i >= kBandsW ? b : i][ch]; };
                    v[b][ch] = std::max(g(b), std::min({g(b - 2), g(b + 2), std::max(g(b - 1), g(b + 1))}));
                }
            if (locked) {
                const float r1 = rcp_estimate(q.gain[0][ch]), r2 = rcp_estimate(q.gain[1][ch]);
                lk[0][ch] = rcp_estimate((1.0f - lock / 2.0f) * r1 + (lock / 2.0f) * r2);
                lk[1][ch] = rcp_estimate((lock / 2.0f) * r1 + (1.0f - lock / 2.0f) * r2);
            }
        }
        // 9.4 The bands in order.
        float sum[2] = {0.0f, 0.0f};
        // The level sources of every band at this sample (their own and their neighbours').
        float source[kBandsW][2];
        for (int b = 0; b < kBandsW; ++b) {
            const float* sig = (whole ? st.continuous[b] : st.fresh[b]) + 2 * k;
            source[b][0] = sig[0];
            source[b][1] = sig[1];
        }
        for (int b = 0; b < kBandsW; ++b) {
            const float* F = st.fresh[b] + 2 * k;
            float own[2] = {source[b][0], source[b][1]};
            float prev[2], next[2];
            for (int ch = 0; ch < 2; ++ch) {
                prev[ch] = b == 0 ? 0.7625f * own[ch] : source[b - 1][ch];
                next[ch] = b == kBandsW - 1 ? 0.7625f * own[ch] : source[b + 1][ch];
            }
            float out[2] = {F[0], F[1]};
            const float T = st.limits[b];
            const float a = s.downspeed[b + 1];
            const float u = s.upspeed[b + 1];
            if (enhance && b >= 2) {
                const float Mp = (own[0] + own[1]) * alpha * 0.5f;
                const float Sp = (own[0] - own[1]) * alpha * 0.5f;
                const float level = (std::fabs(own[0] * alpha) + std::fabs(own[1] * alpha)) * 0.5f;
                const float M = (F[0] + F[1]) * 0.5f;
                const float S = (F[0] - F[1]) * 0.5f;
                float& m = q.follower[b];
                m = std::max({(1.0f - u) * m, 1e-7f, level});
                const float rm = 1.0f / m;
                follow((sigma * level * rm + T) * q.midGain[b], T, a, u, q.midGain[b], q.midRamp[b]);
                follow((std::fabs(sigma * Sp * rm) + T) * q.sideGain[b], T, a, u, q.sideGain[b], q.sideRamp[b]);
                float kappa = q.sideGain[b] / q.midGain[b];
                if (s.enhancer_max_increase >= 0.0f) kappa = std::min(kappa, s.enhancer_max_increase);
                kappa *= s.enhancer_multiply;
                float qp = kappa * Sp, qs = kappa * S;
                if (s.enhancer_not_below_input && std::fabs(S) > std::fabs(qs)) {
                    qp = Sp;
                    qs = S;
                }
                own[0] = (Mp + qp) * w;
                own[1] = (Mp - qp) * w;
                out[0] = M + qs;
                out[1] = M - qs;
                sumLevel += level;
                sumSide += std::fabs(S);
                sumOut += std::fabs(qs);
                ++sumCount;
            }
            const float wT = w * T;
            const float cwT = c * wT;
            const float h = clipLevel[b] * hScale;
            for (int ch = 0; ch < 2; ++ch) {
                float& g = q.gain[b][ch];
                float& r = q.ramp[b][ch];
                const float lv =
                    (std::max(std::fabs(own[ch]), std::fabs((prev[ch] + next[ch] + own[ch]) * kLevelWeight[b])) + cwT) * g;
                if (lv > wT) {
                    r = 0.0f;
                    g = (a * wT * rcp_estimate(lv) + (1.0f - a)) * g;
                }
                r = std::min(r + 4.0f * u, 1.0f);
                g = (1.0f - r * u) * g + r * u;
                // Coupling: the lower neighbour as updated in this sample, the upper one from the
                // previous sample; the locked gains stand in for bands 1 and 2.
                const auto gainOf = [&](int i) {
                    if (locked && i < 2) return lk[i][ch];
                    return q.gain[i][ch];
                };
                const float self = gainOf(b);
                const float lower = b == 0 ? self : gainOf(b - 1);
                const float upper = b == kBandsW - 1 ? self : gainOf(b + 1);
                float gh = std::min(self, (lower + self + upper) * (1.0f / 3.0f));
                if (voice) gh = std::max(gh, std::min(P * gh, v[b][ch]));
                q.coupled[b][ch] = gh;
                float y = out[ch] * q.mu[b][ch] * gh;
                if (clipStage[b]) {
                    const float my = std::fabs(y);
                    if (my > h) {
                        const float over = analysis[k] * window[k] * (1.0f - h * rcp_estimate(my));
                        p1[b][ch] = std::max(p1[b][ch], over);
                        p2[b][ch] = std::max(p2[b][ch], over);
                        ++st.clips[b];
                        y = std::copysign(h, y);
                    }
                    sum[ch] += y;
                }
                st.output[b][2 * k + ch] = y;
            }
        }
        // 9.5 Final limiter: the band outputs of the sum's sign share the excess.
        if (finalLimiter)
            for (int ch = 0; ch < 2; ++ch) {
                const float m = std::fabs(sum[ch]);
                if (!(m > lambda)) continue;
                const bool positive = sum[ch] >= 0.0f;
                float same = 0.0f;
                for (int b = 0; b < kBandsW; ++b) {
                    const float y = st.output[b][2 * k + ch];
                    if ((y >= 0.0f) == positive) same += y;
                }
                const float f = 1.0f - (m - lambda) / std::fabs(same);
                for (int b = 0; b < kBandsW; ++b) {
                    float& y = st.output[b][2 * k + ch];
                    if ((y >= 0.0f) == positive) y *= f;
                }
            }
        // 9.6 The next frame starts at sample H: it continues from the state there.
        if (k == H) {
            st.start = q;
            saved = true;
        }
    }
    if (!saved) st.start = q;
    for (int b = 0; b < kBandsW; ++b) {
        for (int ch = 0; ch < 2; ++ch) {
            repair(st.start.gain[b][ch], 1.0f);
            repair(st.start.coupled[b][ch], 1.0f);
            repair(st.start.mu[b][ch], 1.0f);
            repair(st.start.muStep[b][ch], 0.0f);
            st.published[b][ch].store(q.gain[b][ch], std::memory_order_relaxed);
            st.peak1[b][ch].store(p1[b][ch], std::memory_order_relaxed);
            st.peak2[b][ch].store(p2[b][ch], std::memory_order_relaxed);
            const float hv = 128.0f * st.start.gain[b][ch];
            const int bin = hv > 0.0f ? int(std::min(hv, 127.0f)) : 0;
            st.histogram[2 * b + ch][bin].fetch_add(1, std::memory_order_relaxed);
        }
        repair(st.start.midGain[b], 1.0f);
        repair(st.start.sideGain[b], 1.0f);
        repair(st.start.follower[b], 0.0f);
    }
    st.snapshots.fetch_add(1, std::memory_order_relaxed);
    // The enhancer's display sums: a collector's restart request is taken first.
    if (stereoRestart.load(std::memory_order_relaxed) && stereoRestart.exchange(0, std::memory_order_relaxed)) {
        for (auto& x : stereoSums) x.store(0.0, std::memory_order_relaxed);
        stereoCount.store(0, std::memory_order_relaxed);
    }
    if (sumCount > 0) {
        stereoSums[0].store(stereoSums[0].load(std::memory_order_relaxed) + sumLevel, std::memory_order_relaxed);
        stereoSums[1].store(stereoSums[1].load(std::memory_order_relaxed) + sumSide, std::memory_order_relaxed);
        stereoSums[2].store(stereoSums[2].load(std::memory_order_relaxed) + sumOut, std::memory_order_relaxed);
        stereoCount.fetch_add(sumCount, std::memory_order_relaxed);
    }

    // 10. Synthesis and output.
    const multiband2_detail::SynthesisInputs in = multiband2_detail::synthesis_inputs_of(s, lowEnd);
    multiband2_detail::synthesize_bands(rows, in, plan, fft_work, N, pair, frame, subtract);
    st.hasRun = 1;
}

template void Multiband2<11, true, true, true, true, true>::Process11(void*, float*, ChainContext*, float*, int, bool);
