// Stages 15 to 18 of the real main chain (the chain's own blocks, built by ProcessingChain::
// Create) followed through the chain call probe: which blocks run in which stage for the Hear
// points, the immersive-bass placements, bypass and the microphone switch, with the side-chain
// frequencies they are given and the buffers of the AGC group given back; the stage-18 blocks
// one block at a time while the microphone switch changes between blocks; and the microphone
// mixed into the programme by the whole framework.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dsp/agc/agc_blocks.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/loudness/bs412.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/block_settings/single_choice_flags.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kRate = 48000.0f;

struct Spy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    // Worker 0's block at stage 14: the bass side path planned (the plan has no switch for it yet).
    Framework* fw = nullptr;
    bool bassSide = false;
    // The bass side buffers seen: the largest error of S against the block (still the AGC's input
    // when S is made) times the drive times T, over the block's largest value; and every T
    // against 1.125 x the larger of the AGC's two gain meters (the AGC switched on) or 1.125.
    float trim = 1.0f;
    bool agcFactor = false;
    float laterFactor = 1.0f;  // the factors after the AGC that T carries as well
    bool alternateBass = false;  // T carries the alternate stage's added bass (at least 1)
    const BS412* bs412 = nullptr;  // T carries this limiter's applied gain
    int sides = 0;
    double sideError = 0.0, gainError = 0.0, smallestGain = 1e30;
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
        if (call.kind == ChainCallKind::BassSide && call.buffer && s->fw) s->CheckSide(call);
    }
    void CheckSide(const ChainCall& call) {
        MainWorker& wk = fw->MainWorkerAt(call.worker);
        const int n = wk.contexts[0].frameSize, C = wk.run_params.channels;
        const float* x = wk.work[0];
        double err = 0.0, top = 0.0;
        for (int c = 0; c < C; ++c)
            for (int i = 0; i < n; ++i) {
                const size_t j = size_t(c) * kMainChannelStride + size_t(i);
                err = std::max(err, std::fabs(double(call.buffer[j]) - double(x[j]) * trim * call.value));
                top = std::max(top, std::fabs(double(x[j])));
            }
        sideError = std::max(sideError, err / std::max(top, 1e-9));
        const AgcMultiband* agc = fw->chain.load()->blocks.agcMultiband;
        const double want =
            (agcFactor ? 1.125 * std::max(agc->meter_gain[0], agc->meter_gain[1]) : 1.125) * laterFactor *
            (alternateBass ? std::max({agc->new_style_meter[0], agc->new_style_meter[1], 1.0f}) : 1.0f) *
            (bs412 ? double(bs412->applied_gain.load()) : 1.0);
        gainError = std::max(gainError, std::fabs(call.value - want));
        smallestGain = std::min(smallestGain, double(call.value));
        ++sides;
    }
    static void OnStage(void* context, int worker, int stage, int64_t) {
        auto* s = static_cast<Spy*>(context);
        if (stage == 14 && s->bassSide) s->fw->MainWorkerAt(worker).plan.bassSidePath = true;
    }
};

const char* kind_name(ChainCallKind k) {
    switch (k) {
    case ChainCallKind::Capture: return "Capture";
    case ChainCallKind::Apply: return "Apply";
    case ChainCallKind::CopyOut: return "CopyOut";
    case ChainCallKind::ClipSimple: return "ClipSimple";
    case ChainCallKind::PoolInUse: return "Pool";
    case ChainCallKind::NaturalDynamics: return "NaturalDynamics";
    case ChainCallKind::ImmersiveBass: return "ImmersiveBass";
    case ChainCallKind::PhaseEqualizer: return "PhaseEqualizer";
    case ChainCallKind::AutoEq: return "AutoEq";
    case ChainCallKind::MicPnr: return "MicPnr";
    case ChainCallKind::MicDeReverb: return "MicDeReverb";
    case ChainCallKind::MicGate: return "MicGate";
    case ChainCallKind::MicCompressor: return "MicCompressor";
    case ChainCallKind::MicMultiband: return "MicMultiband";
    case ChainCallKind::MicCompressor2: return "MicCompressor2";
    case ChainCallKind::MicMix: return "MicMix";
    case ChainCallKind::LowLevelBoost: return "LowLevelBoost";
    case ChainCallKind::PreAgc: return "PreAgc";
    case ChainCallKind::PreAgcCompanion: return "PreAgcCompanion";
    case ChainCallKind::PreAgcSingle: return "PreAgcSingle";
    case ChainCallKind::Agc: return "Agc";
    case ChainCallKind::AgcAlternate: return "AgcAlternate";
    case ChainCallKind::BassSide: return "BassSide";
    case ChainCallKind::BassSideGain: return "BassSideGain";
    case ChainCallKind::BassAgc: return "BassAgc";
    case ChainCallKind::PostAgc1: return "PostAgc1";
    case ChainCallKind::PostAgc2: return "PostAgc2";
    default: return "?";
    }
}

// "stage:Kind" of the calls of stages 15 to 18, "+" when the call's flag is set, the pool's count
// after "Pool".
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        if (c.stage < 15 || c.stage > 18) continue;
        if (out.tellp() > 0) out << ' ';
        out << c.stage << ':' << kind_name(c.kind);
        if (c.kind == ChainCallKind::PoolInUse)
            out << int(c.value);
        else if (c.flag)
            out << '+';
    }
    return out.str();
}

enum : uint32_t {
    kNatural = 1, kBass = 2, kPeq = 4, kAutoEq = 8, kMic = 16, kMicBlocks = 32, kLlb = 64, kPre = 128,
    kAgc = 256, kBassAgc = 512, kPost = 1024, kGateDiff = 2048, kAlternate = 4096,
    kProgramme = kNatural | kBass | kPeq | kAutoEq | kMic | kLlb | kPre | kAgc | kBassAgc | kPost,
};

struct Row {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass;
    uint32_t on;
    int32_t place;
    const char* want;
};

