// The output paths of the main chain run and stage 34: the path gain with BS.412 and its bound,
// the post-clip gain, the sanitize pass, the path cut-off, the limiter section, the normal
// output's steps and marks; then the real chain followed through the chain call probe: which
// steps run on which path for the switches, the serialized clipper in block order with three
// workers, the RF-mask limiter on the transmitter path only, Hear at 62, the published blocks;
// stage 34 over its switches and marks, the buffers it leaves read against numpy with test
// emphasis tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/hard_limit.h"
#include "dsp/common/scratch.h"
#include "dsp/emphasis/emphasis.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_output_path.h"
#include "support/test_support.h"

namespace {

TEST(OutputPathGain, Bs412GainOverDeviationAndLevelFactor) {
    struct Case {
        float v, k, want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {75.0f, 1.0f, 1.0f},                 // x = 0
        {70.0f, 1.0f, 75.0f / 70.0f},        // x = 5
        {70.0f, 0.5f, 75.0f / 65.0f},        // x = 10
        {37.5f, 1.0f, 2.0f},                 // x = 37.5
        {7.5f, 1.0f, 10.0f},                 // x = 67.5: the bound itself
        {5.0f, 1.0f, 10.0f},                 // x = 70: held at the bound
        {0.0f, 1.0f, 10.0f},                 // x = 75: once 750,000
        {0.0f, 0.5f, 10.0f},                 // x = 150: once 750,000
        {80.0f, 1.0f, 75.0f / 80.0f},        // v above 75: below unity
        {70.0f, 0.0f, 1.0f},                 // k = 0 refused
        {70.0f, -1.0f, 1.0f},                // k < 0 refused
        {70.0f, nan, 1.0f},
        {nan, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float g = bs412_path_gain(c.v, c.k);
        EXPECT_NEAR(g, c.want, 1e-5f) << "v " << c.v << ", k " << c.k;
        EXPECT_LE(g, kMaxPathGain);
        // The gain after the clipper undoes it, never above unity.
        EXPECT_NEAR(post_clip_gain(g), std::min(1.0f / c.want, 1.0f), 1e-6f) << "v " << c.v << ", k " << c.k;
    }
    EXPECT_EQ(post_clip_gain(0.0f), 1.0f);
    EXPECT_EQ(post_clip_gain(-2.0f), 1.0f);
}

TEST(OutputPathSanitize, OutOfRangeAndNanBecomeZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = {std::nanf(""), 4e27f, -4e27f, inf, -inf, 3.99e27f, -3.95e27f, -3.8e27f, 1.5f, -2.0f, 0.0f};
    const float want[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.99e27f, -3.9e27f, -3.8e27f, 1.5f, -2.0f, 0.0f};
    constexpr int n = int(std::size(in));
    std::vector<float> b(2 * 16, 7.0f);
    for (int c = 0; c < 2; ++c) std::copy(in, in + n, b.begin() + 16 * c);
    sanitize_channels(b.data(), 16, 2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) EXPECT_EQ(b[size_t(16 * c + i)], want[i]) << "channel " << c << ", value " << i;
    EXPECT_EQ(b[n], 7.0f);  // past n: untouched
}

TEST(OutputPathCutoff, ChoiceByTransmitterAndSelection) {
    struct Case {
        const char* name;
        bool fm, am, tx, bandpass, bOn, cOn;
        int32_t selection;
        float f;
        bool filter;
    };
    const Case cases[] = {
        {"FM transmitter", 1, 0, 1, 1, 1, 1, 3, 16000.0f, true},
        {"FM transmitter, B off", 1, 0, 1, 1, 0, 1, 3, 100000.0f, true},
        {"FM, path 1, FM_Preemp", 1, 0, 0, 1, 1, 1, 4, 16000.0f, true},
        {"FM, path 1, FM_Deemp", 1, 0, 0, 1, 1, 1, 5, 16000.0f, true},
        {"FM, path 1, streaming", 1, 0, 0, 1, 1, 1, 6, 15000.0f, false},
        {"AM transmitter", 0, 1, 1, 1, 1, 1, 3, 4500.0f, true},
        {"AM transmitter, C off", 0, 1, 1, 1, 1, 0, 3, 100000.0f, true},
        {"AM, path 1", 0, 1, 0, 1, 1, 1, 6, 15000.0f, false},
        {"FM before AM", 1, 1, 1, 1, 1, 1, 3, 16000.0f, true},
        {"neither, band-pass on", 0, 0, 1, 1, 1, 1, 3, 15000.0f, false},
        {"neither, band-pass off", 0, 0, 1, 0, 1, 1, 3, 100000.0f, false},
    };
    for (const Case& c : cases) {
        PathCutoffInputs in;
        in.fm = c.fm, in.am = c.am, in.transmitter = c.tx, in.bandpass = c.bandpass;
        in.selection = c.selection;
        in.cutoffA = 15000.0f, in.cutoffB = 16000.0f, in.cutoffC = 4500.0f;
        in.cutoffBOn = c.bOn, in.cutoffCOn = c.cOn;
        const PathCutoff r = path_cutoff(in);
        EXPECT_EQ(r.f, c.f) << c.name;
        EXPECT_EQ(r.filter, c.filter) << c.name;
    }
}

TEST(OutputPathLimiter, SectionByHardLimitSeparateAndMidSide) {
    struct Case {
        const char* name;
        bool tx, separate, hard, ms, composite;
        float drive;
        bool limiter, preGain, back, limiter3;
        float level;
    };
    const float k = 0.8f;
    const Case cases[] = {
        {"separate, hard off", 1, 1, 0, 0, 0, 1.0f, 0, 0, 1, 0, 1.0f},
        {"separate, hard on, M/S", 1, 1, 1, 1, 0, 1.0f, 0, 0, 1, 1, 1.0f},
        {"separate, hard on", 1, 1, 1, 0, 1, 2.0f, 1, 0, 1, 1, 1.0f},
        {"transmitter, hard off", 1, 0, 0, 0, 0, 1.0f, 0, 0, 1, 0, k},
        {"transmitter, hard on, M/S", 1, 0, 1, 1, 0, 1.0f, 0, 0, 1, 1, k},
        {"transmitter, hard on", 1, 0, 1, 0, 0, 1.0f, 1, 0, 1, 1, k},
        {"transmitter, hard on, composite, drive 2", 1, 0, 1, 0, 1, 2.0f, 1, 1, 1, 1, k},
        {"transmitter, hard on, composite, drive 1", 1, 0, 1, 0, 1, 1.0f, 1, 0, 1, 1, k},
        {"path 1, hard off", 0, 0, 0, 0, 1, 2.0f, 0, 0, 0, 0, k},
        {"path 1, hard on", 0, 0, 1, 0, 1, 2.0f, 1, 0, 0, 0, k},
    };
    for (const Case& c : cases) {
        const LimiterPlan p = limiter_plan(c.tx, c.separate, c.hard, c.ms, c.composite, c.drive, k);
        EXPECT_EQ(p.path_limiter, c.limiter) << c.name;
        EXPECT_EQ(p.pre_gain, c.preGain) << c.name;
        EXPECT_EQ(p.back_to_lr, c.back) << c.name;
        EXPECT_EQ(p.limiter3, c.limiter3) << c.name;
        EXPECT_FLOAT_EQ(p.level, c.level) << c.name;
    }
}

// The steps as letters: c (block to C), d (block to D), A (phase 1 on the block), D (phase 1 on
// D), E (phase 2 on D).
std::string steps(const NormalOutputPlan& p) {
    std::string s;
    for (int i = 0; i < p.count; ++i) s += "cdADE"[int(p.steps[i])];
    return s;
}

TEST(NormalOutput, StepsAndMarks) {
    struct Case {
        const char* name;
        bool deemph;
        int paths, selection;
        bool keep, mark, late, a, b;
        uint8_t inD;
        const char* want;
        uint8_t fromD, fromC;
    };
    const Case cases[] = {
        {"off", 0, 1, 3, 0, 0, 0, 0, 0, 0, "", 0, 0},
        {"off, separate path kept", 0, 2, 6, 1, 0, 0, 0, 0, 1, "", 1, 0},
        {"off, path-1 mark", 0, 2, 6, 0, 1, 0, 0, 0, 1, "E", 1, 0},
        {"off, late copy", 0, 1, 3, 0, 0, 1, 0, 0, 0, "d", 1, 0},
        {"off, late copy, override A", 0, 1, 3, 0, 0, 1, 1, 0, 0, "dD", 1, 0},
        {"off, late copy, override B", 0, 1, 3, 0, 0, 1, 0, 1, 0, "dD", 1, 0},
        {"two paths", 1, 2, 6, 0, 0, 0, 0, 0, 0, "A", 1, 0},
        {"two paths, keep", 1, 2, 6, 1, 0, 0, 0, 0, 0, "cA", 1, 1},
        {"two paths, mark", 1, 2, 5, 0, 1, 0, 0, 0, 0, "AE", 1, 0},
        {"two paths, mark, late, A", 1, 2, 5, 0, 1, 1, 1, 0, 0, "AED", 1, 0},
        {"two paths, late", 1, 2, 5, 0, 0, 1, 0, 0, 0, "A", 1, 0},
        {"two paths, late, B", 1, 2, 5, 0, 0, 1, 0, 1, 0, "AD", 1, 0},
        {"one path", 1, 1, 3, 0, 0, 0, 0, 0, 0, "dD", 1, 0},
        {"one path, keep", 1, 1, 3, 1, 0, 0, 0, 0, 0, "cA", 0, 1},
        {"one path, keep, mark, late: D is not read", 1, 1, 5, 1, 1, 1, 0, 0, 0, "cAE", 0, 1},
        {"one path, late, A", 1, 1, 5, 0, 0, 1, 1, 0, 0, "dDD", 1, 0},
        {"FM_Preemp", 1, 1, 4, 0, 0, 0, 0, 0, 0, "dcA", 1, 1},
        {"FM_Preemp, mark", 1, 1, 4, 1, 1, 0, 0, 0, 0, "dcAE", 1, 1},
    };
    for (const Case& c : cases) {
        NormalOutputInputs in;
        in.deemphasis = c.deemph, in.paths = c.paths, in.selection = c.selection;
        in.keep_preemphasized = c.keep, in.path1_mark = c.mark, in.late_copy = c.late;
        in.override_a = c.a, in.override_b = c.b, in.normal_from_d = c.inD;
        const NormalOutputPlan p = plan_normal_output(in);
        EXPECT_EQ(steps(p), c.want) << c.name;
        EXPECT_EQ(p.normal_from_d, c.fromD) << c.name;
        EXPECT_EQ(p.transmitter_from_c, c.fromC) << c.name;
    }
}

// ---- The real chain -------------------------------------------------------------------------

// Keeps a value alive so the pause loop is not removed.
inline void keep_alive(uint32_t v) { asm volatile("" : : "r"(v) : "memory"); }

struct PathSpy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    std::map<int64_t, std::vector<int>> stages;
    std::vector<int64_t> serialOrder;  // the shared clipper's blocks, in the order it ran them
    Framework* fw = nullptr;
    int pointerChecks = 0, pointerErrors = 0;
    int pathChecks = 0, pathErrors = 0;  // path 1 works on D, path 0 on the block buffer
    int delay = 0;                       // random pauses before the serialized section
    bool checkPointers = true;           // one worker: nothing publishes between the loop and 34
    uint32_t seed = 1;

    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<PathSpy*>(context);
        MainWorker& wk = s->fw->MainWorkerAt(call.worker);
        if (call.kind == ChainCallKind::SerialClip && s->delay) {
            uint32_t r;
            {
                std::lock_guard<std::mutex> g(s->lock);
                s->seed = s->seed * 1103515245u + 12345u;
                r = (s->seed >> 16) % 2000u;
            }
            // A busy pause of up to a few hundred microseconds (no sleep).
            uint32_t spin = 0;
            for (uint32_t i = 0; i < r * 200u; ++i) keep_alive(spin += i);
        }
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
        if (call.kind == ChainCallKind::SerialClip) s->serialOrder.push_back(call.block);
        if (call.kind == ChainCallKind::PathGain || call.kind == ChainCallKind::PathClip ||
            call.kind == ChainCallKind::PathLimiter) {
            ++s->pathChecks;
            if (call.buffer != wk.work[0] && call.buffer != wk.work[3]) ++s->pathErrors;
        }
    }
    static void OnStage(void* context, int worker, int stage, int64_t block) {
        auto* s = static_cast<PathSpy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->stages[block].push_back(stage);
        if (stage == 34 && s->checkPointers) {
            // The loop has published its blocks: the worker's own limiter, and its own clipper
            // unless this block used the shared one.
            ProcessingChain* c = s->fw->chain.load();
            const WorkerBlockSet& set = c->workerSets[worker];
            bool serial = false;
            for (const ChainCall& k : s->calls[block])
                if (k.kind == ChainCallKind::SerialClip && k.flag == 0) serial = true;
            ++s->pointerChecks;
            if (c->lastLimiter.load() != set.limits[0] ||
                c->lastClipper.load() != (serial ? c->blocks.clip42 : set.clip))
                ++s->pointerErrors;
        }
    }
};

