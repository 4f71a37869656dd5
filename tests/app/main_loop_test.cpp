// The main loop's pass over the instance parameters and the orderly end of an instance through
// the device manager.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_loop.h"
#include "app/process_modes.h"
#include "platform/program_paths.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "params/p_popup.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "support/test_support.h"

// Plain build only: the device manager opens the sound libraries, which are not instrumented.
ORLAVEX_FILE_LABELS("plain");

namespace {

// Checks two jobs of the main loop on a real application object: the pass that carries window
// visibility and the engine's name into the model's instance parameters, and the ending of an
// instance through the sound card manager. The first two tests call Start and Teardown on the
// application directly; the other three let SetupInstance start it and end_instance take it down.
// The manager and the visibility flags belong to the whole process, so the fixture calls
// reset_process_modes before and after a test and shuts the manager down before it destroys the
// application.
class MainLoopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string before setenv, which may invalidate the text getenv
        // returned.
        const char* home = std::getenv("HOME");
        old_home = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
        reset_process_modes();
        app = std::make_unique<Orlavex>(-1);
    }
    void TearDown() override {
        // The manager goes first: SetupInstance gave it a plain pointer to the application, which
        // the next line destroys.
        SoundCardManager::Instance().Shutdown();
        app.reset();
        reset_process_modes();
        setenv("HOME", old_home.c_str(), 1);
    }
    std::string SettingsFile() const {
        ProgramPaths paths{};
        resolve_program_paths(paths, 0);
        return paths.settings_path;
    }
    testsupport::TempDir dir;
    std::string old_home;
    InstanceDescriptor descriptor;
    std::unique_ptr<Orlavex> app;
};

TEST_F(MainLoopFixture, InstanceParamsFollowWindowAndEngine) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ModelServices* m = app->GetModel();
    MainLoopState state;
    // Starts as true so that the pass has a change to write: shown last time, hidden now.
    state.visible_written = true;
    instance_window_visible[0] = true;
    // Without an X window the instance counts as hidden.
    sync_instance_params(app.get(), state);
    EXPECT_FALSE(instance_window_visible[0].load());
    EXPECT_FALSE(m->InstanceVisibleParam());
    EXPECT_FALSE(state.visible_written);

    // Setting the flag by hand spares the test a real window. The visibility has to be raised
    // again because the pass above cleared it.
    app->MainWindowPtr()->has_x_window = true;
    instance_window_visible[0] = true;
    sync_instance_params(app.get(), state);
    EXPECT_TRUE(m->InstanceVisibleParam());

    // The name has 35 characters; the parameter keeps the first 31, up to and including the comma.
    app->EngineValues()->SetInstanceName("Studio B with a very long name, cut");
    sync_instance_params(app.get(), state);
    EXPECT_EQ(m->InstanceNameParam(), std::string("Studio B with a very long name,"));
    // The pass does not compare the engine's name with the parameter itself, so an edit made
    // elsewhere stays while the engine's name is unchanged.
    m->SetInstanceNameParam("edited elsewhere");
    sync_instance_params(app.get(), state);
    EXPECT_EQ(m->InstanceNameParam(), "edited elsewhere") << "an unchanged engine name is not written again";
    // A pass without an application has to return without following the null pointer.
    sync_instance_params(nullptr, state);
    app->Teardown();
}

TEST_F(MainLoopFixture, TheModelsShowAndHideReachTheMainLoop) {
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ModelServices* m = app->GetModel();
    app->MainWindowPtr()->has_x_window = true;
    MainLoopState state;
    state.visible_written = true;
    // Show changes both flags at once, before the main loop runs; the parameter follows with the
    // next pass.
    m->Show(false);
    EXPECT_FALSE(instance_window_visible[0].load());
    EXPECT_FALSE(app->EngineValues()->window_visible.load());
    sync_instance_params(app.get(), state);
    EXPECT_FALSE(m->InstanceVisibleParam());
    m->Show(true);
    EXPECT_TRUE(instance_window_visible[0].load());
    EXPECT_TRUE(app->EngineValues()->window_visible.load());
    sync_instance_params(app.get(), state);
    EXPECT_TRUE(m->InstanceVisibleParam());
    app->Teardown();
}

TEST_F(MainLoopFixture, RouteSetupStartsTheInstanceAndItsEndSaves) {
    SoundCardManager& manager = SoundCardManager::Instance();
    manager.Start(true);
    ASSERT_TRUE(manager.SetupInstance(app.get(), 0, &descriptor));
    ASSERT_NE(app->EngineValues(), nullptr) << "the route set-up started the application";
    EXPECT_EQ(app->route.load(), manager.Route(0));
    EXPECT_FALSE(app->Queue().Stopped());
    // end_instance takes this pointer by reference and sets it to null. Passing a copy leaves the
    // fixture's owner intact, so the ended object can still be inspected below.
    Orlavex* current = app.get();
    current->RequestQuit();
    EXPECT_TRUE(end_instance(manager, current, 5000));
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(manager.Route(0)->state.load(), InstanceRouteState::Disabled);
    EXPECT_EQ(app->EngineValues(), nullptr);
    EXPECT_TRUE(app->Queue().Stopped());
    EXPECT_FALSE(testsupport::read_file(SettingsFile()).empty());
}

// The close question answered "Yes" quits by the road a quit signal takes: the instance ends in
// order through the device manager and its settings file is written.
TEST_F(MainLoopFixture, AnsweringTheCloseQuestionYesEndsTheInstanceInOrderAndSaves) {
    SoundCardManager& manager = SoundCardManager::Instance();
    manager.Start(true);
    ASSERT_TRUE(manager.SetupInstance(app.get(), 0, &descriptor));
    Orlavex* current = app.get();
    Model* model = app->GetModel()->GetRegistryModel();
    model->ShowCloseWarning();
    auto* close = dynamic_cast<PQuestion*>(model->GetParam(PARAM_WARNING_CLOSE));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->IsShown());
    EXPECT_FALSE(current->QuitRequested());
    // Answer 2 is No and answer 3 is Yes: the quit flag stays down after the first and rises after
    // the second.
    close->AnswerWith(2);
    EXPECT_FALSE(current->QuitRequested()) << "No keeps the program running";
    model->ShowCloseWarning();
    close->AnswerWith(3);
    EXPECT_TRUE(current->QuitRequested());
    EXPECT_FALSE(close->IsShown());
    EXPECT_TRUE(end_instance(manager, current, 5000));
    EXPECT_EQ(manager.Route(0)->state.load(), InstanceRouteState::Disabled);
    EXPECT_FALSE(testsupport::read_file(SettingsFile()).empty());
}

TEST_F(MainLoopFixture, EndOfInstanceGivesUpOnARouteThatNeverStops) {
    SoundCardManager& manager = SoundCardManager::Instance();
    manager.Start(false);  // no threads: nothing walks the route to disabled
    ASSERT_TRUE(manager.SetupInstance(app.get(), 0, &descriptor));
    Orlavex* current = app.get();
    testing::internal::CaptureStderr();
    // The wait gives up after 100 ms and reports false, yet the pointer is cleared and the engine
    // is gone all the same, so a stuck route does not hold up the rest of the ending.
    EXPECT_FALSE(end_instance(manager, current, 100));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did not enter Disabled state"), std::string::npos);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(manager.Route(0)->state.load(), InstanceRouteState::Stopped)
        << "a route that never ran goes straight to stopped";
    EXPECT_EQ(app->EngineValues(), nullptr);
}

}  // namespace