#define N15 "15:Capture 15:NaturalDynamics 15:Apply"
#define B16 " 16:Capture 16:ImmersiveBass+ 16:Apply"
#define P16 " 16:PhaseEqualizer"
#define A16 " 16:AutoEq"
#define M17 " 17:MicMix+"
#define B18 " 18:Capture 18:ImmersiveBass+ 18:Apply"
#define L18 " 18:Capture 18:LowLevelBoost 18:LowLevelBoost+ 18:Apply"
#define R18 " 18:Capture 18:PreAgc 18:Apply"
#define G18 " 18:Agc 18:BassAgc"
#define C18 " 18:Capture 18:PostAgc1 18:Apply 18:Capture 18:PostAgc2 18:Apply"
#define POOL " 18:Pool1"
#define MIC_CHAIN                                                                                              \
    "17:CopyOut 17:Capture 17:MicPnr 17:ClipSimple+ 17:Apply 17:MicDeReverb 17:MicGate+ 17:MicCompressor " \
    "17:MicMultiband 17:Capture 17:MicCompressor2 17:Apply 17:MicMix+"

const Row kRows[] = {
    {"all off", 0, 99, 0, 0, 0, ""},
    {"all on", 0, 99, 0, kProgramme, 0, N15 B16 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"placement 1", 0, 99, 0, kProgramme, 1, N15 P16 A16 M17 B18 L18 R18 G18 C18 POOL},
    {"placement 2", 0, 99, 0, kProgramme, 2, N15 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"placement 3", 0, 99, 0, kProgramme, 3, N15 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"placement 4", 0, 99, 0, kProgramme, 4, N15 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"placement 5", 0, 99, 0, kProgramme, 5, N15 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"placement 9", 0, 99, 0, kProgramme, 9, N15 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"Hear 14", 1, 14, 0, kProgramme, 0, N15 M17},
    {"Hear 15, placement 0", 1, 15, 0, kProgramme, 0, N15 M17},
    {"Hear 16, placement 0", 1, 16, 0, kProgramme, 0, N15 B16 M17},
    {"Hear 17, placement 0", 1, 17, 0, kProgramme, 0, N15 B16 M17},
    {"Hear 18", 1, 18, 0, kProgramme, 0, N15 B16 P16 M17},
    {"Hear 19, placement 1", 1, 19, 0, kProgramme, 1, N15 P16 A16 M17},
    {"Hear 20, placement 1", 1, 20, 0, kProgramme, 1, N15 P16 A16 M17 B18},
    {"Hear 23", 1, 23, 0, kProgramme, 0, N15 B16 P16 A16 M17 L18 R18},
    {"Hear 24", 1, 24, 0, kProgramme, 0, N15 B16 P16 A16 M17 L18 R18 G18 POOL},
    {"Hear 25", 1, 25, 0, kProgramme, 0, N15 B16 P16 A16 M17 L18 R18 G18 C18 POOL},
    {"Hear 13", 1, 13, 0, kProgramme, 0, M17 + 1},
    {"bypass: the mix still runs", 0, 99, 1, kProgramme | kMicBlocks, 0, M17 + 1},
    {"microphone off", 0, 99, 0, kProgramme & ~kMic, 0, N15 B16 P16 A16 L18 R18 G18 C18 POOL},
    {"microphone chain", 0, 99, 0, kMic | kMicBlocks, 0, MIC_CHAIN},
    {"microphone gate in Difference mode", 0, 99, 0, kMic | kGateDiff, 0, "17:MicGate 17:MicMix+"},
};

void apply_row(ProcessingChain& c, AudioSubchainSettings& s, const Row& k) {
    ChainBlockSwitches& b = c.blockSwitches;
    b.hearAndDifference = k.hear;
    b.bypass = k.bypass;
    b.naturalDynamics = (k.on & kNatural) != 0;
    b.vidodevezEded = (k.on & kBass) != 0;
    b.bassQuendelPlace = k.place;
    b.phaseEqualizer = (k.on & kPeq) != 0;
    b.autoEq = (k.on & kAutoEq) != 0;
    b.microphone = (k.on & kMic) != 0;
    const uint8_t mic = (k.on & kMicBlocks) != 0;
    b.micPnr = b.micDeReverb = b.micGate = b.micCompressor = b.micMultiband = b.micCompressor2 = mic;
    if (k.on & kGateDiff) b.micGate = b.micGateDifference = 1;
    b.lowLevelBoost = (k.on & kLlb) != 0;
    b.preAgc = (k.on & kPre) != 0;
    b.agc = (k.on & kAgc) != 0;
    b.agcAlternate = (k.on & kAlternate) != 0;
    b.bassAgc = (k.on & kBassAgc) != 0;
    b.postAgc1 = b.postAgc2 = (k.on & kPost) != 0;
    // The side chains: f = 100 Hz, offsets 40 and 30.
    b.highpassActive = b.highpassPhaseLinear = b.highpassPrecise = b.highpassInSideChains = 1;
    b.highpassFrequency = 100.0f;
    b.highpassSidechainOffset = 40.0f;
    b.highpassSidechainOffsetBigstep = 30.0f;
    s.micMixer.mode = 3;
    // The pre-AGC in its multiband form (its one-band form runs its main compressor alone).
    s.dualbandAgc.Bands = 2;
}

// Runs the framework over a short stretch of noise with the probes of the spy.
void run(RealChain& dc, Spy& spy, const BlockParams& p, int workers, int hops, int32_t hearPoint) {
    const int hop = p.ring_block - p.ring_overlap;
    const int n = hops * hop;
    std::vector<float> l(static_cast<size_t>(n)), r(l), outL, outR;
    std::mt19937 gen(5);
    std::normal_distribution<float> d(0.0f, 2000.0f);
    for (int i = 0; i < n; ++i) l[size_t(i)] = d(gen), r[size_t(i)] = d(gen);
    auto fw = chain_framework(dc.chain.get(), p, workers);
    fw->hear_point = hearPoint;
    probe_calls(*fw, spy);
    spy.fw = fw.get();
    fw->mainStageProbe = &Spy::OnStage;
    fw->mainStageProbeContext = &spy;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}

