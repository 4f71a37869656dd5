// The device manager and the instance route: states, the request handshake, the exchange pass,
// shut-down, and audio end to end through in-memory devices on real threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <latch>
#include <thread>
#include <vector>

#include "app/orlavex_app.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "pass_through_app.h"
#include "test_devices.h"
#include "support/test_labels.h"

namespace {

struct ManagerFixture : ::testing::Test {
    TestFactory factory;
    EngineAudioIo engine;
    PassThroughApp app{&engine};
    SoundCardManager& m = SoundCardManager::Instance();

    void Configure(int device) {
        io_reset_state(&engine.io);
        engine.sampleRate = 48000;
        engine.mainStepLength = 4096;
        engine.pipelineFactor = 1;
        engine.io.requested[2].deviceIndex = device;  // Input
        engine.io.requested[2].sampleRate = 48000;
        engine.io.requested[4].deviceIndex = device;  // Normal output
        engine.io.requested[4].sampleRate = 48000;
        engine.io.requested[4].outputLatency = 0.1f;
        engine.io.requestedEnabled[4] = true;
    }
    void SetUp() override {
        m.SetFactory(&factory);
        Configure(5);
    }
    void TearDown() override {
        // Without threads the test plays the shell's stop and the passes that disable the route.
        if (InstanceAudioRoute* r = m.Route(0); r && !m.ThreadsRunning()) {
            InstanceRouteState s = r->state.load();
            if (s == InstanceRouteState::Ready) r->state.store(InstanceRouteState::Stopped);
            if (s == InstanceRouteState::Running) r->state.store(InstanceRouteState::StopRequested);
            m.ProcessActiveInstance();
            m.OverseerPass();
        }
        app.StopWorker();
        m.Shutdown();
        m.SetFactory(nullptr);
    }
    InstanceAudioRoute* Route() { return m.Route(0); }
    TestDevice* Dev(int index) { return dynamic_cast<TestDevice*>(m.Device(index)); }
};

// ---- manual drive: the test runs the overseer and processing steps itself ----

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, NewSelectionAppliesAfterExactlyOneOverseerPass) {
    m.Start(false);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    ASSERT_EQ(Route()->state.load(), InstanceRouteState::Ready);
    m.ProcessActiveInstance();
    InstanceAudioRoute* r = Route();
    ASSERT_EQ(r->state.load(), InstanceRouteState::Running);
    SubtargetBase* in = r->Subtarget(0, 0);
    EXPECT_EQ(in->request.load(), 1);
    EXPECT_FALSE(in->enabled.old_);
    ASSERT_EQ(factory.created.load(), 1);
    const int index = in->deviceIndex.new_;
    EXPECT_GE(index, 1);
    // Without an overseer pass nothing is applied, however often the exchange runs.
    m.ProcessActiveInstance();
    m.ProcessActiveInstance();
    EXPECT_EQ(in->request.load(), 1);
    EXPECT_FALSE(in->enabled.old_);
    m.OverseerPass();
    EXPECT_EQ(in->request.load(), 3);
    EXPECT_EQ(in->device, m.Device(index));
    EXPECT_TRUE(m.Device(index)->open.old_);
    EXPECT_TRUE(m.Device(index)->started.old_);
    m.ProcessActiveInstance();
    EXPECT_EQ(in->request.load(), 0);
    EXPECT_TRUE(in->enabled.old_);
    EXPECT_EQ(in->deviceIndex.old_, index);

    // Choosing another device: one request, applied after the next overseer pass.
    Configure(6);
    m.ProcessActiveInstance();
    EXPECT_EQ(in->request.load(), 1);
    const int second = in->deviceIndex.new_;
    EXPECT_NE(second, index);
    EXPECT_EQ(in->deviceIndex.old_, index);
    m.ProcessActiveInstance();
    EXPECT_EQ(in->request.load(), 1);
    m.OverseerPass();
    m.ProcessActiveInstance();
    EXPECT_EQ(in->request.load(), 0);
    EXPECT_EQ(in->deviceIndex.old_, second);
    EXPECT_EQ(in->device, m.Device(second));
    // The first device is no longer used: it is closed, then removed one tick later.
    for (int i = 0; i < 3; ++i) m.OverseerPass();
    EXPECT_EQ(m.Device(index), nullptr);
}

