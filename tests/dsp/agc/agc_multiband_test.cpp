// The multiband AGC and its new-style bass and highs stage, run on interleaved blocks as the
// chain's AGC stage runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "agc_block_rig.h"
#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/filters/output_filter.h"
#include "support/test_support.h"

namespace {

using namespace agc_test;

constexpr float kFarAbove = 1e9f;

struct Multiband {
    BlockRig& r;
    AgcMultibandSettings settings;
    AgcCoreSettings core;
    std::unique_ptr<AgcMultiband> block;
    std::vector<float> staged = BlockRig::Buffer(), out = BlockRig::Buffer();
    explicit Multiband(BlockRig& rig, int bands = 3) : r(rig) {
        settings.core = &core;
        settings.band_count = bands;
        block.reset(new AgcMultiband(&settings));
    }
    // One block: the new-style stage when either of its switches is on, then the bands.
    const float* Run(const float* in) {
        const float* src = in;
        if (settings.separate_bass || settings.separate_highs) {
            block->ProcessNewStyle(&r.record, r.Context(), r.spectrum.data(), in, in, staged.data());
            src = staged.data();
        }
        block->Process(&r.record, nullptr, r.Context(), r.spectrum.data(), src, src, out.data(), nullptr);
        return out.data();
    }
};

// ---------------------------------------------------------------- complementary splits

enum class Kind { Bands1, Bands2, Bands3, Bands3NewStyle, BassAgc, Deesser };

struct IdentityCase {
    Kind kind;
    const char* name;
};

// With every target far above the signal each block gives its input back: the gains stay at 1
// and the splits and crossovers add up to the whole signal.
TEST(AgcBlocks, FarTargetsReturnTheInput) {
    const IdentityCase cases[] = {{Kind::Bands1, "one band"},
                                  {Kind::Bands2, "two bands"},
                                  {Kind::Bands3, "three bands"},
                                  {Kind::Bands3NewStyle, "three bands with the new-style stage"},
                                  {Kind::BassAgc, "bass AGC"},
                                  {Kind::Deesser, "AGC de-esser"}};
    std::mt19937 rng(11);
    for (const IdentityCase& c : cases) {
        for (const float rate : {48000.0f, 44100.0f}) {
            for (const int n : {1024, 2048, 4096}) {
                SCOPED_TRACE(::testing::Message() << c.name << " at " << rate << " Hz, N = " << n);
                BlockRig rig(n, rate, n / 2);
                Multiband mb(rig, c.kind == Kind::Bands1 ? 1 : c.kind == Kind::Bands2 ? 2 : 3);
                mb.core.target_level = kFarAbove;
                if (c.kind == Kind::Bands3NewStyle) mb.settings.separate_bass = mb.settings.separate_highs = 1;
                std::unique_ptr<AgcBass> bass(new AgcBass(nullptr));
                bass->target_scale = kFarAbove;
                float limit = kFarAbove;
                std::unique_ptr<AgcDeesser> deesser(new AgcDeesser(&limit));
                std::vector<float> in, block = BlockRig::Buffer();
                for (int b = 0; b < 3; ++b) {
                    noise(in, n, 3000.0, rng);
                    const float* result = block.data();
                    std::copy(in.begin(), in.end(), block.begin());
                    if (c.kind == Kind::BassAgc) {
                        bass->Process(&rig.record, nullptr, rig.Context(), rig.spectrum.data(), block.data());
                    } else if (c.kind == Kind::Deesser) {
                        float* p = block.data();
                        deesser->Process(&rig.record, nullptr, rig.Context(), rig.spectrum.data(), &p);
                        ASSERT_EQ(p, block.data());  // a buffer from outside the pool is kept
                    } else {
                        result = mb.Run(in.data());
                    }
                    // The bands and splits give the input back to an ulp of its peaks (3e-7 of the
                    // RMS); the new-style stage's extra gains may still rise by sb = 1 + 6.4e-5 for
                    // a few frames where the signal crosses zero (1e-5 of the RMS).
                    EXPECT_LT(relative_error(result, in.data(), n), 1e-4) << "block " << b;
                }
                EXPECT_EQ(std::count(rig.Pool()->in_use, rig.Pool()->in_use + kScratchBufferCount, 1), 0)
                    << "every buffer given back";
            }
        }
    }
}

// ---------------------------------------------------------------- band behaviour

// A stream of blocks of N = 4,096 frames at 48 kHz through the bands. The blocks do not overlap:
// the test signals are not shaped by the chain's frame window, which the measurement of
// overlapped blocks takes them to be.
struct Stream {
    static constexpr int kN = 4096;
    BlockRig rig{kN, 48000.0f, 0};
    Multiband mb;
    std::vector<float> in;
    long at = 0;
    explicit Stream(int bands) : mb(rig, bands) { mb.core.target_level = 10000.0f; }
    // One block made by fill(in, start) (in is cleared first); returns the output.
    template <class F>
    const float* Block(F fill) {
        in.assign(2 * size_t(kN), 0.0f);
        fill(in, at);
        at += kN;
        return mb.Run(in.data());
    }
    double Db(const float* out, double freq, int c = 0) const {
        return db(tone_amplitude(out, kN, c, freq, 48000.0, at - kN) /
                  tone_amplitude(in.data(), kN, c, freq, 48000.0, at - kN));
    }
};

// 105.5 Hz: whole periods in a block (bin 9), so the tone is measured apart from the others.
constexpr double kBin9 = 9 * 48000.0 / 4096;

// Peak amplitude of a sine at `level` on the Agc's scale.
double amp(double level) { return sine_amplitude_for_level(level); }

// With one band the output is the input times one gain: every frequency is lowered alike.
TEST(AgcMultiband, OneBandIsOneGain) {
    Stream st(1);
    const float* out = nullptr;
    auto mix = [](std::vector<float>& x, long at) {
        add_sine(x, Stream::kN, amp(20000.0), 100.0, 48000.0, at);
        add_sine(x, Stream::kN, amp(20000.0), 1000.0, 48000.0, at);
        add_sine(x, Stream::kN, amp(20000.0), 8000.0, 48000.0, at);
    };
    for (int b = 0; b < 40; ++b) out = st.Block(mix);
    const double d100 = st.Db(out, 100.0), d1k = st.Db(out, 1000.0), d8k = st.Db(out, 8000.0);
    EXPECT_LT(d1k, -3.0);
    EXPECT_NEAR(d100, d1k, 0.05);
    EXPECT_NEAR(d8k, d1k, 0.05);
    EXPECT_NEAR(st.mb.block->meter_gain[0], st.mb.block->band_agc[0]->max_applied_gain[0], 0.0f);
}

// A 6 kHz tone above band 3's target (1.2 x 0.33 x the band-1 target) but below band 1's
// (1.2 x the band-1 target): band 3 is lowered, the tone with it, while band 1 (and band 2,
// which is never below band 1) stays at unity and a quiet 105 Hz tone passes unchanged.
TEST(AgcMultiband, LoudHighToneLowersTheUpperBand) {
    Stream st(3);
    st.mb.settings.lock_bass_to_band2 = 0.0f;
    const float* out = nullptr;
    auto mix = [](std::vector<float>& x, long at) {
        add_sine(x, Stream::kN, amp(8000.0), 6000.0, 48000.0, at);
        add_sine(x, Stream::kN, amp(300.0), kBin9, 48000.0, at);
    };
    for (int b = 0; b < 40; ++b) out = st.Block(mix);
    AgcMultiband& m = *st.mb.block;
    for (int c = 0; c < 2; ++c) {
        EXPECT_GE(m.band_agc[0]->max_applied_gain[c], 0.999f);
        EXPECT_GE(m.band_agc[2]->max_applied_gain[c], 0.999f);
        EXPECT_LT(m.band_agc[3]->max_applied_gain[c], 0.9f);
    }
    EXPECT_LT(st.Db(out, 6000.0), -4.0);
    EXPECT_NEAR(st.Db(out, kBin9), 0.0, 0.05);
}

// Without the lock, band 2 rides between band 1's gains and band 1's ceilings times the highs
// maximum relative volume, whatever the balance of the programme.
TEST(AgcMultiband, BandTwoStaysWithinBandOne) {
    Stream st(2);
    st.mb.settings.lock_bass_to_band2 = 0.0f;
    const float highsMax = st.mb.settings.highs_max_relative_volume;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> level(1000.0, 60000.0);
    for (int b = 0; b < 80; ++b) {
        const double bass = level(rng), highs = level(rng) * (b % 8 < 4 ? 0.05 : 1.0);
        st.Block([&](std::vector<float>& x, long at) {
            add_sine(x, Stream::kN, amp(bass), 80.0, 48000.0, at);
            add_sine(x, Stream::kN, amp(highs), 3000.0, 48000.0, at);
        });
        const Agc& a0 = *st.mb.block->band_agc[0];
        const Agc& a2 = *st.mb.block->band_agc[2];
        for (int c = 0; c < 2; ++c) {
            ASSERT_GE(a2.main_gain[c], a0.main_gain[c]) << b;
            ASSERT_GE(a2.slow_gain[c], a0.slow_gain[c]) << b;
            ASSERT_LE(a2.main_gain[c], a0.row_main_ceiling[0][c] * highsMax * (1.0f + 1e-6f)) << b;
            ASSERT_LE(a2.slow_gain[c], a0.row_slow_ceiling[0][c] * highsMax * (1.0f + 1e-6f)) << b;
        }
    }
}

// With the lock, the guide measures band 1 for band 2's links, and band 1 then follows band 2:
// a loud bass under quiet highs is lowered less than band 1 measured alone would lower it.
TEST(AgcMultiband, LockedBandOneFollowsBandTwo) {
    Stream st(2);
    st.mb.settings.lock_bass_to_band2 = 1.0f;
    const float* out = nullptr;
    auto mix = [](std::vector<float>& x, long at) {
        add_sine(x, Stream::kN, amp(40000.0), 80.0, 48000.0, at);
        add_sine(x, Stream::kN, amp(1500.0), 3000.0, 48000.0, at);
    };
    for (int b = 0; b < 40; ++b) out = st.Block(mix);
    const AgcMultiband& m = *st.mb.block;
    const Agc& a0 = *m.band_agc[0];
    const Agc& guide = *m.band_agc[1];
    const Agc& a2 = *m.band_agc[2];
    EXPECT_EQ(a0.relative_lock, 1);
    EXPECT_FLOAT_EQ(a0.relative_lock_strength, 2.0f);
    EXPECT_EQ(std::memcmp(a0.link_combined_gain, a2.row_combined_gain, sizeof a0.link_combined_gain), 0);
    EXPECT_EQ(std::memcmp(a2.link_main_gain, guide.row_main_gain, sizeof a2.link_main_gain), 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_LT(guide.main_gain[c], 0.009f);             // the guide measured the loud bass
        EXPECT_GT(a0.main_gain[c], guide.main_gain[c] * 1.05f);  // band 1 pulled up by band 2
    }
    EXPECT_LT(st.Db(out, 80.0), -3.0);
}

// Matrix mode: every Agc measures the pair as mid and side on their own (channel link 1, no
// cross-limit), so a quiet side keeps its gain under a loud mid; linked left and right would
// pull the quiet channel down with the loud one.
TEST(AgcMultiband, MatrixMeasuresMidAndSideApart) {
    for (const int matrix : {1, 0}) {
        SCOPED_TRACE(matrix);
        Stream st(3);
        st.mb.settings.matrix = uint8_t(matrix);
        st.mb.settings.separate_bass = st.mb.settings.separate_highs = 1;
        for (int b = 0; b < 30; ++b)
            st.Block([](std::vector<float>& x, long at) {
                for (int i = 0; i < Stream::kN; ++i) {
                    const double t = double(at + i) / 48000.0;
                    x[2 * i] = float(amp(40000.0) * std::sin(kTwoPi * 500.0 * t));
                    x[2 * i + 1] = float(amp(1000.0) * std::sin(kTwoPi * 700.0 * t));
                }
            });
        const AgcMultiband& m = *st.mb.block;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(m.band_agc[i]->matrix_detect, matrix) << i;
            if (matrix) {
                EXPECT_EQ(m.band_agc[i]->channel_link, 1.0f) << i;
                EXPECT_EQ(m.band_agc[i]->link_channels, 0) << i;
            }
        }
        const float quiet = m.band_agc[0]->max_applied_gain[1];
        if (matrix) EXPECT_GE(quiet, 0.999f);
        else EXPECT_LT(quiet, 0.9f);
        EXPECT_LT(m.band_agc[0]->max_applied_gain[0], 0.9f);
    }
}

