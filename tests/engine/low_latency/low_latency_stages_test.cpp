// Stages 4 to 12 of the low-latency chain run, through a spy call table: which blocks run under
// which switches, hear points and bypass, the difference captures around them, the option bytes
// of the zivirazids, the FM hiss pairs, scratch claims, the run mode and low-pass limit and the
// anti-denormal noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/processing_chain.h"
#include "support/low_latency_stage_rig.h"
#include "support/test_labels.h"

namespace {

constexpr int kStride = 4224;

struct Logged {
    LowLatencyCall call;
    bool captured = false;  // Capture: a copy is held after it
    std::vector<float> pairs;  // FmHiss: the pairs it was given (2 x frame floats)
};

// A spy that logs every call; the difference steps run for real on the rig's Difference block.
// FmHiss may be told to write fixed pairs or to swap the run scratch buffer as the real block
// does when it streams.
struct Spy {
    std::vector<Logged> log;
    bool writePairs = false;
    float pairL = 0.0f, pairR = 0.0f;
    bool swapScratch = false;

    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        Spy& s = *static_cast<Spy*>(ctx);
        Logged l;
        l.call = c;
        if (c.block == LowLatencyBlock::Capture || c.block == LowLatencyBlock::Apply) {
            low_latency_real_call(nullptr, r, c);
            l.captured = static_cast<Difference*>(r.set->difference)->snapshot != nullptr;
        }
        if (c.block == LowLatencyBlock::FmHiss) {
            const int n = r.context->frameSize;
            l.pairs.assign(c.buffers, c.buffers + 2 * n);
            if (s.writePairs)
                for (int i = 0; i < n; ++i) c.buffers[2 * i] = s.pairL, c.buffers[2 * i + 1] = s.pairR;
            if (s.swapScratch) {
                float* other = claim_ss(r.state->pool);
                std::copy(c.buffers, c.buffers + 2 * n, other);
                release_ss(r.state->pool, r.runScratch);
                r.runScratch = other;
            }
        }
        s.log.push_back(l);
    }
    int Count(LowLatencyBlock b) const {
        return int(std::count_if(log.begin(), log.end(), [&](const Logged& l) { return l.call.block == b; }));
    }
    const Logged* First(LowLatencyBlock b) const {
        for (const Logged& l : log)
            if (l.call.block == b) return &l;
        return nullptr;
    }
};

struct Rig : testsupport::LowLatencyStageRigBase {
    explicit Rig(int frame = 128, int channels = 2) {
        Wire(frame, channels, &Spy::Call, &spy);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frame; ++i) buffers[size_t(c) * kStride + i] = float(1 + i + 1000 * c);
    }
    // One pass of stages 4 to 12 and the end-of-pass release.
    void Pass() {
        BeginPass();
        RunStages({4, 5, 6, 7, 8, 9, 10, 11, 12});
        EndPass();
    }
    Spy spy;
};

// One block of these stages: how to switch it on, its hear position (-1: not gated by the hear
// point; -2: not gated at all), how to set its hear byte (none: no capture), its stage.
struct BlockCase {
    const char* name;
    LowLatencyBlock block;
    int position;
    int stage;
    void (*on)(Rig&);
    void (*hearByte)(Rig&);
};

