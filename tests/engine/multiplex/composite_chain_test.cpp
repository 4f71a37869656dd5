// The FM multiplex of the real main chain: the framework fed at 48 kHz writes a 192 kHz composite
// into its transmitter ring, which an independent stereo decoder (numpy/scipy) separates and an
// independent RDS decoder reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/calibrate/calibrate.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/multiplex/codec_feed.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_render.h"
#include "fmrds/rds_settings.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::command_output;
using testsupport::keyed_value;
using testsupport::source_file;

constexpr float kRate = 48000.0f;
constexpr float kCompositeRate = 192000.0f;

// The encoder's clock stands still half a minute past a minute: the clock-time group, which the
// wall clock would insert at whatever minute change a run crosses, never comes, so two runs
// carry the same groups however long each takes.
int64_t still_clock(void*) { return 1798761630; }

struct Encoder {
    RdsEngine engine;
    Encoder() {
        EXPECT_TRUE(create_rds_encoder(&engine, RdsClock{&still_clock, nullptr}, "", false));
        RDS& rds = *engine.rds;
        rds.SetPi(0xC201);
        rds.SetPty(10);
        rds.SetText(GroupPs, "ORLAVEX", 0, 0);
        plan_rds_sample_rates(&engine, 0, 0, kCompositeRate);
    }
    ~Encoder() { destroy_rds_encoder(&engine); }
};

struct CompositeRun {
    std::vector<float> composite;
    std::vector<float> left;  // the chain's left output at the block rate
    // The chain's notes of what its blocks handed the codec.
    uint64_t feedBlocks = 0, feedSamples = 0;
    CodecFeedReason feedReason = CodecFeedReason::HandedOver;
};

// A codec stand-in that records the pilot phase and length of every piece it is handed.
struct QuietCodecLog : QuillLogger::HostLogCallback {
    void LogMessage(int32_t, const char*) override {}
} quiet_codec_log;

class PieceRecorder : public QuillexEncoderHandle {
public:
    PieceRecorder() : QuillexEncoderHandle("", &quiet_codec_log, 0, kSampleRate, kBlockSize) {}
    bool WriteAudio(const float* left, const float* right, const float*, const float*, int n, float phase,
                    float) override {
        double energy = 0.0;
        for (int i = 0; left && i < n; ++i) energy += double(left[i]) * double(left[i]);
        // The hand-off orders the writers; the lock only keeps a broken order from corrupting the list.
        std::lock_guard<std::mutex> lock(mutex);
        pieces.push_back({n, phase, energy});
        if (keepSamples)
            for (int i = 0; left && right && i < n; ++i) {
                samples[0].push_back(left[i]);
                samples[1].push_back(right[i]);
            }
        return true;
    }
    bool keepSamples = false;
    std::vector<float> samples[2];  // the first two channels as handed over, when kept
    struct Piece {
        int n;
        float phase;
        double energy;  // of the first channel
    };
    std::mutex mutex;
    std::vector<Piece> pieces;
};

// The codec link the chain hands its composite to, with the recorder as its codec (switched on
// or off, no destination).
struct CodecLink {
    QuillexSettingsArea area;
    QuillexBridge bridge{&area};
    PieceRecorder* codec = new PieceRecorder();  // owned by the bridge
    explicit CodecLink(bool on = true) {
        area.encoderEnabled = on ? 1 : 0;
        area.slotEnabled[0] = 0;
        bridge.handle = codec;
    }
};

// The programme fed: a 1 kHz tone in the left channel for the first half of the run and in the
// right for the second (separation), or in both throughout (steadiness).
enum class Programme { LeftThenRight, Both };

