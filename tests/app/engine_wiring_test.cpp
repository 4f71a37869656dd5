// The application's model creates the instance's engine, the per-block entry is attached to it
// while the instance is built, queued audio reaches its main framework, and the quit detaches
// the entry and stops the engine's threads before the engine goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/application.h"
#include "app/process_modes.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/instance/instance_descriptor.h"
#include "engine/frameworks/processing_chain.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/autosave.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "support/test_support.h"
#include "app/engine_fixture.h"

ORLAVEX_FILE_LABELS("threads");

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

// The model the application builds runs its autosave: a user change still waiting at the
// stop is written into the instance's settings file under its section; without a change the
// stop writes nothing.
TEST_F(EngineWiring, TheModelsAutosaveWritesAWaitingChangeAtTheStop) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ModelServices* m = app->GetModel();
    ASSERT_NE(m->AutoSave(), nullptr) << "the application's model starts its autosave";
    const std::string path = app->EngineValues()->SettingsPath();
    auto* frequency = dynamic_cast<PFloat*>(m->FindParam(PARAM_PhaseRotator_StartFreq));
    ASSERT_NE(frequency, nullptr);
    ASSERT_TRUE(frequency->SetSliderPos(0.37f));
    const std::string expected = frequency->GetSettingValueText(0);
    // The autosave is stopped before the application's own quit save, so only it can have written.
    std::remove(path.c_str());
    ModelAutoSave* autosave = m->AutoSave();
    ASSERT_TRUE(wait_until([&] { return autosave->SignalsHandled() >= 1; }, 5000));
    autosave->Stop();
    EXPECT_EQ(autosave->Writes(), 1u);
    SettingsMap written;
    ASSERT_TRUE(SettingsMap::ReadFile(path, written)) << "the autosave wrote at the stop";
    const std::string* value = written.Find("Phase Rotator", "Start frequency");
    ASSERT_NE(value, nullptr) << testsupport::read_file(path);
    EXPECT_EQ(*value, expected);
    EXPECT_NE(written.Find("Orlavex", "InstanceName"), nullptr) << "the instance keys go with it";
    app->Teardown();
}

TEST_F(EngineWiring, TheModelsAutosaveWritesNothingWithoutAChange) {
    ModelServices m(0, {}, &descriptor);
    ASSERT_NE(m.AutoSave(), nullptr);
    const std::string path = m.GetEngine()->SettingsPath();
    std::remove(path.c_str());
    m.StopThreads();
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << testsupport::read_file(path);
}

// The user presets stored in the instance's ".presets/" folder are in the library from the start.
TEST_F(EngineWiring, StoredUserPresetsAreInTheLibraryFromTheStart) {
    std::string folder;
    {
        ModelServices first(0, {}, &descriptor);
        folder = first.GetRegistryModel()->PresetFolder();
        first.StopThreads();
    }
    ::mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/Stored.kzs";
    testsupport::write_file(file, "[Preset info]\nName=Stored sound\nAuthor=Ann\n");
    ModelServices m(0, {}, &descriptor);
    bool found = false;
    {
        PresetLibrary& library = m.GetRegistryModel()->Presets();
        auto& entries = library.Lock();
        for (const PresetInfo& p : entries) found = found || (p.name == "Stored sound" && p.present && !p.builtin);
        library.Unlock();
    }
    EXPECT_TRUE(found);
    m.StopThreads();
    std::remove(file.c_str());
}

