// The closing stages in the real chain over a long run: 1,000 blocks on three workers with every
// block of stages 26 to 29 switched on keep the scratch pool balanced at the end of every block;
// and the final pre-emphasis (a test table of +6 dB from 5 kHz on each worker's block) shows at
// the framework's output, measured with numpy; the bass exciter on three workers gives what it
// gives on one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/common/scratch.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_output_prep.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

namespace {

struct Watch {
    Framework* fw = nullptr;
    bool table = false;  // the final pre-emphasis test table
    std::mutex lock;
    int blocks = 0, unbalanced = 0, sideKept = 0;
    std::map<ChainCallKind, int> calls;
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Watch*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        ++s->calls[call.kind];
    }
    static void OnStage(void* context, int worker, int stage, int64_t) {
        auto* s = static_cast<Watch*>(context);
        MainWorker& wk = s->fw->MainWorkerAt(worker);
        if (stage == 14) wk.plan.bassSidePath = true;
        if (stage == 29) {
            std::lock_guard<std::mutex> g(s->lock);
            if (wk.bass_side) ++s->sideKept;
        }
        if (stage == 28 && s->table) {
            // +6 dB (a factor of 2) from 5 kHz up, unity below, for this block's geometry.
            Emphasis<false, false>* e = s->fw->chain.load()->workerSets[worker].finalEmphasis[0];
            const ChainContext& m = wk.contexts[0];
            const int N = 1 << m.fftOrder;
            e->bin_count = N / 2 + 1;
            e->complex_response = 0;
            for (int k = 0; k <= N / 2; ++k) e->gains[k] = float(k) * m.sampleRate / float(N) >= 5000.0f ? 2.0f : 1.0f;
        }
        if (stage == 35 && wk.pool) {
            int held = 0;
            for (uint8_t u : wk.pool->in_use) held += u ? 1 : 0;
            std::lock_guard<std::mutex> g(s->lock);
            ++s->blocks;
            if (held) ++s->unbalanced;
        }
    }
};

// Leaves a threshold factor in the wideband compressor at stage 28 of every block.
struct StaleScale {
    Compressor* compressor;
    float scale;
    static void OnStage(void* context, int, int stage, int64_t) {
        auto* s = static_cast<StaleScale*>(context);
        if (stage == 28) s->compressor->thresholdScale = s->scale;
    }
};

void run(RealChain& dc, Watch& watch, const BlockParams& p, int workers, int blocks, std::vector<float>& l,
         std::vector<float>& r, std::vector<float>& outL, std::vector<float>& outR) {
    const int hop = p.ring_block - p.ring_overlap;
    const int n = blocks * hop;
    l = gaussian_noise(n, 11);
    r = gaussian_noise(n, 12);
    auto fw = chain_framework(dc.chain.get(), p, workers);
    watch.fw = fw.get();
    fw->mainStageProbe = &Watch::OnStage;
    fw->mainStageProbeContext = &watch;
    probe_calls(*fw, watch);
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}

