// The multiband stereo boost on frames cut the way the chain cuts them: identity with the record
// inactive, the band layout, the side followers' limits, and the reverb-protection copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/stereo/stereo_boost2.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "platform/cpu.h"
#include "platform/assert_log.h"
#include "platform/fft_table.h"
#include "support/frame_context.h"
#include "support/test_support.h"

namespace {

// Distance in floats from one channel's row to the next, so channel 1 starts at element 4224. A
// frame of 4096 samples leaves 128 floats free before the next row.
constexpr int kRow = 4224;
constexpr double kPi = 3.14159265358979323846;

// Owns what one boost call needs. The context holds plain pointers to the pool and the windows, so
// both must live as long as it is used. Run works in place: the frame in rows is replaced by its
// result, and a test must fill the rows again before the next call.
struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    ScratchRecord scratch;
    uint8_t protection = 0;
    // The wrapper is given the address of protection, not its value, so a test can switch it on
    // after construction. The member must stay declared before boost, which makes it outlive the
    // wrapper.
    std::unique_ptr<StereoBoostWrapper> boost{new StereoBoostWrapper(&protection)};
    std::vector<float> rows = std::vector<float>(2 * kRow + 64, 0.0f);
    std::vector<float> large = std::vector<float>(65536, 0.0f);

    Rig() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
    }
    // Members are destroyed after this body has run. Without the explicit reset the wrapper would
    // still exist when the windows and the FFT tables are released.
    ~Rig() {
        boost.reset();
        free_fft_work_buffer(scratch.fft_work);
        free_chain_windows(windows);
        release_fft_specs();
    }
    void Geometry(int n, int overlap, float rate) { testsupport::set_frame_geometry(context, n, overlap, rate); }
    int N() const { return context.frameSize; }
    // Samples from one frame's start to the next: 2048 with an overlap of 1536 gives 512, so four
    // frames cover a sample in the middle of a stream. An overlap equal to the frame size would
    // give 0, and Stream would not end.
    int Hop() const { return context.frameSize - context.overlap; }
    float* Row(int c) { return rows.data() + c * kRow; }
    void Run() { boost->Process(&scratch, large.data(), &context, rows.data()); }

    // Runs the stream (left, right) through the chain's framing: each frame is cut with the
    // frame window, processed, and overlap-added with the synthesis window.
    void Stream(const std::vector<float>& l, const std::vector<float>& r, std::vector<float>& outL,
                std::vector<float>& outR) {
        const int n = N(), hop = Hop();
        outL.assign(l.size() + n, 0.0f);
        outR.assign(r.size() + n, 0.0f);
        // Stops at the last whole frame. With 48000 samples, n = 2048 and hop = 512 the last start
        // is 45568, so samples from 46080 on get fewer than four frames and those from 47616 on
        // stay zero. An input shorter than one frame gives silence.
        for (size_t start = 0; start + n <= l.size(); start += hop) {
            for (int i = 0; i < n; ++i) {
                Row(0)[i] = windows->window[i] * l[start + i];
                Row(1)[i] = windows->window[i] * r[start + i];
            }
            Run();
            for (int i = 0; i < n; ++i) {
                // The second of the two windows: window shapes the frame before the call, analysis
                // weights it as it is added to the output. Swapping or dropping one changes the
                // gain of the overlap-add.
                outL[start + i] += windows->analysis[i] * Row(0)[i];
                outR[start + i] += windows->analysis[i] * Row(1)[i];
            }
        }
    }
};

std::vector<float> noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// The phase starts at 0 and comes from the index, not from a running sum, so no rounding error
// builds up. Two tones of one frequency are therefore in phase: mid 8000 and side 800 make a left
// of 8800 and a right of 7200.
std::vector<float> tone(size_t n, double f, double rate, double amplitude) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = float(amplitude * std::sin(2.0 * kPi * f * double(i) / rate));
    return v;
}

