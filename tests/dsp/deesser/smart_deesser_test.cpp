// The smart de-esser with stand-ins for its emphasis and limiting steps, and with its own
// emphasis step and Agc objects: the pre-emphasis part of the frame is scaled by how much more the
// pre-emphasised version was limited; buffers, meter and lifecycle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../agc/agc_block_rig.h"
#include "dsp/agc/agc.h"
#include "dsp/deesser/deesser_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "platform/aligned.h"
#include "platform/assert_log.h"
#include "support/test_support.h"

namespace {

using namespace agc_test;

constexpr int kN = 512;

// What the stand-ins do; the step functions are plain function pointers, so they read it here.
struct StandIns {
    const SmartDeesser* block = nullptr;
    float normalPart = 1.0f;  // the emphasis stand-in writes frame x normalPart
    // Limiter stand-ins: kind 0 copies, 1 writes zeros, 2 writes noise, 3 scales by `scale`;
    // the pre-emphasis Agc's output is then multiplied by ratio[k] (or ratio0).
    int normalKind = 0, preKind = 0;
    float scale = 1.0f;
    const std::vector<float>* ratio = nullptr;
    float ratio0 = 1.0f;
    std::mt19937 rng{7};
} g;

void emphasis_stand_in(Emphasis<false, false>*, const ScratchRecord*, const ChainContext* c, float*, const float* frame,
                       float* out) {
    for (int k = 0; k < 2 * c->frameSize; ++k) out[k] = frame[k] * g.normalPart;
}

void limit_stand_in(Agc* agc, const ScratchRecord*, const ChainContext*, const float* in, float* out, int frames) {
    const bool pre = agc == g.block->preemphasis.get();
    const int kind = pre ? g.preKind : g.normalKind;
    std::normal_distribution<float> noise(0.0f, 5000.0f);
    for (int k = 0; k < 2 * frames; ++k) {
        float v = in[k];
        if (kind == 1) v = 0.0f;
        if (kind == 2) v = noise(g.rng);
        if (kind == 3) v *= g.scale;
        out[k] = v;
    }
}

// The pre-emphasis limiter gives ratio x the normal limiter's output for the same position; the
// normal limiter copies (the emphasis stand-in hands it frame x normalPart).
void ratio_stand_in(Agc* agc, const ScratchRecord*, const ChainContext*, const float* in, float* out, int frames) {
    const bool pre = agc == g.block->preemphasis.get();
    for (int k = 0; k < 2 * frames; ++k) {
        if (!pre) {
            out[k] = in[k];
            continue;
        }
        const float r = g.ratio ? (*g.ratio)[k] : g.ratio0;
        out[k] = in[k] * g.normalPart * r;
    }
}

struct Deesser {
    BlockRig rig{kN, 48000.0f, 0};
    float slope = 0.2f;
    std::unique_ptr<SmartDeesser> block{new SmartDeesser(&slope)};
    std::unique_ptr<Emphasis<false, false>> emphasis{new Emphasis<false, false>(false, nullptr)};
    std::vector<float> frame;
    Deesser() {
        g = StandIns();
        g.block = block.get();
        block->threshold = 20000.0f;
        block->divider = 0.0f;
        std::mt19937 rng(3);
        noise(frame, kN, 8000.0, rng);
    }
    void Run() { block->Process(&rig.record, rig.spectrum.data(), rig.Context(), frame.data(), emphasis.get()); }
};

TEST(SmartDeesser, ConstructionSetsBothAgcObjectsUp) {
    Deesser d;
    ASSERT_NE(d.block->normal, nullptr);
    ASSERT_NE(d.block->preemphasis, nullptr);
    EXPECT_NE(d.block->normal, d.block->preemphasis);
    for (Agc* a : {d.block->normal.get(), d.block->preemphasis.get()}) {
        EXPECT_FLOAT_EQ(a->rise_speed, 0.0024291440f);
        EXPECT_FLOAT_EQ(a->fall_speed, 0.0085880766f);
        EXPECT_EQ(a->peak_allowance[0], 1.5f);
        EXPECT_EQ(a->peak_allowance[1], 1.5f);
        EXPECT_EQ(a->soft_knee, 0);
        EXPECT_EQ(a->channel_link, 1.0f);
        EXPECT_EQ(a->extended_range, 1);
    }
    EXPECT_EQ(d.block->gain.load(), 1.0f);
    EXPECT_EQ(d.block->settings, &d.slope);
    std::unique_ptr<SmartDeesser> bare(new SmartDeesser(nullptr));
    EXPECT_EQ(*bare->settings, 0.25f);
}

// An emphasis step that changes nothing leaves no pre-emphasis part to scale: the frame comes
// back bit for bit whatever the limiters do (a swap of the buffers would show here).
TEST(SmartDeesser, WithoutPreEmphasisPartTheFrameIsBitExact) {
    const struct {
        const char* name;
        int normalKind, preKind;
        bool realAgc;
    } cases[] = {{"copies", 0, 0, false}, {"zeros", 1, 0, false}, {"noise", 2, 2, false},
                 {"zeros and noise", 1, 2, false}, {"own Agc objects", 0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deesser d;
        g.normalKind = c.normalKind;
        g.preKind = c.preKind;
        d.block->removeEmphasis = &emphasis_stand_in;  // normalPart 1: the frame itself
        if (!c.realAgc) d.block->limit = &limit_stand_in;
        d.block->threshold = 2000.0f;  // the own Agc objects limit hard
        for (int k = 0; k < 4; ++k) {
            const std::vector<float> before = d.frame;
            d.Run();
            ASSERT_EQ(std::memcmp(before.data(), d.frame.data(), sizeof(float) * before.size()), 0);
        }
    }
}

// The gain law on the pre-emphasis part: f = 1 keeps it (g = min(1, 2 (1 - 0.8) + 0.8) = 1);
// f = 0.5 is below 1 - e and halves it.
TEST(SmartDeesser, PreEmphasisPartScaledByTheLimitingRatio) {
    const struct {
        float f, g;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.9f, 1.0f}, {0.85f, 0.9f}, {0.2f, 0.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        Deesser d;
        d.block->limit = &ratio_stand_in;
        d.block->removeEmphasis = &emphasis_stand_in;
        g.normalPart = 0.25f;  // the frame is a quarter normal signal, three quarters pre-emphasis
        g.ratio0 = c.f;
        const std::vector<float> in = d.frame;
        d.Run();
        for (size_t k = 0; k < in.size(); ++k) {
            if (std::fabs(in[k] * 0.25f) <= 1.0f) continue;  // the ratio of the previous sample
            const float expected = 0.25f * in[k] + c.g * 0.75f * in[k];
            ASSERT_NEAR(d.frame[k], expected, 2e-6f * std::fabs(in[k]) + 1e-6f) << k;
        }
        EXPECT_NEAR(d.block->TakeMeter(), c.g, 1e-6f);
    }
}

// Where the limited normal value is at most 1 the ratio of the previous value carries on; the
// first such values of a call use f = 1.
TEST(SmartDeesser, SmallLimitedValuesReuseThePreviousRatio) {
    Deesser d;
    d.block->limit = &ratio_stand_in;
    d.block->removeEmphasis = &emphasis_stand_in;
    g.normalPart = 0.5f;
    std::vector<float> ratio(2 * kN);
    for (int k = 0; k < 2 * kN; ++k) {
        d.frame[k] = (k % 5 == 0 || k < 3) ? 1.5f : 4000.0f * float((k % 7) + 1);  // 1.5 x 0.5 <= 1
        ratio[k] = (k % 5 == 0 || k < 3) ? 0.01f : 0.1f + 0.1f * float(k % 4);
    }
    g.ratio = &ratio;
    const std::vector<float> in = d.frame;
    d.Run();
    float f = 1.0f;
    for (int k = 0; k < 2 * kN; ++k) {
        if (std::fabs(in[k] * 0.5f) > 1.0f) f = ratio[k];
        const float gk = f < 0.8f ? f : std::min(1.0f, 2.0f * (f - 0.8f) + 0.8f);
        ASSERT_NEAR(d.frame[k], 0.5f * in[k] + gk * 0.5f * in[k], 1e-6f * std::fabs(in[k]) + 1e-6f) << k;
    }
    EXPECT_EQ(d.frame[0], in[0]) << "before any ratio, f = 1";
}

// The limiter stand-ins of a fixed gain ratio r between the versions: the normal limiter passes
// the frame without its pre-emphasis as it is and keeps it; the pre-emphasis limiter gives r times
// that, so that f = r at every value.
const float* g_normalSeen = nullptr;
void fixed_ratio_stand_in(Agc* agc, const ScratchRecord*, const ChainContext*, const float* in, float* out,
                          int frames) {
    const bool pre = agc == g.block->preemphasis.get();
    if (!pre) g_normalSeen = in;
    for (int k = 0; k < 2 * frames; ++k) out[k] = pre ? g.ratio0 * g_normalSeen[k] : in[k];
}

// The block with its own emphasis step, a 50 us de-emphasis, on a pre-emphasised frame of two
// tones on bins of the frame (468.75 Hz and 8,062.5 Hz at 512 points, so the step's transform
// holds each in one bin): the normal limiter receives each tone scaled by the de-emphasis
// D = 1 / sqrt(1 + (f / 3183.0986)^2), and with f = 0.5 (below 1 - e) the output holds each
// tone at D + 0.5 (1 - D) of its level: the sibilance tone at 8 kHz -3.3 dB, the mid tone
// -0.05 dB. The de-emphasis gains are a refined root estimate (1e-6), the transforms' rounding
// a few 1e-7 of the frame.
TEST(SmartDeesser, OwnEmphasisStepScalesEachToneByItsPreEmphasisPart) {
    Deesser d;
    d.block->limit = &fixed_ratio_stand_in;
    g.ratio0 = 0.5f;
    const double hz[2] = {5.0 * 48000.0 / kN, 86.0 * 48000.0 / kN};
    std::fill(d.frame.begin(), d.frame.end(), 0.0f);
    for (double f : hz) add_sine(d.frame, kN, 8000.0, f, 48000.0, 0);
    const std::vector<float> in = d.frame;
    d.Run();
    for (double f : hz) {
        SCOPED_TRACE(f);
        const double D = 1.0 / std::sqrt(1.0 + std::pow(f / 3183.0986, 2.0));
        const double want = D + 0.5 * (1.0 - D);
        for (int c = 0; c < 2; ++c) {
            const double a = tone_amplitude(in.data(), kN, c, f, 48000.0, 0);
            EXPECT_NEAR(tone_amplitude(d.frame.data(), kN, c, f, 48000.0, 0), want * a, 1e-4 * a) << c;
        }
    }
    EXPECT_NEAR(d.block->TakeMeter(), 0.5f, 1e-6f);
}

// The meter keeps the lowest g until the interface takes it, which puts it back at 1.
TEST(SmartDeesser, MeterHoldsTheMinimumUntilTaken) {
    Deesser d;
    d.block->limit = &ratio_stand_in;
    d.block->removeEmphasis = &emphasis_stand_in;
    g.normalPart = 0.5f;
    for (float f : {0.7f, 0.3f, 0.6f}) {
        g.ratio0 = f;
        d.Run();
    }
    EXPECT_NEAR(d.block->TakeMeter(), 0.3f, 1e-6f);
    EXPECT_EQ(d.block->gain.load(), 1.0f);
    g.ratio0 = 0.6f;
    d.Run();
    EXPECT_NEAR(d.block->TakeMeter(), 0.6f, 1e-6f);
}

// Thresholds A / (1 + B) from every divider, a divider of -1 included, stay finite and at least
// 1,000, and the frame stays finite with the block's own Agc objects.
TEST(SmartDeesser, ThresholdStaysFiniteForEveryDivider) {
    const struct {
        float A, B;
    } cases[] = {{20000.0f, -1.0f}, {20000.0f, -1.5f}, {20000.0f, -0.999999f}, {std::nanf(""), 0.0f},
                 {20000.0f, std::nanf("")}, {500.0f, 0.0f}, {20000.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.A) + " / (1 + " + std::to_string(c.B) + ")");
        Deesser d;
        d.block->threshold = c.A;
        d.block->divider = c.B;
        for (int k = 0; k < 3; ++k) d.Run();
        for (Agc* a : {d.block->normal.get(), d.block->preemphasis.get()}) {
            EXPECT_GE(a->target_level[0], 1000.0f);
            EXPECT_TRUE(std::isfinite(a->target_level[0]));
            EXPECT_EQ(a->target_level[0], a->target_level[1]);
        }
        for (float v : d.frame) ASSERT_TRUE(std::isfinite(v));
    }
    Deesser d;
    d.block->threshold = 20000.0f;
    d.block->divider = 1.0f;
    d.Run();
    EXPECT_EQ(d.block->normal->target_level[0], 10000.0f);
}

// When the pool cannot give all three buffers the frame is left as it is and the buffers that
// were claimed go back.
TEST(SmartDeesser, FailedClaimLeavesTheFrameAndReleasesWhatWasClaimed) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    for (int freeBuffers : {0, 1, 2}) {
        SCOPED_TRACE(freeBuffers);
        Deesser d;
        d.block->limit = &limit_stand_in;
        d.block->removeEmphasis = &emphasis_stand_in;
        g.normalPart = 0.5f;
        g.preKind = 1;  // would change every sample
        ScratchPool* pool = d.rig.Pool();
        std::vector<float*> held;
        for (int i = 0; i < kScratchBufferCount - freeBuffers; ++i) held.push_back(claim_ss(pool));
        const std::vector<float> before = d.frame;
        d.Run();
        EXPECT_EQ(d.frame, before);
        int inUse = 0;
        for (int i = 0; i < kScratchBufferCount; ++i) inUse += pool->in_use[i];
        EXPECT_EQ(inUse, kScratchBufferCount - freeBuffers);
        for (float* p : held) release_ss(pool, p);
        d.Run();
        EXPECT_NE(d.frame, before) << "with buffers the block runs again";
    }
}

