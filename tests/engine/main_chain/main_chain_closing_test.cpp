// Stages 26 to 29 of the real main chain (the chain's own blocks, built by ProcessingChain::
// Create) followed through the chain call probe: which blocks run in which stage for the
// switches, Hear points, bass clipper locations, frame sizes and bypass; the exciter's inputs; the
// emphasis set-up of each block while the settings change every block on three workers; the
// de-esser's off value; the path split; the hand-over of stage 30 after a serialized clipper;
// and the scratch pool at the end of every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/common/scratch.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/exciter/exciter_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

struct Spy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    std::map<int64_t, std::vector<int>> stages;
    Framework* fw = nullptr;
    bool bassSide = false;
    bool twoPaths = false;
    int64_t serializedBlock = -1;  // this block's stage 28 sets the serialized-clipper byte
    // Checks made on the worker's thread.
    int poolChecks = 0, poolHeld = 0;
    int exciterChecks = 0, exciterErrors = 0;
    int splitChecks = 0, splitErrors = 0;
    int monoChecks = 0, monoErrors = 0;
    int sideChecks = 0, sideErrors = 0;
    int agcChecks = 0, agcErrors = 0;
    // Emphasis set-up per block: the time constant the block took, what its stage 29 used, and
    // whether its worker's blocks still held its own set-up at stage 34.
    bool changeEmphasis = false;
    float nextTime = 20.0f;
    std::map<int64_t, float> taken, used, held;

    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
        MainWorker& wk = s->fw->MainWorkerAt(call.worker);
        if (call.kind == ChainCallKind::BassExciter) {
            ++s->exciterChecks;
            const HighInYourFace* ex = s->fw->chain.load()->workerSets[call.worker].bassExciter;
            // The run's own copy of the hole-filler level, as the stage probe set it.
            if (call.value != 1000.0f + float(call.block) || ex->detected_cutoff != call.value) ++s->exciterErrors;
        }
        if (call.kind == ChainCallKind::FinalEmphasis) s->used[call.block] = call.value;
        if (call.kind == ChainCallKind::WidebandAgc) {
            // The AGC style's targets, speeds and level scales on the Agc record.
            const Agc& a = *s->fw->chain.load()->blocks.finalAgc->agc;
            const AudioSubchainSettings& st = *s->fw->chain.load()->settings;
            ++s->agcChecks;
            if (a.target_level[0] != st.finalAgc.target_level ||
                a.target_level[1] != st.finalAgc.target_level ||
                a.rise_speed != st.finalAgc.rise_speed || a.fall_speed != st.finalAgc.fall_speed ||
                a.peak_allowance[0] != st.finalAgc.peak_allowance ||
                a.peak_allowance[1] != st.finalAgc.peak_allowance)
                ++s->agcErrors;
        }
        if (call.kind == ChainCallKind::PathSplit && call.buffer) {
            ++s->splitChecks;
            const int n = wk.contexts[0].frameSize;
            for (int c = 0; c < wk.run_params.channels; ++c)
                if (std::memcmp(call.buffer + c * kMainChannelStride, wk.work[0] + c * kMainChannelStride,
                                sizeof(float) * size_t(n)) != 0)
                    ++s->splitErrors;
        }
        if ((call.kind == ChainCallKind::Deesser || call.kind == ChainCallKind::PowerStep) &&
            wk.run_params.channels == 1) {
            ++s->monoChecks;
            for (int i = 0; i < wk.contexts[0].frameSize; ++i)
                if (call.buffer[2 * i] != wk.work[0][i] || call.buffer[2 * i + 1] != wk.work[0][i]) {
                    ++s->monoErrors;
                    break;
                }
        }
    }
    static void OnStage(void* context, int worker, int stage, int64_t block) {
        auto* s = static_cast<Spy*>(context);
        MainWorker& wk = s->fw->MainWorkerAt(worker);
        ProcessingChain* c = s->fw->chain.load();
        {
            std::lock_guard<std::mutex> g(s->lock);
            s->stages[block].push_back(stage);
        }
        if (stage == 4 && s->changeEmphasis) {
            // The block has taken its switches; the engine writes the next value at once.
            std::lock_guard<std::mutex> g(s->lock);
            s->taken[block] = wk.sw.prep.time_constant;
            s->nextTime += 1.0f;
            c->blockSwitches.outputPrep.emphasisTime = s->nextTime;
        }
        if (stage == 10) wk.hole_filler_level = 1000.0f + float(block);
        if (stage == 14 && s->bassSide) wk.plan.bassSidePath = true;
        // As a block before it would in its output stages (the one before has taken its byte).
        if (stage == 29 && block == s->serializedBlock) c->serializedClipper = 1;
        if (stage == 29 && wk.pool) {
            // Stage 28 has given the bass side buffer back; the interleaved scratch is all the
            // block holds.
            int held = 0;
            for (uint8_t u : wk.pool->in_use) held += u ? 1 : 0;
            std::lock_guard<std::mutex> g(s->lock);
            ++s->sideChecks;
            if (wk.bass_side || held != (wk.out_scratch ? 1 : 0)) ++s->sideErrors;
        }
        if (stage == 29 && s->twoPaths) {
            wk.path_count = 2;
            wk.separate_path = 1;
        }
        if (stage == 34 && s->changeEmphasis) {
            // Later blocks have passed stage 29 meanwhile; the worker's blocks are its own.
            const WorkerBlockSet& set = c->workerSets[worker];
            std::lock_guard<std::mutex> g(s->lock);
            s->held[block] = set.finalEmphasis[0]->time_us;
            for (auto* e : set.outputEmphasis)
                if (e != set.outputEmphasis[2] && e->time_us != s->held[block]) s->held[block] = -1.0f;
            if (set.phaseEmphasis[0]->time_us != s->held[block]) s->held[block] = -1.0f;
        }
        if (stage == 35 && wk.pool) {
            int held = 0;
            for (uint8_t u : wk.pool->in_use) held += u ? 1 : 0;
            std::lock_guard<std::mutex> g(s->lock);
            ++s->poolChecks;
            s->poolHeld += held;
        }
    }
};