// Runs the chain with the bass side path planned and checks the T and g_s of every block.
void expect_expected_gains(RealChain& dc, float T, float g_s, const std::string& name, int workers = 0,
                           int hops = 4) {
    Spy spy;
    spy.bassSide = true;
    run(dc, spy, params_48k(11), workers, hops, 99);
    int seen = 0;
    for (const auto& [block, calls] : spy.calls)
        for (const ChainCall& call : calls) {
            if (call.kind == ChainCallKind::BassSide) {
                EXPECT_NEAR(call.value, T, 1e-5 * T) << name;
                ++seen;
            }
            if (call.kind == ChainCallKind::BassSideGain) {
                EXPECT_NEAR(call.value, g_s, 1e-5 * g_s) << name;
            }
        }
    EXPECT_GE(seen, 2) << name;
}

TEST(DynamicsStages, BlocksCalledPerStage) {
    FftUser fft;
    RealChain dc;
    for (const Row& k : kRows) {
        apply_row(*dc.chain, *dc.settings, k);
        Spy spy;
        const int errorsBefore = error_count();
        run(dc, spy, params_48k(10), 0, 4, k.hearPoint);
        EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every claim is given back";
        ASSERT_GE(spy.calls.size(), 2u) << k.name;
        for (const auto& [block, calls] : spy.calls) {
            ASSERT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
            for (const ChainCall& c : calls) {
                // 50 % overlap: g = 1, A = 100 - 40, B = 100 - 30.
                if (c.kind == ChainCallKind::NaturalDynamics || c.kind == ChainCallKind::AutoEq) {
                    EXPECT_EQ(c.value, 60.0f) << k.name;
                }
                if (c.kind == ChainCallKind::PreAgc) {
                    EXPECT_EQ(c.value, 70.0f) << k.name;
                }
                if (c.kind == ChainCallKind::ImmersiveBass) {
                    EXPECT_EQ(c.value, 1.0f) << k.name;
                }
            }
        }
    }
}

// The natural dynamics and the low-level boost capture with their own records' Difference
// switches (byte 1 of each), whatever their Hear flags say.
TEST(DynamicsStages, CapturesTakeEachBlocksOwnDifferenceSwitch) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    apply_row(*dc.chain, s, Row{"natural dynamics and low-level boost", 0, 99, 0, kNatural | kLlb, 0, ""});
    struct Case {
        uint8_t natural, llb, hearFlags;
        const char* want;
    };
    const Case cases[] = {
        {0, 0, 1, N15 L18},
        {1, 0, 0, "15:Capture+ 15:NaturalDynamics 15:Apply" L18},
        {0, 1, 0, N15 " 18:Capture+ 18:LowLevelBoost 18:LowLevelBoost+ 18:Apply"},
    };
    for (const Case& c : cases) {
        s.vizuror.Diff = c.natural;
        const uint32_t word = uint32_t(s.llbBand.ints[0]) & ~0xFF00u;
        s.llbBand.ints[0] = int32_t(word | (c.llb ? 0x100u : 0u));
        s.singleChoice.flags[kHearNaturalDynamics] = s.singleChoice.flags[kHearLowLevelBoost] = c.hearFlags;
        Spy spy;
        run(dc, spy, params_48k(10), 0, 4, 99);
        ASSERT_GE(spy.calls.size(), 2u);
        for (const auto& [block, calls] : spy.calls)
            EXPECT_EQ(tokens(calls), c.want) << "natural " << int(c.natural) << " llb " << int(c.llb) << ", block " << block;
    }
}

// With a quarter of the frame overlapping, g = 0.5: A = 100 - 40 x 0.25, B = 100 - 30 x 0.5.
TEST(DynamicsStages, SideChainFrequenciesAtAQuarterOverlap) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 0, 99, 0, kNatural | kPre | kBass, 0, ""});
    BlockParams p = params_48k(11);
    p.block_overlap = p.frame_overlap = p.block / 4;
    p.ring_overlap = p.block_overlap * p.ring_factor;
    Spy spy;
    run(dc, spy, p, 0, 5, 99);
    int seen = 0;
    for (const auto& [block, calls] : spy.calls)
        for (const ChainCall& c : calls) {
            const float want = c.kind == ChainCallKind::NaturalDynamics ? 90.0f
                               : c.kind == ChainCallKind::PreAgc        ? 85.0f
                               : c.kind == ChainCallKind::ImmersiveBass ? 0.5f
                                                                        : -1.0f;
            if (want < 0.0f) continue;
            EXPECT_EQ(c.value, want);
            ++seen;
        }
    EXPECT_GE(seen, 9);
}