const BlockCase kBlocks[] = {
    {"emphasis", LowLatencyBlock::InputEmphasis, -2, 4,
     [](Rig& r) { r.run.sw.inputEmphasis = 1, r.run.sw.inputEmphasisType = 0; }, nullptr},
    {"voice", LowLatencyBlock::VoiceDetection, -2, 4, [](Rig& r) { r.settings->voiceDetection.on = 1; }, nullptr},
    {"dehummer", LowLatencyBlock::Dehummer, 0, 4, [](Rig& r) { r.run.sw.dehummer = 1; },
     [](Rig& r) { r.settings->dehummer.diff = 1; }},
    {"dehummer late", LowLatencyBlock::Dehummer, 0, 6,
     [](Rig& r) { r.run.sw.dehummer = 1, r.run.sw.dehummerAfterZivirazid = 1; },
     [](Rig& r) { r.settings->dehummer.diff = 1; }},
    {"zivirazid", LowLatencyBlock::Zivirazid, 1, 4, [](Rig& r) { r.run.sw.zivirazid = 1; }, nullptr},
    {"dequantizer", LowLatencyBlock::Dequantizer, 2, 5, [](Rig& r) { r.run.sw.dequantizer = 1; }, nullptr},
    {"dereverb", LowLatencyBlock::DeReverb, -1, 11, [](Rig& r) { r.settings->deReverb.enabled = 1; },
     [](Rig& r) { r.settings->deReverb.diff = 1; }},
    {"fm hiss", LowLatencyBlock::FmHiss, 7, 11, [](Rig& r) { r.run.sw.fmHiss = 1; }, nullptr},
    {"noise gate", LowLatencyBlock::NoiseGate, 7, 11, [](Rig& r) { r.run.sw.noiseGate = 1; }, nullptr},
    {"high-pass", LowLatencyBlock::Highpass, 56, 12, [](Rig& r) { r.run.sw.highpass = 1; },
     [](Rig& r) { r.run.filters.highpassDiff = 1; }},
};

struct HearCase {
    int offset;  // hear point = P + offset; 99 - P: none
    uint8_t gate;
    bool admits;
};

// Every block x switch x hear point x gate flag x bypass x (hear-and-difference, hear byte):
// called exactly as its gate says, in its stage, and a difference copy taken exactly when it
// ran with both hear bytes set.
TEST(LowLatencyStages, CallLogFollowsSwitchesGateAndBypass) {
    const HearCase hears[] = {{-1, 1, false}, {-1, 0, true}, {0, 1, true}, {99, 1, true}};
    for (const BlockCase& b : kBlocks)
        for (bool on : {true, false})
            for (const HearCase& h : hears)
                for (uint8_t bypass : {0, 1})
                    for (int bytes = 0; bytes < 4; ++bytes) {
                        Rig rig;
                        if (on) b.on(rig);
                        const int p = b.position < 0 ? 0 : b.position;
                        rig.run.sw.hearPoint = h.offset == 99 ? 99 : p + h.offset;
                        rig.run.sw.hearGate = h.gate;
                        rig.run.sw.bypass = bypass;
                        rig.run.sw.hearAndDifference = bytes & 1;
                        if ((bytes & 2) && b.hearByte) b.hearByte(rig);
                        rig.Pass();
                        bool expected = on;
                        if (b.position >= -1) expected = expected && !bypass;
                        if (b.position >= 0) expected = expected && h.admits;
                        const auto where = ::testing::Message()
                                           << b.name << " on " << on << " hear " << rig.run.sw.hearPoint
                                           << " gate " << int(h.gate) << " bypass " << int(bypass) << " bytes "
                                           << bytes;
                        ASSERT_EQ(rig.spy.Count(b.block), expected ? 1 : 0) << where;
                        if (expected) {
                            EXPECT_EQ(rig.spy.First(b.block)->call.stage, b.stage) << where;
                        }
                        const Logged* cap = rig.spy.First(LowLatencyBlock::Capture);
                        if (b.hearByte && expected) {
                            ASSERT_NE(cap, nullptr) << where;
                            EXPECT_EQ(cap->captured, bytes == 3) << where;
                            EXPECT_EQ(rig.spy.Count(LowLatencyBlock::Apply), 1) << where;
                        } else {
                            EXPECT_EQ(cap, nullptr) << where;
                        }
                        EXPECT_TRUE(rig.PoolEmpty()) << where;
                    }
}