const char* kind_name(ChainCallKind k) {
    switch (k) {
    case ChainCallKind::Capture: return "Capture";
    case ChainCallKind::Apply: return "Apply";
    case ChainCallKind::CopyOut: return "CopyOut";
    case ChainCallKind::BassExciter: return "BassExciter";
    case ChainCallKind::ExciterSwap: return "ExciterSwap";
    case ChainCallKind::ExciterSide: return "ExciterSide";
    case ChainCallKind::Bandpass: return "Bandpass";
    case ChainCallKind::BassClipper: return "BassClipper";
    case ChainCallKind::WidebandAgc: return "WidebandAgc";
    case ChainCallKind::Singleband: return "Singleband";
    case ChainCallKind::WidebandCompressor: return "Compressor";
    case ChainCallKind::WidebandCompressor2: return "Compressor2";
    case ChainCallKind::Equalizer: return "Equalizer";
    case ChainCallKind::Bs412: return "Bs412";
    case ChainCallKind::Protection: return "Protection";
    case ChainCallKind::CleanupClip: return "CleanupClip";
    case ChainCallKind::LateRotation: return "Rotation";
    case ChainCallKind::RotationTap: return "RotationTap";
    case ChainCallKind::FinalEmphasis: return "FinalEmphasis";
    case ChainCallKind::Deesser: return "Deesser";
    case ChainCallKind::FinalClipper: return "FinalClipper";
    case ChainCallKind::CompletionClip: return "CompletionClip";
    case ChainCallKind::PathSplit: return "PathSplit";
    case ChainCallKind::PowerStep: return "PowerStep";
    default: return nullptr;
    }
}