// Runs passes until the input route reads the device steadily.
static void settle(SoundCardManager& m, TestDevice* dev) {
    for (int i = 0; i < 12; ++i) {
        dev->Capture(64);
        m.OverseerPass();
        m.ProcessActiveInstance();
        m.TakeMoreInputPending();
    }
}

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, FiveThousandWaitingFramesMoveAs2048And2048And904) {
    m.Start(false);
    app.Start(0, nullptr);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    m.ProcessActiveInstance();
    m.OverseerPass();
    TestDevice* dev = Dev(Route()->Subtarget(0, 0)->deviceIndex.new_);
    ASSERT_NE(dev, nullptr);
    settle(m, dev);
    InstanceAudioRoute* r = Route();
    ASSERT_TRUE(r->slots[0].ready.load());
    ASSERT_FALSE(r->drainRequest.load());
    ASSERT_FALSE(r->resyncPending.load());
    dev->Capture(5000);
    std::vector<int> moved;
    std::vector<bool> more;
    for (int pass = 0; pass < 4; ++pass) {
        const int before = dev->instanceReadPosition[0].Observe();
        m.ProcessActiveInstance();
        int after = dev->instanceReadPosition[0].Observe();
        moved.push_back((after - before + 16384) % 16384);
        more.push_back(m.TakeMoreInputPending());
    }
    EXPECT_EQ(moved, (std::vector<int>{2048, 2048, 904, 0}));
    EXPECT_EQ(more, (std::vector<bool>{true, true, false, false}));
}

