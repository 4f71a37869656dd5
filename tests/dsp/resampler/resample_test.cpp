// The windowed-sinc resampler and the sample-rate follower around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/resampler/rate_follower.h"
#include "dsp/resampler/resample.h"

namespace {

// A stereo resampler with its own window table. Configure writes the window through rs->table, so
// the pointer is set in the constructor, before a test can call it. The table is declared first
// and therefore outlives the resampler that points into it.
struct Kernel {
    Kernel() : table(kResampleWindowFloats) {
        resample_build_table(table.data());
        rs = std::make_unique<Resample<2>>();
        rs->table = table.data();
    }
    std::vector<float> table;
    std::unique_ptr<Resample<2>> rs;
};

TEST(Resample, ConfigureCases) {
    struct Case {
        int taps;
        double in, out;
        float d, e;
        int w;
    };
    // The step is in / out, and the kernel step is out / in but at most 1. The half width is taps
    // divided by the kernel step, cut to a whole number: 64,000 to 48,000 gives 0.75 and 4 / 0.75
    // = 5.33, so 5. For 400 taps at 0.5 it would be 800 and is held at 511.
    const Case cases[] = {
        {4, 44100, 48000, 0.91875f, 1.0f, 4},
        {4, 64000, 48000, 1.3333334f, 0.75f, 5},
        {16, 48000, 48000, 1.0f, 1.0f, 16},
        {400, 96000, 48000, 2.0f, 0.5f, 511},  // at most 511
        {4, 0, 48000, 1.0f, 1.0f, 4},           // no rate: ratio 1
    };
    for (const Case& c : cases) {
        Kernel k;
        // Both positions are moved off zero first, so that the zeros below prove that Configure
        // resets them.
        k.rs->write_pos.Move(77);
        k.rs->read_pos = 12.5;
        k.rs->Configure(c.taps, true, c.in, c.out);
        EXPECT_FLOAT_EQ(k.rs->step.load(), c.d) << c.in;
        EXPECT_FLOAT_EQ(k.rs->kernel_step.load(), c.e) << c.in;
        EXPECT_EQ(k.rs->half_taps, c.w) << c.in;
        EXPECT_EQ(k.rs->write_pos.Observe(), 0);
        EXPECT_EQ(k.rs->read_pos.load(), 0.0);
        // The window: 1 at the centre, small at the ends, nothing beyond 2W.
        EXPECT_FLOAT_EQ(k.table[c.w], 1.0f);
        // The first point of a raised cosine that reaches 1 at index w. For w = 4 it is 0.5 x (1 -
        // cos 36 degrees), about 0.095.
        EXPECT_NEAR(k.table[0], 0.5 * (1.0 - std::cos(M_PI / (c.w + 1))), 1e-6);
        EXPECT_EQ(k.table[2 * c.w + 1], 0.0f);
    }
}

// The sinc part is built once for every resampler and never touched by Configure.
TEST(Resample, SincPartBuiltOnceAndShared) {
    Kernel k;
    const float* sinc = k.rs->sinc;
    ASSERT_EQ(sinc, resample_sinc_table());
    EXPECT_EQ(Kernel().rs->sinc, sinc);
    // The centre of the table, with 256 entries per input frame: one frame away the sinc crosses
    // zero, and half a frame away it is 2 / pi, about 0.637.
    EXPECT_EQ(sinc[264192], 1.0f);
    EXPECT_NEAR(sinc[264192 + 256], 0.0f, 1e-6f);
    EXPECT_NEAR(sinc[264192 + 128], 2.0f / M_PI, 1e-6f);
    // The whole table is compared, since a write by one resampler would change the output of every
    // other one sharing it.
    std::vector<float> before(sinc, sinc + kResampleSincFloats);
    k.rs->Configure(30, true, 44100, 48000);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), sinc));
}

