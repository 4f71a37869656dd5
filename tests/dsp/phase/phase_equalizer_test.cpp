// The phase equalizer against its timing: the shortest drawn delay leaves L + 1 samples late and
// is reported so; a drawn step in delay appears as that step in group delay (scipy); long flat
// delays keep the main impulse inside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/equalizer/peq_curve.h"
#include "dsp/phase/phase_equalizer.h"
#include "platform/aligned.h"
#include "frame_rig.h"

namespace {

using phasetest::FrameRig;

struct EqRig {
    FrameRig rig;
    std::unique_ptr<PhaseEqualizerSettings> settings{new PhaseEqualizerSettings()};
    std::unique_ptr<PhaseEqualizer> block;
    explicit EqRig(int F = 2048, int C = 1024, float rate = 48000.0f) {
        rig.Geometry(F, C, rate);
        block.reset(new PhaseEqualizer(settings.get()));
    }
    // Delay curve: `low` ms on the points below `split`, `high` ms from there on.
    void Curve(float low, float high, int split = 128) {
        float points[peq_data::kValues];
        for (int k = 0; k < peq_data::kValues; ++k) points[k] = k < split ? low : high;
        peq_write_curve(&settings->peq, points);
    }
    std::vector<double> Stream(const std::vector<float>& in) {
        return rig.Stream(in, 2, [&] { block->Process(&rig.scratch, &rig.context, rig.rows.data(), 2, &rig.toggle); });
    }
};

// The block's response to a unit impulse at `at`, from `at` on.
std::vector<double> impulse_response(EqRig& r, int at, size_t length) {
    std::vector<float> in(size_t(at) + length + size_t(r.rig.F()), 0.0f);
    in[size_t(at)] = 1.0f;
    const std::vector<double> out = r.Stream(in);
    return std::vector<double>(out.begin() + at, out.begin() + at + long(length));
}

size_t peak_index(const std::vector<double>& h) {
    size_t best = 0;
    for (size_t i = 1; i < h.size(); ++i)
        if (std::fabs(h[i]) > std::fabs(h[best])) best = i;
    return best;
}

double energy(const std::vector<double>& h) {
    double e = 0.0;
    for (double v : h) e += v * v;
    return e;
}

TEST(PhaseEqualizer, FlatZeroCurveIsAPureDelayOfSeventeenAndReportsIt) {
    EqRig r;
    r.Curve(0.0f, 0.0f);
    const std::vector<double> h = impulse_response(r, 4096, 4096);
    EXPECT_EQ(r.block->lookahead, 16);
    EXPECT_EQ(r.block->tap_count, 32);
    EXPECT_EQ(r.block->latency, 17);
    for (size_t i = 0; i < h.size(); ++i) EXPECT_NEAR(h[i], i == 17 ? 1.0 : 0.0, 2e-4) << "sample " << i;
}

TEST(PhaseEqualizer, QualityZeroDelaysByOneSample) {
    EqRig r;
    r.settings->lookaheadQuality = 0.0f;
    r.Curve(0.0f, 0.0f);
    const std::vector<double> h = impulse_response(r, 4096, 256);
    EXPECT_EQ(r.block->latency, 1);
    EXPECT_EQ(peak_index(h), 1u);
    EXPECT_NEAR(h[1], 1.0, 2e-4);
}

// Flat curves of any length: the main impulse stays in the window and leaves L + 1 late (the
// window starts at the shortest delay; the constant part of a flat curve is not kept).
TEST(PhaseEqualizer, LongFlatCurvesKeepTheMainImpulse) {
    for (const float ms : {1.0f, 5.0f, 10.0f, 40.0f}) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        EqRig r;
        r.Curve(ms, ms);
        const std::vector<double> h = impulse_response(r, 4096, 4096);
        EXPECT_EQ(r.block->latency, r.block->lookahead + 1);
        EXPECT_NEAR(double(peak_index(h)), double(r.block->latency), 1.0);
        EXPECT_GT(energy(h), 0.95);
        EXPECT_LT(energy(h), 1.05);
    }
}

// scipy.signal.group_delay of the measured impulse response at 600 Hz and 12 kHz, both far from
// the step (curve point 200, about 4.3 kHz), where the window's finite length leaves no ripple.
std::vector<double> group_delays(const std::vector<double>& h) {
    return phasetest::python_on(h, "w, y = ss.group_delay((x, [1.0]), w=[600.0, 12000.0], fs=48000.0)", 2);
}

TEST(PhaseEqualizer, TwoLevelCurveGivesTheDrawnGroupDelayStep) {
    struct Case {
        float low, high;
    };
    for (const Case k : {Case{0.0f, 2.0f}, Case{3.0f, 0.0f}, Case{5.0f, 8.0f}}) {
        SCOPED_TRACE(std::to_string(k.low) + " / " + std::to_string(k.high) + " ms");
        EqRig r;
        r.Curve(k.low, k.high, 200);
        const std::vector<double> h = impulse_response(r, 8192, 8192);
        const std::vector<double> gd = group_delays(h);
        ASSERT_EQ(gd.size(), 2u) << "python3 with numpy and scipy is needed";
        const double drawn = double(k.high - k.low) * 48.0;
        EXPECT_NEAR(gd[1] - gd[0], drawn, 1.0);
        // The shorter of the two delays leaves L + 1 samples late, as reported.
        EXPECT_NEAR(std::min(gd[0], gd[1]), double(r.block->latency), 1.0);
    }
}