// RMS of (l - r) / 2 over [from, to).
double side_rms(const std::vector<float>& l, const std::vector<float>& r, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double s = 0.5 * (double(l[i]) - double(r[i]));
        e += s * s;
    }
    // The range must not be empty, since its length is the divisor. A steady side tone of
    // amplitude 800 gives about 566.
    return std::sqrt(e / double(to - from));
}

// ---- identity with the record inactive ----------------------------------------------------------

struct IdentityCase {
    float rate;
    int n;
};

class BoostIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(BoostIdentity, EveryFrameOfNoiseComesBack) {
    // The switch is global to the process, so the old value is kept and put back after the frames.
    // The checks in between use EXPECT, which does not leave the function, so a failed one still
    // reaches the restore.
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector split" : "plain split");
        const bool saved = sse2_enabled.load();
        sse2_enabled.store(vector);
        Rig rig;
        rig.Geometry(GetParam().n, GetParam().n * 3 / 4, GetParam().rate);
        rig.boost->bands->active = 0;
        // Four different frames go through one rig, so state wrongly carried from one frame into
        // the next would show as well. The seeds 11 to 14 and 97 to 100 keep the two channels
        // different.
        for (int frame = 0; frame < 4; ++frame) {
            const auto l = noise(size_t(rig.N()), 11 + frame), r = noise(size_t(rig.N()), 97 + frame);
            std::copy(l.begin(), l.end(), rig.Row(0));
            std::copy(r.begin(), r.end(), rig.Row(1));
            rig.Run();
            double worst = 0.0;
            for (int i = 0; i < rig.N(); ++i)
                worst = std::max({worst, std::fabs(double(rig.Row(0)[i]) - l[i]),
                                  std::fabs(double(rig.Row(1)[i]) - r[i])});
            EXPECT_LT(worst, 1e-5) << "frame " << frame;
        }
        sse2_enabled.store(saved);
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndOrders, BoostIdentity,
                         ::testing::Values(IdentityCase{32000.0f, 128}, IdentityCase{32000.0f, 256},
                                           IdentityCase{32000.0f, 2048}, IdentityCase{44100.0f, 128},
                                           IdentityCase{44100.0f, 256}, IdentityCase{44100.0f, 2048},
                                           IdentityCase{48000.0f, 128}, IdentityCase{48000.0f, 256},
                                           IdentityCase{48000.0f, 2048}, IdentityCase{48000.0f, 4096}));

// ---- band layout ----------------------------------------------------------------------------------

TEST(BoostLayout, EdgesAt44100And2048AndShapesSumToOne) {
    Rig rig;
    rig.Geometry(2048, 1536, 44100.0f);
    rig.Run();
    const auto& st = rig.boost->splitter->split;
    // The last two edges of a band are the first two of the next, so one band fades out just where
    // its neighbour fades in: 12 to 40 ends band 2 and starts band 3. The final 1025 is one past
    // the last bin, 2048 / 2 = 1024. Row 0 is a placeholder, as bands count from 1 here.
    const int expected[6][4] = {{0, 0, 0, 0},      {0, 0, 3, 10},       {3, 10, 12, 40},
                                {12, 40, 48, 160}, {48, 160, 192, 640}, {192, 640, 1025, 1025}};
    for (int j = 1; j <= 5; ++j)
        for (int e = 0; e < 4; ++e) EXPECT_EQ(st.layout[j][e], expected[j][e]) << "band " << j << " edge " << e;
    // The shapes count from 0 while the layout counts from 1. A sum of 1 at a bin means the five
    // bands share out its whole value, so adding them gives the spectrum back.
    for (int k = 0; k <= 1024; ++k) {
        double sum = 0.0;
        for (int j = 0; j < 5; ++j) sum += st.shapes[j][k];
        EXPECT_NEAR(sum, 1.0, 1e-6) << "bin " << k;
    }
    for (int j = 0; j < 5; ++j) {
        // Range ends are whole multiples of 8, so a range can reach past the last edge of its
        // band: 1025 becomes 1032. The shape row has to be long enough for that.
        EXPECT_EQ(st.ranges[j][0] % 8, 0);
        EXPECT_EQ(st.ranges[j][1] % 8, 0);
        // Nothing of a shape lies outside its range.
        for (int k = 0; k < st.ranges[j][0]; ++k) EXPECT_EQ(st.shapes[j][k], 0.0f);
        for (int k = st.ranges[j][1]; k < 2560; ++k) EXPECT_EQ(st.shapes[j][k], 0.0f);
    }
    EXPECT_EQ(st.ranges[4][1], 1032);  // the Nyquist end rounded up, inside the rows
}

