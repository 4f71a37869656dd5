// The R128 loudness meter: EBU Tech 3341-style cases, libebur128 as the oracle, and the
// integration's bookkeeping.
#include <gtest/gtest.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/loudness/r128.h"

namespace {

constexpr int kStride = 25088;  // floats per channel of the collect loop's buffers
constexpr double kFullScale = 32768.0;

float lufs_of(float sliding) { return 20.0f * std::log10(std::max(sliding, 1e-30f)); }

// Stereo signal (left, right) generated segment by segment.
struct Signal {
    std::vector<float> left, right;
    void Tone(double dbfs, double seconds, int rate, double& phase) {
        const double a = std::pow(10.0, dbfs / 20.0) * kFullScale;
        const double w = 2.0 * M_PI * 1000.0 / rate;
        const long n = std::lround(seconds * rate);
        for (long i = 0; i < n; ++i) {
            const float v = static_cast<float>(a * std::sin(phase));
            phase = std::fmod(phase + w, 2.0 * M_PI);
            left.push_back(v);
            right.push_back(v);
        }
    }
    void Silence(double seconds, int rate) {
        const long n = std::lround(seconds * rate);
        left.insert(left.end(), n, 0.0f);
        right.insert(right.end(), n, 0.0f);
    }
};

// Feeds a signal to the meter in collect-loop blocks; after every block runs a full integration
// pass and calls back with the meter.
template <class F>
void feed(R128& meter, const Signal& s, int rate, int block, F&& each) {
    std::vector<float> buf(2 * kStride);
    for (size_t at = 0; at < s.left.size(); at += block) {
        const int n = static_cast<int>(std::min<size_t>(block, s.left.size() - at));
        std::copy_n(s.left.begin() + at, n, buf.begin());
        std::copy_n(s.right.begin() + at, n, buf.begin() + kStride);
        meter.AddSamplesResampled(rate, 2, n, buf.data());
        meter.UpdateIntegrated(kR128Bins);
        each(meter, (at + n) / double(rate));
    }
}

struct Segment {
    double dbfs;  // below -200: silence
    double seconds;
    bool steady;  // the momentary value is checked in its middle
};

struct Case {
    const char* name;
    std::vector<Segment> segments;
    float integrated;  // NaN: not checked (blocks on a burst's edges count as well)
};

class R128Rates : public ::testing::TestWithParam<int> {};

// EBU Tech 3341 style: 1 kHz tones (the K-weighting is 0 dB there; a -23 dBFS stereo sine is
// -23 LUFS), read as the integrated value and, in the steady middle of each tone, the 400 ms
// sliding value. Odd block lengths make the halving carry its phase from call to call.
TEST_P(R128Rates, TechTableReadsWithinATenthOfALoudnessUnit) {
    const int rate = GetParam();
    const std::vector<Case> cases = {
        {"-23 dBFS 20 s", {{-23, 20, true}}, -23.0f},
        {"-33 dBFS 20 s", {{-33, 20, true}}, -33.0f},
        {"-36/-23/-36", {{-36, 10, true}, {-23, 60, true}, {-36, 10, true}}, -23.0f},
        {"-72/-36/-23/-36/-72", {{-72, 10, true}, {-36, 10, true}, {-23, 60, true}, {-36, 10, true}, {-72, 10, true}},
         -23.0f},
        {"-26/-20/-26", {{-26, 20, true}, {-20, 20.1, true}, {-26, 20, true}}, -23.0f},
        {"momentary bursts",
         {{-300, 2, false}, {-23, 1, true}, {-300, 3, false}, {-23, 1, true}, {-300, 3, false}, {-23, 1, true},
          {-300, 2, false}},
         NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto meter = std::make_unique<R128>();
        Signal s;
        double phase = 0.0;
        struct Window {
            double from, to, dbfs;
        };
        std::vector<Window> steady;
        double t = 0.0;
        for (const Segment& g : c.segments) {
            if (g.dbfs < -200) s.Silence(g.seconds, rate);
            else s.Tone(g.dbfs, g.seconds, rate, phase);
            // The 400 ms block lies wholly inside the tone and clear of its edges.
            if (g.steady && g.seconds >= 1.0) steady.push_back({t + 0.5, t + g.seconds - 0.05, g.dbfs});
            t += g.seconds;
        }
        int checked = 0;
        feed(*meter, s, rate, rate / 50 + 1, [&](R128& m, double now) {
            for (const Window& w : steady)
                if (now >= w.from && now <= w.to) {
                    EXPECT_NEAR(lufs_of(m.sliding_values[0].load()), w.dbfs, 0.1) << "at " << now;
                    ++checked;
                }
        });
        EXPECT_GT(checked, 10);
        if (!std::isnan(c.integrated)) {
            EXPECT_NEAR(meter->UpdateIntegrated(kR128Bins), c.integrated, 0.1f);
        }
    }
}

// Pink noise (Kellet's filter) band-limited to 15 kHz, so halving 96 and 192 kHz aliases nothing.
class PinkNoise {
public:
    PinkNoise(int rate, unsigned seed) : rng_(seed) {
        // Three cascaded Butterworth-Q low-passes at 15 kHz.
        const double w = 2.0 * M_PI * 15000.0 / rate, alpha = std::sin(w) / (2.0 * 0.7071), cw = std::cos(w);
        const double a0 = 1.0 + alpha;
        b0_ = (1.0 - cw) / 2.0 / a0;
        b1_ = (1.0 - cw) / a0;
        a1_ = -2.0 * cw / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    // One sample of unit-ish RMS.
    double Next() {
        const double white = dist_(rng_);
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        double x = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362) * 0.11;
        b[6] = white * 0.115926;
        for (auto& h : hist_) {
            const double y = b0_ * x + b1_ * h[0] + b0_ * h[1] - a1_ * h[2] - a2_ * h[3];
            h[1] = h[0];
            h[0] = x;
            h[3] = h[2];
            h[2] = y;
            x = y;
        }
        return x;
    }

private:
    std::mt19937 rng_;
    std::normal_distribution<double> dist_{0.0, 1.0};
    double b[7] = {};
    double b0_, b1_, a1_, a2_;
    double hist_[3][4] = {};
};

// A programme of pink-noise segments at the given levels (dBFS of the noise's RMS, roughly) with
// silences between them.
Signal programme(int rate, unsigned seed, double seconds, double lowDb, double highDb, double gapMax) {
    Signal s;
    std::mt19937 pick(seed);
    std::uniform_real_distribution<double> level(lowDb, highDb), length(1.0, 8.0), gap(0.2, gapMax);
    PinkNoise l(rate, seed * 2 + 1), r(rate, seed * 2 + 2);
    while (s.left.size() < size_t(seconds * rate)) {
        const double g = std::pow(10.0, level(pick) / 20.0) * kFullScale * 4.0;
        const long n = std::lround(length(pick) * rate);
        for (long i = 0; i < n; ++i) {
            s.left.push_back(static_cast<float>(l.Next() * g));
            s.right.push_back(static_cast<float>(r.Next() * g));
        }
        s.Silence(gap(pick), rate);
    }
    s.left.resize(size_t(seconds * rate));
    s.right.resize(size_t(seconds * rate));
    return s;
}

double clamp_low(double lufs) { return std::max(lufs, -70.0); }

// Runs the meter and libebur128 side by side in 100 ms steps. The meter is always given 8 frames
// more than the oracle, which covers its resampler's look-ahead, so after each step both have
// closed the block that ends on the step.
void compare_with_oracle(const Signal& s, int rate, double fromSeconds, bool slidingToo) {
    auto meter = std::make_unique<R128>();
    ebur128_state* st = ebur128_init(2, rate, EBUR128_MODE_M | EBUR128_MODE_I);
    ASSERT_NE(st, nullptr);
    const int hop = rate / 10;
    std::vector<float> inter(2 * hop), buf(2 * kStride);
    std::vector<double> momentary;  // oracle's block powers, one per step
    size_t fed = 0;
    int compared = 0;
    for (size_t at = 0; at + hop + 8 <= s.left.size(); at += hop) {
        for (int i = 0; i < hop; ++i) {
            inter[2 * i] = static_cast<float>(s.left[at + i] / kFullScale);
            inter[2 * i + 1] = static_cast<float>(s.right[at + i] / kFullScale);
        }
        ASSERT_EQ(ebur128_add_frames_float(st, inter.data(), hop), EBUR128_SUCCESS);
        const size_t until = at + hop + 8;
        const int n = static_cast<int>(until - fed);
        std::copy_n(s.left.begin() + fed, n, buf.begin());
        std::copy_n(s.right.begin() + fed, n, buf.begin() + kStride);
        meter->AddSamplesResampled(rate, 2, n, buf.data());
        fed = until;
        const float integrated = meter->UpdateIntegrated(kR128Bins);
        double m = 0.0;
        ebur128_loudness_momentary(st, &m);
        const double now = (at + hop) / double(rate);
        // The meter's first block closes at 400 ms; the oracle's earlier windows are partial.
        momentary.push_back(std::isfinite(m) && now > 0.35 ? std::pow(10.0, m / 10.0) : 0.0);
        if (now < fromSeconds - 1e-9) continue;
        double global = 0.0;
        ebur128_loudness_global(st, &global);
        ASSERT_NEAR(clamp_low(integrated), clamp_low(std::isfinite(global) ? global : -100.0), 0.1)
            << "integrated at " << now << " s";
        ++compared;
        if (!slidingToo) continue;
        for (int w = 0; w < 4; ++w) {
            const int len = R128::kSlidingLengths[w];
            double sum = 0.0;
            for (int k = 0; k < len; ++k) {
                const int idx = static_cast<int>(momentary.size()) - 1 - k;
                sum += idx >= 0 ? momentary[idx] : 0.0;
            }
            const double ref = sum > 0.0 ? 10.0 * std::log10(sum / len) : -100.0;
            ASSERT_NEAR(clamp_low(lufs_of(meter->sliding_values[w].load())), clamp_low(ref), 0.1)
                << "window " << len << " at " << now << " s";
        }
    }
    EXPECT_GT(compared, 5);
    ebur128_destroy(&st);
}

TEST_P(R128Rates, PinkProgrammeAgreesWithLibebur128) {
    const int rate = GetParam();
    compare_with_oracle(programme(rate, 7, 120.0, -40.0, -10.0, 3.0), rate, 1.0, true);
}

// A programme just above the absolute gate with gaps: blocks of the gaps' edges below -70 must not
// count, whatever bin the dither would give them, nor the quiet blocks' bins stand in for their
// power.
TEST_P(R128Rates, QuietProgrammeWithGapsAgreesWithLibebur128) {
    const int rate = GetParam();
    const Signal s = programme(rate, 11, 40.0, -73.0, -72.0, 1.5);
    ebur128_state* st = ebur128_init(2, rate, EBUR128_MODE_I);
    std::vector<float> inter(2 * s.left.size());
    for (size_t i = 0; i < s.left.size(); ++i) {
        inter[2 * i] = static_cast<float>(s.left[i] / kFullScale);
        inter[2 * i + 1] = static_cast<float>(s.right[i] / kFullScale);
    }
    ebur128_add_frames_float(st, inter.data(), s.left.size());
    double global = 0.0;
    ebur128_loudness_global(st, &global);
    ebur128_destroy(&st);
    ASSERT_GT(global, -69.5) << "the programme should lie a little above the gate";
    ASSERT_LT(global, -66.0);
    compare_with_oracle(s, rate, 1.0, false);
}

INSTANTIATE_TEST_SUITE_P(Rates, R128Rates, ::testing::Values(48000, 44100, 96000, 192000));

// Block powers for an RMS of the given loudness.
double power_of(double lufs) { return std::pow(10.0, (lufs + 87.99615) / 10.0); }

// Twelve days of blocks: loud blocks and two groups a third of a dB either side of the relative
// gate. A sum that loses additions moves the gate across one of them.
TEST(R128Integration, TenMillionBlocksKeepTheIntegratedValue) {
    auto meter = std::make_unique<R128>();
    // Mean power m of 8 blocks at 1 (-10 LUFS) and two at g x 10^(-+0.035), g = m / 10.
    double m = 1.0;
    for (int i = 0; i < 50; ++i) m = (8.0 + 0.1 * m * (std::pow(10.0, -0.035) + std::pow(10.0, 0.035))) / 10.0;
    const double above = 0.1 * m * std::pow(10.0, 0.035), below = 0.1 * m * std::pow(10.0, -0.035);
    const double loud = power_of(-10.0);
    const double pattern[10] = {loud, loud, loud, loud, above * loud, loud, loud, loud, loud, below * loud};
    const double expected = 10.0 * std::log10((8.0 + above) / 9.0) - 10.0;
    for (long b = 0; b < 10'000'000; ++b) meter->CloseBlock(pattern[b % 10]);
    EXPECT_EQ(meter->absolute_count.load(), 10'000'000u);
    EXPECT_NEAR(meter->UpdateIntegrated(kR128Bins), expected, 0.01);
}

TEST(R128Integration, PassSpreadOverCallsEqualsOnePass) {
    auto once = std::make_unique<R128>();
    auto spread = std::make_unique<R128>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> level(-50.0, -5.0);
    for (int b = 0; b < 3000; ++b) {
        const double p = power_of(level(rng));
        once->CloseBlock(p);
        spread->CloseBlock(p);
    }
    const float whole = once->UpdateIntegrated(kR128Bins);
    float part = spread->UpdateIntegrated(7);
    int calls = 1;
    while (spread->scan_pos >= 0) {
        part = spread->UpdateIntegrated(7);
        ++calls;
    }
    EXPECT_GT(calls, 100);
    EXPECT_EQ(part, whole);
    EXPECT_GT(whole, -40.0f);
}

TEST(R128Integration, NoMeasurementUntilABlockPassesTheGate) {
    auto meter = std::make_unique<R128>();
    EXPECT_EQ(meter->UpdateIntegrated(kR128Bins), kR128NoMeasurement) << "after construction";
    // Digital silence and dither-level blocks stay below the gate.
    std::vector<float> buf(2 * kStride, 0.0f);
    for (int k = 0; k < 100; ++k) meter->AddSamplesResampled(48000, 2, 4800, buf.data());
    EXPECT_EQ(meter->absolute_count.load(), 0u);
    EXPECT_EQ(meter->UpdateIntegrated(kR128Bins), kR128NoMeasurement) << "silence";
    meter->CloseBlock(power_of(-70.5));
    EXPECT_EQ(meter->UpdateIntegrated(kR128Bins), kR128NoMeasurement) << "just below the gate";
    meter->CloseBlock(power_of(-30.0));
    EXPECT_NEAR(meter->UpdateIntegrated(kR128Bins), -30.0f, 0.01f);
    meter->Reset(false);
    EXPECT_EQ(meter->UpdateIntegrated(kR128Bins), kR128NoMeasurement) << "after a reset";
}

// The first block closes 400 ms after a reset, then one every 100 ms.
TEST(R128Blocks, FirstBlockAfterFourHundredMilliseconds) {
    auto meter = std::make_unique<R128>();
    Signal s;
    double phase = 0.0;
    s.Tone(-20.0, 1.0, 48000, phase);
    std::vector<float> buf(2 * kStride);
    size_t at = 0;
    auto add = [&](int n) {
        std::copy_n(s.left.begin() + at, n, buf.begin());
        std::copy_n(s.right.begin() + at, n, buf.begin() + kStride);
        meter->AddSamplesResampled(48000, 2, n, buf.data());
        at += n;
    };
    add(19199);
    EXPECT_EQ(meter->sliding_values[0].load(), 0.0f);
    add(1);
    EXPECT_NEAR(lufs_of(meter->sliding_values[0].load()), -20.0f, 0.1f) << "closed at 19,200 samples";
    const float first = meter->sliding_values[1].load();
    add(4799);
    EXPECT_EQ(meter->sliding_values[1].load(), first);
    add(1);
    EXPECT_NEAR(meter->sliding_values[1].load(), first * std::sqrt(2.0f), first * 1e-3f)
        << "the next one 4,800 samples later";
}

// Above 64 kHz every 2nd or 4th sample is kept, counted across calls: blocks of odd lengths keep
// the same samples as blocks of whole multiples, so both meters read the same.
TEST(R128Blocks, HalvingCarriesItsPhaseAcrossCalls) {
    for (int rate : {96000, 192000}) {
        Signal s;
        for (int i = 0; i < rate; ++i) {
            const double t = double(i) / rate;
            const float v = float(3000.0 * std::sin(2.0 * M_PI * (200.0 * t + 900.0 * t * t)));
            s.left.push_back(v);
            s.right.push_back(-v);
        }
        auto odd = std::make_unique<R128>();
        auto whole = std::make_unique<R128>();
        feed(*odd, s, rate, 1001, [](R128&, double) {});
        feed(*whole, s, rate, 24000, [](R128&, double) {});
        for (int w = 0; w < 4; ++w)
            EXPECT_FLOAT_EQ(odd->sliding_values[w].load(), whole->sliding_values[w].load()) << rate << " " << w;
        EXPECT_GT(whole->sliding_values[0].load(), 0.0f);
    }
}

// The interface's reset waits for the collect thread; with the flag clear the sliding values go
// on while the integration starts afresh.
TEST(R128Reset, RequestCarriedOutByTheFeedKeepsTheSlidingValues) {
    auto meter = std::make_unique<R128>();
    Signal s;
    double phase = 0.0;
    s.Tone(-20.0, 3.0, 48000, phase);
    feed(*meter, s, 48000, 960, [](R128&, double) {});
    ASSERT_NEAR(meter->UpdateIntegrated(kR128Bins), -20.0f, 0.1f);
    const float sliding = meter->sliding_values[2].load();
    gui_reset_loudness_meter(meter.get());
    gui_reset_loudness_meter(nullptr);
    EXPECT_TRUE(meter->ResetPending());
    EXPECT_NEAR(meter->UpdateIntegrated(kR128Bins), -20.0f, 0.1f) << "not carried out by the integration";
    std::vector<float> buf(2 * kStride, 0.0f);
    meter->AddSamplesResampled(48000, 2, 16, buf.data());
    EXPECT_FALSE(meter->ResetPending());
    EXPECT_EQ(meter->UpdateIntegrated(kR128Bins), kR128NoMeasurement);
    EXPECT_EQ(meter->absolute_count.load(), 0u);
    EXPECT_EQ(meter->sliding_values[2].load(), sliding);
    meter->Reset(true);
    EXPECT_EQ(meter->sliding_values[2].load(), 0.0f);
}

// A mono feed counts the left channel alone.
TEST(R128Blocks, MonoCountsTheLeftChannelAlone) {
    auto mono = std::make_unique<R128>();
    Signal s;
    double phase = 0.0;
    s.Tone(-20.0, 2.0, 48000, phase);
    std::vector<float> buf(2 * kStride);
    for (size_t at = 0; at < s.left.size(); at += 4800) {
        std::copy_n(s.left.begin() + at, 4800, buf.begin());
        mono->AddSamplesResampled(48000, 1, 4800, buf.data());
    }
    EXPECT_NEAR(lufs_of(mono->sliding_values[0].load()), -23.01f, 0.05f);
}

// The same seed gives the same dither, so the same bins.
TEST(R128Blocks, DitherIsTheMetersOwnAndSeedable) {
    auto a = std::make_unique<R128>();
    auto b = std::make_unique<R128>();
    a->SeedDither(5);
    b->SeedDither(5);
    std::srand(1);
    for (int k = 0; k < 200; ++k) {
        a->CloseBlock(power_of(-40.0 + 0.01 * k));
        std::rand();
        b->CloseBlock(power_of(-40.0 + 0.01 * k));
    }
    for (int bin = 0; bin < kR128Bins; ++bin) ASSERT_EQ(a->histogram[bin].load(), b->histogram[bin].load()) << bin;
}

}  // namespace

namespace {

// ---- Teardown ----------------------------------------------------------------------------------

struct AllocationCount {
    int count = 0;
    int failAt = -1;  // the allocation (from 0) that fails, -1 none
    static bool Probe(size_t, void* context) {
        auto* self = static_cast<AllocationCount*>(context);
        return self->count++ == self->failAt;
    }
};

// The meter owns four allocations: itself, its two channel resamplers and the kernel table. The
// destructor frees the table, then the resamplers last channel first, skipping one that is not
// attached; the sanitizer build checks that nothing is left or freed twice.
TEST(R128Teardown, FreesTheTableAndTheResamplers) {
    AllocationCount a;
    set_aligned_alloc_probe(AllocationCount::Probe, &a);
    R128* meter = new R128();
    set_aligned_alloc_probe(nullptr, nullptr);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(a.count, 4);
    std::vector<float> buf(2 * kStride, 100.0f);
    meter->AddSamplesResampled(44100, 2, 4410, buf.data());  // configures and uses the resamplers
    delete meter;

    R128* detached = new R128();
    detached->channels[1].resampler.reset();
    delete detached;
}

// A failed allocation while the meter is built is reported with its size, and the process cannot
// go on without the meter.
TEST(R128TeardownDeathTest, FailedAllocationEndsTheProcess) {
    for (int failAt : {1, 3}) {
        EXPECT_EXIT(
            {
                AllocationCount a;
                a.failAt = failAt;
                set_aligned_alloc_probe(AllocationCount::Probe, &a);
                R128* meter = new R128();
                set_aligned_alloc_probe(nullptr, nullptr);
                delete meter;
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "Memory allocation of size [0-9]+ failed.")
            << failAt;
    }
}

}  // namespace