ORLAVEX_LABELS("threads");
TEST(ClosingStagesReal, ThousandBlocksOnThreeWorkersKeepThePoolBalanced) {
    FftUser fft;
    RealChain dc;
    ProcessingChain& c = *dc.chain;
    AudioSubchainSettings& s = *dc.settings;
    BassClipperSettings bassClipper;  // the chain builds these two blocks without records
    s.singleChoice.placement[SingleChoiceFlags::kBassClipperLocation] = 1;
    c.blocks.bassClipper->settings = &bassClipper;
    FinalClipperSettings finalClipper;
    finalClipper.enabled = 1;
    c.blocks.finalClipper->settings = &finalClipper;
    ChainBlockSwitches& b = c.blockSwitches;
    OutputPrepBlockSwitches& o = b.outputPrep;
    s.bassExciter.on = s.extra.exciter_swap_channels = 1;
    b.lowpassFilter = 1;
    s.filters.lowpassFrequency = 15000.0f;
    s.filters.lowpassDiff = s.filters.highpassDiff = 0;
    s.extra.equalizer_before_mb = 4;
    o.bandpassA = o.bandpassB = o.bassClipper = o.wideband = o.compressor = o.compressor2 = 1;
    s.equalizer.on = 1;
    o.bs412 = o.protection = 1;
    o.finalPreemphasis = o.emphasisCustom = 1;
    b.loudness = 1;
    *c.blocks.agcDeesser->settings = 5000.0f;
    b.phaseRotator = 1;
    Watch watch;
    std::vector<float> l, r, outL, outR;
    const int errorsBefore = error_count();
    // A thousand blocks; under the thread checker 250 show the workers' hand-offs as well.
    const int blocks = testsupport::kUnderThreadChecks ? 250 : 1000;
    const int nearlyAll = blocks - 10;
    run(dc, watch, params_48k(10), 3, blocks, l, r, outL, outR);
    EXPECT_EQ(error_count(), errorsBefore);
    EXPECT_GE(watch.blocks, nearlyAll);
    EXPECT_EQ(watch.unbalanced, 0);
    EXPECT_EQ(watch.sideKept, 0);
    // Every block of the closing stages ran in (nearly) every block.
    for (ChainCallKind k : {ChainCallKind::BassExciter, ChainCallKind::ExciterSwap, ChainCallKind::ExciterSide,
                            ChainCallKind::Bandpass, ChainCallKind::BassClipper, ChainCallKind::Singleband,
                            ChainCallKind::WidebandCompressor, ChainCallKind::WidebandCompressor2,
                            ChainCallKind::Equalizer, ChainCallKind::Bs412, ChainCallKind::Protection,
                            ChainCallKind::CleanupClip, ChainCallKind::LateRotation, ChainCallKind::FinalEmphasis,
                            ChainCallKind::Deesser, ChainCallKind::FinalClipper, ChainCallKind::PowerStep})
        EXPECT_GE(watch.calls[k], nearlyAll) << int(k);
}

void write_floats(const std::string& path, const std::vector<float>& v, size_t from) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(v.data() + from, sizeof(float), v.size() - from, f), v.size() - from);
    std::fclose(f);
}

ORLAVEX_LABELS("threads_elsewhere");
TEST(ClosingStagesReal, FinalPreemphasisShowsAtTheOutput) {
    FftUser fft;
    RealChain dc;
    OutputPrepBlockSwitches& o = dc.chain->blockSwitches.outputPrep;
    o.finalPreemphasis = 1;
    Watch watch;
    watch.table = true;
    std::vector<float> l, r, outL, outR;
    run(dc, watch, params_48k(11), 3, 300, l, r, outL, outR);
    // Welch spectra of input and output (after the start-up); the gain of the band above 6 kHz
    // against the band below 4 kHz, per channel.
    testsupport::TempDir dir;
    const size_t skip = 16384;
    write_floats(dir.file("l.f32"), l, 0);
    write_floats(dir.file("ol.f32"), outL, 0);
    write_floats(dir.file("r.f32"), r, 0);
    write_floats(dir.file("or.f32"), outR, 0);
    const std::string py =
        "import numpy as np\nfrom scipy.signal import welch\n"
        "d='" + dir.path() + "'\nskip=" + std::to_string(skip) + "\n"
        "for a,b in (('l','ol'),('r','or')):\n"
        "    x=np.fromfile(d+'/'+a+'.f32',dtype=np.float32).astype(np.float64)\n"
        "    y=np.fromfile(d+'/'+b+'.f32',dtype=np.float32).astype(np.float64)\n"
        "    f,px=welch(x[skip:],fs=48000,nperseg=4096)\n"
        "    f,py=welch(y[skip:],fs=48000,nperseg=4096)\n"
        "    lo=(f>500)&(f<4000); hi=(f>6000)&(f<20000)\n"
        "    g=10*np.log10(py/px)\n"
        "    print(np.mean(g[hi])-np.mean(g[lo]))\n"
        "    print(np.mean(g[lo]))\n";
    const std::vector<double> got = testsupport::python_numbers(py);
    ASSERT_EQ(got.size(), 4u);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_NEAR(got[size_t(2 * ch)], 6.0206, 0.2) << "channel " << ch << ": highs against lows";
        EXPECT_NEAR(got[size_t(2 * ch + 1)], 0.0, 0.2) << "channel " << ch << ": the lows pass at unity";
    }
}