TEST(BoostLayout, RebuiltOnlyOnARateOrLayoutChange) {
    Rig rig;
    rig.Geometry(2048, 1536, 44100.0f);
    rig.Run();
    // A reference, so the mark is written into the live table and later reads see a rebuild. 42
    // cannot be mistaken for a rebuilt value, as the shapes of a bin add up to 1.
    auto& st = rig.boost->splitter->split;
    // A mark in a shape row shows whether the layout was rebuilt.
    st.shapes[2][100] = 42.0f;
    rig.Run();
    EXPECT_EQ(st.shapes[2][100], 42.0f) << "same rate: no rebuild";
    rig.Geometry(2048, 1536, 48000.0f);
    rig.Run();
    EXPECT_NE(st.shapes[2][100], 42.0f) << "new rate: rebuilt";
    // The last edge follows the frame size and not the rate: still 2048 / 2 + 1 at 48000 Hz. A
    // frame of 1024 below moves it to 513.
    EXPECT_EQ(st.layout[5][2], 1025);
    st.shapes[2][100] = 42.0f;
    rig.Run();
    EXPECT_EQ(st.shapes[2][100], 42.0f) << "rebuilt once";
    rig.boost->bands->layoutValues[3] = 1.0f;
    rig.Run();
    EXPECT_NE(st.shapes[2][100], 42.0f) << "a layout value changed";
    // An order change invalidates the rate: rebuilt for the new size.
    rig.Geometry(1024, 768, 48000.0f);
    rig.Run();
    EXPECT_EQ(st.layout[5][2], 513);
}

TEST(BoostLayout, OrdersAboveTheRowsLeaveTheSignalAlone) {
    Rig rig;
    rig.Geometry(8192, 6144, 48000.0f);
    // The geometry was set for 8192 samples, and now just the sample count goes back. Two channels
    // of 8192 would run past the end of rows, which holds 8512 floats in total.
    rig.context.frameSize = 4096;  // what the rows of one channel can hold
    const auto l = noise(4096, 3);
    std::copy(l.begin(), l.end(), rig.Row(0));
    rig.Run();
    EXPECT_TRUE(std::equal(l.begin(), l.end(), rig.Row(0)));
}

// ---- side followers ---------------------------------------------------------------------------------

struct SideCase {
    const char* name;
    double midHz, sideHz;
    double midAmp, sideAmp;
    float maxIncrease;
    uint8_t notBelow;
    double lowest, highest;  // output side RMS over input side RMS
};

// The cases with X = 0 switch notBelow off, because that rule would put the original side back in
// place of the zeroed one. The last case asks for at least 3.3, more than the 3.03 a cap of 3
// could pass, so it fails if a negative X still limits.
const SideCase kSide[] = {
    {"mono input keeps a silent side", 1000.0, 1000.0, 8000.0, 0.0, 3.0f, 1, 0.0, 0.0},
    {"band 3 side 20 dB down raised, at most X", 950.0, 950.0, 8000.0, 800.0, 3.0f, 1, 1.2, 3.0},
    {"band 4 side 20 dB down raised, at most X", 3800.0, 3800.0, 8000.0, 800.0, 3.0f, 1, 1.2, 3.0},
    {"band 3 side 20 dB down, X = 1.5", 950.0, 950.0, 8000.0, 800.0, 1.5f, 1, 1.1, 1.5},
    {"loud side never below the original", 950.0, 950.0, 2000.0, 4000.0, 3.0f, 1, 0.9999, 3.0},
    {"X = 0: a 1 kHz side falls 40 dB", 1000.0, 1000.0, 0.0, 4000.0, 0.0f, 0, 0.0, 0.01},
    {"X = 0: band 1 keeps its side", 1000.0, 30.0, 8000.0, 4000.0, 0.0f, 0, 0.97, 1.03},
    {"negative X does not limit", 950.0, 950.0, 8000.0, 800.0, -1.0f, 1, 3.3, 1e9},
};

