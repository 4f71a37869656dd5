// The ten-band compressor of the eleven-band Multiband2 block: its layout against an independent
// evaluation of the crossover formula (with the short-frame forms), transparency with the limits
// far above the signal, the gain coupling that only lowers, the final limiter over the band sum,
// the stereo enhancer's floor at the input side, and the working equaliser curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

using Wide = Multiband2<11, true, true, true, true, true>;
constexpr int kRow = 4224;
constexpr double kPi = 3.14159265358979323846;

// The block on its own record with the additions that the plain engine does not have switched
// off (voice protection at 1.0, no locking, no slope protection, no enhancer).
struct WideRig {
    Multiband2WideSettings settings;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Wide> block;
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext ctx;
    void* work = nullptr;
    std::vector<float> frame = std::vector<float>(2 * kRow + 16, 0.0f);
    std::vector<float> pair = std::vector<float>(2 * 4096, 0.0f);

    WideRig(int order, float rate) {
        init_fft_specs();
        work = alloc_fft_work_buffer();
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.frameSize = 1 << order;
        ctx.overlap = ctx.frameSize / 2;
        ctx.tail = ctx.overlap;
        ctx.fftOrder = order;
        ctx.sampleRate = rate;
        ctx.SetFrame(false);
        settings.voice_protection = 1.0f;
        settings.lock_band_1_2 = 0.0f;
        settings.steepness_enabled = 0;
        settings.enhancer_enabled = 0;
        Limits(1e9f);
        block.reset(new Wide(&settings));
    }
    ~WideRig() {
        block.reset();
        free_chain_windows(windows);
        free_fft_work_buffer(work);
        release_fft_specs();
    }
    void Limits(float t) {
        for (int b = 1; b <= 10; ++b) settings.max_volume[b] = t;
    }
    int N() const { return ctx.frameSize; }
    int Hop() const { return ctx.frameSize - ctx.overlap; }
    float* Ch(int c) { return frame.data() + size_t(c) * kRow; }
    void Run(bool subtract) { block->Process11(work, pair.data(), &ctx, frame.data(), 2, subtract); }
    // Frame o of two signals as the chain hands it (the frame window applied).
    void Load(const std::vector<float>& l, const std::vector<float>& r, size_t o) {
        for (int k = 0; k < N(); ++k) {
            Ch(0)[k] = windows->window[k] * l[o + size_t(k)];
            Ch(1)[k] = windows->window[k] * r[o + size_t(k)];
        }
    }
};

std::vector<float> Sine(int n, double amplitude, double hz, double rate, double phase = 0.0) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = float(amplitude * std::sin(2.0 * kPi * hz * i / rate + phase));
    return x;
}

std::vector<float> Noise(int n, double amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, float(amplitude));
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = d(rng);
    return x;
}

std::string Floats(const float* x, int n) {
    std::ostringstream o;
    o.precision(9);
    o << "[";
    for (int i = 0; i < n; ++i) o << (i ? "," : "") << double(x[i]);
    o << "]";
    return o.str();
}

