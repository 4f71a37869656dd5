// The engine's collect-loop hook-up: audio fed through the engine's entry reaches the engine's own
// history rings, meters and chain taps, and the engine's switches steer the collect loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_io/io_settings.h"
#include "dsp/loudness/bs412.h"
#include "dsp/loudness/r128.h"
#include "engine/analysis/analysis_block.h"
#include "engine/frameworks/collect_services.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;

// A chirp from 200 Hz upwards at a tenth of full scale: no two stretches of it look alike, so a
// ring's contents line up with the input at one delay only.
float chirp(int t) {
    const double s = double(t) / kRate;
    return float(3276.8 * std::sin(2.0 * kPi * (200.0 * s + 300.0 * s * s)));
}

class CollectHookup : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
        engine.reset(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(engine->frameworkB, nullptr);
        ASSERT_NE(engine->history, nullptr);
    }
    void TearDown() override {
        engine.reset();
        cd.reset();
        release_fft_specs();
    }

    // Feeds frames of the chirp on both channels through the engine's block entry, keeps what
    // comes back, and waits (bounded) until the framework has collected every block it cut.
    void Feed(int frames, float (*signal)(int) = chirp) {
        const int chunk = 480;
        std::vector<float> block(size_t(chunk) * 2);
        for (int done = 0; done < frames; done += chunk) {
            const int n = std::min(chunk, frames - done);
            for (int i = 0; i < n; ++i) block[2 * size_t(i)] = block[2 * size_t(i) + 1] = signal(fed + i);
            if (showDisplays) ShowDisplays();
            engine->ProcessInputBlock(block.data(), fed == 0, n, nullptr, kRate);
            fed += n;
        }
        Framework* fw = engine->frameworkB;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fw->blocks_collected.load() < fw->blocks_fed.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(fw->blocks_collected.load(), fw->blocks_fed.load()) << "blocks left uncollected";
    }

    // What an open window does to the history: it reads every ring (the rings that only feed
    // displays run while one reads them).
    void ShowDisplays() {
        History* h = engine->history;
        for (int i = 0; i < History::kRingCount; ++i)
            if (OldSamples* r = h->Ring(i)) r->watch.MarkRead();
    }
    bool showDisplays = false;

    std::vector<float> Contents(OldSamples* r, int from) {
        std::vector<float> out;
        OldSamples::ReadGuard g(*r, 0);
        for (int i = from; i < r->WriteIndex(); ++i) out.push_back(g.At(i));
        return out;
    }

    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> engine;
    int fed = 0;
};

// The delay at which a ring's samples h (at least 2,048 of them) are the input chirp, and the
// largest difference there; h[i] = chirp(i - delay). -1 when no delay fits within tolerance.
struct Match {
    int delay = -1;
    float error = 1e30f;
};
Match match_chirp(const std::vector<float>& h, int fed, float tolerance) {
    Match best;
    if (h.size() < 2048) return best;
    // A probe stretch in the middle of the ring's contents picks the delay, the whole contents
    // (but for their first frame, which may carry the start of the stream) confirm it.
    const int probe = int(h.size()) / 2;
    for (int d = -probe; d < fed; ++d) {
        float e = 0.0f;
        for (int i = probe; i < probe + 64 && e < best.error; ++i) {
            const int t = i - d;
            e = std::max(e, std::fabs(h[size_t(i)] - (t >= 0 && t < fed ? chirp(t) : 0.0f)));
        }
        if (e < best.error) best = {d, e};
    }
    if (best.error > tolerance) return Match{};
    best.error = 0.0f;
    for (size_t i = 1024; i < h.size(); ++i) {
        const int t = int(i) - best.delay;
        best.error = std::max(best.error, std::fabs(h[i] - (t >= 0 && t < fed ? chirp(t) : 0.0f)));
    }
    return best;
}

