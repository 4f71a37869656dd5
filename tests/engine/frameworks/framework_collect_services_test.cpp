// The collect loop's services: meters, histories, route writes, level watches and the self-test
// signal, driven through the main framework with the pass-through chain.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_io/io_settings.h"
#include "dsp/clipper/stereo_level_meter.h"
#include "dsp/loudness/metering.h"
#include "dsp/loudness/r128.h"
#include "engine/frameworks/collect_services.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/analysis/rf.h"
#include "dsp/selftest/self_test.h"
#include "engine/instance/tilt.h"
#include "engine/frameworks/framework_test_support.h"
#include "support/test_labels.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The framework's parameters at a rate, with the oversampled contexts at the ring rate.
BlockParams collect_params(float rate, int order, int channels = 2) {
    BlockParams p = params_for(rate, order, false);
    p.oversample_factor = p.ring_factor;
    p.oversampled_rate = rate;
    p.channels = channels;
    return p;
}

// Route writes as the collect loop hands them to the sound-card layer.
struct RouteLog {
    struct Write {
        int slot, channels, frames, total, offset;
        float gains[2];
        std::vector<float> left, right;
    };
    std::mutex m;
    std::vector<Write> writes;
    static void Probe(void* ctx, int slot, int channels, const float* planes, int frames, int total,
                      const float* gains, int offset) {
        auto* log = static_cast<RouteLog*>(ctx);
        Write w{slot, channels, frames, total, offset, {gains[0], gains[1]}, {}, {}};
        w.left.assign(planes, planes + total);
        w.right.assign(planes + kMainPlaneFrames, planes + kMainPlaneFrames + total);
        std::lock_guard<std::mutex> g(log->m);
        log->writes.push_back(std::move(w));
    }
    // The new frames of every write to a slot, in order.
    std::vector<float> Stream(int slot, bool right = false) {
        std::lock_guard<std::mutex> g(m);
        std::vector<float> s;
        for (const Write& w : writes)
            if (w.slot == slot) s.insert(s.end(), (right ? w.right : w.left).begin(), (right ? w.right : w.left).begin() + w.frames);
        return s;
    }
    int Count(int slot) {
        std::lock_guard<std::mutex> g(m);
        int n = 0;
        for (const Write& w : writes) n += w.slot == slot;
        return n;
    }
};

// Fills the transmitter output (plane 0) of every block at stage 98 with a known stream: the head
// of the block (its new frames) holds value(t) for the stream time t, the rest 0, so that the
// overlap-add in ring 0 yields value(t) exactly.
struct Ring0Writer {
    Framework* fw = nullptr;
    static float Value(int64_t t) { return float(t % 5000 + 1); }
    static void Probe(void* ctx, int worker, int stage, int64_t block) {
        if (stage != 98) return;
        auto* self = static_cast<Ring0Writer*>(ctx);
        MainWorker& wk = self->fw->MainWorkerAt(worker);
        const ChainContext& cx = wk.contexts[4];
        const int hop = cx.frameSize - cx.overlap;
        for (int i = 0; i < cx.frameSize; ++i) {
            const float v = i < hop ? Value(block * hop + i) : 0.0f;
            wk.output_planes[0][i] = v;
            wk.output_planes[0][kMainPlaneFrames + i] = -v;
        }
    }
};

struct Rig {
    FftUser fft;
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    std::unique_ptr<Framework> fw{new Framework()};
    std::unique_ptr<IoSettings> io{new IoSettings(false)};
    RouteLog routes;
    Rig(const BlockParams& p, int workers) {
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        io->normalOutputEnabled = 0;
        io->dsoEnabled = 0;
        io->streamingEnabled = false;
        fw->ioSettings = io.get();
        fw->routeWriteProbe = &RouteLog::Probe;
        fw->routeWriteProbeContext = &routes;
        fw->chain = chain.get();
    }
    ~Rig() {
        fw.reset();
        chain.reset();
    }
    // Feeds frames of f(t) -> (left, right) and returns the left output.
    template <class F>
    std::vector<float> Run(int frames, F f) {
        std::vector<float> out;
        out.reserve(size_t(frames));
        auto done = std::async(std::launch::async, [&] {
            for (int t = 0; t < frames; ++t) {
                float frame[2];
                f(t, frame[0], frame[1]);
                fw->FeedSample(frame, nullptr);
                out.push_back(frame[0]);
            }
        });
        EXPECT_EQ(done.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "watchdog expired";
        done.get();
        fw->Stop();
        return out;
    }
};

float sine(double amplitude, double hz, double rate, int t) { return float(amplitude * std::sin(2.0 * kPi * hz * t / rate)); }

// Loudness of one of the meter's sliding values (linear factors).
float lufs(const std::atomic<float>& sliding) { return 20.0f * std::log10(std::max(sliding.load(), 1e-30f)); }

}  // namespace