// The wideband compressor in stage 28 of the real chain: its record switched on with type 1, the
// switches taken as the block start takes them, a 1 kHz tone stepping from 6 dB to 16 dB above
// the threshold comes out stepping by 10 dB over the ratio. Off, the step passes whole.
ORLAVEX_LABELS("threads_elsewhere");
TEST(ClosingStagesReal, WidebandCompressorTakesATenDecibelStepByItsRatio) {
    FftUser fft;
    // staleScale: a threshold factor left in the compressor before each block's wideband stage;
    // the chain stores the factor of the compressor's record (1 for the digital type) before
    // every block, so the curve stays where it is.
    struct Case {
        bool on;
        float ratio;
        double stepDb;
        float staleScale;
    } const cases[] = {{false, 4.0f, 10.0, 1.0f}, {true, 2.0f, 5.0, 1.0f}, {true, 4.0f, 2.5, 1.0f},
                       {true, 10.0f, 1.0, 1.0f}, {true, 4.0f, 2.5, 0.25f}};
    const float T = 4000.0f;
    const int second = 48000;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.on ? "on" : "off") + ", ratio " + std::to_string(k.ratio) + ", stale factor " +
                     std::to_string(k.staleScale));
        RealChain dc;
        AudioSubchainSettings& s = *dc.settings;
        BandDynamicsSettings& d = s.singleband2;
        BandRecord& b = s.singleband2Band;
        d.kind = 1;
        d.ApplyPreset();
        // The digital type's record: out of the gain-shape mode and at a threshold factor of 1,
        // whatever it held (here the flag an older preset left set, and another factor).
        d.alternative = 1;
        d.thresholdScale = 0.25f;
        AudioSubchainSettings::TakeWidebandCompressorType(d);
        // The kernel path with level detection and table release: the static curve alone sets
        // the settled gain. No drive, no limit, no knee.
        d.continuous_release = 0.0f;
        d.lookahead = 0.0f;
        d.releaseSwitch = 0;
        d.fast_attack_on = 0;
        d.dynamic_rise = 1.0f;
        d.constant_to_1 = 0.0f;
        b.ints[0] = k.on ? 1 : 0;  // on; no Difference, no limit before compress
        for (float& g : b.gains) g = 1.0f;
        b.amplification_out = 1.0f;
        b.threshold = T;
        b.knee = 0.0f;
        b.ratio = k.ratio;
        b.feedback = 0.0f;
        b.clip = 1e9f;
        b.downspeed = 2.0f;
        b.DetectionType = 0;
        b.gate = 0.0f;
        b.channel_separation = 1.0f;
        b.itu1770_bass = b.itu1770_head = b.peq_on = 0;
        OutputPrepBlockSwitches& o = dc.chain->blockSwitches.outputPrep;
        store_wideband_switches(o, &s);
        ASSERT_EQ(o.compressor.load(), k.on ? 1 : 0);
        ASSERT_EQ(o.compressor2.load(), 0);
        // Three seconds at +6 dB, three at +16 dB.
        std::vector<float> l(size_t(6 * second)), outL, outR;
        for (size_t i = 0; i < l.size(); ++i) {
            const float A = T * std::pow(10.0f, (i < size_t(3 * second) ? 6.0f : 16.0f) / 20.0f);
            l[i] = A * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0));
        }
        const std::vector<float> r = l;
        Watch watch;
        ASSERT_NE(dc.chain->blocks.wideband, nullptr);
        auto fw = chain_framework(dc.chain.get(), params_48k(11), 2);
        watch.fw = fw.get();
        probe_calls(*fw, watch);
        // The stale factor is written into the compressor as every block reaches stage 28 (the
        // stage's owner writes it, just before the wideband dynamics run).
        StaleScale stale{dc.chain->blocks.wideband, k.staleScale};
        fw->mainStageProbe = &StaleScale::OnStage;
        fw->mainStageProbeContext = &stale;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        EXPECT_EQ(watch.calls[ChainCallKind::WidebandCompressor] > 0, k.on);
        // The settled last second of each level, both channels.
        auto level = [](const std::vector<float>& v, int from, int to) {
            double e = 0.0;
            for (int i = from; i < to; ++i) e += double(v[size_t(i)]) * v[size_t(i)];
            return 10.0 * std::log10(e / double(to - from));
        };
        for (const std::vector<float>* out : {&outL, &outR}) {
            const double low = level(*out, 2 * second, 3 * second), high = level(*out, 5 * second, 6 * second);
            EXPECT_NEAR(high - low, k.stepDb, 0.2);
            // And the loud part on the curve: 16 dB above the threshold come out 16 / ratio above.
            EXPECT_NEAR(high - level(l, 5 * second, 6 * second), k.on ? 16.0 / k.ratio - 16.0 : 0.0, 0.2);
        }
    }
}

