// The generator HighInYourFace as a block: its records, the driver (shape collection,
// threading, tables, band mask), the hole-filling filler, the highs generator and the bass
// exciter, measured on their output bins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/zivirazid/declip_job.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

namespace {

constexpr int kCh = kGeneratorChannelFloats;
constexpr float kRate = 48000.0f;

// A job slot that runs the posted slice on a thread of its own.
class ThreadJobSlot final : public DeclipJobSlot {
public:
    explicit ThreadJobSlot(HighInYourFace* block, bool failed = false) : block_(block), failed_(failed) {}
    pthread_t Thread() const override { return 0; }
    bool Failed() const override { return failed_; }
    void Post(int32_t code) override {
        ++posts;
        thread_ = std::thread([this, code] { HighInYourFace::RunJob(block_, code, 1); });
    }
    void Wait() override {
        if (thread_.joinable()) thread_.join();
    }
    int posts = 0;

private:
    HighInYourFace* block_;
    bool failed_;
    std::thread thread_;
};

// Pink noise of n samples (1/sqrt(f) amplitudes, random phases), optionally with the bins of
// [cut_lo, cut_hi) Hz removed and everything above lowpass Hz removed.
std::vector<float> pink_noise(int n, uint32_t seed, float cut_lo = -1.0f, float cut_hi = -1.0f,
                              float lowpass = 1e9f, float level = 3000.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> ph(0.0f, 6.2831853f);
    std::vector<float> X(size_t(n) + 2, 0.0f);
    for (int b = 1; b <= n / 2; ++b) {
        const float f = float(b) * kRate / float(n);
        if ((f >= cut_lo && f < cut_hi) || f > lowpass) continue;
        const float a = level * float(n) / std::sqrt(float(b));
        const float p = ph(gen);
        X[2 * b] = a * std::cos(p);
        X[2 * b + 1] = a * std::sin(p);
    }
    X[n + 1] = 0.0f;
    std::vector<float> x(size_t(n) + 2);
    fft_inverse(fft_plan_of_order(int(std::log2(n))), X.data(), x.data(), nullptr);
    x.resize(size_t(n));
    return x;
}

// Energy per bin between lo and hi Hz of an n-point signal.
double band_energy(const float* x, int n, float lo, float hi, float rate = kRate) {
    std::vector<float> X(size_t(n) + 2);
    fft_forward(fft_plan_of_order(int(std::log2(n))), x, X.data(), nullptr);
    double e = 0.0;
    int count = 0;
    for (int b = 0; b <= n / 2; ++b) {
        const float f = float(b) * rate / float(n);
        if (f < lo || f >= hi) continue;
        e += double(X[2 * b]) * X[2 * b] + double(X[2 * b + 1]) * X[2 * b + 1];
        ++count;
    }
    return count ? e / count : 0.0;
}

double db(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-30)); }

class GeneratorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_fft_specs(); }
    void SetUp() override {
        pool.reset(new ScratchPool());
        in.assign(2 * kCh, 0.0f);
        out.assign(2 * kCh, 0.0f);
        data.assign(2 * kCh, 0.0f);
    }
    void Frame(int order) {
        ctx.frameSize = 1 << order;
        ctx.hop = ctx.frameSize / 2;
        ctx.overlap = ctx.frameSize / 2;
        ctx.fftOrder = order;
        ctx.sampleRate = kRate;
        ctx.scratchPool = pool.get();
    }
    std::unique_ptr<HighInYourFace> Block(HighInYourFaceSettings& s, int code) {
        std::unique_ptr<HighInYourFace> b(new HighInYourFace(&s, code, nullptr));
        b->chain_flag = 0;
        return b;
    }
    // One block of nc channels from in to out.
    void Run(HighInYourFace& b, int nc, DeclipJobSlot* job = nullptr) {
        b.Process(nullptr, data.data(), job, &ctx, in.data(), out.data(), nullptr, 0, nc, toggle, 0, 1, nullptr,
                  -1, -1);
    }
    void SetInput(int c, const std::vector<float>& x) { std::copy(x.begin(), x.end(), in.begin() + c * kCh); }
    const float* Out(int c) const { return out.data() + c * kCh; }
    const float* In(int c) const { return in.data() + c * kCh; }

    std::unique_ptr<ScratchPool> pool;
    ChainContext ctx;
    std::vector<float> in, out, data;
    uint8_t toggle = 0;
};