// ---- Loudness ---------------------------------------------------------------------------------

// The K-weighted feed reads a 1 kHz tone at its level at every rate the engine runs at (rates
// above 64 kHz are halved by dropping samples, 44.1 kHz is resampled to 48 kHz).
TEST(CollectLoudness, ToneReadsItsLevelAtEveryRate) {
    for (int rate : {44100, 48000, 96000, 192000}) {
        R128 r;
        std::vector<float> planes(2 * kMainPlaneFrames);
        const double a = 32768.0 * 0.1;  // -20 dBFS in both channels: about -20 LUFS
        int t = 0;
        for (int block = 0; block < 4 * rate / 4096; ++block) {
            for (int i = 0; i < 4096; ++i, ++t) planes[size_t(i)] = planes[size_t(kMainPlaneFrames + i)] = sine(a, 997.0, rate, t);
            r.AddSamplesResampled(rate, 2, 4096, planes.data());
        }
        EXPECT_NEAR(lufs(r.sliding_values[0]), -20.0f, 0.15f) << rate;
        EXPECT_NEAR(lufs(r.sliding_values[1]), -20.0f, 0.15f) << rate;
        // Mono counts the left channel alone: 3 dB less.
        R128 mono;
        t = 0;
        for (int block = 0; block < rate / 4096 + 1; ++block) {
            for (int i = 0; i < 4096; ++i, ++t) planes[size_t(i)] = sine(a, 997.0, rate, t);
            mono.AddSamplesResampled(rate, 1, 4096, planes.data());
        }
        EXPECT_NEAR(lufs(mono.sliding_values[0]), -23.0f, 0.15f) << rate;
    }
}

// The framework's meter hears the played output (ring 0 is not written without a transmitter
// output) while the loudness switch is on, and nothing while it is off.
ORLAVEX_LABELS("threads");
TEST(CollectLoudness, FrameworkMeterHearsTheOutput) {
    for (int workers : {0, 2}) {
        Rig rig(collect_params(48000.0f, 10), workers);
        rig.Run(48000 * 2, [](int t, float& l, float& r) { l = r = sine(32768.0 * 0.1, 997.0, 48000.0, t); });
        EXPECT_NEAR(lufs(rig.fw->loudness->sliding_values[0]), -20.0f, 0.2f) << workers;
        // The output gain is part of what is measured.
        Rig quiet(collect_params(48000.0f, 10), workers);
        quiet.fw->output_gain = 0.5f;
        quiet.Run(48000 * 2, [](int t, float& l, float& r) { l = r = sine(32768.0 * 0.1, 997.0, 48000.0, t); });
        EXPECT_NEAR(lufs(quiet.fw->loudness->sliding_values[0]), -26.02f, 0.2f) << workers;
    }
    Rig off(collect_params(48000.0f, 10), 1);
    off.fw->Services().meters.loudness_on = 0;
    off.Run(48000, [](int t, float& l, float& r) { l = r = sine(3276.8, 997.0, 48000.0, t); });
    EXPECT_EQ(off.fw->loudness->sliding_values[0].load(), 0.0f);
}

// ---- Level meters -----------------------------------------------------------------------------