// With the dehummer after the zivirazid, stage 4 runs only the zivirazid and stage 6 the
// dehummer; before it, both run in stage 4, the dehummer first.
TEST(LowLatencyStages, DehummerBeforeOrAfterZivirazid) {
    for (uint8_t after : {0, 1}) {
        Rig rig;
        rig.run.sw.dehummer = rig.run.sw.zivirazid = 1;
        rig.run.sw.dehummerAfterZivirazid = after;
        rig.Pass();
        std::vector<std::pair<LowLatencyBlock, int>> order;
        for (const Logged& l : rig.spy.log)
            if (l.call.block == LowLatencyBlock::Dehummer || l.call.block == LowLatencyBlock::Zivirazid)
                order.emplace_back(l.call.block, l.call.stage);
        const std::vector<std::pair<LowLatencyBlock, int>> want =
            after ? std::vector<std::pair<LowLatencyBlock, int>>{{LowLatencyBlock::Zivirazid, 4},
                                                                 {LowLatencyBlock::Dehummer, 6}}
                  : std::vector<std::pair<LowLatencyBlock, int>>{{LowLatencyBlock::Dehummer, 4},
                                                                 {LowLatencyBlock::Zivirazid, 4}};
        EXPECT_EQ(order, want) << "after " << int(after);
    }
}

// The zivirazids' cleaning option is the first-cleaner flag AND option byte A, their
// later-cleaner flag its inverse; the flag starts as NOT option byte B and is cleared by a
// dehummer or zivirazid of stage 4.
TEST(LowLatencyStages, ZivirazidOptionBytesFollowTheFirstCleanerFlag) {
    struct Case {
        uint8_t a, b, dehummerFirst;
        int cleaning, later;  // of the zivirazid (stage 4)
    } cases[] = {
        {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 1, 0, 1}, {0, 1, 1, 0, 1},
    };
    for (const Case& k : cases) {
        Rig rig;
        rig.run.sw.zivirazid = rig.run.sw.dequantizer = 1;
        rig.run.sw.zivirazidOptionA = k.a;
        rig.run.sw.zivirazidOptionB = k.b;
        rig.run.sw.dehummer = k.dehummerFirst;
        rig.Pass();
        const Logged* z = rig.spy.First(LowLatencyBlock::Zivirazid);
        const Logged* q = rig.spy.First(LowLatencyBlock::Dequantizer);
        ASSERT_NE(z, nullptr);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(z->call.key[0], k.cleaning) << int(k.a) << int(k.b) << int(k.dehummerFirst);
        EXPECT_EQ(z->call.key[1], k.later);
        // After the zivirazid the dequantizer is always a later cleaner.
        EXPECT_EQ(q->call.key[0], 0);
        EXPECT_EQ(q->call.key[1], 1);
        // The zivirazid resets the direction before the dequantizer.
        EXPECT_EQ(q->call.direction, 0);
    }
}

// The dadiruzadud level is -1.0 after every pass, whatever the switches.
TEST(LowLatencyStages, DadiruzadudLevelIsMinusOneAfterEveryPass) {
    Rig rig;
    for (uint8_t bypass : {0, 1}) {
        rig.chain->holeFillerLevel.store(0.5f);
        rig.run.sw.bypass = bypass;
        rig.Pass();
        EXPECT_EQ(rig.chain->holeFillerLevel.load(), -1.0f);
    }
}

// FM hiss on one channel works on duplicated pairs and writes back their mean; on two channels
// on interleaved pairs, de-interleaved afterwards; a buffer the block swapped in is the one read
// back, and every claim is given back by the end of the pass.
TEST(LowLatencyStages, FmHissPairsAndSwappedScratch) {
    for (int channels : {1, 2})
        for (bool swap : {false, true}) {
            Rig rig(128, channels);
            const std::vector<float> before = rig.buffers;
            rig.run.sw.fmHiss = 1;
            rig.spy.writePairs = true;
            rig.spy.pairL = 3.0f;
            rig.spy.pairR = 5.0f;
            rig.spy.swapScratch = swap;
            rig.Pass();
            const Logged* f = rig.spy.First(LowLatencyBlock::FmHiss);
            ASSERT_NE(f, nullptr);
            for (int i = 0; i < 128; ++i) {
                ASSERT_EQ(f->pairs[2 * i], before[i]);
                ASSERT_EQ(f->pairs[2 * i + 1], channels == 1 ? before[i] : before[kStride + i]);
                if (channels == 1) {
                    ASSERT_NEAR(rig.buffers[i], 4.0f, 1e-6f);
                } else {
                    ASSERT_NEAR(rig.buffers[i], 3.0f, 1e-6f);
                    ASSERT_NEAR(rig.buffers[kStride + i], 5.0f, 1e-6f);
                }
            }
            EXPECT_TRUE(rig.PoolEmpty()) << channels << " swap " << swap;
        }
}

