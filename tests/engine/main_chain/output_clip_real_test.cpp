// The output path's clippers in the real main chain at 48 kHz: with the clipper section on, a
// hot programme leaves the transmitter output at its ceilings (each sign its own, sample and true
// peak); with composite clipping on (FM stereo with pilot), the multiplex that the output pair
// makes stays within its bound and the pilot's guard band quiet, on one and three workers, also
// with the pair's intermodulation protection (the two-channel frame step), and with the
// switches the engine's block start makes from the settings; and a
// run with the clippers' channel 1 on the job threads equals the inline run; with the hard
// limiter on the multiplex a burst's composite stays within the limiter's multiplex ceiling; the
// RF-mask limiter lowers the transmitter output's mask excess; composite clipping on three
// workers gives what it gives on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_settings.h"
#include "dsp/clipper/stereo_clipper.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/analysis/rf.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"
#include "support/clip_process_rig.h"
#include "support/float_rows.h"
#include "support/fm_mask_excess.h"
#include "support/multiplex_reading.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

struct Pair {
    std::vector<float> l, r;
    bool composite_done = false;  // the transmitter path's last clipper call ran the composite path
    int frame_steps = 0;          // calls seen inside the clippers' two-channel frame steps
};

// Counts the calls of a two-channel engine's frame step (from several workers).
struct FrameStepCount final : Clip2Ch::FrameObserver {
    std::atomic<int> calls{0};
    void Called(int32_t, int32_t, float, float) override { calls.fetch_add(1, std::memory_order_relaxed); }
};

// An RDS encoder for the multiplex's oscillator (the pilot and the 38 kHz carrier follow it).
struct Encoder {
    RdsEngine engine;
    Encoder() {
        EXPECT_TRUE(create_rds_encoder(&engine, RdsClock{}, "", false));
        plan_rds_sample_rates(&engine, 0, 0, 4.0f * kRate);
    }
    ~Encoder() { destroy_rds_encoder(&engine); }
};

// The output paths' composite switches as the engine's block start made them.
struct EngineSwitches {
    uint8_t separate = 0, multiplex = 0, clipMode = 0;
};

struct ChainSetup {
    bool composite = false;  // FM stereo with composite clipping on a separate transmitter path
    // FM stereo with the composite switches the engine made (instead of `composite`'s).
    const EngineSwitches* engine = nullptr;
    bool tirvane = false;    // FM stereo with the RF-mask limiter after the plain clipper
    bool protection = false;  // the clippers' intermodulation protection (the pair's frame step)
    uint8_t jobThreads = 0;
    int workers = 2;
    float up = 1.0f, down = 1.0f;  // the chain's positive and negative ceilings
    bool loudness = true;          // the clipper section
    bool hardLimit = false;        // the hard limiters
    bool fm = false;               // FM stereo, whatever the clipping
    bool limiterComposite = false;  // the path limiter works on the multiplex
    float limiterDrive = 1.0f;     // its pre-gain with the composite switch (k = 1)
    float pilot = 9.0f;            // the pilot's level
};