// The bass side buffer is made whether the AGC runs, is gated out or bypassed, held until the end
// of the block, and given back there (with S claimed, stage 18 ends with two buffers out, the
// alternate stage's buffer having replaced the interleaved one). S is the AGC's input (the block
// times the AGC's drive, through the mid/side round trip when that is on) times T, and T is
// 1.125 times the AGC's larger gain meter, or 1.125 with the AGC switched off.
TEST(DynamicsStages, BassSideBufferWithTheAgcOnOffGatedAndBypassed) {
    FftUser fft;
    RealChain dc;
    AgcMultibandSettings& agc = *dc.chain->blocks.agcMultiband->settings;
    struct Case {
        const char* name;
        uint8_t hear, bypass;
        uint32_t on;
        int32_t hearPoint;
        float trim;
        uint8_t midSide;  // 1: mid/side; 2: the alternate stage adds bass instead
        const char* want;
    };
    const Case cases[] = {
        {"AGC on", 0, 0, kAgc, 99, 1.0f, 0, "18:Agc 18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC on, drive 2", 0, 0, kAgc, 99, 2.0f, 0, "18:Agc 18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC on, mid/side", 0, 0, kAgc, 99, 0.5f, 1, "18:Agc 18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC and its alternate stage", 0, 0, kAgc | kAlternate, 99, 1.0f, 0,
         "18:AgcAlternate 18:Agc 18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC and its alternate stage adding bass", 0, 0, kAgc | kAlternate, 99, 1.0f, 2,
         "18:AgcAlternate 18:Agc 18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC off", 0, 0, 0, 99, 2.0f, 0, "18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC gated out", 1, 0, kAgc, 23, 2.0f, 0, "18:BassSide+ 18:BassSideGain 18:Pool2"},
        {"AGC bypassed", 0, 1, kAgc, 99, 2.0f, 0, "18:BassSide+ 18:BassSideGain 18:Pool2"},
    };
    for (const Case& k : cases) {
        apply_row(*dc.chain, *dc.settings, Row{k.name, k.hear, k.hearPoint, k.bypass, k.on, 0, ""});
        dc.settings->agcCore.drive = k.trim;
        agc.mid_side = k.midSide == 1;
        agc.separate_bass = k.midSide == 2;  // 2: the alternate stage adds bass
        const bool agcRuns = (k.on & kAgc) && k.hearPoint >= 24 && !k.bypass;
        Spy spy;
        spy.bassSide = true;
        spy.trim = agcRuns ? k.trim : 1.0f;
        spy.agcFactor = (k.on & kAgc) != 0;
        spy.alternateBass = agc.separate_bass != 0;
        const int errorsBefore = error_count();
        run(dc, spy, params_48k(11), 0, 6, k.hearPoint);
        EXPECT_EQ(error_count(), errorsBefore) << k.name;
        ASSERT_GE(spy.calls.size(), 3u) << k.name;
        for (const auto& [block, calls] : spy.calls) {
            EXPECT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
            for (const ChainCall& c : calls)
                if (c.kind == ChainCallKind::BassSide) {
                    EXPECT_NE(c.buffer, nullptr);
                }
        }
        EXPECT_EQ(spy.sides, int(spy.calls.size())) << k.name;
        EXPECT_LT(spy.gainError, 1e-6) << k.name;
        EXPECT_GT(spy.smallestGain, 0.1) << k.name;  // S is not silent
        // The alternate stage's output is the AGC's input there, not the block.
        if (!(k.on & kAlternate)) {
            EXPECT_LT(spy.sideError, 1e-6) << k.name;
        }
    }
    dc.settings->agcCore.drive = 1.0f;
    agc.mid_side = 0;
    agc.separate_bass = 0;
}

// The expected gains as the chain forms them from its records: the legacy bass boost (strength
// 0.5, its switch) counts in T always and in g_s when the Voza Ziri placement puts it later; with
// the enhancer's legacy copy byte g_s is the part after the multiband blocks alone.
TEST(DynamicsStages, ExpectedGainsFollowThePlacementsAndTheLegacyBassBoost) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    struct Case {
        int32_t voza, boostPlace;
        uint8_t boost, legacyCopy;
        bool later;
    };
    const Case cases[] = {
        {0, 1, 1, 0, true}, {0, 0, 1, 0, false}, {1, 1, 1, 0, true},  {2, 1, 1, 0, false},
        {2, 2, 1, 0, true}, {3, 2, 1, 0, false}, {0, 1, 0, 0, false}, {0, 1, 1, 1, false},
    };
    const float f = 1.0f + 0.79911488f * 0.5f;
    s.bassBoost.strength = 0.5f;
    for (const Case& k : cases) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        dc.chain->blockSwitches.legacyBassBoost = k.boost;
        s.singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = k.voza;
        s.singleChoice.placement[SingleChoiceFlags::kBassBoostBeforeMb] = k.boostPlace;
        s.vozaZiri.legacy_incoming_copy = k.legacyCopy;
        const std::string name = "placement " + std::to_string(k.voza) + ", boost at " +
                                 std::to_string(k.boostPlace) + (k.boost ? " on" : " off") +
                                 (k.legacyCopy ? ", legacy copy" : "");
        expect_expected_gains(dc, 1.125f * (k.boost ? f : 1.0f), k.later ? f : 1.0f, name);
    }
    dc.chain->blockSwitches.legacyBassBoost = 0;
    s.vozaZiri.legacy_incoming_copy = 0;
}

// The equalizers' factors are the largest gains their records hold: the main equalizer's with its
// settings' enable byte, counted in g_s only when its placement puts it later (above 1 with the
// Voza Ziri at placement 0, above 2 at placement 1); the Sub Bass Boost equalizer's with its
// switch, always in both.
TEST(DynamicsStages, ExpectedGainsTakeTheEqualizersLargestGains) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    ChainBlocks& k = dc.chain->blocks;
    // Flat curves of +1.94 dB (x 1.25) and +3.52 dB (x 1.5): the equalizers that run keep their
    // records' largest gains where they are.
    EqualizerSettings mainRecord, subRecord;
    for (float& v : mainRecord.peq.values) v = 20.0f * std::log10(1.25f);
    for (float& v : subRecord.peq.values) v = 20.0f * std::log10(1.5f);
    mainRecord.max_gain = 1.25f;
    subRecord.max_gain = 1.5f;
    for (Equalizer* e : k.equalizers) e->settings = &mainRecord;
    for (Equalizer* e : k.bassEqualizers) e->settings = &subRecord;
    struct Case {
        uint8_t eqOn, subBass;
        int32_t voza, eqPlace;
        float T, g_s;
    };
    const Case cases[] = {
        {0, 0, 0, 2, 1.125f, 1.0f},
        {1, 0, 0, 2, 1.125f * 1.25f, 1.25f},
        {1, 0, 0, 1, 1.125f * 1.25f, 1.0f},
        {1, 0, 1, 2, 1.125f * 1.25f, 1.0f},
        {1, 0, 1, 3, 1.125f * 1.25f, 1.25f},
        {0, 1, 2, 0, 1.125f * 1.5f, 1.5f},
        {1, 1, 0, 4, 1.125f * 1.25f * 1.5f, 1.25f * 1.5f},
    };
    for (const Case& c : cases) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        s.equalizer.on = c.eqOn;
        dc.chain->blockSwitches.subBass = c.subBass;
        s.singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = c.voza;
        s.extra.equalizer_before_mb = c.eqPlace;
        const std::string name = std::string(c.eqOn ? "equalizer" : "-") + (c.subBass ? ", sub bass" : "") +
                                 ", placements " + std::to_string(c.voza) + "/" + std::to_string(c.eqPlace);
        expect_expected_gains(dc, c.T, c.g_s, name);
    }
    for (Equalizer* e : k.equalizers) e->settings = nullptr;
    for (Equalizer* e : k.bassEqualizers) e->settings = nullptr;
    s.equalizer.on = 0;
    dc.chain->blockSwitches.subBass = 0;
}

