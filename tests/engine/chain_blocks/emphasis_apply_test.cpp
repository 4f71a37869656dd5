// The chain's emphasis apply against numpy's transforms: every channel of a block goes through
// rfft, the real gains of bins 0 .. n - 1, the complex response of bins 0 .. n, and irfft.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/emphasis/emphasis.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "platform/fft.h"
#include "platform/fft_rounding.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = 4224;

struct Rig {
    Rig(int order) : N(1 << order) {
        init_fft_specs();
        work = alloc_fft_work_buffer();
        context.frameSize = N;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
        std::mt19937 gen(order);
        std::normal_distribution<float> d(0.0f, 5000.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i) block[size_t(c) * kStride + i] = d(gen);
        input = block;
    }
    ~Rig() {
        free_fft_work_buffer(work);
        release_fft_specs();
    }
    int N;
    uint8_t* work = nullptr;
    ChainContext context;
    std::unique_ptr<Emphasis<false, false>> e{new Emphasis<false, false>(false, nullptr)};
    std::vector<float> block = std::vector<float>(2 * kStride, 0.0f);
    std::vector<float> input;
};

double relative_error(const float* got, const float* want, int n) {
    double e = 0.0, s = 0.0;
    for (int i = 0; i < n; ++i) {
        e += double(got[i] - want[i]) * (got[i] - want[i]);
        s += double(want[i]) * want[i];
    }
    return std::sqrt(e / s);
}

// Largest relative error (rms of the error over rms of the frame) after `trips` forward and
// inverse transforms of N points: each transform's log2 N passes round at most about 7 u of the
// level they carry, norm-wise (platform/fft_rounding.h), whichever codelets the planner picks;
// each bin's product with a gain or a complex factor that is not a power of two rounds once more
// (`products`, counted as a pass each, well above a complex product's sqrt(5) u).
double trip_tolerance(int N, int trips, int products = 0) {
    return fft_rounding::bound(2.0 * trips * fft_rounding::passes(size_t(N)) + products, 1.0);
}

void write_floats(const std::string& path, const float* v, size_t n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(v, sizeof(float), n, f), n);
    std::fclose(f);
}

// numpy's result for one channel: irfft(rfft(x) x gains (bins < n) x response (bins <= n)).
std::vector<float> numpy_emphasis(const testsupport::TempDir& dir, const float* x, int N, const Emphasis<false, false>& e) {
    write_floats(dir.file("x.f32"), x, size_t(N));
    write_floats(dir.file("g.f32"), e.gains, EmphasisResponse::kMaxBins);
    write_floats(dir.file("r.f32"), e.response, 2 * (EmphasisResponse::kMaxBins + 1));
    const std::string py =
        "import numpy as np\n"
        "d='" + dir.path() + "'\n"
        "N=" + std::to_string(N) + "\nn=" + std::to_string(e.bin_count) + "\nc=" +
        std::to_string(int(e.complex_response)) + "\n"
        "x=np.fromfile(d+'/x.f32',dtype=np.float32).astype(np.float64)\n"
        "g=np.fromfile(d+'/g.f32',dtype=np.float32).astype(np.float64)\n"
        "r=np.fromfile(d+'/r.f32',dtype=np.float32).astype(np.float64)\n"
        "X=np.fft.rfft(x)\n"
        "X[:n]*=g[:n]\n"
        "m=min(n,N//2)\n"
        "if c: X[:m+1]*=r[0:2*m+2:2]+1j*r[1:2*m+2:2]\n"
        "X[0]=X[0].real\nX[N//2]=X[N//2].real\n"
        "np.fft.irfft(X,N).astype(np.float32).tofile(d+'/y.f32')\n";
    testsupport::write_file(dir.file("run.py"), py);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + dir.file("run.py")).c_str()), 0);
    std::vector<float> y(size_t(N), 0.0f);
    FILE* f = std::fopen(dir.file("y.f32").c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f) {
        EXPECT_EQ(std::fread(y.data(), sizeof(float), y.size(), f), y.size());
        std::fclose(f);
    }
    return y;
}

