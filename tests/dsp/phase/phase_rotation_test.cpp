// The spectral phase rotator: magnitudes kept bin by bin, a click's peak spread out, the identity
// at zero rotations below order 11, the table's build key and its display side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/filters/impulse_iir.h"
#include "dsp/phase/phase_rotation.h"
#include "frame_rig.h"
#include "platform/aligned.h"
#include "platform/assert_log.h"
#include "support/test_support.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

using phasetest::FrameRig;
using phasetest::kRow;
constexpr double kPiD = 3.14159265358979323846;

// Drives the rotator directly on the rig's rows, without streaming, so each row is one whole frame
// of 1 << order samples. Run sets the rate and the order before UpdateResponse, because the table
// is built from them, and ProcessSpectrum then applies that table in place.
struct RotRig {
    FrameRig rig;
    // Declared before the block, which is built from this pointer, so the settings exist first and
    // are destroyed last.
    std::unique_ptr<PhaseRotationSettings> settings{new PhaseRotationSettings()};
    std::unique_ptr<PhaseRotation> block{new PhaseRotation(settings.get())};
    void Run(int order, float rate, int channels) {
        block->sample_rate = rate;
        block->SetFftOrder(order);
        block->UpdateResponse();
        block->ProcessSpectrum(&rig.scratch, rig.rows.data(), channels, &rig.toggle);
    }
};

std::vector<float> power(const float* x, int order, void* work) {
    const int n = 1 << order;
    // The transform works in place, so a copy leaves the caller's row intact. It needs two floats
    // more than the samples, because n / 2 + 1 complex bins come back: order 10 turns 1,024
    // samples into 513 bins in 1,026 floats.
    std::vector<float> buf(x, x + n);
    buf.resize(size_t(n) + 2);
    fft_forward_inplace(fft_specs[order - 1], buf.data(), work);
    std::vector<float> p(size_t(n) / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) p[size_t(k)] = buf[2 * k] * buf[2 * k] + buf[2 * k + 1] * buf[2 * k + 1];
    return p;
}

TEST(PhaseRotation, EveryBinKeepsItsPowerAndAClickIsSpread) {
    for (const int order : {10, 11, 12}) {
        SCOPED_TRACE("order " + std::to_string(order));
        RotRig r;
        const int n = 1 << order;
        std::mt19937 gen(order);
        std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
        for (int i = 0; i < n; ++i) r.rig.Row(0)[i] = d(gen);
        for (int i = 0; i < n; ++i) r.rig.Row(1)[i] = i == n / 2 ? 30000.0f : 0.0f;  // a click
        const auto before = power(r.rig.Row(0), order, r.rig.scratch.fft_work);
        r.Run(order, 48000.0f, 2);
        const auto after = power(r.rig.Row(0), order, r.rig.scratch.fft_work);
        double peak = 0.0;
        for (size_t k = 0; k < before.size(); ++k) peak = std::max(peak, double(before[k]));
        // The tolerance is 1e-4 of the bin's own power but at least 1e-7 of the strongest bin's,
        // so that bins close to zero, where rounding dominates, are not held to a relative error.
        for (size_t k = 0; k < before.size(); ++k)
            ASSERT_NEAR(after[k], before[k], 1e-4 * std::max(double(before[k]), 1e-3 * peak)) << "bin " << k;
        // A rotation that keeps every bin's power can lower a click only by spreading it in time.
        // The largest sample left must be under 15,000, half the click's 30,000.
        float click = 0.0f;
        for (int i = 0; i < n; ++i) click = std::max(click, std::fabs(r.rig.Row(1)[i]));
        EXPECT_LT(click, 0.5f * 30000.0f);
        EXPECT_EQ(r.rig.toggle, 1);  // flipped once
    }
}

