// The bass effect blocks Vudadororeza (both paths) and BassInYourFace with its band stages:
// construction and reset values, the meters of the first call after a reset and of later calls,
// a change of the chain's order, the follower states' limits, and what happens without scratch
// buffers or without a band stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/bass/bass_in_your_face.h"
#include "dsp/bass/vudadororeza.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "platform/aligned.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = 4224;

// A context at 48 kHz of the given order, a pool and two channels of a known frame.
struct Rig {
    explicit Rig(int order = 12) { SetOrder(order); }
    // An exhausted pool is reported to the assertion log in the working folder.
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    void SetOrder(int order) {
        context.scratchPool = pool.get();
        context.frameSize = 1 << order;
        context.overlap = context.tail = context.frameSize / 2;
        context.hop = context.frameSize / 2;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
    }
    // Channel c holds the constant level[c] over the frame.
    void Fill(float left, float right) {
        for (int i = 0; i < context.frameSize; ++i) {
            channels[size_t(i)] = left;
            channels[size_t(kStride + i)] = right;
        }
    }
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainContext context;
    ScratchRecord record;
    std::vector<float> channels = std::vector<float>(2 * kStride, 0.0f);
    std::vector<float> output = std::vector<float>(2 * kStride, 7.0f);
    uint8_t toggle = 0;
};

// One row per block kind: how it is built, run on the rig, and what its meters read.
struct BlockCase {
    const char* name;
    std::function<Audio*()> make;
    std::function<void(Audio*, Rig&)> run;
    std::function<float(Audio*, int)> meter;        // the kept meter of channel c
    std::function<void(Audio*)> restart;            // what the meter step does after reading
    std::function<void(Audio*)> check_reset_state;  // every field at its reset value
    std::function<void(Audio*)> dirty;              // moves every field away from it
};

void vud_reset_state(Audio* a, bool time_domain) {
    auto* v = static_cast<Vudadororeza*>(a);
    EXPECT_EQ(v->chain_gain, 1.0f);
    EXPECT_EQ(v->time_domain, time_domain ? 1 : 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(v->meters[c][0].load(), 0.0f);
        EXPECT_EQ(v->meters[c][1].load(), 0.0f);
        EXPECT_EQ(v->meters_restart[c].load(), 1);
        EXPECT_EQ(v->peak_state[c], 1.0f);
        EXPECT_EQ(v->level_state[c], 1.0f);
        for (int i = 0; i < kStride; ++i) ASSERT_EQ(v->tails[c][i], 0.0f);
    }
}

void vud_dirty(Audio* a) {
    auto* v = static_cast<Vudadororeza*>(a);
    v->chain_gain = 3.0f;
    for (int c = 0; c < 2; ++c) {
        v->meters[c][0] = 5.0f;
        v->meters[c][1] = 6.0f;
        v->meters_restart[c] = 0;
        v->peak_state[c] = v->level_state[c] = 9.0f;
        v->tails[c][100] = 2.0f;
    }
}

void vud_restart(Audio* a) {
    if (auto* v = dynamic_cast<Vudadororeza*>(a))
        for (auto& r : v->meters_restart) r.store(1);
}

BassInYourFace_Wideband* stage_of(Audio* a) { return static_cast<BassInYourFace*>(a)->band2.get(); }

