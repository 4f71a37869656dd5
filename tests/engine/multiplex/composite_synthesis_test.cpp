// Stage 12's pilot, subcarrier and RDS synthesis on a worker of a framework: the pilot level and
// its ramp, the rate gates, the subcarrier's phase, the published pilot phase and the worker's copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dsp/kernels/chain_windows.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"
#include "support/test_labels.h"

namespace {

constexpr int kN = 16384;  // composite frame (chain order 12, four times oversampled)
constexpr int kHop = kN / 2;

struct Synthesis {
    FftUser fft;
    RdsEngine rds;
    std::unique_ptr<Framework> fw{new Framework()};
    int words[4] = {};
    std::unique_ptr<Mpx> M{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
    std::vector<float> window = std::vector<float>(kN, 1.0f);
    SpectralContext set;
    MainWorker* wk = nullptr;

    explicit Synthesis(float rate) {
        EXPECT_TRUE(create_rds_encoder(&rds, RdsClock{}, "", false));
        plan_rds_sample_rates(&rds, 0, 0, rate);
        fw->mpx = M.get();
        fw->rdsSettings = rds.settings;
        set.window = window.data();
        wk = &fw->MainWorkerAt(0);
        ChainContext& fx = wk->contexts[3];
        fx.frameSize = kN;
        fx.overlap = kN - kHop;
        fx.fftOrder = 14;
        fx.sampleRate = rate;
        fx.spectral = &set;
        wk->contexts[4] = fx;
        wk->contexts[0].fftOrder = 12;
        CompositeState& cs = fw->Composite();
        cs.composite_on = 1;
        cs.stereo_on = 1;
        cs.rds_on = 1;
        cs.pilot_level = 9.0f;
        cs.rds_level = 5.0f;
    }
    ~Synthesis() {
        for (ChainContext& c : wk->contexts) c.spectral = nullptr;
        fw.reset();
        destroy_rds_encoder(&rds);
    }
    void Block() { composite_synthesis(*fw, *wk, nullptr); }
};

// The pilot of the new samples: its peak over each pilot period (8 periods of 192000 / 19000).
float pilot_peak(const Mpx& m, int from, int count) {
    float peak = 0.0f;
    for (int i = from; i < from + count; ++i) peak = std::max(peak, std::fabs(m.additive[i]));
    return peak;
}

ORLAVEX_LABELS("threads");
TEST(CompositeSynthesis, PilotLevelNoRampAtStartThenALinearRamp) {
    Synthesis s(192000.0f);
    s.fw->Composite().rds_on = 0;  // the pilot alone
    s.Block();
    const float full = 327.66998f * 9.0f;
    // The first block starts at its level: the early and late periods are equally high.
    EXPECT_NEAR(pilot_peak(*s.M, kHop, 81), full, full * 2e-3);
    EXPECT_NEAR(pilot_peak(*s.M, kN - 81, 81), full, full * 2e-3);
    s.fw->Composite().pilot_level = 4.5f;
    s.Block();
    // The second block ramps linearly from 9 % to 4.5 % over its new samples.
    for (int at : {kHop, kHop + kHop / 4, kHop + kHop / 2, kN - 200}) {
        const float expected = 327.66998f * (9.0f - 4.5f * float(at + 40 - kHop) / float(kHop));
        EXPECT_NEAR(pilot_peak(*s.M, at, 81), expected, full * 0.01f) << at;
    }
    s.Block();
    EXPECT_NEAR(pilot_peak(*s.M, kHop, 81), full / 2, full * 2e-3);
}

// At 192 kHz the subcarrier is the pilot's second harmonic in phase (sin 2 theta) and its
// quadrature cos 2 theta; the published pilot phase is in cycles, from the table (192 kHz) and
// from the phase accumulator (a rate without a whole table period) alike.
ORLAVEX_LABELS("threads");
TEST(CompositeSynthesis, SubcarrierAtTwiceThePilotPhase) {
    for (float rate : {192000.0f, 192000.5f}) {
        Synthesis s(rate);
        s.Block();
        s.Block();
        EXPECT_EQ(s.rds.settings->mod.mode.load(), rate == 192000.0f ? 1 : 0);
        const Mpx& m = *s.M;
        for (int i = kHop + 10; i < kN; i += 37) {
            const double s2 = m.carrier_full[i], c2 = m.quadrature_full[i];
            ASSERT_NEAR(s2 * s2 + c2 * c2, 1.0, 1e-4) << i;
        }
        // the oscillator's values for the next sample against the published phase
        const double theta = 2.0 * M_PI * double(m.pilot_phase_out);
        EXPECT_NEAR(std::sin(theta), m.pilot_value, 2e-3) << rate;
        EXPECT_NEAR(std::sin(2.0 * theta), m.subcarrier_sin, 2e-3) << rate;
        EXPECT_NEAR(std::cos(2.0 * theta), m.subcarrier_cos, 2e-3) << rate;
        EXPECT_GE(m.pilot_phase_out, 0.0f);
        EXPECT_LT(m.pilot_phase_out, 1.0f);
    }
}

// At 96 kHz the pilot is made; the subcarrier and RDS are not (their bands are above the rate's
// Nyquist frequency).
ORLAVEX_LABELS("threads");
TEST(CompositeSynthesis, PilotOnlyAt96k) {
    Synthesis s(96000.0f);
    ChainContext& fx = s.wk->contexts[3];
    fx.frameSize = kN / 2;
    fx.overlap = kN / 4;
    fx.fftOrder = 13;
    s.Block();
    s.Block();
    const Mpx& m = *s.M;
    EXPECT_EQ(m.frame_length, kN / 2);
    float carrier = 0.0f;
    for (int i = 0; i < kN / 2; ++i) carrier = std::max(carrier, std::fabs(m.carrier_full[i]) + std::fabs(m.quadrature_full[i]));
    EXPECT_EQ(carrier, 0.0f);
    EXPECT_NEAR(pilot_peak(m, kN / 4, 41), 327.66998f * 9.0f, 327.66998f * 9.0f * 0.02f);
    EXPECT_EQ(m.rds_signal, 0.0f);
}

// Stereo off: no pilot, no subcarrier; composite off: nothing made, the stereo variant cleared.
ORLAVEX_LABELS("threads");
TEST(CompositeSynthesis, SwitchesOff) {
    Synthesis s(192000.0f);
    s.fw->Composite().stereo_on = 0;
    s.fw->Composite().rds_on = 0;
    s.Block();
    s.Block();
    for (int i = 0; i < kN; ++i) {
        ASSERT_EQ(s.M->additive[i], 0.0f);
        ASSERT_EQ(s.M->carrier_full[i], 0.0f);
    }
    s.M->stereo_variant = 1;
    s.fw->Composite().composite_on = 0;
    s.Block();
    EXPECT_EQ(s.M->stereo_variant, 0);
}

// The model's two RF option bytes, which the clipper's final transform reads, are the block's FM
// option bytes as the synthesis sets them: the first follows the pilot-off switch, the second its
// own setting.
ORLAVEX_LABELS("threads");
TEST(CompositeSynthesis, TheModelsRfOptionsFollowThePilotOffSwitchAndTheSecondOption) {
    struct Row {
        uint8_t pilot_off, option_b;
    };
    for (const Row r : {Row{0, 0}, Row{1, 0}, Row{0, 1}, Row{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "pilot off " << int(r.pilot_off) << ", option b " << int(r.option_b));
        Synthesis s(192000.0f);
        s.fw->Composite().pilot_off = r.pilot_off;
        s.fw->Composite().fm_option_b = r.option_b;
        s.Block();
        const CompositeLink& model = *s.M;
        EXPECT_EQ(model.OptionA(), r.pilot_off != 0);
        EXPECT_EQ(model.OptionB(), r.option_b != 0);
    }
}

// The block dither continues rand()'s sequence (seed 1) from a state of its own, across blocks,
// with one value per sample for every channel, in [0, 1e-9), and only over the block's samples.
TEST(CompositeDither, RandSequenceOverEveryChannelAndAcrossBlocks) {
    constexpr size_t kStride = 64;
    DitherGenerator g;
    std::vector<float> first(2 * kStride, 0.0f), second(2 * kStride, 0.0f);
    first[kStride + 5] = 0.25f;
    add_block_dither(g, first.data(), kStride, 40, 2);
    add_block_dither(g, second.data(), kStride, 24, 1);
    std::srand(1);
    float largest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        const float r = float(std::rand() & 0xFFFF) * 1.5258789e-14f;
        largest = std::max(largest, r);
        ASSERT_EQ(first[size_t(i)], r) << i;
        ASSERT_EQ(first[kStride + size_t(i)], (i == 5 ? 0.25f : 0.0f) + r) << i;
    }
    for (int i = 0; i < 24; ++i) ASSERT_EQ(second[size_t(i)], float(std::rand() & 0xFFFF) * 1.5258789e-14f) << i;
    EXPECT_GT(largest, 0.0f);
    EXPECT_LT(largest, 1e-9f);
    for (size_t i = 40; i < kStride; ++i) EXPECT_EQ(first[i] + first[kStride + i], 0.0f) << i;
    for (size_t i = 24; i < 2 * kStride; ++i) EXPECT_EQ(second[i], 0.0f) << i;
    // A second generator starts the sequence again: the state is its own.
    DitherGenerator h;
    std::srand(1);
    EXPECT_EQ(h.Next(), std::rand());
}

}  // namespace
