// The application's model creates the instance's engine, the per-block entry is attached to it
// while the instance is built, queued audio reaches its main framework, and the quit detaches
// the entry and stops the engine's threads before the engine goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/process_modes.h"
#include "engine/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/framework.h"
#include "engine/instance_descriptor.h"
#include "settings/model_services.h"
#include "support/test_support.h"
#include "app/engine_fixture.h"

namespace {

using testsupport::wait_until;

TEST_F(EngineWiring, StartCreatesAndAttachesTheEngine) {
    EXPECT_EQ(app->EngineCore(), nullptr);
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ModelServices* m = app->GetModel();
    ASSERT_NE(m, nullptr);
    Common* c = m->GetCommon();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(app->EngineCore(), c);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u) << "the engine is 64-byte aligned";
    EXPECT_EQ(c->model, m->GetRegistryModel());
    app->Teardown();
    EXPECT_EQ(app->EngineCore(), nullptr) << "the entry is detached at the quit";
}

TEST_F(EngineWiring, QueuedAudioRunsThroughTheMainFrameworkUntilTheQuit) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    Common* c = app->GetModel()->GetCommon();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->frameworkB, nullptr);
    // Enough blocks of low noise for the main framework to hand out several of its blocks.
    constexpr int kFrames = 1024;
    std::vector<float> block(2 * kFrames);
    unsigned seed = 7;
    for (float& v : block) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<float>(static_cast<int>((seed >> 16) & 0x7fff) - 16384) * 0.1f;
    }
    for (int b = 0; b < 32; ++b) {
        app->AddPendingSamples(kFrames, false, false);
        app->QueueInputAudio(block.data(), kFrames, 2, 48000, nullptr, false);
    }
    EXPECT_TRUE(wait_until([&] { return app->ProcessedFrames() == 32 * kFrames; }));
    EXPECT_GT(c->frameworkB->blocks_fed.load(), 0) << "the per-block entry fed the engine's main framework";
    EXPECT_EQ(app->EngineValues()->frames_fed.load(), 0) << "the engine values' stand-in feed is bypassed";
    app->Teardown();
    EXPECT_EQ(app->EngineCore(), nullptr);
    EXPECT_EQ(app->GetModel()->GetCommon(), nullptr) << "the quit shut the engine down";
    // A block after the quit passes through without reaching the stopped engine.
    std::vector<float> after(2 * 64, 3.0f), out(2 * 64, 0.0f);
    app->Modify_samples(0, after.data(), nullptr, 64, 32, 2, 48000, out.data(), 0, 0);
    EXPECT_EQ(out, after);
}

TEST_F(EngineWiring, ModelWithoutDescriptorOrWithCreationOffHasNoEngine) {
    {
        ModelServices m(0, {});
        EXPECT_EQ(m.GetCommon(), nullptr);
        m.StopThreads();
        EXPECT_TRUE(m.ThreadsStopped());
    }
    ModelServices::SetEngineCreation(false);
    ASSERT_EQ(app->Start(false, descriptor), 0);
    EXPECT_EQ(app->GetModel()->GetCommon(), nullptr);
    EXPECT_EQ(app->EngineCore(), nullptr);
    app->Teardown();
    ModelServices::SetEngineCreation(true);
}

TEST_F(EngineWiring, StopThreadsShutsTheEngineDownAndMayBeRepeated) {
    ModelServices m(0, {}, &descriptor);
    ASSERT_NE(m.GetCommon(), nullptr);
    m.StopThreads();
    EXPECT_TRUE(m.ThreadsStopped());
    EXPECT_EQ(m.GetCommon(), nullptr);
    m.StopThreads();  // and again, as the destructor does
    EXPECT_EQ(m.GetCommon(), nullptr);
}

}  // namespace
