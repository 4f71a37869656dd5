// The seven-band band limiter of the eight-band Multiband2 block: the bands add up flat at every
// order and rate, a tone settles at the limiter's curve, silence stays silence, overlapping
// frames carry one gain trajectory (no flutter at the frame rate) and the band signals carry no
// frame rate where the split allows it, the gate removes a low floor and passes a loud tone, the
// layout edges, and its settings and display hand-offs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband2.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"
#include "tests/support/same_bits.h"

namespace {

using Gate = Multiband2<8, false, true, true, false, true>;
constexpr int kRow = 4224;
constexpr double kPi = 3.14159265358979323846;

struct GateRig {
    Multiband2Settings settings;
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    std::unique_ptr<Gate> gate;
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext ctx;
    void* work = nullptr;
    std::vector<float> frame = std::vector<float>(2 * kRow + 16, 0.0f);
    std::vector<float> pair = std::vector<float>(2 * 4096, 0.0f);

    GateRig(int order, float rate, int overlap, bool flat) {
        init_fft_specs();
        work = alloc_fft_work_buffer();
        ctx.chainWindows = windows;
        ctx.scratchPool = pool.get();
        ctx.frameSize = 1 << order;
        ctx.overlap = overlap;
        ctx.tail = overlap;
        ctx.fftOrder = order;
        ctx.sampleRate = rate;
        ctx.SetFrame(false);
        settings.flat_response = flat ? 1 : 0;
        Limits(1e9f);
        gate.reset(new Gate(&settings));
    }
    ~GateRig() {
        gate.reset();
        free_chain_windows(windows);
        free_fft_work_buffer(work);
        release_fft_specs();
    }
    void Limits(float t) {
        for (int b = 1; b < 8; ++b) settings.max_volume[b] = t;
    }
    int N() const { return ctx.frameSize; }
    int Hop() const { return ctx.frameSize - ctx.overlap; }
    float* Ch(int c) { return frame.data() + size_t(c) * kRow; }
    void Run(bool subtract) { gate->Process8(work, pair.data(), &ctx, frame.data(), subtract); }
    // The signal through overlapping frames as the chain hands them (frame window before, the
    // analysis window and overlap-add after); both channels carry x. With bands, also the
    // overlap-added band signals of the first channel, from the part of each frame's signal that
    // no later frame adds to.
    std::vector<float> Stream(const std::vector<float>& x, bool subtract,
                              std::vector<std::vector<float>>* bands = nullptr) {
        std::vector<float> y(x.size(), 0.0f);
        const int n = N(), hop = Hop();
        if (bands) bands->assign(7, std::vector<float>(x.size(), 0.0f));
        for (size_t o = 0; o + size_t(n) <= x.size(); o += size_t(hop)) {
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < n; ++k) Ch(c)[k] = windows->window[k] * x[o + k];
            Run(subtract);
            for (int k = 0; k < n; ++k) y[o + k] += windows->analysis[k] * Ch(0)[k];
            if (bands)
                for (int l = 0; l < 7; ++l)
                    for (int k = 0; k < hop; ++k) (*bands)[l][o + k] = gate->gate.continuous[l][2 * k];
        }
        return y;
    }
};

std::vector<float> Sine(int n, double amplitude, double hz, double rate) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = float(amplitude * std::sin(2.0 * kPi * hz * i / rate));
    return x;
}

double Rms(const std::vector<float>& x, int from, int to) {
    double e = 0.0;
    for (int i = from; i < to; ++i) e += double(x[i]) * x[i];
    return std::sqrt(e / std::max(to - from, 1));
}

double Peak(const std::vector<float>& x, int from, int to) {
    double p = 0.0;
    for (int i = from; i < to; ++i) p = std::max(p, double(std::fabs(x[i])));
    return p;
}