CompositeRun run_chain(int workers, float seconds, QuillexBridge* codec = nullptr, float tiltUs = 0.0f,
                       Calibrate* calibrate = nullptr, Programme programme = Programme::LeftThenRight,
                       bool multiplex = true, int leadIn = 0) {
    FftUser fft;
    std::unique_ptr<AudioSubchainSettings> settings(new AudioSubchainSettings());
    settings->SetDefaults(true);
    std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
    chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    // The run makes a worker's blocks at its first block; they are made here so that the codec
    // stand-in is attached to every worker's multiplex block.
    if (codec) chain->codecBridge = codec;
    if (codec)
        for (int w = 0; w < workers; ++w) {
            chain->CreateOutputBlocks(w);
            chain->workerCreated[w] = true;
            if (Mpx* m = chain->workerSets[w].mpx) {
                m->bridge = codec;
                m->sampleRate = kCompositeRate;
            }
        }
    Encoder enc;
    int words[4] = {};
    std::unique_ptr<Mpx> mpx(new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr));
    CompositeRun out;
    {
        auto fw = std::make_unique<Framework>();
        BlockParams p = params_48k(12);
        p.oversample_factor = 4;
        p.oversampled_rate = kCompositeRate;
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->fm_switch = 1;
        fw->mpx = mpx.get();
        fw->rdsSettings = enc.engine.settings;
        fw->calibrate = calibrate;
        CompositeState& cs = fw->Composite();
        cs.composite_on = 1;
        cs.stereo_on = 1;
        cs.rds_on = 1;
        cs.pilot_level = 9.0f;
        cs.rds_level = 5.0f;
        cs.multiplex = multiplex ? 1 : 0;
        cs.tilt = tiltUs > 0.0f ? 1 : 0;
        cs.tilt_rc[0] = tiltUs;
        TransmitterRingTap tap;
        tap.Attach(*fw);
        fw->chain = chain.get();
        const int n = int(seconds * kRate);
        const int half = n / 2;
        std::vector<float> l(size_t(leadIn + n), 0.0f), r(size_t(leadIn + n), 0.0f), ol, orr;
        for (int t = 0; t < n; ++t) {
            const float v = float(10000.0 * std::sin(2.0 * M_PI * 1000.0 * t / kRate));
            if (programme == Programme::Both) l[size_t(leadIn + t)] = r[size_t(leadIn + t)] = v;
            else (t < half ? l : r)[size_t(leadIn + t)] = v;
        }
        feed_stereo(*fw, l, r, ol, orr);
        fw->Stop();
        out.composite = tap.samples;
        out.left = ol;
    }
    out.feedBlocks = chain->codecFeed.blocks.load();
    out.feedSamples = chain->codecFeed.samples.load();
    out.feedReason = CodecFeedReason(chain->codecFeed.reason.load());
    chain->Destroy();
    return out;
}

class CompositeChain : public ::testing::TestWithParam<int> {};

TEST_P(CompositeChain, StereoSeparationPilotAndRds) {
    const CompositeRun run_ = run_chain(GetParam(), 6.0f);
    ASSERT_GT(run_.composite.size(), size_t(kCompositeRate * 4));
    testsupport::TempDir dir;
    const std::string raw = dir.file("mpx.f32");
    {
        FILE* f = std::fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(run_.composite.data(), sizeof(float), run_.composite.size(), f);
        std::fclose(f);
    }
    const std::string text = command_output("/usr/bin/python3 " + source_file("tests/engine/multiplex/mpx_stereo_decode.py") +
                                            " " + raw + " " + std::to_string(int(kCompositeRate)) + " 1000");
    EXPECT_NEAR(20.0 * std::log10(keyed_value(text, "PILOT") / 9.0), 0.0, 0.1) << text;
    EXPECT_LT(keyed_value(text, "PILOT_RIPPLE"), 0.1) << text;
    EXPECT_NEAR(keyed_value(text, "PHASE"), 0.0, 1.0) << text;
    // The programme passes the chain unchanged: the decoded left channel is the fed tone. Its
    // overlap-add carries the block-rate frame's window against the oversampled frame's weight,
    // whose tapers differ by a few tenths of a dB.
    EXPECT_NEAR(20.0 * std::log10(keyed_value(text, "LEFT") / 10000.0), 0.0, 0.1) << text;
    EXPECT_LT(keyed_value(text, "LEFT_RIPPLE"), 0.3) << text;
    EXPECT_GE(keyed_value(text, "SEP_L"), 40.0) << text;
    EXPECT_GE(keyed_value(text, "SEP_R"), 40.0) << text;

    const std::string wav = dir.file("mpx.wav");
    ASSERT_TRUE(rds_write_wav(wav.c_str(), run_.composite.data(), int(run_.composite.size()), int(kCompositeRate)));
    const std::string rds =
        command_output("/usr/bin/python3 " + source_file("tests/fmrds/rds_decode.py") + " mpx " + wav);
    EXPECT_EQ(keyed_value(rds, "ERRORS"), 0.0) << rds;
    EXPECT_GE(keyed_value(rds, "BLOCKS"), 100.0) << rds;
    // Every group carries the station's PI; the PS groups spell its name.
    std::string ps(8, '?');
    const std::vector<testsupport::RdsGroupWords> groups = testsupport::rds_groups(rds);
    for (const testsupport::RdsGroupWords& g : groups) {
        EXPECT_EQ(g.a, 0xC201u) << std::hex << g.b;
        if ((g.b >> 11) == 0) {
            ps[2 * (g.b & 3)] = char(g.d >> 8);
            ps[2 * (g.b & 3) + 1] = char(g.d & 255);
        }
    }
    EXPECT_GE(groups.size(), 30u);
    EXPECT_EQ(ps, "ORLAVEX ");
}