TEST(Resample, UnitRatioOnAFrameGivesTheFrame) {
    Kernel k;
    k.rs->Configure(16, true, 48000, 48000);
    for (int i = 0; i < 100; ++i) {
        // The channels carry different signals, so swapped or mixed channels would show.
        const float f[2] = {float(i * i % 37), -float(i)};
        k.rs->Push(f);
    }
    int produced = 0;
    while (k.rs->CanProduce()) {
        float out[2];
        // Read before ProduceOutput, which moves the position on by one step.
        const double pos = k.rs->read_pos.load();
        k.rs->ProduceOutput(out);
        const int c = int(pos);
        // Earlier outputs reach back before the first frame pushed. From 16 on, the sinc is zero
        // at every neighbouring frame and the output is the frame itself.
        if (c >= 16) {
            EXPECT_NEAR(out[0], float(c * c % 37), 1e-4f) << c;
            EXPECT_NEAR(out[1], -float(c), 1e-4f) << c;
        }
        ++produced;
    }
    // An output at position p needs frames up to p + 16, so with 100 frames the last position is
    // 83, which makes 84 outputs.
    EXPECT_EQ(produced, 100 - 16);
}

TEST(Resample, ConstantStaysConstantAtAnyStep) {
    // Steps below, at and above 1. The kernel weights must add up to 1 at every fractional
    // position, or the constant would ripple.
    for (double in : {44100.0, 48000.0, 52000.0, 96000.0, 30000.0}) {
        Kernel k;
        k.rs->Configure(8, true, in, 48000.0);
        const float f[2] = {1234.5f, -77.0f};
        for (int i = 0; i < 2000; ++i) k.rs->Push(f);
        int n = 0;
        while (k.rs->CanProduce()) {
            // The first outputs reach back before the first frame (the ring's start is empty).
            const bool settled = k.rs->read_pos.load() > k.rs->half_taps;
            float out[2];
            k.rs->ProduceOutput(out);
            if (!settled) continue;
            ASSERT_NEAR(out[0], 1234.5f, 0.01f) << in;
            ASSERT_NEAR(out[1], -77.0f, 0.001f) << in;
            ++n;
        }
        // The fewest come at 96 kHz: a step of 2 turns 2,000 frames into just under 1,000 outputs,
        // less the few at the edges.
        EXPECT_GT(n, 900);
    }
}