const char* path_kind(ChainCallKind k) {
    switch (k) {
    case ChainCallKind::OutputDelay: return "Delay";
    case ChainCallKind::PathBandLimit: return "BandLimit";
    case ChainCallKind::RouteEmphasis: return "Route";
    case ChainCallKind::SpikeEmphasis: return "Spike";
    case ChainCallKind::PathStereo: return "Stereo";
    case ChainCallKind::PathGain: return "Gain";
    case ChainCallKind::PathClip: return "Clip";
    case ChainCallKind::SerialClip: return "Serial";
    case ChainCallKind::MidSide: return "MS";
    case ChainCallKind::PostClipGain: return "PostGain";
    case ChainCallKind::PostClipFilter: return "PostFilter";
    case ChainCallKind::LimiterPreGain: return "PreGain";
    case ChainCallKind::PathLimiter: return "Limiter";
    case ChainCallKind::LimiterFilter: return "LimFilter";
    case ChainCallKind::Limiter3: return "Limiter3";
    case ChainCallKind::HalfGain: return "Half";
    case ChainCallKind::Tirvane: return "Tirvane";
    default: return nullptr;
    }
}

// "Kind[flag]" of the loop's calls, a '/' where the loop moves from the block buffer to D.
std::string path_tokens(const std::vector<ChainCall>& calls, const MainWorker* unused = nullptr) {
    (void)unused;
    std::ostringstream out;
    const float* first = nullptr;
    for (const ChainCall& c : calls) {
        const char* name = path_kind(c.kind);
        if (!name) continue;
        if (!first) first = c.buffer;
        if (c.buffer != first) {
            out << " /";
            first = c.buffer;
        }
        if (out.tellp() > 0) out << ' ';
        out << name;
        if (c.kind == ChainCallKind::PathClip || c.kind == ChainCallKind::MidSide ||
            c.kind == ChainCallKind::PathLimiter || c.kind == ChainCallKind::SpikeEmphasis ||
            c.kind == ChainCallKind::PathBandLimit || c.kind == ChainCallKind::PostClipFilter ||
            c.kind == ChainCallKind::PathStereo || c.kind == ChainCallKind::RouteEmphasis)
            out << c.flag;
    }
    return out.str();
}