// With the pool exhausted the dehummer step (its copy) and FM hiss (its pairs) are skipped and
// the audio passes through (up to the anti-denormal noise); the pool is as full as before.
TEST(LowLatencyStages, FailedClaimsSkipTheStepAndPassTheAudio) {
    Rig rig;
    rig.run.sw.dehummer = 1;
    rig.run.sw.fmHiss = 1;
    rig.state.pool->Reset();
    std::vector<float*> held;
    while (float* b = claim_ss(rig.state.pool)) held.push_back(b);
    const std::vector<float> before = rig.buffers;
    for (int s = 4; s <= 12; ++s) low_latency_stage(rig.run, s);
    low_latency_release_run_scratch(rig.run);
    EXPECT_EQ(rig.spy.Count(LowLatencyBlock::Dehummer), 0);
    EXPECT_EQ(rig.spy.Count(LowLatencyBlock::FmHiss), 0);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(rig.buffers[i], before[i], 1e-6f) << i;
    for (float* b : held) release_ss(rig.state.pool, b);
    EXPECT_TRUE(rig.PoolEmpty());
}

// Run mode: output kind x bypass x mode options.
TEST(LowLatencyRunMode, ModeTable) {
    struct Case {
        int kind;
        uint8_t bypass, opt3, opt45, opt6;
        int mode, flag, flagB, passes;
        bool full;
        int opt6Out;
    } cases[] = {
        {1, 0, 0, 0, 0, 1, 0, 0, 1, false, 0},  {1, 1, 0, 0, 1, 6, 1, 0, 2, true, 1},
        {4, 1, 0, 1, 0, 6, 1, 0, 2, true, 0},   {6, 0, 0, 0, 1, 6, 1, 0, 2, true, 1},
        {4, 0, 0, 0, 1, 4, 0, 0, 1, false, 0},  {4, 0, 0, 1, 0, 4, 1, 0, 2, false, 0},
        {5, 0, 0, 0, 0, 5, 0, 1, 1, false, 0},  {5, 0, 0, 1, 0, 5, 1, 1, 2, false, 0},
        {3, 0, 0, 1, 1, 3, 0, 1, 1, false, 0},  {3, 0, 1, 0, 0, 3, 0, 0, 1, false, 0},
        {2, 0, 0, 1, 1, 2, 0, 0, 1, false, 0},
    };
    for (const Case& k : cases) {
        LowLatencyRunSwitches s;
        s.outputKind = k.kind;
        s.bypass = k.bypass;
        s.modeOption3 = k.opt3;
        s.modeOption45 = k.opt45;
        s.modeOption6 = k.opt6;
        const LowLatencyRunMode m = low_latency_run_mode(s, LowLatencyFilterValues{});
        const auto where = ::testing::Message() << "kind " << k.kind << " bypass " << int(k.bypass);
        EXPECT_EQ(m.mode, k.mode) << where;
        EXPECT_EQ(m.modeFlag, k.flag) << where;
        EXPECT_EQ(m.modeFlagB, k.flagB) << where;
        EXPECT_EQ(m.passCount, k.passes) << where;
        EXPECT_EQ(m.fullMode, k.full) << where;
        EXPECT_EQ(m.mode6Option, k.opt6Out) << where;
    }
}

