// Stages 14 to 17 of the low-latency chain run through a spy call table: which blocks run under
// which switches, hear points, bypass and channel counts, the values they are handed (pre-filter
// cutoff, rotation, multiband run values), the stereo boost's band record, the side-chain
// high-pass values, the input gain and the microphone chain with its mix and held peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/stereo/boost_band_settings.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_frames.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_dynamics.h"
#include "support/low_latency_stage_rig.h"
#include "support/test_labels.h"

namespace {

// Each test sets switches on a Rig, runs one pass and then reads the spy's log of calls, so it
// checks which steps ran and with what values rather than how they sound. Work that shows in the
// samples, such as the input gain and the microphone mix, is checked on the buffers. The
// side-chain, boost band and microphone mix helpers are also called directly, without a rig. The
// last test replaces the single pass with real worker threads and a spy that checks block order.
constexpr int kStride = 4224;

// Only capture and apply do their real work here. Every other block just leaves a log entry, so
// samples change only through those pairs and through what the stages compute themselves.
struct Spy : testsupport::LowLatencyCallLog {
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        if (c.block == LowLatencyBlock::Capture || c.block == LowLatencyBlock::Apply) low_latency_real_call(nullptr, r, c);
        static_cast<Spy*>(ctx)->log.push_back(c);
    }
};

// The rig owns the blocks and the microphone buffer, while the chain and the run hold raw pointers
// to them. A test may therefore write into mic but must not resize it, or run.mic would point at
// freed memory.
struct Rig : testsupport::LowLatencyStageRigBase {
    explicit Rig(int frame = 128, int channels = 2) {
        Wire(frame, channels, &Spy::Call, &spy);
        chain->blocks.stereo[0] = correction.get();
        chain->blocks.stereo[1] = image.get();
        chain->blocks.stereoBoost = boost.get();
        // Half the frame, so the overlap ratio starts at 0.5. A test that needs another ratio
        // overwrites context.hop before the pass.
        context.hop = frame / 2;
        mic.assign(size_t(2) * kStride, 0.0f);
        // A ramp without zeros that differs by channel: channel 0 begins at 1 and channel 1 at
        // 1001. With these short frames no value occurs in both channels, so a swapped channel or
        // a missed sample shows.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frame; ++i) buffers[size_t(c) * kStride + i] = float(1 + i + 1000 * c);
        run.mic = mic.data();
    }
    // This body runs before the members are destroyed, so the chain drops its raw block pointers
    // while the blocks still exist.
    ~Rig() { chain->blocks = ChainBlocks{}; }
    // The stages run in ascending order within one begin and end, so the log's order is stage
    // order and First() finds the earliest stage's call.
    void Pass() {
        BeginPass();
        RunStages({14, 15, 16, 17});
        EndPass();
    }
    // Channels lie one after another, kStride floats apart, whatever the frame length; the
    // microphone buffer has the same layout.
    float* Main(int c) { return buffers.data() + size_t(c) * kStride; }
    float* Mic(int c) { return mic.data() + size_t(c) * kStride; }
    std::unique_ptr<Stereo> correction{new Stereo(&settings->azimuth)};
    std::unique_ptr<Stereo> image{new Stereo(&settings->stereoImage)};
    std::unique_ptr<StereoBoostWrapper> boost{new StereoBoostWrapper(&settings->reverbProtection)};
    std::vector<float> mic;
    Spy spy;
};

// One block of these stages: its switch, its hear position (-1: none), whether it consults
// bypass, how many capture and apply pairs it brings (the image also brings the rotation step's), and how it behaves in mono (Stereo: the
// block itself is skipped but its pair runs; Skip: nothing runs; Runs: as in stereo).
enum class Mono { Runs, Stereo, Skip };
struct BlockCase {
    const char* name;
    LowLatencyBlock block;
    int stage;
    // The lowest hear point at which the block runs: with 11, hear point 10 leaves it out while 11
    // and 99 let it through.
    int position;
    bool consultsBypass;
    // Counted whenever the step is active, even if mono keeps the block itself from being called.
    int pairs;
    Mono mono;
    // Lambdas without captures convert to this plain function pointer. Each one turns on just what
    // its row needs; the microphone rows set the stage's own switch as well as the block's.
    void (*on)(Rig&);
};