// At 192 kHz a 0 / 40 ms curve with double look-ahead needs 13,023 taps: the late end of the
// window is trimmed and the early arrivals (the 0 ms part, the whole low band) stay.
TEST(PhaseEqualizer, OverlongWindowKeepsTheEarlyArrivals) {
    EqRig r(4096, 2048, 192000.0f);
    r.settings->lookaheadQuality = 2.0f;
    r.Curve(0.0f, 40.0f, 200);
    const int n = 192000;
    std::vector<float> in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) in[size_t(i)] = float(1000.0 * std::sin(2.0 * 3.14159265358979 * 200.0 * i / 192000.0));
    const std::vector<double> out = r.Stream(in);
    EXPECT_EQ(r.block->tap_count, PhaseEqualizer::kMaxTaps);
    double si = 0.0, so = 0.0;
    for (int i = n / 2; i < n - 8192; ++i) {
        si += double(in[size_t(i)]) * in[size_t(i)];
        so += out[size_t(i)] * out[size_t(i)];
    }
    EXPECT_NEAR(10.0 * std::log10(so / si), 0.0, 0.5);
}

TEST(PhaseEqualizer, DirectFormSwitchAloneRebuildsNothingAndGivesTheSameOutput) {
    EqRig fast, slow;
    fast.Curve(0.0f, 2.0f);
    slow.Curve(0.0f, 2.0f);
    std::vector<float> in(48000);
    uint32_t s = 1;
    for (float& v : in) {
        s = s * 1664525u + 1013904223u;
        v = float(int32_t(s >> 8) % 2000);
    }
    std::vector<double> a, b;
    // The slow block switches to the direct form after its first frame (the build is done then).
    int frame = 0;
    a = fast.Stream(in);
    b = slow.rig.Stream(in, 2, [&] {
        if (frame++ == 1) {
            slow.settings->forceTraditional = 1;
        }
        const int32_t counter = slow.block->key_counter;
        slow.block->Process(&slow.rig.scratch, &slow.rig.context, slow.rig.rows.data(), 2, &slow.rig.toggle);
        if (frame > 1) {
            EXPECT_EQ(counter, slow.block->key_counter);
        }
    });
    // The direct form's input history starts when it is switched on: compare from two frames on.
    double err = 0.0, ref = 0.0;
    for (size_t i = 6144; i < 40000; ++i) {
        err = std::max(err, std::fabs(a[i] - b[i]));
        ref = std::max(ref, std::fabs(a[i]));
    }
    EXPECT_GT(ref, 100.0);
    EXPECT_LT(err / ref, 1e-4);
}

TEST(PhaseEqualizer, ChangesOfTheCurveOrQualityRebuildAndSettleOnce) {
    EqRig r;
    r.Curve(0.0f, 0.0f);
    std::vector<float> in(16384, 0.0f);
    r.Stream(in);
    const int latency = r.block->latency;
    r.settings->lookaheadQuality = 2.0f;
    r.Stream(in);
    EXPECT_EQ(r.block->latency, 33);
    EXPECT_NE(r.block->latency, latency);
    r.Curve(0.0f, 4.0f);
    r.Stream(in);
    EXPECT_EQ(r.block->key_counter, r.settings->peq.changeCounter);
    EXPECT_GT(r.block->latency, 33);
}

TEST(PhaseEqualizer, AFailedFirAllocationPassesTheAudio) {
    FrameRig rig;
    rig.Geometry(1024, 512);
    std::unique_ptr<PhaseEqualizerSettings> settings(new PhaseEqualizerSettings());
    set_aligned_alloc_probe([](size_t size, void*) { return size == sizeof(ImpulseFIR<14>); }, nullptr);
    testing::internal::CaptureStderr();
    std::unique_ptr<PhaseEqualizer> block(new PhaseEqualizer(settings.get()));
    const std::string err = testing::internal::GetCapturedStderr();
    set_aligned_alloc_probe(nullptr, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->fir, nullptr);
    EXPECT_NE(err.find("Memory allocation of size " + std::to_string(sizeof(ImpulseFIR<14>)) + " failed."), std::string::npos)
        << err;
    for (int i = 0; i < 1024; ++i) rig.Row(0)[i] = float(i);
    block->Process(&rig.scratch, &rig.context, rig.rows.data(), 1, &rig.toggle);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(rig.Row(0)[i], float(i));
}

TEST(PhaseEqualizer, WithoutSettingsTheFramePassesUnchanged) {
    FrameRig rig;
    rig.Geometry(1024, 512);
    std::unique_ptr<PhaseEqualizer> block(new PhaseEqualizer(nullptr, nullptr));
    for (int i = 0; i < 1024; ++i) rig.Row(0)[i] = float(i);
    block->Process(&rig.scratch, &rig.context, rig.rows.data(), 1, &rig.toggle);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(rig.Row(0)[i], float(i));
}

}  // namespace
