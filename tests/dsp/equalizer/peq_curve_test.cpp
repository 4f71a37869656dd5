// The equalizer curve: the shared curve computed from the bands, its resampling onto FFT bins,
// the post-processing and the per-consumer cache.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "support/test_labels.h"

namespace {

constexpr int kN = 4096;
constexpr float kRate = 48000.0f;

struct PeqCurveFixture : ::testing::Test {
    std::unique_ptr<peq_data> rec{new peq_data()};
    std::vector<float> out = std::vector<float>(kN / 2 + 1, -99.0f);

    void Parametric() { rec->bandTable.mode = 1; }
    bool Update(int slot = 36, bool force = false, int post = 0) {
        return peq_update_curve(rec.get(), kN, out.data(), post, slot, force, kRate);
    }
};

// One peaking band of +6 dB at 1 kHz, Q 1, against the response of the matching peaking biquad
// (scipy.signal.freqz of the cookbook peaking filter at 48 kHz) at the centre frequencies of
// chosen bins.
TEST_F(PeqCurveFixture, PeakingBandFollowsTheBiquadResponse) {
    Parametric();
    rec->bandTable.gains[0] = 6.0f;
    rec->bandTable.frequencies[0] = 1000.0f;
    rec->bandTable.q[0] = 1.0f;
    ASSERT_TRUE(Update());
    struct Point {
        int bin;
        float db;
    };
    const Point freqz[] = {{3, 0.0080f},   {9, 0.0726f},   {21, 0.4093f},  {43, 1.9120f},  {64, 4.4285f},
                           {85, 5.9996f},  {107, 4.9154f}, {128, 3.5080f}, {171, 1.8579f}, {213, 1.1386f},
                           {256, 0.7593f}, {341, 0.4062f}, {427, 0.2482f}, {512, 0.1655f}, {683, 0.0843f}};
    for (const Point& p : freqz) EXPECT_NEAR(out[p.bin], p.db, 0.07f) << "bin " << p.bin;
}

// A peaking band and a high shelf together, against an independent reimplementation (numpy)
// of the curve and of the bin resampling with its smoothing.
TEST_F(PeqCurveFixture, BandsAddUpAndResampleOntoTheBins) {
    Parametric();
    rec->bandTable.gains[0] = 6.0f;
    rec->bandTable.frequencies[0] = 1000.0f;
    rec->bandTable.q[0] = 1.0f;
    rec->bandTable.gains[11] = -4.0f;
    rec->bandTable.highFrequency = 8000.0f;
    ASSERT_TRUE(Update());
    struct Point {
        int bin;
        float db;
    };
    const Point expected[] = {{0, -0.00080f},    {1, -0.00093f},    {5, 0.00184f},     {10, 0.03572f},
                              {20, 0.25268f},    {43, 1.73859f},    {85, 5.60218f},    {128, 2.84924f},
                              {171, 0.87270f},   {256, -0.94067f},  {341, -2.00750f},  {512, -3.43814f},
                              {683, -3.93046f},  {1024, -3.97373f}, {1365, -3.98676f}, {2047, -3.99458f},
                              {2048, -3.99458f}};
    for (const Point& p : expected) EXPECT_NEAR(out[p.bin], p.db, 2e-3f) << "bin " << p.bin;
    EXPECT_EQ(out[kN / 2], out[kN / 2 - 1]);
}

TEST_F(PeqCurveFixture, TinyGainsGiveAFlatResponse) {
    Parametric();
    for (int b = 0; b < PeqSettings::kBands; ++b) rec->bandTable.gains[b] = (b % 2 ? 0.015f : -0.015f);
    ASSERT_TRUE(Update());
    for (int i = 0; i <= kN / 2; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST_F(PeqCurveFixture, SlotsCacheTheirLastOutput) {
    Parametric();
    rec->bandTable.gains[3] = 3.0f;
    rec->bandTable.frequencies[3] = 500.0f;
    ASSERT_TRUE(Update(36));
    const float kept = out[21];
    out[21] = 123.0f;
    EXPECT_FALSE(Update(36));              // nothing changed for this slot
    EXPECT_EQ(out[21], 123.0f);            // the output is left as it was
    EXPECT_TRUE(Update(43));               // another consumer still gets its output
    EXPECT_FLOAT_EQ(out[21], kept);
    EXPECT_TRUE(Update(36, true));         // forced
    EXPECT_TRUE(peq_update_curve(rec.get(), 2048, out.data(), 0, 36, false, kRate));  // another size
    // An edit of the curve (the editor raises the counter) reaches every slot.
    rec->changeCounter++;
    EXPECT_TRUE(Update(43));
}

TEST_F(PeqCurveFixture, HandDrawnCurveIsNeverRecomputed) {
    // Draw by hand: the curve is the points as edited.
    for (int k = 0; k < 256; ++k) rec->values[k] = k >= 128 ? 5.0f : 0.0f;
    ASSERT_TRUE(Update());
    const int counter = rec->changeCounter;
    rec->bandTable.gains[0] = 9.0f;  // band settings do not matter in this mode
    EXPECT_FALSE(Update());
    EXPECT_EQ(rec->changeCounter, counter);
    EXPECT_EQ(rec->values[0], 0.0f);
    EXPECT_EQ(rec->values[200], 5.0f);

    // Parametric, then back to hand-drawn: the computed curve stays.
    rec->bandTable.mode = 1;
    ASSERT_TRUE(Update());
    EXPECT_GT(rec->changeCounter, counter);
    const float computed = rec->values[20];
    EXPECT_NE(computed, 0.0f);
    rec->bandTable.mode = 0;
    Update();
    EXPECT_EQ(rec->values[20], computed);
}

TEST_F(PeqCurveFixture, LegacyModeIgnoresTheSlopeBand) {
    Parametric();
    rec->bandTable.legacy = 1;
    rec->bandTable.gains[12] = 10.0f;
    rec->bandTable.slopeFrequency = 200.0f;
    ASSERT_TRUE(Update());
    for (float v : rec->values) ASSERT_EQ(v, 0.0f);
    rec->bandTable.legacy = 0;
    ASSERT_TRUE(Update());
    EXPECT_NEAR(rec->values[0], 10.0f, 1e-3f);  // a low shelf: the points below its centre gain it all
}

TEST_F(PeqCurveFixture, NeighbouringBinsStepByAtMostTheLimit) {
    // A hand-drawn cliff of 30 dB between two points.
    for (int k = 0; k < 256; ++k) rec->values[k] = k >= 180 ? 30.0f : 0.0f;
    struct Case {
        int n;
        float limit;
    };
    for (const Case c : {Case{4096, 2.0f}, Case{8192, 1.875f}, Case{2048, 2.25f}}) {
        std::vector<float> o(c.n / 2 + 1);
        ASSERT_TRUE(peq_update_curve(rec.get(), c.n, o.data(), 0, 50, true, kRate));
        float largest = 0.0f;
        for (int i = 1; i < c.n / 2; ++i) largest = std::max(largest, std::fabs(o[i] - o[i - 1]));
        EXPECT_LE(largest, c.limit + 1e-5f) << c.n;
        EXPECT_NEAR(largest, c.limit, 1e-4f) << c.n;  // the cliff is steep enough to reach it
        EXPECT_EQ(o[c.n / 2], o[c.n / 2 - 1]);
    }
}

TEST_F(PeqCurveFixture, FloorPostProcessingAndCombineModes) {
    for (int k = 0; k < 256; ++k) rec->values[k] = k % 2 ? -6.0f : 2.0f;
    rec->floorLevel = -1.0f;
    ASSERT_TRUE(Update(35, true, 1));
    for (int i = 0; i <= kN / 2; ++i) ASSERT_GE(out[i], -1.0f) << i;
    // Maximum and minimum of the mean and the point value bracket the mean.
    std::vector<float> mean(out.size()), high(out.size()), low(out.size());
    rec->floorLevel = -100.0f;
    rec->combineMode = -2;
    peq_update_curve(rec.get(), kN, mean.data(), 1, 35, true, kRate);
    rec->combineMode = 1;
    peq_update_curve(rec.get(), kN, high.data(), 1, 35, true, kRate);
    rec->combineMode = -1;
    peq_update_curve(rec.get(), kN, low.data(), 1, 35, true, kRate);
    bool differs = false;
    for (int i = 0; i < kN / 2; ++i) {
        ASSERT_LE(low[i], mean[i]) << i;
        ASSERT_GE(high[i], mean[i]) << i;
        differs = differs || high[i] > mean[i] + 0.1f;
    }
    EXPECT_TRUE(differs);
}

// The editor's writers: new points and a new floor reach every slot at its next call; a floor
// set to its current value changes nothing.
ORLAVEX_LABELS("threads");
TEST_F(PeqCurveFixture, EditorWritesReachEverySlot) {
    ASSERT_TRUE(Update(35, false, 1));
    ASSERT_TRUE(Update(36));
    std::vector<float> points(peq_data::kValues, 4.0f);
    const int32_t before = rec->changeCounter;
    peq_write_curve(rec.get(), points.data());
    EXPECT_EQ(rec->changeCounter, before + 1);
    ASSERT_TRUE(Update(36));
    EXPECT_NEAR(out[100], 4.0f, 1e-5f);
    ASSERT_TRUE(Update(35, false, 1));
    peq_set_floor(rec.get(), 0.0f);  // already 0
    EXPECT_EQ(rec->changeCounter, before + 1);
    EXPECT_FALSE(Update(35, false, 1));
    peq_set_floor(rec.get(), 7.5f);
    EXPECT_EQ(rec->changeCounter, before + 2);
    ASSERT_TRUE(Update(35, false, 1));
    EXPECT_NEAR(out[100], 7.5f, 1e-5f);
    // While another thread holds the curve a writer waits and a consumer writes nothing.
    ASSERT_FALSE(rec->busy.test_and_set());
    std::thread writer([&] { peq_write_curve(rec.get(), std::vector<float>(peq_data::kValues, -2.0f).data()); });
    EXPECT_FALSE(Update(36, true));
    rec->busy.clear();
    writer.join();
    ASSERT_TRUE(Update(36));
    EXPECT_NEAR(out[100], -2.0f, 1e-5f);
}

// The point count spreads the first points over the whole axis: a record of 64 points (the
// clipper's distortion curve) reads point 64 x (log f - log 10) / log 2400 and nothing above 63.
TEST_F(PeqCurveFixture, PointCountSpreadsTheFirstPointsOverTheAxis) {
    for (int k = 0; k < 256; ++k) rec->values[k] = k < 64 ? float(k) : 1000.0f;
    rec->floorLevel = -100.0f;
    for (int count : {64, 256}) {
        rec->valueCount = count;
        if (count == 256)
            for (int k = 64; k < 256; ++k) rec->values[k] = float(k);
        ASSERT_TRUE(Update(35, true, 1));
        for (double f : {100.0, 1000.0, 10000.0}) {
            const int bin = int(f / (kRate / kN) + 0.5);
            const double expected = count * std::log(bin * kRate / kN / 10.0) / std::log(2400.0);
            EXPECT_NEAR(out[bin], expected, 0.05 * count / 64) << count << " " << f;
        }
        for (int i = 0; i <= kN / 2; ++i) ASSERT_LE(out[i], count - 1.0f) << i;
    }
    PeqUse uses[] = {PeqUse::kDistortionCurve, PeqUse::kEqualizer};
    rec->SetUse(uses[0]);
    EXPECT_EQ(rec->valueCount, 64);
    rec->SetUse(uses[1]);
    EXPECT_EQ(rec->valueCount, 256);
}

TEST_F(PeqCurveFixture, BandsOutsideTheAxisUseTheEndPoints) {
    Parametric();
    rec->bandTable.gains[1] = 4.0f;
    rec->bandTable.frequencies[1] = 5.0f;  // below 10 Hz: centred on point 0
    ASSERT_TRUE(Update());
    EXPECT_NEAR(rec->values[0], 4.0f, 1e-4f);
    EXPECT_LT(rec->values[1], 4.0f);
    // Bin 0 (0 Hz) reads the curve's first point.
    EXPECT_NEAR(out[0], rec->values[0], 0.05f);
}

}  // namespace

namespace {

// Consumers on several threads share one record: each gets the same output as a consumer alone,
// whichever of them updates the shared curve.
ORLAVEX_LABELS("threads");
TEST(PeqCurveThreads, ConsumersOnSeveralThreadsAgree) {
    std::unique_ptr<peq_data> alone(new peq_data()), shared(new peq_data());
    for (peq_data* r : {alone.get(), shared.get()}) {
        r->bandTable.mode = 1;
        r->bandTable.gains[2] = 5.0f;
        r->bandTable.frequencies[2] = 2500.0f;
        r->bandTable.gains[10] = -3.0f;
    }
    std::vector<float> reference(kN / 2 + 1);
    ASSERT_TRUE(peq_update_curve(alone.get(), kN, reference.data(), 0, 0, false, kRate));

    constexpr int kThreads = 4;
    std::vector<std::vector<float>> outputs(kThreads, std::vector<float>(kN / 2 + 1, -99.0f));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A call that meets another thread's update writes nothing; the slot tries again.
            while (!peq_update_curve(shared.get(), kN, outputs[t].data(), 0, 10 + t, false, kRate))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i <= kN / 2; ++i) ASSERT_EQ(outputs[t][i], reference[i]) << t << " " << i;
    EXPECT_EQ(shared->changeCounter, alone->changeCounter);  // the curve was computed once
}

}  // namespace

namespace {

// While the band settings are being rewritten (their sequence count odd) the curve stays as it
// was; once the writer is done the next update takes the new settings whole.
TEST_F(PeqCurveFixture, BandsBeingRewrittenLeaveTheCurveAsItWas) {
    Parametric();
    rec->bandTable.gains[0] = 6.0f;
    rec->bandTable.frequencies[0] = 1000.0f;
    rec->bandTable.q[0] = 1.0f;
    ASSERT_TRUE(Update());
    const float before = out[85];
    ASSERT_NEAR(before, 6.0f, 0.1f);
    rec->bandTable.sequence.Begin();
    rec->bandTable.gains[0] = -6.0f;
    EXPECT_FALSE(Update()) << "a half-written band was taken";
    EXPECT_EQ(out[85], before);
    rec->bandTable.sequence.End();
    ASSERT_TRUE(Update());
    EXPECT_NEAR(out[85], -6.0f, 0.1f);
}

}  // namespace