// The edges of every band against the crossover formula evaluated by numpy, for default and
// moved centres, at the short frame (where the default centres take their own crossovers) and
// above, at two rates.
TEST(Multiband2Wide, LayoutFollowsTheCrossoverFormula) {
    const float defaults[10] = {43.06640625f, 86.1328125f, 172.265625f, 344.53125f, 689.0625f,
                                1378.125f,    2756.25f,    5512.5f,     10000.0f,   15000.0f};
    const float moved[10] = {50, 120, 250, 500, 900, 1800, 3500, 6500, 11000, 16000};
    struct Case {
        const float* centres;
        int order;
        float rate;
    };
    std::vector<Case> cases;
    for (const float* f : {defaults, moved})
        for (int order : {9, 10, 11, 12})
            for (float rate : {44100.0f, 48000.0f}) cases.push_back({f, order, rate});
    std::ostringstream py;
    py << "import numpy as np\n"
          "D=np.array([172.265625,344.53125,689.0625,1378.125],dtype=np.float32)\n"
          "def edges(c,order,rate):\n"
          "    N=2**order; top=N//2+1\n"
          "    f=np.concatenate(([0.0],np.array(c,dtype=np.float32).astype(np.float64),[rate/2.0]))\n"
          "    lo=f+0.2*(np.roll(f,1)-f); hi=f+0.1*(np.roll(f,-1)-f)\n"
          "    if order==9 and np.all(np.array(c,dtype=np.float32)[2:6]==D):\n"
          "        hi[3]=f[3]+0.1*(250-f[3]); lo[4]=250+0.2*(f[3]-250); hi[4]=285\n"
          "        lo[5]=530; hi[5]=600+0.1*(f[6]-600); lo[6]=f[6]+0.2*(600-f[6])\n"
          "    E=lambda x: int(min(np.floor(x*N/rate),top))\n"
          "    out=[]\n"
          "    for j in range(1,11):\n"
          "        a=0 if j==1 else E(hi[j-1]); b=0 if j==1 else E(lo[j])\n"
          "        cc=top if j==10 else E(hi[j]); d=top if j==10 else E(lo[j+1])\n"
          "        out+= [a,b,cc,d]\n"
          "    return out\n";
    for (const Case& c : cases)
        py << "print(*edges(" << Floats(c.centres, 10) << "," << c.order << "," << double(c.rate) << "))\n";
    const std::vector<double> expected = testsupport::python_numbers(py.str());
    ASSERT_EQ(expected.size(), cases.size() * 40);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        WideRig rig(c.order, c.rate);
        std::copy(c.centres, c.centres + 10, rig.settings.band_freq_hz);
        rig.Run(false);
        for (int b = 0; b < 10; ++b)
            for (int e = 0; e < 4; ++e)
                EXPECT_EQ(rig.block->wide.edges[b][e], int(expected[i * 40 + size_t(b) * 4 + size_t(e)]))
                    << "order " << c.order << " rate " << c.rate << " band " << b + 1 << " edge " << e
                    << (c.centres == defaults ? " default centres" : " moved centres");
    }
    // The short frame with the default centres: band 4 is flat up to bin E(285), band 5 starts
    // its flat part at E(530); moving one of centres 3 to 6 drops these forms.
    WideRig rig(9, 48000.0f);
    rig.Run(false);
    EXPECT_EQ(rig.block->wide.edges[3][2], int(285.0 * 512 / 48000));
    EXPECT_EQ(rig.block->wide.edges[4][1], int(530.0 * 512 / 48000));
    rig.settings.band_freq_hz[4] = 700.0f;
    rig.Run(false);
    EXPECT_EQ(rig.block->wide.edges[4][1], int((700.0 + 0.2 * (344.53125 - 700.0)) * 512 / 48000));
}

// Limits far above the signal: the processed bands are the input (subtract off) and nothing is
// left of it (subtract on), for both window shapes, with and without band clipping and
// re-band-limiting, at orders 9 to 12. "Limit <--> Compress" at 0 keeps a level far below its
// limit out of the attack step, whose reciprocal estimate would move the gains off 1 by up to
// 1.5 x 2^-12 (another amount on every processor): the gains stay exactly 1.
TEST(Multiband2Wide, LimitsFarAboveTheSignalGiveTheInputBack) {
    struct Case {
        const char* name;
        bool flat, clip, reband;
    };
    const Case cases[] = {{"flat response", true, true, false},
                          {"raised cosine, clipping on", false, true, false},
                          {"raised cosine, direct sum", false, false, false},
                          {"raised cosine, always re-band", false, false, true}};
    for (const Case& c : cases)
        for (int order = 9; order <= 12; ++order) {
            WideRig rig(order, 48000.0f);
            rig.settings.limit_offset = 0.0f;
            rig.settings.flat_response = c.flat;
            rig.settings.clip_enabled = c.clip;
            rig.settings.always_reband = c.reband;
            const int n = rig.N();
            const std::vector<float> l = Noise(8 * n, 6000.0, 3), r = Noise(8 * n, 6000.0, 4);
            double worst = 0.0, peak = 0.0, rest = 0.0, energy = 0.0;
            for (size_t o = 0; o + size_t(n) <= l.size(); o += size_t(rig.Hop()))
                for (int subtract = 0; subtract < 2; ++subtract) {
                    rig.Load(l, r, o);
                    const std::vector<float> in(rig.frame);
                    rig.Run(subtract != 0);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int k = 0; k < n; ++k) {
                            const double x = in[size_t(ch) * kRow + k], y = rig.Ch(ch)[k];
                            if (subtract) {
                                rest += y * y;
                                energy += x * x;
                            } else {
                                worst = std::max(worst, std::fabs(y - x));
                                peak = std::max(peak, std::fabs(x));
                            }
                        }
                }
            // Float transforms of N <= 2^12, forward, one inverse per band and the re-band pass:
            // rms about eps sqrt(3 log2 N) = 4e-7 of the signal (-128 dB), the worst sample at
            // most about 3 eps log2 N = 2e-6 of the peak.
            EXPECT_LT(worst, 1e-5 * peak) << c.name << ", order " << order;
            EXPECT_LT(10.0 * std::log10(rest / energy), -110.0) << c.name << ", order " << order;
        }
}

