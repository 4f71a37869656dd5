// The windowed frames of the low-latency framework: blocks cut from a stream with the planned
// overlap, weighted on the way in and out, overlap-added by the collect loop into the input
// delayed, at unit gain; a flat input emphasis of 0.5 through the real chain blocks halves it
// without seams at the frame joins. And the engine's own path (Common::ProcessLowLatency).
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/instance/rate_plan.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

// Error of out against gain x in delayed by the lag that fits best (searched up to maxLag),
// in dB relative to the reference, over the frames from `from` on.
double best_fit_db(const std::vector<float>& in, const std::vector<float>& out, float gain, int from, int maxLag,
                   int* lagFound) {
    double best = 1e300;
    for (int lag = 0; lag <= maxLag; ++lag) {
        double e = 0.0, r = 0.0;
        for (size_t n = size_t(from); n < out.size(); ++n) {
            const double want = gain * in[n - size_t(lag)];
            e += (out[n] - want) * (out[n] - want);
            r += want * want;
        }
        const double db = 10.0 * std::log10(e / r + 1e-30);
        if (db < best) best = db, *lagFound = lag;
    }
    return best;
}

double level_db(const std::vector<float>& v, int from) {
    double s = 0.0;
    for (size_t n = size_t(from); n < v.size(); ++n) s += double(v[n]) * v[n];
    return 10.0 * std::log10(s / double(v.size() - size_t(from)));
}

struct FrameCase {
    int threads;
    int order;
};

// The rows, each worker count at orders 7 and 8.
const FrameCase kFrameCases[] = {{0, 7}, {1, 7}, {3, 7}, {0, 8}, {2, 8}, {3, 8}};

// The thread checker takes the first row of each worker count, at the quality numbered as that
// count, so each quality still runs once there (the hand-overs between the feeding thread, the
// workers and the collect thread are those of every order and quality); the plain and the
// address-checked runs check every row at every quality.
bool first_row_of_its_worker_count(const FrameCase& c) {
    for (const FrameCase& earlier : kFrameCases)
        if (earlier.threads == c.threads) return earlier.order == c.order;
    return false;
}

class LowLatencyFrames : public ::testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override { init_fft_specs(); }
    void TearDown() override { release_fft_specs(); }
    // Feeds a 1 kHz tone (with a little of 11 kHz) through the windowed framework, cut as the
    // engine's feed cuts it, and returns {input, output} of the left channel.
    void Run(int quality, float emphasisGain, std::vector<float>& in, std::vector<float>& out) {
        const FrameCase c = GetParam();
        std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
        std::unique_ptr<Framework> fw{new Framework()};
        chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(chain->blocks.inputEmphasis, nullptr);
        for (float& g : chain->blocks.inputEmphasis->gains) g = emphasisGain;
        LowLatencyRunSwitches& sw = fw->lowLatencySwitches;
        sw.inputEmphasis = 1;
        sw.inputEmphasisType = 0;
        fw->StartLowLatency(chain.get(), c.threads);
        const LowLatencyPlan p = plan_low_latency(48000.0f, c.order, quality);
        LowLatencyFrameSettings f;
        f.fftOrder = p.order;
        f.inputFrame = f.frame = f.frame2 = p.frame;
        f.inputOverlap = f.overlap = f.overlap2 = p.overlap;
        f.mode = 1;
        const int blocks = 120;
        const int total = p.frame + blocks * p.hop;
        in.resize(size_t(total));
        for (int n = 0; n < total; ++n)
            in[size_t(n)] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * n / 48000.0) +
                                  0.05 * std::sin(2.0 * M_PI * 11000.0 * n / 48000.0));
        std::vector<float> block(size_t(2) * p.frame);
        out.clear();
        // With w worker threads the first block is gathered w - 1 blocks later: until then the
        // position handed back is not a gathered hop (and the collect thread is writing there).
        const int delay = std::max(c.threads - 1, 0) * p.hop;
        for (int k = 0; k < blocks; ++k) {
            const int start = k * p.hop;
            for (int i = 0; i < p.frame; ++i) block[size_t(i)] = block[size_t(p.frame + i)] = in[size_t(start + i)];
            const int read = fw->FeedBlockLowLatency(block.data(), nullptr, p.frame, f);
            ASSERT_GE(read, 0);
            // In the first rotation the next slot has had no block: its region is not published
            // and the blocks in flight are still being written (silence, as the engine plays).
            if (k < c.threads - 1) {
                out.insert(out.end(), size_t(p.hop), 0.0f);
                continue;
            }
            const float* ring = fw->RingLowLatency(3);
            for (int i = 0; i < p.hop; ++i)
                out.push_back(start < delay ? 0.0f : ring[2 * ((read + i) % kLowLatencyRingFrames)]);
        }
        fw.reset();
        chain.reset();
    }
};

