// Stage 11 of the main chain run followed through the chain call probe: which of the
// de-reverberation, the FM hiss remover and the noise gate run for each setting of Hear, bypass
// and their switches; the pairs the FM hiss remover sees (mono as (x, x)) and what comes back
// (the mean for mono, the block's replacement buffer when it makes one); the hole-filler
// pointer; and the scratch pool balanced when stage 12 starts.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/common/scratch.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/fmhiss/fm_hiss.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/reverb/dereverb.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

struct GateChain {
    ProcessingChain chain;
    DeReverbSettings drSettings;
    FmHissSettings hsSettings;
    Multiband2Settings gateSettings;
    HighInYourFaceSettings hfSettings = [] {
        HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();
        s.on = 0;
        return s;
    }();
    std::unique_ptr<Clip> clip{new Clip(nullptr, -1, 0, 1)};
    std::unique_ptr<DeReverb> deReverb{new DeReverb(&drSettings)};
    std::unique_ptr<FmHiss> hiss{new FmHiss(&hsSettings)};
    std::unique_ptr<Multiband2Gate> gate{new Multiband2Gate(&gateSettings)};
    WorkerDifferences differences{chain};
    std::unique_ptr<HighInYourFace> holeFillers[kMainWorkers];
    GateChain() {
        ChainBlocks& k = chain.blocks;
        k.inputClip = clip.get();
        k.deReverb = deReverb.get();
        k.fmHiss = hiss.get();
        k.noiseGate = gate.get();
        for (int w = 0; w < kMainWorkers; ++w) {
            holeFillers[w].reset(new HighInYourFace(&hfSettings, 75, nullptr));
            chain.workerSets[w].enhancer = holeFillers[w].get();
        }
    }
    ~GateChain() {
        chain.blocks = ChainBlocks{};
        for (WorkerBlockSet& s : chain.workerSets) s = WorkerBlockSet{};
    }
};

// Marker pairs the spy writes into the FM hiss remover's result.
constexpr float kMarkLeft = 5.0f, kMarkRight = 7.0f;
constexpr int kMarks = 8;

struct Spy {
    Framework* fw = nullptr;
    int channels = 2;
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    std::atomic<int> unequalPairs{0};   // mono blocks handed over with left != right
    std::atomic<int> badResults{0};     // blocks whose channels at stage 12 are not the result
    std::atomic<int> heldAtStage12{0};  // pool buffers still held when stage 12 starts
    std::atomic<int> stage12{0};
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Spy*>(context);
        if (call.kind == ChainCallKind::FmHiss && s->channels == 1)
            for (int i = 0; i < 64; ++i)
                if (call.buffer[2 * i] != call.buffer[2 * i + 1]) ++s->unequalPairs;
        if (call.kind == ChainCallKind::FmHissDone && call.buffer) {
            auto* pairs = const_cast<float*>(call.buffer);
            for (int i = 0; i < kMarks; ++i) pairs[2 * i] = kMarkLeft, pairs[2 * i + 1] = kMarkRight;
        }
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
    }
    static void Stage(void* context, int worker, int stage, int64_t block) {
        auto* s = static_cast<Spy*>(context);
        if (stage != 12) return;
        MainWorker& wk = s->fw->MainWorkerAt(worker);
        int held = 0;
        for (uint8_t u : wk.pool->in_use) held += u ? 1 : 0;
        s->heldAtStage12 += held;
        ++s->stage12;
        // The channels hold the FM hiss remover's result when it was the last block to run.
        bool hissLast = false;
        {
            std::lock_guard<std::mutex> g(s->lock);
            for (const ChainCall& c : s->calls[block])
                if (c.stage == 11) hissLast = c.kind == ChainCallKind::FmHissDone;
        }
        if (!hissLast) return;
        const float* l = wk.work[0];
        const float* r = l + kMainChannelStride;
        for (int i = 0; i < kMarks; ++i) {
            if (s->channels == 1 && l[i] != 0.5f * (kMarkLeft + kMarkRight)) ++s->badResults;
            if (s->channels == 2 && (l[i] != kMarkLeft || r[i] != kMarkRight)) ++s->badResults;
        }
    }
};

const char* kind_name(ChainCallKind k) {
    switch (k) {
    case ChainCallKind::Capture: return "Capture";
    case ChainCallKind::Apply: return "Apply";
    case ChainCallKind::DeReverb: return "DeReverb";
    case ChainCallKind::FmHiss: return "FmHiss";
    case ChainCallKind::FmHissDone: return "FmHissDone";
    case ChainCallKind::NoiseGate: return "NoiseGate";
    default: return "Other";
    }
}