const std::vector<BlockCase>& block_cases() {
    static const std::vector<BlockCase> cases = {
        {"VezeVode", [] { return static_cast<Audio*>(new Vudadororeza(nullptr, 0)); },
         [](Audio* a, Rig& r) {
             static_cast<Vudadororeza*>(a)->Process(&r.record, &r.context, r.channels.data(), 2, &r.toggle, 2);
         },
         [](Audio* a, int c) { return static_cast<Vudadororeza*>(a)->meters[c][0].load(); },
         vud_restart,
         [](Audio* a) { vud_reset_state(a, true); }, vud_dirty},
        {"VidodevezEded", [] { return static_cast<Audio*>(new Vudadororeza(nullptr, 1)); },
         [](Audio* a, Rig& r) {
             auto* v = static_cast<Vudadororeza*>(a);
             v->Process(&r.record, &r.context, r.channels.data(), 2, &r.toggle, 3);
             // The frame's added amount is the frame's RMS here; the rendering of the effect
             // itself comes with the process routine.
             for (int c = 0; c < 2; ++c)
                 v->StoreSpectralMeter(c, std::fabs(r.channels[size_t(c * kStride)]) / 65536.0f, r.context.frameSize);
         },
         [](Audio* a, int c) { return static_cast<Vudadororeza*>(a)->meters[c][0].load(); },
         vud_restart,
         [](Audio* a) { vud_reset_state(a, false); }, vud_dirty},
        {"VozaZiriStage", [] { return static_cast<Audio*>(new BassInYourFace(nullptr)); },
         [](Audio* a, Rig& r) {
             BassInYourFace_Wideband* s = stage_of(a);
             s->Process(&r.record, &r.context, r.channels.data(), r.output.data(), 2, &r.toggle);
             for (int c = 0; c < 2; ++c) s->StoreLevel(c, std::fabs(r.channels[size_t(c * kStride)]) / 32768.0f);
         },
         [](Audio* a, int c) { return stage_of(a)->level[c].load(); },
         [](Audio* a) { stage_of(a)->meters_restart[0] = stage_of(a)->meters_restart[1] = 1; },
         [](Audio* a) {
             auto* b = static_cast<BassInYourFace*>(a);
             ASSERT_NE(b->band1, nullptr);
             ASSERT_NE(b->band2, nullptr);
             EXPECT_EQ(b->band1->band_settings, &b->settings->band1_settings);
             EXPECT_EQ(b->band2->band_settings, &b->settings->band2_settings);
             for (BassInYourFace_Wideband* s : {b->band1.get(), b->band2.get()}) {
                 EXPECT_EQ(s->voice_effect, 0.0f);
                 EXPECT_EQ(s->speech_level, 0.0f);
                 for (int c = 0; c < 2; ++c) {
                     EXPECT_EQ(s->level[c].load(), 0.0f);
                     EXPECT_EQ(s->meters_restart[c].load(), 0);
                     EXPECT_EQ(s->peak_wide[c], 1.0f);
                     EXPECT_EQ(s->peak_low[c], 1.0f);
                     for (int i = 0; i < kStride; ++i) ASSERT_EQ(s->tail_wide[c][i] + s->tail_low[c][i], 0.0f);
                 }
             }
         },
         [](Audio* a) {
             auto* b = static_cast<BassInYourFace*>(a);
             for (BassInYourFace_Wideband* s : {b->band1.get(), b->band2.get()}) {
                 s->voice_effect = s->speech_level = 0.5f;
                 for (int c = 0; c < 2; ++c) {
                     s->level[c] = 2.0f;
                     s->meters_restart[c] = 1;
                     s->peak_wide[c] = s->peak_low[c] = 4.0f;
                     s->tail_wide[c][7] = s->tail_low[c][9] = 1.0f;
                 }
             }
         }},
    };
    return cases;
}

class BassEffectBlocks : public ::testing::TestWithParam<size_t> {
protected:
    const BlockCase& k() const { return block_cases()[GetParam()]; }
    void SetUp() override { block.reset(k().make()); }
    std::unique_ptr<Audio> block;
    Rig rig;
};

TEST_P(BassEffectBlocks, ConstructionAndResetValues) {
    k().check_reset_state(block.get());
    k().dirty(block.get());
    block->Reset();
    k().check_reset_state(block.get());
}

