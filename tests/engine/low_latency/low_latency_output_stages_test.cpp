// Stages 29, 30 and 34 of the low-latency chain run through the call table: which emphasis
// blocks each stage sets up, the second output, the output passes with their filters and
// de-emphasis, the output gain and the routing of the output de-emphasis.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/low_latency/low_latency_stages_output.h"
#include "engine/frameworks/processing_chain.h"
#include "support/low_latency_stage_rig.h"
#include "support/test_labels.h"

namespace {

using testsupport::kLowLatencyStageStride;
constexpr int kStride = kLowLatencyStageStride;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const char* const kBlockNames[kEmphasisBlocks] = {"P1", "P2", "P3", "T1", "T2", "D1", "D2", "D3", "D4", "D5"};

// Logs the output section's calls as short names ("P1@M", "D4@S", "delay", "B0 c=16000 hp=30",
// "A1 on c=15000", "stereo"). An emphasis call multiplies its buffers by its factor, so a test can
// see which signal reached which buffers; filter A records the first sample of both channels it
// was handed (the mid/side form shows there).
struct OutputSpy {
    std::vector<std::string> log;
    float* second = nullptr;
    float factor[kEmphasisBlocks] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    float seenByA[2] = {0.0f, 0.0f};
    int frame = 0;
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        OutputSpy& s = *static_cast<OutputSpy*>(ctx);
        const std::string where = c.buffers == r.buffers ? "M" : c.buffers == s.second ? "S" : "?";
        char text[96];
        switch (c.block) {
        case LowLatencyBlock::OutputEmphasis:
            s.log.push_back(std::string(kBlockNames[c.key[0]]) + "@" + where);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < s.frame; ++i) c.buffers[ch * kStride + i] *= s.factor[c.key[0]];
            return;
        case LowLatencyBlock::OutputDelay: s.log.push_back("delay@" + where); return;
        case LowLatencyBlock::OutputFilterB:
            std::snprintf(text, sizeof text, "B%d c=%g hp=%g", c.key[0], c.value[0], c.value[1]);
            s.log.push_back(text);
            return;
        case LowLatencyBlock::OutputFilterA:
            std::snprintf(text, sizeof text, "A%d %s c=%g", c.key[0], c.key[1] ? "on" : "off", c.value[0]);
            s.log.push_back(text);
            s.seenByA[0] = c.buffers[0];
            s.seenByA[1] = c.buffers[kStride];
            return;
        case LowLatencyBlock::WorkerStereo: s.log.push_back("stereo@" + where); return;
        default: s.log.push_back("other"); return;
        }
    }
    std::string Joined() const { return testsupport::JoinedNames(log); }
};

struct OutputRig : testsupport::LowLatencyStageRigBase {
    static constexpr int kFrame = 32;
    explicit OutputRig(int channels = 2) {
        Wire(kFrame, channels, &OutputSpy::Call, &spy);
        spy.second = state.secondOutput;
        spy.frame = kFrame;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kStride; ++i) {
                buffers[size_t(c) * kStride + i] = 0.01f * float(i + 1) * (c ? -1.0f : 1.0f);
                state.secondOutput[size_t(c) * kStride + i] = 77.0f;
            }
        run.mode.passCount = 1;
        run.mode.mode = 1;
        run.mode.lowpassLimit = 100000.0f;
        run.sw.hearGate = 1;
        run.sw.hearPoint = 99;
    }
    std::string Pass(std::initializer_list<int> stages) {
        spy.log.clear();
        BeginPass();
        RunStages(stages);
        EndPass();
        return spy.Joined();
    }
    float M(int c, int i) const { return buffers[size_t(c) * kStride + i]; }
    float S(int c, int i) const { return state.secondOutput[size_t(c) * kStride + i]; }
    OutputSpy spy;
};

// ---- Emphasis set-up across the stages ---------------------------------------------------------

