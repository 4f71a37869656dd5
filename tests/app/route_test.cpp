// The device manager's route states as the process entry relies on them, and the bounded wait
// for a disabled route.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "audio_io/route_services.h"
#include "engine/instance_descriptor.h"

namespace {

// The condition is tested before the clock, so one that already holds succeeds even with ms = 0.
// It runs on the calling thread, about every 2 ms, while other threads may change what it reads.
template <class F>
bool wait_until(F f, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!f()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class CountingApplication : public RouteApplication {
public:
    int StartInstance(bool with_window, InstanceDescriptor&) override {
        ++starts;
        window = with_window;
        return 0;
    }
    // Counts frames for every block but looks at sample values only when bits is 32: 512 frames of
    // 2 channels are then 1024 interleaved floats. Returning frames reports the whole block as
    // taken.
    int ModifySamples(bool, const void* in, void*, int frames, int bits, int channels, int, const float*) override {
        preroll_frames += frames;
        const float* s = static_cast<const float*>(in);
        for (int i = 0; i < frames * channels && bits == 32; ++i)
            if (s[i] != 0.0f) ++loud;
        return frames;
    }
    int starts = 0;
    // Starts as true so that a false seen after Setup must have been written by StartInstance.
    bool window = true;
    int preroll_frames = 0;
    int loud = 0;
};

TEST(Route, SetupStartsTheApplicationAndPrerollsSilence) {
    CountingApplication app;
    InstanceDescriptor d;
    RouteServices route(0);
    route.Setup(&app, 0, false, d);
    EXPECT_EQ(app.starts, 1);
    EXPECT_FALSE(app.window);
    // Without this check, a preroll that never ran would also leave loud at 0 and pass as silence.
    EXPECT_GT(app.preroll_frames, 0);
    EXPECT_EQ(app.loud, 0);
    EXPECT_EQ(route.State(), kRouteSetUp);
}

TEST(Route, WaitForDisabledIsBounded) {
    RouteServices route(0);
    // No manager works on this route, so nothing moves it on and the wait has to use up its 60 ms.
    route.SetState(kRouteStopRequested);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(route.WaitDisabled(60));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 60);
    route.SetState(kRouteDisabled);
    // A state already reached counts even with no time to wait.
    EXPECT_TRUE(route.WaitDisabled(0));
}

TEST(DeviceManager, MovesRouteStatesWhileTheInstanceMutexIsHeld) {
    DeviceManagerServices manager;
    manager.Start(0);
    CountingApplication app;
    InstanceDescriptor d;
    auto* route = new RouteServices(0);
    {
        std::lock_guard<std::recursive_mutex> lock(manager.InstanceMutex());
        manager.SetRoute(route);
        route->Setup(&app, 0, true, d);
    }
    // The test never sets this state itself; it has to follow from Setup once the mutex is free
    // again.
    EXPECT_TRUE(wait_until([&] { return route->State() == kRouteRunning; }));
    {
        // The process entry holds the mutex while it waits for the route to stop.
        std::lock_guard<std::recursive_mutex> lock(manager.InstanceMutex());
        route->SetState(kRouteStopRequested);
        // Succeeds only if the route can reach the disabled state without another thread needing
        // the mutex held here; otherwise the wait runs out after 5 s and returns false.
        EXPECT_TRUE(route->WaitDisabled(5000));
    }
    manager.Stop();
    EXPECT_EQ(manager.Route(), nullptr);
    EXPECT_FALSE(manager.Running());
}

}  // namespace
