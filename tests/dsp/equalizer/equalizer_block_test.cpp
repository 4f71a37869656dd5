// The equalizer block: curve gains applied per bin, the gain cache, the max gain and the slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <memory>
#include <random>
#include <atomic>
#include <thread>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/equalizer/peq_curve.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

namespace {

constexpr int kStride = 4224;

class EqualizerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        work.assign(1 << 17, 0.0f);
        scratch.fft_work = work.data();
        context.fftOrder = 12;
        context.sampleRate = 48000.0f;
        channels.assign(2 * kStride, 0.0f);
    }
    void TearDown() override { release_fft_specs(); }
    void Noise(int n, uint32_t seed) {
        std::mt19937 g(seed);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) channels[size_t(c * kStride + i)] = d(g);
    }
    // A drawn curve of one value everywhere.
    void FlatCurve(float db) {
        settings->peq.table->mode = 0;
        for (float& v : settings->peq.values) v = db;
        ++settings->peq.changeCounter;
    }
    void Run(Equalizer& eq, int count = 2) { eq.Process(&scratch, &context, channels.data(), count, &toggle); }

    std::vector<float> work, channels;
    ScratchRecord scratch;
    ChainContext context;
    uint8_t toggle = 0;
    std::unique_ptr<EqualizerSettings> settings{new EqualizerSettings()};
};

// scipy.signal.freqz of the cookbook peaking biquad (gain_db at f0, quality q) at the given
// frequencies, in dB.
std::vector<double> peaking_db(const std::vector<double>& hz, double f0, double gain_db, double q, double rate) {
    std::ostringstream py;
    py.precision(17);
    py << "import numpy as np, scipy.signal as s\n"
       << "A = 10 ** (" << gain_db << " / 40); w0 = 2 * np.pi * " << f0 << " / " << rate << "\n"
       << "al = np.sin(w0) / (2 * " << q << ")\n"
       << "b = [1 + al * A, -2 * np.cos(w0), 1 - al * A]; a = [1 + al / A, -2 * np.cos(w0), 1 - al / A]\n"
       << "w, h = s.freqz(b, a, worN=np.array([";
    for (double f : hz) py << f << ",";
    py << "]), fs=" << rate << ")\n"
       << "print(' '.join('%.9f' % v for v in 20 * np.log10(np.abs(h))))\n";
    std::vector<double> db;
    FILE* p = popen(("/usr/bin/python3 -c \"" + py.str() + "\"").c_str(), "r");
    if (!p) return db;
    char buf[4096];
    std::string text;
    while (size_t got = fread(buf, 1, sizeof buf, p)) text.append(buf, got);
    pclose(p);
    std::istringstream in(text);
    double v;
    while (in >> v) db.push_back(v);
    return db;
}

TEST_F(EqualizerFixture, MinusSixDbHalvesEveryBin) {
    FlatCurve(-6.0206f);
    for (int order : {10, 12}) {
        context.fftOrder = order;
        const int n = 1 << order;
        Noise(n, uint32_t(order));
        const std::vector<float> in = channels;
        Equalizer eq(settings.get(), 0, 0);
        Run(eq);
        for (int k = 0; k <= n / 2; ++k) ASSERT_NEAR(eq.gain[k], 0.5f, 1e-5f) << k;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(channels[size_t(c * kStride + i)], 0.5f * in[size_t(c * kStride + i)], 2e-6f) << i;
        EXPECT_NEAR(settings->max_gain.load(), 0.5f, 1e-5f);
    }
}