// The first call after a reset stores its meters; later calls keep the maxima until the meter
// step asks for a restart.
TEST_P(BassEffectBlocks, FirstCallStoresLaterCallsKeepMaxima) {
    k().dirty(block.get());
    block->Reset();
    rig.Fill(3000.0f, 1500.0f);
    k().run(block.get(), rig);
    const float loud0 = k().meter(block.get(), 0), loud1 = k().meter(block.get(), 1);
    EXPECT_GT(loud0, 0.0f);
    EXPECT_GT(loud0, loud1);
    rig.Fill(300.0f, 150.0f);
    k().run(block.get(), rig);
    EXPECT_EQ(k().meter(block.get(), 0), loud0);
    EXPECT_EQ(k().meter(block.get(), 1), loud1);
    k().restart(block.get());
    k().run(block.get(), rig);
    EXPECT_NEAR(k().meter(block.get(), 0), loud0 / 10.0f, loud0 * 1e-4f);
    EXPECT_NEAR(k().meter(block.get(), 1), loud1 / 10.0f, loud1 * 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BassEffectBlocks, ::testing::Range(size_t(0), block_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) { return block_cases()[p.param].name; });

TEST(Vudadororeza, MetersOfBothPaths) {
    Rig rig;
    rig.Fill(6553.6f, -655.36f);
    std::unique_ptr<Vudadororeza> veze(new Vudadororeza(nullptr, 0));
    veze->Process(&rig.record, &rig.context, rig.channels.data(), 2, &rig.toggle, 2);
    // RMS / 65,536 of the frame, in and out alike while the frame passes.
    EXPECT_NEAR(veze->meters[0][0].load(), 0.1f, 1e-6f);
    EXPECT_NEAR(veze->meters[1][1].load(), 0.01f, 1e-6f);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(rig.channels[size_t(i)], 6553.6f);
    // Vidodevez Eded: the amount times 24 at N = 4,096 (18 otherwise) over the chain gain; no
    // output meter. The kept value is compared before scaling, so a held meter does not grow.
    std::unique_ptr<Vudadororeza> eded(new Vudadororeza(nullptr, 1));
    eded->chain_gain = 2.0f;
    eded->StoreSpectralMeter(0, 0.01f, 4096);
    EXPECT_FLOAT_EQ(eded->meters[0][0].load(), 0.12f);
    EXPECT_EQ(eded->meters[0][1].load(), -1.0f);
    eded->StoreSpectralMeter(0, 0.01f, 4096);
    EXPECT_FLOAT_EQ(eded->meters[0][0].load(), 0.12f);
    eded->StoreSpectralMeter(0, 0.001f, 4096);
    EXPECT_FLOAT_EQ(eded->meters[0][0].load(), 0.12f);
    eded->chain_gain = 0.0f;  // taken as 0.01
    eded->meters_restart[1] = 1;
    eded->StoreSpectralMeter(1, 0.001f, 1024);
    EXPECT_FLOAT_EQ(eded->meters[1][0].load(), 1.8f);
}

TEST(Vudadororeza, FollowerStatesOutOfRangeRestart) {
    struct Case {
        float in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{nan, 1.0f}, Case{inf, 1.0f}, Case{-inf, 1.0f}, Case{4e27f, 1.0f}, Case{-4e27f, 1.0f},
                          Case{-3.95e27f, -3.9e27f}, Case{3.9e27f, 3.9e27f}, Case{0.25f, 0.25f}, Case{-2.0f, -2.0f}})
        EXPECT_EQ(Vudadororeza::SanitizeState(c.in), c.out) << c.in;
    // On the next call.
    Rig rig;
    std::unique_ptr<Vudadororeza> v(new Vudadororeza(nullptr, 0));
    v->peak_state[1] = nan;
    v->level_state[0] = 5e27f;
    v->Process(&rig.record, &rig.context, rig.channels.data(), 2, &rig.toggle, 3);
    EXPECT_EQ(v->peak_state[1], 1.0f);
    EXPECT_EQ(v->level_state[0], 1.0f);
}

// The record copies for the meter step, the toggle, the order from the context, and a call
// without scratch buffers.
TEST(Vudadororeza, RecordCopiesOrderToggleAndNoScratch) {
    BassEffectSettings s;
    s.on = 1;
    s.place = 4;
    Rig rig(10);
    std::unique_ptr<Vudadororeza> v(new Vudadororeza(&s, 1));
    EXPECT_EQ(v->showBoost.load(), 1);
    EXPECT_EQ(v->effectMode.load(), 4);
    s.place = 5;
    rig.Fill(100.0f, 100.0f);
    v->Process(&rig.record, &rig.context, rig.channels.data(), 1, &rig.toggle, 3);
    EXPECT_EQ(v->effectMode.load(), 5);
    EXPECT_EQ(v->fft_order, 10);
    EXPECT_EQ(v->sample_rate, 48000.0f);
    EXPECT_EQ(rig.toggle, 1);
    EXPECT_EQ(v->meters[1][1].load(), 0.0f);  // one channel: channel 1 untouched
    // Every buffer held elsewhere: nothing changes, the toggle included.
    std::vector<float*> held;
    while (float* b = claim_ss(rig.pool.get())) held.push_back(b);
    v->meters_restart[0] = 1;
    v->Process(&rig.record, &rig.context, rig.channels.data(), 2, &rig.toggle, 3);
    EXPECT_EQ(rig.toggle, 1);
    EXPECT_EQ(v->meters_restart[0].load(), 1);
    for (float* b : held) release_ss(rig.pool.get(), b);
    // Harmonic removal asks for four buffers; with three free the frame passes as well.
    s.remove_harmonics = 0.5f;
    float* keep[kScratchBufferCount - 3];
    for (float*& b : keep) b = claim_ss(rig.pool.get());
    v->Process(&rig.record, &rig.context, rig.channels.data(), 2, &rig.toggle, 3);
    EXPECT_EQ(v->meters_restart[0].load(), 1);
    EXPECT_EQ(rig.pool->top, 2);  // the three free ones are back
    v->Process(&rig.record, &rig.context, rig.channels.data(), 2, &rig.toggle, 1);  // mode 1: no removal
    EXPECT_EQ(v->meters_restart[0].load(), 0);
    for (float* b : keep) release_ss(rig.pool.get(), b);
}

