// Splitters and combiners: channel claims, channel checks, the output write path and the
// double-buffered output streams.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "test_devices.h"
#include "support/test_labels.h"

namespace {

struct RouteDeleter {
    void operator()(InstanceAudioRoute* r) const { delete r; }
};
using RoutePtr = std::unique_ptr<InstanceAudioRoute, RouteDeleter>;

struct SplitterFixture : ::testing::Test {
    RoutePtr route{new InstanceAudioRoute(0)};
    TestDevice dev{1, 2, 4, 64};
    SCSplitter normal{2};
    SCSplitter low{3};

    static void Want(SubtargetBase& t, SCDeviceBase* d, int a, int b) {
        t.device = d;
        t.channelA.new_ = a;
        t.channelB.new_ = b;
        t.sampleRate.new_ = 48000;
    }
    // Binds target i of the splitter to channels a and b and builds its stream.
    void Bind(SCSplitter& sp, int i, int a, int b, float latency = 0.01f) {
        SplitterSubtarget& t = sp.Target(i);
        Want(t, &dev, a, b);
        ASSERT_TRUE(t.Assign(*route));
        t.AcceptSelection();
        dev.ApplyPendingConfig();
        t.active.store(true);
        t.latency.new_ = latency;
        dev.open.old_ = true;
        dev.SCOutputDevice::serviced = true;
        dev.sampleRate.old_ = 48000;
        sp.UpdateTargets();
        ASSERT_NE(t.Current(), nullptr);
        // As aligned by the reader: the writer one block ahead of the block being played.
        t.Current()->writePosition.Reset(t.Current()->block);
        t.Current()->aligned.store(true);
    }
};

TEST_F(SplitterFixture, ChannelClaimedByAnotherTargetIsRefusedWithItsOwner) {
    Want(normal.Target(0), &dev, 2, 3);
    ASSERT_TRUE(normal.Target(0).Assign(*route));
    EXPECT_EQ(dev.owners[2].new_, (SCOutputDevice::CHANNEL_OWNER{0, 2, 0}));

    SplitterSubtarget& other = low.Target(1);
    Want(other, &dev, 2, -1);
    EXPECT_FALSE(other.Assign(*route));
    EXPECT_STREQ(other.statusText, "Channel 3 already in use in instance 1, target 2-0");
    EXPECT_TRUE(other.channelConflict);

    Want(other, &dev, 2, 3);
    EXPECT_FALSE(other.Assign(*route));
    EXPECT_STREQ(other.statusText,
                 "Channel 3 already in use in instance 1, target 2-0, channel 4 in instance 1, target 2-0");
    // A free pair is granted and clears the text.
    Want(other, &dev, 0, 1);
    EXPECT_TRUE(other.Assign(*route));
    EXPECT_STREQ(other.statusText, "");
    EXPECT_FALSE(other.channelConflict);
}

TEST_F(SplitterFixture, ChannelsBeyondTheDeviceAreReported) {
    dev.started.old_ = true;
    dev.SCOutputDevice::channelCountKnown = true;
    dev.SCOutputDevice::hardwareChannels = 4;
    SplitterSubtarget& t = normal.Target(0);
    Want(t, &dev, 4, 5);
    EXPECT_FALSE(t.ValidateChannels(*route));
    EXPECT_STREQ(t.statusText,
                 "Invalid output channel(s) selected: 4. Device supports 4 output channels., 5. Device supports 4 "
                 "output channels.");
    EXPECT_FALSE(t.valid.load());

    SCCombiner input(0);
    CombinerSubtarget& c = input.Target(0);
    c.device = &dev;
    c.channelA.Init(4);
    c.channelB.Init(1);
    dev.SCInputDevice::channelCountKnown = true;
    dev.SCInputDevice::hardwareChannels = 4;
    EXPECT_FALSE(c.ValidateChannels(*route));
    EXPECT_STREQ(c.statusText, "Invalid input channel(s) selected: 5. Device supports 4 input channels");
}

TEST_F(SplitterFixture, InputChannelsValidOnceTheDeviceReads) {
    dev.started.old_ = true;
    SCCombiner input(0);
    CombinerSubtarget& c = input.Target(0);
    c.device = &dev;
    c.channelA.Init(0);
    c.channelB.Init(1);
    EXPECT_FALSE(c.ValidateChannels(*route));  // not reading yet
    dev.reading[0].store(true);
    EXPECT_TRUE(c.ValidateChannels(*route));
    EXPECT_TRUE(route->resyncRequest.load());  // a target that becomes ready asks for a resync
}

TEST_F(SplitterFixture, CombinerClaimsCountReadersAndRestartReading) {
    SCCombiner input(0);
    CombinerSubtarget& c = input.Target(0);
    Want(c, &dev, 0, 1);
    dev.reading[0].store(true);
    ASSERT_TRUE(c.Assign(*route));
    EXPECT_EQ(dev.SCInputDevice::channels[0].new_, 1);
    EXPECT_EQ(dev.users[0], 2);
    EXPECT_FALSE(dev.reading[0].load());
    EXPECT_TRUE(dev.restartReading[0].load());
    EXPECT_TRUE(c.Release(input, *route));
    EXPECT_EQ(dev.users[0], 0);
    EXPECT_FALSE(dev.restartReading[0].load());
    EXPECT_EQ(c.assignedA, -1);
}

TEST_F(SplitterFixture, WriteAppliesGainClampAndLookAhead) {
    Bind(normal, 0, 0, 1);
    OutputStream* s = normal.Target(0).Current();
    std::vector<float> data(2 * kOutputChannelStride, 0.0f);
    const float in0[4] = {16384.0f, 32768.0f, -65536.0f, 8192.0f};
    for (int i = 0; i < 4; ++i) {
        data[i] = in0[i];
        data[kOutputChannelStride + i] = 8192.0f;
    }
    data[4] = data[5] = 1000.0f;  // look-ahead frames
    const float gains[2] = {0.5f, 8.0f};
    const int wp0 = s->writePosition.Observe();
    EXPECT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), 4, 6, gains, 0, false));
    EXPECT_EQ(s->writePosition.Observe(), wp0 + 4);
    const float* b0 = s->buffers[0].data;
    const float* b1 = s->buffers[1].data;
    EXPECT_FLOAT_EQ(b0[wp0 + 0], 0.25f);
    EXPECT_FLOAT_EQ(b0[wp0 + 1], 0.5f);
    EXPECT_FLOAT_EQ(b0[wp0 + 2], -1.0f);  // clamped
    EXPECT_FLOAT_EQ(b1[wp0 + 0], 1.0f);   // 0.25 × 8 clamped
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->flags[0].data[wp0 + i], 1);
    // Look-ahead frames: written with flag 0, the write position stays.
    EXPECT_FLOAT_EQ(b0[wp0 + 4], 1000.0f * 0.5f / 32768.0f);
    EXPECT_EQ(s->flags[0].data[wp0 + 4], 0);
    EXPECT_EQ(s->flags[0].data[wp0 + 5], 0);
    // The next write overwrites them as final data.
    data[0] = 3276.8f;
    EXPECT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), 1, 0, gains, 0, false));
    EXPECT_FLOAT_EQ(b0[wp0 + 4], 0.05f);
    EXPECT_EQ(s->flags[0].data[wp0 + 4], 1);
    EXPECT_EQ(s->flags[0].data[wp0 + 5], 0);
}