// With every real gain 1 and no complex response the block comes back; the toggle is inverted
// on every call, and a mono block touches channel 0 only.
TEST(EmphasisApply, UnitGainsReturnTheBlock) {
    for (int order : {10, 11, 12}) {
        Rig rig(order);
        rig.e->bin_count = rig.N / 2 + 1;
        for (int k = 0; k < rig.e->bin_count; ++k) rig.e->gains[k] = 1.0f;
        uint8_t toggle = 0;
        const int32_t mode = 3;
        emphasis_apply(rig.e.get(), &mode, &rig.context, nullptr, rig.work, rig.block.data(), 2, toggle);
        EXPECT_EQ(toggle, 1);
        EXPECT_EQ(rig.e->mode, 3);
        EXPECT_EQ(rig.e->fft_order, order);
        EXPECT_EQ(rig.e->sample_rate, 48000.0f);
        for (int c = 0; c < 2; ++c)
            EXPECT_LT(relative_error(&rig.block[c * kStride], &rig.input[c * kStride], rig.N), trip_tolerance(rig.N, 1))
                << order;
        // Mono: channel 1 is not touched (here it is zeroed first so any write would show).
        for (float& g : rig.e->gains) g = 0.5f;
        for (int i = 0; i < rig.N; ++i) rig.block[kStride + i] = 0.0f;
        emphasis_apply(rig.e.get(), nullptr, &rig.context, nullptr, rig.work, rig.block.data(), 1, toggle);
        EXPECT_EQ(toggle, 0);
        EXPECT_EQ(rig.e->mode, 3) << "no mode given: the stored one stays";
        for (int i = 0; i < rig.N; ++i) ASSERT_EQ(rig.block[kStride + i], 0.0f);
    }
}

struct TableCase {
    int order;
    int bins;         // n; -1: all N/2 + 1 bins
    bool complex;
    uint8_t toggle;
};

class EmphasisAgainstNumpy : public ::testing::TestWithParam<TableCase> {};

// A tilt in the gains (bins n and above untouched by the real step) and a phase-and-level
// response: both channels match numpy within the rounding of the transforms, whichever way the
// toggle walks them.
TEST_P(EmphasisAgainstNumpy, MatchesRfftTimesGainTimesResponse) {
    const TableCase k = GetParam();
    Rig rig(k.order);
    testsupport::TempDir dir;
    const int half = rig.N / 2;
    rig.e->bin_count = k.bins < 0 ? half + 1 : k.bins;
    for (int b = 0; b < EmphasisResponse::kMaxBins; ++b) rig.e->gains[b] = 0.25f + 1.5f * float(b) / float(half);
    rig.e->complex_response = k.complex ? 1 : 0;
    for (int b = 0; b <= EmphasisResponse::kMaxBins; ++b) {
        const double phase = 0.003 * b, level = 1.0 - 0.3 * double(b) / EmphasisResponse::kMaxBins;
        rig.e->response[2 * b] = float(level * std::cos(phase));
        rig.e->response[2 * b + 1] = float(level * std::sin(phase));
    }
    uint8_t toggle = k.toggle;
    emphasis_apply(rig.e.get(), nullptr, &rig.context, nullptr, rig.work, rig.block.data(), 2, toggle);
    EXPECT_EQ(toggle, k.toggle ^ 1);
    for (int c = 0; c < 2; ++c) {
        const auto want = numpy_emphasis(dir, &rig.input[c * kStride], rig.N, *rig.e);
        // Two float transforms and a gain and a complex factor a bin (1.1e-5 at 2^12 points); a
        // gain or response taken one bin off shows as 4e-4 and more.
        EXPECT_LT(relative_error(&rig.block[c * kStride], want.data(), rig.N), trip_tolerance(rig.N, 1, 2))
            << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, EmphasisAgainstNumpy,
                         ::testing::Values(TableCase{10, -1, false, 0}, TableCase{10, 100, false, 1},
                                           TableCase{11, 300, true, 0}, TableCase{11, -1, true, 1},
                                           TableCase{12, 1000, true, 0}, TableCase{12, -1, false, 1}),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             return "order" + std::to_string(info.param.order) + "_bins" +
                                    (info.param.bins < 0 ? std::string("all") : std::to_string(info.param.bins)) +
                                    (info.param.complex ? "_complex" : "_real") + "_toggle" +
                                    std::to_string(int(info.param.toggle));
                         });


// The low-latency chain's application: real gains on bins 0 .. N/2 - 1 (the Nyquist bin keeps
// its value), complex factors on bins 0 .. N/2 while the phase flag is set; against numpy at the
// chain's orders, in either direction (flipped once per application).
struct FrameCase {
    int order;
    bool complex;
    bool zeroGains;  // every gain 0: only the Nyquist bin is left
};