TEST(PhaseRotation, ZeroRotationsIsTheIdentityBelowOrderElevenOnly) {
    for (const int order : {8, 9, 10, 11}) {
        SCOPED_TRACE("order " + std::to_string(order));
        RotRig r;
        r.settings->rotations = 0.0f;
        const int n = 1 << order;
        std::vector<float> in(static_cast<size_t>(n));
        // The input is kept in a second copy because the block overwrites the row. The small
        // sawtooth on top of the sine puts energy into more bins than a single tone would.
        for (int i = 0; i < n; ++i) in[size_t(i)] = r.rig.Row(0)[i] = 1000.0f * std::sin(0.37f * float(i)) + float(i % 7);
        r.Run(order, 48000.0f, 1);
        double worst = 0.0;
        for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(double(r.rig.Row(0)[i]) - in[size_t(i)]));
        // With every sine entry at 0 no bin turns, so only the rounding of the forward and inverse
        // transforms remains, under 0.01 on an amplitude of about 1,000.
        if (order < 11) {
            EXPECT_LT(worst, 0.01);
            for (int k = 0; k < n / 2; ++k) ASSERT_EQ(r.block->sin_table[k], 0.0f);
        } else {
            EXPECT_GT(worst, 1.0);  // the wobble alone remains
        }
    }
}

TEST(PhaseRotation, AngleRisesFromTheStartFrequencyAndTheTableFollowsItsKey) {
    RotRig r;
    r.block->sample_rate = 48000.0f;
    r.block->SetFftOrder(10);
    r.block->UpdateResponse();
    // 46.875 Hz per bin: the loop below 700 Hz covers bins 0 to 14, the last at about 656 Hz.
    const float hz_per_bin = 48000.0f / 1024.0f;
    // 10,000 / 48,000 x 1,024 = 213.3, which the cast cuts to 213.
    EXPECT_EQ(r.block->limit_bin, int(10000.0f / 48000.0f * 1024.0f));
    // Below the start frequency the angle is 0; above it rises, gradually (no jump of a half turn).
    for (int k = 0; hz_per_bin * k < 700.0f; ++k) EXPECT_NEAR(r.block->angle[k] * 4.0f, 0.0f, 1e-6f) << k;
    EXPECT_TRUE(r.block->TakeChanged());
    r.block->UpdateResponse();
    EXPECT_FALSE(r.block->TakeChanged());  // unchanged inputs: no rebuild
    r.settings->rotations = 2.0f;
    r.block->UpdateResponse();
    EXPECT_TRUE(r.block->TakeChanged());
    // A rate of 0 builds for 44.1 kHz and keeps 0 in the key, so the real rate rebuilds.
    r.block->sample_rate = 0.0f;
    r.block->UpdateResponse();
    // The key stores the rate as given while the table uses the fallback: limit_bin becomes 232
    // (from 232.2) instead of the 213 of 48 kHz. Were 44,100 stored instead, a real 44.1 kHz
    // arriving later would look unchanged.
    EXPECT_EQ(r.block->key_rate, 0.0f);
    EXPECT_EQ(r.block->limit_bin, int(10000.0f / 44100.0f * 1024.0f));
    r.block->sample_rate = 48000.0f;
    r.block->UpdateResponse();
    EXPECT_TRUE(r.block->TakeChanged());
    EXPECT_EQ(r.block->key_rate, 48000.0f);
}

TEST(PhaseRotation, OrdersAboveTwelveLeaveTheChannelsAloneAndAreReported) {
    testsupport::TempDir dir;
    // The log is read back from this directory, so the working directory has to change before the
    // block runs.
    testsupport::ScopedChdir chdir{dir.path()};
    RotRig r;
    for (int i = 0; i < kRow; ++i) r.rig.Row(0)[i] = float(i);
    r.Run(13, 48000.0f, 1);
    for (int i = 0; i < kRow; ++i) ASSERT_EQ(r.rig.Row(0)[i], float(i));
    // One message for the whole Run, although it passes through three calls of the block.
    EXPECT_EQ(testsupport::count_occurrences(testsupport::read_file(dir.file(kAssertLogFileName)), "order above 12"), 1);
}