// The model's tree gets the rights pass once it is declared; a refresh from the engine is pass
// 5 then pass 3 and gives the items the engine's values.
TEST_F(EngineWiring, RefreshFromEngineLoadsTheEngineValuesThenUpdatesVisibility) {
    ModelServices m(0, {}, &descriptor);
    ParSet* set = m.GetParSet();
    ASSERT_NE(m.GetCommon(), nullptr);
    EXPECT_EQ(set->PassRuns(2), 1);
    const int loads = set->PassRuns(5), shows = set->PassRuns(3), stores = set->PassRuns(4);
    m.GetCommon()->settings->phaseRotator.startFreq = 1234.0f;
    m.RefreshFromEngine();
    EXPECT_EQ(set->PassRuns(5), loads + 1);
    EXPECT_EQ(set->PassRuns(3), shows + 1);
    EXPECT_EQ(set->PassRuns(4), stores) << "nothing is stored back";
    auto* frequency = dynamic_cast<PFloat*>(m.FindParam(PARAM_PhaseRotator_StartFreq));
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->GetValue(kValueCurrent), 1234.0f);
}

// The model's output-routing update writes the engine's separate FM processing switch from the
// applied outputs (the output switches are off, so only what the route applied counts), and the
// next block start hands it to the chain's output paths, in both directions; a request for
// another engine changes nothing.
TEST_F(EngineWiring, OutputRoutingUpdateReachesTheChainAtTheNextBlockStart) {
    ModelServices m(0, {}, &descriptor);
    Common* c = m.GetCommon();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->chainB, nullptr);
    for (int32_t id : {PARAM_NORMALOUTPUT_Enabled, PARAM_DSO_Enabled}) {
        auto* output = dynamic_cast<PBool*>(m.FindParam(id));
        ASSERT_NE(output, nullptr) << id;
        output->SetValue(false);
    }
    IoStatusBlock status;
    m.GetParSet()->engineIo = &status;
    c->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
    const auto blockStart = [c] {
        float f[2] = {0.0f, 0.0f};
        c->StepSampleLeft(&f[0], true, 48000.0f, 0.0f);
        c->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
    };
    struct Row {
        bool normal, fm;
        uint8_t separate;
    };
    const Row rows[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {true, true, 1}};
    for (const Row& r : rows) {
        status.enabledApplied[4] = r.normal;
        status.enabledApplied[0] = r.fm;
        m.UpdateOutputRouting(c);
        EXPECT_EQ(c->separateFmProcessing.load(), r.separate) << r.normal << r.fm;
        blockStart();
        EXPECT_EQ(c->chainB->blockSwitches.outputPath.separate.load(), r.separate) << r.normal << r.fm;
    }
    status.enabledApplied[0] = false;
    std::unique_ptr<Common> other(new ModelCommon(nullptr, nullptr));
    m.UpdateOutputRouting(other.get());
    EXPECT_EQ(c->separateFmProcessing.load(), 1) << "only the model's own engine is updated";
    EXPECT_EQ(other->separateFmProcessing.load(), 0);
    m.GetParSet()->engineIo = nullptr;
}

// A settings file that switches the input dehummer (after the zivirazid) and the zivirazid on:
// the main framework runs both from the next block start on, and switched off again neither.
TEST_F(EngineWiring, ALoadedFileSwitchesTheDehummerAndTheZivirazidOfTheMainChain) {
    ModelServices m(0, {}, &descriptor);
    Common* c = m.GetCommon();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->frameworkB, nullptr);
    ParSet& set = *m.GetParSet();
    const auto blockStart = [c] {
        float f[2] = {0.0f, 0.0f};
        c->StepSampleLeft(&f[0], true, 48000.0f, 0.0f);
        c->StepSampleRight(&f[1], false, 48000.0f, 0.0f);
    };
    const std::string path = dir.file("repair.kzs");
    for (int on : {1, 0}) {
        testsupport::write_file(path, "[PNR]\nEnabled=" + std::to_string(on) + "\nAfter zivirazid=" + std::to_string(on) +
                                          "\n[Zivirazid]\nEnabled=" + std::to_string(on) + "\n");
        ASSERT_EQ(LoadKzs(&set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
        set.StoreToEngine();
        blockStart();
        EXPECT_EQ(c->frameworkB->noise_print.load(), on);
        EXPECT_EQ(c->frameworkB->noise_print_late.load(), on);
        EXPECT_EQ(c->frameworkB->zivirazid.load(), on);
    }
}

}  // namespace

