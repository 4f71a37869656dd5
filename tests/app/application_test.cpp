// The application object in one process: start with and without window, teardown and the
// settings save, frame interval, network services, scheduler, notice fetch, frame ticker and
// duplicate detector.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/duplicate_detector.h"
#include "app/process_modes.h"
#include "platform/program_paths.h"
#include "platform/thread_registry.h"
#include "process_support.h"
#include "settings/model_services.h"
#include "support/test_support.h"
#include "fmrds/uecp_server.h"
#include "web/server/web_server.h"

namespace {

using testsupport::wait_until;

// Gives each case a home folder of its own and an application that is not started yet, so the
// settings files of one case cannot reach another or the user's real home. The cases start the
// application themselves, since many of them must first write a file or set a mode that the start
// reads.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        // The value is copied into a string because the pointer from getenv may no longer hold
        // once setenv changes the variable.
        old_home = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
        // Cases write process-wide values such as verify_build, web_port_override and
        // whitelist_override. They are reset both before and after a case, so that neither an
        // earlier test nor a failed one leaves them set.
        reset_process_modes();
        // These cases look at the shell around the engine; the engine's own wiring has its
        // own tests (engine_wiring_test.cpp).
        ModelServices::SetEngineCreation(false);
        app = std::make_unique<Orlavex>(-1);
    }
    void TearDown() override {
        // The application is destroyed first, while HOME and the process modes are still those of
        // the case; whatever it does on its way out then stays within the temporary folder.
        app.reset();
        ModelServices::SetEngineCreation(true);
        reset_process_modes();
        setenv("HOME", old_home.c_str(), 1);
    }
    // Headless start with the engine and the queue, no network service.
    void StartHeadless() {
        // gtest's fatal assertions return only from the function they stand in and need it to be
        // void, so this helper must keep its void return type.
        ASSERT_EQ(app->Start(false, descriptor), 0);
        ASSERT_NE(app->EngineValues(), nullptr);
    }
    // The settings file of instance 0 under the test's home folder.
    std::string SettingsFile() const {
        // Worked out from the environment at each call, so the path is the right one only between
        // SetUp and TearDown, while HOME names the temporary folder.
        ProgramPaths paths{};
        resolve_program_paths(paths, 0);
        return paths.settings_path;
    }

    // Declared before the application, so it is destroyed after it: members go in reverse order,
    // and the folder has to outlast its user.
    testsupport::TempDir dir;
    std::string old_home;
    InstanceDescriptor descriptor;
    std::unique_ptr<Orlavex> app;
};

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, HeadlessStartRunsQueueWithoutTickerAndTeardownSaves) {
    StartHeadless();
    EXPECT_FALSE(app->NotReady());
    EXPECT_FALSE(app->Queue().Stopped());
    EXPECT_EQ(app->Handle(), 0u) << "no frame ticker without window";
    EXPECT_EQ(app->GetWebServer(), nullptr);
    // The temporary home holds no settings file yet, which makes this a first start; the next case
    // writes one beforehand and expects false.
    EXPECT_TRUE(app->EngineValues()->first_start.load());
    // A second headless start changes nothing.
    InstanceEngine* e = app->EngineValues();
    EXPECT_EQ(app->Start(false, descriptor), 0);
    EXPECT_EQ(app->EngineValues(), e);
    // Changed on the running engine only. Finding the name in the file below therefore shows that
    // Teardown writes the live values, not those read at the start.
    e->SetInstanceName("Studio A");
    app->Teardown();
    EXPECT_TRUE(app->Queue().Stopped());
    EXPECT_TRUE(app->NotReady());
    EXPECT_EQ(app->EngineValues(), nullptr);
    const std::string saved = testsupport::read_file(SettingsFile());
    EXPECT_NE(saved.find("InstanceName=Studio A\n"), std::string::npos) << saved;
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, SavedSettingsAreLoadedAtTheNextStart) {
    // The file has to exist before the start, which is when it is read. The rate of 50 frames a
    // second is checked below as an interval of 1000 / 50 = 20 ms.
    testsupport::write_file(SettingsFile(), "[Orlavex]\nGuiFrameRate=50\nWebserverPort=9123\n");
    StartHeadless();
    EXPECT_FALSE(app->EngineValues()->first_start.load());
    EXPECT_EQ(app->EngineValues()->webserver_port.load(), 9123);
    EXPECT_EQ(app->FrameIntervalMs(), 20);
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, WindowedStartRunsTickerAndClosingSavesOnce) {
    ASSERT_EQ(app->Start(true, descriptor), 0);
    EXPECT_NE(app->Handle(), 0u);
    EXPECT_TRUE(app->EngineValues()->window_visible.load());
    EXPECT_TRUE(app->PresetLoadIdle());
    app->Teardown();
    EXPECT_EQ(app->Handle(), 0u);
    EXPECT_TRUE(testsupport::read_file(SettingsFile()).size() > 0);
}

