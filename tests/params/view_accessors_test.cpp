/*
 * Checks how large sample buffers are allocated and when they are refused, and how far a scrolling
 * wave is shifted.
 */
#include <gtest/gtest.h>

#include "params/p_graph.h"
#include "params/view_accessors.h"

namespace {

TEST(SampleBuffer, ReserveSizesAndRefusal) {
    struct Case {
        int n;
        int expected;
    };
    // The reserve is an eighth of the request but at least 32768: 100 gives 32868, 1000000 gives
    // 1125000. The total stops at 7680000.
    const Case cases[] = {{100, 32868}, {1000000, 1125000}, {6826667, 7680000}, {7680000, 7680000}};
    for (const Case& c : cases) {
        SampleBuffer b;
        EXPECT_TRUE(b.Reserve(c.n, false, false));
        EXPECT_EQ(b.capacityA, c.expected) << c.n;
    }
    SampleBuffer b;
    ASSERT_TRUE(b.Reserve(1000, true, true));
    float* a = b.bufferA;
    EXPECT_EQ(b.capacityB, (1000 + 32768) / 4);
    EXPECT_TRUE(b.Reserve(500, true, true));  // smaller: nothing new
    EXPECT_EQ(b.bufferA, a);
    // Beyond the largest window: refused, the buffers stay as they were.
    EXPECT_FALSE(b.Reserve(7680001, false, false));
    EXPECT_EQ(b.bufferA, a);
    // All three calls count, the refused one included.
    EXPECT_EQ(b.reserveCount, 3);
}

TEST(WaveDisplayOffset, StepAndScroll) {
    WaveScopeState st;
    st.windowLength.store(1000);
    st.scrollCount.store(-1);
    EXPECT_EQ(wave_display_offset(st, 0).offset, 0);
    const WaveDisplayOffset r = wave_display_offset(st, 301);
    EXPECT_EQ(r.step, 10);
    EXPECT_EQ(r.offset, 0);
    st.scrollCount.store(100);
    // 890 is the window of 1000 less the scroll count 100 and the step 10.
    EXPECT_EQ(wave_display_offset(st, 301).offset, 890);
}

}  // namespace