const BlockCase kBlocks[] = {
    {"prefilter", LowLatencyBlock::PreFilter, 14, 56, true, 0, Mono::Runs, [](Rig& r) { r.run.sw.preFilter = 1; }},
    {"correction", LowLatencyBlock::StereoCorrection, 14, 6, true, 1, Mono::Stereo,
     [](Rig& r) { r.run.sw.stereoCorrection = 1; }},
    {"boost", LowLatencyBlock::StereoBoost, 14, 8, true, 0, Mono::Stereo, [](Rig& r) { r.run.sw.stereoBoost = 1; }},
    {"image", LowLatencyBlock::StereoImage, 14, 9, true, 2, Mono::Stereo, [](Rig& r) { r.run.sw.stereoImage = 1; }},
    {"rotation", LowLatencyBlock::StereoRotation, 14, 9, true, 1, Mono::Stereo,
     [](Rig& r) { r.settings->stereoImage.lminREnabled = 1; }},
    {"delay", LowLatencyBlock::StereoDelay, 14, 11, true, 1, Mono::Skip, [](Rig& r) { r.run.sw.stereoDelay = 1; }},
    {"reverb", LowLatencyBlock::Reverb, 14, 13, false, 1, Mono::Stereo, [](Rig& r) { r.run.sw.stereoReverb = 1; }},
    {"channel delay", LowLatencyBlock::ChannelDelay, 14, 12, true, 0, Mono::Skip,
     [](Rig& r) { r.run.sw.channelDelay = 1; }},
    {"natural", LowLatencyBlock::NaturalDynamics, 15, 14, true, 1, Mono::Runs,
     [](Rig& r) { r.run.sw.naturalDynamics = 1; }},
    {"phase eq", LowLatencyBlock::PhaseEqualizer, 16, 18, true, 0, Mono::Runs,
     [](Rig& r) { r.run.sw.phaseEqualizer = 1; }},
    {"auto eq", LowLatencyBlock::AutoEq, 16, 19, true, 0, Mono::Runs, [](Rig& r) { r.run.sw.autoEq = 1; }},
    {"mic dehummer", LowLatencyBlock::MicDehummer, 17, -1, true, 1, Mono::Runs,
     [](Rig& r) { r.run.sw.microphone = 1, r.run.sw.micPnr = 1; }},
    {"mic dereverb", LowLatencyBlock::MicDeReverb, 17, -1, true, 0, Mono::Runs,
     [](Rig& r) { r.run.sw.microphone = 1, r.run.sw.micDeReverb = 1; }},
    {"mic gate", LowLatencyBlock::MicGate, 17, -1, true, 0, Mono::Runs,
     [](Rig& r) { r.run.sw.microphone = 1, r.run.sw.micGate = 1; }},
    {"mic compressor", LowLatencyBlock::MicCompressor, 17, -1, true, 0, Mono::Runs,
     [](Rig& r) { r.run.sw.microphone = 1, r.run.sw.micCompressor = 1; }},
    {"mic multiband", LowLatencyBlock::MicMultiband, 17, -1, true, 0, Mono::Runs,
     [](Rig& r) { r.run.sw.microphone = 1, r.run.sw.micMultiband = 1; }},
    {"mic compressor 2", LowLatencyBlock::MicCompressor2, 17, -1, true, 1, Mono::Runs,
     [](Rig& r) { r.run.sw.microphone = 1, r.run.sw.micCompressor2 = 1; }},
};

// Every combination gets a fresh rig, 24 for each row, so no switch or log entry carries over from
// one to the next. The expected counts are derived from the row's columns alone, so a new block
// needs only a new row.
TEST(LowLatencyEffects, BlocksFollowSwitchHearPointBypassAndChannels) {
    for (const BlockCase& b : kBlocks) {
        // Rows without a hear position still get three hear points, 19, 20 and 99, and must run at
        // all of them, which shows that the hear point has no say there.
        const int base = b.position < 0 ? 20 : b.position;
        for (bool on : {false, true})
            for (int hear : {base - 1, base, 99})
                for (bool bypass : {false, true})
                    for (int channels : {1, 2}) {
                        SCOPED_TRACE(testing::Message() << b.name << " on " << on << " hear " << hear << " bypass "
                                                        << bypass << " channels " << channels);
                        Rig r(128, channels);
                        r.run.sw.hearPoint = hear;
                        r.run.sw.bypass = bypass;
                        // The rotation needs a phase away from neutral.
                        r.settings->stereoImage.lminRPhase = 0.25f;
                        if (on) b.on(r);
                        r.Pass();
                        const bool hearOk = b.position < 0 || hear >= b.position;
                        // Bypass stops a block only if its row says that it consults bypass. The
                        // reverb is the one row that does not, so it is expected to run with
                        // bypass on.
                        const bool runs = on && hearOk && (!bypass || !b.consultsBypass);
                        const bool skipped = channels == 1 && b.mono == Mono::Skip;
                        // In mono a Stereo row loses its block but keeps its pairs. The correction
                        // with one channel gives no correction call, one capture and one apply;
                        // the image gives two of each. A Skip row gives nothing at all.
                        const bool blockRuns = runs && !skipped && (channels > 1 || b.mono == Mono::Runs);
                        EXPECT_EQ(r.spy.Count(b.block), blockRuns ? 1 : 0);
                        const int pairs = runs && !skipped ? b.pairs : 0;
                        EXPECT_EQ(r.spy.Count(LowLatencyBlock::Capture), pairs);
                        EXPECT_EQ(r.spy.Count(LowLatencyBlock::Apply), pairs);
                        // First() returns null when the block was not called. The count above has
                        // already judged that, so the stage is compared only for a logged call.
                        if (const LowLatencyCall* c = r.spy.First(b.block)) {
                            EXPECT_EQ(c->stage, b.stage);
                        }
                    }
    }
}