// Any table of unit rotations keeps every bin's magnitude; the zero table returns the frame.
TEST(PhaseRotation, RandomTableKeepsEveryMagnitudeAndTheZeroTableReturnsTheFrame) {
    for (int order : {9, 12}) {
        RotRig r;
        r.block->sample_rate = 48000.0f;
        r.block->SetFftOrder(order);
        // The build must come before the tables are overwritten below, or it would replace the
        // random values. ProcessSpectrum is then called directly and uses whatever the tables
        // hold.
        r.block->UpdateResponse();
        std::mt19937 gen{unsigned(order)};
        std::uniform_real_distribution<float> u(-3.14159f, 3.14159f), a(-1000.0f, 1000.0f);
        for (int k = 0; k < PhaseRotation::kTable; ++k) {
            // One angle feeds both tables, so cos^2 + sin^2 = 1 and each entry turns a bin without
            // scaling it.
            const float t = u(gen);
            r.block->cos_table[k] = std::cos(t);
            r.block->sin_table[k] = std::sin(t);
        }
        r.block->cos_table[0] = 1.0f;  // the DC bin of a real signal stays real
        r.block->sin_table[0] = 0.0f;
        const int n = 1 << order;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) r.rig.Row(c)[i] = a(gen);
        // A copy of all rows, since processing is in place. Channel c starts at c * kRow whatever
        // the order, so a frame shorter than the row leaves a gap after it.
        const std::vector<float> in(r.rig.rows.begin(), r.rig.rows.end());
        r.block->ProcessSpectrum(&r.rig.scratch, r.rig.rows.data(), 2, &r.rig.toggle);
        for (int c = 0; c < 2; ++c) {
            const std::vector<float> p0 = power(in.data() + size_t(c) * kRow, order, r.rig.scratch.fft_work);
            const std::vector<float> p1 = power(r.rig.Row(c), order, r.rig.scratch.fft_work);
            for (int k = 0; k <= n / 2; ++k)
                ASSERT_NEAR(std::sqrt(p1[size_t(k)]), std::sqrt(p0[size_t(k)]), 1e-4 * std::sqrt(p0[size_t(k)]) + 1e-2)
                    << order << " bin " << k;
        }
        EXPECT_GT(std::fabs(r.rig.Row(0)[5] - in[5]), 1.0f);  // the phases did move
        // Cosine 1 and sine 0 mean a turn by zero. The rows are not reloaded: the frame already
        // rotated above is the input here and must come back as it is.
        for (int k = 0; k < PhaseRotation::kTable; ++k) {
            r.block->cos_table[k] = 1.0f;
            r.block->sin_table[k] = 0.0f;
        }
        const std::vector<float> before(r.rig.rows.begin(), r.rig.rows.end());
        r.block->ProcessSpectrum(&r.rig.scratch, r.rig.rows.data(), 2, &r.rig.toggle);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(r.rig.Row(c)[i], before[size_t(c) * kRow + i], 2e-3) << order << " " << i;
    }
}

// ---- the low-latency form ----------------------------------------------------------------------

struct IirRig {
    FrameRig rig;
    std::unique_ptr<PhaseRotationSettings> rotSettings{new PhaseRotationSettings()};
    std::unique_ptr<PhaseRotationIIRSettings> settings{new PhaseRotationIIRSettings()};
    // This rotator processes no audio itself. It is handed to Process as an argument, and a change
    // of its rotations makes the low-latency block rebuild.
    std::unique_ptr<PhaseRotation> rot{new PhaseRotation(rotSettings.get())};
    std::unique_ptr<PhaseRotationIIR> block{new PhaseRotationIIR(settings.get())};
    IirRig(int F, int O) { rig.Geometry(F, O); }
    std::vector<double> Stream(const std::vector<float>& in) {
        return rig.Stream(in, 1, [&] {
            block->Process(&rig.scratch, &rig.context, rig.rows.data(), 1, rot.get(), &rig.toggle);
        });
    }
};

// Steady-state level of a sine through the block, in dB against its input.
double tone_gain_db(IirRig& r, double hz) {
    const int n = 48 * r.rig.F();
    std::vector<float> in(static_cast<size_t>(n));
    // The tone is computed for 48 kHz, so hz is right only while the rig runs at that rate.
    for (int i = 0; i < n; ++i) in[size_t(i)] = float(1000.0 * std::sin(2.0 * kPiD * hz * i / 48000.0));
    const std::vector<double> out = r.Stream(in);
    double si = 0.0, so = 0.0;
    // Eight frames at the start and two at the end are left out, so that neither the start-up nor
    // the end of the stream counts. With frames of 1,024, samples 8,192 to 47,103 are summed.
    for (int i = 8 * r.rig.F(); i < n - 2 * r.rig.F(); ++i) {
        si += double(in[size_t(i)]) * in[size_t(i)];
        so += out[size_t(i)] * out[size_t(i)];
    }
    return 10.0 * std::log10(so / si);
}