// With every limit far above the signal the bands add up to the (windowed) frame: subtract = 0
// gives the frame back, subtract = 1 leaves nothing, for both window shapes, the single-bin and
// the four-wide band products, orders 8 to 12 and rates of 44.1 to 192 kHz (where edges of
// neighbouring bands meet in one bin). With "Limit <--> Compress" at 0 a level far below its
// limit never enters the attack step, so every band gain stays exactly 1 and only the split and
// the synthesis are measured. (At the default 1 the attack step runs on every sample and pulls
// the gain towards 1 + the reciprocal estimate's error at w T, up to 1.5 x 2^-12 and different
// on every processor.)
TEST(Multiband2Gate, BandsAddUpFlatAtEveryOrderAndRate) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-10000.0f, 10000.0f);
    const bool wideBefore = sse2_enabled.load();
    for (int flat = 0; flat < 2; ++flat)
        for (int order = 8; order <= 12; ++order) {
            GateRig rig(order, 48000.0f, (1 << order) / 2, flat != 0);
            rig.settings.limit_offset = 0.0f;
            const int n = rig.N();
            std::vector<float> in(size_t(2 * kRow), 0.0f);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < n; ++k) in[size_t(c) * kRow + k] = rig.windows->window[k] * u(rng);
            double energy = 0.0;
            for (float v : in) energy += double(v) * v;
            for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
                for (int wide = 0; wide < 2; ++wide) {
                    sse2_enabled.store(wide != 0);
                    rig.ctx.sampleRate = rate;  // a new layout
                    for (int subtract = 0; subtract < 2; ++subtract) {
                        std::copy(in.begin(), in.end(), rig.frame.begin());
                        rig.Run(subtract != 0);
                        double worst = 0.0, rest = 0.0;
                        for (int c = 0; c < 2; ++c)
                            for (int k = 0; k < n; ++k) {
                                const double y = rig.Ch(c)[k], x = in[size_t(c) * kRow + k];
                                worst = std::max(worst, std::fabs(y - x));
                                rest += y * y;
                            }
                        // A forward transform and one inverse per band in float, N <= 2^12:
                        // rms error about eps sqrt(2 log2 N) = 3e-7 of the signal (-130 dB), the
                        // worst sample at most about 2 eps log2 N = 1.5e-6 of the peak of 10^4.
                        if (subtract)
                            EXPECT_LT(10.0 * std::log10(rest / energy), -110.0)
                                << "flat " << flat << " order " << order << " rate " << rate << " wide " << wide;
                        else
                            EXPECT_LT(worst, 1e-5 * 10000.0)
                                << "flat " << flat << " order " << order << " rate " << rate << " wide " << wide;
                    }
                }
        }
    sse2_enabled.store(wideBefore);
}

// The middle of the flat top of the lowest band (2 .. 7) that is at least 12 bins wide at N
// points and the given rate: a tone there stays inside that one band. Band l (2 .. 6) is flat
// within 10 % of 44100 / 2^(8 - l), band 7 from 19845 Hz up to half the rate.
double FlatTopTone(int N, double rate) {
    const double bin = rate / N;
    for (int l = 2; l <= 6; ++l) {
        const double centre = 44100.0 / double(1 << (8 - l));
        if (0.2 * centre / bin >= 12.0) return std::round(centre / bin) * bin;
    }
    return std::round(0.5 * (19845.0 + 0.5 * rate) / bin) * bin;
}

// A steady tone of peak X inside one band settles at X T / (X + c T), and silence stays silence
// in both modes, for both window shapes, orders 8 to 12 and rates of 44.1 to 192 kHz.
TEST(Multiband2Gate, ToneSettlesOnTheLimiterCurveAndSilenceStaysSilent) {
    struct Case {
        float T, c, X;
    };
    const Case cases[] = {{1000.0f, 1.0f, 10000.0f}, {2000.0f, 0.5f, 4000.0f}};
    for (int flat = 0; flat < 2; ++flat)
        for (int order = 8; order <= 12; ++order)
            for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
                const int N = 1 << order;
                const double hz = FlatTopTone(N, rate);
                const int n = std::max(16 * N, 32768);
                for (const Case& k : cases) {
                    GateRig rig(order, rate, N / 2, flat != 0);
                    rig.Limits(k.T);
                    rig.settings.limit_offset = k.c;
                    const std::vector<float> y = rig.Stream(Sine(n, k.X, hz, rate), false);
                    const double want = double(k.X) * k.T / (k.X + k.c * k.T);
                    const double got = Peak(y, n / 2, n - N);
                    EXPECT_NEAR(20.0 * std::log10(got / want), 0.0, 0.5)
                        << "flat " << flat << " order " << order << " rate " << rate << " tone " << hz << " T " << k.T;
                }
                for (int subtract = 0; subtract < 2; ++subtract) {
                    GateRig rig(order, rate, N / 2, flat != 0);
                    rig.Limits(100.0f);
                    const std::vector<float> y = rig.Stream(std::vector<float>(size_t(4 * N), 0.0f), subtract != 0);
                    EXPECT_EQ(Peak(y, 0, 4 * N), 0.0) << "flat " << flat << " order " << order << " rate " << rate;
                    for (int l = 0; l < 7; ++l) EXPECT_EQ(rig.gate->gate.gain[l][0], 1.0f) << "no attack on silence";
                }
            }
}