// Without transmitter outputs the stereo level meter takes the transmitter audio of ring 2, and
// the one-minute meter does so only under the external-meter condition.
ORLAVEX_LABELS("threads");
TEST(CollectMeters, LevelMetersWithoutTransmitterOutputs) {
    for (bool external : {false, true}) {
        Rig rig(collect_params(48000.0f, 9), 1);
        StereoLevelMeter stereo;
        Metering metering;
        CollectMeters& m = rig.fw->Services().meters;
        m.stereo = &stereo;
        m.metering = &metering;
        m.power_on = 1;
        m.level_metering = 1;
        m.external_meter = external ? 1 : 0;
        rig.Run(20000, [](int, float& l, float& r) {
            l = 3000.0f;
            r = 1000.0f;
        });
        // (L + R) / 2 = 2000, (L - R) / 2 = 1000 once the pipeline delivers the input.
        EXPECT_GT(stereo.count.load(), 15000);
        EXPECT_NEAR(stereo.sum_peak.load(), 2000.0f, 1.0f);
        EXPECT_NEAR(stereo.difference_peak.load(), 1000.0f, 1.0f);
        float fill = 0.0f;
        if (external) {
            EXPECT_GT(metering.ring_fill.load(), 10);
            EXPECT_EQ(metering.ring_size.load(), 2813) << "a minute of the 48 kHz signal it is fed";
            EXPECT_NEAR(metering.ReadLevel(&fill), 3000.0f / 5869.854f, 0.05f);  // the first blocks are silence
        } else {
            EXPECT_EQ(metering.ring_fill.load(), 0);
        }
    }
}

TEST(CollectMeters, PowerMeterRingAndPeak) {
    PowerMeter p;
    std::vector<float> x(512, 100.0f);
    x[7] = 1e9f;     // not audio: counts 0
    x[8] = NAN;      // counts 0
    x[9] = -40000.0f;  // limited to -32,768
    p.Add(x.data(), 512, 48000.0f);
    EXPECT_EQ(p.length, (60 * 48000 + 128) / 256);
    EXPECT_EQ(p.filled.load(), 2);
    EXPECT_DOUBLE_EQ(p.ring[0], 253.0 * 10000.0 + 32768.0 * 32768.0);
    EXPECT_DOUBLE_EQ(p.window_total.load(), p.ring[0] + 256.0 * 10000.0);
    EXPECT_FLOAT_EQ(p.peak.load(), 1.0f);
    // A new rate rebuilds the ring.
    p.Add(x.data() + 10, 256, 44100.0f);
    EXPECT_EQ(p.length, (60 * 44100 + 128) / 256);
    EXPECT_EQ(p.filled.load(), 1);
    EXPECT_DOUBLE_EQ(p.window_total.load(), 256.0 * 10000.0);
}

// ---- Transmitter outputs: ring-0 services and the device output ------------------------------