// From the first capture the route reads, every captured frame reaches the application once
// and in order across the start. The input's first activation asks for a resynchronisation
// before any frame has moved; a drain for it, one pass later, had realigned the input to the
// newest capture and thrown away the frames captured since the pass before.
ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, EveryFrameFromTheFirstReadReachesTheApplicationAcrossTheStart) {
    m.Start(false);
    app.Start(0, nullptr);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    app.WaitForProcessing();
    app.keepInput.store(true);
    m.ProcessActiveInstance();
    m.OverseerPass();
    TestDevice* dev = Dev(Route()->Subtarget(0, 0)->deviceIndex.new_);
    ASSERT_NE(dev, nullptr);
    // Each frame carries its number, exactly at the rings' 16-bit scale (numbers under 2^13).
    constexpr float kStep = 1.0f / 8192.0f;
    dev->signal = [](int64_t n, int) { return float(n + 1) * kStep; };
    for (int pass = 0; pass < 12; ++pass) {
        dev->Capture(64);
        m.OverseerPass();
        m.ProcessActiveInstance();
        m.TakeMoreInputPending();
    }
    app.WaitForProcessing();
    app.keepInput.store(false);
    std::vector<float> heard;
    for (float v : app.input)
        if (v != 0.0f || !heard.empty()) heard.push_back(v / 32768.0f);
    ASSERT_GE(heard.size(), 256u) << "the route read too little to judge";
    for (size_t i = 1; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], heard[i - 1] + kStep) << "frame " << heard[i - 1] / kStep << " is followed by "
                                                  << heard[i] / kStep;
    EXPECT_EQ(heard.back(), float(dev->captured) * kStep) << "the last frames captured did not arrive";
}

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, ChannelSelectionShapesTheQueuedInput) {
    struct Case {
        int mode;
        float left, right;
    };
    const Case cases[] = {{0, 0.5f, -0.25f}, {1, 0.5f, 0.5f}, {2, -0.25f, -0.25f}, {3, 0.125f, 0.125f}, {1000, -0.25f, 0.5f}};
    m.Start(false);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    m.ProcessActiveInstance();
    m.OverseerPass();
    TestDevice* dev = Dev(Route()->Subtarget(0, 0)->deviceIndex.new_);
    ASSERT_NE(dev, nullptr);
    dev->signal = [](int64_t, int c) { return c == 0 ? 0.5f : -0.25f; };
    app.Start(0, nullptr);
    settle(m, dev);
    for (const Case& c : cases) {
        engine.selectDifferentChannels = c.mode;
        dev->Capture(128);
        m.ProcessActiveInstance();
        const float* b = Route()->inputBuffer;
        EXPECT_FLOAT_EQ(b[0] / 32768.0f, c.left) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(b[1] / 32768.0f, c.right) << "mode " << c.mode;
    }
}

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, QuittingApplicationDiscardsInputSoRingsDoNotFill) {
    m.Start(false);
    app.Start(0, nullptr);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    m.ProcessActiveInstance();
    m.OverseerPass();
    TestDevice* dev = Dev(Route()->Subtarget(0, 0)->deviceIndex.new_);
    settle(m, dev);
    app.WaitForProcessing();
    const int64_t processed = app.ProcessedFrames();
    app.quit.store(true);
    dev->Capture(1000);
    m.ProcessActiveInstance();
    int len = 0, avail = 0;
    bool notReady = false;
    ASSERT_TRUE(dev->GetReadPosition(0, false, 0, len, avail, notReady));
    EXPECT_EQ(avail, 0);
    EXPECT_EQ(app.QueuedFrames(), 0);
    EXPECT_EQ(app.ProcessedFrames(), processed);
}

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, RouteWalksFromReadyToDisabledWhenStoppedBeforeAnyPass) {
    m.Start(false);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    InstanceAudioRoute* r = Route();
    EXPECT_EQ(r->state.load(), InstanceRouteState::Ready);
    r->state.store(InstanceRouteState::Stopped);  // what the shell does at quit before the first pass
    m.OverseerPass();
    EXPECT_EQ(r->state.load(), InstanceRouteState::Disabled);
}

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, RouteStuckRunningGivesUpShutdownAfterFiveSeconds) {
    ScopedFakeClock clock;
    m.Start(false);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    m.ProcessActiveInstance();
    ASSERT_EQ(Route()->state.load(), InstanceRouteState::Running);
    const int64_t t0 = sc_now_ns();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    m.Shutdown();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Waining for instance 1 to enter Disabled state...\n");
    EXPECT_NE(err.find("Instance 1 did not enter Disabled state after 5 seconds, aborting wait.\n"), std::string::npos);
    const int64_t waitedMs = (sc_now_ns() - t0) / 1000000;
    EXPECT_GE(waitedMs, 5000);
    EXPECT_LT(waitedMs, 5200);
    EXPECT_EQ(m.Route(0), nullptr);
}

TEST_F(ManagerFixture, DeviceTableLookups) {
    m.Start(false);
    EXPECT_EQ(m.Device(-1), nullptr);
    EXPECT_EQ(m.Device(m.DeviceCount()), nullptr);
    const int a = m.FindOrCreateDevice(true, SC_DEVICE_PORTAUDIO, PortAudioArgs{7}, AoipArgs{});
    EXPECT_EQ(m.FindOrCreateDevice(false, SC_DEVICE_PORTAUDIO, PortAudioArgs{7}, AoipArgs{}), a);
    EXPECT_EQ(m.FindOrCreateDevice(false, SC_DEVICE_PORTAUDIO, PortAudioArgs{8}, AoipArgs{}), -1);
    EXPECT_EQ(m.FindOrCreateDevice(true, SC_DEVICE_JACK, PortAudioArgs{8}, AoipArgs{}), 0);
    EXPECT_EQ(m.FindOrCreateDevice(true, static_cast<SCDeviceType>(2), PortAudioArgs{8}, AoipArgs{}), -1);
    EXPECT_EQ(factory.created.load(), 1);
    // An unused closed device becomes removable and is deleted one tick later, not at once.
    SCDeviceBase* d = m.Device(a);
    d->closed.Init(true);
    d->open.Init(false);
    m.TickDevices();
    EXPECT_EQ(m.Device(a), d);
    m.TickDevices();
    EXPECT_EQ(m.Device(a), nullptr);
}