struct PathRow {
    const char* name;
    int32_t selection;
    uint8_t bypass, fm, am, bandpass, loudness, ms, hard, separate, spike, bs412, composite;
    float speed, v;
    int32_t hearPoint;
    const char* want;
    uint8_t clipMode = 0, multiplexClip = 0;  // the clipper's mode byte and the multiplex's clip flag
};

const PathRow kPathRows[] = {
    {"neither, loudness off", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 75, 99, ""},
    {"neither, band-pass: the post filter", 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 100, 75, 99, "PostFilter0"},
    {"loudness on: the main clip pass", 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 100, 75, 99, "Clip1"},
    {"hard limit, speed 100", 3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 100, 75, 99, "Clip1 Limiter0 Limiter3"},
    {"hard limit, speed 99: the limiter filter between two runs", 3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 99, 75, 99,
     "Clip1 Limiter0 LimFilter Limiter1 Limiter3"},
    {"hard limit, separate", 3, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 100, 75, 99, "Clip1 PostFilter1 Limiter0 Limiter3"},
    {"separate without hard limit", 3, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 75, 99, "Clip1 PostFilter1"},
    {"M/S clip: L/R pass, sum and difference and back", 3, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 100, 75, 99,
     "Gain Clip0 MS0 Clip1 MS1 Limiter3"},
    {"M/S with the clipper section off (step 11a)", 3, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 100, 75, 99,
     "MS0 MS1 Limiter3"},
    {"FM, spike protection around the clipper", 3, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 100, 75, 99,
     "Spike0 Clip1 PostFilter1 Spike1"},
    {"AM", 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 100, 75, 99, "Clip1 PostFilter1"},
    {"BS412: gain, clip and the gain undone", 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 60, 99,
     "Gain Clip1 PostGain"},
    {"BS412 at the former 750,000", 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 99, "Gain Clip1 PostGain"},
    {"limiter composite pre-gain", 3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 100, 75, 99,
     "Clip1 PreGain Limiter0 Limiter3"},
    {"streaming: two paths", 6, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 100, 75, 99,
     "Clip1 Limiter0 Limiter3 / Clip1 Limiter0"},
    {"bypass: two paths, no clipper section", 3, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 100, 75, 99,
     "Limiter0 Limiter3 / Limiter0"},
    {"FM_Preemp, separate: two paths, F above f_p on both", 4, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 100, 75, 99,
     "BandLimit1 Clip1 PostFilter1 Limiter0 Limiter3 / BandLimit1 Clip1 PostFilter1 Limiter0"},
    {"FM_Deemp, not separate: one path", 5, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 100, 75, 99,
     "Clip1 PostFilter1 Limiter0 Limiter3"},
    {"Hear 62: the loop is skipped (its blocks still published)", 3, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 99, 60, 62, ""},
    {"Hear 63: the loop runs", 3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 100, 75, 63, "Clip1 Limiter0 Limiter3"},
    // Clip2: the worker's clipper runs its composite path.
    {"composite: clip mode and clip flag on the separate transmitter path", 3, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100,
     75, 99, "Clip2 PostFilter1", 1, 1},
    {"clip mode without the multiplex's clip flag", 3, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 75, 99,
     "Clip1 PostFilter1", 1, 0},
    {"clip flag without the clip mode", 3, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 75, 99, "Clip1 PostFilter1", 0, 1},
    {"composite flags, path not separate", 3, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 100, 75, 99, "Clip1 PostFilter1", 1, 1},
    {"composite flags, FM_Preemp separate: transmitter composite, path 1 plain", 4, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0,
     100, 75, 99, "BandLimit1 Clip2 PostFilter1 / BandLimit1 Clip1 PostFilter1", 1, 1},
};

