// The clipper block's simple path on real frames through the shared FFT table: limiting against
// a reference in slices and as a whole, the DC hold, the clean-up of runaway samples, and the
// short-block magnitude rows it is built on.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/clipper/clean_channel.h"
#include "dsp/clipper/clip.h"
#include "dsp/common/chain_context.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;
constexpr int kStride = 4224;
// Relative error the instruction set allows the raw reciprocal square root estimate (the exact
// figures differ between processors); the four-wide bin limits of the long path take |X| from it.
constexpr double kEstimate = 1.5 / 4096.0;

struct FftTable {
    FftTable() { init_fft_specs(); }
    ~FftTable() { release_fft_specs(); }
};

// Restores the process-wide vector switch.
struct VectorSwitch {
    bool saved = sse2_enabled.load();
    explicit VectorSwitch(bool on) { sse2_enabled = on; }
    ~VectorSwitch() { sse2_enabled = saved; }
};

// A plain clipper (with its light channel engine) and the buffers the chain hands it.
struct Rig {
    FftTable fft;
    std::unique_ptr<Clip> clip{new Clip(nullptr, -1, 0, 1)};
    uint8_t* work = alloc_fft_work_buffer();
    ChainContext context;
    std::vector<float> slice = std::vector<float>(2 * kStride, 0.0f);
    std::vector<float> x = std::vector<float>(2 * kStride, 0.0f);
    std::vector<float> ref = std::vector<float>(2 * kStride, 0.0f);
    int N;
    explicit Rig(int order) : N(1 << order) {
        context.frameSize = N;
        context.fftOrder = order;
        context.sampleRate = kRate;
    }
    ~Rig() { free_fft_work_buffer(work); }
    float* X(int ch) { return x.data() + ch * kStride; }
    float* R(int ch) { return ref.data() + ch * kStride; }
    void Run(float a, float b, float c, int singlePass, int channels = 2, int shortFrame = 0) {
        clip->ProcessSimple(nullptr, work, this, &context, slice.data(), x.data(), a, b, c, ref.data(), singlePass,
                            channels, shortFrame);
    }
};

void add_tone(float* v, int n, double f, double amplitude, double phase = 0.0) {
    for (int i = 0; i < n; ++i) v[i] += float(amplitude * std::sin(2 * kPi * f * i / kRate + phase));
}

void add_noise(float* v, int n, double amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, amplitude);
    for (int i = 0; i < n; ++i) v[i] += float(d(gen));
}

// Amplitude of the tone at f over the longest stretch of whole periods of 1 kHz (which holds
// whole periods of every tone used here, so the tones do not leak into each other).
double amplitude(const float* v, int n, double f) {
    const int m = (n / 48) * 48;
    std::complex<double> s = 0.0;
    for (int i = 0; i < m; ++i) s += double(v[i]) * std::polar(1.0, -2 * kPi * f * i / kRate);
    return 2.0 * std::abs(s) / m;
}

double relative_error(const float* got, const std::vector<double>& want, int n) {
    double e = 0.0, s = 0.0;
    for (int i = 0; i < n; ++i) {
        e += (got[i] - want[i]) * (got[i] - want[i]);
        s += want[i] * want[i];
    }
    return std::sqrt(e / s);
}

struct Pass {
    const char* name;
    float a, b, c;
    int singlePass, shortFrame;
};

// The callers' three sets, and the short path with amount 1 (the limit by the reference alone).
const Pass kSingle{"single", 1.0f, 1.0f, 1.0f, 1, 0};
const Pass kTwo{"two_pass", 1.0f, 1.125f, 1.25f, 0, 0};
const Pass kShort{"short", 1.0f, 1.0f, 1.0f, 0, 1};

struct Case {
    int order;
    Pass pass;
    bool vector;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return "order" + std::to_string(info.param.order) + "_" + info.param.pass.name +
           (info.param.vector ? "_vector" : "_scalar");
}

std::vector<Case> all_cases() {
    std::vector<Case> out;
    for (bool vec : {false, true}) {
        out.push_back({9, kShort, vec});
        for (int order : {10, 11, 12})
            for (const Pass& p : {kSingle, kTwo}) out.push_back({order, p, vec});
    }
    return out;
}