// ---- Records, construction and reset.

TEST(GeneratorRecords, DefaultsOfTheThreeFeatures) {
    struct Row {
        const char* name;
        HighInYourFaceSettings s;
        uint8_t on;
        float volume, distance, f1, f2;
        uint8_t hole, bass;
        float octave_phase;
    };
    const Row rows[] = {
        {"highs", HighInYourFaceSettings::Highs(), 0, 1.0f, 0.5f, 11025.0f, 9200.0f, 0, 0, 0.0f},
        {"hole", HighInYourFaceSettings::HoleFiller(), 1, 1.41f, 0.25f, 800.0f, 600.0f, 1, 0, 0.0f},
        {"bass", HighInYourFaceSettings::BassExciter(), 0, 1.0f, 0.5f, 0.0f, 0.0f, 0, 1, 0.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const HighInYourFaceSettings& s = r.s;
        EXPECT_EQ(s.on, r.on);
        EXPECT_EQ(s.volume, r.volume);
        EXPECT_EQ(s.shape_distance, r.distance);
        EXPECT_EQ(s.start_at_freq_1, r.f1);
        EXPECT_EQ(s.start_at_freq_2, r.f2);
        EXPECT_EQ(s.hole_mode, r.hole);
        EXPECT_EQ(s.bass_mode, r.bass);
        EXPECT_EQ(s.octave_phase, r.octave_phase);
        EXPECT_EQ(s.third_phase, 0.0f);
        EXPECT_EQ(s.shape_width, 32);
        EXPECT_EQ(s.threshold, 5.0f);
        EXPECT_EQ(s.top_type, 1);
        EXPECT_EQ(s.max_gap_size, 0.3f);
        EXPECT_EQ(s.quality, 1);
        EXPECT_EQ(s.voice_effect, 1.0f);
        EXPECT_EQ(s.bass_shape_weights[0], 0.5f);
        EXPECT_EQ(s.bass_shape_weights[1], 0.25f);
        EXPECT_EQ(s.bass_limits[0], 5000.0f);
        EXPECT_EQ(s.bass_limits[1], 300.0f);
    }
    EXPECT_EQ(HighInYourFaceSettings::ForJobCode(75).hole_mode, 1);
    EXPECT_EQ(HighInYourFaceSettings::ForJobCode(120).bass_mode, 1);
    EXPECT_EQ(HighInYourFaceSettings::ForJobCode(71).bass_mode + HighInYourFaceSettings::ForJobCode(71).hole_mode, 0);
}

TEST(GeneratorRecords, ConstructionAndResetLeaveTheFieldsAtTheirValues) {
    std::unique_ptr<HighInYourFace> h(new HighInYourFace(nullptr, 75, nullptr));
    struct Field {
        const char* name;
        float HighInYourFace::*member;
        float value;
    };
    const Field fields[] = {
        {"upper limit", &HighInYourFace::upper_limit, 1000000.0f},
        {"top frequency", &HighInYourFace::top_frequency, -1.0f},
        {"published top frequency", &HighInYourFace::published_top_frequency, -1.0f},
        {"detected cutoff", &HighInYourFace::detected_cutoff, -1.0f},
        {"speech level", &HighInYourFace::speech_level, 0.0f},
        {"sample rate", &HighInYourFace::sample_rate, 0.0f},
    };
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Field& f : fields) EXPECT_EQ((*h).*(f.member), f.value) << f.name;
        EXPECT_EQ(h->chain_flag, 1);
        EXPECT_EQ(h->level_state[0], 1.0f);
        EXPECT_EQ(h->level_state[1], 1.0f);
        for (const SliceTonality& t : h->carry->tonality) {
            EXPECT_EQ(t.knee_level, 0.0f);
            EXPECT_EQ(t.mean, 512.0f);
            EXPECT_EQ(t.drift, 0.0f);
        }
    };
    check("constructed");
    EXPECT_EQ(h->job_code, 75);
    EXPECT_EQ(h->fft_order, 12);
    EXPECT_EQ(h->fft_size, 4096);
    EXPECT_EQ(h->half_size, 2048);
    EXPECT_EQ(h->ring_slot, 0);
    EXPECT_EQ(h->Record().hole_mode, 1);  // its own record of the job code's feature
    for (int key : {h->norm_order, h->norm_tag, h->norm_overlap, h->window_width, h->window_order, h->geo_overlap,
                    h->geo_order, h->start_bin, h->top_bin, h->bass_top_bin, h->pink_key, h->bass_width_extra})
        EXPECT_EQ(key, -1);
    EXPECT_EQ(h->geo_distance, -1.0f);
    h->upper_limit = 5.0f;
    h->top_frequency = h->published_top_frequency = h->detected_cutoff = 7.0f;
    h->speech_level = 0.5f;
    h->chain_flag = 0;
    h->level_state[0] = h->level_state[1] = 3.0f;
    h->carry->tonality[1].mean = 3.0f;
    h->Reset();
    h->sample_rate = 0.0f;  // not the reset's (the chain copies it before every call)
    check("reset");
}