// With a transmitter output on, the device output (route slot 4) gets ring 0's audio, delayed and
// negated by the delay line, faded in, with the slot's gain pair; the power meter, RF-free meters
// and the per-channel histories take ring 0.
ORLAVEX_LABELS("threads");
TEST(CollectRingZero, DeviceOutputDelayFadeAndGains) {
    const int L = 37;
    Rig rig(collect_params(48000.0f, 9), 2);
    Ring0Writer writer{rig.fw.get()};
    rig.fw->mainStageProbe = &Ring0Writer::Probe;
    rig.fw->mainStageProbeContext = &writer;
    rig.fw->fm_switch = 1;
    rig.io->dsoEnabled = 1;
    CollectServices& sv = rig.fw->Services();
    sv.io.delay_on = 1;
    sv.io.delay_channel = 1;
    sv.io.delay = float(L) - 0.3f;  // + 0.5, truncated
    sv.io.polarity = 1;
    sv.io.routes[4].gain = 0.5f;
    sv.io.routes[4].second_gain = 0.25f;
    sv.io.routes[4].separate_gain = 1;
    sv.io.routes[4].fade_step = 1.0f / 100.0f;
    sv.fades[4].restart = 1;
    OldSamples hist(nullptr, nullptr);
    rig.fw->channel_history[0] = &hist;
    const int frames = 20 * 256;
    rig.Run(frames, [](int, float& l, float& r) { l = r = 0.0f; });
    std::vector<float> left = rig.routes.Stream(4), right = rig.routes.Stream(4, true);
    ASSERT_GE(left.size(), size_t(frames - 2 * 512));
    {
        std::lock_guard<std::mutex> g(rig.routes.m);
        ASSERT_FALSE(rig.routes.writes.empty());
        const RouteLog::Write& w = rig.routes.writes.front();
        EXPECT_EQ(w.gains[0], 0.5f);
        EXPECT_EQ(w.gains[1], 0.25f);
        EXPECT_EQ(w.offset, 256);
        EXPECT_EQ(w.frames, 256);
        EXPECT_EQ(w.total, 256) << "no provisional tail unless asked for";
    }
    for (size_t t = 0; t < left.size(); ++t) {
        const float fade = std::min(1.0f, float(t + 1) / 100.0f);
        const float v = Ring0Writer::Value(int64_t(t));
        ASSERT_NEAR(left[t], fade * v, 1e-3f * v) << t;
        const float delayed = t >= size_t(L) ? Ring0Writer::Value(int64_t(t) - L) : 0.0f;
        ASSERT_NEAR(right[t], fade * delayed, 1e-3f * delayed + 1e-6f) << t << " (negated right, negated again)";
    }
    EXPECT_EQ(sv.io.muted.load(), 0) << "muted mark cleared once the fade passed 0.1";
    // The per-channel history got ring 0's stream (before the fade), not the played output.
    OldSamples::ReadGuard g(hist, 0);
    ASSERT_GE(hist.WriteIndex(), 1000);
    for (int t = 0; t < 1000; ++t) ASSERT_EQ(g.At(t), Ring0Writer::Value(t)) << t;
}

// Output hold stops every route write; decimation keeps every 2^d-th frame.
ORLAVEX_LABELS("threads");
TEST(CollectRingZero, OutputHoldAndDecimation) {
    {
        Rig rig(collect_params(48000.0f, 9), 1);
        rig.fw->fm_switch = 1;
        rig.io->dsoEnabled = 1;
        rig.io->normalOutputEnabled = 1;
        rig.fw->Services().io.output_hold = 1;
        rig.Run(4096, [](int, float& l, float& r) { l = r = 1.0f; });
        EXPECT_EQ(rig.routes.Count(4), 0);
        EXPECT_EQ(rig.routes.Count(2), 0);
    }
    std::vector<float> plane(2 * kMainPlaneFrames);
    for (int i = 0; i < 64; ++i) plane[size_t(i)] = plane[size_t(kMainPlaneFrames + i)] = float(i);
    decimate_planes(plane.data(), kMainPlaneFrames, 2, 64, 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(plane[size_t(i)], float(4 * i));
        EXPECT_EQ(plane[size_t(kMainPlaneFrames + i)], float(4 * i));
    }
}

// ---- Normal output routes ---------------------------------------------------------------------