// With no message service set, the notice thread ends at once; its nice level must not be set
// from outside on a thread that may already be gone.
ORLAVEX_LABELS("threads");
TEST_F(AppFixture, WindowedStartSetsNoPriorityOnAnEndedNoticeThread) {
    // The counter belongs to the process and may have been raised by earlier tests, so the case
    // compares it with its value from before instead of with zero.
    const int32_t nice_failures = thread_warnings.nice_not_found.count.load();
    // Whether the notice thread has already ended is a matter of timing, so several starts give
    // the race more than one chance to show.
    for (int start = 0; start < 3; ++start) {
        ASSERT_EQ(app->Start(true, descriptor), 0);
        app->Teardown();
        // Each round needs a fresh application. The one made in the last round is never started
        // and is left for TearDown to destroy.
        app = std::make_unique<Orlavex>(-1);
    }
    EXPECT_FALSE(priority_warning_printed(PriorityWarning::NotFound));
    EXPECT_EQ(thread_warnings.nice_not_found.count.load(), nice_failures);
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, TickerAsksVisibleWindowsToPaint) {
    ASSERT_EQ(app->Start(true, descriptor), 0);
    // 250 frames a second is a tick every 4 ms, so the waits below span many ticks: about 5 in 20
    // ms and about 12 in 50 ms.
    app->EngineValues()->gui_frame_rate.store(250.0f);
    KZ_Window* w = app->MainWindowPtr();
    w->SetRootBox({10, 110, 20, 70});
    // The ticker goes by these flags, so setting them by hand stands in for a real X window and
    // the case needs no display.
    w->has_x_window = true;
    w->mapped = true;
    w->visible = true;
    const int before = w->ExposeRequests();
    EXPECT_TRUE(wait_until([&] { return w->ExposeRequests() >= before + 3; }));
    // A window with a paint pending, or not visible, gets no requests.
    w->paint_pending = true;
    // A tick that read the flag before it changed may still add a request. The short wait lets it
    // finish before the count is taken, and the longer wait after it must then add nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int held = w->ExposeRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(w->ExposeRequests(), held);
    w->paint_pending = false;
    w->visible = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int hidden = w->ExposeRequests();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(w->ExposeRequests(), hidden);
    app->Teardown();
}