// The pair through the real chain, by default with the clipper section on (loudness) and no hard
// limiter.
Pair run_chain(const Pair& in, const ChainSetup& k) {
    // The chain's two-channel engine gets its RF analyser from the engine's maker.
    set_clip2ch_rf_maker(k.tirvane ? &make_clip2ch_rf : nullptr);
    RealChain dc;
    set_clip2ch_rf_maker(nullptr);
    const bool fm = k.fm || k.composite || k.tirvane || k.engine;
    ChainBlockSwitches& b = dc.chain->blockSwitches;
    b.loudness = k.loudness ? 1 : 0;
    b.jobThreads = k.jobThreads;
    OutputPathBlockSwitches& o = b.outputPath;
    o.levelFactor = 1.0f;
    o.positiveCeiling = k.up;
    o.negativeCeiling = k.down;
    o.hardLimit = k.hardLimit ? 1 : 0;
    o.limiterComposite = k.limiterComposite ? 1 : 0;
    o.limiterDrive = k.limiterDrive;
    BlockParams p = params_48k(11);
    std::unique_ptr<Encoder> enc;
    std::unique_ptr<Mpx> mpx;
    int words[4] = {};
    if (k.composite) {
        o.clipMode = 1;
        o.separate = 1;
    }
    if (k.tirvane) o.tirvane = 1;
    if (fm) {
        o.multiplexClip = 1;
        p.oversample_factor = 4;
        p.oversampled_rate = 4.0f * kRate;
        enc.reset(new Encoder());
        mpx.reset(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
    }
    if (k.engine) {
        o.clipMode = k.engine->clipMode;
        o.separate = k.engine->separate;
        o.multiplexClip = k.engine->multiplex;
    }
    // The workers' blocks are made here (the run would make them at each worker's first block)
    // so that their clippers read this settings record.
    ClipSettings clipSettings;
    clipSettings.bass_clip_enabled = k.protection ? 1 : 0;
    FrameStepCount steps;
    for (int w = 0; w < k.workers; ++w) {
        dc.chain->CreateOutputBlocks(w);
        dc.chain->workerCreated[w] = true;
        if (Clip* c = dc.chain->workerSets[w].clip) {
            c->settings = &clipSettings;
            if (c->stereo_engine) c->stereo_engine->frame_observer = &steps;
        }
    }
    auto fw = chain_framework(dc.chain.get(), p, k.workers);
    if (fm) {
        fw->fm_switch = 1;
        fw->mpx = mpx.get();
        fw->rdsSettings = enc->engine.settings;
        CompositeState& cs = fw->Composite();
        cs.composite_on = 1;
        cs.stereo_on = 1;
        cs.pilot_level = k.pilot;
        cs.multiplex = 1;
    }
    Pair out;
    feed_stereo(*fw, in.l, in.r, out.l, out.r);
    fw->Stop();
    for (int w = 0; w < k.workers; ++w)
        if (Clip* c = dc.chain->workerSets[w].clip) out.composite_done = out.composite_done || c->composite_done;
    out.frame_steps = steps.calls.load();
    return out;
}

Pair sines(double fl, double fr, double db, int n) {
    Pair p{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n)), false};
    const double a = 32768.0 * std::pow(10.0, db / 20.0);
    for (int t = 0; t < n; ++t) {
        p.l[size_t(t)] = float(a * std::sin(2.0 * kPi * fl * t / kRate));
        p.r[size_t(t)] = float(a * std::sin(2.0 * kPi * fr * t / kRate + 0.5));
    }
    return p;
}

// Pink noise at the clipper block's test level (left) and the same noise reversed in time (right).
Pair pink_noise(double db, int n) {
    Pair p{cliptest::pink(db, size_t(n)), {}, false};
    p.r.assign(p.l.rbegin(), p.l.rend());
    return p;
}

// The clipper block's 5 ms bursts of 2 kHz every 50 ms, on the side only (left = -right).
Pair side_bursts(double db, int n) {
    Pair p{cliptest::bursts(db, kRate, size_t(n)), {}, false};
    p.r = p.l;
    for (float& v : p.r) v = -v;
    return p;
}

// The largest and smallest sample of both channels from sample `from` on, and the true peak of
// either (numpy: eight-times zero-padded spectrum).
struct Peaks {
    double high = 0.0, low = 0.0, truePeak = 0.0;
};