TEST_F(SplitterFixture, InactiveTargetAnswersFalseButOthersAreWritten) {
    Bind(normal, 0, 0, 1);
    SplitterSubtarget& idle = normal.Target(1);
    idle.device = &dev;  // bound, not active
    std::vector<float> data(2 * kOutputChannelStride, 16384.0f);
    const float gains[2] = {1.0f, 1.0f};
    OutputStream* s = normal.Target(0).Current();
    const int wp0 = s->writePosition.Observe();
    EXPECT_FALSE(normal.WriteSamples(0, 2, 2, data.data(), 16, 0, gains, 0, false));
    EXPECT_EQ(s->writePosition.Observe(), wp0 + 16);
    EXPECT_FLOAT_EQ(s->buffers[0].data[wp0], 0.5f);
}

TEST_F(SplitterFixture, WriterNeverOverwritesFramesNotYetPlayed) {
    Bind(normal, 0, 0, 1);
    OutputStream* s = normal.Target(0).Current();
    const int limit = s->QueueLimit();
    const int wp0 = s->writePosition.Observe();
    std::vector<float> data(2 * kOutputChannelStride, 16384.0f);
    const float gains[2] = {1.0f, 1.0f};
    // Fill up to the limit with 0.5, then try to write more with another value.
    ASSERT_LT(limit, kOutputChannelStride);
    EXPECT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), limit - wp0, 0, gains, 0, false));
    EXPECT_EQ(s->droppedFrames.load(), 0);
    std::fill(data.begin(), data.end(), -16384.0f);
    EXPECT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), 100, 0, gains, 0, false));
    EXPECT_EQ(s->droppedFrames.load(), 100);
    EXPECT_EQ(s->writePosition.Observe(), limit);
    for (int i = wp0; i < limit; ++i) ASSERT_FLOAT_EQ(s->buffers[0].data[i], 0.5f) << i;
    // Once the reader played a block there is room for exactly that block.
    s->readPosition.Reset(s->block);
    EXPECT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), 100, 0, gains, 0, false));
    EXPECT_EQ(s->droppedFrames.load(), 100 + 100 - s->block);
}