// The windowed start shows the main window to the ticker itself: once the window has its X
// window and is mapped, it is asked to paint every frame with nothing else to make it paint
// (the window polls the model only in a paint, so a quiet page would otherwise never show a
// report that comes after its last paint); closing the window ends the requests.
ORLAVEX_LABELS("threads");
TEST_F(AppFixture, TickerAsksTheShownMainWindowToPaintUntilItCloses) {
    ASSERT_EQ(app->Start(true, descriptor), 0);
    app->EngineValues()->gui_frame_rate.store(250.0f);
    KZ_Window* w = app->MainWindowPtr();
    // The visible flag is only read here, not set as in the case before: the start itself has to
    // raise it, or the ticker would pass the window over.
    EXPECT_TRUE(w->visible.load()) << "the started window is shown";
    w->SetRootBox({0, 200, 0, 100});
    w->has_x_window = true;
    w->mapped = true;
    const int before = w->ExposeRequests();
    EXPECT_TRUE(wait_until([&] { return w->ExposeRequests() >= before + 3; })) << "the shown window is asked to paint";
    w->has_x_window = false;
    app->Teardown();
    // The window is read after Teardown, so the window object has to live until the application
    // itself is destroyed, unlike the engine, which EngineValues no longer gives by then.
    EXPECT_FALSE(w->visible.load()) << "the closed window is no longer shown";
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, FrameIntervalFollowsTheGuiFrameRate) {
    EXPECT_EQ(app->FrameIntervalMs(), 30) << "no engine";
    StartHeadless();
    const struct {
        float fps;
        int ms;
    } cases[] = {{0.1f, 16}, {1000.0f, 4}, {0.3f, 2000}, {250.0f, 4}, {30.0f, 33}, {0.5f, 2000}, {NAN, 16}};
    // The interval is 1000 / rate cut to whole milliseconds: 30 gives 33. At the fast end 1000 is
    // held to the same 4 ms as 250; at the slow end 0.3 would give 3333 but is held to 2000, as
    // for 0.5. The rate 0.1 and NaN are not taken as rates at all and give 16 ms.
    for (const auto& c : cases) {
        app->EngineValues()->gui_frame_rate.store(c.fps);
        EXPECT_EQ(app->FrameIntervalMs(), c.ms) << c.fps;
    }
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, VerifyBuildPrintsOkBeforeAnyNetworkService) {
    // Both values must be set before the start. The port override would normally bring up a web
    // server, so finding none below shows that the verify run ends before the network services.
    verify_build = true;
    web_port_override = apptest::free_tcp_port();
    testing::internal::CaptureStdout();
    StartHeadless();
    // The whole captured output is compared, so a start that prints anything else to standard
    // output breaks this case.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OK\n");
    EXPECT_TRUE(app->VerifyFinished());
    EXPECT_TRUE(app->QuitRequested());
    EXPECT_EQ(app->GetWebServer(), nullptr);
    app->Teardown();
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, WebServerFollowsOverrideAndSettings) {
    StartHeadless();
    InstanceEngine* e = app->EngineValues();
    EXPECT_EQ(app->GetWebServer(), nullptr);

    const int port = apptest::free_tcp_port();
    web_port_override = port;
    app->ApplyNetworkServices();
    WebServer* first = app->GetWebServer();
    ASSERT_NE(first, nullptr) << "-p starts the server with the web interface disabled";
    EXPECT_EQ(first->Port(), port);
    // The server begins to listen on its own time, so the port is polled here instead of being
    // tried once.
    EXPECT_TRUE(wait_until([&] { return apptest::port_accepts(port); }));
    app->ApplyNetworkServices();
    EXPECT_EQ(app->GetWebServer(), first) << "same port: kept";

    // Zero means no override. The settings decide again, and as they have the web interface
    // disabled, the running server is taken down.
    web_port_override = 0;
    app->ApplyNetworkServices();
    EXPECT_EQ(app->GetWebServer(), nullptr);
    // Tried once without waiting: ApplyNetworkServices must return only after the old server has
    // let go of its port.
    EXPECT_FALSE(apptest::port_accepts(port));

    const int port2 = apptest::free_tcp_port();
    e->webserver_enable = true;
    e->webserver_port = port2;
    e->SetWhitelist("127.0.0.1/32");
    app->ApplyNetworkServices();
    ASSERT_NE(app->GetWebServer(), nullptr);
    EXPECT_EQ(app->GetWebServer()->Port(), port2);
    EXPECT_EQ(app->GetWebServer()->Whitelist(), "127.0.0.1/32");
    whitelist_override = "10.0.0.0/8";
    const int port3 = apptest::free_tcp_port();
    e->webserver_port = port3;
    // The next processed block asks for the servers to be brought in step; the main loop
    // carries the request out (the audio path never waits for a server thread).
    std::vector<float> block(256, 0.0f);
    // The 256 floats are 128 frames of 2 channels at 32 bits, and the same buffer serves as input
    // and output.
    app->Modify_samples(0, block.data(), nullptr, 128, 32, 2, 48000, block.data(), 0, 0);
    EXPECT_EQ(app->GetWebServer()->Port(), port2) << "the block itself leaves the servers alone";
    EXPECT_TRUE(app->network_request.Pending());
    app->RunPendingServices();
    EXPECT_FALSE(app->network_request.Pending());
    ASSERT_NE(app->GetWebServer(), nullptr);
    EXPECT_EQ(app->GetWebServer()->Port(), port3);
    EXPECT_EQ(app->GetWebServer()->Whitelist(), "10.0.0.0/8");
    app->Teardown();
    EXPECT_EQ(app->GetWebServer(), nullptr);
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, RdsServersFollowTheirSlots) {
    StartHeadless();
    InstanceEngine* e = app->EngineValues();
    // A reference to the engine's own configuration: the edits below are seen by the engine at
    // once but reach the servers at the next ApplyNetworkServices.
    UecpConfig& rc = e->rds_remote;
    EXPECT_TRUE(e->rds_extra_slots_allowed.load()) << "the extra slots stand allowed unless a caller closes them";
    e->rds_extra_slots_allowed = false;
    // Port 0: each server binds a free port of its own.
    rc.enable[0] = 1;
    rc.port[0] = 0;
    rc.enable[2] = 1;
    rc.port[2] = 0;
    rc.udp[2] = 1;
    app->ApplyNetworkServices();
    EXPECT_EQ(app->GetUecpServer(0), nullptr) << "FM and the RDS encoder are off";
    e->fm_enabled = true;
    e->fm_rds_encoder = true;
    app->ApplyNetworkServices();
    ASSERT_NE(app->GetUecpServer(0), nullptr);
    EXPECT_EQ(app->GetUecpServer(0)->IsUdp(), 0);
    EXPECT_EQ(app->GetUecpServer(2), nullptr) << "slots 1 to 3 not allowed";
    e->rds_extra_slots_allowed = true;
    app->ApplyNetworkServices();
    ASSERT_NE(app->GetUecpServer(2), nullptr);
    EXPECT_EQ(app->GetUecpServer(2)->IsUdp(), 1);
    // Kept to compare identity later: the same pointer after slot 2 changes its transport means
    // slot 0 was not restarted, so its clients would have stayed connected.
    UecpServer* slot0 = app->GetUecpServer(0);
    rc.udp[2] = 0;
    app->ApplyNetworkServices();
    ASSERT_NE(app->GetUecpServer(2), nullptr);
    EXPECT_EQ(app->GetUecpServer(2)->IsUdp(), 0) << "a changed transport replaces the server";
    EXPECT_EQ(app->GetUecpServer(0), slot0) << "an unchanged slot keeps its server";
    // With FM off the running servers are left as they are.
    e->fm_enabled = false;
    // Slot 2 is disallowed while FM is off, so nothing happens to it yet. The server goes only at
    // the pass after FM is switched on again.
    e->rds_extra_slots_allowed = false;
    app->ApplyNetworkServices();
    EXPECT_NE(app->GetUecpServer(2), nullptr);
    e->fm_enabled = true;
    app->ApplyNetworkServices();
    EXPECT_EQ(app->GetUecpServer(2), nullptr);
    // The last client leaving restores the stored values once (when asked to). A UDP server
    // counts as connected while it serves, so settle after its stop first.
    rc.useStandardSettingsWhenClosed = 1;
    app->ApplyNetworkServices();
    app->ApplyNetworkServices();
    // Earlier steps may already have counted restores, so the checks below look at the difference
    // from this value.
    const int base = e->rds_restores.load();
    UecpServer* s0 = app->GetUecpServer(0);
    // The slot asked for port 0, so the real port is known only once the server has bound it, and
    // the client cannot connect before that.
    ASSERT_TRUE(wait_until([&] { return s0->ListeningPort() > 0; }));
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(s0->ListeningPort()));
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(wait_until([&] { return rc.connected[0] != 0; }));
    app->ApplyNetworkServices();
    // A pass with the client still connected must not restore anything; it is also the pass that
    // notes the connection, which the later one needs to see it end.
    EXPECT_EQ(e->rds_restores.load(), base);
    close(client);
    ASSERT_TRUE(wait_until([&] { return rc.connected[0] == 0; }));
    // Two passes after the client has gone, yet only one restore is expected: the change from
    // connected to not connected counts, not the state of being without clients.
    app->ApplyNetworkServices();
    app->ApplyNetworkServices();
    EXPECT_EQ(e->rds_restores.load(), base + 1);
    app->Teardown();
    EXPECT_EQ(app->GetUecpServer(0), nullptr);
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, WatchedFileIsLoadedOncePerModificationTime) {
    StartHeadless();
    InstanceEngine* e = app->EngineValues();
    ModelServices* m = app->GetModel();
    const std::string file = dir.file("watched.kzs");
    testsupport::write_file(file, "[Orlavex]\nGuiFrameRate=25\n");
    // A fixed modification time in whole seconds, set by hand, so that the case does not depend on
    // the clock or on how fast it runs.
    utimbuf t{1000000, 1000000};
    utime(file.c_str(), &t);
    e->SetPollFileName(file);
    e->poll_file_enabled = true;
    const int base = m->LoadCount();  // the first start's presets
    app->ApplyNetworkServices();
    ASSERT_TRUE(app->SchedulerRunning());
    // Takes the count of passes before waking the scheduler and waits for it to rise, so the
    // checks that follow a call see the result of a finished pass.
    auto pass = [&] {
        const int n = app->SchedulerPasses();
        app->WakeScheduler();
        ASSERT_TRUE(wait_until([&] { return app->SchedulerPasses() > n; }));
    };
    pass();
    EXPECT_EQ(m->LoadCount(), base + 1);
    EXPECT_EQ(m->LastScope(), SettingsScope::AudioFm);
    EXPECT_EQ(e->gui_frame_rate.load(), 25.0f);
    // Written again within the same second: not loaded again.
    testsupport::write_file(file, "[Orlavex]\nGuiFrameRate=26\n");
    utime(file.c_str(), &t);
    pass();
    EXPECT_EQ(m->LoadCount(), base + 1);
    // One second later is enough to load the file again; the changed content alone was not.
    t = {1000001, 1000001};
    utime(file.c_str(), &t);
    e->poll_file_total_scope = true;
    pass();
    EXPECT_EQ(m->LoadCount(), base + 2);
    EXPECT_EQ(m->LastScope(), SettingsScope::TotalIni);
    // A file that goes away and comes back with the same time is loaded again.
    std::remove(file.c_str());
    pass();
    testsupport::write_file(file, "[Orlavex]\n");
    utime(file.c_str(), &t);
    pass();
    EXPECT_EQ(m->LoadCount(), base + 3);
    // The watched file was the only thing that kept the scheduler going in this case, so switching
    // it off ends the scheduler at the next apply.
    e->poll_file_enabled = false;
    app->ApplyNetworkServices();
    EXPECT_FALSE(app->SchedulerRunning());
    app->Teardown();
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, ScheduleLoadsTheCurrentPresetOnce) {
    StartHeadless();
    InstanceEngine* e = app->EngineValues();
    ModelServices* m = app->GetModel();
    // Entry times are seconds within a week. The first one, 0, has passed at whatever moment the
    // test runs, while 7 * 86400 + 1 = 604801 lies beyond the 604800 seconds of a week and never
    // comes due.
    e->schedule.SetEntries({{0, "Morning.kzs"}, {7 * 86400 + 1, "Never.kzs"}});
    e->schedule.enabled = true;
    const int base = m->LoadCount();
    app->ApplyNetworkServices();
    ASSERT_TRUE(app->SchedulerRunning());
    // The second pass finds the same entry current and must not load it again, which is why the
    // count below rises by one only.
    for (int i = 0; i < 2; ++i) {
        const int n = app->SchedulerPasses();
        app->WakeScheduler();
        ASSERT_TRUE(wait_until([&] { return app->SchedulerPasses() > n; }));
    }
    EXPECT_EQ(m->LoadCount(), base + 1);
    EXPECT_EQ(m->LastLoaded(), "Morning.kzs");
    EXPECT_EQ(e->schedule.current_entry.load(), 0);
    app->Teardown();
    EXPECT_FALSE(app->SchedulerRunning());
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, ResyncStoresTheOutputAlignment) {
    StartHeadless();
    const struct {
        int frames;
        int alignment;
    } cases[] = {{70000, 0}, {1000, 24}, {0, 0}, {512, 0}, {511, 1}};
    for (const auto& c : cases) {
        app->ResyncAfterDrop(c.frames, 0);
        EXPECT_EQ(app->EngineValues()->output_alignment.load(), c.alignment) << c.frames;
    }
}