// Amplitude of the component at hz in y[from, to), with a Hann weighting.
double ToneAmplitude(const std::vector<float>& y, int from, int to, double hz, double rate) {
    const int L = to - from;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < L; ++i) {
        const double v = (0.5 - 0.5 * std::cos(2.0 * kPi * i / L)) * y[size_t(from + i)];
        const double ph = 2.0 * kPi * hz * i / rate;
        re += v * std::cos(ph);
        im += v * std::sin(ph);
    }
    return std::hypot(re, im) / (0.25 * L);
}

// Amplitude of the strongest component at f +- j fr (j = 1 .. 3, inside the band) in y[from, to).
double SidebandAmplitude(const std::vector<float>& y, int from, int to, double f, double fr, double rate) {
    double worst = 0.0;
    for (int j = 1; j <= 3; ++j)
        for (int sign : {-1, 1}) {
            const double hz = f + sign * j * fr;
            if (hz > 0.0 && hz < 0.5 * rate) worst = std::max(worst, ToneAmplitude(y, from, to, hz, rate));
        }
    return worst;
}

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

// Level in dB of the strongest component at f +- j fr against the component at f.
double SidebandDb(const std::vector<float>& y, int from, int to, double f, double fr, double rate) {
    return Db(SidebandAmplitude(y, from, to, f, fr, rate) / ToneAmplitude(y, from, to, f, rate));
}

// The crossover between bands j and j + 1 (j = 1 .. 6): from 1.1 x 44100 / 2^(8 - j) Hz, where
// band j starts to fall, to 0.9 x 44100 / 2^(7 - j) Hz, where band j + 1 is flat.
double CrossoverLowHz(int j) { return 1.1 * 44100.0 / double(1 << (8 - j)); }
double CrossoverHighHz(int j) { return 0.9 * 44100.0 / double(1 << (7 - j)); }

// The lowest crossover at least minBins bins wide at N points and the given rate (0: none).
int CrossoverOfWidth(int N, double rate, double minBins) {
    for (int j = 1; j <= 6; ++j)
        if ((CrossoverHighHz(j) - CrossoverLowHz(j)) * N / rate >= minBins) return j;
    return 0;
}

// The band split alone (every limit far above the signal), fed as 50 % and 75 % overlapping
// frames: the overlap-added band signals are the signal's bands without the frame rate in them
// where the band windows are flat across the frame window's main lobe. A tone in the middle of a
// flat top comes out of its band at its full level, and no band carries sidebands at the frame
// rate above -70 dB of the tone (both window shapes, orders 8 to 12, 44.1 and 192 kHz). A tone
// inside a crossover is shared by the two bands, each share the tone times its band's window
// there; each share carries sidebands in proportion to the windows' slope per bin, and at 75 %
// overlap they stay below -60 dB once the crossover is 20 bins wide. (At 50 % overlap the frame
// window is a raised cosine and the overlap-add weight is not constant across the frame, so a
// sloped band window leaks the frame rate into its band: for a crossover 20 bins wide at about
// -40 dB, with the flat response at about -29 dB, and about 6 dB less per doubling of the width
// beyond 40 bins; only the sum of the bands is free of it.)
TEST(Multiband2Gate, BandSignalsAloneCarryNoFrameRate) {
    const double across[] = {0.2, 0.5, 0.8};  // crossover tones, from low in it to high in it
    int next = 0;
    for (int flat = 0; flat < 2; ++flat)
        for (int order = 8; order <= 12; ++order)
            for (float rate : {44100.0f, 192000.0f})
                for (int quarter : {2, 3}) {
                    const int N = 1 << order, hop = N - N * quarter / 4;
                    const double fr = double(rate) / hop;
                    const int n = std::max(12 * N, 16384), from = 2 * N, to = n - 2 * N;
                    const double X = 10000.0;
                    const auto where = [&](double hz) {
                        return testing::Message() << "flat " << flat << " order " << order << " rate " << rate
                                                  << " tone " << hz << " overlap " << quarter << "/4";
                    };
                    {
                        const double hz = FlatTopTone(N, rate);
                        GateRig rig(order, rate, N * quarter / 4, flat != 0);
                        std::vector<std::vector<float>> bands;
                        rig.Stream(Sine(n, X, hz, rate), false, &bands);
                        double loudest = 0.0;
                        for (int l = 0; l < 7; ++l) {
                            loudest = std::max(loudest, ToneAmplitude(bands[l], from, to, hz, rate));
                            EXPECT_LT(Db(SidebandAmplitude(bands[l], from, to, hz, fr, rate) / X), -70.0)
                                << where(hz) << " band " << l + 1;
                        }
                        EXPECT_NEAR(Db(loudest / X), 0.0, 0.05) << where(hz);
                    }
                    const int j = quarter == 3 ? CrossoverOfWidth(N, rate, 20.0) : 0;
                    if (!j) continue;
                    const double lo = CrossoverLowHz(j), hi = CrossoverHighHz(j);
                    const double hz = lo + across[next++ % 3] * (hi - lo);
                    GateRig rig(order, rate, N * quarter / 4, flat != 0);
                    std::vector<std::vector<float>> bands;
                    rig.Stream(Sine(n, X, hz, rate), false, &bands);
                    // Each band's share is the tone times the band's window there (read between
                    // the two bins around the tone).
                    const double bin = hz * N / rate;
                    const int below = int(bin);
                    for (int l : {j - 1, j}) {
                        const float* w = rig.gate->gate.windows[l];
                        const double share = w[below] + (bin - below) * (w[below + 1] - w[below]);
                        EXPECT_NEAR(ToneAmplitude(bands[l], from, to, hz, rate) / X, share, 0.005)
                            << where(hz) << " band " << l + 1;
                        EXPECT_LT(Db(SidebandAmplitude(bands[l], from, to, hz, fr, rate) / X), -60.0)
                            << where(hz) << " band " << l + 1;
                    }
                }
}