class EmphasisFrameAgainstNumpy : public ::testing::TestWithParam<FrameCase> {};

TEST_P(EmphasisFrameAgainstNumpy, MatchesRfftGainsBelowNyquistTimesFactors) {
    const FrameCase k = GetParam();
    Rig rig(k.order);
    testsupport::TempDir dir;
    const int half = rig.N / 2;
    for (int b = 0; b < EmphasisResponse::kMaxBins; ++b)
        rig.e->gains[b] = k.zeroGains ? 0.0f : 0.25f + 1.5f * float(b) / float(half);
    rig.e->complex_response = k.complex ? 1 : 0;
    for (int b = 0; b <= EmphasisResponse::kMaxBins; ++b) {
        const double phase = 0.003 * b, level = 1.0 - 0.3 * double(b) / EmphasisResponse::kMaxBins;
        rig.e->response[2 * b] = float(level * std::cos(phase));
        rig.e->response[2 * b + 1] = float(level * std::sin(phase));
    }
    // The reference takes n gain bins: n = N/2 here, whatever a design left in bin_count.
    rig.e->bin_count = half;
    for (uint8_t direction : {0, 1}) {
        std::vector<float> block = rig.input;
        uint8_t d = direction;
        emphasis_apply_frame(rig.e.get(), &rig.context, nullptr, rig.work, block.data(), 2, d);
        EXPECT_EQ(d, direction ^ 1);
        EXPECT_EQ(rig.e->fft_order, k.order);
        EXPECT_EQ(rig.e->sample_rate, 48000.0f);
        for (int c = 0; c < 2; ++c) {
            const auto want = numpy_emphasis(dir, &rig.input[c * kStride], rig.N, *rig.e);
            EXPECT_LT(relative_error(&block[c * kStride], want.data(), rig.N), trip_tolerance(rig.N, 1, 2))
                << "channel " << c << " direction " << int(direction);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, EmphasisFrameAgainstNumpy,
                         ::testing::Values(FrameCase{7, false, false}, FrameCase{7, true, false},
                                           FrameCase{8, true, false}, FrameCase{8, false, true},
                                           FrameCase{12, true, false}, FrameCase{12, false, true}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return "order" + std::to_string(info.param.order) +
                                    (info.param.complex ? "_complex" : "_real") +
                                    (info.param.zeroGains ? "_zero" : "_tilt");
                         });

// A block as built (unit gains, unit complex factors) passes a frame unchanged with or without
// its phase flag; a gain of 0.5 halves it; two applications walk the channels in opposite
// directions and leave the direction where it started.
TEST(EmphasisFrame, StandInFieldsPassTheFrameAndHalfGainHalves) {
    for (int order : {7, 8}) {
        Rig rig(order);
        for (uint8_t phase : {0, 1}) {
            rig.e->complex_response = phase;
            std::vector<float> block = rig.input;
            uint8_t d = 0;
            emphasis_apply_frame(rig.e.get(), &rig.context, nullptr, rig.work, block.data(), 2, d);
            EXPECT_EQ(d, 1);
            emphasis_apply_frame(rig.e.get(), &rig.context, nullptr, rig.work, block.data(), 2, d);
            EXPECT_EQ(d, 0);
            for (int c = 0; c < 2; ++c)
                EXPECT_LT(relative_error(&block[c * kStride], &rig.input[c * kStride], rig.N), trip_tolerance(rig.N, 2))
                    << order << " phase " << int(phase);
        }
        rig.e->complex_response = 0;
        for (float& g : rig.e->gains) g = 0.5f;
        // A frame without a Nyquist component: every bin is scaled.
        std::vector<float> block(2 * kStride, 0.0f), want(2 * kStride, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rig.N; ++i) {
                block[size_t(c) * kStride + i] = float(std::sin(2.0 * M_PI * 5.0 * i / rig.N + c));
                want[size_t(c) * kStride + i] = 0.5f * block[size_t(c) * kStride + i];
            }
        uint8_t d = 1;
        emphasis_apply_frame(rig.e.get(), &rig.context, nullptr, rig.work, block.data(), 1, d);
        EXPECT_LT(relative_error(&block[0], &want[0], rig.N), trip_tolerance(rig.N, 1)) << "channel 0 halved";
        EXPECT_EQ(block[kStride + 3], float(std::sin(2.0 * M_PI * 5.0 * 3 / rig.N + 1)));
    }
}

}  // namespace