Peaks peaks(const Pair& x, size_t from) {
    Peaks k;
    for (const std::vector<float>* c : {&x.l, &x.r})
        for (size_t i = from; i < c->size(); ++i) {
            k.high = std::max(k.high, double((*c)[i]));
            k.low = std::min(k.low, double((*c)[i]));
        }
    testsupport::TempDir dir;
    const std::string file = dir.file("pair.f32");
    if (!testsupport::write_float_rows(file, {&x.l, &x.r}, from, std::min(x.l.size(), x.r.size()))) return k;
    const std::vector<double> v = testsupport::python_numbers(
        "import numpy as np\n"
        "x = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64).reshape(2, -1)\n"
        "n = x.shape[1]\n"
        "def up(v):\n"
        "    X = np.fft.rfft(v)\n"
        "    Y = np.zeros(8 * n // 2 + 1, dtype=complex); Y[:len(X)] = X\n"
        "    return np.fft.irfft(Y, 8 * n) * 8\n"
        "e = 8 * 1024\n"
        "print(max(np.max(np.abs(up(c)[e:-e])) for c in x))\n");
    if (v.size() == 1) k.truePeak = v[0];
    return k;
}

double db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// ---- The clipper section without composite clipping ------------------------------------------

struct CeilingRow {
    const char* name;
    float up, down;
    int workers;
};

ORLAVEX_LABELS("threads_elsewhere");
TEST(OutputClipReal, HotProgrammeLeavesTheTransmitterAtItsCeilings) {
    FftUser fft;
    const CeilingRow rows[] = {
        {"equal ceilings, 2 workers", 1.0f, 1.0f, 2},
        {"lower negative ceiling, 1 worker", 1.0f, 0.8f, 1},
        {"lower positive ceiling, 3 workers", 0.85f, 1.0f, 3},
    };
    const int n = 2 * kRate;
    const Pair in = sines(1000.0, 1000.0, 12.0, n);
    for (const CeilingRow& row : rows) {
        SCOPED_TRACE(row.name);
        ChainSetup k;
        k.up = row.up;
        k.down = row.down;
        k.workers = row.workers;
        const Pair out = run_chain(in, k);
        EXPECT_FALSE(out.composite_done);
        const Peaks p = peaks(out, kRate / 2);
        const double up = 32768.0 * row.up, down = 32768.0 * row.down;
        // Each sign within 0.2 dB above its own ceiling (sample peak); the lower ceiling is reached
        // (within 1 dB), the other sign then stays near it.
        EXPECT_LE(db(p.high / up), 0.2) << p.high;
        EXPECT_LE(db(-p.low / down), 0.2) << p.low;
        EXPECT_GE(db(std::max(p.high / up, -p.low / down)), -1.0) << p.high << " " << p.low;
        std::printf("%s: +%.1f -%.1f true %.1f\n", row.name, p.high, -p.low, p.truePeak);
        ASSERT_GT(p.truePeak, 0.0) << "numpy reading";
        EXPECT_LE(db(p.truePeak / std::max(up, down)), 0.5) << p.truePeak;
    }
}

// ---- Composite clipping ------------------------------------------------------------------------

struct CompositeRow {
    const char* name;
    Pair (*make)(int n);
    int workers;
    bool protection;
    double peakBound;     // the multiplex's peak over 100 %
    bool channelBound;    // each channel within the clip level plus 0.5 dB
};

// Bounds fixed on the first working build in the chain. Tones and bursts stay at 100 % (largest
// reading 0.993). The reading's 38 kHz carrier starts at its first sample, not at the phase of
// the multiplex block's oscillator, which the clipper clips against: tones and bursts hardly
// depend on that phase, dense pink noise 12 dB over does (1.457 read here; the clipper block's
// own test, whose model runs at the reading's phase, holds it at 1.025); its channels then
// reach +3.3 dB.
constexpr double kToneTolerance = 0.02, kDenseTolerance = 0.5;
// Split frames against whole frames, as the clipper block's own bound (-70.6 dB on the first
// build whose halves took the faded window).
constexpr double kSplitDifferenceDb = -40.0;