// The stage-11 calls as "Kind", "+" when the call's flag is set (Capture: the Difference switch,
// FmHiss: its difference flag, NoiseGate: subtract); "=" after FmHissDone when the block kept
// the buffer it was given, "*" when it handed back another.
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    const float* handed = nullptr;
    for (const ChainCall& c : calls) {
        if (c.stage != 11) continue;
        if (out.tellp() > 0) out << ' ';
        out << kind_name(c.kind);
        if (c.kind == ChainCallKind::FmHiss) handed = c.buffer;
        if (c.kind == ChainCallKind::FmHissDone)
            out << (c.buffer == handed ? "=" : "*");
        else if (c.kind != ChainCallKind::DeReverb && c.flag)
            out << '+';
    }
    return out.str();
}

struct Row {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass;
    uint8_t deReverb, deReverbDiff, hiss, gate, gateDiff;
    int order;
    int channels;
    const char* want;
};

const Row kRows[] = {
    {"Hear off", 0, 99, 0, 1, 0, 1, 1, 0, 9, 2, "Capture DeReverb Apply FmHiss FmHissDone= NoiseGate+"},
    {"Hear point 7", 1, 7, 0, 1, 1, 1, 1, 0, 9, 2, "Capture+ DeReverb Apply FmHiss FmHissDone= NoiseGate+"},
    {"Hear point 99", 1, 99, 0, 0, 0, 1, 1, 1, 9, 2, "FmHiss FmHissDone= NoiseGate"},
    {"Hear point 6", 1, 6, 0, 1, 0, 1, 1, 0, 9, 2, "Capture DeReverb Apply"},
    {"bypass", 0, 99, 1, 1, 0, 1, 1, 0, 9, 2, ""},
    {"all off", 0, 99, 0, 0, 0, 0, 0, 0, 9, 2, ""},
    {"mono", 0, 99, 0, 0, 0, 1, 0, 0, 9, 1, "FmHiss FmHissDone="},
    {"replaced buffer", 0, 99, 0, 0, 0, 1, 0, 0, 10, 2, "FmHiss FmHissDone*"},
    {"replaced buffer, mono", 0, 99, 0, 0, 0, 1, 0, 0, 10, 1, "FmHiss FmHissDone*"},
    {"gate alone", 0, 99, 0, 0, 0, 0, 1, 0, 11, 2, "NoiseGate+"},
};

class InputGateStage : public ::testing::TestWithParam<Row> {};

TEST_P(InputGateStage, BlocksCalledAndBuffersHandedBack) {
    const Row k = GetParam();
    FftUser fft;
    GateChain gc;
    gc.drSettings.enabled = k.deReverb;
    gc.drSettings.diff = k.deReverbDiff;
    gc.gateSettings.difference = k.gateDiff;
    ChainBlockSwitches& sw = gc.chain.blockSwitches;
    sw.hearAndDifference = k.hear;
    sw.bypass = k.bypass;
    sw.fmHiss = k.hiss;
    sw.noiseGate = k.gate;
    Spy spy;
    spy.channels = k.channels;
    BlockParams p = params_48k(k.order);
    p.channels = k.channels;
    const int hop = p.ring_block - p.ring_overlap;
    const int n = 6 * hop;
    std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n)), outL, outR;
    for (int i = 0; i < n; ++i) l[i] = float((i * 37) % 2000) - 1000.0f, r[i] = -0.5f * l[i];
    const int errorsBefore = error_count();
    HighInYourFace* current = nullptr;
    {
        auto fw = chain_framework(&gc.chain, p, 0);
        spy.fw = fw.get();
        fw->hear_point = k.hearPoint;
        probe_calls(*fw, spy);
        fw->mainStageProbe = &Spy::Stage;
        fw->mainStageProbeContext = &spy;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        current = gc.chain.currentHoleFiller.load();
    }
    EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every claim is given back";
    ASSERT_GE(spy.calls.size(), 3u) << k.name;
    for (const auto& [block, calls] : spy.calls) ASSERT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
    EXPECT_GT(spy.stage12.load(), 0);
    EXPECT_EQ(spy.heldAtStage12.load(), 0) << k.name << ": the pool is balanced after stage 11";
    EXPECT_EQ(spy.unequalPairs.load(), 0) << k.name << ": a mono block goes in as (x, x)";
    EXPECT_EQ(spy.badResults.load(), 0) << k.name << ": the channels hold the block's result";
    EXPECT_EQ(current, gc.holeFillers[0].get()) << k.name << ": the hole-filler pointer is set, bypass or not";
}

INSTANTIATE_TEST_SUITE_P(Rows, InputGateStage, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return test_name(info.param.name); });

}  // namespace
