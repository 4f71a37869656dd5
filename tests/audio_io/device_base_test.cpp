// Device base classes: open pacing, time-outs, output stream fill, input fill levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio_io/routes/sc_audio_interface.h"
#include "dsp/resampler/rate_follower.h"
#include "test_devices.h"

namespace {

constexpr int64_t kMs = 1000000LL;

TEST(RetryPacing, FirstAttemptAtOnceThenFiveSecondsThenOneMoreEachUpToThirty) {
    ScopedFakeClock clock;
    TestDevice d(1, 2, 2);
    d.Reset();
    FakeClock::Advance(10);
    EXPECT_TRUE(d.RetryDue());  // first attempt
    EXPECT_NE(d.lastOpenAttempt, 0);
    // Each further attempt waits min(1000 × (retries − 1), 25000) + 5000 ms after the last.
    for (int retries = 1; retries <= 30; ++retries) {
        const int64_t waitMs = std::min<int64_t>(1000LL * (retries - 1), 25000) + 5000;
        FakeClock::Advance(waitMs - 1);
        EXPECT_FALSE(d.RetryDue()) << "retries " << retries;
        FakeClock::Advance(1);
        EXPECT_TRUE(d.RetryDue()) << "retries " << retries;
        EXPECT_EQ(d.openRetries, retries + 1);
    }
}

TEST(RetryPacing, TwoCallsWithinOneMillisecondOfResetAreBothDue) {
    ScopedFakeClock clock;
    TestDevice d(1, 2, 2);
    d.Reset();
    FakeClock::Sleep(500000);  // 0.5 ms
    EXPECT_TRUE(d.RetryDue());
    EXPECT_EQ(d.lastOpenAttempt, 0);
    EXPECT_TRUE(d.RetryDue());
}

TEST(DeviceTimeout, SilentStartedDeviceFailsWithReopenMessage) {
    TestDevice d(1, 2, 2);
    d.started.old_ = true;
    d.timeoutMs = 5000;
    d.CheckTimeout(3000);
    EXPECT_STREQ(d.statusText, "");
    d.CheckTimeout(2001);
    EXPECT_STREQ(d.statusText, "Device timed out - reopen attempt 1");
    EXPECT_TRUE(d.failed.load());
    EXPECT_STREQ(d.lastErrorText, "Device timed out - reopen attempt 1");
}

TEST(DeviceTimeout, UnavailableDeviceWithChannelsIsInvalid) {
    struct Gone : TestDevice {
        Gone() : TestDevice(1, 2, 2) {}
        bool IsAvailable() override { return false; }
    } d;
    d.SCInputDevice::channels[0].new_ = 1;
    d.CheckTimeout(0);
    EXPECT_STREQ(d.statusText, "Invalid device selected");
    EXPECT_FALSE(d.open.new_);
}

// An output stream aligned by hand, for the fill query.
struct StreamFixture : ::testing::Test {
    TestDevice dev{1, 2, 2, 64};
    OutputStream s;
    void SetUp() override {
        dev.open.old_ = true;
        s.size = 1024;
        s.block = 64;
        s.aligned.store(true);
        dev.streams[0].PublishOrdered(&s);
        dev.streamChannel[0].store(0);
    }
    void TearDown() override { dev.streams[0].PublishOrdered(nullptr); }
    int Fill(int wp, int rp, int state, bool* ok = nullptr) {
        s.writePosition.Reset(wp);
        s.readPosition.Reset(rp);
        s.state.store(state);
        int block = 0, fill = -7;
        bool notReady = false;
        bool r = dev.GetWritePosition(0, block, fill, notReady, true);
        if (ok) *ok = r;
        return fill;
    }
};

TEST_F(StreamFixture, HalfRingRuleReadsLargeFillAsReaderAhead) {
    // q2 = 128, limit = 128 + (1024 − 128) / 2 = 576.
    EXPECT_EQ(Fill(100, 0, 0), 100);
    EXPECT_EQ(s.state.load(), 0);
    EXPECT_EQ(Fill(576, 0, 0), 128);  // at the limit: still the writer ahead, full queue
    EXPECT_EQ(s.state.load(), 1);
    // Just above the limit the reader has passed the writer: from a full state, report full.
    EXPECT_EQ(Fill(577, 0, 1), 128);
    EXPECT_EQ(s.state.load(), 1);
    // ... and from an empty state, report empty.
    EXPECT_EQ(Fill(577, 0, -1), 0);
    EXPECT_EQ(s.state.load(), -1);
    // Above q2 with an empty memory the queue still counts as empty.
    EXPECT_EQ(Fill(300, 0, -1), 0);
    EXPECT_EQ(s.state.load(), -1);
    EXPECT_EQ(Fill(300, 0, 0), 128);
}

TEST_F(StreamFixture, ClosedDeviceOrMissingStreamIsNotReady) {
    int block = 0, fill = 0;
    bool notReady = false;
    dev.open.old_ = false;
    EXPECT_FALSE(dev.GetWritePosition(0, block, fill, notReady, true));
    EXPECT_TRUE(notReady);
    dev.open.old_ = true;
    s.aligned.store(false);
    EXPECT_FALSE(dev.GetWritePosition(0, block, fill, notReady, true));
    EXPECT_FALSE(notReady);
}

struct InputFixture : ::testing::Test {
    TestDevice dev{1, 2, 2, 64};
    void SetUp() override {
        dev.open.old_ = true;
        dev.SCInputDevice::channels[0].new_ = 1;
        ASSERT_TRUE(dev.AllocateRings(4096));
    }
};

TEST_F(InputFixture, FillLevelOfAnInstanceThatIsNotReadingIsMinusOne) {
    RouteLink& link = dev.Link(0, 0, 0);
    link.ready.store(true);
    link.readyCopy.store(true);
    dev.reading[0].store(false);
    EXPECT_EQ(dev.GetFillLevel(0, 0, 0), -1);
    EXPECT_FALSE(link.ready.load());
    EXPECT_FALSE(link.readyCopy.load());
    EXPECT_EQ(dev.pendingFrames.load(), -1);
}

TEST_F(InputFixture, FillLevelWrapsAndConvertsThroughTheFollower) {
    RouteLink& link = dev.Link(0, 0, 0);
    dev.reading[0].store(true);
    dev.writePosition.Reset(100);
    link.readPosition.Reset(4000);  // wrapped: 196 frames waiting
    EXPECT_EQ(dev.GetFillLevel(0, 0, 0), 196);
    EXPECT_TRUE(link.ready.load());

    dev.sampleRate.old_ = 48000;
    dev.ConfigureFollower(0, 0, 0, true, -1, -1, 0, 1.25);
    ASSERT_NE(link.follower, nullptr);
    Resample<2>& rs = link.follower->resampler;
    rs.write_pos.Move(40);
    rs.read_pos = 10.7;
    // The base ratio 1.25 is held within the follower's bounds: D = 1 + 0.01 + 0.001; W = 16.
    const float d = rs.step.load();
    EXPECT_FLOAT_EQ(d, 1.011f);
    EXPECT_EQ(rs.half_taps, 16);
    // b = 30, n = 30 + min(32767 − 30, 196) − 16 = 210, fill = trunc(210 / D) − 3.
    EXPECT_EQ(dev.GetFillLevel(0, 0, 0), static_cast<int>(210 / d) - 3);
    EXPECT_EQ(dev.pendingFrames.load(), static_cast<int>(210 / d) - 3);
    // A follower ring whose read position is ahead leaves nothing to read yet.
    rs.write_pos.Move(0);
    rs.read_pos = 200.0;
    dev.writePosition.Reset(4001);
    link.readPosition.Reset(4000);
    // b = 32568, n = 32568 + min(199, 1) − 16: still positive (the ring wraps); the answer follows the formula.
    EXPECT_EQ(dev.GetFillLevel(0, 0, 0), static_cast<int>((32568 + 1 - 16) / d) - 3);
}

TEST_F(InputFixture, ReadCountWithFollowerCorrectsForDrift) {
    dev.sampleRate.old_ = 48000;
    dev.ConfigureFollower(0, 0, 0, true, -1, -1, 0, 1.0);
    Resample<2>& rs = dev.Link(0, 0, 0).follower->resampler;
    rs.write_pos.Move(100);
    rs.read_pos = 50.0 - 8.0;  // d = 100 − 42 − 16 = 42
    dev.SetReadCount(0, 0, 0, 512);
    EXPECT_EQ(dev.Link(0, 0, 0).framesToRead.load(), static_cast<int>((512 - 42) * 1.0 + 1.5));
    dev.ConfigureFollower(0, 0, 0, false, 0, 0, 0, 1.0);
    dev.SetReadCount(0, 0, 0, 512);
    EXPECT_EQ(dev.Link(0, 0, 0).framesToRead.load(), 512);
}

TEST_F(InputFixture, ReadPositionOfClosedDeviceIsOne) {
    dev.open.old_ = false;
    int len = 0, avail = 0;
    bool notReady = true;
    EXPECT_FALSE(dev.GetReadPosition(0, false, 0, len, avail, notReady));
    EXPECT_EQ(len, 1);
    EXPECT_EQ(avail, 1);
    EXPECT_FALSE(notReady);
}

TEST(InputDevice, ChannelsAreFreeForInstanceZeroEvenWhenUsed) {
    TestDevice d(1, 2, 2);
    d.users[0] = 3;
    EXPECT_TRUE(d.SCInputDevice::ChannelsFreeFor(0));
    EXPECT_FALSE(d.SCInputDevice::ChannelsFreeFor(1));
}

// The follower as the sound layer drives it: frames pushed into its resampler come out through
// ProduceOutput; a steady input stays steady at the follower's step.
TEST(RateFollower, ResamplesAConstantToTheSameConstant) {
    RateFollower* f = rate_follower_create();
    ASSERT_NE(f, nullptr);
    f->SetRatio(48000.0f, 0.5f, 1.0f, 1.005f);
    EXPECT_FLOAT_EQ(f->resampler.step.load(), 1.005f);
    for (int i = 0; i < 200; ++i) {
        const float frame[2] = {1000.0f, -500.0f};
        f->resampler.Push(frame);
    }
    int n = 0;
    while (f->resampler.CanProduce()) {
        // The first outputs reach back before the first frame pushed.
        const bool settled = f->resampler.read_pos.load() > f->resampler.half_taps;
        float out[2];
        f->resampler.ProduceOutput(out);
        ++n;
        if (!settled) continue;
        ASSERT_NEAR(out[0], 1000.0f, 1e-2f);
        ASSERT_NEAR(out[1], -500.0f, 1e-2f);
    }
    EXPECT_EQ(n, static_cast<int>(std::ceil((200 - 16) / 1.005)));
    f->SetRatio(48000.0f, 0.5f, 1.0f, 3.0f);  // outside 0.5..2 counts as 1
    EXPECT_FLOAT_EQ(f->resampler.step.load(), 1.0f);
    rate_follower_free(f);
}

}  // namespace