// ---- Driver.

TEST(GeneratorBandMask, EdgeCases) {
    std::unique_ptr<HighInYourFace> h(new HighInYourFace(nullptr, 70, nullptr));
    h->SetFftOrder(6);  // H = 32
    struct Case {
        int a, b, start, end;
        std::vector<float> want;  // factor of bins 0 .. 32 (and a guard value at 33)
    };
    auto ramp = [](Case c) {
        std::vector<float> g(34, 1.0f);
        for (int i = 0; i <= 32; ++i) {
            float v = i < c.a ? 0.0f : 1.0f;
            if (i >= c.a && i < c.b) v *= float(i - c.a) / float(c.b - c.a);
            if (i >= c.start && i < c.end) v *= 1.0f - float(i - c.start) / float(c.end - c.start);
            if (c.end <= 32 && i >= c.end) v = 0.0f;
            g[size_t(i)] = v;
        }
        return g;
    };
    const Case cases[] = {{4, 5, 20, 24, {}}, {0, 8, 10, 40, {}}, {3, 9, 16, 32, {}}, {2, 2, 33, 33, {}}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.start << " " << c.end);
        c.want = ramp(c);
        std::vector<float> X(68, 2.0f);
        h->BandMask(X.data(), c.a, c.b, c.start, c.end);
        for (int i = 0; i <= 32; ++i) {
            EXPECT_FLOAT_EQ(X[2 * i], 2.0f * c.want[size_t(i)]) << i;
            EXPECT_FLOAT_EQ(X[2 * i + 1], 2.0f * c.want[size_t(i)]) << i;
        }
        EXPECT_EQ(X[66], 2.0f);  // beyond the Nyquist bin nothing is touched
        EXPECT_EQ(X[67], 2.0f);
    }
    std::vector<float> X(68, 2.0f);
    h->BandMask(X.data(), 4, 5, 33, 33);
    EXPECT_EQ(X[8], 0.0f);  // b = a + 1: bin a is 0
    EXPECT_EQ(X[10], 2.0f);
}

TEST_F(GeneratorTest, FirstBlocksPassUntilTheShapeIsCollected) {
    Frame(10);
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    auto h = Block(s, 70);
    for (int blk = 0; blk < 66; ++blk) {
        SetInput(0, pink_noise(1024, 100 + blk));
        SetInput(1, pink_noise(1024, 200 + blk));
        Run(*h, 2);
        const bool same = std::equal(in.begin(), in.begin() + 1024, out.begin()) &&
                          std::equal(in.begin() + kCh, in.begin() + kCh + 1024, out.begin() + kCh);
        ASSERT_EQ(same, blk < 65) << blk;
    }
    EXPECT_EQ(h->carry->shape_counter, -1);
    // A change of the band width starts the collection again.
    s.shape_width = 40;
    Run(*h, 2);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 1024, out.begin()));
    EXPECT_EQ(h->carry->shape_counter, 2);
}