// ---------------------------------------------------------------- start gain and buffers

// The start gain is a request taken at the next block: the Agc objects keep their gains until
// then, the block starts from it, and values that are not gains are refused.
TEST(AgcMultiband, PresetGainsTakenAtTheNextBlock) {
    Stream st(3);
    AgcMultiband& m = *st.mb.block;
    m.new_style_state[0] = 1.5f;
    m.PresetGains(0.004f);
    m.PresetGains(std::nanf(""));
    m.PresetGains(-1.0f);
    for (const auto& a : m.band_agc) EXPECT_EQ(a->main_gain[0], 1.0f);
    st.Block([](std::vector<float>&, long) {});  // silence: the gains barely move
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_GE(m.band_agc[i]->main_gain[c], 0.004f) << i;
            EXPECT_LT(m.band_agc[i]->main_gain[c], 0.0042f) << i;
        }
    }
    EXPECT_EQ(m.band_agc[4]->main_gain[0], 0.004f);  // new-style Agc objects: set, not run
    EXPECT_EQ(m.new_style_state[0], 1.0f);
    // Taken once: later blocks continue from where the gains went.
    const float g = m.band_agc[0]->main_gain[0];
    st.Block([](std::vector<float>&, long) {});
    EXPECT_GE(m.band_agc[0]->main_gain[0], g);
}