// The hear point falls between the two positions: 18 has passed the natural dynamics' 14 but not
// the auto EQ's 19, so one pass shows both outcomes.
TEST(LowLatencyEffects, HearPointEighteenRunsNaturalDynamicsButNotTheAutoEq) {
    Rig r;
    r.run.sw.naturalDynamics = r.run.sw.autoEq = 1;
    r.run.sw.hearPoint = 18;
    r.Pass();
    EXPECT_EQ(r.spy.Count(LowLatencyBlock::NaturalDynamics), 1);
    EXPECT_EQ(r.spy.Count(LowLatencyBlock::AutoEq), 0);
}

TEST(LowLatencyEffects, StereoImageWithoutRotationKeepsAnEmptyPair) {
    Rig r;
    r.run.sw.stereoImage = 1;
    r.Pass();
    // The image's own pair and the rotation step's pair with nothing between.
    EXPECT_EQ(r.spy.Count(LowLatencyBlock::Capture), 2);
    EXPECT_EQ(r.spy.Count(LowLatencyBlock::StereoRotation), 0);
}

// The cutoff is the limit plus 250, with the limit raised to at least 15750 first. So 15749 gives
// 16000 rather than 15999, 15750 gives the same, and 100000 gives 100250, which shows that no
// upper bound applies in this range.
TEST(LowLatencyEffects, PreFilterCutoffFollowsTheLowpassLimit) {
    const struct {
        float limit, cut;
    } cases[] = {{15749.0f, 16000.0f}, {15750.0f, 16000.0f}, {20000.0f, 20250.0f}, {100000.0f, 100250.0f}};
    for (const auto& k : cases) {
        Rig r;
        r.run.sw.preFilter = 1;
        r.run.mode.lowpassLimit = k.limit;
        r.Pass();
        const LowLatencyCall* c = r.spy.First(LowLatencyBlock::PreFilter);
        ASSERT_NE(c, nullptr) << k.limit;
        EXPECT_FLOAT_EQ(c->value[0], k.cut) << k.limit;
    }
    // With lowpassDiff set the pre-filter is left out although its own switch is on.
    Rig hearing;
    hearing.run.sw.preFilter = 1;
    hearing.run.filters.lowpassDiff = 1;
    hearing.Pass();
    EXPECT_EQ(hearing.spy.Count(LowLatencyBlock::PreFilter), 0);
}

// Either value alone is enough to rotate: the phase measured from 0 or the boost measured from 1.
// A distance of 0.004 stays inside the dead band on both sides and 0.006 is outside it. The last
// row is far outside but switched off, so it must not rotate.
TEST(LowLatencyEffects, RotationNeedsPhaseOrBoostBeyondTheDeadBand) {
    const struct {
        uint8_t on;
        float phase, boost;
        bool rotates;
    } cases[] = {{1, 0.004f, 1.004f, false}, {1, -0.004f, 0.996f, false}, {1, 0.006f, 1.0f, true},
                 {1, 0.0f, 1.006f, true},    {0, 0.25f, 2.0f, false}};
    for (const auto& k : cases) {
        Rig r;
        r.settings->stereoImage.lminREnabled = k.on;
        r.settings->stereoImage.lminRPhase = k.phase;
        r.settings->stereoImage.lminRBoost = k.boost;
        r.Pass();
        SCOPED_TRACE(testing::Message() << k.phase << " " << k.boost);
        // This has to be an assertion that ends the test, because the call found below is
        // dereferenced without a null check.
        ASSERT_EQ(r.spy.Count(LowLatencyBlock::StereoRotation), k.rotates ? 1 : 0);
        EXPECT_EQ(r.spy.Count(LowLatencyBlock::Capture), k.rotates ? 1 : 0);
        if (k.rotates) {
            const LowLatencyCall* c = r.spy.First(LowLatencyBlock::StereoRotation);
            EXPECT_FLOAT_EQ(c->value[0], k.phase);
            EXPECT_FLOAT_EQ(c->value[1], k.boost);
        }
    }
}