TEST_F(GeneratorTest, BlockOnStartupCollectsInTheFirstCallAndTheGainsAreBounded) {
    for (int order : {10, 11}) {
        SCOPED_TRACE(order);
        Frame(order);
        const int N = 1 << order;
        HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
        s.collect_immediately = 1;
        auto h = Block(s, 70);
        std::fill(std::begin(h->sub_energy), std::end(h->sub_energy), -7.0f);
        SetInput(0, pink_noise(N, 1));
        SetInput(1, pink_noise(N, 2));
        Run(*h, 2);
        EXPECT_EQ(h->carry->shape_counter, -1);
        EXPECT_FALSE(std::equal(in.begin(), in.begin() + N, out.begin()));
        float lo = 1e30f, hi = 0.0f;
        for (int i = 0; i < N + 2; ++i) {
            ASSERT_TRUE(std::isfinite(h->carry->shape_gain_a[i])) << i;
            ASSERT_TRUE(std::isfinite(h->carry->shape_gain_b[i])) << i;
            lo = std::min(lo, h->carry->shape_gain_a[i]);
            hi = std::max(hi, h->carry->shape_gain_a[i]);
        }
        EXPECT_GT(lo, 0.0f);
        // Each gain is half a smoothed ratio, held to 8 times the smallest smoothed ratio.
        EXPECT_LE(hi, 16.0f * lo * 1.0001f);
        // Sub-block tables only above 1,024 points.
        EXPECT_EQ(h->sub_energy[0] == -7.0f, order <= 10);
    }
}

ORLAVEX_LABELS("threads");
TEST_F(GeneratorTest, ThreadedAndUnthreadedRunsAgree) {
    Frame(11);
    HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();
    s.collect_immediately = 1;
    std::vector<float> want;
    for (int mode = 0; mode < 3; ++mode) {  // not threaded, threaded, threaded with a failed job thread
        SCOPED_TRACE(mode);
        auto h = Block(s, 75);
        h->chain_flag = mode > 0;
        ThreadJobSlot job(h.get(), mode == 2);
        toggle = 0;
        std::vector<float> got;
        for (int blk = 0; blk < 3; ++blk) {
            SetInput(0, pink_noise(2048, 10 + blk, 12000.0f, 16000.0f));
            SetInput(1, pink_noise(2048, 20 + blk, 12000.0f, 16000.0f));
            Run(*h, 2, mode > 0 ? &job : nullptr);
            got.insert(got.end(), out.begin(), out.begin() + 2048);
            got.insert(got.end(), out.begin() + kCh, out.begin() + kCh + 2048);
        }
        // The collection's measuring calls post too.
        EXPECT_EQ(job.posts > 0, mode == 1);
        if (mode == 0) want = got;
        else EXPECT_EQ(got, want);
    }
}

TEST_F(GeneratorTest, MonoWithTheThreadedFlagPostsNothing) {
    Frame(10);
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    s.collect_immediately = 1;
    auto h = Block(s, 70);
    h->chain_flag = 1;
    ThreadJobSlot job(h.get());
    SetInput(0, pink_noise(1024, 3));
    Run(*h, 1, &job);
    EXPECT_EQ(job.posts, 0);
    EXPECT_EQ(h->carry->shape_counter, -1);
}

TEST_F(GeneratorTest, AFailedScratchClaimPassesTheBlockThrough) {
    Frame(10);
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    s.collect_immediately = 1;
    auto h = Block(s, 70);
    std::vector<float*> held;
    while (held.size() < kScratchBufferCount - 4) held.push_back(claim_ss(pool.get()));  // four left
    SetInput(0, pink_noise(1024, 4));
    Run(*h, 1);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 1024, out.begin()));
    // Everything claimed by the block was given back.
    float* a = claim_ss(pool.get());
    float* b = claim_ss(pool.get());
    float* c = claim_ss(pool.get());
    float* d = claim_ss(pool.get());
    EXPECT_TRUE(a && b && c && d);
    EXPECT_EQ(claim_ss(pool.get()), nullptr);
}

