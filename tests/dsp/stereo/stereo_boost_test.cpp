// The multiband stereo boost on frames cut the way the chain cuts them: identity with the record
// inactive, the band layout, the side followers' limits, and the reverb-protection copy.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr int kRow = 4224;
constexpr double kPi = 3.14159265358979323846;

struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    ScratchRecord scratch;
    uint8_t protection = 0;
    std::unique_ptr<StereoBoostWrapper> boost{new StereoBoostWrapper(&protection)};
    std::vector<float> rows = std::vector<float>(2 * kRow + 64, 0.0f);
    std::vector<float> large = std::vector<float>(65536, 0.0f);

    Rig() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
    }
    ~Rig() {
        boost.reset();
        free_fft_work_buffer(scratch.fft_work);
        free_chain_windows(windows);
        release_fft_specs();
    }
    void Geometry(int n, int overlap, float rate) { testsupport::set_frame_geometry(context, n, overlap, rate); }
    int N() const { return context.frameSize; }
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
        for (size_t start = 0; start + n <= l.size(); start += hop) {
            for (int i = 0; i < n; ++i) {
                Row(0)[i] = windows->window[i] * l[start + i];
                Row(1)[i] = windows->window[i] * r[start + i];
            }
            Run();
            for (int i = 0; i < n; ++i) {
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
    return std::sqrt(e / double(to - from));
}

// ---- identity with the record inactive ----------------------------------------------------------

struct IdentityCase {
    float rate;
    int n;
};

class BoostIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(BoostIdentity, EveryFrameOfNoiseComesBack) {
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector split" : "plain split");
        const bool saved = sse2_enabled.load();
        sse2_enabled.store(vector);
        Rig rig;
        rig.Geometry(GetParam().n, GetParam().n * 3 / 4, GetParam().rate);
        rig.boost->bands->active = 0;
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
    const int expected[6][4] = {{0, 0, 0, 0},      {0, 0, 3, 10},       {3, 10, 12, 40},
                                {12, 40, 48, 160}, {48, 160, 192, 640}, {192, 640, 1025, 1025}};
    for (int j = 1; j <= 5; ++j)
        for (int e = 0; e < 4; ++e) EXPECT_EQ(st.layout[j][e], expected[j][e]) << "band " << j << " edge " << e;
    for (int k = 0; k <= 1024; ++k) {
        double sum = 0.0;
        for (int j = 0; j < 5; ++j) sum += st.shapes[j][k];
        EXPECT_NEAR(sum, 1.0, 1e-6) << "bin " << k;
    }
    for (int j = 0; j < 5; ++j) {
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
    auto& st = rig.boost->splitter->split;
    // A mark in a shape row shows whether the layout was rebuilt.
    st.shapes[2][100] = 42.0f;
    rig.Run();
    EXPECT_EQ(st.shapes[2][100], 42.0f) << "same rate: no rebuild";
    rig.Geometry(2048, 1536, 48000.0f);
    rig.Run();
    EXPECT_NE(st.shapes[2][100], 42.0f) << "new rate: rebuilt";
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
    if (c.sideAmp == 0.0) {
        EXPECT_EQ(out, 0.0);
        return;
    }
    const double ratio = out / in;
    EXPECT_GE(ratio, c.lowest) << "side " << in << " -> " << out;
    EXPECT_LE(ratio, c.highest * 1.01) << "side " << in << " -> " << out;
    // The mid passes unchanged.
    double midIn = 0.0, midOut = 0.0;
    for (size_t i = from; i < to; ++i) {
        midIn += std::pow(0.5 * (l[i] + r[i]), 2.0);
        midOut += std::pow(0.5 * (outL[i] + outR[i]), 2.0);
    }
    if (midIn > 0.0) {
        EXPECT_NEAR(std::sqrt(midOut / midIn), 1.0, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoostSide, ::testing::ValuesIn(kSide),
                         [](const ::testing::TestParamInfo<SideCase>& i) { return "case" + std::to_string(i.index); });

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

// ---- statistics and the post-process copy -----------------------------------------------------------

TEST(BoostStatistics, SumsGrowAndARestartReplacesThem) {
    Rig rig;
    rig.Geometry(1024, 768, 48000.0f);
    auto l = noise(1024, 5), r = noise(1024, 6);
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
    const double third = s.level[0].load() - afterTwo;
    EXPECT_NEAR(s.level[1].load(), third, 1e-9 * afterTwo);
}

TEST(BoostProtection, CopyClaimedAndGivenBackAndAnEmptyPoolSkipsThePostProcess) {
    testsupport::TempDir dir;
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
    rig.boost->bands->active = 0;
    rig.Run();
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(rig.Row(0)[i], l[i], 1e-5);
    for (float* b : held) release_ss(rig.pool.get(), b);
    EXPECT_NE(testsupport::read_file(dir.file(kAssertLogFileName)).find("claim_ss: result != NULL"), std::string::npos);
}

}  // namespace