// "stage:Kind" of the calls of stages first .. last; the flag follows as a number for the
// band-pass filters, the bass clipper and the path split, as "+" elsewhere when set.
std::string tokens(const std::vector<ChainCall>& calls, int first, int last) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        const char* name = kind_name(c.kind);
        if (c.stage < first || c.stage > last || !name) continue;
        if (out.tellp() > 0) out << ' ';
        out << c.stage << ':' << name;
        if (c.kind == ChainCallKind::Bandpass || c.kind == ChainCallKind::BassClipper ||
            c.kind == ChainCallKind::PathSplit)
            out << c.flag;
        else if (c.flag && c.kind != ChainCallKind::FinalClipper)
            out << '+';
    }
    return out.str();
}

enum : uint32_t {
    kExciter = 1, kSwap = 2, kLowpass = 4, kBandpassAB = 8, kClipper = 16, kAgcStyle = 32, kSingleband = 64,
    kCompressor = 128, kCompressor2 = 256, kEqualizer = 512, kBs412 = 1024, kProtection = 2048, kRotator = 4096,
    kSide = 8192, kExciterDiff = 16384,
};

struct Row {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass;
    uint32_t on;
    int32_t location;
    int order;
    const char* want;
};

#define BP1 " 27:Capture 27:Bandpass10 27:Apply"
#define BP2 " 27:Bandpass21"
#define BP3 " 28:Bandpass31"
#define CL1 " 28:Capture 28:BassClipper1 28:Apply"
#define CL0 " 28:Capture 28:BassClipper0 28:Apply"
#define SB " 28:Capture 28:Singleband 28:Apply"
#define CMP " 28:Capture 28:Compressor 28:Apply 28:Capture 28:Compressor2 28:Apply"
#define EQ " 28:Capture 28:Equalizer 28:Apply"

constexpr uint32_t kAll = kExciter | kLowpass | kBandpassAB | kClipper | kSingleband | kCompressor | kCompressor2 |
                          kEqualizer | kBs412 | kRotator;

