// The input repair stages of the main chain run (stages 4 to 10) followed through the chain call
// probe: which blocks run in which stage for each setting of Hear, bypass and the repair
// switches, the Difference brackets, the copy and add-back of the hole filler's split, the
// hole-filler level and the scratch pool at the end of stage 10; and the per-block copy of the
// switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/dadiruzadud/dadiruzadud.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/noise/pnr.h"
#include "dsp/zivirazid/declip_block.h"
#include "dsp/common/scratch.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "support/chain_call_spy.h"
#include "support/spectrum_noise.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kDetection = 0.625f;

// A chain with the repair blocks of stages 4 to 10 put in by the test.
struct RepairChain {
    ProcessingChain chain;
    DaDiruzadudSettings dlSettings{1, 1, 0, 0, 1.5f};  // switch, pre-ringing killer, its Difference switch
    HighInYourFaceSettings hfSettings = HighInYourFaceSettings::HoleFiller();  // its own switch on
    std::unique_ptr<Pnr> pnr{new Pnr(nullptr, 0)};
    std::unique_ptr<Clip> clip{new Clip(nullptr, -1, 0, 1)};
    std::unique_ptr<Declip<2>> declip2{new Declip<2>(nullptr, 50)};
    std::unique_ptr<ZivirazidWrapper<2>> dequantizer{new ZivirazidWrapper<2>()};
    std::unique_ptr<DaDiruzadud> dl{new DaDiruzadud(&dlSettings)};
    WorkerDifferences differences{chain};
    std::unique_ptr<HighInYourFace> holeFillers[kMainWorkers];
    RepairChain() {
        ChainBlocks& k = chain.blocks;
        k.pnr = pnr.get();
        k.inputClip = clip.get();
        k.declip2 = declip2.get();
        k.zivirazid2 = dequantizer.get();
        k.dadiruzadud = dl.get();
        for (int w = 0; w < kMainWorkers; ++w) {
            holeFillers[w].reset(new HighInYourFace(&hfSettings, 75, nullptr));
            holeFillers[w]->detection = kDetection;
            chain.workerSets[w].enhancer = holeFillers[w].get();
        }
    }
    ~RepairChain() {
        chain.blocks = ChainBlocks{};
        for (WorkerBlockSet& s : chain.workerSets) s = WorkerBlockSet{};
    }
};

using Spy = testsupport::StageCallSpy<0>;

const char* kind_name(ChainCallKind k) {
    switch (k) {
    case ChainCallKind::SelfTest: return "SelfTest";
    case ChainCallKind::InputEmphasis: return "InputEmphasis";
    case ChainCallKind::VoiceDetection: return "VoiceDetection";
    case ChainCallKind::Capture: return "Capture";
    case ChainCallKind::Apply: return "Apply";
    case ChainCallKind::Pnr: return "Pnr";
    case ChainCallKind::ClipSimple: return "ClipSimple";
    case ChainCallKind::Zivirazid: return "Zivirazid";
    case ChainCallKind::Dequantizer: return "Dequantizer";
    case ChainCallKind::DaDiruzadud: return "DaDiruzadud";
    case ChainCallKind::DaDiruzadudStopped: return "DaDiruzadudStopped";
    case ChainCallKind::HoleFiller: return "HoleFiller";
    case ChainCallKind::CopyOut: return "CopyOut";
    case ChainCallKind::AddBack: return "AddBack";
    case ChainCallKind::PoolInUse: return "Pool";
    case ChainCallKind::IirHighpass: return "IirHighpass";
    case ChainCallKind::IirRotation: return "IirRotation";
    case ChainCallKind::RotationTap: return "RotationTap";
    case ChainCallKind::DeReverb: return "DeReverb";
    case ChainCallKind::FmHiss: return "FmHiss";
    case ChainCallKind::FmHissDone: return "FmHissDone";
    case ChainCallKind::NoiseGate: return "NoiseGate";
    default: break;  // later stages' calls
    }
    return "?";
}