// Default switches but the emphasis (flat 1.0): the input delayed, within -80 dB, every quality.
TEST_P(LowLatencyFrames, UnitEmphasisGivesTheDelayedInput) {
    if (testsupport::kUnderThreadChecks && !first_row_of_its_worker_count(GetParam()))
        GTEST_SKIP() << "the thread checker runs the first row of each worker count";
    for (int quality : {0, 1, 2, 3}) {
        if (testsupport::kUnderThreadChecks && quality != GetParam().threads) continue;
        std::vector<float> in, out;
        Run(quality, 1.0f, in, out);
        int lag = -1;
        const double db = best_fit_db(in, out, 1.0f, 2048, 1024, &lag);
        EXPECT_LT(db, -80.0) << "quality " << quality << " lag " << lag;
    }
}

// A flat emphasis of 0.5 gives -6.02 dB within 0.01 dB, and the output is 0.5 x the delayed
// input within -80 dB: no seam at the frame joins.
TEST_P(LowLatencyFrames, HalfEmphasisHalvesWithoutSeams) {
    if (testsupport::kUnderThreadChecks && !first_row_of_its_worker_count(GetParam()))
        GTEST_SKIP() << "the thread checker runs the first row of each worker count";
    for (int quality : {0, 1, 2, 3}) {
        if (testsupport::kUnderThreadChecks && quality != GetParam().threads) continue;
        std::vector<float> in, out;
        Run(quality, 0.5f, in, out);
        int lag = -1;
        const double db = best_fit_db(in, out, 0.5f, 2048, 1024, &lag);
        EXPECT_LT(db, -80.0) << "quality " << quality;
        std::vector<float> ref(out.size(), 0.0f);
        for (size_t n = size_t(lag); n < ref.size(); ++n) ref[n] = in[n - size_t(lag)];
        EXPECT_NEAR(level_db(out, 2048) - level_db(ref, 2048), -6.0206, 0.01) << "quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyFrames, ::testing::ValuesIn(kFrameCases));


// A change of the frame geometry between two blocks (another block length or overlap): the
// collect loop adds the new block's head onto the partial sum that the old blocks left, copies it
// over the stale frames beyond that, and divides each finished frame by the weight its blocks
// summed to. Every finished frame is then a weighted mean of what the blocks over it carried: the
// input itself where one geometry covers it, a blend of the two delays across a change. Every
// ordered pair of the planned geometries at 48 kHz follows another, long after the rings wrapped.
class LowLatencyGeometryChange : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { init_fft_specs(); }
    void TearDown() override { release_fft_specs(); }
};

TEST_P(LowLatencyGeometryChange, FinishedFramesStayWithinTheBlocksOverThem) {
    const int threads = GetParam();
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    std::unique_ptr<Framework> fw{new Framework()};
    chain->Create(nullptr, 1, 0, nullptr, nullptr, nullptr);
    fw->StartLowLatency(chain.get(), threads);
    std::vector<LowLatencyFrameSettings> geometries;
    for (int order : {7, 8})
        for (int quality : {0, 1, 2, 3}) {
            const LowLatencyPlan p = plan_low_latency(48000.0f, order, quality);
            LowLatencyFrameSettings f;
            f.fftOrder = p.order;
            f.inputFrame = f.frame = f.frame2 = p.frame;
            f.inputOverlap = f.overlap = f.overlap2 = p.overlap;
            f.mode = 1;
            geometries.push_back(f);
        }
    // Segments of ten blocks: each ordered pair of geometries in turn (the joins between pairs
    // are changes as well).
    std::vector<int> blockGeometry;
    for (size_t a = 0; a < geometries.size(); ++a)
        for (size_t b = 0; b < geometries.size(); ++b)
            if (a != b)
                for (size_t g : {a, b}) blockGeometry.insert(blockGeometry.end(), 10, int(g));
    struct Placed {
        int64_t start;  // first input frame of the block
        int64_t at;     // where its first frame lies in the output stream
        int frame, hop;
    };
    std::vector<Placed> placed;
    int64_t end = 0, at = 0;
    for (int g : blockGeometry) {
        const LowLatencyFrameSettings& f = geometries[size_t(g)];
        const int hop = f.frame - f.overlap;
        end = placed.empty() ? f.frame : end + hop;
        placed.push_back({end - f.frame, at, f.frame, hop});
        at += hop;
    }
    auto input = [](int64_t n) { return float(1000.0 + 500.0 * std::sin(2.0 * M_PI * 1000.0 * double(n) / 48000.0)); };
    std::vector<float> block(size_t(2) * 256);
    const int lag = threads > 1 ? threads - 1 : 0;
    int checked = 0;
    for (size_t k = 0; k < placed.size(); ++k) {
        const Placed& b = placed[k];
        for (int i = 0; i < b.frame; ++i) block[size_t(i)] = block[size_t(b.frame + i)] = input(b.start + i);
        const int read = fw->FeedBlockLowLatency(block.data(), nullptr, b.frame, geometries[size_t(blockGeometry[k])]);
        ASSERT_GE(read, 0);
        if (k < size_t(lag)) continue;
        // The finished frames of the block handed over one rotation ago.
        const size_t j = k - size_t(lag);
        const Placed& done = placed[j];
        const float* ring = fw->RingLowLatency(3);
        for (int i = 0; i < done.hop; ++i) {
            const int64_t P = done.at + i;
            if (P < 256) continue;  // the first block has no blocks before it
            float lo = 1e30f, hi = -1e30f;
            for (size_t m = j >= 8 ? j - 8 : 0; m < placed.size() && placed[m].at <= P; ++m) {
                if (P >= placed[m].at + placed[m].frame) continue;
                const float x = input(placed[m].start + (P - placed[m].at));
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            const float* fr = ring + 2 * ((read + i) % kLowLatencyRingFrames);
            ASSERT_GE(fr[0], lo - 0.3f) << "output frame " << P << ", block " << j;
            ASSERT_LE(fr[0], hi + 0.3f) << "output frame " << P << ", block " << j;
            ASSERT_EQ(fr[0], fr[1]);
            ++checked;
        }
    }
    EXPECT_GT(checked, 40000);
}

INSTANTIATE_TEST_SUITE_P(Workers, LowLatencyGeometryChange, ::testing::Values(0, 1, 3));

// The engine's own path (Common::ProcessLowLatency): a tone fed frame by frame at `rate`, with
// the input emphasis on at a flat `gain`; returns {input, output} of the left channel.
void run_engine_path(int threads, int order, int quality, float rate, float gain, int frames, double tone,
                     std::vector<float>& in, std::vector<float>& out) {
    std::unique_ptr<Common> engine(new ModelCommon(nullptr, nullptr));
    engine->planSettings.cpuThreadsLqll = threads;
    engine->planSettings.blockSizeLqll = order;
    engine->planSettings.quality2Lqll = quality;
    engine->CreateLowLatencyEngine();
    ASSERT_NE(engine->chainA, nullptr);
    for (float& g : engine->chainA->blocks.inputEmphasis->gains) g = gain;
    in.clear();
    out.clear();
    for (int n = 0; n < frames; ++n) {
        const float x = float(0.5 * std::sin(2.0 * M_PI * tone * n / rate));
        engine->ProcessLowLatency(n == 0, x, 0.0f, rate, rate);
        if (n == 0) {
            engine->frameworkA->lowLatencySwitches.inputEmphasis = 1;
            engine->frameworkA->lowLatencySwitches.inputEmphasisType = 0;
        }
        engine->ProcessLowLatency(false, x, 0.0f, rate, rate);
        in.push_back(x);
        out.push_back(engine->exchange->v[SampleExchange::kLowLatency]);
    }
}

// Error of out against gain x in delayed by exactly `delay` frames, in dB, from `from` on.
double delayed_error_db(const std::vector<float>& in, const std::vector<float>& out, float gain, int delay, int from) {
    double e = 0.0, r = 0.0;
    for (size_t n = size_t(from); n < out.size(); ++n) {
        const double want = n >= size_t(delay) ? gain * in[n - size_t(delay)] : 0.0;
        e += (out[n] - want) * (out[n] - want);
        r += want * want;
    }
    return 10.0 * std::log10(e / r + 1e-30);
}

class LowLatencyEnginePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
    }
    void TearDown() override { release_fft_specs(); }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
};