// A sine far above its limits (36 dB), fed as 50 % and 75 % overlapping frames: the gains carry
// through the snapshot at the next frame's start, so the output carries no sidebands at the frame
// rate above -40 dB: a tone inside a band for both window shapes, orders 8 to 12 and 44.1 to 192
// kHz, a tone at 3 kHz, near the top of band 4's flat part, at 2^10 points and 48 kHz, and tones
// across a crossover between two bands. The bands of a crossover tone limit by different amounts,
// so their shares no longer add up to a sum free of the frame rate: what the split leaks into
// each band (above) reaches the output, raised by the depth of the limiting. That stays below
// -40 dB where the crossover is wide enough in bins: at 75 % overlap 20 bins, at 50 % overlap 40
// bins with the flat response and 320 without it (measured: at 75 % overlap -34 dB at 5 bins; at
// 50 % overlap -38 dB at 21 bins with the flat response, -39 dB at 90 bins without; at 256
// points and 48 kHz the crossover between bands 2 and 3 is 2.6 bins wide and a tone at 1 kHz
// leaks at -21 dB).
TEST(Multiband2Gate, OverlappingFramesShowNoFrameRateModulation) {
    struct Case {
        int flat, order;
        float rate;
        double hz;
        int quarter;
    };
    std::vector<Case> cases;
    for (int quarter : {2, 3}) {
        cases.push_back({1, 10, 48000.0f, 3000.0, quarter});
        for (int flat = 0; flat < 2; ++flat)
            for (int order = 8; order <= 12; ++order)
                for (float rate : {44100.0f, 48000.0f, 192000.0f})
                    cases.push_back({flat, order, rate, FlatTopTone(1 << order, rate), quarter});
    }
    // Crossover tones, from low in the crossover to high in it.
    const double across[] = {0.2, 0.5, 0.8};
    int next = 0;
    for (int quarter : {2, 3})
        for (int flat = 0; flat < 2; ++flat)
            for (int order = 8; order <= 12; ++order)
                for (float rate : {44100.0f, 48000.0f, 192000.0f}) {
                    const double minBins = quarter == 3 ? 20.0 : flat ? 40.0 : 320.0;
                    const int j = CrossoverOfWidth(1 << order, rate, minBins);
                    if (!j) continue;
                    const double lo = CrossoverLowHz(j), hi = CrossoverHighHz(j);
                    cases.push_back({flat, order, rate, lo + across[next++ % 3] * (hi - lo), quarter});
                }
    for (const Case& k : cases) {
        const int N = 1 << k.order, hop = N - N * k.quarter / 4;
        GateRig rig(k.order, k.rate, N * k.quarter / 4, k.flat != 0);
        rig.Limits(200.0f);
        const int n = std::max(24 * N, 32768);
        const std::vector<float> y = rig.Stream(Sine(n, 12000.0, k.hz, k.rate), false);
        EXPECT_LT(SidebandDb(y, n / 2, n - 2 * N, k.hz, double(k.rate) / hop, k.rate), -40.0)
            << "flat " << k.flat << " order " << k.order << " rate " << k.rate << " tone " << k.hz << " overlap "
            << k.quarter << "/4";
    }
}

