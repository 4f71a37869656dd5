// The low-latency path from the input queue to the engine: the settings file switches the
// low-latency output on, the application hands the setting to the engine and the sound I/O,
// queued low-latency positions reach the engine's low-latency entry and its framework, the
// pending count and the output lock are the framework's, and a drop makes the path start a
// fresh ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/process_modes.h"
#include "audio_io/routes/engine_io.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "engine/instance/engine_markers.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/instance/instance_descriptor.h"
#include "engine/low_latency/low_latency_feed.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param_ids.h"
#include "settings/files/settings_map.h"
#include "settings/model_services.h"
#include "support/test_support.h"
#include "support/thread_checks.h"
#include "app/engine_fixture.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::wait_until;

class LowLatencyWiring : public EngineWiring {
protected:
    void SetUp() override {
        engine_low_latency_enabled.store(true);
        EngineWiring::SetUp();
        settings_path = InstanceEngine(0).SettingsPath();
    }
    void TearDown() override {
        EngineWiring::TearDown();
        engine_low_latency_enabled.store(false);
    }
    // Starts the instance headless with the given settings file text.
    Common* StartWith(const std::string& settings) {
        testsupport::write_file(settings_path, settings);
        if (app->Start(false, descriptor) != 0) return nullptr;
        return app->EngineCore();
    }
    // Queues frames of a steady stereo signal for both paths, counted as the exchange does.
    void Queue(int frames, bool low_latency) {
        std::vector<float> block(2 * static_cast<size_t>(frames), 100.0f);
        app->AddPendingSamples(frames, false, false);
        if (low_latency) app->AddPendingSamples(frames, false, true);
        app->QueueInputAudio(block.data(), frames, 2, 48000, nullptr, low_latency);
    }

    std::string settings_path;
};

TEST_F(LowLatencyWiring, SettingSwitchesTheOutputOnForEngineAndSoundIo) {
    Common* c = StartWith("[Orlavex]\nScLqEnab=1\n");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->frameworkA, nullptr) << "the process allows the low-latency path";
    EXPECT_TRUE(app->EngineValues()->lqll_enabled.load());
    EXPECT_EQ(c->engineSettings.lqllEnabled, 1);
    EXPECT_EQ(c->ioSettings->lqllEnabled, 1) << "the engine's I/O record has the output on";
    const IoSettings& io = app->Engine()->io;
    EXPECT_EQ(io.lqllEnabled, 1);
    EXPECT_TRUE(io.requestedEnabled[1]) << "the low-latency output route is wanted";
    EXPECT_TRUE(io.lowLatencyActive) << "queued input is marked for the low-latency path";
    EXPECT_EQ(app->Engine()->lowLatencyFrames, c->planSettings.cpuThreadsLqll) << "pre-roll per worker";
    // The engine's I/O record has the output's choice for the route descriptions.
    EXPECT_TRUE(c->ioSettings->requestedEnabled[1]);
    EXPECT_EQ(c->ioSettings->requested[1].kind, io.requested[1].kind);
    EXPECT_EQ(c->ioSettings->requested[1].channelA, io.requested[1].channelA);
    app->Teardown();
    // The quit keeps the setting, as the low-latency page's switch (the earlier form's key in
    // "[Orlavex]" is not written again).
    const std::string saved = testsupport::read_file(settings_path);
    EXPECT_NE(saved.find("[Low latency output]\nEnabled=1\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ScLqEnab="), std::string::npos) << saved;
}

TEST_F(LowLatencyWiring, WithoutTheSettingOrWithoutThePathTheOutputStaysOff) {
    // The page's own line outweighs the earlier form's key.
    Common* c = StartWith("[Orlavex]\nScLqEnab=1\n[Low latency output]\nEnabled=0\n");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->frameworkA, nullptr);
    EXPECT_FALSE(app->Engine()->io.requestedEnabled[1]);
    EXPECT_FALSE(app->Engine()->io.lowLatencyActive);
    EXPECT_EQ(c->ioSettings->lqllEnabled, 0);
    app->Teardown();
    EXPECT_NE(testsupport::read_file(settings_path).find("[Low latency output]\nEnabled=0\n"), std::string::npos);

    // A process that does not allow the low-latency path builds no framework A: the setting
    // then leaves the output off.
    app.reset();
    engine_low_latency_enabled.store(false);
    app = std::make_unique<Orlavex>(-1);
    c = StartWith("[Orlavex]\nScLqEnab=1\n");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->frameworkA, nullptr);
    EXPECT_TRUE(app->EngineValues()->lqll_enabled.load());
    EXPECT_FALSE(app->Engine()->io.requestedEnabled[1]);
    EXPECT_FALSE(app->Engine()->io.lowLatencyActive);
    app->Teardown();
}