// Slots 2 and 5 take the played output with their own fade-in and gain pair; slot 2 yields to
// an engine that reserves it; output mode 0 gives the unprocessed input.
ORLAVEX_LABELS("threads");
TEST(CollectRoutes, NormalOutputSlotsFadeAndGains) {
    Rig rig(collect_params(48000.0f, 9), 1);
    rig.io->normalOutputEnabled = 1;
    rig.io->streamingEnabled = true;
    CollectServices& sv = rig.fw->Services();
    sv.io.routes[2].gain = 0.7f;
    sv.io.routes[5].gain = 0.3f;
    sv.io.routes[5].second_gain = 0.9f;
    sv.io.routes[5].separate_gain = 1;
    sv.io.routes[5].fade_step = 0.01f;
    sv.fades[5].restart = 1;
    std::vector<float> played = rig.Run(8192, [](int t, float& l, float& r) {
        l = float(t % 977) + 1.0f;
        r = -l;
    });
    std::vector<float> s2 = rig.routes.Stream(2), s5 = rig.routes.Stream(5), s5r = rig.routes.Stream(5, true);
    ASSERT_GE(s2.size(), size_t(7000));
    ASSERT_EQ(s2.size(), s5.size());
    // The route stream is the played stream, a hop ahead of where the feed plays it.
    const int hop = 256;
    for (size_t m = 0; m + hop - 1 < played.size() && m < s2.size(); ++m) {
        ASSERT_EQ(s2[m], played[m + hop - 1]) << m;
        const float fade = std::min(1.0f, 0.01f * float(m + 1));
        ASSERT_NEAR(s5[m], fade * played[m + hop - 1], 1e-3f) << m;
        ASSERT_NEAR(s5r[m], -fade * played[m + hop - 1], 1e-3f) << m;
    }
    {
        std::lock_guard<std::mutex> g(rig.routes.m);
        for (const RouteLog::Write& w : rig.routes.writes) {
            EXPECT_EQ(w.offset, hop);
            EXPECT_EQ(w.gains[0], w.slot == 2 ? 0.7f : 0.3f);
            EXPECT_EQ(w.gains[1], w.slot == 2 ? 0.7f : 0.9f);
        }
    }

    Rig reserved(collect_params(48000.0f, 9), 0);
    reserved.io->normalOutputEnabled = 1;
    reserved.fw->Services().io.slot2_reserved = 1;
    reserved.Run(2048, [](int, float& l, float& r) { l = r = 1.0f; });
    EXPECT_EQ(reserved.routes.Count(2), 0);

    Rig input(collect_params(48000.0f, 9), 1);
    input.io->normalOutputEnabled = 1;
    input.fw->output_mode = 0;
    input.fw->output_gain = 2.0f;
    input.Run(4096, [](int t, float& l, float& r) { l = r = float(t); });
    std::vector<float> si = input.routes.Stream(2);
    ASSERT_GE(si.size(), size_t(3000));
    // The unprocessed input from the start of each finished block, times the output gain.
    size_t first = 1;
    while (first < si.size() && si[first - 1] <= 0.0f) ++first;
    ASSERT_LT(first, size_t(600));
    for (size_t m = first; m < si.size(); ++m) ASSERT_EQ(si[m] - si[m - 1], 2.0f) << m;
}

// With whole frames asked for, the provisional tail follows the new frames, weighted by the
// ring context's tail gains, and the route is told both counts.
ORLAVEX_LABELS("threads");
TEST(CollectRoutes, WholeFrameAddsTheProvisionalTail) {
    Rig rig(collect_params(48000.0f, 9), 1);
    rig.io->normalOutputEnabled = 1;
    rig.fw->Services().io.whole_frame = 1;
    rig.Run(4096, [](int, float& l, float& r) { l = r = 1000.0f; });
    std::lock_guard<std::mutex> g(rig.routes.m);
    ASSERT_GT(rig.routes.writes.size(), 4u);
    const RouteLog::Write& w = rig.routes.writes.back();
    EXPECT_EQ(w.frames, 256);
    EXPECT_EQ(w.total, 512);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(w.left[size_t(i)], 1000.0f, 0.05f) << i;
    // The tail is partial (not yet overlap-added), brought back up by the tail gains: finite and
    // within the 16-bit range.
    for (int i = 256; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(w.left[size_t(i)])) << i;
        ASSERT_LE(std::fabs(w.left[size_t(i)]), 32768.0f) << i;
    }
}

// ---- Level watches ----------------------------------------------------------------------------