// Multiband compressors 1 and 2, each with its enable byte: the largest band drive x output scale
// of the bands in use counts in T, and in g_s while the Voza Ziri placement puts it later (both at
// placement 0, multiband 2 alone at 1, neither at 2). Then the old multiband's equalizer.
TEST(DynamicsStages, ExpectedGainsTakeTheMultibandCompressors) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    s.multiband1.Bands = 2;
    s.multiband1.bands[1]->gains[4] = 1.5f;
    s.multiband1.bands[2]->gains[4] = 8.0f;  // not in use
    s.multiband2.bands[0]->gains[4] = 1.25f;
    struct Case {
        uint8_t mb1, mb2;
        int32_t voza;
        float T, g_s;
    };
    const Case cases[] = {
        {1, 1, 0, 1.125f * 1.5f * 1.25f, 1.5f * 1.25f}, {1, 1, 1, 1.125f * 1.5f * 1.25f, 1.25f},
        {1, 1, 2, 1.125f * 1.5f * 1.25f, 1.0f},         {1, 0, 0, 1.125f * 1.5f, 1.5f},
        {0, 0, 0, 1.125f, 1.0f},
    };
    for (const Case& c : cases) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        dc.chain->blockSwitches.multibandCompressor1 = c.mb1;
        dc.chain->blockSwitches.multibandCompressor2 = c.mb2;
        s.singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = c.voza;
        const std::string name = std::string(c.mb1 ? "1" : "-") + (c.mb2 ? "2" : "-") + " at " + std::to_string(c.voza);
        expect_expected_gains(dc, c.T, c.g_s, name);
    }
    // With three workers the multiband compressors of one block write their band records (stages
    // 21 and 24) while a later block's stage 18 reads them: the gains come out as with one worker
    // (and the thread checker finds no plain write among the reads), bands as Compressors or as
    // Compressor2s.
    const int32_t type12 = s.multiband1.Type12;
    for (int32_t type : {1, 2}) {
        s.multiband1.Type12 = type;
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        dc.chain->blockSwitches.multibandCompressor1 = 1;
        dc.chain->blockSwitches.multibandCompressor2 = 1;
        s.singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = 0;
        expect_expected_gains(dc, 1.125f * 1.5f * 1.25f, 1.5f * 1.25f, "three workers, type " + std::to_string(type), 3,
                              16);
    }
    s.multiband1.Type12 = type12;
    // The old multiband with its switch counts its largest band equalizer gain while its
    // equalizer is on, in T always and in g_s never (it is not among the later blocks).
    ChainBlockSwitches& sw = dc.chain->blockSwitches;
    sw.multibandCompressor1 = sw.multibandCompressor2 = 0;
    auto& old = s.oldMultiband;
    old.band_gain[6] = 4.0f;
    old.band_gain[9] = 0.25f;
    struct OldCase {
        uint8_t on, equalize;
        float T;
    };
    const OldCase oldCases[] = {{1, 1, 1.125f * 4.0f}, {1, 0, 1.125f}, {0, 1, 1.125f}};
    for (const OldCase& c : oldCases) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        sw.oldMultiband = c.on;
        old.equalize = c.equalize;
        s.singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = 0;
        expect_expected_gains(dc, c.T, 1.0f,
                              std::string("old multiband ") + char('0' + c.on) + char('0' + c.equalize));
    }
    sw.oldMultiband = 0;
    old.equalize = 0;
}

// The wideband Compressor and Compressor2, each with its switch, count g1 x g2 x g3 of their
// records (they share one band record: drive 2, output level 0.75, scale 1.25) in T and g_s.
TEST(DynamicsStages, ExpectedGainsTakeTheWidebandCompressors) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    OutputPrepBlockSwitches& o = dc.chain->blockSwitches.outputPrep;
    ASSERT_EQ(s.singleband3.band, &s.singleband2Band);
    s.singleband2Band.gains[4] = 2.0f;
    s.singleband2Band.amplification_out = 0.75f;
    s.singleband2Band.gains[6] = 1.25f;
    const float g = 2.0f * 0.75f * 1.25f;
    struct Case {
        uint8_t compressor, compressor2;
        float factor;
    };
    const Case cases[] = {{1, 0, g}, {0, 1, g}, {1, 1, g * g}, {0, 0, 1.0f}};
    for (const Case& c : cases) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        o.compressor = c.compressor;
        o.compressor2 = c.compressor2;
        expect_expected_gains(dc, 1.125f * c.factor, c.factor,
                              std::string("wideband ") + char('0' + c.compressor) + char('0' + c.compressor2));
    }
    o.compressor = o.compressor2 = 0;
}