// The Normal output's stream, too, takes frames only once its reader has placed the writer:
// frames written before would play at places of no latency, ahead of the rest. And a stream
// built and not yet played is not built again when every target of the splitter is marked: its
// first playback places it as a new one would be placed, and a second build would replace it
// only after it began to play.
TEST_F(SplitterFixture, StreamNotYetPlacedTakesNoFramesAndIsNotBuiltAgain) {
    Bind(normal, 0, 0, 1);
    SplitterSubtarget& t = normal.Target(0);
    OutputStream* s = t.Current();
    s->aligned.store(false);
    const float gains[2] = {1.0f, 1.0f};
    const std::vector<float> level(2 * kOutputChannelStride, 16384.0f);
    ASSERT_TRUE(normal.WriteSamples(0, 2, 2, level.data(), 32, 32, gains, 0, false));
    EXPECT_TRUE(s->valid.load()) << "the reader places only a stream that has a writer";
    EXPECT_EQ(s->writePosition.Observe(), s->block);
    for (int i = 0; i < s->size; ++i) ASSERT_EQ(s->buffers[0].data[i], 0.0f) << i;
    normal.MarkAllForRebuild();
    EXPECT_FALSE(t.rebuild.load());

    // Placed by its reader: written, and built again when marked.
    s->aligned.store(true);
    ASSERT_TRUE(normal.WriteSamples(0, 2, 2, level.data(), 32, 32, gains, 0, false));
    EXPECT_FLOAT_EQ(s->buffers[0].data[s->block], 0.5f);
    EXPECT_FLOAT_EQ(s->buffers[1].data[s->block + 31], 0.5f);
    EXPECT_EQ(s->writePosition.Observe(), s->block + 32);
    normal.MarkAllForRebuild();
    EXPECT_TRUE(t.rebuild.load());
}