class SimplePath : public ::testing::TestWithParam<Case> {};

// Against itself every bin and slice already meets its bound: the frame comes back.
TEST_P(SimplePath, ReferenceEqualToTheInputGivesTheInputBack) {
    const Case k = GetParam();
    VectorSwitch vs(k.vector);
    Rig rig(k.order);
    std::vector<double> want[2];
    for (int ch = 0; ch < 2; ++ch) {
        add_noise(rig.X(ch), rig.N, 3000.0, 7 + ch);
        add_tone(rig.X(ch), rig.N, 440.0 * (ch + 1), 9000.0);
        std::copy(rig.X(ch), rig.X(ch) + rig.N, rig.R(ch));
        want[ch].assign(rig.X(ch), rig.X(ch) + rig.N);
    }
    rig.Run(k.pass.a, k.pass.b, k.pass.c, k.pass.singlePass, 2, k.pass.shortFrame);
    // Plain forms: float round trips of the 256-point slices (and, on the two-pass path, of the
    // frame) and the Newton-refined gains, worst case about 6e-6. Four-wide: each slice bin's gain
    // may fall short of 1 by the estimate's error, and two overlapping slices add at most sqrt(2)
    // times that (5.2e-4) whatever the processor; a bin dropped from one slice costs 4e-3 or more.
    const double bound = (k.vector && !k.pass.shortFrame ? std::sqrt(2.0) * kEstimate : 0.0) + 1e-5;
    for (int ch = 0; ch < 2; ++ch) EXPECT_LT(relative_error(rig.X(ch), want[ch], rig.N), bound) << "channel " << ch;
}

// Every bin is held to the reference's magnitude: against half the input the tones come out at
// half their level. (The DC of a slice is held within twice the reference's, not limited, so the
// comparison is made at the tones; the two-pass path widens its slice bounds to the neighbouring
// bins and limits the whole frame to 1.125 times the reference, so there the tones end between
// half and 1.125 times half their level.)
TEST_P(SimplePath, HalfTheInputAsReferenceGivesHalfTheInput) {
    const Case k = GetParam();
    VectorSwitch vs(k.vector);
    Rig rig(k.order);
    const double tones[3][2] = {{2500.0, 6000.0}, {5000.0, 3000.0}, {9500.0, 2000.0}};
    for (int ch = 0; ch < 2; ++ch) {
        for (const auto& t : tones) add_tone(rig.X(ch), rig.N, t[0], t[1], ch + t[0] / 1000.0);
        for (int i = 0; i < rig.N; ++i) rig.R(ch)[i] = 0.5f * rig.X(ch)[i];
    }
    rig.Run(k.pass.a, k.pass.b, k.pass.c, k.pass.singlePass, 2, k.pass.shortFrame);
    const bool exact = k.pass.singlePass || k.pass.shortFrame;
    for (int ch = 0; ch < 2; ++ch) {
        for (const auto& t : tones) {
            const double ratio = amplitude(rig.X(ch), rig.N, t[0]) / amplitude(rig.R(ch), rig.N, t[0]);
            // The slices' DC, kept at twice the reference's, moves the tones by up to 1e-4 (with it
            // halved too they come back within 1e-7); the four-wide gains are 0.5 within the
            // estimate's error (3.7e-4).
            if (exact) {
                EXPECT_NEAR(ratio, 1.0, 1e-3) << "channel " << ch << " tone " << t[0];
            } else {
                EXPECT_GT(ratio, 1.0 - 1e-3) << "channel " << ch << " tone " << t[0];
                // The four-wide frame limit takes both magnitudes through three raw estimates.
                const double top = 1.125 * (1.0 + (k.vector ? 3.0 * kEstimate : 0.0)) + 1e-4;
                EXPECT_LT(ratio, top) << "channel " << ch << " tone " << t[0];
            }
        }
    }
}