const Row kRows[] = {
    {"all off", 0, 99, 0, 0, 0, 10, ""},
    {"all on, bass clipper at location 1", 0, 99, 0, kAll, 1, 10,
     "26:BassExciter" BP1 BP2 CL1 SB CMP EQ " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"bass clipper at location 0", 0, 99, 0, kAll, 0, 10,
     "26:BassExciter" BP1 BP2 SB CMP EQ " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+" CL0},
    {"bass clipper at location 2", 0, 99, 0, kAll, 2, 10, "26:BassExciter" BP1 BP2 SB CMP EQ " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"frames of 512: no exciter, the bass clipper runs", 0, 99, 0, kExciter | kClipper, 0, 9, CL0 + 1},
    {"Hear 55", 1, 55, 0, kAll, 1, 10, "26:BassExciter 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"Hear 54", 1, 54, 0, kAll, 1, 10, "28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"Hear 56", 1, 56, 0, kAll, 1, 10, "26:BassExciter" BP1 BP2 " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"Hear 58, location 1", 1, 58, 0, kAll, 1, 10, "26:BassExciter" BP1 BP2 CL1 " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"Hear 59, location 0", 1, 59, 0, kAll, 0, 10, "26:BassExciter" BP1 BP2 SB CMP " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"Hear 62, location 0", 1, 62, 0, kAll, 0, 10, "26:BassExciter" BP1 BP2 SB CMP EQ " 28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+" CL0},
    {"Hear 17: the rotator only", 1, 17, 0, kAll, 0, 10, "28:Bs412 28:RotationTap 28:Rotation 28:RotationTap+"},
    {"Hear 16: the taps without the rotator", 1, 16, 0, kAll, 0, 10, "28:Bs412 28:RotationTap 28:RotationTap+"},
    {"bypass: BS412 and the taps still run", 0, 99, 1, kAll, 0, 10, "28:Bs412 28:RotationTap 28:RotationTap+"},
    {"AGC style", 0, 99, 0, kSingleband | kAgcStyle, 0, 10, "28:Capture 28:WidebandAgc 28:Apply"},
    {"singleband", 0, 99, 0, kSingleband, 0, 10, SB + 1},
    {"Compressor", 0, 99, 0, kCompressor, 0, 10, "28:Capture 28:Compressor 28:Apply"},
    {"Compressor2", 0, 99, 0, kCompressor2, 0, 10, "28:Capture 28:Compressor2 28:Apply"},
    {"protection defers band-pass filter 2 to filter 3", 0, 99, 0, kLowpass | kBandpassAB | kSingleband | kProtection,
     0, 10, "27:Capture 27:Bandpass10 27:Apply" SB " 28:Protection" BP3},
    {"protection gated out at Hear 62: filter 3 still waits for the cleanup", 1, 62, 0,
     kLowpass | kBandpassAB | kSingleband | kProtection, 0, 10, "27:Capture 27:Bandpass10 27:Apply" SB BP3},
    {"protection at Hear 63", 1, 63, 0, kLowpass | kBandpassAB | kSingleband | kProtection, 0, 10,
     "27:Capture 27:Bandpass10 27:Apply" SB " 28:Protection" BP3},
    {"no wideband: filter 3 too", 0, 99, 0, kLowpass | kBandpassAB, 0, 10, "27:Capture 27:Bandpass10 27:Apply" BP3},
    {"exciter with the swap", 0, 99, 0, kExciter | kSwap, 0, 10, "26:CopyOut 26:BassExciter 26:ExciterSwap"},
    {"exciter with the swap in Difference mode", 1, 99, 0, kExciter | kSwap | kExciterDiff, 0, 10,
     "26:CopyOut 26:BassExciter+ 26:ExciterSwap+"},
    {"exciter with the bass side path", 0, 99, 0, kExciter | kSide, 0, 10,
     "26:CopyOut 26:BassExciter 26:ExciterSide 28:CleanupClip"},
    {"bass side path, cleanup at Hear 61", 1, 61, 0, kExciter | kSide, 0, 10,
     "26:CopyOut 26:BassExciter 26:ExciterSide 28:CleanupClip"},
    {"bass side path, cleanup gated out", 1, 60, 0, kExciter | kSide, 0, 10, "26:CopyOut 26:BassExciter 26:ExciterSide"},
};

// The chain builds its bass clipper without a record; the tests give it one.
BassClipperSettings& bass_clipper_record(ProcessingChain& c) {
    static BassClipperSettings record;
    c.blocks.bassClipper->settings = &record;
    return record;
}

void apply_row(ProcessingChain& c, AudioSubchainSettings& s, const Row& k) {
    ChainBlockSwitches& b = c.blockSwitches;
    OutputPrepBlockSwitches& o = b.outputPrep;
    b.hearAndDifference = k.hear;
    b.bypass = k.bypass;
    s.bassExciter.on = (k.on & kExciter) != 0;
    s.extra.exciter_swap_channels = (k.on & kSwap) != 0;
    s.difference.bassExciter = (k.on & kExciterDiff) != 0;
    b.lowpassFilter = (k.on & kLowpass) != 0;
    s.filters.lowpassFrequency = 15000.0f;
    s.filters.lowpassDiff = s.filters.highpassDiff = 0;
    o.bandpassA = o.bandpassB = (k.on & kBandpassAB) != 0;
    o.bassClipper = (k.on & kClipper) != 0;
    bass_clipper_record(c);
    s.singleChoice.placement[SingleChoiceFlags::kBassClipperLocation] = k.location;
    o.wideband = (k.on & (kSingleband | kAgcStyle)) != 0;
    b.singlebandAgcStyle = (k.on & kAgcStyle) != 0;
    o.compressor = (k.on & kCompressor) != 0;
    o.compressor2 = (k.on & kCompressor2) != 0;
    s.equalizer.on = (k.on & kEqualizer) != 0;
    s.extra.equalizer_before_mb = 4;
    o.bs412 = (k.on & kBs412) != 0;
    o.protection = (k.on & kProtection) != 0;
    b.phaseRotator = (k.on & kRotator) != 0;
    s.finalAgc.target_level = 21000.0f;
    s.finalAgc.rise_speed = 1e-5f;
    s.finalAgc.fall_speed = 3e-4f;
    s.finalAgc.peak_allowance = 1.25f;
}

// Runs the framework over a stretch of noise with the spy's probes.
void run(RealChain& dc, Spy& spy, const BlockParams& p, int workers, int hops, int32_t hearPoint) {
    const int hop = p.ring_block - p.ring_overlap;
    const int n = hops * hop;
    std::vector<float> l = gaussian_noise(n, 7), r = gaussian_noise(n, 8), outL, outR;
    auto fw = chain_framework(dc.chain.get(), p, workers);
    fw->hear_point = hearPoint;
    probe_calls(*fw, spy);
    spy.fw = fw.get();
    fw->mainStageProbe = &Spy::OnStage;
    fw->mainStageProbeContext = &spy;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}

TEST(ClosingStages, BlocksCalledPerStage) {
    FftUser fft;
    // The rings of the rotation taps, on both sides of the late rotator.
    OldSamples before(nullptr, nullptr), after(nullptr, nullptr);
    RealChain dc;
    dc.chain->preRotationHistory = &before;
    dc.chain->postRotationHistory = &after;
    for (const Row& k : kRows) {
        apply_row(*dc.chain, *dc.settings, k);
        Spy spy;
        spy.bassSide = (k.on & kSide) != 0;
        const int errorsBefore = error_count();
        run(dc, spy, params_48k(k.order), 0, 4, k.hearPoint);
        EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every claim is given back";
        ASSERT_GE(spy.stages.size(), 3u) << k.name;
        for (const auto& [block, stages] : spy.stages) {
            const auto it = spy.calls.find(block);
            const std::string got = it == spy.calls.end() ? "" : tokens(it->second, 26, 28);
            EXPECT_EQ(got, k.want) << k.name << ", block " << block;
        }
        EXPECT_EQ(spy.exciterErrors, 0) << k.name;
        EXPECT_EQ(spy.agcErrors, 0) << k.name;
        if (k.on & kAgcStyle) {
            EXPECT_GT(spy.agcChecks, 0) << k.name;
        }
        EXPECT_GT(spy.poolChecks, 0) << k.name;
        EXPECT_EQ(spy.poolHeld, 0) << k.name << ": buffers still claimed at the end of a block";
        EXPECT_GT(spy.sideChecks, 0) << k.name;
        EXPECT_EQ(spy.sideErrors, 0) << k.name << ": buffers still claimed after stage 28";
    }
}

// The de-esser runs with the loudness switch below a first setting of 199,998 and is off from
// there; the final clipper and the power step follow; a mono block reaches the interleaved steps
// as the same channel twice. With the loudness switch clear the worker's clipper completes the
// final clipper's work inside its Difference bracket, and only where the final clipper ran.
TEST(ClosingStages, FinalStageBlocks) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 0, 99, 0, kBs412, 0, 10, ""});
    FinalClipperSettings clipper;  // the chain builds its final clipper without a record
    dc.chain->blocks.finalClipper->settings = &clipper;
    OutputPrepBlockSwitches& o = dc.chain->blockSwitches.outputPrep;
    o.finalPreemphasis = 1;
    struct Case {
        const char* name;
        float limit;
        uint8_t smart;
        int channels;
        int32_t hearPoint;
        uint8_t loudness, clipperOn, bypass;
        const char* want;
    };
    const Case cases[] = {
        {"limit 199,997", 199997.0f, 0, 2, 99, 1, 1, 0,
         "29:FinalEmphasis 29:Deesser 29:Capture 29:FinalClipper 29:Apply 29:PowerStep"},
        {"limit 199,998", 199998.0f, 0, 2, 99, 1, 1, 0,
         "29:FinalEmphasis 29:Capture 29:FinalClipper 29:Apply 29:PowerStep"},
        {"smart de-esser", 5000.0f, 1, 2, 99, 1, 1, 0,
         "29:FinalEmphasis 29:Deesser+ 29:Capture 29:FinalClipper 29:Apply 29:PowerStep"},
        {"smart de-esser for the pre-emphasised transmitter", 5000.0f, 2, 2, 99, 1, 1, 0,
         "29:FinalEmphasis 29:Deesser+ 29:Capture 29:FinalClipper 29:Apply 29:PowerStep"},
        {"Hear 62", 5000.0f, 0, 2, 62, 1, 1, 0, "29:FinalEmphasis 29:PowerStep"},
        {"mono", 5000.0f, 0, 1, 99, 1, 1, 0,
         "29:FinalEmphasis 29:Deesser 29:Capture 29:FinalClipper 29:Apply 29:PowerStep"},
        {"loudness off: the completion clip", 5000.0f, 0, 2, 99, 0, 1, 0,
         "29:FinalEmphasis 29:Capture 29:FinalClipper 29:CompletionClip 29:Apply 29:PowerStep"},
        {"loudness off, mono", 5000.0f, 0, 1, 99, 0, 1, 0,
         "29:FinalEmphasis 29:Capture 29:FinalClipper 29:CompletionClip 29:Apply 29:PowerStep"},
        {"loudness off, Hear 62", 5000.0f, 0, 2, 62, 0, 1, 0, "29:FinalEmphasis 29:PowerStep"},
        {"loudness off, Hear 63", 5000.0f, 0, 2, 63, 0, 1, 0,
         "29:FinalEmphasis 29:Capture 29:FinalClipper 29:CompletionClip 29:Apply 29:PowerStep"},
        {"loudness off, final clipper off", 5000.0f, 0, 2, 99, 0, 0, 0, "29:FinalEmphasis 29:PowerStep"},
        {"loudness off, bypass", 5000.0f, 0, 2, 99, 0, 1, 1, "29:FinalEmphasis 29:PowerStep"},
    };
    for (const Case& k : cases) {
        *dc.chain->blocks.agcDeesser->settings = k.limit;
        // 1: emphasis override A, 2: the de-esser kind the engine picks for a pre-emphasised
        // transmitter signal.
        o.emphasisOverrideA = k.smart == 1;
        o.smartDeesser = k.smart == 2;
        o.deesserLevel = 0.5f;
        clipper.enabled = k.clipperOn;
        dc.chain->blockSwitches.loudness = k.loudness;
        dc.chain->blockSwitches.bypass = k.bypass;
        dc.chain->blockSwitches.hearAndDifference = k.hearPoint < 99;
        BlockParams p = params_48k(10);
        p.channels = k.channels;
        Spy spy;
        run(dc, spy, p, 0, 4, k.hearPoint);
        ASSERT_GE(spy.calls.size(), 2u) << k.name;
        for (const auto& [block, calls] : spy.calls) {
            EXPECT_EQ(tokens(calls, 29, 29), k.want) << k.name;
            // In place on the block buffer the final clipper worked on.
            const float* finalBuffer = nullptr;
            for (const ChainCall& c : calls) {
                if (c.kind == ChainCallKind::FinalClipper) finalBuffer = c.buffer;
                if (c.kind == ChainCallKind::CompletionClip) {
                    EXPECT_EQ(c.buffer, finalBuffer) << k.name;
                }
            }
        }
        // The smart de-esser's threshold is the de-esser limit over the loudness drive: the
        // larger of the level and the limit, divided by one plus the level.
        if (k.smart) {
            EXPECT_EQ(dc.chain->blocks.smartDeesser->threshold, k.limit) << k.name;
            EXPECT_EQ(dc.chain->blocks.smartDeesser->divider, 0.5f) << k.name;
        }
        if (k.channels == 1) {
            EXPECT_GT(spy.monoChecks, 0);
            EXPECT_EQ(spy.monoErrors, 0);
        }
        EXPECT_EQ(spy.poolHeld, 0) << k.name;
    }
    dc.chain->blockSwitches.bypass = 0;
}