// The final stage's factor: the BS.412 limiter's applied gain while it runs; otherwise, with the
// protection switch, the protection factor of the protection's clip level
// and deep-bass boost (140 % and 50 %: 1.336). It counts in T and in g_s alike.
TEST(DynamicsStages, ExpectedGainsTakeTheFinalStage) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    BS412& limiter = *dc.chain->blocks.bs412;
    s.bassProtection.clip_level = 140.0f;
    s.bassProtection.deep_bass_boost = 50.0f;
    const float protection = protection_factor(140.0f, 50.0f);
    ASSERT_NEAR(protection, 1.336, 0.01);
    struct Case {
        const char* name;
        uint8_t bs412, protect;
        float factor;  // 0: the limiter's gain
    };
    const Case cases[] = {
        {"nothing", 0, 0, 1.0f},
        {"BS.412", 1, 0, 0.0f},
        {"protection", 0, 1, protection},
        {"BS.412 before protection", 1, 1, 0.0f},
    };
    for (const Case& k : cases) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, 0, 0, ""});
        dc.chain->blockSwitches.outputPrep.bs412 = k.bs412;
        dc.chain->blockSwitches.outputPrep.protection = k.protect;
        limiter.applied_gain = 0.8f;
        Spy spy;
        spy.bassSide = true;
        spy.laterFactor = k.factor > 0.0f ? k.factor : 1.0f;
        spy.bs412 = k.factor > 0.0f ? nullptr : &limiter;
        run(dc, spy, params_48k(11), 0, 4, 99);
        EXPECT_GE(spy.sides, 2) << k.name;
        EXPECT_LT(spy.gainError, 1e-6) << k.name;
        for (const auto& [block, calls] : spy.calls)
            for (const ChainCall& c : calls)
                if (c.kind == ChainCallKind::BassSideGain) {
                    EXPECT_FLOAT_EQ(c.value, k.factor > 0.0f ? k.factor : limiter.applied_gain.load()) << k.name;
                }
    }
    dc.chain->blockSwitches.outputPrep.bs412 = 0;
    dc.chain->blockSwitches.outputPrep.protection = 0;
}

// The pre-AGC by its band count and the companion's link: one band runs the main compressor
// (band 1's) alone, more bands spread its settings to the other bands and run the multiband; the
// linked companion takes its settings and runs first. Every form adds its Difference back by the
// main compressor's output level and scale.
TEST(DynamicsStages, PreAgcByBandCountAndLink) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    MultibandSection& pre = s.dualbandAgc;
    Compressor2Settings& main = *pre.compressors[1];
    BandRecord& mainBand = *main.band;
    struct Case {
        int32_t bands;
        uint8_t link;
        const char* want;
    };
    const Case cases[] = {
        {1, 0, "18:Capture 18:PreAgcSingle 18:Apply"},
        {1, 1, "18:Capture 18:PreAgcCompanion 18:PreAgcSingle 18:Apply"},
        {3, 0, "18:Capture 18:PreAgc 18:Apply"},
        {3, 1, "18:Capture 18:PreAgcCompanion 18:PreAgc 18:Apply"},
    };
    for (const Case& k : cases) {
        RealChain fresh;  // records as built, for what must stay
        AudioSubchainSettings& f = *fresh.settings;
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, kPre, 0, ""});
        pre.Bands = k.bands;
        s.extra.DualbandEnabled_PRE = k.link;
        main.peak_mode = 7.5f;
        main.attackSpeedThreshold = 3.25f;
        main.gate_speed = 9.0f;
        mainBand.threshold = 12345.0f;
        mainBand.amplification_out = 1.5f;  // its output scale, the band's tilt gain, stays 1
        const std::string name = std::to_string(k.bands) + (k.link ? " bands, linked" : " bands");
        Spy spy;
        run(dc, spy, params_48k(11), 0, 4, 99);
        ASSERT_GE(spy.calls.size(), 2u) << name;
        for (const auto& [block, calls] : spy.calls) {
            EXPECT_EQ(tokens(calls), k.want) << name << ", block " << block;
            for (const ChainCall& c : calls)
                if (c.stage == 18 && c.kind == ChainCallKind::Apply) {
                    EXPECT_FLOAT_EQ(c.value, 1.5f) << name;
                }
        }
        const bool spread = k.bands > 1;
        for (int b : {0, 2}) {
            EXPECT_EQ(pre.compressors[b]->peak_mode, spread ? 7.5f : f.dualbandAgc.compressors[b]->peak_mode)
                << name << ", band " << b;
            EXPECT_EQ(pre.bands[b]->threshold, spread ? 12345.0f : f.dualbandAgc.bands[b]->threshold)
                << name << ", band " << b;
            EXPECT_EQ(pre.bands[b]->amplification_out, f.dualbandAgc.bands[b]->amplification_out) << name;
        }
        EXPECT_EQ(pre.gate_speed, spread ? 9.0f : f.dualbandAgc.gate_speed) << name;
        EXPECT_EQ(s.agc.preAgc.attackSpeedThreshold, k.link ? 3.25f : f.agc.preAgc.attackSpeedThreshold) << name;
        EXPECT_EQ(s.agc.preAgc.allow_SPEEDUP, k.link ? 1 : f.agc.preAgc.allow_SPEEDUP) << name;
        EXPECT_EQ(s.agc.preAgc.switch7, k.link ? 0 : f.agc.preAgc.switch7) << name;
        // The next case starts from the records as built.
        for (int b = 0; b < MultibandSection::kBands; ++b) {
            pre.compressors[b]->peak_mode = f.dualbandAgc.compressors[b]->peak_mode;
            pre.bands[b]->threshold = f.dualbandAgc.bands[b]->threshold;
        }
        pre.gate_speed = f.dualbandAgc.gate_speed;
        s.agc.preAgc.attackSpeedThreshold = f.agc.preAgc.attackSpeedThreshold;
        s.agc.preAgc.allow_SPEEDUP = f.agc.preAgc.allow_SPEEDUP;
        s.agc.preAgc.switch7 = f.agc.preAgc.switch7;
    }
    s.extra.DualbandEnabled_PRE = 0;
}