TEST(CollectLevelWatch, AlarmAfterTheTimeOutOfRange) {
    OutputLevelWatchSettings s;
    s.low = 0.2f;
    s.high = 1.5f;
    s.time = 2.0f;  // alarm after more than 12 s
    OutputLevelWatch w;
    for (int i = 0; i < 119; ++i) w.Update(s, 0.1f, 0.1f);
    EXPECT_EQ(w.alarm.load(), 0);
    EXPECT_NEAR(w.ratio.load(), 11.9f / 12.0f, 1e-3f);
    w.Update(s, 1.0f, 0.1f);  // in range: starts again
    EXPECT_EQ(w.ratio.load(), 0.0f);
    w.Update(s, 1.6f, 0.1f);  // above: first high mark
    for (int i = 0; i < 118; ++i) w.Update(s, 0.05f, 0.1f);
    EXPECT_EQ(w.alarm.load(), 0);
    w.Update(s, 0.01f, 0.1f);
    w.Update(s, 0.01f, 0.1f);
    EXPECT_EQ(w.alarm.load(), 1);
    EXPECT_EQ(w.alarm_high.load(), 1.6f);
    EXPECT_EQ(w.alarm_low.load(), 0.05f);
    EXPECT_LT(w.ratio.load(), 0.01f) << "time and marks start again after an alarm";
    // A high threshold at the top of the range never fires.
    s.high = 1.9995f;
    OutputLevelWatch top;
    for (int i = 0; i < 500; ++i) top.Update(s, 1.99f, 0.1f);
    EXPECT_EQ(top.alarms.load(), 0);
}

// ---- Self-test signal -------------------------------------------------------------------------

// While the self-test sends, the played output is its test signal (the sequence starts with the
// five-tone marker), whatever the input; switched off, the processed input comes back and the
// stream keeps its place in the sequence.
ORLAVEX_LABELS("threads");
TEST(CollectSelfTest, GenerateBlockReplacesTheOutput) {
    Rig rig(collect_params(48000.0f, 9), 1);
    std::unique_ptr<SelfTest> test{new SelfTest(&rig.fw->self_test_settings)};
    ASSERT_TRUE(test->Ready());
    rig.fw->self_test = test.get();
    rig.fw->self_test_settings.send = 1;
    Framework* fw = rig.fw.get();
    std::vector<float> out = rig.Run(16000, [fw](int t, float& l, float& r) {
        if (t == 9000) fw->self_test_settings.send = 0;
        l = r = 20000.0f;
    });
    size_t start = 0;
    while (start < out.size() && out[start] == 0.0f) ++start;
    ASSERT_LT(start, size_t(1000));
    const auto marker = [](int i) {
        double s = 0.0;
        for (double f : {1234.0, 2098.0, 3333.0, 4208.0, 5319.0}) s += std::sin(2.0 * kPi * f * (i + 1) / 48000.0);
        return float(4096.0 * s);
    };
    for (int i = 0; i < 3000; ++i) ASSERT_NEAR(out[start + size_t(i)], marker(i), 0.1f) << i;
    // Switched off: the processed input again (after the overlap's fade-in from silence).
    for (size_t i = 13000; i < out.size(); ++i) ASSERT_NEAR(out[i], 20000.0f, 0.5f) << i;
    EXPECT_EQ(test->step[3], 1) << "the stream stays in step 1";
    EXPECT_GT(test->elapsed[3], 0.1f) << "and keeps its time in the marker";
    rig.fw->self_test = nullptr;
}

// ---- Tilt -------------------------------------------------------------------------------------

// The transmitter's tilt correction runs over the metered ring-0 audio with the histories before
// and after it (the history gain applied to both).
ORLAVEX_LABELS("threads");
TEST(CollectRingZero, TiltHistoriesBeforeAndAfter) {
    Rig rig(collect_params(48000.0f, 9), 1);
    Ring0Writer writer{rig.fw.get()};
    rig.fw->mainStageProbe = &Ring0Writer::Probe;
    rig.fw->mainStageProbeContext = &writer;
    rig.fw->fm_switch = 1;
    Tilt tilt;
    tilt.rc = 0.5f;
    OldSamples pre(nullptr, nullptr), post(nullptr, nullptr);
    CollectMeters& m = rig.fw->Services().meters;
    m.tilt = &tilt;
    m.pre_tilt_history = &pre;
    m.post_tilt_history = &post;
    m.history_gain = 0.5f;
    rig.fw->tilt_switch = 1;
    rig.Run(4096, [](int, float& l, float& r) { l = r = 0.0f; });
    Tilt ref;
    ref.rc = 0.5f;
    ref.sampleRate = 48000.0f;
    ref.Update();
    OldSamples::ReadGuard gpre(pre, 0), gpost(post, 0);
    ASSERT_GE(pre.WriteIndex(), 2000);
    for (int t = 0; t < 2000; ++t) {
        ASSERT_EQ(gpre.At(t), 0.5f * Ring0Writer::Value(t)) << t;
        ASSERT_NEAR(gpost.At(t), 0.5f * ref.ProcessSample(0, Ring0Writer::Value(t)), 1e-3f * Ring0Writer::Value(t)) << t;
    }
}