// A change of the chain's order re-derives the stage's sizes and keeps its tails.
TEST(BassInYourFace, OrderChangeKeepsTails) {
    std::unique_ptr<BassInYourFace> b(new BassInYourFace(nullptr));
    BassInYourFace_Wideband* s = b->band1.get();
    EXPECT_EQ(s->fft_order, 12);
    EXPECT_EQ(s->fft_size, 4096);
    EXPECT_EQ(s->fft_mask, 4095);
    EXPECT_EQ(s->half_size, 2048);
    EXPECT_EQ(s->half_mask, 2047);
    EXPECT_EQ(s->sample_rate, 0.0f);
    s->tail_wide[0][5] = 3.0f;
    s->tail_low[1][4000] = -2.0f;
    s->peak_wide[1] = 7.0f;
    Rig rig(10);
    EXPECT_TRUE(b->ProcessBand(0, &rig.record, &rig.context, rig.channels.data(), rig.output.data(), 2, &rig.toggle));
    EXPECT_EQ(s->fft_order, 10);
    EXPECT_EQ(s->fft_size, 1024);
    EXPECT_EQ(s->fft_mask, 1023);
    EXPECT_EQ(s->half_size, 512);
    EXPECT_EQ(s->half_mask, 511);
    EXPECT_EQ(s->sample_rate, 48000.0f);
    EXPECT_EQ(s->tail_wide[0][5], 3.0f);
    EXPECT_EQ(s->tail_low[1][4000], -2.0f);
    EXPECT_EQ(s->peak_wide[1], 7.0f);
    EXPECT_EQ(b->band2->fft_order, 12);  // the other band was not run
}

TEST(BassInYourFace, BandGain) {
    std::unique_ptr<BassInYourFace> b(new BassInYourFace(nullptr));
    b->settings->band2_settings.quick_amount = 2.0f;
    BassInYourFace_Wideband* s = b->band2.get();
    EXPECT_FLOAT_EQ(s->Gain(), 1.0f);  // band 2: volume 0.5
    s->voice_effect = 1.0f;
    s->speech_level = 1.0f;
    EXPECT_EQ(s->Gain(), 0.0f);  // speech at full voice effect: the band adds nothing
    s->speech_level = 0.25f;
    EXPECT_FLOAT_EQ(s->Gain(), 0.75f);
}

// Without scratch buffers, or without a band stage, the band adds nothing: its output channels
// are cleared.
TEST(BassInYourFace, MissingStageOrScratchAddsNothing) {
    Rig rig;
    {
        std::unique_ptr<BassInYourFace> b(new BassInYourFace(nullptr));
        std::vector<float*> held;
        while (float* p = claim_ss(rig.pool.get())) held.push_back(p);
        b->band1->level[0] = 0.5f;
        EXPECT_TRUE(b->ProcessBand(0, &rig.record, &rig.context, rig.channels.data(), rig.output.data(), 2, &rig.toggle));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i) ASSERT_EQ(rig.output[size_t(c * kStride + i)], 0.0f);
        EXPECT_EQ(rig.output[4096], 7.0f);  // beyond the frame
        EXPECT_EQ(b->band1->level[0].load(), 0.5f);
        EXPECT_EQ(rig.toggle, 0);
        for (float* p : held) release_ss(rig.pool.get(), p);
    }
    // The second band stage's allocation fails.
    struct Probe {
        int calls = 0;
    } probe;
    set_aligned_alloc_probe(
        [](size_t size, void* ctx) {
            if (size != sizeof(BassInYourFace_Wideband)) return false;
            return ++static_cast<Probe*>(ctx)->calls == 2;
        },
        &probe);
    std::unique_ptr<BassInYourFace> b(new BassInYourFace(nullptr));
    set_aligned_alloc_probe(nullptr, nullptr);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_NE(b->band1, nullptr);
    EXPECT_EQ(b->band2, nullptr);
    b->Reset();
    std::fill(rig.output.begin(), rig.output.end(), 7.0f);
    EXPECT_FALSE(b->ProcessBand(1, &rig.record, &rig.context, rig.channels.data(), rig.output.data(), 2, &rig.toggle));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(rig.output[size_t(c * kStride + i)], 0.0f);
    EXPECT_TRUE(b->ProcessBand(0, &rig.record, &rig.context, rig.channels.data(), rig.output.data(), 2, &rig.toggle));
}

}  // namespace