// A mono block through the de-esser's interleaved step (with a limit far above the signal, the
// de-esser leaves it as it is) keeps its level: the step sees the channel twice and the pair is
// folded back with 0.5. The same run without the de-esser is the reference. (The power step
// sees the same pairs, FinalStageBlocks; its limiter changes the level by design.)
ORLAVEX_LABELS("threads_elsewhere");
TEST(ClosingStagesReal, MonoBlocksPassTheDeesserAtTheirLevel) {
    FftUser fft;
    double level[2] = {};
    for (int on = 0; on < 2; ++on) {
        RealChain dc;
        dc.chain->blockSwitches.loudness = uint8_t(on);
        *dc.chain->blocks.agcDeesser->settings = 199997.0f;
        Watch watch;
        BlockParams p = params_48k(11);
        p.channels = 1;
        std::vector<float> l, r, outL, outR;
        run(dc, watch, p, 3, 200, l, r, outL, outR);
        if (on) {
            EXPECT_GE(watch.calls[ChainCallKind::Deesser], 150);
        }
        // The output's level over the settled part.
        for (size_t i = 16384; i < outL.size(); ++i) level[on] += double(outL[i]) * outL[i];
    }
    ASSERT_GT(level[0], 0.0);
    EXPECT_NEAR(10.0 * std::log10(level[1] / level[0]), 0.0, 0.2);
}

}  // namespace

// Without the loudness switch the worker's clipper completes the final clipper's work in stage
// 29: hot noise (peaks near +12 dB above full scale) reaches the power step at the end of the
// stage at the neutral pass's ceiling (0.98 of full scale, a little above it between the
// clipper's own frames); with the switch set the stage leaves the peaks to the output path. Two
// workers with their job threads.
ORLAVEX_LABELS("threads_elsewhere");
TEST(ClosingStagesReal, CompletionClipHoldsTheBlockWithoutLoudness) {
    FftUser fft;
    struct Peak {
        Framework* fw = nullptr;
        std::mutex lock;
        int blocks = 0, completions = 0;
        float peak = 0.0f;
        static void Record(void* context, const ChainCall& call) {
            auto* s = static_cast<Peak*>(context);
            if (call.kind == ChainCallKind::CompletionClip) {
                std::lock_guard<std::mutex> g(s->lock);
                ++s->completions;
            }
            // The power step's pairs are the block as stage 29 leaves it.
            if (call.kind != ChainCallKind::PowerStep || call.block < 8) return;
            const int n = s->fw->MainWorkerAt(call.worker).contexts[0].frameSize;
            float m = 0.0f;
            for (int i = 0; i < 2 * n; ++i) m = std::max(m, std::fabs(call.buffer[i]));
            std::lock_guard<std::mutex> g(s->lock);
            ++s->blocks;
            s->peak = std::max(s->peak, m);
        }
    };
    float peak[2] = {};
    for (int loud = 0; loud < 2; ++loud) {
        RealChain dc;
        FinalClipperSettings finalClipper;  // the chain builds its final clipper without a record
        finalClipper.enabled = 1;
        dc.chain->blocks.finalClipper->settings = &finalClipper;
        dc.chain->blockSwitches.loudness = uint8_t(loud);
        dc.chain->blockSwitches.outputPrep.bs412 = 1;
        *dc.chain->blocks.agcDeesser->settings = 199998.0f;  // no de-esser
        const BlockParams p = params_48k(11);
        const int n = 60 * (p.ring_block - p.ring_overlap);
        std::vector<float> l = gaussian_noise(n, 21), r = gaussian_noise(n, 22), outL, outR;
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] *= 10.0f;
            r[i] *= 10.0f;
        }
        Peak probe;
        auto fw = chain_framework(dc.chain.get(), p, 2);
        probe.fw = fw.get();
        probe_calls(*fw, probe);
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        ASSERT_GE(probe.blocks, 20) << loud;
        EXPECT_EQ(probe.completions > 0, loud == 0);
        peak[loud] = probe.peak;
    }
    EXPECT_LT(peak[0], 32768.0f * std::pow(10.0f, 0.5f / 20.0f)) << "loudness off: " << peak[0];
    EXPECT_GT(peak[0], 0.9f * 32768.0f) << "loudness off: " << peak[0];
    EXPECT_GT(peak[1], 1.4f * 32768.0f) << "loudness on: the stage leaves the peaks";
}