// 44.1 to 48 kHz: a 1 kHz sine keeps its frequency and its level within 0.01 dB, with the
// follower's 16 half taps and with the loudness meter's 4.
TEST(Resample, SineKeepsFrequencyAndLevel) {
    for (int taps : {16, 4}) {
        Kernel k;
        k.rs->Configure(taps, true, 44100, 48000);
        const double amplitude = 10000.0;
        std::vector<float> out;
        for (int i = 0; i < 44100 * 2; ++i) {
            const float v = float(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
            const float f[2] = {v, v};
            k.rs->Push(f);
            // Draining after each push keeps only about a kernel's half width waiting in the ring,
            // not all 88,200 frames.
            while (k.rs->CanProduce()) {
                float o[2];
                k.rs->ProduceOutput(o);
                out.push_back(o[0]);
            }
        }
        // Two seconds give close to 96,000 outputs.
        ASSERT_GT(out.size(), 90000u);
        // Output frame j lies at input time j x 44,100 / 48,000: at 48 kHz the sine is the same.
        double err = 0.0, power = 0.0;
        // 48 outputs span 44.1 input frames, more than the 16 half taps, so the empty start of the
        // ring is behind them.
        for (size_t j = 48; j < out.size(); ++j) {
            const double ref = amplitude * std::sin(2.0 * M_PI * 1000.0 * j / 48000.0);
            power += double(out[j]) * out[j];
            err = std::max(err, std::fabs(out[j] - ref));
        }
        const double rms = std::sqrt(power / double(out.size() - 48));
        EXPECT_NEAR(20.0 * std::log10(rms / (amplitude / std::sqrt(2.0))), 0.0, 0.01) << taps;
        EXPECT_LT(err, amplitude * 0.003) << taps << ": a frequency or phase error would show here";
    }
}

// ---- RateFollower ------------------------------------------------------------------------------

struct FakeClock {
    // Static, so that read() needs no object when it is assigned to a follower's clock. The time
    // is thus shared by all tests, and follower() sets it back. It counts seconds.
    static int64_t now;
    static int64_t read() { return now; }
};
int64_t FakeClock::now = 1000;

std::unique_ptr<RateFollower, void (*)(RateFollower*)> follower() {
    FakeClock::now = 1000;
    RateFollower* f = rate_follower_create();
    // Replaced before the first SetRatio, so the follower never mixes real time with the test's.
    f->clock = FakeClock::read;
    return {f, rate_follower_free};
}

TEST(RateFollower, OnTargetKeepsTheBaseRatio) {
    auto f = follower();
    for (int i = 0; i < 3000; ++i) {
        const float step = f->SetRatio(48000.0f, 0.5f, 1.0f, 1.002f);
        ASSERT_FLOAT_EQ(f->final_ratio, 1.002f) << i;
        ASSERT_FLOAT_EQ(step, 1.002f);
    }
    EXPECT_FLOAT_EQ(f->resampler.step.load(), 1.002f);
    EXPECT_FLOAT_EQ(f->base_ratio, 1.002f);
    EXPECT_FLOAT_EQ(f->ratio_share, 1.002f);
    // A base ratio outside 0.5..2 counts as 1.
    f->SetRatio(48000.0f, 0.5f, 1.0f, 3.0f);
    EXPECT_FLOAT_EQ(f->final_ratio, 1.0f);
}

// Fed b = 1 the demand is 2: the ratio settles at 1 + max(turbo, adjust) within max_change.
TEST(RateFollower, FullBufferSettlesAtTheBound) {
    struct Case {
        const char* name;
        float turbo;
        float settle;
    };
    // With a turbo of 0.1 the limit max_change holds the ratio at 1.01; with 0.005 the result lies
    // inside the limit and is reached in full.
    const Case cases[] = {{"defaults", 0.1f, 1.01f}, {"engine's (turbo = adjust)", 0.005f, 1.005f}};
    for (const Case& c : cases) {
        auto f = follower();
        f->turbo_speed = c.turbo;
        for (int i = 0; i < 3000; ++i) f->SetRatio(48000.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_NEAR(f->final_ratio, c.settle, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(f->median_demand, 2.0f) << c.name;
        // The correction multiplies the base ratio, and a new base counts from the very next call:
        // 0.99 x 1.01 = 0.9999.
        f->SetRatio(48000.0f, 1.0f, 1.0f, 0.99f);
        EXPECT_NEAR(f->final_ratio, 0.99f * c.settle, 1e-6f) << c.name;
    }
}

TEST(RateFollower, ElevenSecondsPauseRestartsTenDoNot) {
    for (int pause : {10, 11}) {
        auto f = follower();
        for (int i = 0; i < 1500; ++i) f->SetRatio(48000.0f, 1.0f, 1.0f, 1.0f);
        ASSERT_FLOAT_EQ(f->median_demand, 2.0f);
        FakeClock::now += pause;
        // The demand is twice the fill, so this call adds a 1 to a history of 2s. A kept history
        // outvotes it and the median stays 2; after a restart it is the only value and the median
        // is 1.
        f->SetRatio(48000.0f, 0.5f, 1.0f, 1.0f);
        if (pause == 11) {
            EXPECT_FLOAT_EQ(f->median_demand, 1.0f) << "histories restarted";
            EXPECT_FLOAT_EQ(f->final_ratio, 1.0f);
            EXPECT_FALSE(f->history_full);
        } else {
            EXPECT_FLOAT_EQ(f->median_demand, 2.0f) << "histories kept";
            EXPECT_TRUE(f->history_full);
        }
    }
}

// A measurement that is not a number counts as on target; the sorted window stays a sorted
// permutation of the history.
TEST(RateFollower, NonFiniteMeasurementKeepsTheSortedWindow) {
    auto f = follower();
    for (int i = 0; i < 2500; ++i) {
        // The fill climbs from 0.3 to about 0.7 and drops back every 1,000 calls, so new values
        // enter the sorted window at different places.
        float b = 0.3f + 0.0004f * float(i % 1000);
        if (i % 7 == 0) b = NAN;
        if (i % 11 == 0) b = INFINITY;
        f->SetRatio(48000.0f, b, 1.0f, 1.0f);
        ASSERT_TRUE(std::isfinite(f->final_ratio));
    }
    // Sorting a copy of the history must give the current one of the sorted buffers exactly. A
    // lost, doubled or misplaced value would break the match.
    std::vector<float> history(f->demand_history, f->demand_history + kFollowerHistory);
    std::sort(history.begin(), history.end());
    const float* sorted = f->sorted_demand[f->sorted_current];
    EXPECT_TRUE(std::equal(history.begin(), history.end(), sorted));
}

TEST(RateFollower, QualityChangeReconfiguresTheResampler) {
    auto f = follower();
    f->SetRatio(48000.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(f->resampler.half_taps, 16);
    const float frame[2] = {1.0f, 1.0f};
    // Frames in the ring make the later write position of 0 meaningful: the new quality takes
    // effect in the next SetRatio, which reconfigures and empties the ring.
    for (int i = 0; i < 100; ++i) f->resampler.Push(frame);
    f->quality = 32;
    f->SetRatio(48000.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(f->resampler.half_taps, 32);
    EXPECT_EQ(f->resampler.write_pos.Observe(), 0);
    EXPECT_FLOAT_EQ(f->table[32], 1.0f);
}

// Closed loop: a device 100 ppm fast writes into the follower's ring; the processing takes 480
// frames every 10 ms and tells the follower how full the ring is (0.5 on target). The fill stays
// bounded; without the follower it would grow by 4.8 frames a second.
TEST(RateFollower, ClosedLoopKeepsTheFifoBounded) {
    auto f = follower();
    // A short kernel, because the loop produces about 43 million frames.
    f->quality = 2;
    const int target = 2000;
    // The first call configures the resampler, which resets the ring positions, so it has to come
    // before the ring is filled.
    f->SetRatio(48000.0f, 0.5f, 1.0f, 1.0f);
    const float frame[2] = {0.0f, 0.0f};
    for (int i = 0; i < target; ++i) f->resampler.Push(frame);
    double owed = 0.0;
    int lowest = 1 << 30, highest = 0;
    const int ticks = 100 * 900;  // 15 minutes
    for (int t = 0; t < ticks; ++t) {
        // The fraction is carried over: 480.048 frames are due per tick, so about every 21st tick
        // writes 481.
        owed += 480.0 * 1.0001;
        const int in = int(owed);
        owed -= in;
        for (int i = 0; i < in; ++i) f->resampler.Push(frame);
        for (int i = 0; i < 480 && f->resampler.CanProduce(); ++i) {
            float out[2];
            f->resampler.ProduceOutput(out);
        }
        // 100 ticks of 10 ms make one second of the follower's clock.
        if (t % 100 == 0) ++FakeClock::now;
        const int fill = f->resampler.Backlog();
        // A fill equal to the target gives 0.5; 2,200 frames would give 0.55 and call for a higher
        // ratio, which uses up input faster.
        f->SetRatio(48000.0f, 0.5f * fill / target, 1.0f, 1.0f);
        // The first five minutes are left for settling.
        if (t > ticks / 3) {
            lowest = std::min(lowest, fill);
            highest = std::max(highest, fill);
        }
    }
    EXPECT_GT(lowest, target - 400);
    EXPECT_LT(highest, target + 400);
    // The tolerance is half the 100 ppm offset, so a ratio stuck at 1 would fail.
    EXPECT_NEAR(f->final_ratio, 1.0001f, 5e-5f);
}

TEST(RateFollower, OutputEstimateForBufferSizing) {
    auto f = follower();
    f->SetRatio(48000.0f, 0.5f, 1.0f, 1.0f);
    // W = 16, D = 1: 100 frames in the ring and 50 to come give (150 - 16) + 2.
    const float frame[2] = {0.0f, 0.0f};
    for (int i = 0; i < 100; ++i) f->resampler.Push(frame);
    EXPECT_EQ(follower_output_frames(*f, 50), 136);
    EXPECT_EQ(follower_output_frames(*f, 0), 86);
    int produced = 0;
    while (f->resampler.CanProduce()) {
        float out[2];
        f->resampler.ProduceOutput(out);
        ++produced;
    }
    // The drained ring holds 16 frames, so the estimate is down to the 2 spare ones and the bound
    // is 86, the figure given before draining.
    EXPECT_LE(produced, follower_output_frames(*f, 0) + 84);
    EXPECT_EQ(produced, 84);
}

}  // namespace