TEST_F(AppFixture, BlocksWithoutEngineArePassedThrough) {
    std::vector<int16_t> in = {1, -2, 3, -4}, out(4, 0);
    // The application was never started, so there is no engine. The float pointer is only a
    // carrier: the bit depth of 16 tells how to read the buffer, here 2 frames of 2 channels.
    app->Modify_samples(0, reinterpret_cast<const float*>(in.data()), nullptr, 2, 16, 2, 48000, out.data(), 0, 0);
    EXPECT_EQ(out, in);
}

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, QueuedAudioReachesTheEngine) {
    StartHeadless();
    std::vector<float> block(2048, 0.5f);
    // Announced before the block is queued, so that processing has 1024 pending samples to take
    // off; the pending count read under the lock below must then be 0.
    app->AddPendingSamples(1024, false, false);
    // False is the expected answer for a block that gets queued; the dropped count at the end
    // stays 0.
    EXPECT_FALSE(app->QueueInputAudio(block.data(), 1024, 2, 48000, nullptr, true));
    // The queue feeds the engine on another thread, and the two counters need not rise together,
    // so each is waited for.
    EXPECT_TRUE(wait_until([&] { return app->EngineValues()->frames_fed.load() == 1024; }));
    EXPECT_TRUE(wait_until([&] { return app->ProcessedFrames() == 1024; }));
    int64_t m = -1, l = -1;
    EXPECT_TRUE(app->TakeQueuedCounts(m, l));
    EXPECT_EQ(m, 1024);
    int pending = -1;
    EXPECT_TRUE(app->LockMainOutput(pending));
    EXPECT_EQ(pending, 0) << "the processed block took its pending samples";
    int again = 0;
    // The lock is tried from a second thread while this one holds it. The attempt must fail at
    // once and set the count to -1, which is why it starts at a different value and is read only
    // after the join.
    std::thread other([&] { EXPECT_FALSE(app->LockMainOutput(again)); });
    other.join();
    EXPECT_EQ(again, -1);
    app->UnlockMainOutput();
    EXPECT_EQ(app->QueuedFrames(), 0);
    EXPECT_EQ(app->DroppedFrames(), 0);
    app->Teardown();
}