// The gate: a pink floor 30 dB below the limits is lowered by at least 25 dB, a tone 20 dB
// above them passes, less only the part its band's limiter keeps (X T / (X + c T)); with the
// Difference switch (subtract = 0) the removed part is the output, so the two outputs add up to
// the input.
TEST(Multiband2Gate, GateRemovesTheFloorAndPassesLoudProgramme) {
    const int N = 2048, n = 40 * N;
    std::mt19937 rng(3);
    std::normal_distribution<double> white(0.0, 1.0);
    std::vector<float> pink(static_cast<size_t>(n));
    double b0 = 0, b1 = 0, b2 = 0;
    for (int i = 0; i < n; ++i) {  // a three-pole pink filter
        const double w = white(rng);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        pink[i] = float(100.0 * (b0 + b1 + b2 + w * 0.1848));
    }
    const double floorPeak = Peak(pink, 0, n);
    const float T = float(floorPeak * std::pow(10.0, 30.0 / 20.0));
    std::vector<float> removed, kept;
    for (int subtract = 0; subtract < 2; ++subtract) {
        GateRig rig(11, 48000.0f, N / 2, true);
        rig.Limits(T);
        (subtract ? kept : removed) = rig.Stream(pink, subtract != 0);
        // The gate figures (the displays show 1 - figure as the share that passes): every band
        // removes the floor nearly whole.
        for (int b = 0; b < 7; ++b)
            for (int ch = 0; ch < 2; ++ch) EXPECT_GT(rig.gate->gateFigures[b][ch].load(), 0.95f) << b << " " << ch;
    }
    const int from = n / 4, to = n - 2 * N;
    EXPECT_LT(20.0 * std::log10(Rms(kept, from, to) / Rms(pink, from, to)), -25.0);
    double worst = 0.0;
    for (int i = from; i < to; ++i) worst = std::max(worst, std::fabs(double(kept[i]) + removed[i] - pink[i]));
    // Both runs split and limit the same frames: the two outputs differ from the input only by
    // the rounding of the subtraction and the overlap-add, a few eps of the floor's peak.
    EXPECT_LT(worst, 1e-5 * floorPeak) << "the Difference output is what the gate removed";

    // The tone on the flat top of band 4: that band alone carries it and keeps X T / (X + c T)
    // of it (within the 0.5 dB of the settling test above), the gate passes the rest.
    GateRig rig(11, 48000.0f, N / 2, true);
    rig.Limits(1000.0f);
    const double X = 10000.0, c = rig.settings.limit_offset;
    const std::vector<float> tone = Sine(n, X, FlatTopTone(N, 48000.0), 48000.0);
    const std::vector<float> y = rig.Stream(tone, true);
    const double passed = 20.0 * std::log10(1.0 - 1000.0 / (X + c * 1000.0));  // -0.83 dB
    // A kept part 0.5 dB off the curve (1/11 of the tone) moves the rest by 0.05 dB.
    EXPECT_NEAR(20.0 * std::log10(Rms(y, from, to) / Rms(tone, from, to)), passed, 0.05);
    // Band 4's figures fall near T / (X + T) and the gate opens there; the bands without
    // programme stay closed.
    for (int ch = 0; ch < 2; ++ch)
        for (int b = 0; b < 7; ++b) {
            if (b == 3) {
                EXPECT_LT(rig.gate->gateFigures[b][ch].load(), 0.25f) << b << " " << ch;
            } else {
                EXPECT_GT(rig.gate->gateFigures[b][ch].load(), 0.95f) << b << " " << ch;
            }
        }
}