// At 48 kHz, for 0 to 3 workers, orders 7 and 8 and every quality row: with a unit emphasis the
// output is the input delayed by the path's latency within -80 dB; with a flat 0.5 it is -6.02 dB
// within 0.01 dB and 0.5 x the delayed input within -80 dB (no seam at the frame joins, where an
// unwindowed copy shows the gain's unscaled Nyquist bin).
TEST_F(LowLatencyEnginePathTest, DelayedInputAndHalfEmphasisAtEveryRow) {
    for (int threads : {0, 1, 2, 3})
        for (int order : {7, 8})
            for (int quality : {0, 1, 2, 3}) {
                // The thread checker takes one order and quality for each worker count.
                if (testsupport::kUnderThreadChecks && (order != 7 + threads % 2 || quality != threads)) continue;
                const LowLatencyPlan p = plan_low_latency(48000.0f, order, quality);
                const int delay = p.frame - 1 + (threads > 1 ? threads - 1 : 0) * p.hop;
                std::vector<float> in, out;
                run_engine_path(threads, order, quality, 48000.0f, 1.0f, 3000, 1000.0, in, out);
                EXPECT_LT(delayed_error_db(in, out, 1.0f, delay, 1024), -80.0)
                    << threads << " threads, order " << order << ", quality " << quality;
                run_engine_path(threads, order, quality, 48000.0f, 0.5f, 3000, 1000.0, in, out);
                EXPECT_LT(delayed_error_db(in, out, 0.5f, delay, 1024), -80.0)
                    << "emphasis 0.5: " << threads << " threads, order " << order << ", quality " << quality;
                std::vector<float> ref(out.size(), 0.0f);
                for (size_t n = size_t(delay); n < ref.size(); ++n) ref[n] = in[n - size_t(delay)];
                EXPECT_NEAR(level_db(out, 1024) - level_db(ref, 1024), -6.0206, 0.01)
                    << threads << " threads, order " << order << ", quality " << quality;
            }
}