namespace {

// Amplitude of the frequency f in x[from, to) at 48 kHz (a whole number of its periods).
double tone_amplitude(const std::vector<float>& x, double f, size_t from, size_t to) {
    const double w = 2.0 * 3.14159265358979323846 * f / 48000.0;
    double re = 0.0, im = 0.0;
    for (size_t t = from; t < to; ++t) {
        re += double(x[t]) * std::cos(w * double(t - from));
        im -= double(x[t]) * std::sin(w * double(t - from));
    }
    return 2.0 * std::hypot(re, im) / double(to - from);
}

// The bass exciter in the real chain on its factory record (the shape collected during the
// chain's first 65 blocks, the input passing meanwhile), with one worker and with three: the
// worker sets' exciters take the blocks in turn and carry the collection (its sums, its noise,
// its gains) on from each other, so three workers give what one gives, sample for sample, later
// by the whole hops the further workers hold in flight. Each set collecting over its own blocks
// would still pass the input through, with another noise, when one worker's exciter works. Off,
// the 50 Hz tone's octave stays at what the float overlap-add leaves (rounding near 2^-24 of the
// tone, -140 dB); on, the exciter adds it at about -40 dB (the block's own tests), so the bounds
// are -100 dB and -70 dB with room either side.
ORLAVEX_LABELS("threads");
TEST(ClosingStagesReal, BassExciterOnThreeWorkersGivesWhatOneGives) {
    FftUser fft;
    const BlockParams p = params_48k(10);
    const size_t hop = size_t(p.ring_block - p.ring_overlap);
    const int n = 2 * 48000;
    std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        l[size_t(i)] = float(8000.0 * std::sin(2.0 * 3.14159265358979323846 * 50.0 * i / 48000.0));
        r[size_t(i)] = 0.5f * l[size_t(i)];
    }
    struct Run {
        std::vector<float> l, r;
        int calls = 0;
    };
    auto run_with = [&](int workers, bool on) {
        RealChain dc;
        dc.settings->bassExciter.on = on ? 1 : 0;
        dc.chain->blockSwitches.jobThreads = 1;
        Run out;
        Watch watch;
        auto fw = chain_framework(dc.chain.get(), p, workers);
        probe_calls(*fw, watch);
        feed_stereo(*fw, l, r, out.l, out.r);
        fw->Stop();
        out.calls = watch.calls[ChainCallKind::BassExciter];
        return out;
    };
    const Run off = run_with(3, false), one = run_with(1, true), three = run_with(3, true);
    // From 1.2 s: the collection (65 blocks of 512 new samples, 0.7 s) and the start-up are past.
    const size_t from = size_t(1.2 * 48000), to = from + 24000;  // 25 periods of 50 Hz
    ASSERT_GE(three.calls, 100);
    auto octave_db = [&](const Run& x) {
        return 20.0 * std::log10(tone_amplitude(x.l, 100.0, from, to) / tone_amplitude(x.l, 50.0, from, to) + 1e-30);
    };
    std::printf("Bass exciter: octave %.1f dB off, %.1f dB on one worker, %.1f dB on three\n", octave_db(off),
                octave_db(one), octave_db(three));
    EXPECT_LT(octave_db(off), -100.0);
    EXPECT_GT(octave_db(one), -70.0) << "one worker's exciter adds the octave";
    EXPECT_GT(octave_db(three), -70.0) << "three workers' exciters add it";
    auto agree_at = [&](size_t lag) {
        for (size_t t = from; t + lag < size_t(n); ++t)
            if (three.l[t + lag] != one.l[t] || three.r[t + lag] != one.r[t]) return false;
        return true;
    };
    int lagHops = -1;
    for (int k = 0; k < kMainWorkers && lagHops < 0; ++k)
        if (agree_at(size_t(k) * hop)) lagHops = k;
    EXPECT_GE(lagHops, 0) << "the outputs of one and of three workers differ";
}

}  // namespace