// A feeding thread sends start gains while the chain's thread runs blocks: the request is the
// only shared state (the sanitizer build checks it).
ORLAVEX_LABELS("threads");
TEST(AgcMultiband, PresetGainsFromAnotherThread) {
    Stream st(3);
    AgcMultiband& m = *st.mb.block;
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        float g = 0.001f;
        while (!stop.load()) {
            m.PresetGains(g);
            g = g < 0.01f ? g + 0.0001f : 0.001f;
        }
    });
    for (int b = 0; b < 20; ++b)
        st.Block([](std::vector<float>& x, long at) { add_sine(x, Stream::kN, amp(5000.0), 440.0, 48000.0, at); });
    stop = true;
    feeder.join();
    m.PresetGains(0.002f);
    st.Block([](std::vector<float>&, long) {});
    EXPECT_LT(m.band_agc[0]->main_gain[0], 0.0021f);
}

// An exhausted pool passes the block through: the output is the input (and the reference, for
// the new-style stage).
TEST(AgcMultiband, ExhaustedPoolPassesTheBlock) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    Stream st(3);
    st.mb.settings.separate_bass = st.mb.settings.separate_highs = 1;
    std::vector<float*> held;
    while (float* b = claim_ss(st.rig.Pool())) held.push_back(b);
    for (int b = 0; b < 2; ++b) {
        const float* out = st.Block([](std::vector<float>& x, long at) {
            add_sine(x, Stream::kN, amp(60000.0), 200.0, 48000.0, at);
        });
        EXPECT_EQ(std::memcmp(out, st.in.data(), sizeof(float) * 2 * Stream::kN), 0);
    }
    for (float* b : held) release_ss(st.rig.Pool(), b);
    // Without the worker's arena and FFT work buffer the block passes as well.
    std::vector<float> out = BlockRig::Buffer();
    st.mb.block->Process(nullptr, nullptr, st.rig.Context(), st.rig.spectrum.data(), st.in.data(), st.in.data(),
                         out.data(), nullptr);
    EXPECT_EQ(std::memcmp(out.data(), st.in.data(), sizeof(float) * 2 * Stream::kN), 0);
}

}  // namespace