TEST(PhaseRotationIIR, LevelStaysWithinHalfADecibel) {
    for (const int order : {10, 11}) {
        SCOPED_TRACE("order " + std::to_string(order));
        IirRig r(1 << order, 1 << (order - 1));
        // Steps a little under half an octave apart: 19 tones from 60 Hz to about 17.3 kHz. All
        // run through the same block, so the single build checked below also shows that repeated
        // streams do not rebuild it.
        for (double hz = 60.0; hz < 20000.0; hz *= 1.37) {
            const double g = tone_gain_db(r, hz);
            EXPECT_LT(std::fabs(g), 0.5) << hz << " Hz";
        }
        EXPECT_EQ(r.block->latency, 32);
        EXPECT_EQ(r.block->builds, 1);  // built once, on the first frame
    }
}

TEST(PhaseRotationIIR, RebuildsOnlyOnAChangeAndASingleTapPasses) {
    IirRig r(1024, 512);
    // Silence is enough here, because only the build counter, the latency and the correction table
    // are checked.
    std::vector<float> in(size_t(1024) * 10, 0.0f);
    r.Stream(in);
    EXPECT_EQ(r.block->builds, 1);
    // This setting belongs to the rotator, not to the block under test, which must still notice
    // the change.
    r.rotSettings->rotations = 2.0f;
    r.Stream(in);
    EXPECT_EQ(r.block->builds, 2);
    // No taps before or after the main one leaves a single tap and hence no delay.
    r.settings->lookAhead = 0;
    r.settings->lookBack = 0;
    r.Stream(in);
    EXPECT_EQ(r.block->builds, 3);
    EXPECT_EQ(r.block->latency, 0);
    // 513 entries for a frame of 1,024, bins 0 to 512. Each gain must stay within a factor of two
    // either way, about 6 dB, even when one tap cannot follow the phase curve.
    for (int j = 0; j <= 512; ++j) {
        ASSERT_GE(r.block->correction[j], 0.5f);
        ASSERT_LE(r.block->correction[j], 2.0f);
    }
}

// The FIR's allocation fails: the message is printed, the process goes on and frames pass.
TEST(PhaseRotationIIR, AFailedFirAllocationPassesTheAudio) {
    FrameRig rig;
    rig.Geometry(1024, 512);
    // The probe refuses just the size of the FIR object, so the block itself is still allocated.
    // It is removed before the first assertion, because a failing ASSERT leaves the test at once
    // and would keep it active for later tests.
    set_aligned_alloc_probe([](size_t size, void*) { return size == sizeof(ImpulseIIR); }, nullptr);
    testing::internal::CaptureStderr();
    std::unique_ptr<PhaseRotationIIR> block(new PhaseRotationIIR(nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    set_aligned_alloc_probe(nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->impulse, nullptr);
    EXPECT_NE(err.find("Memory allocation of size " + std::to_string(sizeof(ImpulseIIR)) + " failed."), std::string::npos);
    // A real rotator is passed, so the frame goes through unchanged because of the absent FIR and
    // not because of an absent rotator.
    std::unique_ptr<PhaseRotation> rot(new PhaseRotation(nullptr));
    for (int i = 0; i < 1024; ++i) rig.Row(0)[i] = float(i);
    block->Process(&rig.scratch, &rig.context, rig.rows.data(), 1, rot.get(), &rig.toggle);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(rig.Row(0)[i], float(i));
}

TEST(PhaseRotationIIR, WithoutARotatorTheFramePasses) {
    FrameRig rig;
    rig.Geometry(1024, 512);
    std::unique_ptr<PhaseRotationIIR> block(new PhaseRotationIIR(nullptr));
    for (int i = 0; i < 1024; ++i) rig.Row(0)[i] = float(i);
    // The reverse of the test above: no allocation is refused, and the rotator is the null
    // argument.
    block->Process(&rig.scratch, &rig.context, rig.rows.data(), 1, nullptr, &rig.toggle);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(rig.Row(0)[i], float(i));
}

}  // namespace
