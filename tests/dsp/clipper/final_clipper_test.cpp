// The final clipper's drive and pre-limiter on real frames: the gain path, the look-ahead
// limiter's bound and gain shape, the short frames of the low-latency chain, the bypass, a
// missing limiter record and the meters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/final_clipper.h"
#include "dsp/common/chain_context.h"
#include "platform/aligned.h"

namespace {

constexpr int kStride = 4224;
constexpr int kGuard = 64;
constexpr float kGuardValue = 12345.0f;

// The block with its settings, and planar channel buffers with guard zones on both sides.
struct Rig {
    FinalClipperSettings settings;
    std::unique_ptr<FinalClipper> block;
    ChainContext context;
    std::vector<float> storage = std::vector<float>(2 * kGuard + 2 * kStride, kGuardValue);
    uint8_t direction = 0;
    int F;
    explicit Rig(int order, bool preLimit = true, float level = 1.0f, float drive = 1.0f) : F(1 << order) {
        settings.enabled = 1;
        settings.preLimit = preLimit ? 1 : 0;
        settings.preLimitLevel = level;
        settings.drive = drive;
        block.reset(new FinalClipper(&settings));
        context.frameSize = F;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
    }
    float* X(int c) { return storage.data() + kGuard + c * kStride; }
    void Run(int channels = 2) { block->Process(&context, X(0), channels, direction); }
    bool GuardsIntact(int channels = 2) {
        for (int i = 0; i < kGuard; ++i)
            if (storage[i] != kGuardValue) return false;
        for (int c = 0; c < channels; ++c)
            for (int i = F; i < kStride; ++i)
                if (X(c)[i] != kGuardValue) return false;
        return true;
    }
};

// Steady level 10,000 with one sample at twice full scale.
void single_peak(float* x, int n, int at) {
    for (int i = 0; i < n; ++i) x[i] = 10000.0f;
    x[at] = 65534.0f;
}

TEST(FinalClipper, GainPathAppliesTheDriveExactly) {
    struct Case {
        bool preLimit, lowCpu, bypass, unity;
        float factor;  // expected factor for drive 1.3
    };
    const Case cases[] = {
        {false, false, false, false, 1.3f},  // pre-limiter off: drive only
        {true, false, true, false, 1.3f},    // bypassed: drive only, the limiter never runs
        {true, true, true, false, 1.3f},     // reduced CPU but bypassed
        {false, false, false, true, 1.0f},   // unity drive
    };
    for (const Case& k : cases) {
        Rig rig(12, k.preLimit, 1.0f, 1.3f);
        rig.settings.lowCpu = k.lowCpu;
        rig.block->bypass = k.bypass;
        rig.block->unity_drive = k.unity;
        std::mt19937 gen(3);
        std::normal_distribution<float> d(0.0f, 20000.0f);
        std::vector<float> in(2 * 4096);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i) rig.X(c)[i] = in[c * 4096 + i] = d(gen);
        rig.Run();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i) ASSERT_EQ(rig.X(c)[i], in[c * 4096 + i] * k.factor) << c << " " << i;
        EXPECT_EQ(rig.block->active, 1);
        EXPECT_FLOAT_EQ(rig.block->gain, 1.3f);
        EXPECT_EQ(rig.block->limiter->delay, 0) << "the limiter ran";
        EXPECT_TRUE(rig.GuardsIntact());
    }
}

TEST(FinalClipper, SinglePeakGainFallsOverTheStepBeforeItAndRecovers) {
    Rig rig(12);
    const int at = 2000;
    single_peak(rig.X(0), 4096, at);
    single_peak(rig.X(1), 4096, at);
    rig.Run();
    for (int c = 0; c < 2; ++c) {
        const float* y = rig.X(c);
        for (int i = 0; i < 4096; ++i) ASSERT_LE(std::fabs(y[i]), 32767.0f * 1.0001f) << i;
        const float atPeak = y[at] / 65534.0f;
        EXPECT_NEAR(atPeak, 0.5f, 0.01f);
        // Untouched well before the peak; the fall takes one step of 512 samples, linear in the
        // gain offset, and ends by the peak.
        EXPECT_GT(y[at - 1100] / 10000.0f, 0.999f);
        int fallStart = at;
        while (fallStart > 0 && y[fallStart - 1] / 10000.0f < 0.9999f) --fallStart;
        EXPECT_GE(at - fallStart, 400);
        EXPECT_LE(at - fallStart, 1024);
        for (int i = fallStart + 1; i < at; ++i) ASSERT_LE(y[i], y[i - 1] + 1e-3f) << i;
        EXPECT_NEAR(y[at - 1] / 10000.0f, atPeak, 0.01f);
        // Recovered by the end of the frame.
        EXPECT_NEAR(y[4000] / 10000.0f, 1.0f, 1e-4f);
    }
    EXPECT_NEAR(rig.block->TakeMinimumGain(0, 0), 0.5f, 0.01f);
    EXPECT_NEAR(rig.block->TakeMinimumGain(1, 1), 0.5f, 0.01f);
    EXPECT_EQ(rig.block->TakeMinimumGain(0, 0), 1.0f) << "the reader restarts the accumulator";
    EXPECT_TRUE(rig.GuardsIntact());
}