// Low-pass limit: the limit switches x pass count; the worker's low-pass filter gets
// min(limit + 100, rate / 2); the published limit and mode flag follow the pass.
TEST(LowLatencyRunMode, LowpassLimitTable) {
    struct Case {
        uint8_t main, second, third;
        int kind;  // 1: one pass; 6: two passes
        float limit;
        uint8_t on;
    } cases[] = {
        {0, 0, 0, 1, 100000.0f, 0}, {1, 0, 0, 1, 15000.0f, 1}, {1, 1, 0, 1, 12000.0f, 1},
        {1, 1, 0, 6, 15000.0f, 1},  {1, 1, 1, 1, 16000.0f, 1}, {0, 1, 1, 6, 100000.0f, 1},
        {0, 1, 0, 6, 100000.0f, 1}, {1, 0, 1, 6, 16000.0f, 1},
    };
    for (float rate : {48000.0f, 22050.0f})
        for (const Case& k : cases) {
            Rig rig;
            rig.context.sampleRate = rate;
            rig.run.sw.mainLowpass = k.main;
            rig.run.sw.secondLimit = k.second;
            rig.run.sw.thirdLimit = k.third;
            rig.run.sw.outputKind = k.kind;
            rig.run.filters.lowpassFrequency = 15000.0f;
            rig.run.filters.secondFrequency = 12000.0f;
            rig.run.filters.secondOn = 1;
            rig.run.filters.thirdFrequency = 16000.0f;
            rig.run.filters.thirdOn = 1;
            rig.Pass();
            const auto where = ::testing::Message() << int(k.main) << int(k.second) << int(k.third) << " kind "
                                                    << k.kind << " rate " << rate;
            EXPECT_EQ(rig.run.mode.lowpassLimit, k.limit) << where;
            EXPECT_EQ(rig.run.mode.lowpassOn, k.on) << where;
            EXPECT_EQ(rig.run.lowpassCutoff, std::min(k.limit + 100.0f, rate / 2)) << where;
            EXPECT_EQ(rig.chain->publishedLowpass.load(), k.limit) << where;
            EXPECT_EQ(rig.chain->publishedMode.load(), k.kind == 6 ? 1 : 0) << where;
        }
}

// The second limit admitted with its on byte clear changes nothing.
TEST(LowLatencyRunMode, LimitWithItsOnByteClearIsNotAdmitted) {
    LowLatencyRunSwitches s;
    s.secondLimit = 1;
    LowLatencyFilterValues f;
    f.secondFrequency = 5000.0f;
    f.secondOn = 0;
    const LowLatencyRunMode m = low_latency_run_mode(s, f);
    EXPECT_EQ(m.lowpassLimit, 100000.0f);
    EXPECT_EQ(m.lowpassOn, 0);
}

// The noise: the same value on every channel at each index, in [0, 1e-9], added under bypass
// too; nothing for a frame length of 0. The high-pass frequency is 0 when the filter did not run.
TEST(LowLatencyNoise, EqualAcrossChannelsSmallAndUnderBypass) {
    for (uint8_t bypass : {0, 1}) {
        Rig rig(256);
        for (float& v : rig.buffers) v = 0.0f;
        rig.run.sw.bypass = bypass;
        rig.run.sw.highpass = 1;
        rig.Pass();
        int nonzero = 0;
        for (int i = 0; i < 256; ++i) {
            const float l = rig.buffers[i], r = rig.buffers[kStride + i];
            ASSERT_EQ(l, r) << i;
            ASSERT_GE(l, 0.0f);
            ASSERT_LE(l, 1e-9f);
            nonzero += l > 0.0f;
        }
        EXPECT_GT(nonzero, 200) << "bypass " << int(bypass);
        for (int i = 256; i < kStride; ++i) ASSERT_EQ(rig.buffers[i], 0.0f) << "beyond the frame";
        EXPECT_EQ(rig.run.mode.highpassFrequency, bypass ? 0.0f : 30.0f);
    }
    Rig empty(0);
    for (float& v : empty.buffers) v = 0.0f;
    empty.Pass();
    for (float v : empty.buffers) ASSERT_EQ(v, 0.0f);
}

