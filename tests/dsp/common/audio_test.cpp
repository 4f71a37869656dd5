#include <gtest/gtest.h>

#include "dsp/common/audio.h"

namespace {

TEST(Audio, BaseDefaultsAndFftOrder) {
    Audio a;
    EXPECT_EQ(a.fftOrder, 13);
    EXPECT_EQ(a.frameSize, 8192);
    EXPECT_EQ(a.frameSizeGroup[0], 8192);
    EXPECT_EQ(a.frameSizeGroup[1], 1024);
    EXPECT_EQ(a.frameSizeGroup[2], 8191);
    EXPECT_EQ(a.frameSizeGroup[3], 4096);
    EXPECT_EQ(a.ringCapacity, 14338);
    EXPECT_EQ(a.frameLength, 14336);
    a.crossfadeCount = 5;
    a.streaming = 1;
    a.Reset();
    EXPECT_EQ(a.crossfadeCount, 0);
    EXPECT_EQ(a.streaming, 0);
    a.SetFftOrder(11);
    EXPECT_EQ(a.frameSize, 2048);
    EXPECT_EQ(a.frameSizeGroup[2], 2047);
    a.SetFftOrder(13);
    EXPECT_EQ(a.frameLength, 14336);
    EXPECT_EQ(a.ringCapacity, 14338);
    int w0 = 0;
    float w1[16384];
    a.AttachScratch(&w0, w1);
    EXPECT_EQ(a.spectrum, &w0);
    EXPECT_EQ(a.work0, w1);
    EXPECT_EQ(a.work1, w1 + 8192);
}

}  // namespace