// Band edges: N = 2048 at 48 kHz puts band 7's rise at bin 517 and its flat top from 846 to
// the end; a rate of 0 clears the edges (the gate then passes the frame); a change of a band
// label alone builds the same windows again.
TEST(Multiband2Gate, LayoutEdgesAndAZeroRate) {
    GateRig rig(11, 48000.0f, 1024, true);
    rig.Run(true);
    const int32_t* e = rig.gate->gate.edges[6];
    EXPECT_EQ(e[0], 517);
    EXPECT_EQ(e[1], 846);
    EXPECT_EQ(e[2], 1025);
    EXPECT_EQ(e[3], 1025);
    for (int l = 0; l < 7; ++l)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rig.gate->gate.aligned[l][k] % 8, 0);
    // No window weights a bin above N/2, and the four-wide products stay inside the padded rows.
    for (float rate : {44100.0f, 192000.0f})
        for (int order : {8, 12}) {
            GateRig r(order, rate, (1 << order) / 2, true);
            r.Run(true);
            const auto& st = r.gate->gate;
            const int half = (1 << order) / 2;
            for (int l = 0; l < 7; ++l) {
                EXPECT_LE(st.edges[l][3], half + 1);
                EXPECT_LE(st.aligned[l][3] + 3, int(std::size(st.windows[l])));
                for (int i = half + 1; i < int(std::size(st.windows[l])); ++i)
                    ASSERT_EQ(st.windows[l][i], 0.0f) << "band " << l + 1 << " bin " << i;
            }
        }
    std::vector<float> before(std::begin(rig.gate->gate.windows[3]), std::end(rig.gate->gate.windows[3]));
    rig.settings.band_label_hz[4] = 1500.0f;
    rig.gate->gate.windows[3][100] = -1.0f;  // marked: only a new layout writes it again
    rig.Run(true);
    EXPECT_EQ(std::vector<float>(std::begin(rig.gate->gate.windows[3]), std::end(rig.gate->gate.windows[3])), before);

    GateRig zero(9, 0.0f, 256, true);
    for (int k = 0; k < 512; ++k) zero.Ch(0)[k] = zero.Ch(1)[k] = float(k % 37);
    const std::vector<float> in = zero.frame;
    zero.Run(true);
    for (int l = 0; l < 7; ++l)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(zero.gate->gate.edges[l][k], 0);
    for (int k = 0; k < 512; ++k) ASSERT_EQ(zero.Ch(0)[k], in[k]) << k;
}

// A lowpass whose ramp would start below bin 0 starts there with its partial gain: at 4,096
// points and 48 kHz the ramp is 18.4 bins wide, so a cut-off 5 bins up starts it 13 bins below
// DC, and a constant frame comes out scaled by the ramp's gain at bin 0.
TEST(Multiband2Gate, LowpassRampStartingBelowTheFirstBin) {
    GateRig rig(12, 48000.0f, 2048, true);
    rig.settings.lowpass_enabled = 1;
    rig.settings.lowpass_hz = 5.0f * 48000.0f / 4096.0f;
    const float f = 4096.0f / 48000.0f * rig.settings.lowpass_hz;
    const float w = 44100.0f / 48000.0f * 20.0f;
    const int s = int(f - w), e = int(f);
    ASSERT_LT(s, 0);
    const double gain0 = 1.0 - double(-s) / (double(e - s) + 0.00001);
    for (int c = 0; c < 2; ++c) std::fill(rig.Ch(c), rig.Ch(c) + 4096, 1000.0f);
    rig.Run(false);
    EXPECT_NEAR(rig.Ch(0)[2048], 1000.0 * gain0, 0.5);
    EXPECT_NEAR(rig.Ch(1)[100], 1000.0 * gain0, 0.5);
}

// Without the flat response only a band that clipped is band-limited again, over its bins a ..
// t - 1 and a taper of m bins on either side; at 256 points a band whose clips use up the taper
// (m = 0) keeps exactly its own bins.
TEST(Multiband2Gate, ClippedBandAloneIsBandLimitedAgainWithoutATaperAtZeroWidth) {
    GateRig rig(8, 48000.0f, 128, false);
    rig.Limits(100.0f);
    for (int b = 1; b < 8; ++b) rig.settings.clip_position[b] = b == 5 ? 1.5f : 20.0f;
    rig.settings.downspeed[5] = 0.0f;  // band 5 does not limit: its clip catches the tone
    rig.Stream(Sine(8 * 256, 8000.0, 5512.5, 48000.0), false);
    const auto& st = rig.gate->gate;
    for (int l = 0; l < 7; ++l) EXPECT_EQ(st.clips[l] > 0, l == 4) << "band " << l + 1;
    ASSERT_GE(st.clips[4], 3) << "the clips use up the taper of 3";
    const int a = st.edges[4][0], t = st.edges[4][3];
    ASSERT_EQ(a, 16);
    ASSERT_EQ(t, 52);
    for (int c = 0; c < 2; ++c) {
        double inside = 0.0;
        for (int i = 0; i <= 128; ++i) {
            const float re = st.accumulators[c][2 * i], im = st.accumulators[c][2 * i + 1];
            if (i >= a && i < t)
                inside += std::fabs(re) + std::fabs(im);
            else
                ASSERT_TRUE(re == 0.0f && im == 0.0f) << "channel " << c << " bin " << i;
        }
        EXPECT_GT(inside, 0.0);
    }
}