Pair tones12(int n) { return sines(1000.0, 700.0, 12.0, n); }
Pair over6(int n) { return sines(400.0, 3100.0, 6.0, n); }
Pair bursts12(int n) { return side_bursts(12.0, n); }
Pair pink12(int n) { return pink_noise(12.0, n); }

const CompositeRow kCompositeRows[] = {
    {"sines +12 dB, 1 worker", tones12, 1, false, kToneTolerance, true},
    {"sines +12 dB, 3 workers", tones12, 3, false, kToneTolerance, true},
    {"sines 6 dB over, 1 worker", over6, 1, false, kToneTolerance, true},
    {"sines 6 dB over, 3 workers", over6, 3, false, kToneTolerance, true},
    {"sines 6 dB over, intermodulation protection, 1 worker", over6, 1, true, kToneTolerance, true},
    {"sines 6 dB over, intermodulation protection, 3 workers", over6, 3, true, kToneTolerance, true},
    {"side bursts +12 dB, 2 workers", bursts12, 2, false, kToneTolerance, true},
    {"pink noise +12 dB, 2 workers", pink12, 2, false, kDenseTolerance, false},
};

class CompositeClipping : public ::testing::TestWithParam<CompositeRow> {};

ORLAVEX_LABELS("threads");
TEST_P(CompositeClipping, HoldsTheMultiplexOfTheOutputPair) {
    FftUser fft;
    const CompositeRow& row = GetParam();
    if (testsupport::kUnderThreadChecks)
        for (const CompositeRow& earlier : kCompositeRows) {
            if (std::strcmp(earlier.name, row.name) == 0) break;
            if (earlier.workers == row.workers && earlier.protection == row.protection)
                GTEST_SKIP() << "the thread checker runs the first row of each worker count and protection";
        }
    const int n = 2 * kRate;
    ChainSetup k;
    k.composite = true;
    k.workers = row.workers;
    k.protection = row.protection;
    const Pair out = run_chain(row.make(n), k);
    const multiplex::Reading m = multiplex::read(out.l, out.r, kRate / 2, size_t(n - 4096), kRate);
    const Peaks p = peaks(out, kRate / 2);
    std::printf("%s: multiplex %.4f, guard %.1f dBFS, channels +%.1f -%.1f\n", row.name, m.peak, m.guard_db, p.high,
                -p.low);
    EXPECT_TRUE(out.composite_done);
    EXPECT_EQ(out.frame_steps > 0, row.protection) << out.frame_steps;
    ASSERT_GT(m.peak, 0.3) << "numpy reading, or a silent output";
    EXPECT_LE(m.peak, 1.0 + row.peakBound);
    EXPECT_LT(m.guard_db, -60.0);
    if (row.channelBound) {
        EXPECT_LE(db(std::max(p.high, -p.low) / 32768.0), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Programmes, CompositeClipping, ::testing::ValuesIn(kCompositeRows),
                         [](const ::testing::TestParamInfo<CompositeRow>& i) { return test_name(i.param.name); });

// The composite switches an engine's block start makes from FM stereo settings with loudness
// and the 192 kHz composite, the composite clipper switch and the separate FM processing switch
// (which the settings model's output routing writes).
EngineSwitches engine_composite_switches(bool compositeClipper, bool separate) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    EngineSwitches k;
    if (!e->chainB || !e->settings || !e->frameworkB) return k;
    e->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
    AudioSubchainSettings& s = *e->settings;
    s.fm.enabled = s.fm.stereoEncoder = 1;
    s.fm.compositeClipperOn = compositeClipper;
    e->engineSettings.loudnessOn = 1;
    e->engineSettings.alwaysEncodeForHighSampleRate = 1;
    e->separateFmProcessing = separate;
    float f[2] = {0.0f, 0.0f};
    e->StepSampleLeft(&f[0], true, 48000.0f, 0.0f);
    e->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
    const OutputPathBlockSwitches& o = e->chainB->blockSwitches.outputPath;
    k.separate = o.separate.load();
    k.multiplex = o.multiplexClip.load();
    k.clipMode = o.clipMode.load();
    return k;
}

// With the settings that ask for it, the engine's switches run the composite path in the real
// chain and the multiplex holds its bound; without the composite clipper switch or without
// separate processing the plain clipper runs.
ORLAVEX_LABELS("threads_elsewhere");
TEST(OutputClipReal, EngineSwitchesFromTheSettingsRunTheCompositePath) {
    FftUser fft;
    const int n = 2 * kRate;
    const Pair in = tones12(n);
    struct Row {
        const char* name;
        bool compositeClipper, separate, composite;
    };
    const Row rows[] = {
        {"composite clipping, separate processing", true, true, true},
        {"composite clipper switch off", false, true, false},
        {"no separate processing", true, false, false},
    };
    for (const Row& r : rows) {
        const EngineSwitches sw = engine_composite_switches(r.compositeClipper, r.separate);
        EXPECT_EQ(sw.separate, r.separate) << r.name;
        EXPECT_EQ(sw.multiplex, r.compositeClipper) << r.name;
        ChainSetup k;
        k.engine = &sw;
        const Pair out = run_chain(in, k);
        EXPECT_EQ(out.composite_done, r.composite) << r.name;
        if (!r.composite) continue;
        const multiplex::Reading m = multiplex::read(out.l, out.r, kRate / 2, size_t(n - 4096), kRate);
        std::printf("%s: multiplex %.4f, guard %.1f dBFS\n", r.name, m.peak, m.guard_db);
        ASSERT_GT(m.peak, 0.3) << "numpy reading, or a silent output";
        EXPECT_LE(m.peak, 1.0 + kToneTolerance);
        EXPECT_LT(m.guard_db, -60.0);
    }
}

// ---- Job threads ---------------------------------------------------------------------------

// The plain clipper's channel 1 on the job threads gives the inline output bit for bit. With
// composite clipping the job thread splits the two-channel engine's steps into frame halves,
// which join at their seams: that output stays close to the whole frames' and holds the bound.
ORLAVEX_LABELS("threads");
TEST(OutputClipReal, JobThreadRunsAgreeWithInlineRuns) {
    FftUser fft;
    const int n = 3 * kRate;
    const Pair in = pink_noise(6.0, n);
    for (bool composite : {false, true}) {
        SCOPED_TRACE(composite ? "composite" : "plain");
        ChainSetup k;
        k.composite = composite;
        const Pair whole = run_chain(in, k);
        k.jobThreads = 1;
        const Pair threaded = run_chain(in, k);
        EXPECT_GT(peaks(whole, kRate / 2).high, 16384.0);  // the programme came through
        if (!composite) {
            EXPECT_EQ(whole.l, threaded.l);
            EXPECT_EQ(whole.r, threaded.r);
            continue;
        }
        double d = 0.0, s = 0.0;
        for (size_t i = kRate / 2; i < size_t(n); ++i) {
            d += std::pow(double(whole.l[i]) - threaded.l[i], 2.0) + std::pow(double(whole.r[i]) - threaded.r[i], 2.0);
            s += double(whole.l[i]) * whole.l[i] + double(whole.r[i]) * whole.r[i];
        }
        const double diff_db = 10.0 * std::log10(std::max(d / s, 1e-30));
        const multiplex::Reading m = multiplex::read(threaded.l, threaded.r, kRate / 2, size_t(n - 4096), kRate);
        std::printf("split against whole %.1f dB, split multiplex %.4f\n", diff_db, m.peak);
        EXPECT_LT(diff_db, kSplitDifferenceDb);
        EXPECT_LE(m.peak, 1.0 + kDenseTolerance);
    }
}

// ---- The hard limiter on the multiplex ----------------------------------------------------------

// Left: a 997 Hz tone at a quarter of full scale with a burst 6 dB over full scale from 0.5 s to
// 1 s; right: a quiet 613 Hz tone throughout.
Pair left_burst(int n) {
    Pair p{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n)), false};
    for (int t = 0; t < n; ++t) {
        const double env = t > kRate / 2 && t < kRate ? 2.0 : 0.25;
        p.l[size_t(t)] = float(env * 32768.0 * std::sin(2.0 * kPi * 997.0 * t / kRate));
        p.r[size_t(t)] = float(0.1 * 32768.0 * std::sin(2.0 * kPi * 613.0 * t / kRate + 0.5));
    }
    return p;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double s = 0.0;
    for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(std::max<size_t>(to - from, 1)));
}

