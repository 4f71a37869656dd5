// The main loop's pass over the instance parameters and the orderly end of an instance.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_loop.h"
#include "app/process_modes.h"
#include "app/program_paths.h"
#include "audio_io/route_services.h"
#include "settings/model_services.h"
#include "support/test_support.h"

namespace {

class MainLoopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        old_home = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
        reset_process_modes();
        app = std::make_unique<Orlavex>(-1);
    }
    void TearDown() override {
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
    state.visible_written = true;
    instance_window_visible[0] = true;
    // Without an X window the instance counts as hidden.
    sync_instance_params(app.get(), state);
    EXPECT_FALSE(instance_window_visible[0].load());
    EXPECT_FALSE(m->InstanceVisibleParam());
    EXPECT_FALSE(state.visible_written);

    app->MainWindowPtr()->has_x_window = true;
    instance_window_visible[0] = true;
    sync_instance_params(app.get(), state);
    EXPECT_TRUE(m->InstanceVisibleParam());

    app->Engine()->SetInstanceName("Studio B with a very long name, cut");
    sync_instance_params(app.get(), state);
    EXPECT_EQ(m->InstanceNameParam(), std::string("Studio B with a very long name,"));
    m->SetInstanceNameParam("edited elsewhere");
    sync_instance_params(app.get(), state);
    EXPECT_EQ(m->InstanceNameParam(), "edited elsewhere") << "an unchanged engine name is not written again";
    sync_instance_params(nullptr, state);
    app->Teardown();
}

TEST_F(MainLoopFixture, EndOfInstanceStopsRouteTearsDownAndSaves) {
    DeviceManagerServices manager;
    manager.Start(0);
    auto* route = new RouteServices(0);
    {
        std::lock_guard<std::recursive_mutex> lock(manager.InstanceMutex());
        manager.SetRoute(route);
        app->route = route;
        manager.instance_count = 1;
        route->Setup(app.get(), 0, false, descriptor);
    }
    ASSERT_NE(app->Engine(), nullptr);
    Orlavex* current = app.get();
    current->RequestQuit();
    EXPECT_TRUE(end_instance(manager, current, 5000));
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(manager.instance_count.load(), 0);
    EXPECT_EQ(route->State(), kRouteDisabled);
    EXPECT_EQ(app->Engine(), nullptr);
    EXPECT_TRUE(app->Queue().Stopped());
    EXPECT_FALSE(testsupport::read_file(SettingsFile()).empty());
    manager.Stop();
}

TEST_F(MainLoopFixture, EndOfInstanceGivesUpOnARouteThatNeverStops) {
    DeviceManagerServices manager;  // not started: nothing moves the route
    auto* route = new RouteServices(0);
    manager.SetRoute(route);
    app->route = route;
    manager.instance_count = 1;
    route->Setup(app.get(), 0, false, descriptor);
    Orlavex* current = app.get();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(end_instance(manager, current, 100));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did not enter Disabled state"), std::string::npos);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(route->State(), kRouteStopping) << "a route that never ran goes straight to stopping";
    EXPECT_EQ(app->Engine(), nullptr);
    manager.SetRoute(nullptr);
    delete route;
}

}  // namespace