// Wiring: the framework's services and the chain's taps are the engine's own objects.
TEST_F(CollectHookup, ServicesAndTapsAreTheEnginesObjects) {
    Framework* fw = engine->frameworkB;
    History* h = engine->history;
    const CollectMeters& m = fw->Services().meters;
    EXPECT_EQ(m.metering, engine->metering);
    EXPECT_EQ(m.tilt, engine->tiltFmOutput);
    EXPECT_EQ(m.rf, h->fmOutputRf);
    EXPECT_EQ(m.stereo, engine->levelMeter);
    EXPECT_EQ(m.metering_history, h->fmOutputMpx);
    EXPECT_EQ(m.pre_tilt_history, h->fmOutputWave);
    EXPECT_EQ(m.post_tilt_history, h->fmOutputDetilted);
    ASSERT_NE(engine->chainB, nullptr);
    ASSERT_NE(engine->inputHistory, nullptr);
    ASSERT_NE(engine->clipIndicatorHistory, nullptr);
    EXPECT_EQ(engine->chainB->inputHistory, engine->inputHistory);
    EXPECT_EQ(engine->chainB->clipIndicatorHistory, engine->clipIndicatorHistory);
    // Every collect ring is a distinct ring of the history.
    std::vector<OldSamples*> rings = {m.metering_history, m.pre_tilt_history, m.post_tilt_history};
    for (int c = 0; c < 2; ++c)
        for (OldSamples* r : {fw->output_history[c], fw->channel_history[c], fw->transmitter_history[c]})
            rings.push_back(r);
    for (size_t i = 0; i < rings.size(); ++i) {
        ASSERT_NE(rings[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(rings[i], rings[j]) << i << " " << j;
    }
}

// Audio fed through the entry comes out of the output, per-channel and transmitter histories as
// the played output and out of the chain's input tap as the input, with inline blocks and with a
// worker thread; the loudness meter follows the ITU display switch.
TEST_F(CollectHookup, FedAudioFillsHistoriesAndTheLoudnessMeter) {
    for (int workers : {0, 1}) {
        SCOPED_TRACE(workers);
        engine.reset(new ModelCommon(nullptr, nullptr));
        fed = 0;
        showDisplays = true;  // the played output's second scope is a display's ring
        engine->entry.workerCount = workers;
        engine->engineSettings.itu1770Display = 1;
        engine->ApplyCollectSettings();
        Framework* fw = engine->frameworkB;
        OldSamples* watched[] = {fw->output_history[1], fw->channel_history[0], fw->channel_history[1],
                                 fw->transmitter_history[0], fw->transmitter_history[1], engine->inputHistory};
        int from[6];
        for (int i = 0; i < 6; ++i) from[i] = watched[i]->WriteIndex();
        const int normalFrom = fw->output_history[0]->WriteIndex();
        const int clipFrom = engine->clipIndicatorHistory->WriteIndex();
        const int mpxFrom = fw->Services().meters.metering_history->WriteIndex();
        Feed(24000);
        ASSERT_GT(fw->blocks_collected.load(), 4);
        // The output rings hold the played output, which is the input delayed; the chain's
        // input tap undoes the frame window with the window set's regularised inverse, which
        // leaves the input a few per cent low between the frame starts.
        for (int i = 0; i < 6; ++i) {
            const float tolerance = i < 5 ? 0.5f : 0.08f * 3276.8f;
            const std::vector<float> h = Contents(watched[i], from[i]);
            const Match mt = match_chirp(h, fed, tolerance);
            ASSERT_GE(mt.delay, 0) << "ring " << i << " does not hold the input (" << h.size() << " samples)";
            EXPECT_LT(mt.error, tolerance) << "ring " << i;
        }
        // The clip indicator gets one value per sample of every block's hop: 0.0 while the
        // declipper does not run.
        const int plain = fw->output_history[1]->WriteIndex() - from[0];
        const std::vector<float> clips = Contents(engine->clipIndicatorHistory, clipFrom);
        EXPECT_EQ(int(clips.size()), plain);
        for (float v : clips) ASSERT_EQ(v, 0.0f);
        // The normal output scope takes the played output four times oversampled (less the
        // oversampler's first frame and the part of a frame it still holds).
        EXPECT_NEAR(fw->output_history[0]->WriteIndex() - normalFrom, 4 * plain, 4 * 256);
        // Without a transmitter output ring 0 is not written: its scope stays as it was.
        EXPECT_EQ(fw->Services().meters.metering_history->WriteIndex(), mpxFrom);
        // The taps take the block rate of the plan (the input rate here).
        engine->ApplyCollectSettings();
        EXPECT_EQ(engine->inputHistory->workingRate.load(), kRate);
        EXPECT_EQ(engine->clipIndicatorHistory->workingRate.load(), kRate);
        // A 1/10 full-scale chirp between 200 Hz and 3 kHz on both channels: about -20 LUFS.
        const float momentary = 20.0f * std::log10(std::max(fw->loudness->sliding_values[0].load(), 1e-30f));
        EXPECT_GT(momentary, -22.0f);
        EXPECT_LT(momentary, -18.0f);
    }
    // With the display switch off the meter is not fed.
    engine.reset(new ModelCommon(nullptr, nullptr));
    fed = 0;
    engine->entry.workerCount = 0;
    engine->engineSettings.itu1770Display = 0;
    engine->ApplyCollectSettings();
    Feed(24000);
    EXPECT_EQ(engine->frameworkB->loudness->sliding_values[0].load(), 0.0f);
}

// Headless, with no display reading: the rings that only feed displays (the transmitter output's
// MPX scope and waveform pair, the played output's second scope, the goniometer pairs and the
// multiband taps) stay still while the engine runs, and the rings its level analysis scans (the
// input rings, output rings 1 to 4 and the normal output's scope) take the audio. A window that
// opens brings the display rings back while it reads them.
TEST_F(CollectHookup, DisplayRingsRunOnlyWhileADisplayReadsThem) {
    Framework* fw = engine->frameworkB;
    History* h = engine->history;
    engine->entry.workerCount = 0;
    engine->entry.fmOutputTiltOn = 1;
    fw->transmitter_output = 1;
    engine->ApplyCollectSettings();
    const CollectMeters& m = fw->Services().meters;
    const std::vector<OldSamples*> scopes = {m.metering_history, m.pre_tilt_history, m.post_tilt_history,
                                             fw->output_history[1]};
    std::vector<OldSamples*> engineRings(std::begin(h->inputRings), std::end(h->inputRings));
    for (int c = 0; c < 2; ++c)
        for (OldSamples* r : {fw->output_history[0], fw->channel_history[c], fw->transmitter_history[c]})
            engineRings.push_back(r);
    std::vector<OldSamples*> displayRings;
    for (int i = 0; i < History::kRingCount; ++i)
        if (OldSamples* r = h->Ring(i); r && r->DisplayOnly()) displayRings.push_back(r);
    for (OldSamples* r : scopes) ASSERT_TRUE(r->DisplayOnly());
    for (OldSamples* r : engineRings) ASSERT_FALSE(r->DisplayOnly());
    auto indices = [](const std::vector<OldSamples*>& rings) {
        std::vector<int> v;
        for (OldSamples* r : rings) v.push_back(r->WriteIndex());
        return v;
    };
    // The first blocks (before the collect thread's first update) may still write.
    Feed(8000);
    const std::vector<int> display0 = indices(displayRings), engine0 = indices(engineRings);
    Feed(16000);
    EXPECT_EQ(indices(displayRings), display0) << "a display ring was written with no display reading it";
    const std::vector<int> engine1 = indices(engineRings);
    for (size_t i = 0; i < engineRings.size(); ++i)
        EXPECT_NE(engine1[i], engine0[i]) << "engine ring " << i << " must keep running";
    showDisplays = true;
    Feed(16000);
    const std::vector<int> shown = indices(scopes);
    for (size_t i = 0; i < scopes.size(); ++i)
        EXPECT_GT(shown[i], display0[std::find(displayRings.begin(), displayRings.end(), scopes[i]) - displayRings.begin()])
            << "scope " << i << " while a window reads it";
}

// A -23 LUFS tone (1 kHz at -23 dBFS on both channels) fed through the engine's entry: the collect
// loop feeds the meter, the entry integrates it and hands the values to the analysis, whose
// loudness tracks then read -23.0 (integrated, track 299, and 400 ms, track 300).
float tone_23(int t) { return float(32768.0 * std::pow(10.0, -23.0 / 20.0) * std::sin(2.0 * kPi * 1000.0 * t / kRate)); }

TEST_F(CollectHookup, ToneOfMinus23LufsReadsSoInTheAnalysis) {
    engine->entry.workerCount = 0;
    engine->engineSettings.itu1770Display = 1;
    engine->ApplyCollectSettings();
    Feed(int(kRate) * 4, tone_23);
    AnalysisBlock* a = engine->analysis;
    ASSERT_NE(a, nullptr);
    auto newest = [&](int track) {
        const MeterHistory& h = a->records[track];
        const int w = h.writeIndex.Observe();
        return h.At(0, w == 0 ? MeterHistory::kEntries - 1 : w - 1);
    };
    EXPECT_NEAR(20.0f * std::log10(newest(299)), -23.0f, 0.1f) << "integrated";
    EXPECT_NEAR(20.0f * std::log10(newest(300)), -23.0f, 0.1f) << "400 ms";
}

// With a transmitter output the collect loop serves ring 0: its MPX scope fills, and the tilt
// histories before and after the correction run only while the FM output's tilt switch is on.
TEST_F(CollectHookup, TransmitterOutputFeedsItsScopeAndTheTiltPairWhileTiltIsOn) {
    Framework* fw = engine->frameworkB;
    showDisplays = true;  // a window shows the scopes
    engine->entry.workerCount = 0;
    fw->transmitter_output = 1;
    const CollectMeters& m = fw->Services().meters;
    const int mpx0 = m.metering_history->WriteIndex();
    const int pre0 = m.pre_tilt_history->WriteIndex();
    const int post0 = m.post_tilt_history->WriteIndex();
    engine->entry.fmOutputTiltOn = 0;
    engine->ApplyCollectSettings();
    EXPECT_EQ(fw->tilt_switch.load(), 0);
    Feed(16000);
    EXPECT_GT(m.metering_history->WriteIndex(), mpx0);
    EXPECT_EQ(m.pre_tilt_history->WriteIndex(), pre0);
    EXPECT_EQ(m.post_tilt_history->WriteIndex(), post0);
    engine->entry.fmOutputTiltOn = 1;
    engine->ApplyCollectSettings();
    EXPECT_EQ(fw->tilt_switch.load(), 1);
    Feed(16000);
    EXPECT_GT(m.pre_tilt_history->WriteIndex(), pre0);
    EXPECT_EQ(m.pre_tilt_history->WriteIndex() - pre0, m.post_tilt_history->WriteIndex() - post0);
}

// The collect loop feeds the BS.412 meter every pair of the transmitter output (ring 0) at that
// ring's rate: after a minute the meter has a minute of 256-pair steps (five seconds of them under
// the thread checker). (What the chain writes into the transmitter output is not this test's
// matter; the meter's level is tested on its own.)
float tone_0dbr(int t) { return float(32768.0 * 19.0 / 75.0 * std::sin(2.0 * kPi * 1000.0 * t / kRate)); }

TEST_F(CollectHookup, TransmitterOutputFeedsTheBs412Meter) {
    Framework* fw = engine->frameworkB;
    engine->entry.workerCount = 0;
    fw->transmitter_output = 1;
    engine->ApplyCollectSettings();
    Feed(int(kRate), tone_0dbr);  // the chain is built with the first blocks
    ProcessingChain* chain = fw->chain.load();
    ASSERT_NE(chain, nullptr);
    BS412* bs = chain->blocks.bs412;
    ASSERT_NE(bs, nullptr);
    const int64_t before = bs->MeasuredSteps();
    const int seconds = testsupport::kUnderThreadChecks ? 5 : 61;
    Feed(int(kRate) * seconds, tone_0dbr);
    const float rate = bs->settings->sample_rate.load();
    EXPECT_GT(rate, 0.0f);
    // The seconds of input, less what the chain still holds, in steps of 256 pairs at the ring's
    // rate.
    EXPECT_NEAR(double(bs->MeasuredSteps() - before), seconds * rate / 256.0, 0.5 * rate / 256.0);
}

// Route writes of the normal output follow the engine: the gain pair is the engine's, the output
// hold stops every write, and an output that opens again fades in from silence.
struct RouteLog {
    std::mutex mutex;
    struct Write {
        int slot, frames;
        float first, peak;
        float gains[2];
    };
    std::vector<Write> writes;
    static void Probe(void* ctx, int slot, int, const float* planes, int frames, int, const float* gains, int) {
        auto* log = static_cast<RouteLog*>(ctx);
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(planes[i]));
        std::lock_guard<std::mutex> g(log->mutex);
        log->writes.push_back({slot, frames, frames > 0 ? planes[0] : 0.0f, peak, {gains[0], gains[1]}});
    }
};

TEST_F(CollectHookup, NormalOutputRouteFollowsTheEnginesSettings) {
    Framework* fw = engine->frameworkB;
    RouteLog log;
    fw->routeWriteProbe = &RouteLog::Probe;
    fw->routeWriteProbeContext = &log;
    engine->entry.workerCount = 0;
    ASSERT_NE(engine->ioSettings, nullptr);
    ASSERT_TRUE(engine->ioSettings->normalOutputEnabled);
    engine->collect.routes[2].gain = 0.5f;
    engine->collect.routes[2].secondGain = 0.25f;
    engine->collect.routes[2].separateGain = 1;
    engine->ApplyCollectSettings();
    Feed(24000);
    std::vector<RouteLog::Write> w = log.writes;
    ASSERT_FALSE(w.empty());
    // Only the normal output is open, with the engine's gain pair.
    bool sounded = false;
    for (const auto& x : w) {
        EXPECT_EQ(x.slot, 2);
        EXPECT_EQ(x.gains[0], 0.5f);
        EXPECT_EQ(x.gains[1], 0.25f);
        sounded = sounded || x.peak > 1.0f;
    }
    EXPECT_TRUE(sounded);

    // Held: no writes at all.
    engine->collect.outputHold = 1;
    engine->ApplyCollectSettings();
    log.writes.clear();
    Feed(12000);
    EXPECT_TRUE(log.writes.empty());

    // Closed and opened again while writing: the route fades in again.
    engine->collect.outputHold = 0;
    engine->ioSettings->normalOutputEnabled = 0;
    engine->ApplyCollectSettings();
    Feed(6000);
    engine->ioSettings->normalOutputEnabled = 1;
    engine->ApplyCollectSettings();
    log.writes.clear();
    Feed(12000);
    ASSERT_FALSE(log.writes.empty());
    const RouteLog::Write& again = log.writes.front();
    EXPECT_GT(again.peak, 1.0f);
    // The fade step of 0.001 per sample keeps the first sample's gain at 0.001 at most.
    EXPECT_LT(std::fabs(again.first), 3276.8f * 0.0011f);
}

// The collect switches that combine engine values: the external meter condition, and the values
// the engine copies unchanged into the collect settings.
TEST_F(CollectHookup, SwitchesFollowTheEngineValues) {
    struct Case {
        bool own, on;
        int index;
        bool external;
    } cases[] = {
        {false, true, 0, true},  {false, true, 3, true},   {false, true, -1, false},
        {false, false, 0, false}, {true, true, 0, false},
    };
    Framework* fw = engine->frameworkB;
    const CollectMeters& m = fw->Services().meters;
    for (const Case& c : cases) {
        engine->collect.ownMeter = c.own;
        engine->collect.externalMeterOn = c.on;
        engine->collect.externalMeterIndex = c.index;
        engine->ApplyCollectSettings();
        EXPECT_EQ(m.external_meter.load() != 0, c.external) << c.own << c.on << c.index;
    }
    // The RF analyser and the level meters follow their switches both ways.
    for (int on : {1, 0}) {
        engine->engineSettings.outputFmRfOn = uint8_t(on);
        engine->collect.levelMetering = uint8_t(on);
        engine->collect.powerMeter = uint8_t(on);
        engine->ApplyCollectSettings();
        EXPECT_EQ(m.rf_on.load(), on);
        EXPECT_EQ(m.level_metering.load(), on);
        EXPECT_EQ(m.power_on.load(), on);
    }
    // The FM output device's delay line and a level watch reach the collect settings.
    engine->collect.delayOn = 1;
    engine->collect.delayChannel = 1;
    engine->collect.delay = 480.0f;
    engine->collect.polarity = 1;
    engine->collect.watches[1].on = 1;
    engine->collect.watches[1].low = 0.3f;
    engine->ApplyCollectSettings();
    const CollectIoSettings& io = fw->Services().io;
    EXPECT_EQ(io.delay_on.load(), 1);
    EXPECT_EQ(io.delay_channel.load(), 1);
    EXPECT_EQ(io.delay.load(), 480.0f);
    EXPECT_EQ(io.polarity.load(), 1);
    EXPECT_EQ(io.watches[1].on.load(), 1);
    EXPECT_EQ(io.watches[1].low.load(), 0.3f);
    EXPECT_EQ(io.watches[0].on.load(), 0);
}

}  // namespace
