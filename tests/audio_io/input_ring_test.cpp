/*
 * Overwrites two input ring layouts with non-default values, runs the init function of each and
 * checks that both end in the same start state. Templates let one set of expectations serve both
 * layouts.
 */
#include <gtest/gtest.h>

#include "audio_io/routes/input_ring.h"

namespace {

template <class Ring>
void dirty(Ring& r) {
    r.ready.store(1);
    for (InputRingStream& s : r.streams) {
        s.readPosition.Reset(77);
        s.writePosition.Reset(99);
        s.companion[0] = s.companion[1] = 5;
    }
    // Must differ from the 128 expected afterwards, or an init that skipped this field would still
    // pass.
    r.blockSize = 512;
    r.timeStamp = 12.5;
}

template <class Ring>
void expect_clear(const Ring& r) {
    EXPECT_EQ(r.ready.load(), 0);
    for (const InputRingStream& s : r.streams) {
        EXPECT_EQ(s.readPosition.Observe(), 0);
        EXPECT_EQ(s.writePosition.Observe(), 0);
        EXPECT_EQ(s.companion[0], 0);
        EXPECT_EQ(s.companion[1], 0);
    }
    EXPECT_EQ(r.blockSize, 128);
    EXPECT_EQ(r.timeStamp, 0.0);
}

TEST(InputRing, BothLayoutsStartOver) {
    InputRingRecord a;
    InputRingRecordB b;
    dirty(a);
    dirty(b);
    init_input_ring(a);
    init_input_ring_b(b);
    expect_clear(a);
    expect_clear(b);
}

}  // namespace