// Both multiband blocks must be handed the same four run values, so one loop checks them. The
// overlap is set to a quarter, where the side-chain offset counts only in part: 80 - 10 x 0.25 =
// 77.5. At the rig's default overlap the result would be 70.
TEST(LowLatencyEffects, MultibandsReceiveModeLevelSideChainAndVoice) {
    Rig r(128);
    r.run.sw.naturalDynamics = r.run.sw.autoEq = 1;
    r.run.sw.modeByte = 3;
    r.run.sw.levelValue = 7;
    r.run.sw.sideChainHighpass = r.run.sw.highpassActive = r.run.sw.highpassPrecise = r.run.sw.highpassInSideChains = 1;
    r.run.sw.sidechainOffset = 10.0f;
    r.run.filters.highpassFrequency = 80.0f;
    r.context.hop = 32;  // r = 0.25, r2 = 0.5: 80 - 10 x 0.25
    r.state.voiceMeasure = 0.625f;
    r.settings->vizuror.Diff = 1;
    r.Pass();
    for (LowLatencyBlock b : {LowLatencyBlock::NaturalDynamics, LowLatencyBlock::AutoEq}) {
        const LowLatencyCall* c = r.spy.First(b);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->key[0], 3);
        EXPECT_EQ(c->key[1], 7);
        EXPECT_FLOAT_EQ(c->value[0], 77.5f);
        EXPECT_FLOAT_EQ(c->value[1], 0.625f);
    }
    // The natural dynamics' capture takes its Difference switch, byte 1 of its settings.
    const LowLatencyCall* cap = r.spy.First(LowLatencyBlock::Capture);
    // The first capture in the log belongs to the natural dynamics, since stage 15 runs before
    // stage 16 and the auto EQ brings no pair of its own.
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->key[0], 1);
}

// With r as hop over frame and r2 as twice that, capped at 1, the fine value takes off its offset
// times r2 squared and the coarse one its offset times r2. At hop 32 of 128, r2 is 0.5, so 100
// becomes 99.125 and 95. Both stop at 0 instead of going negative: 3 - 3.5 gives 0.
TEST(LowLatencyEffects, SideChainValuesByOverlap) {
    LowLatencyRunSwitches s;
    s.sideChainHighpass = s.highpassActive = s.highpassPrecise = s.highpassInSideChains = 1;
    s.sidechainOffset = 3.5f;
    s.sidechainOffsetBigstep = 10.0f;
    const struct {
        int hop, frame;
        float f, value, coarse;
    } cases[] = {
        {32, 128, 100.0f, 100.0f - 3.5f * 0.25f, 100.0f - 10.0f * 0.5f},  // r = 0.25: r2 = 0.5
        {64, 128, 100.0f, 100.0f - 3.5f, 100.0f - 10.0f},                 // r = 0.5: r2 = 1
        {96, 128, 100.0f, 100.0f - 3.5f, 100.0f - 10.0f},                 // r > 0.5: r2 = 1
        {64, 128, 3.0f, 0.0f, 0.0f},                                      // floored at 0
        {64, 128, 10.0f, 6.5f, 0.0f},                                     // coarse exactly 0
    };
    for (const auto& k : cases) {
        const LowLatencySideChain v = low_latency_side_chain(s, k.f, k.hop, k.frame);
        EXPECT_FLOAT_EQ(v.value, k.value) << k.hop << " " << k.f;
        EXPECT_FLOAT_EQ(v.coarse, k.coarse) << k.hop << " " << k.f;
    }
    // All four switches must be on together. Clearing each in turn through a member pointer has to
    // give exactly 0 for both values, not the unshifted frequency.
    for (uint8_t LowLatencyRunSwitches::*off :
         {&LowLatencyRunSwitches::sideChainHighpass, &LowLatencyRunSwitches::highpassActive,
          &LowLatencyRunSwitches::highpassPrecise, &LowLatencyRunSwitches::highpassInSideChains}) {
        LowLatencyRunSwitches t = s;
        t.*off = 0;
        const LowLatencySideChain v = low_latency_side_chain(t, 100.0f, 32, 128);
        EXPECT_EQ(v.value, 0.0f);
        EXPECT_EQ(v.coarse, 0.0f);
    }
}