// Two paths: work buffer D is the block as the final clipper left it, the second-path byte is
// set and the normal output reads D when the path is separate; bypassed with the final
// pre-emphasis on, D takes the output emphasis, and final emphasis 2 (path-1 mark) when the
// set-up gives it its custom flag.
TEST(ClosingStages, PathSplitCopiesTheBlockAndSetsItsMarks) {
    FftUser fft;
    RealChain dc;
    struct Case {
        const char* name;
        uint8_t bypass, preemphasis, overrideB, secondPath;
        int32_t flag;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 1},
        // Without an override final emphasis 2 keeps its custom flag: clear until a set-up with
        // an override has set it.
        {"bypassed", 1, 1, 0, 0, 1},
        {"pre-emphasis, not bypassed", 0, 1, 1, 1, 1},
        {"bypassed, second-path emphasis", 1, 1, 1, 1, 3},
        {"bypassed, no second-path emphasis", 1, 1, 1, 0, 1},
    };
    for (const Case& k : cases) {
        apply_row(*dc.chain, *dc.settings, Row{"", 0, 99, k.bypass, 0, 0, 10, ""});
        OutputPrepBlockSwitches& o = dc.chain->blockSwitches.outputPrep;
        o.finalPreemphasis = k.preemphasis;
        o.emphasisOverrideB = k.overrideB;
        o.secondPathEmphasis = k.secondPath;
        Spy spy;
        spy.twoPaths = true;
        run(dc, spy, params_48k(10), 0, 4, 99);
        EXPECT_GE(spy.splitChecks, 3) << k.name;
        // Without the emphasis D is the block; the emphasis changes D after the copy.
        if (k.flag == 1 && !(k.bypass && k.preemphasis)) {
            EXPECT_EQ(spy.splitErrors, 0) << k.name;
        }
        for (const auto& [block, calls] : spy.calls)
            for (const ChainCall& c : calls)
                if (c.kind == ChainCallKind::PathSplit) {
                    EXPECT_EQ(c.flag, k.flag) << k.name << ", block " << block;
                    EXPECT_EQ(c.value, 1.0f) << k.name << ", block " << block;  // normal output from D
                }
    }
}