// The settings are taken as one consistent copy: while a write is open the block keeps the
// copy it had; the next call after the write takes the new record.
TEST(Multiband2Gate, OpenSettingsWriteKeepsTheLastCopy) {
    GateRig rig(9, 48000.0f, 256, true);
    const std::vector<float> tone = Sine(512, 5000.0, 3000.0, 48000.0);
    const auto run = [&] {
        for (int c = 0; c < 2; ++c) std::copy(tone.begin(), tone.end(), rig.Ch(c));
        rig.Run(false);
        return Peak(std::vector<float>(rig.Ch(0), rig.Ch(0) + 512), 0, 512);
    };
    EXPECT_NEAR(run(), 5000.0, 5.0);
    rig.settings.BeginWrite();
    for (int b = 1; b < 8; ++b) Multiband2Settings::Store(rig.settings.max_volume[b], 10.0f);
    EXPECT_NEAR(run(), 5000.0, 5.0) << "a half-written record is not taken";
    rig.settings.EndWrite();
    EXPECT_LT(run(), 1000.0) << "the finished write is";
}

// Clip overshoots go to both peak trackers; a display's reset request clears the second one
// once and is taken (the byte cleared); the gain histogram counts one snapshot per call.
TEST(Multiband2Gate, PeakTrackersResetRequestAndHistogram) {
    GateRig rig(10, 48000.0f, 512, true);
    rig.Limits(100.0f);
    rig.settings.downspeed[5] = 0.0f;  // band 5 does not limit: its clip catches the tone
    const std::vector<float> y = rig.Stream(Sine(4 * 1024, 8000.0, 4000.0, 48000.0), false);
    auto& st = rig.gate->gate;
    EXPECT_GT(st.peak1[4][0].load(), 0.0f);
    EXPECT_GT(st.peak2[4][0].load(), 0.0f);
    EXPECT_EQ(st.peakReset[4][0].load(), 0) << "the reset's request was taken";
    const int calls = st.snapshots.load();
    EXPECT_GT(calls, 0);
    uint64_t counted = 0;
    for (const auto& bin : st.histogram[8]) counted += bin.load();
    EXPECT_EQ(counted, uint64_t(calls));
    const float p1 = st.peak1[4][0].load();
    st.peakReset[4][0].store(1);
    for (int c = 0; c < 2; ++c) std::fill(rig.Ch(c), rig.Ch(c) + 1024, 0.0f);
    rig.Run(false);
    EXPECT_EQ(st.peakReset[4][0].load(), 0);
    EXPECT_EQ(st.peak2[4][0].load(), 0.0f);
    EXPECT_EQ(st.peak1[4][0].load(), p1);
}