// Above 64 kHz the chain runs at half or a quarter of the input rate; its output comes back at
// the input rate, one input hop per block, so a 1 kHz tone is the whole output at unit level and
// the delayed input (one input frame less one, plus an input hop per worker beyond the first).
TEST_F(LowLatencyEnginePathTest, HigherRatesGiveTheToneBackAtUnitLevel) {
    for (float rate : {96000.0f, 192000.0f})
        for (int threads : {0, 2})
            for (int order : {7, 8})
                for (int quality : {0, 1, 2, 3}) {
                    // The thread checker takes one order and quality for each rate and worker count.
                    if (testsupport::kUnderThreadChecks &&
                        (order != (rate > 100000.0f ? 8 : 7) || quality != threads + (rate > 100000.0f ? 1 : 0)))
                        continue;
                    const LowLatencyPlan p = plan_low_latency(rate, order, quality);
                    const int hop = p.inputFrame - p.inputOverlap;
                    const int delay = p.inputFrame - 1 + (threads > 1 ? threads - 1 : 0) * hop;
                    std::vector<float> in, out;
                    run_engine_path(threads, order, quality, rate, 1.0f, 6000, 1000.0, in, out);
                    std::vector<float> ref(out.size(), 0.0f);
                    for (size_t n = size_t(delay); n < ref.size(); ++n) ref[n] = in[n - size_t(delay)];
                    const int from = 2048;
                    EXPECT_NEAR(level_db(out, from) - level_db(ref, from), 0.0, 0.1)
                        << rate << " Hz, " << threads << " threads, order " << order << ", quality " << quality;
                    EXPECT_LT(delayed_error_db(in, out, 1.0f, delay, from), -80.0)
                        << rate << " Hz, " << threads << " threads, order " << order << ", quality " << quality;
                }
}