// "stage:Kind" per call, "+" when the call's switch is set, the pool's count after "Pool".
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        if (out.tellp() > 0) out << ' ';
        out << c.stage << ':' << kind_name(c.kind);
        if (c.kind == ChainCallKind::PoolInUse)
            out << int(c.value);
        else if (c.flag && c.kind != ChainCallKind::ClipSimple && c.kind != ChainCallKind::Dequantizer)
            out << '+';
    }
    return out.str();
}

struct Row {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass;
    uint8_t noisePrint, late, pnrDiff;
    uint8_t dequantizer;
    int order;            // the dadiruzadud needs 12, the hole filler 11 (the engine's rule)
    uint8_t killer, killerDiff;  // the dadiruzadud's pre-ringing killer and its Difference switch
    uint8_t holeFiller;   // the hole filler's own switch
    int32_t heavy;        // the heavy-processing limit
    int channels;
    const char* want;     // the calls of every block
};

const Row kRows[] = {
    {"all off", 0, 99, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 2, "10:Pool1"},
    {"early noise print", 0, 99, 0, 1, 0, 0, 0, 10, 1, 0, 0, 0, 2,
     "4:CopyOut 4:Capture 4:Pnr 4:ClipSimple 4:Apply 7:DaDiruzadudStopped 10:Pool1"},
    {"early noise print in Difference mode", 1, 99, 0, 1, 0, 1, 0, 10, 1, 0, 0, 0, 2,
     "4:CopyOut 4:Capture+ 4:Pnr 4:ClipSimple 4:Apply 7:DaDiruzadudStopped 10:Pool1"},
    {"late noise print in Difference mode", 1, 99, 0, 1, 1, 1, 0, 10, 1, 0, 0, 0, 2,
     "6:CopyOut 6:Capture+ 6:Pnr 6:ClipSimple 6:Apply 7:DaDiruzadudStopped 10:Pool1"},
    {"Hear point -1", 1, -1, 0, 1, 0, 1, 1, 12, 1, 0, 1, 0, 2, "7:DaDiruzadudStopped 10:Pool1"},
    {"Hear point 0, late noise print", 1, 0, 0, 1, 1, 0, 1, 12, 1, 0, 1, 0, 2,
     "6:CopyOut 6:Capture 6:Pnr 6:ClipSimple 6:Apply 7:DaDiruzadudStopped 10:Pool1"},
    {"Hear point 1", 1, 1, 0, 1, 1, 0, 1, 12, 1, 0, 1, 0, 2,
     "6:CopyOut 6:Capture 6:Pnr 6:ClipSimple 6:Apply 7:DaDiruzadudStopped 10:Pool1"},
    {"Hear point 2", 1, 2, 0, 0, 0, 0, 1, 12, 1, 0, 1, 0, 2, "5:Dequantizer 7:DaDiruzadudStopped 10:Pool1"},
    {"Hear point 3", 1, 3, 0, 0, 0, 0, 1, 12, 1, 0, 1, 0, 2, "5:Dequantizer 7:DaDiruzadud 8:HoleFiller 10:Pool1"},
    {"Hear point 4", 1, 4, 0, 0, 0, 0, 1, 12, 1, 0, 1, 0, 2, "5:Dequantizer 7:DaDiruzadud 8:HoleFiller 10:Pool1"},
    {"Hear off", 0, 99, 0, 0, 0, 0, 1, 12, 1, 0, 1, 0, 2, "5:Dequantizer 7:DaDiruzadud 8:HoleFiller 10:Pool1"},
    {"bypass", 0, 99, 1, 1, 1, 1, 1, 12, 1, 1, 1, 0, 2, "7:DaDiruzadudStopped 10:Pool1"},
    {"split in Difference mode", 1, 99, 0, 0, 0, 0, 0, 12, 1, 1, 1, 0, 2,
     "7:CopyOut 7:DaDiruzadud+ 8:HoleFiller+ 8:AddBack 10:Pool1"},
    {"split in Difference mode, mono", 1, 99, 0, 0, 0, 0, 0, 12, 1, 1, 1, 0, 1,
     "7:CopyOut 7:DaDiruzadud+ 8:HoleFiller+ 8:AddBack 10:Pool1"},
    {"killer Difference without Hear", 0, 99, 0, 0, 0, 0, 0, 12, 1, 1, 1, 0, 2,
     "7:DaDiruzadud 8:HoleFiller 10:Pool1"},
    {"heavy processing 2", 1, 99, 0, 0, 0, 0, 0, 12, 1, 1, 1, 2, 2,
     "7:CopyOut 7:DaDiruzadud+ 8:HoleFiller+ 8:AddBack 10:Pool1"},
    {"heavy processing 3", 1, 99, 0, 0, 0, 0, 0, 12, 1, 1, 1, 3, 2, "7:DaDiruzadud+ 10:Pool1"},
    {"order 11", 1, 99, 0, 0, 0, 0, 0, 11, 1, 1, 1, 0, 2, "7:DaDiruzadudStopped 8:HoleFiller+ 10:Pool1"},
    {"order 10", 0, 99, 0, 0, 0, 0, 0, 10, 1, 0, 1, 0, 2, "7:DaDiruzadudStopped 10:Pool1"},
    {"pre-ringing killer off", 1, 99, 0, 0, 0, 0, 0, 12, 0, 1, 1, 0, 2, "8:HoleFiller+ 10:Pool1"},
    {"hole filler off", 1, 99, 0, 0, 0, 0, 0, 12, 1, 1, 0, 0, 2, "7:DaDiruzadud+ 10:Pool1"},
};