// The band limiters run two bands at a time in the lanes of one register: every band's output
// row, gains, ramps, peak trackers and clip count are, to the bit, what the one-band loop below
// gives from the same band rows and state, frame after frame, for bands that differ in limit,
// speeds and clip level (some clipping, some not, the last band beside a copy of itself), at half
// and three-quarter overlap, with the limit offset at work, at the low-latency frames (256 points,
// a hop of 128) and the longest (4,096 points); frames of loud and quiet noise, silence, noise at
// a denormal level and last one with a NaN sample. A lane that took a neighbour's setting or
// state, or a clip that leaked into a band without one, fails it.
TEST(Multiband2Gate, EveryBandLimiterIsTheOneBandLoopBitForBit) {
    struct Case {
        int order, overlap;
    };
    for (const Case k : {Case{10, 512}, Case{9, 384}, Case{8, 128}, Case{12, 2048}}) {
        SCOPED_TRACE(testing::Message() << "order " << k.order << " overlap " << k.overlap);
        GateRig rig(k.order, 48000.0f, k.overlap, false);
        Multiband2Settings& s = rig.settings;
        s.limit_offset = 0.3f;
        s.clip_enabled = 1;
        for (int b = 1; b < 8; ++b) {
            s.max_volume[b] = 40.0f * float(b) + 30.0f;
            s.downspeed[b] = 0.002f * float(b);
            s.upspeed[b] = 1e-5f * float(8 - b);
            s.clip_position[b] = b % 3 == 1 ? 25.0f : 1.1f + 0.1f * float(b);
        }
        const int N = rig.N(), H = rig.Hop();
        const int complete = std::min(k.overlap, H);
        std::mt19937 gen(7);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        auto& st = rig.gate->gate;
        constexpr int kFrames = 10;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Loud, loud, quiet, silent, denormal; the last frame carries a NaN.
            const float levels[5] = {2500.0f, 2500.0f, 60.0f, 0.0f, 1e-39f};
            const float level = levels[frame % 5];
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < N; ++i) rig.Ch(c)[i] = rig.windows->window[i] * level * noise(gen);
            if (frame == kFrames - 1) rig.Ch(1)[N / 3] = std::numeric_limits<float>::quiet_NaN();
            float g0[7][2], r0[7][2], of[7][2], p1[7][2], p2[7][2];
            for (int l = 0; l < 7; ++l)
                for (int c = 0; c < 2; ++c) {
                    g0[l][c] = st.gainStart[l][c];
                    r0[l][c] = st.rampStart[l][c];
                    of[l][c] = st.outputFactor[l][c];
                    p1[l][c] = st.peak1[l][c].load();
                    p2[l][c] = st.peakReset[l][c].load() ? 0.0f : st.peak2[l][c].load();
                }
            rig.Run(true);
            int clipped = 0;
            const float* window = rig.windows->window;
            const float* analysis = rig.windows->analysis;
            for (int l = 0; l < 7; ++l) {
                SCOPED_TRACE(testing::Message() << "frame " << frame << " band " << l);
                const float T = st.limits[l], a = s.downspeed[l + 1], u = s.upspeed[l + 1], p = s.clip_position[l + 1];
                const bool clip = p < 20.0f;
                int32_t clips = 0;
                for (int c = 0; c < 2; ++c) {
                    float g = g0[l][c], r = r0[l][c], q1 = p1[l][c], q2 = p2[l][c], gs = 0.0f, rs = 0.0f;
                    for (int i = 0; i < N; ++i) {
                        const bool whole = i < complete;
                        const float x = whole ? st.continuous[l][2 * i + c] : st.fresh[l][2 * i + c];
                        const float wT = (whole ? 1.0f : window[i]) * T;
                        const float L = (std::fabs(x) + s.limit_offset * wT) * g;
                        if (L > wT) {
                            r = 0.0f;
                            g = (a * wT * rcp_estimate(L) + (1.0f - a)) * g;
                        }
                        r = std::min(r + 4.0f * u, 1.0f);
                        g = (1.0f - r * u) * g + r * u;
                        float y = st.fresh[l][2 * i + c] * g * of[l][c];
                        const float h = T * p * (0.8f * window[i] + 0.2f);
                        if (clip && std::fabs(y) > h) {
                            const float v = analysis[i] * window[i] * (1.0f - h * rcp_estimate(std::fabs(y)));
                            q1 = std::max(q1, v);
                            q2 = std::max(q2, v);
                            ++clips;
                            y = std::copysign(h, y);
                        }
                        ASSERT_TRUE(testbits::Same(y, st.output[l][2 * i + c])) << "channel " << c << " at " << i;
                        if (i == H) {
                            gs = g;
                            rs = r;
                        }
                    }
                    if (H >= N) {
                        gs = g;
                        rs = r;
                    }
                    EXPECT_TRUE(testbits::Same(g, st.gain[l][c]));
                    EXPECT_TRUE(testbits::Same(r, st.ramp[l][c]));
                    EXPECT_TRUE(testbits::Same(gs, st.gainStart[l][c]));
                    EXPECT_TRUE(testbits::Same(rs, st.rampStart[l][c]));
                    EXPECT_TRUE(testbits::Same(gs, rig.gate->gateFigures[l][c].load()));
                    EXPECT_TRUE(testbits::Same(q1, st.peak1[l][c].load()));
                    EXPECT_TRUE(testbits::Same(q2, st.peak2[l][c].load()));
                }
                EXPECT_EQ(clips, st.clips[l]);
                if (!clip) {
                    EXPECT_EQ(clips, 0);
                }
                clipped += clips;
            }
            if (level > 1000.0f) {
                EXPECT_GT(clipped, 0) << "the loud frames clip";
            }
        }
    }
}

}  // namespace