namespace {

// The web server and low-latency items stand for the engine values the shell reads: an
// operator's change reaches the value at the model's next update, and an out-of-reach port
// leaves the one in use.
TEST_F(EngineWiring, WebServerAndLowLatencyItemsCarryChangesToTheEngineValues) {
    ModelServices m(0, {}, &descriptor);
    InstanceEngine* e = m.GetEngine();
    auto* port = dynamic_cast<PInt*>(m.FindParam(PARAM_WebserverPort));
    auto* enable = dynamic_cast<PBool*>(m.FindParam(PARAM_WebserverEnable));
    auto* whitelist = dynamic_cast<PString*>(m.FindParam(PARAM_WebServer_Whitelist));
    auto* lowLatency = dynamic_cast<PBool*>(m.FindParam(PARAM_LQLL_Enabled));
    ASSERT_TRUE(port && enable && whitelist);
    // The update before any change leaves the values as they are.
    e->webserver_port.store(8123);
    m.GetRegistryModel()->PeriodicUpdate();
    EXPECT_EQ(e->webserver_port.load(), 8123);
    port->SetAndNotify(9001);
    enable->SetAndNotify(true);
    whitelist->SetFieldText("192.168.1.0/24\n10.0.0.1", true);
    if (lowLatency) lowLatency->SetAndNotify(true);
    m.GetRegistryModel()->PeriodicUpdate();
    EXPECT_EQ(e->webserver_port.load(), 9001);
    EXPECT_TRUE(e->webserver_enable.load());
    EXPECT_EQ(e->Whitelist(), "192.168.1.0/24\n10.0.0.1");
    if (lowLatency) {
        EXPECT_TRUE(e->lqll_enabled.load());
    }
    port->SetAndNotify(0);
    m.GetRegistryModel()->PeriodicUpdate();
    EXPECT_EQ(e->webserver_port.load(), 9001);
}

}  // namespace

namespace {
// The per-block entry hands what the routes' followers report to the resampler displays of
// Input and the HD output; the model's update applies it.
TEST_F(EngineWiring, ResamplerDisplaysShowWhatTheFollowersReport) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    Common* c = app->EngineCore();
    ASSERT_NE(c, nullptr);
    ParSet* set = app->GetModel()->GetParSet();
    auto* input = dynamic_cast<PResample*>(set->GetParam(PARAM_resample_view));
    auto* hd = dynamic_cast<PResample*>(set->GetParam(PARAM_resample_view_NORMAL));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(hd, nullptr);
    FollowerStatus* status = app->Engine()->followerStatus;
    const float shown[5] = {1.0f, 1.1f, 1.002f, 0.999f, 0.5f};
    for (int i = 0; i < 5; ++i) status[0].values[i] = shown[i];
    status[0].locked = true;
    status[2].values[2] = 0.996f;
    status[2].locked = true;
    std::vector<float> block(2 * 256, 0.0f), out(2 * 256, 0.0f);
    app->Modify_samples(0, block.data(), nullptr, 256, 32, 2, 48000, out.data(), 0, 0);
    // The model's own update may have applied it first.
    input->ApplyPendingStatus();
    EXPECT_TRUE(input->IsLocked());
    EXPECT_FLOAT_EQ(input->GetMeasuredRatio(), 1.002f);
    EXPECT_FLOAT_EQ(input->GetBufferFilling(), 1.1f);
    EXPECT_FLOAT_EQ(input->GetStatus(3), 0.999f);
    hd->ApplyPendingStatus();
    EXPECT_TRUE(hd->IsLocked());
    EXPECT_FLOAT_EQ(hd->GetMeasuredRatio(), 0.996f);
    // The same report again changes nothing.
    app->Modify_samples(0, block.data(), nullptr, 256, 32, 2, 48000, out.data(), 0, 0);
    EXPECT_FALSE(input->ApplyPendingStatus());
    app->Teardown();
}
}  // namespace