INSTANTIATE_TEST_SUITE_P(Workers, CompositeChain, ::testing::Values(1, 2));

// Two fresh chains, each fed the same programme after the same silence, give the same composite
// bit for bit: nothing in the chain, the multiplex block or the pilot and RDS oscillators depends
// on the construction (uninitialised state, addresses, a clock or a seed). The same programme
// after one hop more of silence reaches the oscillators at another phase and the blocks' noise
// and level state at another point: that composite differs from the first by more than rounding
// (printed; the program meets its input wherever it comes, and two starts of it differ so).
TEST(CompositeChainStarts, TwoFreshChainsOnTheSameInputGiveTheSameComposite) {
    constexpr int kLeadIn = 3 * 2048, kHop = 2048;
    const CompositeRun a = run_chain(2, 2.0f, nullptr, 0.0f, nullptr, Programme::LeftThenRight, true, kLeadIn);
    const CompositeRun b = run_chain(2, 2.0f, nullptr, 0.0f, nullptr, Programme::LeftThenRight, true, kLeadIn);
    const CompositeRun later =
        run_chain(2, 2.0f, nullptr, 0.0f, nullptr, Programme::LeftThenRight, true, kLeadIn + kHop);
    // The stop ends each run wherever its workers are: a block in flight may or may not reach the
    // tap, so the runs are compared over the part both delivered.
    const size_t common = std::min(a.composite.size(), b.composite.size());
    ASSERT_GT(common, size_t(kCompositeRate));
    size_t differing = 0, first = common;
    for (size_t i = 0; i < common; ++i)
        if (a.composite[i] != b.composite[i]) {
            ++differing;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "first at composite sample " << first;
    // The later programme, aligned on the earlier one (four composite samples a frame).
    const size_t shift = 4 * kHop;
    double s = 0.0, d = 0.0;
    for (size_t i = size_t(kCompositeRate / 2); i + shift < later.composite.size() && i < a.composite.size(); ++i) {
        const double x = a.composite[i], y = later.composite[i + shift];
        s += x * x;
        d += (y - x) * (y - x);
    }
    double sl = 0.0, dl = 0.0;
    for (size_t i = size_t(kRate / 2); i + kHop < later.left.size() && i < a.left.size(); ++i) {
        const double x = a.left[i], y = later.left[i + kHop];
        sl += x * x;
        dl += (y - x) * (y - x);
    }
    std::printf("the programme one hop later: its composite %.1f dB under the composite apart, its left output "
                "%.1f dB under the output\n",
                d > 0.0 ? 10.0 * std::log10(s / d) : HUGE_VAL, dl > 0.0 ? 10.0 * std::log10(sl / dl) : HUGE_VAL);
}

// Three workers run stage 35 at the same time: the codec stand-in gets the composite blocks in
// the order they were handed out, every piece starting where the previous one ended on the
// 19 kHz pilot (a block out of order or twice would jump by a hop's phase). The tilt emphasis is
// on, so the workers also design and apply their tilt blocks at the same time.
TEST(CompositeChainCodec, ThreeWorkersHandOverInBlockOrder) {
    CodecLink link;
    PieceRecorder* codec = link.codec;
    run_chain(3, 1.0f, &link.bridge, 50.0f);
    const auto& p = codec->pieces;
    ASSERT_GT(p.size(), size_t(20));
    // The first block's pieces may run off 19 kHz while the hand-off meets the stored phase it
    // starts from; from its last piece on every piece continues the pilot.
    constexpr int64_t kFirstBlock = 4 * 2048;
    int64_t samples = p[0].n;
    for (size_t i = 1; i < p.size(); ++i) {
        const double step = double(p[i - 1].n) * 19000.0 / double(kCompositeRate);
        double err = double(p[i].phase) - double(p[i - 1].phase) - step;
        err -= std::round(err);
        if (samples >= kFirstBlock) {
            ASSERT_LT(std::fabs(err), 1e-3) << "piece " << i;
        }
        samples += p[i].n;
    }
    // One second at the composite rate, less the frames still in flight at the stop.
    EXPECT_GT(samples, int64_t(kCompositeRate * 0.7));
}

// The calibration step with its tone switch on: the transmitter output of every block is the
// test tone of the framework's Calibrate, continuous across blocks although three workers make
// them at the same time (each starts from where the previous block left the shared generator),
// with nothing of the programme or the pilot left in it. The codec still receives the programme
// composite: its pieces are those of a run without the tone.
TEST(CompositeChainCodec, CalibrationToneReplacesTheTransmitterOutput) {
    FmCalibrationSettings record;
    record.toneOn = 1;
    record.toneFrequency = 1000.0f;
    std::unique_ptr<Calibrate> calibrate(new Calibrate(nullptr, nullptr));
    calibrate->settings = &record;
    std::vector<PieceRecorder::Piece> pieces[2];
    CompositeRun runs[2];
    for (int withTone : {0, 1}) {
        CodecLink link;
        PieceRecorder* codec = link.codec;
        runs[withTone] = run_chain(3, 1.0f, &link.bridge, 0.0f, withTone ? calibrate.get() : nullptr);
        pieces[withTone] = codec->pieces;
    }
    // The two runs stop at their own moment, so one may hand over a few more pieces than the
    // other: the pieces both runs handed over are compared.
    const size_t common = std::min(pieces[0].size(), pieces[1].size());
    ASSERT_GT(common, size_t(20));
    for (size_t i = 0; i < common; ++i) {
        ASSERT_GT(pieces[0][i].energy, 0.0) << "piece " << i;
        ASSERT_NEAR(pieces[1][i].energy, pieces[0][i].energy, 1e-6 * pieces[0][i].energy) << "piece " << i;
    }

    // Correlations over 10 ms windows (ten tone periods, 190 pilot periods) after the first block.
    const std::vector<float>& x = runs[1].composite;
    constexpr int kWindow = 1920, kSkip = 4 * 4096;
    ASSERT_GT(x.size(), size_t(kSkip + 40 * kWindow));
    const auto correlate = [&](size_t from, double hz, double& amplitude, double& phase) {
        double c = 0.0, q = 0.0;
        for (int i = 0; i < kWindow; ++i) {
            const double t = 2.0 * M_PI * hz * double(from + size_t(i)) / kCompositeRate;
            c += x[from + size_t(i)] * std::cos(t);
            q += x[from + size_t(i)] * std::sin(t);
        }
        amplitude = 2.0 * std::hypot(c, q) / kWindow;
        phase = std::atan2(c, q);
    };
    // A block out of order, twice or restarted would move the tone's phase between two windows
    // (a hop of 8,192 samples is 42.67 periods); the generator's single-precision phase lets it
    // drift by a few millionths of a period per window.
    double previous = 0.0, low = 1e30, high = 0.0, worstStep = 0.0, worstPilot = 0.0;
    for (size_t from = kSkip; from + kWindow <= x.size() - 4096; from += kWindow) {
        double a, ph, p, unused;
        correlate(from, 1000.0, a, ph);
        correlate(from, 19000.0, p, unused);
        if (from > kSkip) {
            double step = ph - previous;
            step -= 2.0 * M_PI * std::round(step / (2.0 * M_PI));
            worstStep = std::max(worstStep, std::fabs(step));
        }
        previous = ph;
        low = std::min(low, a);
        high = std::max(high, a);
        worstPilot = std::max(worstPilot, p / a);
    }
    // The tone at level 0.5 of full scale, doubled by the multiplex section's output scaling.
    EXPECT_NEAR(20.0 * std::log10(low / 32767.0), 0.0, 0.01) << low;
    EXPECT_NEAR(20.0 * std::log10(high / 32767.0), 0.0, 0.01) << high;
    EXPECT_LT(worstStep, 1e-3) << "radians";
    EXPECT_LT(20.0 * std::log10(worstPilot), -100.0) << "dB";
}

// A steady tone in both channels reaches the codec steady: the hand-off weighs each oversampled
// frame so that the overlapping frames add up to the programme. A weight that does not (the
// frame's `inverse`, about 1 / window) modulates the tone at the rate of the 8,192-sample hop
// by about 5 dB.
TEST(CompositeChainCodec, SteadyToneReachesTheCodecSteady) {
    CodecLink link;
    PieceRecorder* codec = link.codec;
    codec->keepSamples = true;
    const CompositeRun run = run_chain(2, 1.5f, &link.bridge, 0.0f, nullptr, Programme::Both);
    // Every block noted its hand-off, with all it handed over.
    EXPECT_EQ(run.feedReason, CodecFeedReason::HandedOver);
    EXPECT_GT(run.feedBlocks, 10u);
    EXPECT_EQ(run.feedSamples, uint64_t(codec->samples[0].size()));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "left" : "right");
        const std::vector<float>& x = codec->samples[k];
        // 10 ms windows (ten tone periods) from the end of the first frame on.
        constexpr int kWindow = 1920, kSkip = 4 * 4096;
        ASSERT_GT(x.size(), size_t(kSkip + 50 * kWindow));
        double low = 1e30, high = 0.0;
        for (size_t from = kSkip; from + kWindow <= x.size(); from += kWindow) {
            double c = 0.0, q = 0.0;
            for (int i = 0; i < kWindow; ++i) {
                const double t = 2.0 * M_PI * 1000.0 * double(from + size_t(i)) / kCompositeRate;
                c += x[from + size_t(i)] * std::cos(t);
                q += x[from + size_t(i)] * std::sin(t);
            }
            const double a = 2.0 * std::hypot(c, q) / kWindow;
            low = std::min(low, a);
            high = std::max(high, a);
        }
        ASSERT_GT(low, 0.0);
        // The weighted frames add up to the programme within the upsampling transform's rounding
        // (about 1e-6 relative, far below 0.01 dB); 0.1 dB is the steadiness the decoded stream
        // must hold, against about 4 dB with a wrong weight.
        EXPECT_LT(20.0 * std::log10(high / low), 0.1) << low << " " << high;
    }
}

// A chain whose transmitter output carries no multiplex (the FM output off) hands the codec
// nothing and notes why with every block; so does one whose codec is switched off.
TEST(CompositeChainCodec, BlocksWithoutAHandOffNoteWhy) {
    struct Case {
        const char* what;
        bool multiplex, codecOn;
        CodecFeedReason reason;
    };
    for (const Case& c : {Case{"no multiplex", false, true, CodecFeedReason::MultiplexOff},
                          Case{"codec off", true, false, CodecFeedReason::CodecOff}}) {
        SCOPED_TRACE(c.what);
        CodecLink link(c.codecOn);
        PieceRecorder* codec = link.codec;
        const CompositeRun run = run_chain(1, 0.5f, &link.bridge, 0.0f, nullptr, Programme::Both, c.multiplex);
        EXPECT_TRUE(codec->pieces.empty());
        EXPECT_GT(run.feedBlocks, 3u);
        EXPECT_EQ(run.feedSamples, 0u);
        EXPECT_EQ(run.feedReason, c.reason);
    }
}

}  // namespace