struct EmphasisBlocks {
    std::unique_ptr<Emphasis<false, false>> pre[3], de[5];
    std::unique_ptr<Emphasis<false, true>> phased[2];
    explicit EmphasisBlocks(ChainBlocks& b) {
        for (int i = 0; i < 3; ++i) b.preEmphasis[i] = (pre[i] = std::make_unique<Emphasis<false, false>>(true, nullptr)).get();
        for (int i = 0; i < 5; ++i) b.deEmphasisB[i] = (de[i] = std::make_unique<Emphasis<false, false>>(false, nullptr)).get();
        for (int i = 0; i < 2; ++i) b.deEmphasisA[i] = (phased[i] = std::make_unique<Emphasis<false, true>>(false, nullptr)).get();
        // Sentinels: what a block keeps when no stage writes it.
        for (EmphasisResponse* e : all()) e->mode = 1;
        pre[0]->mode = 3;
        for (int k = 0; k < kEmphasisBlocks; ++k) Set(k, {9, 9, -1.0f, 9});
    }
    std::vector<EmphasisResponse*> all() const {
        std::vector<EmphasisResponse*> v;
        for (const auto& p : pre) v.push_back(p.get());
        for (const auto& p : phased) v.push_back(p.get());
        for (const auto& p : de) v.push_back(p.get());
        return v;
    }
    template <class E>
    static LowLatencyEmphasisParams Read(const E& e) {
        return {e.tables_mode, e.custom_time, e.time_us, e.analog_phase};
    }
    LowLatencyEmphasisParams Get(int k) const {
        if (k <= kP3) return Read(*pre[k]);
        if (k <= kT2) return Read(*phased[k - kT1]);
        return Read(*de[k - kD1]);
    }
    int32_t Mode(int k) const { return all()[size_t(k)]->mode; }
    void Set(int k, LowLatencyEmphasisParams p) {
        const auto put = [&](auto& e) {
            e.tables_mode = p.fixedResponse, e.custom_time = p.custom, e.time_us = p.timeConstant, e.analog_phase = p.phaseRequest;
        };
        if (k <= kP3) return put(*pre[k]);
        if (k <= kT2) return put(*phased[k - kT1]);
        put(*de[k - kD1]);
    }
};

// Each stage sets up only the blocks it uses: 29 the pre-emphasis blocks and D1 to D3, 30 D4 and
// D5, 34 T1 and T2. What each block ends with is what the set-up gives for it (the first word of
// P1 copied into the de-emphasis blocks in the alternative set-up).
TEST(LowLatencyOutputStages, EmphasisSetUpIsWrittenInTheStageThatUsesEachBlock) {
    struct Row {
        const char* name;
        uint8_t alternative, fixed, custom, secondCustom, phase, d4, d5;
    } rows[] = {
        {"normal, custom", 0, 0, 1, 1, 1, 1, 0},
        {"normal, plain", 0, 0, 0, 0, 0, 0, 1},
        {"fixed", 0, 1, 1, 1, 1, 0, 0},
        {"alternative with phase", 1, 0, 1, 0, 1, 1, 1},
        {"alternative and fixed, second custom", 1, 1, 0, 1, 0, 0, 1},
    };
    const int stageOf[kEmphasisBlocks] = {29, 29, 29, 34, 34, 29, 29, 29, 30, 30};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutputRig rig;
        EmphasisBlocks blocks(rig.chain->blocks);
        LowLatencyEmphasisSwitches& s = rig.run.sw.output.emphasis;
        s.alternativeSetup = row.alternative, s.fixed = row.fixed, s.custom = row.custom;
        s.customTimeConstant = 50.0f, s.secondCustom = row.secondCustom, s.phase = row.phase;
        s.d4Custom = row.d4, s.d4TimeConstant = 75.0f, s.d5Custom = row.d5, s.d5TimeConstant = 25.0f;
        // The set-up's own answer for every block, from the sentinels.
        LowLatencyEmphasisParams want[kEmphasisBlocks];
        for (int k = 0; k < kEmphasisBlocks; ++k) want[k] = blocks.Get(k);
        int32_t word = 1;
        low_latency_emphasis_setup(s, want, 3, word);
        const bool copied = row.alternative || row.fixed;
        for (int stage : {29, 30, 34}) {
            rig.Pass({stage});
            for (int k = 0; k < kEmphasisBlocks; ++k) {
                SCOPED_TRACE(std::string(kBlockNames[k]) + " after stage " + std::to_string(stage));
                const bool done = stageOf[k] <= stage;
                const LowLatencyEmphasisParams got = blocks.Get(k);
                const LowLatencyEmphasisParams expect = done ? want[k] : LowLatencyEmphasisParams{9, 9, -1.0f, 9};
                EXPECT_EQ(got.fixedResponse, expect.fixedResponse);
                EXPECT_EQ(got.custom, expect.custom);
                EXPECT_EQ(got.timeConstant, expect.timeConstant);
                if (k == kT1 || k == kT2) EXPECT_EQ(got.phaseRequest, expect.phaseRequest);
                else EXPECT_EQ(got.phaseRequest, 9);  // only the phase-corrected blocks take a request
                if (k > kP3) {
                    EXPECT_EQ(blocks.Mode(k), done && copied ? 3 : 1);
                }
            }
        }
        EXPECT_EQ(blocks.Mode(kP1), 3);
    }
}