class RepairStages : public ::testing::TestWithParam<std::tuple<Row, int>> {};

TEST_P(RepairStages, BlocksCalledPerStage) {
    const Row k = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
    FftUser fft;
    RepairChain rc;
    rc.dlSettings.preringingKillerOn = k.killer;
    rc.dlSettings.preringingKillerDiff = k.killerDiff;
    rc.hfSettings.on = k.holeFiller;
    rc.dl->running = 1;
    ChainBlockSwitches& sw = rc.chain.blockSwitches;
    sw.hearAndDifference = k.hear;
    sw.bypass = k.bypass;
    sw.dequantizer = k.dequantizer;
    sw.dadiruzadud = k.order >= 12;
    sw.holeFillerPermission = k.order >= 11;
    sw.heavyProcessingLimit = k.heavy;
    Spy spy;
    BlockParams p = params_48k(k.order);
    p.channels = k.channels;
    const int hop = p.ring_block - p.ring_overlap;
    const int n = 8 * hop;
    std::vector<float> l(size_t(n), 0.0f), r(size_t(n), 0.0f), outL, outR;
    for (int i = 0; i < n; ++i) l[i] = float((i * 37) % 2000) - 1000.0f, r[i] = -l[i];
    const int errorsBefore = error_count();
    const float* blockBuffers[kMainWorkers] = {};
    float level = 0.0f;
    {
        auto fw = chain_framework(&rc.chain, p, workers);
        fw->noise_print = k.noisePrint;
        fw->noise_print_late = k.late;
        fw->pnr_difference = k.pnrDiff;
        fw->hear_point = k.hearPoint;
        probe_calls(*fw, spy);
        feed_stereo(*fw, l, r, outL, outR);
        for (int w = 0; w < kMainWorkers; ++w) blockBuffers[w] = fw->MainWorkerAt(w).work[0];
        fw->Stop();
        level = rc.chain.holeFillerLevel.load();
    }
    EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every claim is given back";
    ASSERT_GE(spy.calls.size(), 4u) << k.name;
    for (const auto& [block, calls] : spy.calls) {
        ASSERT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
        const float* copy = nullptr;
        for (const ChainCall& c : calls) {
            const float* own = blockBuffers[c.worker];
            switch (c.kind) {
            case ChainCallKind::CopyOut: copy = c.buffer; EXPECT_NE(c.buffer, own); break;
            // The limit's reference is the copy taken before the reduction.
            case ChainCallKind::ClipSimple: EXPECT_EQ(c.buffer, copy) << k.name; break;
            case ChainCallKind::Capture:
            case ChainCallKind::Apply:
            case ChainCallKind::Pnr:
            case ChainCallKind::Dequantizer:
            case ChainCallKind::DaDiruzadud: EXPECT_EQ(c.buffer, own) << k.name; break;
            // In the split the hole filler works on the copy, which is added back.
            case ChainCallKind::HoleFiller:
                EXPECT_EQ(c.buffer, copy ? copy : own) << k.name;
                EXPECT_EQ(c.value, kDetection);
                break;
            case ChainCallKind::AddBack: EXPECT_EQ(c.buffer, copy) << k.name; break;
            default: break;
            }
        }
    }
    const bool filled = std::string(k.want).find("HoleFiller") != std::string::npos;
    EXPECT_EQ(level, filled ? kDetection : -1.0f) << k.name;
    // The dadiruzadud's running flag is cleared only when it is switched off, gated out or bypassed.
    const bool stopped = std::string(k.want).find("Stopped") != std::string::npos;
    EXPECT_EQ(rc.dl->running, stopped ? 0 : 1) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, RepairStages, ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Values(0, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<Row, int>>& info) {
                             return test_name(std::get<0>(info.param).name) + "_workers" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- Per-block switches ------------------------------------------------------------------------

struct Flipper {
    ProcessingChain* chain = nullptr;
    static void OnStage(void* context, int, int stage, int64_t) {
        // The engine writes the next block's bypass while this block is between its repairs.
        auto* f = static_cast<Flipper*>(context);
        if (stage == 6) f->chain->blockSwitches.bypass = f->chain->blockSwitches.bypass.load() ? 0 : 1;
    }
};

// A block runs all of its repairs with the switches it was handed with: rewriting bypass between
// its stage 5 and stage 6 changes the next block, never the rest of this one.
TEST(RepairStagesSwitches, BlockKeepsTheSwitchesItWasTakenWith) {
    for (int workers : {0, 1, 3}) {
        FftUser fft;
        RepairChain rc;
        rc.chain.blockSwitches.dequantizer = 1;
        Spy spy;
        Flipper flip;
        flip.chain = &rc.chain;
        const BlockParams p = params_48k(10);
        const int hop = p.ring_block - p.ring_overlap;
        std::vector<float> l(size_t(20 * hop), 100.0f), r(l), outL, outR;
        {
            auto fw = chain_framework(&rc.chain, p, workers);
            fw->noise_print = 1;
            fw->noise_print_late = 1;
            probe_calls(*fw, spy);
            fw->mainStageProbe = &Flipper::OnStage;
            fw->mainStageProbeContext = &flip;
            feed_stereo(*fw, l, r, outL, outR);
            fw->Stop();
        }
        int whole = 0, none = 0;
        for (const auto& [block, calls] : spy.calls) {
            const std::string t = tokens(calls);
            const bool dequantized = t.find("5:Dequantizer") != std::string::npos;
            const bool reduced = t.find("6:Pnr") != std::string::npos;
            EXPECT_EQ(dequantized, reduced) << "workers " << workers << ", block " << block << ": " << t;
            (dequantized ? whole : none)++;
        }
        EXPECT_GT(whole, 0) << workers;
        EXPECT_GT(none, 0) << workers;
    }
}

}  // namespace

namespace {

// Holds every free buffer of the worker's pool from the entry of stage 6 to stage 10, as if
// the blocks before had used it up.
struct Exhauster {
    Framework* fw = nullptr;
    std::vector<float*> held[kMainWorkers];
    static void OnStage(void* context, int worker, int stage, int64_t) {
        auto* e = static_cast<Exhauster*>(context);
        ScratchPool* pool = e->fw->MainWorkerAt(worker).pool;
        if (stage == 6) {
            while (float* b = claim_ss(pool)) e->held[worker].push_back(b);
        } else if (stage == 10) {
            for (float* b : e->held[worker]) release_ss(pool, b);
            e->held[worker].clear();
        }
    }
};

// A failed claim leaves out only the step that needs the buffer: without its copy the late
// noise-print reduction still runs (unlimited, no snapshot for its Difference), and without the
// hole filler's copy the dadiruzadud still runs; the claims are reported.
TEST(RepairStagesPool, FailedClaimSkipsOnlyTheStepThatNeedsTheBuffer) {
    FftUser fft;
    RepairChain rc;
    rc.dlSettings.preringingKillerDiff = 1;  // the pre-ringing killer's Difference switch: the hole filler needs a copy
    ChainBlockSwitches& sw = rc.chain.blockSwitches;
    sw.hearAndDifference = 1;
    sw.dadiruzadud = 1;
    sw.holeFillerPermission = 1;
    Spy spy;
    const BlockParams p = params_48k(12);
    const int hop = p.ring_block - p.ring_overlap;
    std::vector<float> l(size_t(6 * hop), 10.0f), r(l), outL, outR;
    const int errorsBefore = error_count();
    {
        auto fw = chain_framework(&rc.chain, p, 1);
        Exhauster ex;
        ex.fw = fw.get();
        fw->noise_print = 1;
        fw->noise_print_late = 1;
        fw->pnr_difference = 1;
        probe_calls(*fw, spy);
        fw->mainStageProbe = &Exhauster::OnStage;
        fw->mainStageProbeContext = &ex;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
    }
    EXPECT_GT(error_count(), errorsBefore) << "the failed claims are reported";
    ASSERT_GE(spy.calls.size(), 3u);
    for (const auto& [block, calls] : spy.calls)
        EXPECT_EQ(tokens(calls), "6:Capture+ 6:Pnr 6:Apply 7:DaDiruzadud+ 10:Pool1") << "block " << block;
    EXPECT_EQ(rc.chain.holeFillerLevel.load(), -1.0f);
}

}  // namespace

namespace {

// Noise with a notch: 200 Hz to 20 kHz at about -20 dBFS, nothing from 3 to 4 kHz.
std::vector<float> notched_noise(int n, uint32_t seed) {
    return testsupport::spectrum_noise(n, 48000.0, 200.0, 20000.0, 3000.0, seed, 3000.0, 4000.0);
}

// Mean power of x[from, to) between lo and hi Hz at 48 kHz, in dB: Hann-windowed 4,096-point
// transforms every 2,048 samples, averaged.
double band_power_db(const std::vector<float>& x, size_t from, size_t to, double lo, double hi) {
    constexpr int kN = 4096;
    std::vector<float> f(kN + 2);
    double e = 0.0;
    int bins = 0;
    for (size_t s = from; s + kN <= to; s += kN / 2) {
        for (int i = 0; i < kN; ++i)
            f[size_t(i)] = x[s + size_t(i)] * float(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * i / kN));
        fft_forward_inplace(fft_plan_of_order(12), f.data(), nullptr);
        for (int k = int(lo * kN / 48000.0); k <= int(hi * kN / 48000.0); ++k, ++bins)
            e += double(f[2 * size_t(k)]) * f[2 * size_t(k)] + double(f[2 * size_t(k) + 1]) * f[2 * size_t(k) + 1];
    }
    return 10.0 * std::log10(e / std::max(bins, 1) + 1e-30);
}

// The worker's spectral hole filler in the real chain, at 4,096-point blocks on two workers with
// the job threads allowed, on its factory record collected at once: it fills a 1 kHz wide notch
// of band-limited noise (the notch's depth against its sides shrinks by 6 dB or more) and the
// chain publishes its top frequency, the top of the noise. Switched off, the notch stays as deep
// as it went in: the input's own depth is what the 4,096-point Hann analysis leaves 300 Hz (26
// bins) inside the notch, sidelobes near -100 dB, so more than 80 dB.
TEST(RepairStagesHoleFiller, FillsANotchAndPublishesItsTopFrequency) {
    FftUser fft;
    const int n = 3 * 48000;
    const std::vector<float> l = notched_noise(n, 5), r = notched_noise(n, 6);
    double depth[2] = {};
    float level[2] = {};
    for (int on = 0; on < 2; ++on) {
        RealChain dc;
        dc.settings->spectralHoleFiller.on = uint8_t(on);
        dc.settings->spectralHoleFiller.collect_immediately = 1;
        ChainBlockSwitches& sw = dc.chain->blockSwitches;
        sw.holeFillerPermission = 1;
        sw.jobThreads = 1;
        std::vector<float> outL, outR;
        auto fw = chain_framework(dc.chain.get(), params_48k(12), 2);
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        level[on] = dc.chain->holeFillerLevel.load();
        // The second half: the filler's top has reached the noise's top by then.
        const size_t from = size_t(n) / 2, to = size_t(n);
        for (const std::vector<float>* out : {&outL, &outR}) {
            const double notch = band_power_db(*out, from, to, 3300.0, 3700.0);
            const double sides = 0.5 * (band_power_db(*out, from, to, 2000.0, 2700.0) +
                                        band_power_db(*out, from, to, 4300.0, 5000.0));
            if (out == &outL) depth[on] = sides - notch;
            EXPECT_GT(sides, 90.0) << "the noise passes";
        }
    }
    std::printf("Hole filler: notch depth %.1f dB off, %.1f dB on; top %.0f Hz\n", depth[0], depth[1], level[1]);
    EXPECT_GT(depth[0], 80.0);
    EXPECT_EQ(level[0], -1.0f);
    EXPECT_LT(depth[1], depth[0] - 6.0) << "the notch filled";
    // The top follows the last 1,024-point bin above the frame's drop level, one bin a frame.
    EXPECT_NEAR(level[1], 20000.0f, 200.0f);
}

}  // namespace