// What the reference does not hold is removed; what it holds is kept.
TEST_P(SimplePath, ToneAbsentFromTheReferenceIsRemoved) {
    const Case k = GetParam();
    VectorSwitch vs(k.vector);
    Rig rig(k.order);
    for (int ch = 0; ch < 2; ++ch) {
        add_tone(rig.X(ch), rig.N, 1000.0, 8000.0);
        add_tone(rig.R(ch), rig.N, 1000.0, 8000.0);
        add_tone(rig.X(ch), rig.N, 8000.0, 8000.0, 0.3);
    }
    rig.Run(k.pass.a, k.pass.b, k.pass.c, k.pass.singlePass, 2, k.pass.shortFrame);
    for (int ch = 0; ch < 2; ++ch) {
        const double removed = 20.0 * std::log10(amplitude(rig.X(ch), rig.N, 8000.0) / 8000.0);
        const double kept = 20.0 * std::log10(amplitude(rig.X(ch), rig.N, 1000.0) / 8000.0);
        EXPECT_LT(removed, -40.0) << "channel " << ch;
        EXPECT_NEAR(kept, 0.0, 0.1) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SimplePath, ::testing::ValuesIn(all_cases()), case_name);

// The DC of every slice is kept but held within twice the reference slice's DC.
TEST(SimplePathDc, SliceDcHeldWithinTwiceTheReferenceDc) {
    for (const Pass& p : {kSingle, kTwo}) {
        for (float inputDc : {10000.0f, 1500.0f}) {
            Rig rig(12);
            for (int i = 0; i < rig.N; ++i) {
                rig.X(0)[i] = inputDc;
                rig.R(0)[i] = 1000.0f;
            }
            add_tone(rig.X(0), rig.N, 1000.0, 5000.0);
            add_tone(rig.R(0), rig.N, 1000.0, 5000.0);
            rig.Run(p.a, p.b, p.c, p.singlePass, 1);
            double mean = 0.0;
            for (int i = 512; i < rig.N - 512; ++i) mean += rig.X(0)[i];
            mean /= rig.N - 1024;
            if (p.singlePass) {
                // The DC bin is kept (the slices' other low bins follow the reference), but never
                // beyond twice the reference's DC: the mean ends above the reference's and at most
                // at the smaller of the input's and twice the reference's.
                EXPECT_GT(mean, 1100.0) << p.name << " input DC " << inputDc;
                EXPECT_LE(mean, std::min(double(inputDc), 2000.0) + 1.0) << p.name << " input DC " << inputDc;
            } else {
                // The whole-frame limit of the two-pass path holds the DC to b times the reference.
                EXPECT_NEAR(mean, std::min(double(inputDc), 1125.0), 2.0) << p.name << " input DC " << inputDc;
            }
        }
    }
}

// Samples that end at 4e8 or beyond (or not finite) become 0; the others stay.
TEST(SimplePathCleanUp, RunawaySamplesBecomeZero) {
    for (const Pass& p : {kSingle, kTwo, kShort}) {
        Rig rig(p.shortFrame ? 9 : 11);
        add_tone(rig.X(0), rig.N, 1000.0, 8000.0);
        rig.X(0)[200] = 4.5e8f;
        rig.X(0)[rig.N - 10] = -6e8f;
        std::copy(rig.X(0), rig.X(0) + rig.N, rig.R(0));
        rig.Run(p.a, p.b, p.c, p.singlePass, 1, p.shortFrame);
        EXPECT_EQ(rig.X(0)[200], 0.0f) << p.name;
        EXPECT_EQ(rig.X(0)[rig.N - 10], 0.0f) << p.name;
        for (int i = 0; i < rig.N; ++i) ASSERT_LT(std::fabs(rig.X(0)[i]), 4e8f) << p.name << " sample " << i;
    }
}

// The short path limits by the same rule as the whole-frame limit (it used to pass every bin);
// without its flag a short frame is left exactly as it was.
TEST(SimplePathShortFrames, LimitedOnlyWithTheShortFlag) {
    for (int flag : {1, 0}) {
        Rig rig(9);
        add_tone(rig.X(0), rig.N, 1000.0, 8000.0);
        add_tone(rig.X(0), rig.N, 8000.0, 8000.0);
        add_tone(rig.R(0), rig.N, 1000.0, 8000.0);
        const std::vector<float> before(rig.x);
        rig.Run(1.5f, 1.0f, 2.0f, 0, 1, flag);
        if (flag) {
            EXPECT_LT(amplitude(rig.X(0), rig.N, 8000.0), 8000.0 * 0.02);
            EXPECT_NEAR(amplitude(rig.X(0), rig.N, 1000.0), 8000.0, 8000.0 * 0.012);
        } else {
            EXPECT_EQ(rig.x, before);
        }
    }
}

// With the single-pass flag the frame and second slice amounts change nothing; the two-pass path
// leaves the caller's reference as it was.
TEST(SimplePathArguments, SinglePassIgnoresLaterAmountsAndReferenceIsKept) {
    std::vector<float> results[2];
    for (int i = 0; i < 2; ++i) {
        Rig rig(11);
        add_noise(rig.X(0), rig.N, 5000.0, 3);
        add_noise(rig.R(0), rig.N, 2000.0, 4);
        rig.Run(1.0f, i ? 0.1f : 1.0f, i ? 0.2f : 1.0f, 1, 1);
        results[i] = rig.x;
    }
    EXPECT_EQ(results[0], results[1]);
    Rig rig(11);
    add_noise(rig.X(0), rig.N, 5000.0, 3);
    add_noise(rig.R(0), rig.N, 2000.0, 4);
    const std::vector<float> reference(rig.ref);
    rig.Run(1.0f, 1.125f, 1.25f, 0, 1);
    EXPECT_EQ(rig.ref, reference);
    EXPECT_EQ(rig.clip->data, &rig);
}

// ---- Short-block magnitude rows ---------------------------------------------------------------

// A sine centred on bin 10 of the 256-point blocks: each row peaks there; the peak hold widens it
// to the neighbours (and only to them) and raises bins 0 to 3; rows are equal pairs.
TEST(BlockEnvelopes, RowsPerBlockWithAndWithoutPeakHold) {
    FftTable fft;
    std::unique_ptr<Clean1Ch> cl{new Clean1Ch()};
    cl->frame_length = 2048;
    for (float& v : cl->block_window) v = 1.0f;
    std::vector<float> source(2048), scratch(1100);
    add_tone(source.data(), 2048, 10.0 * kRate / 256.0, 1000.0);
    for (int i = 0; i < 2048; ++i) source[i] += 50.0f;
    ASSERT_EQ(cl->BlockEnvelopes(scratch.data(), 8, 256, 128, source.data(), false), 15);
    const float* row = cl->block_envelopes + 7 * Clean1Ch::kBlockRowFloats;
    std::vector<float> plain(129);
    for (int j = 0; j <= 128; ++j) {
        EXPECT_EQ(row[2 * j], row[2 * j + 1]);
        plain[j] = row[2 * j];
    }
    EXPECT_NEAR(plain[10], 1000.0f * 128.0f, 1.0f);
    EXPECT_NEAR(plain[0], 50.0f * 256.0f, 1.0f);
    EXPECT_NEAR(cl->block_dc[7], 50.0f * 256.0f, 1.0f);
    for (int j = 1; j <= 128; ++j) {
        if (j == 10) continue;
        EXPECT_LT(plain[j], 1.0f) << j;
    }
    ASSERT_EQ(cl->BlockEnvelopes(scratch.data(), 8, 256, 128, source.data(), true), 15);
    EXPECT_NEAR(row[18], plain[10], 1.0f);
    EXPECT_NEAR(row[20], plain[10], 1.0f);
    EXPECT_NEAR(row[22], plain[10], 1.0f);
    EXPECT_LT(row[24], 1.0f);
    EXPECT_LT(row[16], 1.0f);
    EXPECT_NEAR(row[0], 2.0f * plain[0], 2.0f);
    EXPECT_NEAR(row[2], 1.75f * plain[0], 2.0f);
    EXPECT_NEAR(cl->block_dc[7], plain[0], 1e-3f);
    // A geometry the rows or the window cannot hold writes nothing.
    EXPECT_EQ(cl->BlockEnvelopes(scratch.data(), 8, 256, 200, source.data(), false), 0);
    EXPECT_EQ(cl->BlockEnvelopes(scratch.data(), 10, 1024, 128, source.data(), false), 0);
}

}  // namespace