// ---- lifecycle ----------------------------------------------------------------------------------

struct AllocationProbe {
    int count = 0;
    int failAt = 0;
    static bool Ask(size_t, void* self) {
        auto* p = static_cast<AllocationProbe*>(self);
        return ++p->count == p->failAt;
    }
    explicit AllocationProbe(int fail = 0) : failAt(fail) { set_aligned_alloc_probe(&Ask, this); }
    ~AllocationProbe() { set_aligned_alloc_probe(nullptr, nullptr); }
};

// A reset through the virtual slot resets the base only: the Agc objects keep their state.
// Deleting the block through its base frees both Agc objects and itself.
TEST(SmartDeesserLifecycle, ResetLeavesTheAgcObjectsAndTeardownFreesThem) {
    Audio* base = nullptr;
    {
        AllocationProbe probe;
        base = new SmartDeesser(nullptr);
        EXPECT_EQ(probe.count, 3);
    }
    auto* b = static_cast<SmartDeesser*>(base);
    Agc* normal = b->normal.get();
    Agc* pre = b->preemphasis.get();
    normal->main_gain[0] = 0.25f;
    pre->combined_gain[1] = 0.5f;
    normal->frame_ready = 1;
    b->frame_ready = 1;
    b->crossfade_count = 2;
    b->gain = 0.4f;
    base->Reset();
    EXPECT_EQ(b->frame_ready, 0);
    EXPECT_EQ(b->crossfade_count, 0);
    EXPECT_EQ(b->normal.get(), normal);
    EXPECT_EQ(b->preemphasis.get(), pre);
    EXPECT_EQ(normal->main_gain[0], 0.25f);
    EXPECT_EQ(pre->combined_gain[1], 0.5f);
    EXPECT_EQ(normal->frame_ready, 1);
    EXPECT_EQ(b->gain.load(), 0.4f) << "the meter belongs to the interface";
    delete base;  // the sanitizer run checks that both Agc objects and the block are freed once
}

// An Agc that cannot be allocated ends the process after the allocation message; no block is
// left half-built.
TEST(SmartDeesserLifecycleDeathTest, FailedAgcAllocationEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int k = 2; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EXIT(
            {
                AllocationProbe probe(k);
                Audio* b = new SmartDeesser(nullptr);
                delete b;
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), "Memory allocation of size [0-9]+ failed.");
    }
}

}  // namespace
