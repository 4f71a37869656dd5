// The analysis collector's sound-card tracks and output buffer detectors over a real instance
// route with an in-memory device.
#include <gtest/gtest.h>

#include <memory>

#include "audio_io/devices/sc_device.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "engine/analysis/analysis_block.h"

namespace {

class MemoryDevice : public SCDuplexDevice {
public:
    const char* GetName() override { return "Analysis test device"; }
    bool HasError() override { return sc_has_text(statusText); }
    void UpdateDeviceId() override {}
    bool Open() override { return true; }
    bool Start() override { return true; }
    bool Stop() override { return true; }
};

struct RouteDeleter {
    void operator()(InstanceAudioRoute* r) const { delete r; }
};

struct CollectorIo : ::testing::Test {
    std::unique_ptr<AnalysisBlock> a{new AnalysisBlock()};
    std::unique_ptr<InstanceAudioRoute, RouteDeleter> route{new InstanceAudioRoute(0)};
    std::unique_ptr<IoSettings> io{new IoSettings(false)};
    MemoryDevice dev;
    OutputStream stream;

    void SetUp() override {
        a->Init();
        a->ResetHeaderAndTail();
        a->header.frameDivisor = 1;
        a->header.sampleRate = 1000.0f;  // 4000 frames: 4 s
        a->header.io = io.get();
        route->Setup(nullptr, 0, nullptr);
        io->status.route.store(route.get());
        dev.open.old_ = true;
        stream.size = 1024;
        stream.block = 64;
        stream.aligned.store(true);
        stream.writePosition.Reset(8);  // fill 8 x 0.5 / 64: nearly empty
        dev.streams[0].PublishOrdered(&stream);
        dev.streamChannel[0].store(0);
        dev.owners[0].Init({0, 2, 0});
        SubtargetBase& normal = *route->SubtargetForIo(4, 0);
        normal.device = &dev;
        normal.channelA.Init(0);
        io->status.appliedKind[4].store(0);
    }
    void TearDown() override { dev.streams[0].PublishOrdered(nullptr); }
    bool Run() {
        const float loadB[7] = {}, loadA[3] = {}, refs[2] = {1.0f, 1.0f};
        return a->Update(4000, 2, nullptr, loadB, loadB, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -99.0f, -1.0f, -1.0f, loadA,
                         loadA, -1.0f, -1.0f, refs, 1.0f, 0);
    }
    float Newest(int track, int column) const {
        const MeterHistory& h = a->records[track];
        const int w = h.writeIndex.Observe();
        return h.At(column, w == 0 ? MeterHistory::kEntries - 1 : w - 1);
    }
};

TEST_F(CollectorIo, NormalOutputTrackCarriesFillCodeAndBufferFigure) {
    io->outputBuffer[0] = 0.3f;
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(Newest(80, 0), 8 * 0.5f / 64);
    EXPECT_EQ(Newest(80, 1), -1.0f);  // answered by a PortAudio I/O
    EXPECT_FLOAT_EQ(Newest(80, 2), 0.3f);
    EXPECT_EQ(Newest(80, 3), -1.0f);
    // The low-latency output is not there: fill -1, figure 0, no buffer figure.
    EXPECT_EQ(Newest(83, 0), -1.0f);
    EXPECT_EQ(Newest(83, 1), 0.0f);
    EXPECT_EQ(Newest(83, 2), -1.0f);
}

TEST_F(CollectorIo, ABufferNearlyEmptyForMoreThanTenSecondsWarns) {
    io->outputPresent[0] = 1;
    io->outputActivity[0] = 0.5f;
    ASSERT_TRUE(Run());
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 0);  // 8 s
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 1);  // 12 s
    EXPECT_FLOAT_EQ(a->tail.normalBufferTimer, 12.0f);
    EXPECT_EQ(a->tail.fmBufferTrouble.load(), 0);  // the FM output is not there
    // A quiet output does not count.
    io->outputActivity[0] = 0.2f;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 0);
    EXPECT_EQ(a->tail.normalBufferTimer, 0.0f);
    // A buffer in its normal range does not count either.
    io->outputActivity[0] = 0.5f;
    stream.writePosition.Reset(64);  // fill 0.5
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 0);
    // Nearly full is trouble as well.
    stream.writePosition.Reset(120);  // fill 0.9375
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 1);
    // Without the output the detector rests.
    io->outputPresent[0] = 0;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 0);
}

TEST_F(CollectorIo, NormalOutputOnADeviceInStateTwoIsNotWatched) {
    // Both outputs nearly empty and busy; the FM output shares the normal output's device.
    io->outputPresent[0] = io->outputPresent[2] = 1;
    io->outputActivity[0] = io->outputActivity[2] = 0.5f;
    SubtargetBase& fm = *route->SubtargetForIo(0, 0);
    fm.device = &dev;
    fm.channelA.Init(0);
    io->status.appliedKind[0].store(0);
    io->deviceState[4] = 2;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run());  // 12 s
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 0);
    EXPECT_EQ(a->tail.normalBufferTimer, 0.0f);
    EXPECT_EQ(a->tail.fmBufferTrouble.load(), 1) << "the FM output is watched whatever the state";
    // In any other state the normal output is watched again, from a fresh timer.
    for (int state : {0, 1, 3}) {
        io->deviceState[4] = state;
        ASSERT_TRUE(Run());
        EXPECT_FLOAT_EQ(a->tail.normalBufferTimer, 4.0f) << "state " << state;
        io->deviceState[4] = 2;
        ASSERT_TRUE(Run());
        EXPECT_EQ(a->tail.normalBufferTimer, 0.0f);
    }
    io->deviceState[4] = 0;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 1);
    io->deviceState[4] = 2;
    ASSERT_TRUE(Run());
    EXPECT_EQ(a->tail.normalBufferTrouble.load(), 0) << "a raised warning drops with the state";
}

TEST_F(CollectorIo, InputStateCodes) {
    struct Case {
        int state;
        float code;
    } noDevice[] = {{0, -3.0f}, {1, -2.0f}, {2, -7.0f}, {3, -3.0f}, {4, 0.0f}, {-3, -3.0f}};
    io->inputPresent[0] = 1;
    for (const Case& c : noDevice) {
        io->deviceState[2] = c.state;
        ASSERT_TRUE(Run());
        EXPECT_EQ(Newest(78, 1), c.code) << "state " << c.state;
        EXPECT_EQ(Newest(78, 2), -1.0f);
        EXPECT_EQ(Newest(78, 0), 1.0f);
    }
    // An input without the presence flag: no device.
    io->inputPresent[1] = 0;
    io->deviceState[3] = 1;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Newest(79, 1), -3.0f);
    // With a running device: the position fraction.
    dev.SCInputDevice::channels[0].Init(1);
    ASSERT_TRUE(dev.AllocateRings(4000));
    dev.reading[0].store(true);
    dev.writePosition.Reset(1000);
    dev.Link(0, 0, 0).readPosition.Reset(200);
    route->SubtargetForIo(2, 0)->device = &dev;
    io->status.appliedKind[2].store(0);
    io->deviceState[2] = 0;
    ASSERT_TRUE(Run());
    EXPECT_FLOAT_EQ(Newest(78, 1), 800 * 0.5f / 4000);
    EXPECT_FLOAT_EQ(Newest(78, 2), 800 * 0.5f / 4000);
    io->deviceState[2] = 3;  // failed state of a device that still answers
    ASSERT_TRUE(Run());
    EXPECT_EQ(Newest(78, 1), -7.0f);
}

}  // namespace