// ---- Stage 29 -----------------------------------------------------------------------------------

TEST(LowLatencyOutputStages, OutputEmphasisSwitchAppliesP1) {
    for (uint8_t on : {0, 1}) {
        OutputRig rig;
        rig.run.sw.output.outputEmphasis = on;
        EXPECT_EQ(rig.Pass({29}), on ? "P1@M" : "") << int(on);
    }
}

TEST(LowLatencyOutputStages, SecondOutputByPassCountAndModeSixOption) {
    struct Row {
        const char* name;
        int passCount;
        uint8_t modeFlag, mode6, alternative, secondCustom;
        const char* calls;
        bool copied;
        uint8_t mode6After;
    } rows[] = {
        {"one pass: S untouched, option cleared", 1, 1, 1, 1, 1, "", false, 0},
        {"two passes: S is a copy", 2, 1, 0, 0, 0, "", true, 0},
        {"two passes, option, P2 custom off", 2, 1, 1, 0, 0, "D2@S", true, 0},
        {"two passes, option, P2 custom on", 2, 0, 1, 1, 1, "D2@S P2@S", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutputRig rig;
        rig.run.mode.passCount = row.passCount;
        rig.run.mode.modeFlag = row.modeFlag;
        rig.run.mode.mode6Option = row.mode6;
        rig.run.sw.output.emphasis.alternativeSetup = row.alternative;
        rig.run.sw.output.emphasis.secondCustom = row.secondCustom;
        rig.run.sw.output.outputEmphasis = 1;
        rig.spy.factor[kP1] = 2.0f;  // S copies M after P1
        rig.spy.factor[kD2] = 3.0f;
        rig.spy.factor[kP2] = 5.0f;
        const std::string calls = rig.Pass({29});
        EXPECT_EQ(calls, std::string("P1@M") + (*row.calls ? " " : "") + row.calls);
        EXPECT_EQ(rig.run.alternateOutput, row.modeFlag);
        EXPECT_EQ(rig.run.mode.mode6Option, row.mode6After);
        float s = 1.0f;
        if (row.mode6) s = row.secondCustom ? 15.0f : 3.0f;
        for (int c = 0; c < 2; ++c)
            for (int i : {0, 17, OutputRig::kFrame - 1, OutputRig::kFrame}) {
                const float m = 0.01f * float(i + 1) * (c ? -1.0f : 1.0f);
                const bool inFrame = i < OutputRig::kFrame;
                EXPECT_FLOAT_EQ(rig.M(c, i), inFrame ? 2.0f * m : m) << c << "/" << i;
                EXPECT_FLOAT_EQ(rig.S(c, i), row.copied && inFrame ? 2.0f * m * s : 77.0f) << c << "/" << i;
            }
    }
}

// ---- Stage 30 -----------------------------------------------------------------------------------

struct PassRow {
    const char* name;
    int passCount, mode;
    bool full;
    uint8_t second, secondOn, third, thirdOn, mainLowpass, force, bypass, hear;
    float limit;
    const char* calls;
};

TEST(LowLatencyOutputStages, OutputPassTable) {
    // Second limit 15000 Hz, third 4500 Hz, main low-pass 16000 Hz, pass high-pass 30 Hz.
    const PassRow rows[] = {
        {"no limits, no low-pass", 1, 1, false, 0, 0, 0, 0, 0, 0, 0, 0, 100000.0f, ""},
        {"no limits, force", 1, 1, false, 0, 0, 0, 0, 0, 1, 0, 0, 100000.0f, "A0 off c=100000"},
        {"force, hear byte set", 1, 1, false, 0, 0, 0, 0, 0, 1, 0, 1, 100000.0f, ""},
        {"force under bypass, on clear", 1, 1, false, 0, 0, 0, 0, 0, 1, 1, 0, 100000.0f, ""},
        {"force under bypass, on set", 1, 1, false, 1, 1, 0, 0, 0, 1, 1, 0, 100000.0f, "B0 c=15000 hp=30 A0 on c=15000"},
        {"force 2 counts as off", 1, 1, false, 0, 0, 0, 0, 0, 2, 0, 0, 100000.0f, ""},
        {"main low-pass at its limit", 1, 1, false, 0, 0, 0, 0, 1, 0, 0, 0, 16000.0f, ""},
        {"main low-pass under a wider limit", 1, 1, false, 0, 0, 0, 0, 1, 0, 0, 0, 20000.0f, "B0 c=16000 hp=30"},
        {"second limit on", 1, 1, false, 1, 1, 0, 0, 1, 0, 0, 0, 15000.0f, "A0 on c=15000"},
        {"second limit on, wider limit", 1, 1, false, 1, 1, 0, 0, 0, 0, 0, 0, 16000.0f,
         "B0 c=15000 hp=30 A0 on c=15000"},
        {"second limit, on byte clear", 1, 1, false, 1, 0, 0, 0, 0, 0, 0, 0, 100000.0f, "A0 on c=100000"},
        {"third limit on", 1, 1, false, 0, 0, 1, 1, 0, 0, 0, 0, 4500.0f, "A0 on c=4500"},
        {"third limit, on byte clear", 1, 1, false, 0, 0, 1, 0, 0, 0, 0, 0, 20000.0f, ""},
        {"NaN limit: neither filter", 1, 1, false, 1, 1, 0, 0, 0, 0, 0, 0, kNaN, ""},
        {"NaN limit with force", 1, 1, false, 1, 1, 0, 0, 0, 1, 0, 0, kNaN, "A0 on c=15000"},
        // Two passes: the second pass takes the second limit only in modes 4 and 5, never the third.
        {"mode 6, second limit", 2, 6, true, 1, 1, 0, 0, 1, 0, 1, 0, 15000.0f, "A0 on c=15000 D4@S D5@S"},
        {"mode 4, second limit", 2, 4, false, 1, 1, 0, 0, 1, 0, 0, 0, 15000.0f, "A0 on c=15000 A1 on c=15000"},
        {"mode 6, third limit", 2, 6, true, 0, 0, 1, 1, 1, 0, 1, 0, 4500.0f, "A0 on c=4500 D4@S D5@S"},
        {"mode 6, third limit, wide", 2, 6, true, 0, 0, 1, 1, 1, 0, 1, 0, 20000.0f,
         "B0 c=4500 hp=30 A0 on c=4500 B1 c=16000 hp=30 D4@S D5@S"},
        {"two passes, no limits", 2, 6, true, 0, 0, 0, 0, 0, 0, 1, 0, 100000.0f, "D4@M D5@M D4@S D5@S"},
    };
    for (const PassRow& row : rows) {
        SCOPED_TRACE(row.name);
        OutputRig rig;
        LowLatencyRunSwitches& sw = rig.run.sw;
        rig.run.mode.passCount = row.passCount;
        rig.run.mode.mode = row.mode;
        rig.run.mode.fullMode = row.full;
        rig.run.mode.lowpassLimit = row.limit;
        rig.run.mode.lowpassHear = row.hear;
        rig.run.mode.highpassFrequency = 30.0f;
        sw.secondLimit = row.second, sw.thirdLimit = row.third, sw.mainLowpass = row.mainLowpass;
        sw.bypass = row.bypass;
        sw.output.force = row.force;
        rig.run.filters.secondOn = row.secondOn, rig.run.filters.secondFrequency = 15000.0f;
        rig.run.filters.thirdOn = row.thirdOn, rig.run.filters.thirdFrequency = 4500.0f;
        rig.run.filters.lowpassFrequency = 16000.0f;
        // The de-emphasis pair is on in the two-pass rows: it runs where the pass asks for it.
        sw.output.emphasis.d4Custom = sw.output.emphasis.d5Custom = row.passCount == 2 ? 1 : 0;
        EXPECT_EQ(rig.Pass({30}), row.calls);
    }
}

TEST(LowLatencyOutputStages, DelayStereoAndDeEmphasisOfTheFirstPass) {
    struct Row {
        const char* name;
        int channels;
        uint8_t second, delay, stereo, d4, d5;
        const char* calls;
    } rows[] = {
        {"all on with the second limit", 2, 1, 1, 1, 1, 1, "delay@M stereo@M A0 on c=100000"},
        {"delay needs the second limit", 2, 0, 1, 1, 1, 0, "stereo@M D4@M"},
        {"mono: no stereo", 1, 0, 0, 1, 0, 1, "D5@M"},
        {"nothing", 2, 0, 0, 0, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutputRig rig(row.channels);
        LowLatencyRunSwitches& sw = rig.run.sw;
        sw.secondLimit = row.second;
        sw.output.outputDelay = row.delay;
        sw.output.workerStereo = row.stereo;
        sw.output.emphasis.d4Custom = row.d4;
        sw.output.emphasis.d5Custom = row.d5;
        EXPECT_EQ(rig.Pass({30}), row.calls);
    }
}

TEST(LowLatencyOutputStages, MidSideFiltersTheSumAndDifferenceAndReturnsTheFrame) {
    for (int channels : {2, 1}) {
        OutputRig rig(channels);
        rig.run.sw.output.midSide = 1;
        rig.run.sw.output.force = 1;
        const std::vector<float> before = rig.buffers;
        EXPECT_EQ(rig.Pass({30}), "A0 off c=100000");
        const float l = before[0], r = before[kStride];
        EXPECT_FLOAT_EQ(rig.spy.seenByA[0], channels == 2 ? l + r : l);
        EXPECT_FLOAT_EQ(rig.spy.seenByA[1], channels == 2 ? l - r : r);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < OutputRig::kFrame; ++i) EXPECT_FLOAT_EQ(rig.M(c, i), before[size_t(c) * kStride + i]);
    }
}

TEST(LowLatencyOutputStages, HearPointsAroundTheOutputPasses) {
    for (int hear : {62, 63}) {
        OutputRig rig;
        rig.run.sw.hearPoint = hear;
        rig.run.sw.output.force = 1;
        rig.buffers[3] = std::numeric_limits<float>::infinity();
        EXPECT_EQ(rig.Pass({30}), hear == 62 ? "" : "A0 off c=100000") << hear;
        // The sanitising pass is one of the output passes.
        EXPECT_EQ(std::isinf(rig.M(0, 3)), hear == 62) << hear;
    }
    OutputRig open;  // without the gate flag the hear point does not matter
    open.run.sw.hearGate = 0;
    open.run.sw.hearPoint = 10;
    open.run.sw.output.force = 1;
    EXPECT_EQ(open.Pass({30}), "A0 off c=100000");
}

TEST(LowLatencyOutputStages, EveryPassSanitisesItsBuffers) {
    OutputRig rig;
    rig.run.mode.passCount = 2;
    rig.buffers[5] = kNaN;
    rig.buffers[kStride + 6] = -5e27f;
    rig.state.secondOutput[7] = std::numeric_limits<float>::infinity();
    rig.state.secondOutput[kStride + OutputRig::kFrame] = kNaN;  // past the frame: left alone
    rig.Pass({30});
    EXPECT_EQ(rig.M(0, 5), 0.0f);
    EXPECT_EQ(rig.M(1, 6), 0.0f);
    EXPECT_EQ(rig.S(0, 7), 0.0f);
    EXPECT_TRUE(std::isnan(rig.S(1, OutputRig::kFrame)));
    EXPECT_FLOAT_EQ(rig.M(0, 4), 0.05f);
}

// ---- Stage 34 -----------------------------------------------------------------------------------

// The routing's steps on the buffers: T1 multiplies by 2 and T2 by 3, so M and S show which
// copies were taken before and after which de-emphasis; the output (M after the stage) is S
// when the alternate-output flag is set.
TEST(LowLatencyOutputStages, RoutingOfTheLastStage) {
    struct Row {
        const char* name;
        uint8_t deemphasis, modeFlag;
        int mode;
        uint8_t mode6, flagB, alternative, fixed;
        const char* calls;
        bool alternate;
        float out, s;  // the output and S, as factors of M before the stage (0: S untouched)
    } rows[] = {
        {"nothing: output M", 0, 0, 1, 0, 0, 0, 0, "", false, 1.0f, 0.0f},
        {"de-emphasis, mode 1", 1, 0, 1, 0, 0, 1, 1, "T1@M", false, 2.0f, 0.0f},
        {"mode 4: copy before T1", 1, 0, 4, 0, 0, 0, 0, "T1@M", true, 1.0f, 1.0f},
        {"flag B alone: copy of M", 0, 0, 1, 0, 1, 0, 0, "", true, 1.0f, 1.0f},
        {"flag B, fixed: copy, then T1", 0, 0, 1, 0, 1, 0, 1, "T1@S", true, 2.0f, 2.0f},
        {"mode flag alone", 1, 1, 1, 0, 0, 0, 0, "T1@M", true, 0.0f, 0.0f},
        {"mode flag, mode-6", 1, 1, 6, 1, 0, 0, 0, "T1@M T2@S", true, 0.0f, 0.0f},
        {"no de-emphasis, mode-6, flag B", 0, 0, 5, 1, 1, 1, 0, "T2@S T1@S", true, 2.0f, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutputRig rig;
        rig.spy.factor[kT1] = 2.0f;
        rig.spy.factor[kT2] = 3.0f;
        rig.run.sw.output.deemphasis = row.deemphasis;
        rig.run.mode.modeFlag = row.modeFlag;
        rig.run.mode.mode = row.mode;
        rig.run.mode.mode6Option = row.mode6;
        rig.run.mode.modeFlagB = row.flagB;
        rig.run.sw.output.emphasis.alternativeSetup = row.alternative;
        rig.run.sw.output.emphasis.fixed = row.fixed;
        rig.run.alternateOutput = row.modeFlag;  // as stage 29 leaves it
        const std::vector<float> before = rig.buffers;
        EXPECT_EQ(rig.Pass({34}), row.calls);
        EXPECT_EQ(rig.run.alternateOutput, row.alternate);
        for (int c = 0; c < 2; ++c)
            for (int i : {0, 9, OutputRig::kFrame - 1}) {
                const float m = before[size_t(c) * kStride + i];
                if (row.s > 0.0f) {
                    EXPECT_FLOAT_EQ(rig.S(c, i), row.s * m) << c << "/" << i;
                }
                if (row.out > 0.0f) {
                    EXPECT_FLOAT_EQ(rig.M(c, i), row.out * m) << c << "/" << i;
                }
                // A second output from stage 29 (the sentinel here) becomes the output unchanged.
                if (row.out == 0.0f) {
                    EXPECT_FLOAT_EQ(rig.M(c, i), row.mode6 ? 3.0f * 77.0f : 77.0f) << c << "/" << i;
                }
            }
    }
}

TEST(LowLatencyOutputStages, OutputGainBeforeTheRouting) {
    struct Row {
        float gain, factor;
    } rows[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {kNaN, 1.0f}, {2.0f, 2.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gain);
        OutputRig rig;
        rig.run.sw.output.outputGain = row.gain;
        rig.run.mode.mode = 4;
        rig.run.sw.output.deemphasis = 1;  // S takes a copy of M after the gain
        const std::vector<float> before = rig.buffers;
        rig.Pass({34});
        for (int c = 0; c < 2; ++c)
            for (int i : {0, OutputRig::kFrame - 1}) {
                EXPECT_FLOAT_EQ(rig.S(c, i), row.factor * before[size_t(c) * kStride + i]);
                EXPECT_FLOAT_EQ(rig.M(c, OutputRig::kFrame), before[size_t(c) * kStride + OutputRig::kFrame]);
            }
    }
}

}  // namespace

namespace {

// ---- Three workers on the real stage waits ------------------------------------------------------

// The chain's shared blocks of the output section (the output channel delay, D4, D5, T1, T2):
// each spy notes a second block inside at once and a block that comes before its predecessor.
// The probe keeps every stage each worker entered or posted, in order, and notes a stage whose
// value the worker's stage slot does not hold right after (the finished value may already be
// cleared by the successor; a stop forces every slot to finished).
struct SharedSpy {
    static constexpr int kShared = 5;
    std::atomic<int> inside[kShared] = {};
    std::atomic<int> overlaps{0}, outOfOrder{0}, calls[kShared] = {};
    std::atomic<int64_t> last[kShared] = {-1, -1, -1, -1, -1};
    const ChainStages* stages = nullptr;
    std::vector<int> seen[3];
    std::atomic<int> slotMismatches{0};
    static int Slot(const LowLatencyCall& c) {
        if (c.block == LowLatencyBlock::OutputDelay) return 0;
        if (c.block != LowLatencyBlock::OutputEmphasis) return -1;
        switch (c.key[0]) {
        case kD4: return 1;
        case kD5: return 2;
        case kT1: return 3;
        case kT2: return 4;
        default: return -1;
        }
    }
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        SharedSpy& s = *static_cast<SharedSpy*>(ctx);
        const int k = Slot(c);
        if (k < 0) return;
        if (s.inside[k].exchange(1) != 0) s.overlaps.fetch_add(1);
        // A block's own calls (two passes) come one after the other; another block's come later.
        if (r.block < s.last[k].exchange(r.block)) s.outOfOrder.fetch_add(1);
        s.calls[k].fetch_add(1);
        // A little work inside the call, so that overlapping calls would meet.
        for (volatile int i = 0; i < 2000;) {
            const int next = i + 1;
            i = next;
        }
        s.inside[k].store(0);
    }
    static void Probe(void* ctx, int worker, int stage) {
        SharedSpy& s = *static_cast<SharedSpy*>(ctx);
        const int held = s.stages->StageValue(s.stages->WorkerSlot(worker));
        if (held != stage && !(stage == kStageFinished && held == 0) && !s.stages->Stopping())
            s.slotMismatches.fetch_add(1);
        s.seen[worker].push_back(stage);
    }
};

class LowLatencyOutputShared : public ::testing::TestWithParam<int> {};

ORLAVEX_LABELS("threads");
TEST_P(LowLatencyOutputShared, SharedBlocksSeeOneBlockAtATimeInBlockOrder) {
    const int threads = GetParam();
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    auto fw = std::make_unique<Framework>();
    SharedSpy spy;
    fw->lowLatencyCalls.call = &SharedSpy::Call;
    fw->lowLatencyCalls.context = &spy;
    spy.stages = chain.get();
    for (std::vector<int>& v : spy.seen) v.reserve(size_t(64) * 200);
    fw->stageProbe = fw->postProbe = &SharedSpy::Probe;
    fw->stageProbeContext = &spy;
    // Bypass: two passes in full mode, so the channel delay (second limit) and D4, D5 (second
    // pass) run; the de-emphasis routing with the mode-6 option kept by P2's custom switch runs
    // T1 on M and T2 on S.
    LowLatencyRunSwitches& sw = fw->lowLatencySwitches;
    sw.bypass = 1;
    sw.modeOption6 = 1;
    sw.secondLimit = 1;
    sw.output.outputDelay = 1;
    sw.output.deemphasis = 1;
    sw.output.emphasis.alternativeSetup = 1;
    sw.output.emphasis.secondCustom = 1;
    sw.output.emphasis.d4Custom = sw.output.emphasis.d5Custom = 1;
    fw->StartLowLatency(chain.get(), threads);
    LowLatencyFrameSettings f;
    f.inputFrame = f.frame = f.frame2 = 64;
    f.inputOverlap = f.overlap = f.overlap2 = 0;
    f.mode = 1;
    std::vector<float> in(2 * 64, 0.25f);
    const int blocks = 200;
    for (int k = 0; k < blocks; ++k) ASSERT_GE(fw->FeedBlockLowLatency(in.data(), nullptr, 64, f), 0);
    fw.reset();
    chain.reset();
    EXPECT_EQ(spy.overlaps.load(), 0);
    EXPECT_EQ(spy.outOfOrder.load(), 0);
    for (int k = 0; k < SharedSpy::kShared; ++k) EXPECT_GE(spy.calls[k].load(), blocks - 3 * threads) << k;
    // Every pass of every worker: stage 1 posted, the waited stages with 26 posted among them,
    // and 99 posted last; a pass cut by the stop is a beginning of that.
    const std::vector<int> pass = {1,  4,  5,  6,  7,  8,  10, 11, 12, 14, 15, 16, 17, 18,
                                   20, 21, 23, 22, 24, 25, 26, 27, 28, 29, 30, 34, kStageFinished};
    int finished = 0;
    for (int w = 0; w < threads; ++w) {
        const std::vector<int>& v = spy.seen[w];
        ASSERT_GE(v.size(), pass.size()) << "worker " << w;
        for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], pass[i % pass.size()]) << "worker " << w << " entry " << i;
        finished += int(v.size() / pass.size());
    }
    EXPECT_GE(finished, blocks - 3 * threads);
    EXPECT_EQ(spy.slotMismatches.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyOutputShared, ::testing::Values(1, 3));

}  // namespace