// The real chain at 48 kHz with FM stereo (pilot off, so that the pair's multiplex is the one the
// limiter holds) and the clipper section off: with the hard limiter on the multiplex the burst's
// composite stays within the limiter's multiplex ceiling, which lies below the 0.75 that limiter 3
// holds each channel to; one curve for both channels lowers the quiet right channel with the
// burst. The path limiter on the channels holds the composite too but leaves the right channel
// alone; without the hard limiter the burst passes.
ORLAVEX_LABELS("threads_elsewhere");
TEST(OutputClipReal, HardLimiterHoldsTheCompositeWithinItsMultiplexCeiling) {
    FftUser fft;
    const int n = 3 * kRate / 2;
    const Pair in = left_burst(n);
    // The limiter's multiplex ceiling: the chain's ceiling times the frame factor of its order (11).
    constexpr float kCeiling = 0.6f;
    const double ceiling = kCeiling * std::exp(-0.00070024206 * std::sqrt(2.0));
    struct Row {
        const char* name;
        bool hard, composite;
        float drive;
    };
    const Row rows[] = {
        {"limiter on the multiplex", true, true, 1.0f},
        {"limiter on the multiplex, driven 6 dB harder", true, true, 2.0f},
        {"limiter on the channels", true, false, 1.0f},
        {"hard limiter off", false, false, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChainSetup k;
        k.fm = true;
        k.loudness = false;
        k.hardLimit = row.hard;
        k.limiterComposite = row.composite;
        k.limiterDrive = row.drive;
        k.up = k.down = kCeiling;
        k.pilot = 0.0f;
        const Pair out = run_chain(in, k);
        const multiplex::Reading m = multiplex::read(out.l, out.r, kRate / 4, size_t(n - 4096), kRate);
        // The right channel in the burst against before it (both away from the edges).
        const double right = rms(out.r, 6 * kRate / 10, 9 * kRate / 10) / rms(out.r, kRate / 5, 9 * kRate / 20);
        std::printf("%s: multiplex %.4f (ceiling %.4f), right channel in the burst %.1f dB\n", row.name, m.peak,
                    ceiling, db(right));
        ASSERT_GT(m.peak, 0.1) << "numpy reading, or a silent output";
        if (!row.hard) {
            EXPECT_GT(m.peak, 1.5);  // the burst itself, about twice full scale
            continue;
        }
        EXPECT_LE(db(m.peak / ceiling), 0.1);
        if (row.composite) {
            EXPECT_LT(db(right), -6.0);
        } else {
            EXPECT_GT(db(right), -0.5);
        }
    }
}

// ---- The RF-mask limiter ----------------------------------------------------------------------

// Over-modulation: a strong 15 kHz tone, nearly opposite on the two channels, over loud noise.
Pair over_modulation(int n) {
    Pair p{std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n)), false};
    std::mt19937 gen(5);
    std::normal_distribution<float> d(0.0f, 20000.0f);
    for (int t = 0; t < n; ++t) {
        const double x = 2.0 * kPi * 15000.0 * t / kRate;
        p.l[size_t(t)] = float(40000.0 * std::sin(x)) + d(gen);
        p.r[size_t(t)] = float(40000.0 * std::sin(x + 2.5)) + d(gen);
    }
    return p;
}