void apply_path_row(ProcessingChain& c, AudioSubchainSettings& s, const PathRow& k) {
    ChainBlockSwitches& b = c.blockSwitches;
    OutputPathBlockSwitches& o = b.outputPath;
    b.bypass = k.bypass;
    b.hearAndDifference = k.hearPoint < 99;
    b.lowpassFilter = k.bandpass;
    b.loudness = k.loudness;
    b.spikePreemphasis = k.spike;
    b.spikePreemphasisTime = 50.0f;
    b.outputPrep.bs412 = k.bs412;
    o.midSide = k.ms;
    o.hardLimit = k.hard;
    o.separate = k.separate;
    o.limiterSpeed = k.speed;
    o.bs412Deviation = k.v;
    o.limiterComposite = k.composite;
    o.clipMode = k.clipMode;
    o.multiplexClip = k.multiplexClip;
    o.limiterDrive = k.composite ? 2.0f : 1.0f;
    o.levelFactor = 0.9f;
    s.filters.lowpassFrequency = 15000.0f;
    s.filters.fmLowpassOn = 1;
    s.filters.fmLowpassFrequency = 15000.0f;
    s.filters.amLowpassOn = 1;
    s.filters.amLowpassFrequency = 4500.0f;
    s.filters.lowpassDiff = s.filters.highpassDiff = 0;
}

void run_paths(RealChain& dc, PathSpy& spy, const BlockParams& p, int workers, int hops, const PathRow& k) {
    const int hop = p.ring_block - p.ring_overlap;
    const int n = hops * hop;
    std::vector<float> l = gaussian_noise(n, 7), r = gaussian_noise(n, 8), outL, outR;
    auto fw = chain_framework(dc.chain.get(), p, workers);
    fw->hear_point = k.hearPoint;
    fw->fm_switch = k.fm;
    fw->am_switch = k.am;
    fw->normal_selection = k.selection;
    fw->bypass = k.bypass;
    probe_calls(*fw, spy);
    spy.fw = fw.get();
    fw->mainStageProbe = &PathSpy::OnStage;
    fw->mainStageProbeContext = &spy;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}

ORLAVEX_LABELS("threads");
TEST(OutputPaths, StepsPerPathForTheSwitches) {
    FftUser fft;
    RealChain dc;
    for (const PathRow& k : kPathRows) {
        apply_path_row(*dc.chain, *dc.settings, k);
        PathSpy spy;
        const int errorsBefore = error_count();
        run_paths(dc, spy, params_48k(10), 0, 4, k);
        EXPECT_EQ(error_count(), errorsBefore) << k.name;
        ASSERT_GE(spy.stages.size(), 3u) << k.name;
        for (const auto& [block, stages] : spy.stages) {
            const auto it = spy.calls.find(block);
            EXPECT_EQ(it == spy.calls.end() ? "" : path_tokens(it->second), k.want) << k.name << ", block " << block;
        }
        EXPECT_GT(spy.pointerChecks, 0) << k.name;
        EXPECT_EQ(spy.pointerErrors, 0) << k.name;
        EXPECT_EQ(spy.pathErrors, 0) << k.name;
    }
}

// The serialized clipper with three workers and random pauses inside the section: the shared
// clipper sees the blocks strictly in order, the next block waits at 30 and 32; the RF-mask
// limiter runs on the transmitter path only, in block order.
ORLAVEX_LABELS("threads");
TEST(OutputPaths, SerializedClipperRunsTheBlocksInOrder) {
    FftUser fft;
    RealChain dc;
    PathRow k{"", 6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 100, 75, 99, ""};
    apply_path_row(*dc.chain, *dc.settings, k);
    dc.chain->blockSwitches.outputPath.serialClipper = 1;
    dc.chain->blockSwitches.outputPath.multiplexClip = 1;
    dc.chain->blockSwitches.outputPath.tirvane = 1;
    PathSpy spy;
    spy.delay = 1;
    spy.checkPointers = false;
    with_watchdog([&] { run_paths(dc, spy, params_48k(10), 3, 30, k); });
    // Two paths: the shared clipper of each path once per block, path 0 first.
    ASSERT_GE(spy.serialOrder.size(), 40u);
    for (size_t i = 1; i < spy.serialOrder.size(); ++i)
        EXPECT_LE(spy.serialOrder[i - 1], spy.serialOrder[i]) << "position " << i;
    int tirvane = 0;
    for (const auto& [block, calls] : spy.calls) {
        int serial = 0;
        for (const ChainCall& c : calls) {
            if (c.kind == ChainCallKind::SerialClip) {
                EXPECT_EQ(c.flag, serial) << "block " << block;
                EXPECT_EQ(c.stage, 32) << "block " << block;
                ++serial;
            }
            if (c.kind == ChainCallKind::Tirvane) {
                ++tirvane;
                EXPECT_EQ(c.stage, 31) << "block " << block;
                EXPECT_EQ(serial, 1) << "block " << block << ": after path 0's clipper, before path 1's";
            }
        }
        EXPECT_EQ(serial, 2) << "block " << block;
    }
    EXPECT_EQ(tirvane, int(spy.calls.size()));
    // Every block waited at 32; a block that finds the byte of a block before it set waits at 30
    // too (the byte is set after stage 30, so a block already past its stage 29 leaves it to the
    // next one).
    int waited30 = 0;
    for (const auto& [block, stages] : spy.stages) {
        EXPECT_NE(std::find(stages.begin(), stages.end(), 32), stages.end()) << "block " << block;
        waited30 += std::find(stages.begin(), stages.end(), 30) != stages.end() ? 1 : 0;
    }
    EXPECT_GE(waited30, int(spy.stages.size()) / 3);
    // The last block used the shared clipper on its transmitter path.
    EXPECT_EQ(dc.chain->lastClipper.load(), dc.chain->blocks.clip42);
}

}  // namespace