// The low-latency output keeps its one latency: a writer on time by less than a period stays
// where it is; frames that come after the reader passed their place are dropped and the frames
// after them keep their places. Nothing is written before the reader has placed the writer. The
// first stream plays its first frames whole (the output starts from silence); a stream rebuilt
// after one that played (its latency moved) fades in.
TEST_F(SplitterFixture, LowLatencyStreamKeepsItsLatencyAndDropsLateFrames) {
    Bind(low, 0, 0, 1, 64.0f / 48000.0f);
    SplitterSubtarget& t = low.Target(0);
    OutputStream* s = t.Current();
    ASSERT_EQ(s->block, 64);
    const float gains[2] = {1.0f, 1.0f};
    std::vector<float> ramp(2 * kOutputChannelStride);
    for (int i = 0; i < kOutputChannelStride; ++i) ramp[i] = ramp[kOutputChannelStride + i] = 16384.0f;
    // Not yet placed by the reader: the frames have no place, the ring stays silent.
    s->aligned.store(false);
    s->writePosition.Reset(0);
    ASSERT_TRUE(low.WriteSamples(0, 3, 2, ramp.data(), 300, 0, gains, 0, false));
    EXPECT_TRUE(s->valid.load());
    EXPECT_EQ(s->writePosition.Observe(), 0);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(s->buffers[0].data[i], 0.0f) << i;
    s->aligned.store(true);
    ASSERT_TRUE(low.WriteSamples(0, 3, 2, ramp.data(), 300, 0, gains, 0, false));
    EXPECT_FLOAT_EQ(s->buffers[0].data[0], 0.5f);
    EXPECT_FLOAT_EQ(s->buffers[1].data[299], 0.5f);

    // Played, then rebuilt with another latency: the new stream's first frames fade in.
    s->aligned.store(true);
    t.latency.new_ = 128.0f / 48000.0f;
    t.rebuild.store(true);
    low.UpdateTargets();
    ASSERT_NE(t.Current(), s);
    s = t.Current();
    s->aligned.store(true);
    s->writePosition.Reset(0);
    ASSERT_TRUE(low.WriteSamples(0, 3, 2, ramp.data(), 300, 0, gains, 0, false));
    EXPECT_NEAR(s->buffers[0].data[0], 0.5f / 257.0f, 1e-6f);
    EXPECT_NEAR(s->buffers[0].data[127], 0.5f * 128.0f / 257.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s->buffers[0].data[256], 0.5f);
    EXPECT_FLOAT_EQ(s->buffers[1].data[299], 0.5f);
    // The reader stands right at the writer: the next frames are on time for its next period.
    s->readPosition.Reset(300);
    for (int i = 0; i < kOutputChannelStride; ++i) ramp[i] = ramp[kOutputChannelStride + i] = static_cast<float>(i);
    ASSERT_TRUE(low.WriteSamples(0, 3, 2, ramp.data(), 32, 0, gains, 0, false));
    EXPECT_EQ(s->writePosition.Observe(), 332);
    EXPECT_FLOAT_EQ(s->buffers[0].data[300], 0.0f);
    EXPECT_FLOAT_EQ(s->buffers[0].data[331], 31.0f / 32768.0f);
    EXPECT_EQ(s->droppedFrames.load(), 0);
    // The reader passed the writer by 20 frames: those 20 are lost, the rest land at their places.
    s->readPosition.Reset(352);
    ASSERT_TRUE(low.WriteSamples(0, 3, 2, ramp.data(), 32, 0, gains, 0, false));
    EXPECT_EQ(s->droppedFrames.load(), 20);
    EXPECT_EQ(s->writePosition.Observe(), 364);
    EXPECT_FLOAT_EQ(s->buffers[0].data[352], 20.0f / 32768.0f);
    EXPECT_FLOAT_EQ(s->buffers[1].data[363], 31.0f / 32768.0f);
}