// One loud band (a 6 kHz tone far above its limit) among quiet ones: the coupled gain of every
// band stays at or below its own gain at every hop, and a quiet band next to a compressed one is
// pulled down by it.
TEST(Multiband2Wide, CouplingNeverRaisesABandsGain) {
    WideRig rig(11, 48000.0f);
    rig.Limits(2000.0f);
    for (int b = 1; b <= 10; ++b) {
        rig.settings.upspeed[b] = 0.0005f;
        rig.settings.downspeed[b] = 0.01f;
    }
    const int n = rig.N();
    std::vector<float> x = Sine(40 * n, 20000.0, 6000.0, 48000.0);
    const std::vector<float> floor = Noise(40 * n, 30.0, 9);
    for (size_t i = 0; i < x.size(); ++i) x[i] += floor[i];
    bool pulled = false;
    for (size_t o = 0; o + size_t(n) <= x.size(); o += size_t(rig.Hop())) {
        rig.Load(x, x, o);
        rig.Run(false);
        const auto& q = rig.block->wide.start;
        for (int b = 0; b < 10; ++b)
            for (int ch = 0; ch < 2; ++ch) ASSERT_LE(q.coupled[b][ch], q.gain[b][ch]) << "band " << b + 1;
        // Band 8 holds 6 kHz (band 7 hears it through its level's neighbour term); band 6 is
        // pulled down by band 7 through the coupling alone.
        if (q.gain[7][0] < 0.5f && q.coupled[5][0] < 0.9f * q.gain[5][0]) pulled = true;
    }
    EXPECT_TRUE(pulled);
}