TEST_F(GeneratorTest, DetectedCutoffRaisesTheFloorAndTheSlope) {
    Frame(10);
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    s.collect_immediately = 1;
    auto h = Block(s, 70);
    SetInput(0, pink_noise(1024, 5));
    h->detected_cutoff = 12000.0f;
    Run(*h, 1);
    EXPECT_EQ(h->generation_floor, 12000.0f);
    EXPECT_EQ(h->slope_limit, 11025.0f);  // 0.9 x 12,000 is below start_at_freq_1
    h->detected_cutoff = 14000.0f;
    Run(*h, 1);
    EXPECT_EQ(h->generation_floor, 14000.0f);
    EXPECT_FLOAT_EQ(h->slope_limit, 12600.0f);
    s.follow_dadiruzadud = 0;
    Run(*h, 1);
    EXPECT_EQ(h->generation_floor, 9200.0f);
}

TEST_F(GeneratorTest, BandWidthIsHeldToTheWindowRows) {
    Frame(12);
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    s.shape_width = 1024;  // k would be 1,024
    auto h = Block(s, 70);
    std::fill(&h->band_windows[2][0], &h->band_windows[2][0] + kGeneratorWindowFloats, -3.0f);
    SetInput(0, pink_noise(4096, 6));
    Run(*h, 1);  // one collection pass
    EXPECT_EQ(h->band_length, 2 * kGeneratorMaxHalfBand);
    EXPECT_GT(h->band_windows[2][6 * kGeneratorMaxHalfBand / 2], 0.99f);  // the middle of the widest row
    EXPECT_NE(h->band_windows[2][6 * kGeneratorMaxHalfBand], -3.0f);
}

// ---- Band step.

// A hole filler at the test rate with its generation from 600 Hz on, for the band step alone.
class BandStepTest : public GeneratorTest {
protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        h = Block(s, 75);
        h->sample_rate = kRate;
        h->generation_start = 600.0f;
    }
    HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();
    std::unique_ptr<HighInYourFace> h;
    std::uniform_real_distribution<float> d{-3000.0f, 3000.0f};
};

TEST_F(BandStepTest, GainsAreNeverNegative) {
    std::mt19937 gen(9);
    for (float b : {-1.0f, 0.0f, 50.0f}) {
        SCOPED_TRACE(b);
        std::vector<float> X(1030), G(1030), row(512);
        for (float& v : X) v = d(gen);
        for (float& v : G) v = 4.0f * d(gen);
        int top = -5;
        h->BandStep(X.data(), G.data(), 512, h->bin_arrays_a[0], h->bin_arrays_b[0], b, 1.0f, row.data(), 0, &top);
        for (int j = 0; j <= 512; ++j) ASSERT_GE(h->bin_arrays_a[0][j], 0.0f) << j;
        for (float v : G) ASSERT_TRUE(std::isfinite(v));
        EXPECT_GE(top, 0);
        if (b <= 0.0f) {
            // No bin counts as content: the top state stays and G is cleared from it (0) up.
            for (int j = 0; j < 512; ++j) ASSERT_EQ(G[2 * j], 0.0f) << j;
        }
    }
}