namespace {

// The hole filler in the real chain on its factory record (the shape collected during the first
// blocks, not at once), with one worker and with three: the worker sets' fillers take the blocks
// in turn and carry the shape, the reconstruction tops and the drop statistics on from each
// other, so three workers fill the notch as one does (the shape is collected over the first 65
// blocks of the chain, not 65 of each set). With the filler switched off the notch stays as
// deep as it went in (more than 80 dB, see above).
TEST(RepairStagesHoleFiller, FillsTheSameWithThreeWorkersAsWithOne) {
    FftUser fft;
    const int n = 6 * 48000;  // the collection takes 65 blocks of 2,048 new samples (2.8 s)
    const std::vector<float> l = notched_noise(n, 7), r = notched_noise(n, 8);
    const size_t from = size_t(4.5 * 48000), to = size_t(n);
    struct Run {
        std::vector<float> l, r;
        double depth = 0.0;
        bool setsBuilt = false;
    };
    auto run = [&](int workers, uint8_t on) {
        RealChain dc;
        dc.settings->spectralHoleFiller.on = on;
        ChainBlockSwitches& sw = dc.chain->blockSwitches;
        sw.holeFillerPermission = 1;
        sw.jobThreads = 1;
        Run out;
        auto fw = chain_framework(dc.chain.get(), params_48k(12), workers);
        feed_stereo(*fw, l, r, out.l, out.r);
        fw->Stop();
        const double notch = band_power_db(out.l, from, to, 3300.0, 3700.0);
        const double sides =
            0.5 * (band_power_db(out.l, from, to, 2000.0, 2700.0) + band_power_db(out.l, from, to, 4300.0, 5000.0));
        out.depth = sides - notch;
        out.setsBuilt = dc.chain->workerSets[2].enhancer != nullptr;
        return out;
    };
    const Run off = run(3, 0), one = run(1, 1), three = run(3, 1);
    std::printf("Hole filler: notch depth %.1f dB off, %.1f dB on one worker, %.1f dB on three\n", off.depth,
                one.depth, three.depth);
    ASSERT_TRUE(three.setsBuilt) << "the third worker's set ran";
    EXPECT_GT(off.depth, 80.0);
    EXPECT_LT(one.depth, off.depth - 6.0) << "one worker fills";
    EXPECT_LT(three.depth, off.depth - 6.0) << "three workers fill";
    // The same blocks through the same arithmetic, whichever worker takes them: the same samples,
    // later by the whole hops (2,048 samples) that the further workers hold in flight.
    auto agree_at = [&](size_t lag) {
        for (size_t t = from; t + lag < to; ++t)
            if (three.l[t + lag] != one.l[t] || three.r[t + lag] != one.r[t]) return false;
        return true;
    };
    int lagHops = -1;
    for (int k = 0; k < kMainWorkers && lagHops < 0; ++k)
        if (agree_at(size_t(k) * 2048)) lagHops = k;
    EXPECT_GE(lagHops, 0) << "the outputs of one and of three workers differ";

}

}  // namespace