// Boost band k is built from source bands 2k - 1 and 2k. The floor is the sum of their volumes and
// the speeds are means, so band 1 gets 200 + 300 = 500 and a decay of (0.002 + 0.003) / 2 =
// 0.0025. The speeds cross over: upspeed feeds the decay and downspeed the attack. Source band 0
// goes into none of the five bands.
TEST(LowLatencyEffects, BoostBandsFromTheElevenBandRecord) {
    AudioSubchainSettings s;
    auto& m = s.oldMultiband;
    for (int i = 0; i < 11; ++i) {
        m.max_volume[i] = 100.0f * float(i + 1);
        m.upspeed[i] = 0.001f * float(i + 1);
        m.downspeed[i] = 0.01f * float(i + 1);
    }
    m.enhancer_strength = 0.7f;
    m.enhancer_max_increase = 2.5f;
    m.enhancer_multiply = 1.5f;
    m.enhancer_not_below_input = 0;
    BoostBandSettings b;
    refresh_boost_bands(b, s);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FLOAT_EQ(b.floor[k], 100.0f * float(2 * k) + 100.0f * float(2 * k + 1)) << k;
        EXPECT_FLOAT_EQ(b.decay[k], 0.0005f * float(4 * k + 1)) << k;
        EXPECT_FLOAT_EQ(b.attack[k], 0.005f * float(4 * k + 1)) << k;
    }
    EXPECT_EQ(b.floor[0], 0.0f);  // band 0 is not filled
    EXPECT_FLOAT_EQ(b.strength, 0.7f);
    EXPECT_FLOAT_EQ(b.maxIncrease, 2.5f);
    EXPECT_FLOAT_EQ(b.multiply, 1.5f);
    EXPECT_EQ(b.notBelowOriginal, 0);
}

// Only source bands 1 and 2 are given values, so 11 + 22 = 33 in boost band 1 shows that the stage
// itself fills the record from the settings. The direction starts at 1 so that its reset to 0 can
// be seen.
TEST(LowLatencyEffects, StereoBoostStepFillsTheBoostRecordAndResetsTheDirection) {
    Rig r;
    r.run.sw.stereoBoost = 1;
    r.run.direction = 1;
    r.settings->oldMultiband.max_volume[1] = 11.0f;
    r.settings->oldMultiband.max_volume[2] = 22.0f;
    r.Pass();
    ASSERT_NE(r.boost->bands, nullptr);
    EXPECT_FLOAT_EQ(r.boost->bands->floor[1], 33.0f);
    EXPECT_EQ(r.run.direction, 0);
}

// A gain of exactly 1 leaves both the samples and the direction alone, while 2 doubles the samples
// and turns the direction from 0 to 1. The direction therefore tells later code whether the step
// did any work.
TEST(LowLatencyEffects, InputGainScalesEverySampleAndFlipsTheDirection) {
    for (float g : {2.0f, 1.0f}) {
        Rig r(64);
        r.run.sw.inputGain = g;
        const std::vector<float> before = r.buffers;
        r.Pass();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i) ASSERT_EQ(r.Main(c)[i], before[size_t(c) * kStride + i] * g);
        EXPECT_EQ(r.run.direction, g != 1.0f ? 1 : 0);
        // The constructor fills every rig of the same size with the same ramp, so the first rig's
        // starting samples can stand as the expected result here. Under bypass even a gain of 2
        // must change nothing.
        Rig by(64);
        by.run.sw.inputGain = g;
        by.run.sw.bypass = 1;
        by.Pass();
        EXPECT_EQ(by.buffers, before);
    }
}

// The microphone mix over constant microphone channels (a = 1000, b = -3000) into silence.
struct MixCase {
    // Mode 0 sends each microphone channel to its own side, 1 sends channel 0 to both sides, 2
    // sends channel 1 to both, and 3 pans both channels. Any other value, here 7, adds nothing.
    int mode;
    float pan;
    uint8_t on0, on1;
};