// The spread curve is the 33-tap triangular maximum of the level curve, the taps 1 - |i| / 17
// cut at both ends of the curve: bin for bin the bits of the one-bin form, for curve lengths
// whose middle the step takes sixteen and four bins at a time and whose ends it takes alone.
TEST_F(BandStepTest, SpreadIsTheTriangularMaximumOfTheLevelCurve) {
    std::mt19937 gen(21);
    for (int a : {16, 33, 47, 48, 51, 63, 64, 100, 511, 512}) {
        SCOPED_TRACE(a);
        std::vector<float> X(1030), G(1030), row(512);
        for (int j = 0; j <= a; ++j) {
            // An input whose level steps down across the frame under a generated signal four
            // times as strong: a level curve that moves.
            const float scale = j < a / 3 ? 1.0f : (j < 2 * a / 3 ? 0.3f : 0.05f);
            X[size_t(2 * j)] = scale * d(gen);
            X[size_t(2 * j + 1)] = scale * d(gen);
            G[size_t(2 * j)] = 4.0f * d(gen);
            G[size_t(2 * j + 1)] = 4.0f * d(gen);
        }
        int top = 0;
        h->BandStep(X.data(), G.data(), a, h->bin_arrays_a[0], h->bin_arrays_b[0], 50.0f, 1.0f, row.data(), 0, &top);
        const float* level = h->level_curve[0];
        const float* spread = h->spread_curve[0];
        bool moves = false;
        for (int m = 0; m <= a; ++m) {
            float v = 0.0f;
            for (int i = -std::min(16, m); i <= std::min(16, a - m); ++i)
                v = std::max(v, level[m + i] * (1.0f - float(std::abs(i)) / 17.0f));
            ASSERT_EQ(spread[m], v) << m;
            moves = moves || level[m] != level[0];
        }
        EXPECT_TRUE(moves);
    }
}

// ---- Hole-filling filler.

class HoleFillerTest : public GeneratorTest, public ::testing::WithParamInterface<int> {};

TEST_P(HoleFillerTest, FillsTheHoleUpToItsNeighboursAndLeavesFullFramesAlone) {
    const int order = GetParam(), N = 1 << order;
    Frame(order);
    HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();
    s.collect_immediately = 1;
    s.slow_up = 0;
    s.detect_mpeg = 0;  // the level factor 1 (the codec detection needs a moving cutoff to open)
    auto h = Block(s, 75);
    double hole_in = 0, hole_out = 0, side = 0;
    for (int blk = 0; blk < 8; ++blk) {
        SetInput(0, pink_noise(N, 30 + blk, 12000.0f, 16000.0f, 20000.0f));
        Run(*h, 1);
        if (blk < 4) continue;
        hole_in += band_energy(In(0), N, 12500.0f, 15500.0f);
        hole_out += band_energy(Out(0), N, 12500.0f, 15500.0f);
        side += 0.5 * (band_energy(In(0), N, 10000.0f, 12000.0f) + band_energy(In(0), N, 16000.0f, 18000.0f));
        for (int i = 0; i < N; ++i) ASSERT_TRUE(std::isfinite(Out(0)[i]));
    }
    EXPECT_GT(db(hole_out / side), db(hole_in / side) + 20.0) << "filled";
    EXPECT_LT(db(hole_out / side), 1.0) << "no more than the neighbours";
    EXPECT_GT(h->published_top_frequency, 0.0f);
    EXPECT_EQ(h->detection, h->published_top_frequency);

    // Without a hole the frame comes out as it went in.
    double change = 0, level = 0;
    for (int blk = 0; blk < 4; ++blk) {
        SetInput(0, pink_noise(N, 60 + blk));
        Run(*h, 1);
        for (int i = 0; i < N; ++i) {
            change += double(Out(0)[i] - In(0)[i]) * (Out(0)[i] - In(0)[i]);
            level += double(In(0)[i]) * In(0)[i];
        }
    }
    EXPECT_LT(db(change / level), -40.0);
}

INSTANTIATE_TEST_SUITE_P(Paths, HoleFillerTest, ::testing::Values(10, 11, 12));