// With three workers and the emphasis time constant changed at every block, each block's stage
// 29 applies the value its own block took, and its worker's blocks still hold it when the block
// reaches stage 34 (when later blocks have set up theirs).
TEST(ClosingStages, EachBlockKeepsItsOwnEmphasisSetup) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 0, 99, 0, 0, 0, 10, ""});
    OutputPrepBlockSwitches& o = dc.chain->blockSwitches.outputPrep;
    o.finalPreemphasis = 1;
    o.emphasisCustom = 1;
    o.emphasisTime = 20.0f;
    Spy spy;
    spy.changeEmphasis = true;
    with_watchdog([&] { run(dc, spy, params_48k(10), 3, 40, 99); });
    ASSERT_GE(spy.used.size(), 30u);
    std::map<float, int> distinct;
    for (const auto& [block, t] : spy.used) {
        ASSERT_TRUE(spy.taken.count(block)) << block;
        EXPECT_EQ(t, spy.taken[block]) << "block " << block;
        ASSERT_TRUE(spy.held.count(block)) << block;
        EXPECT_EQ(spy.held[block], spy.taken[block]) << "block " << block;
        ++distinct[t];
    }
    EXPECT_GE(distinct.size(), 8u);  // the settings did change from block to block
}

// A set serialized-clipper byte makes the next block wait at stage 30 (and only that block);
// the byte is taken.
TEST(ClosingStages, SerializedClipperMakesTheNextBlockWait) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 0, 99, 0, 0, 0, 10, ""});
    for (int workers : {0, 3}) {
        Spy spy;
        spy.serializedBlock = 5;
        with_watchdog([&] { run(dc, spy, params_48k(10), workers, 12, 99); });
        ASSERT_GE(spy.stages.size(), 8u);
        for (const auto& [block, stages] : spy.stages) {
            const bool waited = std::find(stages.begin(), stages.end(), 30) != stages.end();
            EXPECT_EQ(waited, block == 5) << workers << " workers, block " << block;
        }
        EXPECT_EQ(dc.chain->serializedClipper.load(), 0);
    }
}

}  // namespace