// Random frames with peaks up to about twice the level, at the chain's short frames and the long
// ones: every output sample within level x 32,767, nothing written outside the frame, with drive
// and level apart from 1.
TEST(FinalClipper, BoundHoldsAtEveryFrameSize) {
    for (int order : {7, 8, 9, 10, 11, 12}) {
        for (float drive : {1.0f, 1.4f}) {
            const float level = 1.5f;
            Rig rig(order, true, level, drive);
            rig.block->meter_flag = 1;
            std::mt19937 gen(order);
            std::uniform_real_distribution<float> u(-1.0f, 1.0f);
            for (int frame = 0; frame < 6; ++frame) {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < rig.F; ++i) {
                        const float peak = (i % 97 == 13) ? 2.0f : 0.6f;
                        rig.X(c)[i] = u(gen) * peak * level * 32768.0f / drive;
                    }
                rig.Run();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < rig.F; ++i)
                        ASSERT_LE(std::fabs(rig.X(c)[i]), level * 32767.0f * 1.0002f)
                            << "order " << order << " drive " << drive << " frame " << frame << " at " << i;
                ASSERT_TRUE(rig.GuardsIntact()) << order;
            }
            EXPECT_LE(rig.block->TakePeak(0, 1), level * 32767.0f * 1.0002f);
            EXPECT_GT(rig.block->TakeMinimumGain(0, 1), 0.2f);
        }
    }
}

TEST(FinalClipper, MissingLimiterRecordRunsTheGainPath) {
    Rig rig(12);
    struct Fail {
        static bool Probe(size_t size, void*) { return size == sizeof(PreLimiter); }
    };
    set_aligned_alloc_probe(&Fail::Probe, nullptr);
    testing::internal::CaptureStderr();
    std::unique_ptr<FinalClipper> block(new FinalClipper(&rig.settings));
    set_aligned_alloc_probe(nullptr, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Memory allocation of size"), std::string::npos);
    ASSERT_EQ(block->limiter, nullptr);
    rig.settings.drive = 0.8f;
    single_peak(rig.X(0), 4096, 100);
    uint8_t direction = 0;
    block->Process(&rig.context, rig.X(0), 1, direction);
    EXPECT_EQ(rig.X(0)[100], 65534.0f * 0.8f);
    EXPECT_EQ(rig.X(0)[0], 10000.0f * 0.8f);
    EXPECT_EQ(block->active, 1);
}

TEST(FinalClipper, MetersKeepThePeaksAndTheHistoryRing) {
    Rig rig(12);
    rig.block->meter_flag = 1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i) rig.X(c)[i] = (c ? 5000.0f : 20000.0f) * std::sin(0.01f * float(i));
    rig.Run();
    // Two channels of 4,096 samples: four history steps, each entry holding the largest output.
    EXPECT_EQ(rig.block->history_index, 4);
    EXPECT_NEAR(rig.block->peak_history[0][0].load(), 20000.0f, 20.0f);
    EXPECT_NEAR(rig.block->TakePeak(0, 0), 20000.0f, 20.0f);
    EXPECT_NEAR(rig.block->TakePeak(1, 1), 5000.0f, 5.0f);
    EXPECT_EQ(rig.block->TakePeak(0, 0), 0.0f);
    EXPECT_EQ(rig.block->peak_history[0][4].load(), 0.0f) << "the new entry is cleared";
    EXPECT_EQ(rig.direction, 1);
    rig.Run();
    EXPECT_EQ(rig.direction, 0);
    rig.block->Reset();
    EXPECT_EQ(rig.block->active, 0);
    EXPECT_EQ(rig.block->gain, 1.0f);
}

}  // namespace