// Each worker's generator has its own state: draws on one leave the other's sequence as it
// was, and every value lies within rand()'s range.
TEST(LowLatencyNoise, PerWorkerGeneratorsHaveTheirOwnState) {
    LowLatencyStageState a, b;
    a.noise.Seed(7);
    b.noise.Seed(7);
    std::vector<int32_t> x, y;
    for (int i = 0; i < 100; ++i) x.push_back(a.noise.Next());
    for (int i = 0; i < 100; ++i) y.push_back(b.noise.Next());
    EXPECT_EQ(x, y);
    EXPECT_GT(std::count_if(x.begin(), x.end(), [&](int32_t v) { return v != x[0]; }), 90);
    for (int32_t v : x) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, RAND_MAX);
    }
}

// Stateful spies: each block remembers the last block number it saw; the workers of a
// three-thread framework, ordered stage by stage by their semaphores, must show each block the
// blocks in strictly increasing order, every block must reach every block of the stages, and
// each pass must read the switches handed over with its own block.
struct OrderSpy {
    std::atomic<int64_t> last[16];
    std::atomic<int> calls[16];
    std::atomic<int> outOfOrder{0};
    std::atomic<int> foreignSwitches{0};
    OrderSpy() {
        for (auto& l : last) l.store(-1);
        for (auto& c : calls) c.store(0);
    }
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        OrderSpy& s = *static_cast<OrderSpy*>(ctx);
        if (c.block == LowLatencyBlock::Capture || c.block == LowLatencyBlock::Apply) {
            low_latency_real_call(nullptr, r, c);
            return;
        }
        const int b = int(c.block);
        // The feeder gives block k the emphasis type k: a pass must see its own block's switches.
        if (c.block == LowLatencyBlock::InputEmphasis && c.key[0] != int32_t(r.block)) s.foreignSwitches.fetch_add(1);
        if (r.block <= s.last[b].load(std::memory_order_relaxed)) s.outOfOrder.fetch_add(1);
        s.last[b].store(r.block, std::memory_order_relaxed);
        s.calls[b].fetch_add(1);
    }
};

ORLAVEX_LABELS("threads");
TEST(LowLatencyStagesThreaded, SpiesSeeStrictlyIncreasingBlocks) {
    for (int threads : {1, 2, 3}) {
        std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
        std::unique_ptr<Framework> fw{new Framework()};
        OrderSpy spy;
        chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
        fw->lowLatencyCalls.call = &OrderSpy::Call;
        fw->lowLatencyCalls.context = &spy;
        LowLatencyRunSwitches& sw = fw->lowLatencySwitches;
        sw.inputEmphasis = 1;
        sw.inputEmphasisType = 0;
        sw.dehummer = sw.zivirazid = sw.dequantizer = sw.fmHiss = sw.noiseGate = sw.highpass = 1;
        fw->StartLowLatency(chain.get(), threads);
        LowLatencyFrameSettings f;
        f.inputFrame = f.frame = f.frame2 = 128;
        f.inputOverlap = f.overlap = f.overlap2 = 0;
        f.mode = 1;
        std::vector<float> in(256, 0.25f);
        const int blocks = 300;
        for (int k = 0; k < blocks; ++k) {
            sw.inputEmphasisType = k;
            ASSERT_GE(fw->FeedBlockLowLatency(in.data(), nullptr, 128, f), 0);
        }
        fw->StopLowLatency();
        EXPECT_EQ(spy.outOfOrder.load(), 0) << threads << " threads";
        EXPECT_EQ(spy.foreignSwitches.load(), 0) << threads << " threads";
        for (LowLatencyBlock b : {LowLatencyBlock::InputEmphasis, LowLatencyBlock::Dehummer,
                                  LowLatencyBlock::Zivirazid, LowLatencyBlock::Dequantizer, LowLatencyBlock::FmHiss,
                                  LowLatencyBlock::NoiseGate, LowLatencyBlock::Highpass})
            EXPECT_GE(spy.calls[int(b)].load(), blocks - threads) << int(b) << ", " << threads << " threads";
        fw.reset();
        chain.reset();
    }
}

}  // namespace