// With a transmitter output the meters take ring 0: the power meter while P and M are on and the
// power-mode mark is clear (else the stereo level meter), the one-minute meter while M is on, the
// RF analyser while its switch is on and a display reads it (with the switch on and no display
// reading, it does not run). Under the external-meter condition the level meters take the
// transmitter audio of ring 2 instead.
ORLAVEX_LABELS("threads");
TEST(CollectRingZero, MetersTakeTheTransmitterOutput) {
    struct Case {
        bool power, metering, external, rf, rfRead;
    };
    for (const Case c : {Case{true, true, false, true, true}, Case{true, false, false, false, true},
                         Case{true, true, true, false, false}, Case{true, true, false, true, false}}) {
        Rig rig(collect_params(48000.0f, 9), 1);
        Ring0Writer writer{rig.fw.get()};
        rig.fw->mainStageProbe = &Ring0Writer::Probe;
        rig.fw->mainStageProbeContext = &writer;
        rig.fw->fm_switch = 1;
        StereoLevelMeter stereo;
        Metering metering;
        std::unique_ptr<Rf> rf(new Rf(nullptr));
        rf->sampleRate = 48000.0f;
        CollectMeters& m = rig.fw->Services().meters;
        m.stereo = &stereo;
        m.metering = &metering;
        m.rf = rf.get();
        m.rf_on = c.rf ? 1 : 0;
        if (c.rfRead) rf->watch.MarkRead();
        m.power_on = c.power ? 1 : 0;
        m.level_metering = c.metering ? 1 : 0;
        m.external_meter = c.external ? 1 : 0;
        // The input (and so ring 2) is a constant 700 in both channels.
        rig.Run(8192, [](int, float& l, float& r) { l = r = 700.0f; });
        PowerMeter& pm = rig.fw->Services().power;
        const std::string what = std::to_string(c.power) + std::to_string(c.metering) + std::to_string(c.external) +
                                 std::to_string(c.rf) + std::to_string(c.rfRead);
        if (c.external) {
            EXPECT_EQ(pm.filled.load(), 0) << what;
            EXPECT_NEAR(stereo.sum_peak.load(), 700.0f, 1.0f) << what << ": ring 2's audio";
            EXPECT_GT(metering.ring_fill.load(), 3) << what;
            EXPECT_NEAR(metering.ReadLevel(nullptr), 700.0f / 5869.854f, 0.02f) << what;
        } else if (c.metering) {
            // Ring 0 carries 1..5000: the power meter's peak and its 256-sample sums.
            EXPECT_GT(pm.filled.load(), 20) << what;
            EXPECT_EQ(pm.peak.load(), 5000.0f / 32768.0f) << what;
            EXPECT_EQ(pm.ring[0], [] {
                double s = 0.0;
                for (int t = 0; t < 256; ++t) s += double(Ring0Writer::Value(t)) * Ring0Writer::Value(t);
                return s;
            }()) << what;
            EXPECT_EQ(stereo.count.load(), 0) << what << ": the power meter ran instead";
            EXPECT_GT(metering.ring_fill.load(), 3) << what;
        } else {
            // M off: the mark follows P, the one-minute meter is cleared, the stereo meter takes
            // ring 0 (1..5000 left, negated right: the sum is 0, the difference the value).
            EXPECT_EQ(m.power_mode.load(), 1) << what;
            EXPECT_EQ(pm.filled.load(), 0) << what;
            EXPECT_EQ(metering.ring_fill.load(), 0) << what;
            EXPECT_EQ(stereo.sum_peak.load(), 0.0f) << what;
            EXPECT_EQ(stereo.difference_peak.load(), 5000.0f) << what;
        }
        EXPECT_EQ(rf->Spectra() > 0, c.rf && c.rfRead) << what;
    }
}