class BoostSide : public ::testing::TestWithParam<SideCase> {};

TEST_P(BoostSide, SideAgainstMid) {
    const SideCase& c = GetParam();
    Rig rig;
    const float rate = 48000.0f;
    rig.Geometry(2048, 1536, rate);
    BoostBandSettings& b = *rig.boost->bands;
    // The followers need a floor above zero to tell mid from side; the test with the floor at zero
    // shows the neutral result. Index 0 is not a band.
    for (int k = 1; k <= 5; ++k) b.floor[k] = 1000.0f;
    b.maxIncrease = c.maxIncrease;
    b.notBelowOriginal = c.notBelow;
    const size_t T = 48000;
    const auto mid = tone(T, c.midHz, rate, c.midAmp);
    const auto side = tone(T, c.sideHz, rate, c.sideAmp);
    std::vector<float> l(T), r(T), outL, outR;
    for (size_t i = 0; i < T; ++i) l[i] = mid[i] + side[i], r[i] = mid[i] - side[i];
    rig.Stream(l, r, outL, outR);
    // Steady state, away from the start and from the stream's incomplete end.
    const size_t from = T / 2, to = T - 4096;
    const double in = side_rms(l, r, from, to), out = side_rms(outL, outR, from, to);
    // A silent side would make the ratio a division by zero. Left and right are equal here to the
    // last bit, and the output has to keep them so, hence the exact comparison.
    if (c.sideAmp == 0.0) {
        EXPECT_EQ(out, 0.0);
        return;
    }
    const double ratio = out / in;
    EXPECT_GE(ratio, c.lowest) << "side " << in << " -> " << out;
    // One percent of slack for the windowing and the band split: a cap of 3.0 passes up to 3.03.
    EXPECT_LE(ratio, c.highest * 1.01) << "side " << in << " -> " << out;
    // The mid passes unchanged.
    double midIn = 0.0, midOut = 0.0;
    for (size_t i = from; i < to; ++i) {
        midIn += std::pow(0.5 * (l[i] + r[i]), 2.0);
        midOut += std::pow(0.5 * (outL[i] + outR[i]), 2.0);
    }
    // The case with a mid amplitude of 0 has no mid to compare, and the quotient would be 0 / 0.
    if (midIn > 0.0) {
        EXPECT_NEAR(std::sqrt(midOut / midIn), 1.0, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoostSide, ::testing::ValuesIn(kSide),
                         [](const ::testing::TestParamInfo<SideCase>& i) { return "case" + std::to_string(i.index); });

// With a floor of 0 a sounding sample exceeds the floor in both the mean and the side follower.
// Both gains then shrink by the same factor, 1 minus the attack, and their quotient, which scales
// the side, stays close to 1.
TEST(BoostSide, FloorZeroLeavesTheBoostNeutral) {
    Rig rig;
    rig.Geometry(2048, 1536, 48000.0f);
    const size_t T = 48000;
    const auto mid = tone(T, 950.0, 48000.0, 8000.0), side = tone(T, 950.0, 48000.0, 800.0);
    std::vector<float> l(T), r(T), outL, outR;
    for (size_t i = 0; i < T; ++i) l[i] = mid[i] + side[i], r[i] = mid[i] - side[i];
    rig.Stream(l, r, outL, outR);
    const double ratio = side_rms(outL, outR, T / 2, T - 4096) / side_rms(l, r, T / 2, T - 4096);
    EXPECT_NEAR(ratio, 1.0, 0.05);
}

// ---- the side followers, four bands side by side ---------------------------------------------------

// One band's follower over the frame, sample by sample: the form the four-lane one must give band
// for band. Returns the band's own sums of the mean level, the side and the output side.
struct BandSums {
    double level = 0.0, side = 0.0, out = 0.0;
};
BandSums follow_one_band(StereoBoostWrapper::Splitter& sp, const BoostBandSettings& b, int j, int n, int hop) {
    BandSums sums;
    // Keeps the level fed to both followers from vanishing when the strength is set to 0 or below.
    const float S = std::max(b.strength, 0.001f);
    const float X = b.maxIncrease, Y = b.multiply;
    const bool notBelow = b.notBelowOriginal != 0;
    const float F = b.floor[j], D = b.decay[j], C = b.attack[j];
    // The start state comes from the checkpoint, not from the state at the end of the previous
    // frame. Frames overlap, so the next one begins hop samples after this one and must resume
    // from what the followers held there; the samples in between are followed again.
    float peak = sp.gainShadowB[j][0];
    float gM = sp.gainShadowA[j][0], gS = sp.gainShadowA[j][1];
    float rM = sp.unitRowB[2 * j], rS = sp.unitRowB[2 * j + 1];
    float* B = sp.bandSignalA[j];
    const float* R = sp.bandSignalB[j];
    auto save = [&] {
        sp.gainShadowB[j][0] = peak;
        sp.gainShadowA[j][0] = gM;
        sp.gainShadowA[j][1] = gS;
        sp.unitRowB[2 * j] = rM;
        sp.unitRowB[2 * j + 1] = rS;
    };
    for (int d = 0; d < n; ++d) {
        // Saved before sample hop is processed, so the checkpoint covers samples 0 to hop - 1.
        // With hop = 0 it equals the start state.
        if (d == hop) save();
        const float aL = R[2 * d], aR = R[2 * d + 1];
        const float L = B[2 * d], Rs = B[2 * d + 1];
        const float a = 0.5f * (std::fabs(aL) + std::fabs(aR));
        const float s = 0.5f * (L - Rs);
        // The peak falls by the share D per sample and jumps up to a louder one. The 1e-7 keeps
        // the division below finite in silence. The argument order matters: with a NaN in a,
        // std::max returns its first argument, so the peak survives.
        peak = std::max(std::max((1.0f - D) * peak, 1e-7f), a);
        // Levels are measured against the recent peak, so the result does not depend on loudness.
        // At the peak, with S = 1, F = 1000 and gM = 1, m is 33768, and the gain is multiplied by
        // 1 - C + C x 0.03.
        const float z = 32768.0f / peak;
        const float m = (std::fabs(a * S * z) + F) * gM;
        if (F < m) {
            gM *= 1.0f - C + C * F / m;
            rM = 0.0f;
        }
        // A cut resets the ramp to 0, and it climbs back by 4D per sample up to 1. The gain
        // returns towards 1 by the share rM x D, so recovery starts slowly after a cut. A NaN in m
        // fails the comparison above and just counts as no cut.
        rM = std::min(rM + 4.0f * D, 1.0f);
        gM = rM * D + (1.0f - rM * D) * gM;
        // The side is scaled by the same z as the mean level, so a weaker side is cut less. A side
        // 20 dB down gives q = 4276.8 where m is 33768: F / q is 0.23 against 0.03.
        const float q = (std::fabs(0.5f * S * (aL - aR) * z) + F) * gS;
        if (F < q) {
            gS *= 1.0f - C + C * F / q;
            rS = 0.0f;
        }
        rS = std::min(rS + 4.0f * D, 1.0f);
        gS = rS * D + (1.0f - rS * D) * gS;
        // The side is raised by how much less it was cut than the mean level. The 1e-30 guards
        // against a mean gain of 0.
        float p = gS / std::max(gM, 1e-30f);
        if (X >= 0.0f) p = std::min(p, X);
        // The multiplier comes after the cap, so the largest gain is X x Y: 3 x 0.9 = 2.7.
        p = p * Y * s;
        // Must stay last, as it overrides both the cap and the multiplier: when the result is
        // smaller than the original side, the original is kept.
        if (notBelow && std::fabs(s) > std::fabs(p)) p = s;
        const float mid = 0.5f * (L + Rs);
        // Adding and subtracting the new side around the old mid leaves the mid as it was.
        B[2 * d] = mid + p;
        B[2 * d + 1] = mid - p;
        sums.level += a;
        sums.side += std::fabs(s);
        sums.out += std::fabs(p);
    }
    // With hop at or past the end the loop does not meet d == hop, so the checkpoint is taken here
    // and equals the final state.
    if (hop >= n) save();
    sp.gainMemoryB[j][0] = peak;
    sp.gainMemoryA[j][0] = gM;
    sp.gainMemoryA[j][1] = gS;
    sp.unitRowA[2 * j] = rM;
    sp.unitRowA[2 * j + 1] = rS;
    return sums;
}

struct FollowerCase {
    const char* name;
    int n, hop;
    float maxIncrease;
    uint8_t notBelow;
    bool withNaN;
};

const FollowerCase kFollowerCases[] = {
    {"low-latency frame", 128, 96, 3.0f, 1, false},
    {"main frame, unlimited", 2048, 1536, -1.0f, 1, false},
    {"odd length, hop on the odd sample", 127, 33, 1.5f, 0, false},
    {"hop at the end", 64, 64, 3.0f, 1, false},
    {"hop at the start", 64, 0, 0.0f, 0, false},
    {"one sample", 1, 1, 3.0f, 1, false},
    {"samples that are not numbers", 256, 200, 3.0f, 1, true},
};

class BoostFollowers : public ::testing::TestWithParam<FollowerCase> {};

// Bands 2 .. 5 run side by side in the block; each band's samples, checkpoint and state must be
// the one band's own loop bit for bit, with every band's settings its own and the state carried
// over frames. The statistics are sums of non-negative terms (4n of them a frame) added in
// another order: they differ by at most 4n units of the last place of their total, 2^-53 each.
TEST_P(BoostFollowers, FourBandsSideBySideAreEachBandAloneBitForBit) {
    const FollowerCase& c = GetParam();
    // SideFollowers is called directly on the splitters, not through Process, so no protection
    // flag is passed. Both sides of the comparison take their settings from the first wrapper.
    std::unique_ptr<StereoBoostWrapper> lanes{new StereoBoostWrapper(nullptr)};
    std::unique_ptr<StereoBoostWrapper> alone{new StereoBoostWrapper(nullptr)};
    BoostBandSettings& b = *lanes->bands;
    // The settings differ from band to band, so a lane that used its neighbour's would not match:
    // floors run from 400 to 1000, attacks from 0.03 to 0.06.
    for (int j = 2; j <= 5; ++j) {
        b.floor[j] = 200.0f * float(j);
        b.decay[j] = 5e-5f * float(j * j);
        b.attack[j] = 0.01f * float(j + 1);
    }
    b.maxIncrease = c.maxIncrease;
    b.notBelowOriginal = c.notBelow;
    b.strength = 1.3f;
    b.multiply = 0.9f;
    StereoBoostWrapper::Splitter& sl = *lanes->splitter;
    StereoBoostWrapper::Splitter& sa = *alone->splitter;
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> level(-9000.0f, 9000.0f), state(0.0f, 1.5f);
    for (int j = 2; j <= 5; ++j) {
        sl.gainShadowB[j][0] = 100.0f * state(gen);
        sl.gainShadowA[j][0] = state(gen);
        sl.gainShadowA[j][1] = state(gen);
        // The ramps are cut at 1, the range the followers themselves keep them in; the gains may
        // start above 1.
        sl.unitRowB[2 * j] = std::min(state(gen), 1.0f);
        sl.unitRowB[2 * j + 1] = std::min(state(gen), 1.0f);
        sa.gainShadowB[j][0] = sl.gainShadowB[j][0];
        sa.gainShadowA[j][0] = sl.gainShadowA[j][0];
        sa.gainShadowA[j][1] = sl.gainShadowA[j][1];
        sa.unitRowB[2 * j] = sl.unitRowB[2 * j];
        sa.unitRowB[2 * j + 1] = sl.unitRowB[2 * j + 1];
    }
    for (int frame = 0; frame < 3; ++frame) {
        for (int j = 2; j <= 5; ++j)
            for (int i = 0; i < 2 * c.n; ++i) {
                // Band j's side a fraction of its mid in one stretch, mono in another, loud in a third.
                const float x = level(gen) / float(j), y = level(gen) / float(j);
                sl.bandSignalA[j][i] = sa.bandSignalA[j][i] = i < c.n / 2 ? x : (i < c.n ? 0.5f * x : x * 3.0f);
                sl.bandSignalB[j][i] = sa.bandSignalB[j][i] = y;
            }
        if (c.withNaN) {
            // The signals are interleaved, so element 7 is the right channel of sample 3 and
            // element 10 the left of sample 5. The last one sits in the final sample of the frame.
            // Band 2 stays free of them, which would show a NaN leaking across lanes.
            sl.bandSignalA[3][7] = sa.bandSignalA[3][7] = std::nanf("");
            sl.bandSignalB[4][10] = sa.bandSignalB[4][10] = std::nanf("");
            sl.bandSignalB[5][2 * c.n - 1] = sa.bandSignalB[5][2 * c.n - 1] = -std::nanf("");
        }
        StereoBoostWrapper::FollowerSums sums;
        StereoBoostWrapper::SideFollowers(sl, b, c.n, c.hop, sums);
        BandSums expected;
        double bound = 0.0;
        for (int j = 2; j <= 5; ++j) {
            const BandSums one = follow_one_band(sa, b, j, c.n, c.hop);
            expected.level += one.level;
            expected.side += one.side;
            expected.out += one.out;
        }
        EXPECT_EQ(sums.counted, 4 * c.n);
        for (int j = 2; j <= 5; ++j) {
            // Bits are compared because a NaN is not equal to itself, and because == would accept
            // -0 for +0.
            for (int i = 0; i < 2 * c.n; ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(sl.bandSignalA[j][i]), std::bit_cast<uint32_t>(sa.bandSignalA[j][i]))
                    << "band " << j << " element " << i << " frame " << frame;
            // Five words of the checkpoint at the hop, then the same five at the end of the frame.
            const float* lanesState[] = {&sl.gainShadowB[j][0], &sl.gainShadowA[j][0], &sl.gainShadowA[j][1],
                                         &sl.unitRowB[2 * j], &sl.unitRowB[2 * j + 1], &sl.gainMemoryB[j][0],
                                         &sl.gainMemoryA[j][0], &sl.gainMemoryA[j][1], &sl.unitRowA[2 * j],
                                         &sl.unitRowA[2 * j + 1]};
            const float* aloneState[] = {&sa.gainShadowB[j][0], &sa.gainShadowA[j][0], &sa.gainShadowA[j][1],
                                         &sa.unitRowB[2 * j], &sa.unitRowB[2 * j + 1], &sa.gainMemoryB[j][0],
                                         &sa.gainMemoryA[j][0], &sa.gainMemoryA[j][1], &sa.unitRowA[2 * j],
                                         &sa.unitRowA[2 * j + 1]};
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ(std::bit_cast<uint32_t>(*lanesState[k]), std::bit_cast<uint32_t>(*aloneState[k]))
                    << "band " << j << " state word " << k;
        }
        // One NaN level makes the whole total NaN, so no tolerance applies; the bit comparisons
        // above have already checked the frame.
        if (c.withNaN) {
            EXPECT_TRUE(std::isnan(sums.level) && std::isnan(expected.level));
            continue;
        }
        // For 128 samples this is 512 x 2^-53, about 5.7e-14 of the total. Where X = 0 silences
        // the output side, the total and so the tolerance are 0, and both sums must be exactly 0.
        bound = double(4 * c.n) * std::ldexp(1.0, -53);
        EXPECT_NEAR(sums.level, expected.level, bound * expected.level);
        EXPECT_NEAR(sums.side, expected.side, bound * expected.side);
        EXPECT_NEAR(sums.out, expected.out, bound * expected.out);
        EXPECT_GT(expected.side, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoostFollowers, ::testing::ValuesIn(kFollowerCases),
                         [](const ::testing::TestParamInfo<FollowerCase>& i) {
                             return "case" + std::to_string(i.index);
                         });

// ---- statistics and the post-process copy -----------------------------------------------------------

TEST(BoostStatistics, SumsGrowAndARestartReplacesThem) {
    Rig rig;
    rig.Geometry(1024, 768, 48000.0f);
    auto l = noise(1024, 5), r = noise(1024, 6);
    // The input is copied in again on each call, since Process overwrites the rows. The three
    // calls thus get the same samples but start from different follower states.
    auto run = [&] {
        std::copy(l.begin(), l.end(), rig.Row(0));
        std::copy(r.begin(), r.end(), rig.Row(1));
        rig.Run();
    };
    run();
    auto& s = rig.boost->Statistics();
    const int32_t one = s.count[0].load();
    EXPECT_EQ(one, 4 * 1024);  // bands 2 .. 5, every sample
    EXPECT_EQ(s.count[1].load(), one);
    EXPECT_GT(s.level[0].load(), 0.0);
    EXPECT_GT(s.side[0].load(), 0.0);
    EXPECT_GT(s.output[0].load(), 0.0);
    run();
    EXPECT_EQ(s.count[0].load(), 2 * one);
    const double afterTwo = s.level[0].load(), setOneAfterTwo = s.level[1].load();
    EXPECT_EQ(afterTwo, setOneAfterTwo) << "both sets sum the same samples";
    // A reader restarts set 1: the next call replaces it by that call's own sums.
    s.restart[1].store(1);
    run();
    EXPECT_EQ(s.count[0].load(), 3 * one);
    EXPECT_EQ(s.count[1].load(), one);
    EXPECT_EQ(s.restart[1].load(), 0);
    EXPECT_EQ(s.restart[0].load(), 0);
    // The third call's share of set 0 is a difference of two larger totals and carries their
    // rounding, hence a tolerance scaled by the total instead of an exact match.
    const double third = s.level[0].load() - afterTwo;
    EXPECT_NEAR(s.level[1].load(), third, 1e-9 * afterTwo);
}

TEST(BoostProtection, CopyClaimedAndGivenBackAndAnEmptyPoolSkipsThePostProcess) {
    testsupport::TempDir dir;
    // The failed claim further down is logged to a file that is read back from this directory, so
    // the change must come before the first Run. Declared after dir, it is undone before the
    // directory object is destroyed.
    testsupport::ScopedChdir chdir{dir.path()};
    Rig rig;
    rig.Geometry(1024, 768, 48000.0f);
    rig.protection = 1;
    const auto l = noise(1024, 8);
    std::copy(l.begin(), l.end(), rig.Row(0));
    std::copy(l.begin(), l.end(), rig.Row(1));
    rig.Run();
    for (int i = 0; i < kScratchBufferCount; ++i) ASSERT_EQ(rig.pool->in_use[i], 0) << "the copy's buffer is back";
    EXPECT_EQ(rig.boost->bandProcessor->boost, 0);
    EXPECT_EQ(rig.boost->bandProcessor->sample_rate, 48000.0f);
    // Every buffer taken: the boost still runs, without the copy.
    std::vector<float*> held;
    while (float* b = claim_ss(rig.pool.get())) held.push_back(b);
    std::copy(l.begin(), l.end(), rig.Row(0));
    std::copy(l.begin(), l.end(), rig.Row(1));
    // With the bands inactive the expected output is the input itself, which shows that the boost
    // still ran through cleanly with no buffer to claim.
    rig.boost->bands->active = 0;
    rig.Run();
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(rig.Row(0)[i], l[i], 1e-5);
    for (float* b : held) release_ss(rig.pool.get(), b);
    EXPECT_NE(testsupport::read_file(dir.file(kAssertLogFileName)).find("claim_ss: result != NULL"), std::string::npos);
}

}  // namespace
