// The three order setters of the Audio base.
#include <gtest/gtest.h>

#include "dsp/common/audio.h"

namespace {

// Checks which fields each order setter of Audio touches, on a bare derived block with no buffers
// allocated. The streaming setter derives the frame and ring geometry from the order and
// overlap_shift and rewinds the cursors. The hop setter changes the transform sizes and overlap
// but leaves the streaming geometry alone, and the conditional setter does the same only when the
// order differs.
class Block : public AlignedNew<Block>, public Audio {};

// For N = 256 the rows follow hop = 128 >> shift, frame = 2 (N - hop), ring = frame + 2 and offset
// = 2 (N - 2 hop). Shift 1 gives 64, 384, 386 and 256.
struct StreamingCase {
    int shift;
    int hop, frame, ring, offset;
};

TEST(AudioFftOrder, StreamingFieldsAtOrder8ForShifts0To2) {
    const StreamingCase cases[] = {{0, 128, 256, 258, 0}, {1, 64, 384, 386, 256}, {2, 32, 448, 450, 384}};
    for (const StreamingCase& c : cases) {
        SCOPED_TRACE(c.shift);
        Block b;
        b.overlap_shift = c.shift;
        // Nonzero cursors, so the zero checks below prove a reset.
        b.frame_fill = 5, b.ring_write = 6, b.ring_step = 1;
        b.SetFftOrderStreaming(8);
        EXPECT_EQ(b.fft_order, 8);
        EXPECT_EQ(b.fft_size, 256);
        EXPECT_EQ(b.fft_mask, 255);
        EXPECT_EQ(b.half_size, 128);
        EXPECT_EQ(b.half_mask, 127);
        EXPECT_EQ(b.overlap, c.hop);
        EXPECT_EQ(b.frame_length, c.frame);
        EXPECT_EQ(b.ring_length, c.ring);
        EXPECT_EQ(b.ring_read, c.ring - 1);
        EXPECT_EQ(b.pass_offset, c.offset);
        EXPECT_EQ(b.frame_fill, 0);
        EXPECT_EQ(b.ring_write, 0);
        EXPECT_EQ(b.ring_step, 0);
    }
}

TEST(AudioFftOrder, StreamingDefaultsMatchTheConstructedBase) {
    // The base's defaults are the streaming form of order 13 with an overlap of 1,024.
    Block a, b;
    b.overlap_shift = 2;
    b.SetFftOrderStreaming(13);
    EXPECT_EQ(b.frame_length, a.frame_length);
    EXPECT_EQ(b.ring_length, a.ring_length);
    EXPECT_EQ(b.ring_read, a.ring_read);
    EXPECT_EQ(b.pass_offset, a.pass_offset);
    EXPECT_EQ(b.overlap, a.overlap);
}

TEST(AudioFftOrder, WithHopAndIfChanged) {
    Block b;
    b.SetFftOrderWithHop(11);
    EXPECT_EQ(b.fft_size, 2048);
    EXPECT_EQ(b.overlap, 1024);
    const int frame = b.frame_length, ring = b.ring_length;
    EXPECT_EQ(frame, 14336) << "the streaming fields stay";
    // The current order: nothing changes, not even a field set by hand.
    b.overlap = 77;
    b.SetFftOrderIfChanged(11);
    EXPECT_EQ(b.overlap, 77);
    EXPECT_EQ(b.fft_size, 2048);
    b.SetFftOrderIfChanged(9);
    EXPECT_EQ(b.fft_size, 512);
    EXPECT_EQ(b.half_mask, 255);
    EXPECT_EQ(b.overlap, 256);
    EXPECT_EQ(b.ring_length, ring);
}

}  // namespace