TEST_F(EqualizerFixture, PeakingBandMatchesTheBiquad) {
    settings->peq.table->mode = 1;
    settings->peq.table->gains[0] = 6.0f;
    settings->peq.table->frequencies[0] = 1000.0f;
    settings->peq.table->q[0] = 1.0f;
    Equalizer eq(settings.get(), 0, 1);
    Run(eq, 0);
    const double binHz = 48000.0 / 4096;
    const int bins[] = {85, 21, 341};  // 1 kHz, and about 250 Hz and 4 kHz
    const std::vector<double> freqz = peaking_db({85 * binHz, 21 * binHz, 341 * binHz}, 1000, 6, 1, 48000);
    ASSERT_EQ(freqz.size(), 3u);
    EXPECT_NEAR(20 * std::log10(eq.gain[85]), freqz[0], 0.1);
    EXPECT_NEAR(20 * std::log10(eq.gain[85]), 6.0, 0.1);
    for (int i : {1, 2}) EXPECT_NEAR(20 * std::log10(eq.gain[bins[i]]), freqz[size_t(i)], 0.2) << bins[i];
    EXPECT_NEAR(settings->max_gain.load(), eq.gain[85], 0.02f);
    // A sine on bin 85 comes out scaled by that bin's gain.
    for (int i = 0; i < 4096; ++i) channels[size_t(i)] = std::sin(2 * M_PI * 85 * i / 4096.0);
    Run(eq, 1);
    double peak = 0;
    for (int i = 0; i < 4096; ++i) peak = std::max(peak, double(std::fabs(channels[size_t(i)])));
    EXPECT_NEAR(peak, eq.gain[85], 1e-3);
}

TEST_F(EqualizerFixture, GainsRecomputeOnlyOnChangeOrForce) {
    FlatCurve(3.0f);
    Equalizer eq(settings.get(), 1, 6);
    Run(eq, 0);
    EXPECT_TRUE(eq.GainsUpdated());
    eq.gain[7] = 123.0f;  // a recomputation would overwrite it
    Run(eq, 0);
    EXPECT_FALSE(eq.GainsUpdated());
    EXPECT_EQ(eq.gain[7], 123.0f);
    eq.force = 1;
    Run(eq, 0);
    EXPECT_TRUE(eq.GainsUpdated());
    EXPECT_EQ(eq.force, 0);
    EXPECT_NEAR(eq.gain[7], std::pow(10.0f, 0.15f), 1e-4f);
    // An edit of the curve recomputes; a different order too.
    FlatCurve(0.0f);
    Run(eq, 0);
    EXPECT_TRUE(eq.GainsUpdated());
    EXPECT_NEAR(eq.gain[7], 1.0f, 1e-6f);
    context.fftOrder = 11;
    Run(eq, 0);
    EXPECT_TRUE(eq.GainsUpdated());
}

TEST_F(EqualizerFixture, BlocksOnOneRecordKeepTheirOwnSlots) {
    FlatCurve(-3.0f);
    Equalizer a(settings.get(), 0, 0), b(settings.get(), 1, 0);
    context.fftOrder = 12;
    Run(a, 0);
    context.fftOrder = 10;
    Run(b, 0);
    EXPECT_TRUE(b.GainsUpdated());
    context.fftOrder = 12;
    Run(a, 0);
    EXPECT_FALSE(a.GainsUpdated()) << "b's output did not disturb a's slot";
    EXPECT_NEAR(a.gain[2048], std::pow(10.0f, -0.15f), 1e-4f);
    EXPECT_NEAR(b.gain[512], std::pow(10.0f, -0.15f), 1e-4f);
    EXPECT_EQ(Equalizer::SlotFor(3, 1), 113);
    EXPECT_EQ(Equalizer::SlotFor(7, 0), 78);
}

TEST_F(EqualizerFixture, UnusableCallsLeaveTheAudioUnchanged) {
    FlatCurve(-6.0206f);
    Noise(4096, 5);
    const std::vector<float> in = channels;
    Equalizer bad(settings.get(), 0, 8);
    Run(bad);
    EXPECT_EQ(channels, in) << "index outside 0..7";
    Equalizer eq(settings.get(), 0, 0);
    context.fftOrder = 13;
    Run(eq);
    EXPECT_EQ(channels, in) << "order above the gain arrays";
    EXPECT_EQ(toggle, 0) << "each call flips the toggle";
}