// The restart writes chain A's switches of stages 4 to 12 from the engine values, the settings
// and the rate plan's flags; the fixed chain-A values stay as they are.
TEST(LowLatencyEnginePath, RestartWritesTheRunSwitches) {
    detect_cpu();
    init_fft_specs();
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    for (int variant = 0; variant < 2; ++variant) {
        std::unique_ptr<Common> engine(new ModelCommon(nullptr, nullptr));
        engine->CreateLowLatencyEngine();
        ASSERT_NE(engine->settings, nullptr);
        const bool on = variant == 1;
        engine->engineSettings.bypass = on;
        engine->entry.hearAndDifference.store(on ? 0 : 1);
        engine->planSettings.pnrAfterZivirazid = on;
        engine->settings->dehummer.on = on;
        engine->settings->zivirazid.on = on;
        engine->settings->dequantizer.on = on;
        engine->settings->fmHiss.on = on;
        engine->settings->noiseGate.enabled = on;
        engine->lowLatencyPlanFlags.store(on ? uint8_t(Common::kLowLatencyPlanLowpass | Common::kLowLatencyPlanHighpass |
                                                       Common::kLowLatencyPlanDecimated)
                                             : uint8_t(0));
        engine->ProcessLowLatency(true, 0.0f, 0.0f, 48000.0f, 48000.0f);
        const LowLatencyRunSwitches& s = engine->frameworkA->lowLatencySwitches;
        const uint8_t want = on ? 1 : 0;
        EXPECT_EQ(s.bypass, want);
        EXPECT_EQ(s.hearAndDifference, on ? 0 : 1);
        EXPECT_EQ(s.dehummerAfterZivirazid, want);
        EXPECT_EQ(s.dehummer, want);
        EXPECT_EQ(s.zivirazid, want);
        EXPECT_EQ(s.dequantizer, want);
        EXPECT_EQ(s.fmHiss, want);
        EXPECT_EQ(s.noiseGate, want);
        EXPECT_EQ(s.mainLowpass, want);
        EXPECT_EQ(s.highpass, want);
        EXPECT_EQ(s.zivirazidOptionB, want);
        EXPECT_EQ(s.modeByte, 0);
        EXPECT_EQ(s.levelValue, 4);
        EXPECT_EQ(s.dadiruzadud[0] | s.dadiruzadud[1], 0);
        engine.reset();
    }
    release_fft_specs();
}

}  // namespace