// The expected sums are worked out a second time in the test for all 80 combinations of mode, pan
// and enables. The output starts silent, so what is read from it is just what the mix added.
TEST(LowLatencyEffects, MicrophoneMixTable) {
    const float a = 1000.0f, bsig = -3000.0f, master = 0.5f, level[2] = {0.8f, 0.4f};
    std::vector<MixCase> cases;
    for (int mode : {0, 1, 2, 3, 7})
        for (float pan : {-1.0f, 0.0f, 0.5f, 1.0f})
            for (int on : {0, 1, 2, 3}) cases.push_back({mode, pan, uint8_t(on & 1), uint8_t((on >> 1) & 1)});
    for (const MixCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " pan " << k.pan << " on " << int(k.on0) << int(k.on1));
        MicMixerSettings m;
        m.master_gain = master;
        m.mode = k.mode;
        m.gain[0] = level[0], m.gain[1] = level[1];
        m.pan[0] = m.pan[1] = k.pan;
        m.enable[0] = k.on0, m.enable[1] = k.on1;
        const int n = 16;
        std::vector<float> mic(size_t(2) * kStride, 0.0f), out(size_t(2) * kStride, 0.0f);
        for (int i = 0; i < n; ++i) mic[i] = a, mic[kStride + i] = bsig;
        uint8_t dir = 0;
        mic_mix(m, mic.data(), out.data(), kStride, 2, n, dir, true);
        // A disabled channel counts as gain 0. With both on, the gains are 0.5 x 0.8 = 0.4 and 0.5
        // x 0.4 = 0.2.
        const float v0 = k.on0 ? master * level[0] : 0.0f, v1 = k.on1 ? master * level[1] : 0.0f;
        // Panning only turns down the side it moves away from. At pan 0.5 channel 0 gets 0.2 on
        // the left and keeps 0.4 on the right, so its 1000 arrives as 200 and 400. Pan matters in
        // mode 3 alone.
        const float l[2] = {k.pan < 0 ? v0 : (1 - k.pan) * v0, k.pan < 0 ? v1 : (1 - k.pan) * v1};
        const float rr[2] = {k.pan < 0 ? v0 * (1 + k.pan) : v0, k.pan < 0 ? v1 * (1 + k.pan) : v1};
        for (int ch = 0; ch < 2; ++ch) {
            float t0 = 0.0f, t1 = 0.0f;  // the terms of microphone channels 0 and 1
            switch (k.mode) {
            case 0: (ch == 0 ? t0 : t1) = (ch == 0 ? a * v0 : bsig * v1); break;
            case 1: t0 = a * v0; break;
            case 2: t1 = bsig * v1; break;
            case 3: t0 = a * (ch == 0 ? l[0] : rr[0]), t1 = bsig * (ch == 0 ? l[1] : rr[1]); break;
            default: break;
            }
            const float added = t0 + t1;
            EXPECT_NEAR(out[size_t(ch) * kStride], added, 1e-3f) << ch;
            EXPECT_NEAR(out[size_t(ch) * kStride + n - 1], added, 1e-3f) << ch;
            // In mode 3 meters 0 and 1 follow microphone channel 0 on the left and right, and
            // meters 2 and 3 follow channel 1. At pan 0.5 with both on, the left terms are 200 and
            // -300: the meters show those two sizes, not the 100 of their sum. In the other modes
            // both meters of a side show the sum.
            const float peakA = k.mode == 3 ? std::fabs(t0) : std::fabs(added);
            const float peakB = k.mode == 3 ? std::fabs(t1) : std::fabs(added);
            EXPECT_NEAR(mic_meter(m, ch), peakA / 32768.0f, 1e-7f) << ch;
            EXPECT_NEAR(mic_meter(m, ch + 2), peakB / 32768.0f, 1e-7f) << ch;
        }
        // The direction turns over in every case, even in mode 7 or with both channels off, where
        // nothing is added.
        EXPECT_EQ(dir, 1);
    }
}

// Without the clamp, a pan of -3 would give the right side a factor of 1 - 3 = -2, and 1.5 would
// give the left side 1 - 1.5 = -0.5, both inverting the signal. At the edge both microphone
// channels land on one side: 100 + 100 = 200.
TEST(LowLatencyEffects, MicrophonePanOutsideRangeNeverFlipsPolarity) {
    for (float pan : {-3.0f, 1.5f}) {
        MicMixerSettings m;
        m.mode = 3;
        m.pan[0] = m.pan[1] = pan;
        std::vector<float> mic(size_t(2) * kStride, 0.0f), out(size_t(2) * kStride, 0.0f);
        mic[0] = mic[kStride] = 100.0f;
        uint8_t dir = 0;
        mic_mix(m, mic.data(), out.data(), kStride, 2, 1, dir, true);
        // Clamped to the edge: the far side is silent, the near side gets the full gain.
        EXPECT_EQ(out[0], pan < 0 ? 200.0f : 0.0f) << pan;
        EXPECT_EQ(out[kStride], pan < 0 ? 0.0f : 200.0f) << pan;
    }
}