// The largest mask excess over stretches of 2,048 samples of the output (their middle halves)
// from sample `from` on, one stretch every `step` samples.
double largest_excess(const Pair& x, size_t from, size_t step, int stretches) {
    constexpr int kN = 2048;
    std::ostringstream py;
    py.precision(9);
    py << fmmask::excess_program(kN, kRate) << "m=0\n";
    for (int k = 0; k < stretches; ++k) {
        const size_t at = from + size_t(k) * step;
        for (const std::vector<float>* c : {&x.l, &x.r}) {
            py << (c == &x.l ? "l" : "r") << "=np.array([";
            for (int j = 0; j < kN; ++j) py << (*c)[at + size_t(j)] << ",";
            py << "])\n";
        }
        py << "m=max(m,excess(l,r).max())\n";
    }
    py << "print(m)\n";
    const std::vector<double> v = testsupport::python_numbers(py.str());
    return v.size() == 1 ? v[0] : -1.0;
}

ORLAVEX_LABELS("threads_elsewhere");
TEST(OutputClipReal, RfMaskLimiterLowersTheTransmitterOutputsMaskExcess) {
    FftUser fft;
    const int n = 2 * kRate;
    const Pair in = over_modulation(n);
    double excess[2];
    for (int on = 0; on < 2; ++on) {
        ChainSetup k;
        k.tirvane = on != 0;
        const Pair out = run_chain(in, k);
        excess[on] = largest_excess(out, size_t(kRate / 2), 7000, 8);
        ASSERT_GT(excess[on], 0.0) << "numpy reading";
    }
    std::printf("largest mask excess: %.3f without the RF-mask limiter, %.3f with it\n", excess[0], excess[1]);
    EXPECT_GT(excess[0], 1.0);  // the clipped programme alone is outside the mask
    EXPECT_LT(excess[1], 0.5 * excess[0]);
}