TEST_F(SplitterFixture, WriterOvertakenByTheReaderResumesAfterThePlayingBlock) {
    Bind(normal, 0, 0, 1);
    OutputStream* s = normal.Target(0).Current();
    std::vector<float> data(2 * kOutputChannelStride, 16384.0f);
    const float gains[2] = {1.0f, 1.0f};
    // The reader played past everything written: it reads block 3 while the writer stands at 64.
    s->writePosition.Reset(64);
    s->readPosition.Reset(3 * s->block);
    EXPECT_TRUE(normal.WriteSamples(0, 2, 2, data.data(), 10, 0, gains, 0, false));
    EXPECT_EQ(s->writePosition.Observe(), 4 * s->block + 10);
    for (int i = 3 * s->block; i < 4 * s->block; ++i) ASSERT_FLOAT_EQ(s->buffers[0].data[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(s->buffers[0].data[4 * s->block], 0.5f);
}

// What a write reports for the output's status: a reader that had passed the writer is an
// underflow (the output ran dry and skips ahead), frames dropped for want of room an overflow.
// A stream's first write only places itself and reports neither.
TEST_F(SplitterFixture, WriteReportsTheOutputRunningDryOrDroppingFrames) {
    struct Case {
        const char* name;
        SCSplitter* splitter;
        int slot;
        bool firstWrite;    // the stream not yet written since it was built
        bool readerPassed;  // the reader found the writer behind it (it may since have gone round the ring)
        int write, read;    // positions before the write; -1 read: one block behind the writer
        int frames;
        bool underflow, overflow;
    };
    Bind(normal, 0, 0, 1);
    Bind(low, 0, 2, 3, 64.0f / 48000.0f);
    const int block = normal.Target(0).Current()->block;
    const int limit = normal.Target(0).Current()->QueueLimit();
    const Case cases[] = {
        {"on time", &normal, 2, false, false, block, -1, 32, false, false},
        {"reader past the writer", &normal, 2, false, false, 64, 3 * block, 10, true, false},
        {"reader round the ring, the writer seemingly ahead", &normal, 2, false, true, 2 * block, block, 10, true, false},
        {"the first write placing itself", &normal, 2, true, false, 64, 3 * block, 10, false, false},
        {"no room", &normal, 2, false, false, limit - 10, 0, 100, false, true},
        {"low latency, on time", &low, 3, false, false, 300, 300, 32, false, false},
        {"low latency, late frames dropped", &low, 3, false, false, 300, 352, 32, true, false},
    };
    std::vector<float> data(2 * kOutputChannelStride, 16384.0f);
    const float gains[2] = {1.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputStream* s = c.splitter->Target(0).Current();
        ASSERT_NE(s, nullptr);
        s->writtenEnd.store(c.firstWrite ? -1 : c.write);
        s->readerPassed.store(c.readerPassed);
        s->writePosition.Reset(c.write);
        const int read = c.read < 0 ? c.write - block : c.read;
        s->readPosition.Reset(read);
        OutputWriteTrouble trouble;
        EXPECT_TRUE(c.splitter->WriteSamples(0, c.slot, 2, data.data(), c.frames, 0, gains, 0, false, &trouble));
        EXPECT_EQ(trouble.underflow, c.underflow);
        EXPECT_EQ(trouble.overflow, c.overflow);
        EXPECT_GE(s->writtenEnd.load(), 0);
        EXPECT_FALSE(s->readerPassed.load());
        // A writer that ran dry goes on one output latency ahead of the reader.
        if (c.underflow && c.splitter == &normal) {
            EXPECT_EQ(s->writePosition.Observe(), read + block + c.frames);
        }
    }
}

TEST_F(SplitterFixture, RebuildSwitchesStreamsAndRetiresTheOldOneAfterTheCallback) {
    Bind(normal, 0, 0, 1, 0.02f);
    SplitterSubtarget& t = normal.Target(0);
    OutputStream* first = t.Current();
    ASSERT_EQ(dev.streams[0].GetOrdered(), first);

    // The playback callback holds the stream in use while the stream is rebuilt.
    first->valid.store(true);
    dev.GetOutputBuffer(0, nullptr);
    EXPECT_EQ(first->readers.load(), 1);
    t.latency.new_ = 0.2f;
    t.rebuild.store(true);
    normal.UpdateTargets();
    OutputStream* second = t.Current();
    ASSERT_NE(second, first);
    EXPECT_EQ(dev.streams[0].GetOrdered(), second);
    EXPECT_EQ(dev.streams[1].GetOrdered(), second);
    EXPECT_EQ(dev.streamChannel[1].load(), 1);
    EXPECT_GT(second->size, first->size);
    EXPECT_GT(first->size, 0) << "the held stream must not be given back yet";
    EXPECT_NE(first->buffers[0].data, nullptr);
    // Another rebuild must wait too: the only free stream is still held.
    t.rebuild.store(true);
    normal.UpdateTargets();
    EXPECT_EQ(t.Current(), second);
    EXPECT_TRUE(t.rebuild.load());
    // The callback moves on: the old stream is given back and the rebuild goes ahead.
    dev.AdvanceRead(64);
    EXPECT_EQ(first->readers.load(), 0);
    normal.UpdateTargets();
    EXPECT_EQ(t.Current(), first);
    EXPECT_FALSE(t.rebuild.load());
    EXPECT_EQ(second->size, 0);  // released once not in use and not held
}

TEST_F(SplitterFixture, PlaybackAdvancesEveryStreamOfARoute) {
    Bind(normal, 0, 0, -1);
    Bind(normal, 1, 1, -1);
    OutputStream* a = normal.Target(0).Current();
    OutputStream* b = normal.Target(1).Current();
    ASSERT_NE(a, b);
    for (OutputStream* s : {a, b}) {
        s->valid.store(true);
        s->aligned.store(true);
    }
    ASSERT_NE(dev.GetOutputBuffer(0, nullptr), nullptr);
    ASSERT_NE(dev.GetOutputBuffer(1, nullptr), nullptr);
    dev.AdvanceRead(64);
    EXPECT_EQ(a->readPosition.Observe(), 64);
    EXPECT_EQ(b->readPosition.Observe(), 64);
}

// A writer that stalls for a whole lap of the ring: the reader plays silence where nothing new
// was written, never the audio of the ring's previous lap (heard as a half-second-old echo).
TEST_F(SplitterFixture, StalledWriterLeavesSilenceNotThePreviousLap) {
    for (SCSplitter* sp : {&normal, &low}) {
        Bind(*sp, 0, 0, 1);
        OutputStream* s = sp->Target(0).Current();
        ASSERT_GT(s->size, 0);
        s->valid.store(true);
        s->aligned.store(true);
        const int slot = sp == &low ? 3 : 2;
        const float gains[2] = {1.0f, 1.0f};
        std::vector<float> data(2 * kOutputChannelStride, 16384.0f);
        // The writer one block ahead of the reader, as aligned.
        s->writePosition.Reset(s->block);
        s->readPosition.Reset(0);
        ASSERT_TRUE(sp->WriteSamples(0, slot, 2, data.data(), 256, 0, gains, 0, false));
        bool heard = false;
        // The reader plays the written frames, then laps the ring with no new writes.
        for (int played = 0; played < s->size + 256; played += 64) {
            const float* l = dev.GetOutputBuffer(0, nullptr);
            const float* r = dev.GetOutputBuffer(1, nullptr);
            ASSERT_NE(l, nullptr);
            ASSERT_NE(r, nullptr);
            if (played >= s->size) {
                for (int i = 0; i < 64; ++i) {
                    ASSERT_EQ(l[i], 0.0f) << "slot " << slot << ", frame " << played + i;
                    ASSERT_EQ(r[i], 0.0f) << "slot " << slot << ", frame " << played + i;
                }
            } else {
                heard = heard || l[0] != 0.0f;
            }
            dev.AdvanceRead(64);
        }
        EXPECT_TRUE(heard) << "slot " << slot << ": the written frames are played";
        EXPECT_TRUE(sp->Target(0).Release(*sp, *route));
    }
}

// Only the low-latency output's stream keeps its lead to the frame: the device rounds the main
// outputs' leads up to whole periods as before.
TEST_F(SplitterFixture, OnlyTheLowLatencyStreamAsksForAnExactLead) {
    Bind(normal, 0, 0, 1);
    Bind(low, 0, 2, 3);
    EXPECT_FALSE(normal.Target(0).Current()->exactLead);
    EXPECT_TRUE(low.Target(0).Current()->exactLead);
    // Its reader alone waits for the writer: a late main path never holds up a playback callback.
    EXPECT_FALSE(normal.Target(0).Current()->readerWaits);
    EXPECT_TRUE(low.Target(0).Current()->readerWaits);
    EXPECT_TRUE(normal.Target(0).Release(normal, *route));
    EXPECT_TRUE(low.Target(0).Release(low, *route));
}

// The low-latency output's reader waits for the frames of the period it is about to play,
// written by another thread, and takes them in the same period instead of playing a gap.
ORLAVEX_LABELS("threads");
TEST_F(SplitterFixture, LowLatencyReaderWaitsForTheFramesOfItsPeriod) {
    Bind(low, 0, 0, 1, 64.0f / 48000.0f);
    OutputStream* s = low.Target(0).Current();
    s->valid.store(true);
    s->aligned.store(true);
    s->readPosition.Reset(0);
    s->writePosition.Reset(0);  // the writer is due with the reader's very next frames
    const float gains[2] = {1.0f, 1.0f};
    std::vector<float> data(2 * kOutputChannelStride, 16384.0f);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Two hops, as the low-latency collect writes them.
        low.WriteSamples(0, 3, 2, data.data(), 32, 0, gains, 0, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        low.WriteSamples(0, 3, 2, data.data(), 32, 0, gains, 0, false);
    });
    const bool written = s->AwaitFrames(64, 5'000'000'000LL);
    writer.join();
    EXPECT_TRUE(written);
    const float* l = dev.GetOutputBuffer(0, nullptr);
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(l[i], 0.5f) << i;
    dev.AdvanceRead(64);
    EXPECT_TRUE(low.Target(0).Release(low, *route));
}

// Where the reader stands against the writer, and what the wait answers: on time at once when
// the frames are there; a wait that runs out when they are not (also when the reader has passed
// the writer), after which the reader stops waiting until the writer is ahead again; a stream
// whose reader does not wait answers at once.
TEST_F(SplitterFixture, LowLatencyReaderWaitIsBoundedAndStopsAfterOneThatRanOut) {
    struct Case {
        const char* what;
        bool lowLatency;
        int write, read, frames;
        bool off;          // a wait ran out before
        int64_t timeoutNs;
        bool answer, offAfter;
    };
    // A reader that has stopped waiting must not wait at all: given an hour it answers at once
    // (a wait there would hang the test until its time-out).
    constexpr int64_t kShort = 2'000'000, kHour = 3'600'000'000'000LL;
    const Case cases[] = {
        {"the period written", true, 96, 32, 64, false, kHour, true, false},
        {"the period written re-arms the wait", true, 96, 32, 64, true, kHour, true, false},
        {"half the period written", true, 64, 32, 64, false, kShort, false, true},
        {"nothing written yet", true, 32, 32, 64, false, kShort, false, true},
        {"the reader passed the writer", true, 32, 96, 64, false, kShort, false, true},
        {"still behind after a wait ran out", true, 64, 32, 64, true, kHour, false, true},
        {"a main output never waits", false, 32, 32, 64, false, kHour, true, false},
    };
    Bind(normal, 0, 0, 1);
    Bind(low, 0, 2, 3, 64.0f / 48000.0f);
    for (const Case& c : cases) {
        OutputStream* s = (c.lowLatency ? low : normal).Target(0).Current();
        s->readPosition.Reset(c.read);
        s->writePosition.Reset(c.write);
        s->readerWaitsOff = c.off;
        EXPECT_EQ(s->AwaitFrames(c.frames, c.timeoutNs), c.answer) << c.what;
        EXPECT_EQ(s->readerWaitsOff, c.offAfter) << c.what;
    }
    EXPECT_TRUE(normal.Target(0).Release(normal, *route));
    EXPECT_TRUE(low.Target(0).Release(low, *route));
}

TEST_F(SplitterFixture, ReleaseFreesChannelsOfTheOwnerOnly) {
    Bind(normal, 0, 0, 1);
    SplitterSubtarget& t = normal.Target(0);
    EXPECT_TRUE(t.Release(normal, *route));
    EXPECT_EQ(dev.owners[0].new_.instance, -1);
    EXPECT_EQ(dev.streams[0].GetOrdered(), nullptr);
    EXPECT_TRUE(dev.routingChanged.load());
    EXPECT_EQ(t.assignedA, -1);
    EXPECT_FALSE(t.Release(normal, *route));
}

}  // namespace
