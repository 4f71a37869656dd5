// The one-minute level meter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/loudness/metering.h"

namespace {

std::unique_ptr<Metering> meter_at(float rate) {
    auto m = std::make_unique<Metering>();
    m->meter_rate = rate;
    return m;
}

void add_blocks(Metering& m, int blocks, float (*value)(int)) {
    for (int i = 0; i < blocks * 1024; ++i) m.AddSample(value(i));
}

TEST(Metering, ClearedReadsZeroWithNoFill) {
    auto m = meter_at(48000.0f);
    float fill = -1.0f;
    EXPECT_EQ(m->ReadLevel(&fill), 0.0f);
    EXPECT_EQ(fill, 0.0f);
    add_blocks(*m, 3, [](int) { return 1000.0f; });
    m->Clear();
    EXPECT_EQ(m->ReadLevel(&fill), 0.0f);
    EXPECT_EQ(fill, 0.0f);
}

// Levels relative to 5,869.854; samples beyond the 16-bit range count as its ends.
TEST(Metering, LevelsOfKnownSignals) {
    struct Case {
        const char* name;
        float (*value)(int);
        float level;
        float tolerance;
    };
    // The squares add up exactly (double sums of 16-bit values, integer totals); what is left is
    // the float square root, the division and the factor below: a few ulps (4.8e-7 at 5.6).
    const float kUlps = 2e-6f;
    const Case cases[] = {
        {"reference", [](int) { return 5869.854f; }, 1.0f, kUlps},
        {"full-scale square", [](int i) { return i % 2 ? 32767.0f : -32767.0f; }, 32767.0f / 5869.854f, kUlps},
        {"beyond the range", [](int i) { return i % 2 ? 100000.0f : -100000.0f; },
         float(std::sqrt((32767.0 * 32767.0 + 32768.0 * 32768.0) / 2.0) / 5869.854f), kUlps},
        {"silence", [](int) { return 0.0f; }, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto m = meter_at(48000.0f);
        // The first block end sizes the ring and writes an entry of 0 (the block in progress goes
        // with the restart); the next ones count.
        add_blocks(*m, 1, c.value);
        float fill = 0.0f;
        EXPECT_EQ(m->ReadLevel(&fill), 0.0f) << c.name;
        add_blocks(*m, 2, c.value);
        EXPECT_NEAR(m->ReadLevel(&fill), c.level * std::sqrt(2.0f / 3.0f), c.tolerance) << c.name;
        // Without a rate the ring has no size and the level is the last block's alone.
        auto last = meter_at(-1.0f);
        add_blocks(*last, 1, c.value);
        EXPECT_NEAR(last->ReadLevel(&fill), c.level, c.tolerance) << c.name;
    }
}

// At 48 kHz the window holds 2,813 blocks: full after 2,813 block ends, then sliding.
TEST(Metering, WindowFillsInAMinuteAndSlides) {
    auto m = meter_at(48000.0f);
    float fill = 0.0f;
    add_blocks(*m, 2812, [](int) { return 5869.854f; });
    m->ReadLevel(&fill);
    EXPECT_EQ(m->ring_size.load(), 2813);
    EXPECT_NEAR(fill, 2812.0f / 2813.0f, 1e-6f);
    add_blocks(*m, 1, [](int) { return 5869.854f; });
    m->ReadLevel(&fill);
    EXPECT_EQ(fill, 1.0f);
    // The first entry was the restart's 0; once it has slid out the level is the reference.
    EXPECT_LT(m->ReadLevel(nullptr), 1.0f);
    add_blocks(*m, 1, [](int) { return 5869.854f; });
    EXPECT_NEAR(m->ReadLevel(&fill), 1.0f, 1e-5f);
    // A minute of silence replaces all of it.
    add_blocks(*m, 2813, [](int) { return 0.0f; });
    EXPECT_EQ(m->ReadLevel(&fill), 0.0f);
    EXPECT_EQ(fill, 1.0f);
}

TEST(Metering, NewRateResizesTheRing) {
    auto m = meter_at(48000.0f);
    add_blocks(*m, 10, [](int) { return 3000.0f; });
    m->meter_rate = 44100.0f;
    add_blocks(*m, 1, [](int) { return 3000.0f; });
    float fill = 0.0f;
    EXPECT_EQ(m->ReadLevel(&fill), 0.0f) << "restarted with an entry of 0";
    EXPECT_EQ(m->ring_size.load(), 2584);
    EXPECT_NEAR(fill, 1.0f / 2584.0f, 1e-9f);
    auto big = meter_at(192000.0f);
    add_blocks(*big, 1, [](int) { return 3000.0f; });
    EXPECT_EQ(big->ring_size.load(), Metering::kRingEntries);
}

// Without a rate the ring has no size: every block end writes entry 0, the fill stays 0 and the
// level is the last block's.
TEST(Metering, WithoutARateReadsTheLastBlock) {
    auto m = meter_at(-1.0f);
    add_blocks(*m, 3, [](int) { return 1000.0f; });
    add_blocks(*m, 1, [](int) { return 2000.0f; });
    float fill = -1.0f;
    EXPECT_NEAR(m->ReadLevel(&fill), 2000.0f / 5869.854f, 1e-5f);
    EXPECT_EQ(fill, 0.0f);
}

}  // namespace