// Composite clipping on the workers' own clippers (each with its two-channel engine): what a
// frame of it works on comes from that frame alone, so three workers give what one gives, sample
// for sample, two hops later (the further workers' blocks in flight), from the block after each
// worker's first on (that one starts from its clipper's reset state).
struct CompositeWorkersRow {
    const char* name;
    Pair (*make)(int n);
    bool protection;
};

const CompositeWorkersRow kCompositeWorkersRows[] = {
    {"sines 6 dB over", over6, false},
    {"sines 6 dB over, intermodulation protection", over6, true},
    {"pink noise +12 dB", pink12, false},
};

ORLAVEX_LABELS("threads");
TEST(CompositeClippingWorkers, ThreeWorkersGiveWhatOneGives) {
    FftUser fft;
    constexpr size_t kHop = 1024, kWorkersStarted = 2 * kHop - 1 + 3 * kHop;
    const int n = 2 * kRate;
    for (const CompositeWorkersRow& row : kCompositeWorkersRows) {
        if (testsupport::kUnderThreadChecks && &row != &kCompositeWorkersRows[0]) continue;  // the same threads
        SCOPED_TRACE(row.name);
        const Pair in = row.make(n);
        ChainSetup k;
        k.composite = true;
        k.protection = row.protection;
        k.workers = 1;
        const Pair one = run_chain(in, k);
        k.workers = 3;
        const Pair three = run_chain(in, k);
        EXPECT_TRUE(one.composite_done && three.composite_done) << "the composite path ran";
        EXPECT_EQ(three.frame_steps > 0, row.protection) << three.frame_steps;
        long at = -1;
        for (size_t t = kWorkersStarted; at < 0 && t + 2 * kHop < one.l.size(); ++t)
            if (one.l[t] != three.l[t + 2 * kHop] || one.r[t] != three.r[t + 2 * kHop]) at = long(t);
        EXPECT_EQ(at, -1) << "one and three workers differ from sample " << at;
    }
}

}  // namespace