// Stage 18's compressors take the chain's heavy-processing limit and start-up flag before their
// calls (the low-level boost pair, the linked companion, the main compressor when it runs alone,
// the post-AGC Compressor2); the pre-AGC multiband takes them with the side-chain frequency B of
// stage 15. Read after the workers stop.
TEST(DynamicsStages, StageEighteenHandsTheRunValuesToItsCompressors) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    ChainBlocks& k = dc.chain->blocks;
    struct Case {
        int32_t bands, heavy;
        uint8_t startup;
    };
    for (const Case& c : {Case{1, 3, 1}, Case{3, 2, 0}, Case{3, 4, 1}}) {
        const std::string name = std::to_string(c.bands) + " bands, limit " + std::to_string(c.heavy);
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, kLlb | kPre | kPost, 0, ""});
        s.dualbandAgc.Bands = c.bands;
        s.extra.DualbandEnabled_PRE = 1;
        dc.chain->blockSwitches.heavyProcessingLimit = c.heavy;
        dc.chain->blockSwitches.startup = c.startup;
        Spy spy;
        run(dc, spy, params_48k(11), 0, 4, 99);
        std::vector<std::pair<const char*, Compressor2*>> blocks = {
            {"low-level boost 1", k.naturalCompressors[0]}, {"low-level boost 2", k.naturalCompressors[1]},
            {"companion", k.preAgcCompressor}, {"post-AGC", k.agcCompressor2},
            {"main compressor", k.preAgc->compressor2Bands[1]}};
        for (const auto& [what, b] : blocks) {
            ASSERT_NE(b, nullptr) << what;
            EXPECT_EQ(b->chainMode, c.heavy) << name << ": " << what;
            EXPECT_EQ(b->gateDisable2, c.startup) << name << ": " << what;
        }
        if (c.bands > 1) {
            float B = -1.0f;
            for (const auto& [block, calls] : spy.calls)
                for (const ChainCall& call : calls)
                    if (call.kind == ChainCallKind::PreAgc) B = call.value;
            EXPECT_GT(B, 0.0f) << name;
            EXPECT_EQ(k.preAgc->chainBandValue, B) << name;
            EXPECT_EQ(k.preAgc->chainModeValue, c.heavy) << name;
            EXPECT_EQ(k.preAgc->gateDisabled, c.startup) << name;
            EXPECT_EQ(k.preAgc->compressor2Bands[0]->chainMode, c.heavy) << name << ": band 0";
        }
    }
    s.extra.DualbandEnabled_PRE = 0;
}

// What the AGC group is given from the chain: the BS.412 switch for the AGC; the AGC's band-1
// target, channel separation, ratio and ratio type for the bass AGC; and the post-AGC
// compressors' output level and scale (g2 x g3 of their shared band record, 0.5 x 3) both as
// their Difference factor and as factors of the expected gain T.
TEST(DynamicsStages, AgcGroupTakesTheChainsValues) {
    FftUser fft;
    RealChain dc;
    AudioSubchainSettings& s = *dc.settings;
    AgcMultiband& agc = *dc.chain->blocks.agcMultiband;
    AgcBass& bass = *dc.chain->blocks.agcBass;
    AgcCoreSettings core;
    core.target_level = 20000.0f;
    core.ratio = 3.0f;
    agc.settings->core = &core;
    agc.settings->channel_separation = 0.6f;
    agc.settings->ratio_type = 1;
    s.singleband1Band.amplification_out = 0.5f;
    s.singleband1Band.gains[6] = 3.0f;
    for (const uint8_t bs412 : {uint8_t(1), uint8_t(0)}) {
        apply_row(*dc.chain, s, Row{"", 0, 99, 0, kAgc | kBassAgc | kPost, 0, ""});
        dc.chain->blockSwitches.outputPrep.bs412 = bs412;
        Spy spy;
        spy.bassSide = true;
        spy.agcFactor = true;
        spy.laterFactor = 1.5f * 1.5f;
        spy.bs412 = bs412 ? dc.chain->blocks.bs412 : nullptr;  // the final stage's factor then
        run(dc, spy, params_48k(11), 0, 4, 99);
        ASSERT_GE(spy.calls.size(), 2u);
        EXPECT_EQ(agc.bs412_active, bs412);
        EXPECT_EQ(spy.sides, int(spy.calls.size()));
        EXPECT_LT(spy.gainError, 1e-5);
        for (const auto& [block, calls] : spy.calls) {
            int applies = 0;
            for (const ChainCall& c : calls)
                if (c.stage == 18 && c.kind == ChainCallKind::Apply) {
                    EXPECT_FLOAT_EQ(c.value, 1.5f);
                    ++applies;
                }
            EXPECT_EQ(applies, 2) << "block " << block;
        }
    }
    EXPECT_EQ(bass.target_scale, 20000.0f);
    EXPECT_EQ(bass.channel_separation, 0.6f);
    EXPECT_EQ(bass.ratio, 3.0f);
    EXPECT_EQ(bass.ratio_type, 1);
    agc.settings->core = nullptr;
}

// The microphone switch flips between blocks: every block, with or without the microphone,
// passes the stage-18 wait, in block order (a block that skipped it could enter the stage-18
// blocks while the block before it still mixes its microphone).
TEST(DynamicsStages, EveryBlockWaitsForStageEighteenWhileTheMicrophoneSwitchFlips) {
    FftUser fft;
    RealChain dc;
    struct Watch {
        ProcessingChain* chain = nullptr;
        std::atomic<int> faults{0}, at16{0}, at18{0};
        std::atomic<int64_t> last{-1};
        static void Probe(void* context, int, int stage, int64_t block) {
            auto* w = static_cast<Watch*>(context);
            if (stage == 16) {
                w->chain->blockSwitches.microphone = block % 3 == 0 ? 1 : 0;
                w->at16.fetch_add(1);
            }
            if (stage == 18) {
                if (block <= w->last.load()) w->faults.fetch_add(1);
                w->last = block;
                w->at18.fetch_add(1);
            }
        }
    } watch;
    watch.chain = dc.chain.get();
    const BlockParams p = params_48k(9);
    const int hop = p.ring_block - p.ring_overlap;
    std::vector<float> l(size_t(60 * hop), 100.0f), r(l), outL, outR;
    {
        auto fw = chain_framework(dc.chain.get(), p, 3);
        fw->mainStageProbe = &Watch::Probe;
        fw->mainStageProbeContext = &watch;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
    }
    EXPECT_EQ(watch.faults.load(), 0);
    EXPECT_GE(watch.at18.load(), 40);
    EXPECT_EQ(watch.at18.load(), watch.at16.load());
}