// ---- real threads ----

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, RouteWalksItsStatesInOrderOnRealThreads) {
    m.Start(true);
    std::atomic<bool> watching{true};
    std::latch started(1);
    bool counted = false;  // the watcher's
    std::vector<int> seen;  // the watcher's until it is joined
    // The watcher polls, so it may miss a short state; it runs until it has seen the route
    // disabled (bounded), and what it saw must be in order.
    std::thread watcher([&] {
        int last = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((watching.load() || last != 6) && std::chrono::steady_clock::now() < deadline) {
            InstanceAudioRoute* r = m.Route(0);
            int s = r ? static_cast<int>(r->state.load()) : -1;
            if (s >= 0 && s != last) {
                seen.push_back(s);
                last = s;
                if (!counted) started.count_down();
                counted = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (!counted) started.count_down();
    });
    started.wait();
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    for (int i = 0; i < 400 && Route()->state.load() != InstanceRouteState::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Route()->state.load(), InstanceRouteState::Running);
    m.StopInstance();  // returns once the route is disabled
    watching.store(false);
    watcher.join();
    EXPECT_EQ(Route()->state.load(), InstanceRouteState::Disabled);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 6);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<int>(InstanceRouteState::Running)), seen.end());
}

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, AudioPassesThroughOnRealThreads) {
    m.Start(true);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    TestDevice* dev = nullptr;
    for (int i = 0; i < 400 && !dev; ++i) {
        SubtargetBase* t = Route() ? Route()->Subtarget(0, 0) : nullptr;
        if (t && t->device) dev = dynamic_cast<TestDevice*>(static_cast<SCDeviceBase*>(t->device));
        if (!dev) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(dev, nullptr);
    // A ramp on the left channel, its negative on the right, 1/8000 per frame, period 4000 frames.
    dev->signal = [](int64_t n, int c) {
        const float v = static_cast<float>(n % 4000 + 1) / 8000.0f;
        return c == 0 ? v : -v;
    };
    dev->RunThread(5333);  // 256 frames at 48 kHz
    std::vector<float> left, right;
    size_t best = 0;
    for (int i = 0; i < 300 && best < 24000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = dev->Played(0);
        right = dev->Played(1);
        size_t run = 0;
        best = 0;
        for (size_t k = 1; k < left.size(); ++k) {
            const float d = left[k] - left[k - 1];
            const bool step = std::fabs(d - 1.0f / 8000.0f) < 1e-6f || std::fabs(left[k] - 1.0f / 8000.0f) < 1e-6f;
            run = (step && left[k] != 0.0f && right[k] == -left[k]) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    dev->StopThread();
    EXPECT_GE(best, 24000u) << "longest unbroken stretch of the input ramp in the output";
    EXPECT_GT(app.blocks.load(), 0);
    m.StopInstance();
}

}  // namespace

namespace {

ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, InputOnAnotherClockGetsARateFollowerOnlyThen) {
    struct Case {
        int output;
        bool follower;
    };
    for (Case c : {Case{5, false}, Case{6, true}}) {
        Configure(5);
        engine.io.requested[4].deviceIndex = c.output;
        for (int k = 0; k < kIoCount; ++k) {  // a fresh engine: nothing applied yet
            engine.io.applied[k] = IoSelection{};
            engine.io.appliedEnabled[k] = false;
        }
        m.Start(false);
        ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
        m.ProcessActiveInstance();
        m.OverseerPass();
        TestDevice* in = Dev(Route()->Subtarget(0, 0)->deviceIndex.new_);
        ASSERT_NE(in, nullptr);
        settle(m, in);
        EXPECT_TRUE(Route()->slots[2].ready.load()) << "output " << c.output;
        EXPECT_EQ(in->Link(0, 0, 0).rateFollow.load(), c.follower) << "output " << c.output;
        EXPECT_EQ(in->Link(0, 0, 0).follower != nullptr, c.follower) << "output " << c.output;
        // The reference output itself never follows.
        SCDeviceBase* out = Route()->Subtarget(2, 0)->device;
        EXPECT_FALSE(out->Link(0, 2, 0).rateFollow.load());
        InstanceAudioRoute* r = Route();
        r->state.store(InstanceRouteState::StopRequested);
        m.ProcessActiveInstance();
        m.OverseerPass();
        app.StopWorker();
        m.Shutdown();
    }
}

// Input 2 on a card of its own that runs faster than the Input's (twice as fast here), with its
// synchronisation off: each pass moves as many frames of both, so Input 2's backlog grows; once it
// holds more than the input buffer its reading is realigned, and it never holds much more.
ORLAVEX_LABELS("threads");
TEST_F(ManagerFixture, Input2OnAFasterCardNeverFallsMoreThanAnInputBufferBehind) {
    Configure(5);
    IoSelection& second = engine.io.requested[3];
    second.deviceIndex = 6;
    second.sampleRate = 48000;
    engine.io.requestedEnabled[3] = true;
    engine.io.input2Enabled = 1;
    engine.followers[1].mode = 2;  // Input 2 does not follow the output's clock
    m.Start(false);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    m.ProcessActiveInstance();
    m.OverseerPass();
    TestDevice* in = Dev(Route()->Subtarget(0, 0)->deviceIndex.new_);
    TestDevice* in2 = Dev(Route()->Subtarget(1, 0)->deviceIndex.new_);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(in2, nullptr);
    ASSERT_NE(in, in2);
    for (int i = 0; i < 12; ++i) {
        in->Capture(64);
        in2->Capture(64);
        m.OverseerPass();
        m.ProcessActiveInstance();
        m.TakeMoreInputPending();
    }
    ASSERT_TRUE(Route()->slots[1].ready.load());
    constexpr int kBlock = 256;
    float ring = 0.0f, waiting = 0.0f;
    in2->GetBufferSeconds(0, false, 1, ring, waiting);
    // The input buffer, or half the card's ring where that is less (the test card's is 16384 frames).
    const float bound = std::min(engine.io.inputBufferSeconds + 0.03f, 0.5f * ring);
    float longest = 0.0f;
    for (int step = 0; step < 400; ++step) {
        in->Capture(kBlock);
        in2->Capture(2 * kBlock);
        m.ProcessActiveInstance();
        m.TakeMoreInputPending();
        in2->GetBufferSeconds(0, false, 1, ring, waiting);
        longest = std::max(longest, waiting);
    }
    EXPECT_FALSE(in2->Link(0, 1, 0).rateFollow.load());
    EXPECT_GT(Route()->input2Realigns.load(), 0);
    // Realigned by the pass after the one that found it over the bound: two captures more.
    EXPECT_LE(longest, bound + 2.0f * 2 * kBlock / 48000.0f);
    InstanceAudioRoute* r = Route();
    r->state.store(InstanceRouteState::StopRequested);
    m.ProcessActiveInstance();
    m.OverseerPass();
}

class CountingApp : public Orlavex {
public:
    using Orlavex::Orlavex;
    void Modify_samples(int, const float*, const float*, int frames, int, int, int, void*, int, int) override {
        ++blocks;
        TakePendingSamples(frames, false);
    }
    int blocks = 0;
};

ORLAVEX_LABELS("threads");
TEST(RoutePreroll, BlocksGrowWithTheSampleRate) {
    struct Case {
        int rate, blocks;
    };
    for (Case c : {Case{44100, 2}, Case{48000, 2}, Case{96000, 4}, Case{96001, 8}}) {
        EngineAudioIo engine;
        engine.sampleRate = c.rate;
        engine.mainStepLength = 4096;
        engine.pipelineFactor = 2;
        CountingApp app(&engine);
        InstanceAudioRoute* r = new InstanceAudioRoute(0);
        r->Setup(&app, 0, nullptr);
        EXPECT_EQ(app.blocks, c.blocks) << c.rate;
        EXPECT_EQ(r->state.load(), InstanceRouteState::Ready);
        EXPECT_TRUE(r->prerollDone);
        EXPECT_TRUE(engine.soundIoStarted.load());
        app.StopWorker();
        delete r;
    }
}

}  // namespace