TEST(LowLatencyEffects, HeldPeaksGrowUntilAResetAndAResetWithSilenceGivesZero) {
    MicMixerSettings m;
    std::vector<float> mic(size_t(2) * kStride, 0.0f), out(size_t(2) * kStride, 0.0f);
    uint8_t dir = 0;
    // The output is not cleared between calls, so the readings also show that a meter follows the
    // mixed-in term and not the running total. After the third call that total would read 0.35
    // instead of 0.2.
    const auto mix = [&](float level) {
        mic[0] = mic[kStride] = level;
        mic_mix(m, mic.data(), out.data(), kStride, 2, 1, dir, true);
    };
    mix(3276.8f);
    EXPECT_NEAR(mic_meter(m, 0), 0.1f, 1e-6f);
    mix(1638.4f);
    EXPECT_NEAR(mic_meter(m, 0), 0.1f, 1e-6f);  // held
    mix(6553.6f);
    EXPECT_NEAR(mic_meter(m, 2), 0.2f, 1e-6f);  // grows
    for (int i = 0; i < 4; ++i) mic_meter_reset(m, i);
    // The mix after the reset brings only silence, so an old peak that survived would still show
    // here. The quieter mix that follows must register at 0.05, well below the earlier peaks.
    mix(0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mic_meter(m, i), 0.0f) << i;
    mix(1638.4f);
    EXPECT_NEAR(mic_meter(m, 1), 0.05f, 1e-6f);
}

// Bypass silences the microphone's processing blocks but not the mix. The log must be empty,
// without even a capture or apply, while the samples still arrive at half gain: 2 becomes 1 and -4
// becomes -2.
TEST(LowLatencyEffects, MicrophoneStageMixesUnderBypassAndSkipsItsBlocks) {
    Rig r(32);
    r.run.sw.microphone = 1;
    r.run.sw.micPnr = r.run.sw.micDeReverb = r.run.sw.micGate = r.run.sw.micCompressor = r.run.sw.micMultiband =
        r.run.sw.micCompressor2 = 1;
    r.run.sw.bypass = 1;
    MicMixerSettings& m = r.settings->micMixer;
    m.mode = 0;
    m.master_gain = 1.0f;
    m.gain[0] = m.gain[1] = 0.5f;
    // Clears the constructor's ramp, so the values read later are the microphone's share alone.
    std::fill(r.buffers.begin(), r.buffers.end(), 0.0f);
    for (int i = 0; i < 32; ++i) r.Mic(0)[i] = 2.0f, r.Mic(1)[i] = -4.0f;
    r.Pass();
    EXPECT_TRUE(r.spy.log.empty());
    EXPECT_EQ(r.Main(0)[5], 1.0f);
    EXPECT_EQ(r.Main(1)[5], -2.0f);
    // Microphone off: nothing is added.
    Rig off(32);
    std::fill(off.buffers.begin(), off.buffers.end(), 0.0f);
    for (int i = 0; i < 32; ++i) off.Mic(0)[i] = 2.0f;
    off.Pass();
    EXPECT_EQ(off.Main(0)[5], 0.0f);
}

TEST(LowLatencyEffects, FailedClaimForTheDehummerCopyKeepsTheMicrophone) {
    Rig r(32);
    r.run.sw.microphone = 1;
    r.run.sw.micPnr = 1;
    r.settings->micMixer.mode = 7;  // adds nothing
    for (int i = 0; i < 32; ++i) r.Mic(0)[i] = 5.0f;
    r.state.pool->Reset();
    // Claims until the pool has nothing left and gives nothing back, so the copy wanted for the
    // dehummer cannot be had. Stage 17 is then called directly rather than through Pass(), so that
    // it meets the pool in just this state.
    while (claim_ss(r.state.pool)) {
    }
    r.difference->enabled = 1;
    low_latency_stage(r.run, 17);
    // Without a copy the whole step is left out, both the pair and the block, and the microphone
    // samples stay at 5.
    EXPECT_EQ(r.spy.Count(LowLatencyBlock::MicDehummer), 0);
    EXPECT_EQ(r.spy.Count(LowLatencyBlock::Capture), 0);
    EXPECT_EQ(r.Mic(0)[7], 5.0f);
    // With a buffer to spare the dehummer runs on the microphone buffers.
    Rig ok(32);
    ok.run.sw.microphone = 1;
    ok.run.sw.micPnr = 1;
    ok.Pass();
    const LowLatencyCall* c = ok.spy.First(LowLatencyBlock::MicDehummer);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->buffers, ok.mic.data());
}