// A processing thread resampling the curve while an editor rewrites it always sees one whole
// curve: every output is flat at one of the two levels, and both levels reach the reader.
ORLAVEX_LABELS("threads");
TEST_F(EqualizerFixture, ReaderSeesWholeCurvesWhileTheEditorWrites) {
    FlatCurve(-6.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread editor([&] {
        float points[peq_data::kValues];
        for (int round = 0; !stop.load(); ++round) {
            for (float& v : points) v = (round & 1) ? 6.0f : -6.0f;
            peq_write_curve(&settings->peq, points);
            rounds.fetch_add(1);
            std::this_thread::yield();
        }
    });
    std::vector<float> out(2049);
    int written = 0, high = 0, low = 0;
    for (int i = 0; i < 200000 && (high < 20 || low < 20); ++i) {
        if (!peq_update_curve(&settings->peq, 4096, out.data(), 0, 40, true, 48000.0f)) continue;
        ++written;
        ASSERT_NEAR(std::fabs(out[0]), 6.0f, 1e-4f);
        (out[0] > 0.0f ? high : low) += 1;
        for (int k = 0; k <= 2048; ++k) ASSERT_NEAR(out[size_t(k)], out[0], 1e-4f) << "torn curve at bin " << k;
    }
    stop = true;
    editor.join();
    EXPECT_GE(high, 20);
    EXPECT_GE(low, 20);
    EXPECT_GT(rounds.load(), 1);
}

// A forced call that meets another thread holding the curve keeps its force for the next call.
TEST_F(EqualizerFixture, ForceSurvivesACallThatMetAnotherThread) {
    FlatCurve(2.0f);
    Equalizer eq(settings.get(), 0, 7);
    Run(eq, 0);
    ASSERT_TRUE(eq.GainsUpdated());
    eq.gain[3] = 9.0f;
    eq.force = 1;
    ASSERT_FALSE(settings->peq.busy.test_and_set());  // another consumer holds the curve
    Run(eq, 0);
    EXPECT_FALSE(eq.GainsUpdated());
    EXPECT_EQ(eq.force, 1);
    settings->peq.busy.clear();
    Run(eq, 0);
    EXPECT_TRUE(eq.GainsUpdated());
    EXPECT_EQ(eq.force, 0);
    EXPECT_NEAR(eq.gain[3], std::pow(10.0f, 0.1f), 1e-4f);
}

// A flat 0 dB curve gives every channel back and a largest gain of 1.
TEST_F(EqualizerFixture, FlatCurveReturnsEveryChannel) {
    FlatCurve(0.0f);
    Noise(4096, 11);
    const std::vector<float> in = channels;
    Equalizer eq(settings.get(), 0, 2);
    Run(eq);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR(channels[size_t(c * kStride + i)], in[size_t(c * kStride + i)], 1e-5f) << c << " " << i;
    EXPECT_EQ(settings->max_gain.load(), 1.0f);
}

// Curve codes over type and variant: each block has its own slot, so blocks of every type and
// variant on one record build their own curves.
TEST_F(EqualizerFixture, CurveCodeTableOverTypeAndVariant) {
    const int codes[8][2] = {{36, 43}, {50, 57}, {92, 99}, {134, 113}, {141, 120}, {148, 127}, {64, 71}, {78, 85}};
    FlatCurve(1.0f);
    for (int type = 0; type < 8; ++type)
        for (int variant = 0; variant < 2; ++variant) {
            EXPECT_EQ(Equalizer::SlotFor(type, variant), codes[type][variant]);
            Equalizer eq(settings.get(), variant, type);
            Run(eq, 0);
            EXPECT_TRUE(eq.GainsUpdated()) << type << " " << variant;
        }
}

// An order change is taken before the curve is built: the gains cover F/2 + 1 bins of the new F.
TEST_F(EqualizerFixture, OrderChangeComesBeforeTheCurve) {
    FlatCurve(3.0f);
    Equalizer eq(settings.get(), 0, 4);
    Run(eq, 0);
    for (float& g : eq.gain) g = -1.0f;
    context.fftOrder = 9;
    Run(eq, 0);
    EXPECT_EQ(eq.fft_size, 512);
    EXPECT_EQ(eq.half_size, 256);
    for (int k = 0; k <= 256; ++k) ASSERT_NEAR(eq.gain[k], std::pow(10.0f, 0.15f), 1e-4f) << k;
    EXPECT_EQ(eq.gain[257], -1.0f);
}

}  // namespace