// ---- notice fetch ----

class NoticeServer {
public:
    // Answers one connection on the loopback address with a fixed reply. The socket already
    // listens and the port is known when the constructor returns, so a client may connect at once,
    // even before the thread has reached accept.
    explicit NoticeServer(std::string reply_) : reply(std::move(reply_)) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0 for the system to choose a free one, and getsockname then reads
        // which it was.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(fd, 4);
        thread = std::thread([this] {
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[2048];
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n > 0) request.assign(buf, static_cast<size_t>(n));
            // MSG_NOSIGNAL turns a client that has already closed into a plain send error;
            // otherwise SIGPIPE would end the whole test program.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~NoticeServer() { Finish(); }
    // Ends the server; what it received.
    std::string Finish() {
        // The shutdown wakes a thread still blocked in accept, so the join also returns when no
        // client ever came. The join must come before the request is read, as the thread writes
        // it. Setting the descriptor to -1 lets the destructor call this again after a case has
        // done so.
        if (fd >= 0) {
            shutdown(fd, SHUT_RDWR);
            thread.join();
            close(fd);
            fd = -1;
        }
        return request;
    }
    std::string reply, request;
    int fd = -1;
    int port = 0;
    std::thread thread;
};

std::string http_reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ORLAVEX_LABELS("threads");
TEST(Notice, FetchesFromTheConfiguredHostAndPath) {
    NoticeServer server(http_reply("OK!New version 10.12"));
    char text[1024];
    // The host setting may carry a port after a colon, which is how the fetch is led to the local
    // server.
    const int n = fetch_notice_text("127.0.0.1:" + std::to_string(server.port), text, sizeof text);
    // The 20 characters of the body without the closing zero. The fetch keeps the OK! mark; taking
    // it off is left to the notice thread's handling.
    EXPECT_EQ(n, 20);
    EXPECT_STREQ(text, "OK!New version 10.12");
    const std::string request = server.Finish();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // request begins with the line.
    EXPECT_EQ(request.rfind("GET /message/10.11/ HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Host: 127.0.0.1"), std::string::npos) << request;
}

TEST(Notice, EmptyHostFetchesNothing) {
    // Filled beforehand, so that the empty text checked below shows that a failed fetch clears the
    // buffer.
    char text[16] = "x";
    EXPECT_EQ(fetch_notice_text("", text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(fetch_notice_text("127.0.0.1:0", text, sizeof text), -1);
}

struct NoticeCase {
    std::string body;
    bool notice;
    std::string message;
};

// gtest finds this by the argument's type and uses it to name a failing case; it has to stay in
// the same namespace as the struct.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << "body: " << c.body; }

class NoticeThread : public AppFixture, public ::testing::WithParamInterface<NoticeCase> {};

ORLAVEX_LABELS("threads");
TEST_P(NoticeThread, ShowsOnlyOkBangNotices) {
    StartHeadless();
    NoticeServer server(http_reply(GetParam().body));
    app->EngineValues()->SetMessageHost("127.0.0.1:" + std::to_string(server.port));
    // Called directly on the test's thread, not started as one, so the outcome can be checked
    // without waiting as soon as it returns.
    app->WebThread();
    EXPECT_EQ(app->MessageIsNotice(), GetParam().notice);
    EXPECT_EQ(app->GetModel()->NoticeMessage(), GetParam().message);
    app->Teardown();
}

// The body must begin with the full OK! mark, which is cut from the message shown. OK with a blank
// after it, OK alone, another word before the mark's sign and an empty body all leave no notice
// and no message.
INSTANTIATE_TEST_SUITE_P(Cases, NoticeThread,
                         ::testing::Values(NoticeCase{"OK!Update to 10.12", true, "Update to 10.12"},
                                           NoticeCase{"OK Update", false, ""},
                                           NoticeCase{"OK", false, ""},
                                           NoticeCase{"NO!Update", false, ""},
                                           NoticeCase{"", false, ""}));

// ---- duplicate detector ----

ORLAVEX_LABELS("threads");
TEST_F(AppFixture, DuplicateDetectorRaisesTheReadyWindowOnly) {
    Semaphore wake;
    DuplicateApplicationDetector detector;
    // The semaphore is handed over before the start and declared before the detector, so it
    // outlives the detector that waits on it.
    detector.SetWake(&wake);
    detector.Start(0);
    testing::internal::CaptureStderr();
    wake.Post();
    // Gives the detector time to handle the first post while it has no application. If the
    // application were set sooner, the message expected below might not be printed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    detector.SetApplication(app.get());
    StartHeadless();
    wake.Post();
    // Exactly one request: the post from before the application was set is spent on the message
    // and is not made up for later.
    EXPECT_TRUE(wait_until([&] { return app->MainWindowPtr()->ShowDuplicateRequests() == 1; }));
    // Stopped before the captured text is read, so the detector can add no further line to it.
    detector.Stop();
    EXPECT_EQ(detector.Handle(), 0u);
    // The detector speaks once, before it has the application (the start's own lines, of a model
    // without a declared tree, are not its).
    std::istringstream said(testing::internal::GetCapturedStderr());
    std::vector<std::string> detectorLines;
    for (std::string line; std::getline(said, line);)
        if (line.find("uplicate") != std::string::npos) detectorLines.push_back(line);
    EXPECT_EQ(detectorLines, std::vector<std::string>{"Duplicate detector doesn't have an application to maximize (yet)"});
    app->Teardown();
}

TEST(DuplicateDetector, IdleWithoutSemaphoreStopsAtOnce) {
    DuplicateApplicationDetector detector;
    // The detector was neither started nor given a semaphore, so Stop has no thread to wake or
    // wait for and must simply return.
    detector.Stop();
    EXPECT_EQ(detector.Handle(), 0u);
}

}  // namespace