namespace {

// The real chain at 48 kHz with the hard limiter on (peaks of the samples, or of a four-times
// oversampled copy): a burst 6 dB over full scale leaves the transmitter output within full scale
// (0.1 dB); with the limiter off the burst passes. With the Hear flag on (as the engine has it)
// the limiters' own Difference switch decides what the path carries: off, the limited signal, so
// the quiet part after the burst, which no limiter touches, comes out at its input level; on, what
// the limiters took off, so that quiet part is silent and the burst is what remains.
ORLAVEX_LABELS("threads");
TEST(OutputPathsReal, HardLimiterHoldsABurstWithinFullScale) {
    FftUser fft;
    constexpr int kRate = 48000;
    const int n = 3 * kRate / 2;
    constexpr double kQuiet = 0.25;
    std::vector<float> l(size_t(n), 0.0f), r(size_t(n), 0.0f);
    for (int t = 0; t < n; ++t) {
        const double env = t > kRate / 2 && t < kRate ? 2.0 : kQuiet;
        l[size_t(t)] = float(env * 32768.0 * std::sin(2.0 * M_PI * 997.0 * t / kRate));
        r[size_t(t)] = float(env * 32768.0 * std::sin(2.0 * M_PI * 613.0 * t / kRate + 0.5));
    }
    struct Row {
        const char* name;
        uint8_t hard, oversample, difference;
    } rows[] = {{"samples", 1, 0, 0},
                {"oversampled", 1, 1, 0},
                {"limiter off", 0, 0, 0},
                {"the limiters' difference", 1, 0, 1},
                {"the difference, oversampled", 1, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RealChain dc;
        ChainBlockSwitches& b = dc.chain->blockSwitches;
        b.hearAndDifference = 1;
        OutputPathBlockSwitches& o = b.outputPath;
        o.hardLimit = row.hard;
        o.limiterOversample = row.oversample;
        o.levelFactor = 1.0f;
        dc.settings->hardLimit.on = row.hard;
        dc.settings->hardLimit.diff = row.difference;
        std::vector<float> outL, outR;
        auto fw = chain_framework(dc.chain.get(), params_48k(11), 2);
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        double peak = 0.0;
        for (int t = kRate / 4; t < n; ++t)
            peak = std::max({peak, std::fabs(double(outL[size_t(t)])), std::fabs(double(outR[size_t(t)]))});
        const double db = 20.0 * std::log10(std::max(peak, 1e-30) / 32768.0);
        // The quiet part after the burst: from a quarter second on (past the chain's latency of
        // two 2,048-sample blocks and the gain's rise after the burst) to the end, RMS of the
        // left channel over the sine's own RMS.
        double e = 0.0;
        const int from = kRate + kRate / 4;
        for (int t = from; t < n; ++t) e += double(outL[size_t(t)]) * outL[size_t(t)];
        const double quietDb =
            10.0 * std::log10(std::max(e / (n - from), 1e-300) / (0.5 * std::pow(kQuiet * 32768.0, 2)));
        std::printf("%s: peak %.2f dBFS, quiet part %.3f dB of its input level\n", row.name, db, quietDb);
        if (row.hard && !row.difference) {
            EXPECT_LE(db, 0.1) << "peak " << peak;
            // A level left as it was (the windowed frames add up to it again within float rounding).
            EXPECT_NEAR(quietDb, 0.0, 0.01) << "the limiter changed a part inside the ceiling";
        } else if (row.hard) {
            EXPECT_LT(quietDb, -80.0) << "the difference of a part the limiter left alone";
            // Each limiter has its own bracket: the path limiter leaves what it took off the burst
            // (+6 dB down to full scale: a full-scale peak), limiter 3 what it takes off that in
            // turn (down to its 0.75: a quarter of full scale, -12 dB). Audible, never above the
            // first difference.
            EXPECT_GT(db, -20.0) << "the difference holds what the limiters took off the burst";
            EXPECT_LE(db, 0.1);
        } else {
            EXPECT_GT(db, 5.0) << "peak " << peak;  // the burst itself, about +6 dB
            EXPECT_NEAR(quietDb, 0.0, 0.01);
        }
    }
}

// The path stereo blocks with the Hear flag on: their own Difference switch decides. A mono
// tone (which neither block changes) on the FM path through the multipath stereo, and on the
// plain path through the streaming stereo, comes out at its level with the switch off and as
// silence (nothing changed, nothing to hear) with it on.
ORLAVEX_LABELS("threads");
TEST(OutputPathsReal, PathStereoFollowsItsOwnDifferenceSwitch) {
    FftUser fft;
    constexpr int kRate = 48000;
    const int n = kRate;
    constexpr double kLevel = 0.25;
    std::vector<float> mono(size_t(n), 0.0f);
    for (int t = 0; t < n; ++t) mono[size_t(t)] = float(kLevel * 32768.0 * std::sin(2.0 * M_PI * 997.0 * t / kRate));
    struct Row {
        const char* name;
        uint8_t fm, difference;
    } rows[] = {{"multipath", 1, 0}, {"multipath, its difference", 1, 1},
                {"streaming", 0, 0}, {"streaming, its difference", 0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RealChain dc;
        ChainBlockSwitches& b = dc.chain->blockSwitches;
        b.hearAndDifference = 1;
        b.loudness = 1;
        b.multipathStereo = row.fm;
        b.streamingStereo = row.fm ? 0 : 1;
        StereoSettings& st = row.fm ? dc.settings->multipathStereo : dc.settings->streamingStereo;
        st.enabled = 1;
        st.diff = row.difference;
        std::vector<float> outL, outR;
        auto fw = chain_framework(dc.chain.get(), params_48k(11), 2);
        fw->fm_switch = row.fm;
        feed_stereo(*fw, mono, mono, outL, outR);
        fw->Stop();
        // From a quarter second on (past the chain's latency), RMS of the left channel over the
        // tone's own.
        double e = 0.0;
        for (int t = kRate / 4; t < n; ++t) e += double(outL[size_t(t)]) * outL[size_t(t)];
        const double db =
            10.0 * std::log10(std::max(e / (n - kRate / 4), 1e-300) / (0.5 * std::pow(kLevel * 32768.0, 2)));
        std::printf("%s: %.3f dB of the input level\n", row.name, db);
        if (row.difference) {
            EXPECT_LT(db, -40.0) << "the difference of a tone the block leaves alone";
        } else {
            EXPECT_NEAR(db, 0.0, 0.5) << "the tone is lost on the path";
        }
    }
}

}  // namespace

namespace {

// What stage 34 did to a block: the block buffer and work buffer D as the stage found them, the
// path count, marks and late copy it found, and the three buffers and marks as stage 35 finds
// them. At stage 34 the worker's two phase emphasis blocks get test tables: 50 us de-emphasis on
// the first, 75 us de-emphasis on the second (real gains on every bin, no phase).
struct Stage34Spy {
    Framework* fw = nullptr;
    std::mutex lock;
    struct Seen {
        std::vector<float> before, beforeD, block, C, D;
        uint8_t fromD = 0, fromC = 0, mark = 0, late = 0;
        int paths = 0;
    };
    std::map<int64_t, Seen> seen;
    std::map<int64_t, std::vector<int>> taps;  // the transmitter rings each block was written into
    std::vector<float> weight;                 // the main context's output weight (`analysis`)
    static constexpr double kTimes[2] = {50e-6, 75e-6};
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Stage34Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        if (call.kind == ChainCallKind::TransmitterTap) s->taps[call.block].push_back(call.flag);
    }
    static std::vector<float> copy(const MainWorker& wk, const float* b) {
        const int n = wk.contexts[0].frameSize;
        std::vector<float> v;
        for (int c = 0; c < 2; ++c) v.insert(v.end(), b + c * kMainChannelStride, b + c * kMainChannelStride + n);
        return v;
    }
    static void OnStage(void* context, int worker, int stage, int64_t block) {
        auto* s = static_cast<Stage34Spy*>(context);
        MainWorker& wk = s->fw->MainWorkerAt(worker);
        std::lock_guard<std::mutex> g(s->lock);
        if (stage == 34) {
            const ChainContext& m = wk.contexts[0];
            if (s->weight.empty() && m.chainWindows && m.chainWindows->analysis)
                s->weight.assign(m.chainWindows->analysis, m.chainWindows->analysis + m.frameSize);
            Seen& k = s->seen[block];
            k.before = copy(wk, wk.work[0]);
            k.beforeD = copy(wk, wk.work[3]);
            k.paths = wk.path_count;
            k.mark = wk.path1_emphasis;
            k.late = wk.late_copy;
            // The two de-emphasis curves of the test tables, 1 / sqrt(1 + (2 pi f t)^2), whatever
            // set-up stage 29 wrote: the blocks design them from their time constant when the
            // stage applies them.
            for (int i = 0; i < 2; ++i) {
                Emphasis<false, true>* e = s->fw->chain.load()->workerSets[worker].phaseEmphasis[i];
                e->tables_mode = 0;
                e->custom_time = 1;
                e->time_us = float(kTimes[i] * 1e6);
                e->analog_phase = 0;
            }
        }
        if (stage == 35) {
            Seen& k = s->seen[block];
            k.block = copy(wk, wk.work[0]);
            k.C = copy(wk, wk.work[2]);
            k.D = copy(wk, wk.work[3]);
            k.fromD = wk.normal_from_d;
            k.fromC = wk.transmitter_from_c;
        }
    }
};

// A row of the stage 34 table: the switches, what stage 12 and 29 made of them (checked), and
// what the block buffer, C and D hold for stage 35 as numpy expressions over x (the block buffer
// as stage 34 found it) and d (D as stage 34 found it), with E1 and E2 the two test tables ("":
// not read by stage 35, not checked).
struct Stage34Row {
    const char* name;
    float level;
    uint8_t deemph, keep;
    int32_t selection;
    uint8_t separate;  // separate processing (two paths with selection 4 or 5)
    uint8_t mark;      // the final pre-emphasis with the second path's emphasis (selection 6)
    uint8_t a, b;      // emphasis overrides A and B
    int paths;
    uint8_t late;
    const char *block, *C, *D;
    uint8_t fromD, fromC;
    float limiterK = 0.0f;  // > 0: the limiter pre-gain with k (stage 34 applies 1 / k)
};

const Stage34Row kStage34Rows[] = {
    {"unity: unchanged", 1.0f, 0, 0, 0, 0, 0, 0, 0, 1, 0, "x", "", "", 0, 0},
    {"level 0.5", 0.5f, 0, 0, 0, 0, 0, 0, 0, 1, 0, "0.5 * x", "", "", 0, 0},
    {"limiter gain 1 / k", 1.0f, 0, 0, 0, 0, 0, 0, 0, 1, 0, "x / 0.8", "", "", 0, 0, 0.8f},
    {"off, late copy: D is the transmitter signal", 1.0f, 0, 0, 3, 0, 0, 0, 0, 1, 1, "x", "", "x", 1, 0},
    {"off, late copy, override A", 1.0f, 0, 0, 3, 0, 0, 1, 0, 1, 1, "x", "", "E1(x)", 1, 0},
    {"off, late copy, override B", 1.0f, 0, 0, 3, 0, 0, 0, 1, 1, 1, "x", "", "E1(x)", 1, 0},
    {"off, two paths: D kept", 1.0f, 0, 0, 6, 0, 0, 0, 0, 2, 0, "x", "", "d", 1, 0},
    {"off, two paths, path-1 mark", 1.0f, 0, 0, 6, 0, 1, 0, 1, 2, 0, "x", "", "E2(d)", 1, 0},
    {"on, two paths", 1.0f, 1, 0, 6, 0, 0, 0, 0, 2, 0, "E1(x)", "", "d", 1, 0},
    {"on, two paths, keep", 1.0f, 1, 1, 6, 0, 0, 0, 0, 2, 0, "E1(x)", "x", "d", 1, 1},
    {"on, two paths, path-1 mark", 1.0f, 1, 0, 6, 0, 1, 1, 0, 2, 0, "E1(x)", "", "E2(d)", 1, 0},
    {"on, two paths FM_Preemp", 1.0f, 1, 0, 4, 1, 0, 0, 0, 2, 0, "E1(x)", "", "d", 1, 0},
    {"on, two paths FM_Deemp, late", 1.0f, 1, 0, 5, 1, 0, 0, 0, 2, 1, "E1(x)", "", "d", 1, 0},
    {"on, two paths FM_Deemp, late, override A", 1.0f, 1, 0, 5, 1, 0, 1, 0, 2, 1, "E1(x)", "", "E1(d)", 1, 0},
    {"on, two paths FM_Deemp, late, override B", 1.0f, 1, 0, 5, 1, 0, 0, 1, 2, 1, "E1(x)", "", "E1(d)", 1, 0},
    {"on, one path: de-emphasis into D, the block kept", 1.0f, 1, 0, 0, 0, 0, 0, 0, 1, 0, "x", "", "E1(x)", 1, 0},
    {"on, one path, keep: the pre-emphasised copy in C", 1.0f, 1, 1, 0, 0, 0, 0, 0, 1, 0, "E1(x)", "x", "", 0, 1},
    {"on, one path, level 0.5, keep", 0.5f, 1, 1, 3, 0, 0, 0, 0, 1, 0, "E1(0.5 * x)", "0.5 * x", "", 0, 1},
    {"on, one path FM_Deemp, late", 1.0f, 1, 0, 5, 0, 0, 0, 0, 1, 1, "x", "", "E1(x)", 1, 0},
    {"on, one path FM_Deemp, late, override A", 1.0f, 1, 0, 5, 0, 0, 1, 0, 1, 1, "x", "", "E1(E1(x))", 1, 0},
    {"on, one path FM_Deemp, late, override B", 1.0f, 1, 0, 5, 0, 0, 0, 1, 1, 1, "x", "", "E1(E1(x))", 1, 0},
    {"on, one path FM_Deemp, late, keep, override A: D not read", 1.0f, 1, 1, 5, 0, 0, 1, 0, 1, 1, "E1(x)", "x",
     "", 0, 1},
    {"on, one path FM_Preemp: D and C pre-emphasised", 1.0f, 1, 0, 4, 0, 0, 0, 0, 1, 0, "E1(x)", "x", "x", 1, 1},
    {"on, one path FM_Preemp, keep", 1.0f, 1, 1, 4, 0, 0, 0, 0, 1, 0, "E1(x)", "x", "x", 1, 1},
};

// The blocks of one row run, for the numpy reading: per block x, d, the block buffer, C and D.
std::vector<float> stage34_rows(const Stage34Spy& spy) {
    std::vector<float> out;
    for (const auto& [block, s] : spy.seen)
        for (const std::vector<float>* v : {&s.before, &s.beforeD, &s.block, &s.C, &s.D})
            out.insert(out.end(), v->begin(), v->end());
    return out;
}

// Per row the worst error (dB against the expected signal, over its blocks) of the block buffer,
// C and D against the row's expressions; -400 for a buffer not checked. An emphasis filters the
// frame as the outputs weigh it (weightFile: the frame's output weight) and divides the weight
// back out, never by less than 0.01. Both sides are compared as the outputs weigh them: the
// division lifts the transforms' rounding in the frame's outermost samples by up to 100 (40 dB),
// and the outputs take it down again by the weight.
std::vector<double> stage34_errors(const std::vector<std::string>& files, int N, const std::string& weightFile) {
    std::ostringstream py;
    py << "import numpy as np\n"
          "N = " << N << "; fs = 48000.0\n"
          "f = np.fft.rfftfreq(N, 1 / fs)\n"
          "a = np.fromfile('" << weightFile << "', dtype=np.float32).astype(np.float64)\n"
          "H1 = 1 / np.sqrt(1 + (2 * np.pi * f * 50e-6) ** 2)\n"
          "H2 = 1 / np.sqrt(1 + (2 * np.pi * f * 75e-6) ** 2)\n"
          "def E(v, H): return np.fft.irfft(np.fft.rfft(a * v, axis=-1) * H, N, axis=-1) / np.maximum(a, 0.01)\n"
          "def E1(v): return E(v, H1)\n"
          "def E2(v): return E(v, H2)\n"
          "rows = [\n";
    for (size_t i = 0; i < files.size(); ++i) {
        const Stage34Row& r = kStage34Rows[i];
        py << "  ('" << files[i] << "', '" << r.block << "', '" << r.C << "', '" << r.D << "'),\n";
    }
    py << "]\n"
          "for path, *want in rows:\n"
          "    blocks = np.fromfile(path, dtype=np.float32).astype(np.float64).reshape(-1, 5, 2, N)\n"
          "    for j, w in enumerate(want):\n"
          "        worst = -400.0\n"
          "        for b in blocks:\n"
          "            if not w: break\n"
          "            y = eval(w, {'E1': E1, 'E2': E2, 'x': b[0], 'd': b[1]})\n"
          "            e = np.sum((a * (b[2 + j] - y)) ** 2) / max(np.sum((a * y) ** 2), 1e-30)\n"
          "            worst = max(worst, 10 * np.log10(max(e, 1e-40)))\n"
          "        print(worst)\n";
    return testsupport::python_numbers(py.str());
}

// Stage 34 over the de-emphasis switch, the path count, the selection, the keep-pre-emphasised
// switch, the path-1 mark and the emphasis overrides: the marks stage 35 reads, the contents of
// the block buffer, C and D against numpy with the test tables, and the transmitter history taps.
ORLAVEX_LABELS("threads");
TEST(TransmitterStage, LevelTapsAndNormalOutput) {
    FftUser fft;
    const BlockParams p = params_48k(10);
    testsupport::TempDir dir;
    std::vector<std::string> files;
    std::vector<float> weight;
    for (const Stage34Row& k : kStage34Rows) {
        SCOPED_TRACE(k.name);
        RealChain dc;
        OldSamples rings[2] = {OldSamples(nullptr, nullptr), OldSamples(nullptr, nullptr)};
        dc.chain->transmitterHistory[0] = &rings[0];
        dc.chain->transmitterHistory[1] = &rings[1];
        ChainBlockSwitches& b = dc.chain->blockSwitches;
        OutputPathBlockSwitches& o = b.outputPath;
        o.transmitterLevel = k.level;
        o.keepPreemphasized = k.keep;
        o.separate = k.separate;
        b.outputPrep.emphasisOverrideA = k.a;
        b.outputPrep.emphasisOverrideB = k.b;
        b.outputPrep.finalPreemphasis = k.mark;
        b.outputPrep.secondPathEmphasis = k.mark;
        if (k.limiterK > 0.0f) {
            o.hardLimit = 1;
            o.limiterComposite = 1;
            o.limiterDrive = 2.0f;
            o.levelFactor = k.limiterK;
        }
        Stage34Spy spy;
        std::vector<float> l = gaussian_noise(6 * 512, 3), r = gaussian_noise(6 * 512, 4), outL, outR;
        auto fw = chain_framework(dc.chain.get(), p, 0);
        fw->deemphasis_switch = k.deemph;
        fw->normal_selection = k.selection;
        spy.fw = fw.get();
        probe_calls(*fw, spy);
        fw->mainStageProbe = &Stage34Spy::OnStage;
        fw->mainStageProbeContext = &spy;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        ASSERT_GE(spy.seen.size(), 3u);
        ASSERT_EQ(spy.weight.size(), size_t(p.frame));
        weight = spy.weight;
        for (const auto& [block, s] : spy.seen) {
            SCOPED_TRACE("block " + std::to_string(block));
            ASSERT_EQ(s.block.size(), s.before.size());
            EXPECT_EQ(s.paths, k.paths);
            EXPECT_EQ(s.mark, k.mark);
            EXPECT_EQ(s.late, k.late);
            EXPECT_EQ(s.fromD, k.fromD);
            EXPECT_EQ(s.fromC, k.fromC);
            // Copies and the unchanged block are exact.
            if (std::string(k.block) == "x") {
                EXPECT_EQ(s.block, s.before);
            }
            if (std::string(k.C) == "x") {
                EXPECT_EQ(s.C, s.before);
            }
            if (std::string(k.D) == "x") {
                EXPECT_EQ(s.D, s.before);
            }
            if (std::string(k.D) == "d") {
                EXPECT_EQ(s.D, s.beforeD);
            }
        }
        // Both transmitter history rings take every block, the first one first.
        for (const auto& [block, s] : spy.seen) EXPECT_EQ(spy.taps[block], (std::vector<int>{0, 1})) << block;
        files.push_back(dir.file("row" + std::to_string(files.size()) + ".f32"));
        const std::vector<float> rows = stage34_rows(spy);
        FILE* f = std::fopen(files.back().c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(rows.data(), sizeof(float), rows.size(), f), rows.size());
        std::fclose(f);
    }
    const std::string weightFile = dir.file("weight.f32");
    testsupport::write_file(weightFile, std::string(reinterpret_cast<const char*>(weight.data()),
                                                    weight.size() * sizeof(float)));
    const std::vector<double> errors = stage34_errors(files, p.frame, weightFile);
    ASSERT_EQ(errors.size(), 3 * std::size(kStage34Rows)) << "numpy reading";
    const char* names[3] = {"block buffer", "C", "D"};
    for (size_t i = 0; i < std::size(kStage34Rows); ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_LT(errors[3 * i + size_t(j)], -100.0) << kStage34Rows[i].name << ", " << names[j];
}

}  // namespace

namespace {

// Holds every free buffer of the worker's pool from stage 29 to stage 34, as if the blocks before
// had used it up.
struct PoolExhauster {
    Framework* fw = nullptr;
    std::vector<float*> held[kMainWorkers];
    std::map<int64_t, std::vector<ChainCall>> calls;
    std::vector<int64_t> finished;
    static void Record(void* context, const ChainCall& call) {
        static_cast<PoolExhauster*>(context)->calls[call.block].push_back(call);
    }
    static void OnStage(void* context, int worker, int stage, int64_t block) {
        auto* e = static_cast<PoolExhauster*>(context);
        ScratchPool* pool = e->fw->MainWorkerAt(worker).pool;
        if (stage == 29) {
            while (float* b = claim_ss(pool)) e->held[worker].push_back(b);
        } else if (stage == 34) {
            for (float* b : e->held[worker]) release_ss(pool, b);
            e->held[worker].clear();
        } else if (stage == 35) {
            e->finished.push_back(block);
        }
    }
};

// Without a scratch buffer both clipper passes are left out and reported; the rest of the path
// (the sum and difference and back, the limiters) runs and every block is finished.
ORLAVEX_LABELS("threads");
TEST(OutputPaths, FailedScratchClaimSkipsTheClipperPassOnly) {
    FftUser fft;
    RealChain dc;
    PathRow k{"", 3, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 100, 75, 99, ""};
    apply_path_row(*dc.chain, *dc.settings, k);
    PoolExhauster ex;
    const BlockParams p = params_48k(10);
    std::vector<float> l = gaussian_noise(6 * 512, 1), r = gaussian_noise(6 * 512, 2), outL, outR;
    const int errorsBefore = error_count();
    auto fw = chain_framework(dc.chain.get(), p, 0);
    ex.fw = fw.get();
    probe_calls(*fw, ex);
    fw->mainStageProbe = &PoolExhauster::OnStage;
    fw->mainStageProbeContext = &ex;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
    EXPECT_GT(error_count(), errorsBefore) << "the failed claims are reported";
    ASSERT_GE(ex.calls.size(), 3u);
    for (const auto& [block, calls] : ex.calls) {
        std::vector<int> skipped;
        for (const ChainCall& c : calls)
            if (c.kind == ChainCallKind::PathClipSkipped) skipped.push_back(c.flag);
        EXPECT_EQ(skipped, (std::vector<int>{0, 1})) << "block " << block;
        EXPECT_EQ(path_tokens(calls), "Gain MS0 MS1 Limiter3") << "block " << block;
    }
    EXPECT_EQ(ex.finished.size(), ex.calls.size());
}

}  // namespace

namespace {

// The output delay carries its line from block to block: with it on (FM), every block waits at
// stage 30 and runs the delay there, in block order, also with three workers.
ORLAVEX_LABELS("threads");
TEST(OutputPaths, OutputDelayRunsUnderStage30InBlockOrder) {
    FftUser fft;
    RealChain dc;
    PathRow k{"", 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 75, 99, ""};
    apply_path_row(*dc.chain, *dc.settings, k);
    dc.chain->blockSwitches.outputPath.outputDelay = 1;
    for (int workers : {0, 3}) {
        PathSpy spy;
        spy.checkPointers = workers == 0;
        with_watchdog([&] { run_paths(dc, spy, params_48k(10), workers, 16, k); });
        ASSERT_GE(spy.calls.size(), 10u);
        for (const auto& [block, stages] : spy.stages)
            EXPECT_NE(std::find(stages.begin(), stages.end(), 30), stages.end()) << workers << ", block " << block;
        for (const auto& [block, calls] : spy.calls) {
            int delays = 0;
            for (const ChainCall& c : calls)
                if (c.kind == ChainCallKind::OutputDelay) {
                    ++delays;
                    EXPECT_EQ(c.stage, 30) << workers << ", block " << block;
                }
            EXPECT_EQ(delays, 1) << workers << ", block " << block;
        }
    }
}

}  // namespace