// Two fillers on one carried state, taking the blocks in turn as the chain's worker sets do,
// give what one filler gives: the shape is collected once over the first 65 blocks of either
// (not 65 of each), and the reconstruction tops and drop statistics carry on from block to
// block. The same arithmetic on the same blocks, so the outputs agree exactly.
TEST_F(GeneratorTest, FillersOnACarriedStateTakingBlocksInTurnActAsOne) {
    Frame(11);
    const int N = 2048;
    HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();  // collected during the first blocks
    s.detect_mpeg = 0;  // the level factor 1 (its drop statistics are still kept and compared)
    auto one = Block(s, 75);
    std::unique_ptr<HighInYourFace> turn[2] = {Block(s, 75), Block(s, 75)};
    GeneratorCarry shared;
    for (auto& h : turn) h->ShareCarry(&shared);
    uint8_t toggles[2] = {0, 0};
    double notch_in = 0.0, notch_out = 0.0;
    for (int blk = 0; blk < 100; ++blk) {
        SetInput(0, pink_noise(N, 300 + blk, 3000.0f, 4000.0f, 20000.0f));
        SetInput(1, pink_noise(N, 400 + blk, 3000.0f, 4000.0f, 20000.0f));
        toggle = toggles[0];
        Run(*one, 2);
        toggles[0] = toggle;
        const std::vector<float> want = out;
        toggle = toggles[1];
        Run(*turn[blk % 2], 2);
        toggles[1] = toggle;
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(std::equal(out.begin() + c * kCh, out.begin() + c * kCh + N, want.begin() + c * kCh))
                << "block " << blk << ", channel " << c;
        const bool passed = std::equal(in.begin(), in.begin() + N, out.begin());
        if (blk < 65) {
            ASSERT_TRUE(passed) << "collecting, block " << blk;
        }
        if (blk == 64) {
            EXPECT_EQ(shared.shape_counter, -1) << "65 blocks of either collect the shape";
        }
        if (blk >= 90) {
            notch_in += band_energy(In(0), N, 3200.0f, 3800.0f);
            notch_out += band_energy(Out(0), N, 3200.0f, 3800.0f);
        }
    }
    // The comparison covers blocks that fill: the notch's bins (zero going in but for
    // rounding) come out with energy.
    EXPECT_GT(db(notch_out / std::max(notch_in, 1e-30)), 20.0);
    EXPECT_EQ(shared.top_state_f[0], one->carry->top_state_f[0]);
    EXPECT_EQ(shared.tonality[1].mean, one->carry->tonality[1].mean);
}

// Records the stage waits of the hole-filling frame loop.
struct GateLog final : GeneratorStageGate {
    bool WaitStage(int, int stage) override {
        std::lock_guard<std::mutex> lock(m);
        calls.push_back(stage);
        return true;
    }
    bool WaitPredecessor(int, int stage) override {
        std::lock_guard<std::mutex> lock(m);
        calls.push_back(-stage);
        return true;
    }
    std::mutex m;
    std::vector<int> calls;
};

// The frame loop lets the next block in (publishes the stage) once per block, when its last
// slice has finished the first walk: a slice that arrives before the other only waits, so the
// next block never touches the carried state while a slice of this one still works on it.
ORLAVEX_LABELS("threads");
TEST_F(GeneratorTest, TheStageIsPublishedOnceAfterEverySliceFinishedItsFirstWalk) {
    struct Case {
        int channels;
        bool threaded;
        std::vector<int> want;  // per block: 9 published, -9 waited only
    };
    const Case cases[] = {{1, false, {9}}, {2, false, {-9, 9}}, {2, true, {-9, 9}}};
    Frame(11);
    HighInYourFaceSettings s = HighInYourFaceSettings::HoleFiller();
    s.collect_immediately = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.channels << " channels, threaded " << k.threaded);
        auto h = Block(s, 75);
        h->chain_flag = k.threaded;
        ThreadJobSlot job(h.get());
        GateLog gate;
        for (int blk = 0; blk < 2; ++blk) {
            for (int c = 0; c < k.channels; ++c) SetInput(c, pink_noise(2048, 500 + 2 * blk + c, 3000.0f, 4000.0f));
            gate.calls.clear();
            h->Process(nullptr, data.data(), k.threaded ? &job : nullptr, &ctx, in.data(), out.data(), nullptr, 0,
                       k.channels, toggle, 0, 1, &gate, 2, 9);
            std::sort(gate.calls.begin(), gate.calls.end());  // the threaded slices arrive in either order
            EXPECT_EQ(gate.calls, k.want) << "block " << blk;
        }
        EXPECT_EQ(job.posts > 0, k.threaded);
    }
}