// The low-latency path's worker threads and the window's frame rate are the items "CPU threads
// LQLL" and "Framerate" of "[Orlavex Configuration]"; a file of the earlier form holds them as
// "GloLTHRD" and "GuiFrameRate" in "[Orlavex]", read where the item's own line is absent. The
// path plans the threads the item holds, the window paints at its rate, and the file written at
// the quit holds the item lines alone.
TEST_F(LowLatencyWiring, ThreadsAndFrameRateFollowTheirItemsWithTheEarlierKeysAsFallback) {
    struct Case {
        const char* name;
        const char* file;
        int threads;
        float fps;
    };
    const Case cases[] = {
        {"earlier keys only", "[Orlavex]\nGloLTHRD=2\nGuiFrameRate=25\n", 2, 25.0f},
        {"items only", "[Orlavex Configuration]\nCPU threads LQLL=3\nFramerate=40\n", 3, 40.0f},
        {"both: the items win",
         "[Orlavex]\nGloLTHRD=2\nGuiFrameRate=25\n[Orlavex Configuration]\nCPU threads LQLL=3\nFramerate=40\n", 3,
         40.0f},
        {"neither: the items' start values", "[Orlavex]\n", 1, 60.0f},
        // An earlier value the item cannot hold is taken within the item's range.
        {"earlier frame rate out of the item's range", "[Orlavex]\nGuiFrameRate=250\n", 1, 60.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The thread checker starts the path once for each worker count (the rows differ
        // otherwise only in what the file says); the other runs take every row.
        if (testsupport::kUnderThreadChecks &&
            std::find_if(cases, &k, [&](const Case& earlier) { return earlier.threads == k.threads; }) != &k)
            continue;
        app = std::make_unique<Orlavex>(-1);
        ::testing::internal::CaptureStderr();
        Common* c = StartWith(std::string("[Orlavex]\nScLqEnab=1\n") + k.file);
        ::testing::internal::GetCapturedStderr();
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->frameworkA, nullptr) << "the process allows the low-latency path";
        ModelServices* m = app->GetModel();
        auto* threads = dynamic_cast<PEnum*>(m->FindParam(PARAM_cpu_nof_threads_LQLL));
        auto* rate = dynamic_cast<PFloat*>(m->FindParam(PARAM_Framerate));
        ASSERT_TRUE(threads && rate);
        EXPECT_EQ(threads->GetValue(kValueCurrent), k.threads);
        EXPECT_EQ(rate->GetValue(kValueCurrent), k.fps);
        EXPECT_EQ(app->EngineValues()->lqll_threads.load(), k.threads);
        EXPECT_EQ(c->planSettings.cpuThreadsLqll, k.threads) << "the path's next restart plans these";
        EXPECT_EQ(app->Engine()->lowLatencyFrames, k.threads) << "pre-roll per worker";
        EXPECT_EQ(app->FrameIntervalMs(), static_cast<int>(1000.0f / k.fps));

        // An operator's change of the items reaches the window and the path's plan.
        threads->SetAndNotify(k.threads == 3 ? 2 : 3);
        rate->SetAndNotify(k.fps == 50.0f ? 20.0f : 50.0f);
        m->GetRegistryModel()->PeriodicUpdate();
        const int changedThreads = k.threads == 3 ? 2 : 3;
        const float changedFps = k.fps == 50.0f ? 20.0f : 50.0f;
        EXPECT_EQ(app->EngineValues()->lqll_threads.load(), changedThreads);
        EXPECT_EQ(c->planSettings.cpuThreadsLqll, changedThreads);
        EXPECT_EQ(app->FrameIntervalMs(), static_cast<int>(1000.0f / changedFps));
        app->Teardown();

        const SettingsMap saved = SettingsMap::Parse(testsupport::read_file(settings_path));
        const std::string* savedThreads = saved.Find("Orlavex Configuration", "CPU threads LQLL");
        const std::string* savedRate = saved.Find("Orlavex Configuration", "Framerate");
        ASSERT_TRUE(savedThreads && savedRate) << testsupport::read_file(settings_path);
        EXPECT_EQ(*savedThreads, std::to_string(changedThreads));
        EXPECT_EQ(std::stof(*savedRate), changedFps);
        EXPECT_EQ(saved.Find("Orlavex", "GloLTHRD"), nullptr) << testsupport::read_file(settings_path);
        EXPECT_EQ(saved.Find("Orlavex", "GuiFrameRate"), nullptr) << testsupport::read_file(settings_path);
    }
}

TEST_F(LowLatencyWiring, QueuedPositionsReachTheEnginesLowLatencyFramework) {
    Common* c = StartWith("[Orlavex]\nScLqEnab=1\n");
    ASSERT_NE(c, nullptr);
    Framework* a = c->frameworkA;
    ASSERT_NE(a, nullptr);
    // The route's pre-roll: silence through the engine's entry, the first call a restart.
    for (int k = 0; k < 256; ++k) app->ProcessLowLatency(k == 0, 48000);
    EXPECT_EQ(c->lowLatency->pending.inputRate, 48000.0f);
    EXPECT_EQ(c->lowLatency->active.frame, 128) << "the restart planned the low-latency frames";

    Queue(4096, true);
    ASSERT_TRUE(wait_until([&] { return app->Queue().PendingLowLatency() == 0; }));
    const int64_t blocks = c->lowLatency->dispatched;
    EXPECT_GE(blocks, 4096 / 32) << "every hop of the queued frames was handed to framework A";
    EXPECT_TRUE(wait_until([&] { return a->CollectedBlocksLowLatency() >= blocks; }));
    EXPECT_EQ(app->EngineValues()->low_latency_samples.load(), 0) << "the stand-in feed is bypassed";
    // The collect loop takes the pending frames block by block.
    EXPECT_LT(a->PendingSamplesLowLatency(), 4096);

    // Positions queued without the low-latency flag never reach it.
    Queue(2048, false);
    ASSERT_TRUE(wait_until([&] { return app->Queue().PendingLowLatency() == 0 && app->Queue().PendingMain() == 0; }));
    EXPECT_EQ(c->lowLatency->dispatched, blocks);
    app->Teardown();
}

TEST_F(LowLatencyWiring, OutputLockIsTheFrameworksBlockCollectLock) {
    Common* c = StartWith("[Orlavex]\nScLqEnab=1\n");
    ASSERT_NE(c, nullptr);
    Framework* a = c->frameworkA;
    ASSERT_NE(a, nullptr);
    app->AddPendingSamples(1000, true, true);
    EXPECT_EQ(a->PendingSamplesLowLatency(), 8192) << "a restart sets the start value";
    int pending = -1;
    ASSERT_TRUE(app->LockLowLatencyOutput(pending));
    EXPECT_EQ(pending, 8192);
    // Another thread cannot take the collect lock while the output side holds it.
    int other = 0;
    EXPECT_FALSE(std::async(std::launch::async, [&] { return a->LockBlockCollectLowLatency(other); }).get());
    EXPECT_EQ(other, -1);
    a->lockFailed.store(0);
    app->UnlockLowLatencyOutput();
    ASSERT_TRUE(std::async(std::launch::async, [&] {
                    const bool ok = a->LockBlockCollectLowLatency(other);
                    if (ok) a->ReleaseBlockCollectLowLatency();
                    return ok;
                }).get());
    EXPECT_EQ(other, 8192);
    app->Teardown();
}

// A drop of queued input takes the queued and the partial frames off framework A's count and
// makes the next low-latency frame start a fresh ring at index 0.
TEST_F(LowLatencyWiring, ResyncAfterDropStartsAFreshLowLatencyRing) {
    Common* c = StartWith("[Orlavex]\nScLqEnab=1\n");
    ASSERT_NE(c, nullptr);
    Framework* a = c->frameworkA;
    ASSERT_NE(a, nullptr);
    Queue(1000, true);  // 31 blocks of 32 frames and a partial block of 8
    ASSERT_TRUE(wait_until([&] { return app->Queue().PendingLowLatency() == 0; }));
    LowLatencyFeed& f = *c->lowLatency;
    const int partial = f.framesSinceBlock.load();
    ASSERT_GT(partial, 0);
    ASSERT_TRUE(wait_until([&] { return a->CollectedBlocksLowLatency() >= f.dispatched; }));
    a->AddPendingSamplesLowLatency(500, false);
    const int before = a->PendingSamplesLowLatency();
    app->ResyncAfterDrop(0, 100);
    EXPECT_EQ(a->PendingSamplesLowLatency(), std::max(before - 100 - partial, 0));
    EXPECT_EQ(f.restartPending.load(), 1);
    // A second drop before any new frame takes nothing more off.
    const int after = a->PendingSamplesLowLatency();
    app->ResyncAfterDrop(0, 0);
    EXPECT_EQ(a->PendingSamplesLowLatency(), after);

    std::vector<float> frame = {7.0f, -7.0f};
    app->QueueInputAudio(frame.data(), 1, 2, 48000, nullptr, true);
    ASSERT_TRUE(wait_until([&] { return app->Queue().PendingLowLatency() == 0; }));
    EXPECT_EQ(f.restartPending.load(), 0);
    EXPECT_EQ(f.writeIndex, 1);
    EXPECT_EQ(f.framesSinceBlock.load(), 1);
    EXPECT_NEAR(f.ring[0], 7.0f, 1e-3);
    EXPECT_NEAR(f.ring[1], -7.0f, 1e-3);
    app->Teardown();
}

}  // namespace