// The whole framework with the microphone on the second input: mode 3, channel 0 panned hard left
// at gain 0.5, channel 1 disabled. The left output is the programme plus half the microphone, the
// right output the programme alone.
TEST(DynamicsStages, MicrophoneMixedIntoTheProgramme) {
    FftUser fft;
    RealChain dc;
    MicMixerSettings& m = dc.settings->micMixer;
    m.mode = 3;
    m.master_gain = 1.0f;
    m.gain[0] = 0.5f;
    m.pan[0] = -1.0f;
    m.enable[1] = 0;
    const BlockParams p = params_48k(11);
    const int n = int(1.5f * kRate);
    std::vector<float> l(static_cast<size_t>(n)), r(l), ml(l), mr(l);
    std::mt19937 gen(9);
    std::normal_distribution<float> d(0.0f, 3000.0f);
    for (int i = 0; i < n; ++i)
        l[size_t(i)] = d(gen), r[size_t(i)] = d(gen), ml[size_t(i)] = d(gen), mr[size_t(i)] = d(gen);
    const auto play = [&](bool mic, std::vector<float>& outL, std::vector<float>& outR) {
        dc.chain->blockSwitches.microphone = mic;
        outL.assign(size_t(n), 0.0f);
        outR.assign(size_t(n), 0.0f);
        auto fw = chain_framework(dc.chain.get(), p, 2);
        with_watchdog([&] {
            for (int t = 0; t < n; ++t) {
                float frame[2] = {l[size_t(t)], r[size_t(t)]};
                const float aux[2] = {ml[size_t(t)], mr[size_t(t)]};
                fw->FeedSample(frame, aux);
                outL[size_t(t)] = frame[0];
                outR[size_t(t)] = frame[1];
            }
        });
        fw->Stop();
    };
    std::vector<float> plainL, plainR, mixL, mixR;
    play(false, plainL, plainR);
    play(true, mixL, mixR);
    // The framework's delay: where the plain output matches the programme.
    int delay = -1;
    const int probe = n / 2;
    for (int D = 0; D < n / 2 && delay < 0; ++D) {
        double e = 0.0, s = 0.0;
        for (int i = probe; i < probe + 256; ++i) {
            const double x = plainL[size_t(i)] - l[size_t(i - D)];
            e += x * x;
            s += double(l[size_t(i - D)]) * l[size_t(i - D)];
        }
        if (e < 1e-6 * s) delay = D;
    }
    ASSERT_GE(delay, 0);
    double left = 0.0, right = 0.0, ref = 0.0;
    for (int i = n / 3; i < n; ++i) {
        const double want = 0.5 * ml[size_t(i - delay)];
        const double a = mixL[size_t(i)] - plainL[size_t(i)] - want;
        const double b = mixR[size_t(i)] - plainR[size_t(i)];
        left += a * a;
        right += b * b;
        ref += want * want;
    }
    EXPECT_LT(10.0 * std::log10((left + 1e-30) / ref), -80.0);
    EXPECT_LT(10.0 * std::log10((right + 1e-30) / ref), -80.0);
    EXPECT_LT(mic_meter(m, 0), 1.0f);
    EXPECT_GT(mic_meter(m, 0), 0.1f);
    EXPECT_EQ(mic_meter(m, 1), 0.0f);
}


// The microphone multiband compressor with nine bands in use (as a settings file with nine bands
// leaves its records) on the second input, with one and with three workers: the microphone's
// noise comes through the chain within 3 dB of its level (band split and sum, unity band mix).
TEST(DynamicsStages, NineBandMicrophoneMultibandPassesNoiseAtItsLevel) {
    FftUser fft;
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        RealChain dc;
        AudioSubchainSettings& s = *dc.settings;
        MicMixerSettings& m = s.micMixer;
        m.mode = 3;
        m.master_gain = 1.0f;
        m.gain[0] = 1.0f;
        m.pan[0] = -1.0f;
        m.enable[1] = 0;
        MultibandSection& mb = s.micMultiband;
        mb.on = 1;
        mb.Bands = 9;
        const float crossovers[8] = {120.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 12000.0f};
        for (int b = 0; b < 8; ++b) mb.Freq_band[b] = crossovers[b];
        ASSERT_NE(dc.chain->blocks.micMultiband, nullptr);
        dc.chain->blockSwitches.microphone = 1;
        dc.chain->blockSwitches.micMultiband = 1;
        const BlockParams p = params_48k(11);
        const int n = int(1.5f * kRate);
        std::vector<float> ml(static_cast<size_t>(n));
        std::mt19937 gen(11);
        std::normal_distribution<float> d(0.0f, 1000.0f);
        for (float& x : ml) x = d(gen);
        std::vector<float> outL(static_cast<size_t>(n));
        auto fw = chain_framework(dc.chain.get(), p, workers);
        Spy spy;
        probe_calls(*fw, spy);
        spy.fw = fw.get();
        with_watchdog([&] {
            for (int t = 0; t < n; ++t) {
                float frame[2] = {0.0f, 0.0f};
                const float aux[2] = {ml[size_t(t)], 0.0f};
                fw->FeedSample(frame, aux);
                outL[size_t(t)] = frame[0];
            }
        });
        fw->Stop();
        int ran = 0;
        for (const auto& [block, calls] : spy.calls)
            for (const ChainCall& c : calls) ran += c.kind == ChainCallKind::MicMultiband;
        EXPECT_GT(ran, 10) << "the microphone multiband ran on the blocks";
        double in = 0.0, out = 0.0;
        for (int i = n / 3; i < n; ++i) in += double(ml[size_t(i)]) * ml[size_t(i)];
        for (int i = n / 2; i < n; ++i) out += double(outL[size_t(i)]) * outL[size_t(i)];
        const double level = 10.0 * std::log10((out / (n - n / 2)) / (in / (n - n / 3)));
        EXPECT_LT(std::fabs(level), 3.0) << "output level " << level << " dB against the input";
    }
}

}  // namespace