// With clipping on in every band and the final limiter at half the summed limits, the sum of the
// band outputs stays within that threshold at every sample (without the final limiter the same
// programme goes beyond it); with clipping off the final limiter never acts.
TEST(Multiband2Wide, FinalLimiterHoldsTheBandSum) {
    struct Case {
        const char* name;
        bool clip;
        float finalLimit;
        bool within;  // the band sum stays within half the summed limits
    };
    const Case cases[] = {{"clipping on, final limiter at 0.5", true, 0.5f, true},
                          {"clipping on, final limiter off", true, 1.0f, false}};
    for (const Case& c : cases) {
        WideRig rig(10, 48000.0f);
        rig.Limits(3000.0f);
        rig.settings.clip_enabled = c.clip;
        for (int b = 1; b <= 10; ++b) rig.settings.clip_position[b] = 1.5f;
        rig.settings.final_limit = c.finalLimit;
        const int n = rig.N();
        const std::vector<float> l = Noise(12 * n, 12000.0, 5), r = Noise(12 * n, 12000.0, 6);
        const float lambda = 0.5f * 10.0f * 3000.0f;
        double most = 0.0;
        for (size_t o = 0; o + size_t(n) <= l.size(); o += size_t(rig.Hop())) {
            rig.Load(l, r, o);
            rig.Run(false);
            const auto& st = rig.block->wide;
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k) {
                    double sum = 0.0;
                    for (int b = 0; b < 10; ++b) sum += st.output[b][2 * k + ch];
                    most = std::max(most, std::fabs(sum));
                }
        }
        if (c.within)
            EXPECT_LE(most, lambda * (1.0 + 1e-5)) << c.name;
        else
            EXPECT_GT(most, lambda * 1.05) << c.name;
    }
    // Clipping off: the same block with the final limiter far below the programme gives the same
    // output as without it.
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k) {
        WideRig rig(10, 48000.0f);
        rig.Limits(3000.0f);
        rig.settings.clip_enabled = 0;
        rig.settings.final_limit = k ? 0.01f : 1.0f;
        const std::vector<float> l = Noise(6 * rig.N(), 12000.0, 5);
        for (size_t o = 0; o + size_t(rig.N()) <= l.size(); o += size_t(rig.Hop())) {
            rig.Load(l, l, o);
            rig.Run(false);
            outputs[k].insert(outputs[k].end(), rig.frame.begin(), rig.frame.begin() + rig.N());
        }
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// The enhancer with a multiplier below 1 narrows the bands it works on; with
// enhancer_not_below_input the side of every band 3 .. 10 is never below its input side. The band
// gains are held at 1 (no attack), so the band outputs are the enhancer's mid and side.
TEST(Multiband2Wide, EnhancerNeverLowersTheSideBelowTheInputSide) {
    double narrowest[2] = {1e9, 1e9};  // smallest output / input side over the run, without / with the floor
    for (int floorOn = 0; floorOn < 2; ++floorOn) {
        WideRig rig(10, 48000.0f);
        rig.settings.enhancer_enabled = 1;
        rig.settings.enhancer_multiply = 0.3f;
        rig.settings.enhancer_not_below_input = uint8_t(floorOn);
        for (int b = 1; b <= 10; ++b) rig.settings.downspeed[b] = 0.0f;
        const int n = rig.N();
        std::vector<float> l = Noise(10 * n, 5000.0, 11), r = Noise(10 * n, 5000.0, 12);
        for (size_t i = 0; i < l.size(); ++i) r[i] = 0.6f * l[i] + 0.4f * r[i];
        for (size_t o = 0; o + size_t(n) <= l.size(); o += size_t(rig.Hop())) {
            rig.Load(l, r, o);
            rig.Run(false);
            const auto& st = rig.block->wide;
            for (int b = 2; b < 10; ++b)
                for (int k = 0; k < n; ++k) {
                    const double in = std::fabs(st.fresh[b][2 * k] - st.fresh[b][2 * k + 1]);
                    const double out = std::fabs(st.output[b][2 * k] - st.output[b][2 * k + 1]);
                    if (in > 100.0) narrowest[floorOn] = std::min(narrowest[floorOn], out / in);
                }
        }
    }
    EXPECT_LT(narrowest[0], 0.5);             // without the floor the side shrinks
    EXPECT_GE(narrowest[1], 1.0 - 1e-4);      // with it, never below the input side
}

// The working equaliser curve against the forward and backward passes evaluated by numpy, for
// random equaliser gains, the block's width normalisers and several steepness values; the block
// holds it with equalize and the slope protection on, and the plain gains otherwise.
TEST(Multiband2Wide, WorkingCurveFollowsTheSlopePasses) {
    WideRig rig(11, 48000.0f);
    rig.Run(false);
    const float* n = rig.block->wide.widths;
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> gain(0.25f, 4.0f);
    const float steepness[] = {0.05f, 0.3f, 1.0f};
    std::vector<std::vector<float>> gains;
    for (int i = 0; i < 4; ++i) {
        std::vector<float> G(10);
        for (float& g : G) g = gain(rng);
        gains.push_back(G);
    }
    gains.push_back({1, 1, 4, 0.25f, 1, 1, 3, 1, 0.3f, 1});  // steep steps that the passes limit
    std::ostringstream py;
    py << "import numpy as np\n"
          "def curve(G,n,s):\n"
          "    G=np.array(G,dtype=np.float64); n=np.array(n,dtype=np.float64); r=1+4*s*n\n"
          "    U=G.copy(); L=G.copy()\n"
          "    for b in range(1,10):\n"
          "        U[b]=min(r[b]*U[b-1],G[b]); L[b]=max(L[b-1]/r[b],G[b])\n"
          "    for b in range(8,-1,-1):\n"
          "        U[b]=min(U[b],r[b]*U[b+1]); L[b]=max(L[b],L[b+1]/r[b])\n"
          "    W=(U+L)/2\n"
          "    for p in range(2):\n"
          "        for b in range(9):\n"
          "            lo=r[0]*W[0] if b==0 else W[b-1]\n"
          "            if W[b]<G[b]: W[b]=min(G[b],r[b]*W[b+1],r[b]*lo)\n"
          "            elif W[b]>G[b]: W[b]=max(G[b],W[b+1]/r[b],lo/r[b])\n"
          "    return W\n";
    for (const auto& G : gains)
        for (float s : steepness)
            py << "print(*curve(" << Floats(G.data(), 10) << "," << Floats(n, 10) << "," << double(s) << "))\n";
    const std::vector<double> expected = testsupport::python_numbers(py.str());
    ASSERT_EQ(expected.size(), gains.size() * 3 * 10);
    size_t at = 0;
    bool shaped = false;
    for (const auto& G : gains)
        for (float s : steepness) {
            std::copy(G.begin(), G.end(), rig.settings.band_gain);
            rig.settings.steepness = s;
            rig.settings.equalize = 1;
            rig.settings.steepness_enabled = 1;
            rig.Run(false);
            for (int b = 0; b < 10; ++b, ++at) {
                EXPECT_NEAR(rig.block->wide.curve[b], expected[at], 1e-5 * expected[at]) << "band " << b + 1 << " s " << s;
                if (std::fabs(expected[at] - G[size_t(b)]) > 1e-3) shaped = true;
            }
            rig.settings.steepness_enabled = 0;
            rig.Run(false);
            for (int b = 0; b < 10; ++b) EXPECT_EQ(rig.block->wide.curve[b], G[size_t(b)]);
        }
    EXPECT_TRUE(shaped);  // the cases include curves that the passes change
}

// The display hand-offs: a peak-reset request clears the second tracker once and is taken; the
// collector's restart request starts the enhancer's display sums again and is taken. A settings
// copy torn by a writer (a write bracket still open) keeps the last consistent limits.
TEST(Multiband2Wide, DisplayRequestsAndTornSettings) {
    WideRig rig(10, 48000.0f);
    rig.Limits(500.0f);
    rig.settings.enhancer_enabled = 1;
    for (int b = 1; b <= 10; ++b) rig.settings.clip_position[b] = 1.2f;
    const int n = rig.N();
    const std::vector<float> l = Noise(4 * n, 8000.0, 31), r = Noise(4 * n, 8000.0, 32);
    auto& st = rig.block->wide;
    rig.Load(l, r, 0);
    rig.Run(false);
    const double oneCall = rig.block->stereoSums[0].load();
    ASSERT_GT(oneCall, 0.0);
    ASSERT_GT(st.peak2[5][0].load(), 0.0f);
    // A tracker value above anything a call gives survives without a request and goes with one.
    st.peak2[5][0].store(50.0f);
    st.peak2[6][0].store(50.0f);
    st.peakReset[6][0].store(1);
    rig.block->stereoSums[0].store(1e12);
    rig.block->stereoRestart.store(1);
    rig.Load(l, r, size_t(rig.Hop()));
    rig.Run(false);
    EXPECT_EQ(st.peak2[5][0].load(), 50.0f);
    EXPECT_LT(st.peak2[6][0].load(), 50.0f);
    EXPECT_EQ(st.peakReset[6][0].load(), 0);
    EXPECT_EQ(rig.block->stereoRestart.load(), 0);
    EXPECT_LT(rig.block->stereoSums[0].load(), 10.0 * oneCall);
    EXPECT_GT(rig.block->stereoSums[0].load(), 0.0);
    // A write bracket left open: the block keeps the limits it had.
    rig.settings.BeginWrite();
    Multiband2WideSettings::Store(rig.settings.max_volume[3], 9000.0f);
    rig.Run(false);
    EXPECT_EQ(st.limits[2], 500.0f);
    rig.settings.EndWrite();
    rig.Run(false);
    EXPECT_EQ(st.limits[2], 9000.0f);
}

}  // namespace