// The compressor is handed the level value and the startup flag as its keys, while its hear switch
// goes to the capture instead. That capture must point at the microphone buffer, not the main one.
TEST(LowLatencyEffects, SecondMicrophoneCompressorAppliesWithItsOutputGain) {
    Rig r(32);
    r.run.sw.microphone = 1;
    r.run.sw.micCompressor2 = 1;
    r.run.sw.micCompressor2Hear = 1;
    r.run.sw.levelValue = 4;
    r.run.sw.startup = 1;
    r.Pass();
    const LowLatencyCall* c = r.spy.First(LowLatencyBlock::MicCompressor2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->key[0], 4);
    EXPECT_EQ(c->key[1], 1);
    const LowLatencyCall* cap = r.spy.First(LowLatencyBlock::Capture);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->key[0], 1);
    EXPECT_EQ(cap->buffers, r.mic.data());
}

// Stateful spies in the stereo delay, reverb, channel delay, natural dynamics and auto EQ: each
// remembers the last block number it saw; with the workers ordered stage by stage by their
// semaphores every spy must see strictly increasing blocks, and every block.
struct OrderSpy {
    // Slots are indexed by the block's enum value. A value outside the array is ignored rather
    // than written past its end.
    static constexpr int kSlots = 64;
    std::atomic<int64_t> last[kSlots];
    std::atomic<int> calls[kSlots];
    std::atomic<int> outOfOrder{0};
    OrderSpy() {
        // Block numbers are compared with "not greater than the last", so -1 lets block 0 through
        // as the first.
        for (auto& l : last) l.store(-1);
        for (auto& c : calls) c.store(0);
    }
    // This spy keeps counters instead of the call log, since several workers call it at once and a
    // shared vector would be a data race.
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        OrderSpy& s = *static_cast<OrderSpy*>(ctx);
        if (c.block == LowLatencyBlock::Capture || c.block == LowLatencyBlock::Apply) {
            low_latency_real_call(nullptr, r, c);
            return;
        }
        const int b = int(c.block);
        if (b < 0 || b >= kSlots) return;
        // A repeated block counts as out of order too. The load and the store below are separate
        // steps, which is enough while the semaphores let one worker at a time into a stage.
        if (r.block <= s.last[b].load(std::memory_order_relaxed)) s.outOfOrder.fetch_add(1);
        s.last[b].store(r.block, std::memory_order_relaxed);
        s.calls[b].fetch_add(1);
    }
};

ORLAVEX_LABELS("threads");
TEST(LowLatencyEffectsThreaded, StatefulSpiesSeeStrictlyIncreasingBlocks) {
    for (int threads : {1, 3}) {
        std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
        std::unique_ptr<Framework> fw{new Framework()};
        OrderSpy spy;
        chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
        // The table and the switches are set before the start, so the workers find them in place
        // from their first block.
        fw->lowLatencyCalls.call = &OrderSpy::Call;
        fw->lowLatencyCalls.context = &spy;
        LowLatencyRunSwitches& sw = fw->lowLatencySwitches;
        sw.stereoDelay = sw.stereoReverb = sw.channelDelay = sw.naturalDynamics = sw.autoEq = 1;
        fw->StartLowLatency(chain.get(), threads);
        LowLatencyFrameSettings f;
        f.inputFrame = f.frame = f.frame2 = 128;
        f.inputOverlap = f.overlap = f.overlap2 = 0;
        f.mode = 1;
        f.channels = 2;
        std::vector<float> in(2 * kLowLatencyInputStride, 0.25f);
        const int blocks = 300;
        for (int k = 0; k < blocks; ++k) ASSERT_GE(fw->FeedBlockLowLatency(in.data(), in.data(), kLowLatencyInputStride, f), 0);
        // Stops the workers before the counters are read, so the totals no longer move.
        fw->StopLowLatency();
        EXPECT_EQ(spy.outOfOrder.load(), 0) << threads << " threads";
        // Blocks still in flight at the stop may not have reached these stages, so one for each
        // worker is allowed to be missing: 299 of 300 with one worker and 297 with three.
        for (LowLatencyBlock b : {LowLatencyBlock::StereoDelay, LowLatencyBlock::Reverb, LowLatencyBlock::ChannelDelay,
                                  LowLatencyBlock::NaturalDynamics, LowLatencyBlock::AutoEq})
            EXPECT_GE(spy.calls[int(b)].load(), blocks - threads) << int(b) << ", " << threads << " threads";
        // The framework was given raw pointers to the spy and the chain, so it goes first. Left to
        // the end of the scope, the spy would be destroyed before it.
        fw.reset();
        chain.reset();
    }
}

}  // namespace