// ---- Highs generator.

// Forms (0 bands, 1 one wide band, 2 bands at four times the rate) at the frame orders of the
// whole-block path (10, where the generated signal stays a spectrum from the shape correction to
// the band limit) and of the 1,024-point frames (11).
class HighsTest : public GeneratorTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(HighsTest, GainsEnergyOnlyAboveTheStart) {
    const auto [form, order] = GetParam();
    const int N = 1 << order;
    Frame(order);
    HighInYourFaceSettings s = HighInYourFaceSettings::Highs();
    s.collect_immediately = 1;
    s.wideband = form == 1;
    s.x4 = form == 2;
    auto h = Block(s, 70);
    double above_in = 0, above_out = 0, below = 0, below_change = 0;
    for (int blk = 0; blk < 4; ++blk) {
        SetInput(0, pink_noise(N, 70 + blk, -1.0f, -1.0f, 9000.0f));
        Run(*h, 1);
        std::vector<float> diff(static_cast<size_t>(N));
        for (int i = 0; i < N; ++i) diff[size_t(i)] = Out(0)[i] - In(0)[i];
        above_in += band_energy(In(0), N, 9300.0f, 20000.0f);
        above_out += band_energy(Out(0), N, 9300.0f, 20000.0f);
        below += band_energy(In(0), N, 50.0f, 9100.0f);
        below_change += band_energy(diff.data(), N, 50.0f, 9100.0f);
    }
    EXPECT_GT(db(above_out / below), db(above_in / below) + 20.0);
    EXPECT_LT(db(below_change / below), -60.0);
    // The highs are made from the band below them: per bin they stay under the level the falling
    // (pink) input holds below the start. A spectrum taken for a signal (or the other way round)
    // between the stages gives far more.
    EXPECT_LT(db(above_out / below), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Forms, HighsTest, ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(10, 11)));

// ---- Bass exciter.

TEST_F(GeneratorTest, BassExciterAddsOctaveAndThirdBelowTheLimit) {
    // At 40,960 Hz a 4,096-point block holds whole periods of 40 Hz: the input has nothing at
    // 80 and 120 Hz.
    Frame(12);
    const float rate = 40960.0f;
    ctx.sampleRate = rate;
    HighInYourFaceSettings s = HighInYourFaceSettings::BassExciter();
    s.collect_immediately = 1;
    auto h = Block(s, 120);
    h->upper_limit = 400.0f;
    std::vector<float> tone(4096);
    for (int i = 0; i < 4096; ++i) tone[size_t(i)] = 8000.0f * float(std::sin(2.0 * M_PI * 40.0 * i / rate));
    SetInput(0, tone);
    Run(*h, 1);
    Run(*h, 1);
    auto energy = [&](const float* x, float f) { return band_energy(x, 4096, f - 5.0f, f + 5.0f, rate); };
    const double fundamental = energy(Out(0), 40.0f);
    EXPECT_LT(db(energy(In(0), 80.0f) / fundamental), -100.0);
    EXPECT_LT(db(energy(In(0), 120.0f) / fundamental), -100.0);
    const double octave = energy(Out(0), 80.0f), third = energy(Out(0), 120.0f);
    EXPECT_GT(db(octave / fundamental), -40.0);
    EXPECT_GT(db(third / fundamental), -50.0);
    // Above the upper limit (and its band's ramp) nothing of weight.
    std::vector<float> diff(4096);
    for (int i = 0; i < 4096; ++i) diff[size_t(i)] = Out(0)[i] - In(0)[i];
    EXPECT_LT(db(band_energy(diff.data(), 4096, 420.0f, 20480.0f, rate) / octave), -60.0);

    // Speech at full level with a voice effect of 1 adds nothing.
    h->speech_level = 1.0f;
    Run(*h, 1);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(Out(0)[i], In(0)[i]) << i;
}

}  // namespace
