// The X11 window against a real X server: one Xvfb for the whole test program (started by the
// environment below), xdotool for real key and pointer input, ImageMagick's import for what
// reached the screen. The conversions to 15 and 16 bits are checked without a server.
#include <gtest/gtest.h>

#include "gui/pages/interface_base.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "platform/thread_failure.h"
#include "platform/thread_registry.h"
#include "window/x11/clipboard.h"
#include "window/x11/kz_window.h"
#include "window/x11/timed_events.h"
#include "window/x11/x_state.h"
#include "window/dialogs/modal_thread.h"
#include "window/fake_zenity.h"
#include "support/test_labels.h"
#include "window/x_support.h"

// Under the sanitizers only showing and closing run here (the rest is for the plain build).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

ORLAVEX_FILE_LABELS("xvfb");

namespace {

// ---------------------------------------------------------------- the X server

pid_t xvfbPid = 0;
std::string xvfbDisplay;

// Starts Xvfb with one screen ("1600x1200x24") on a free display (it writes the number to the
// pipe); its process and display name.
bool start_xvfb(const std::string& screen, pid_t& pid, std::string& display) {
    testsupport::starts("xvfb", "an X server");
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = 0, got = 0;
    while (got < 31 && (n = read(fds[0], buf + got, static_cast<size_t>(31 - got))) > 0) {
        got += n;
        if (buf[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got <= 0) return false;
    display = ":" + std::string(buf, static_cast<size_t>(got - 1));
    return true;
}

void stop_xvfb(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(start_xvfb("1600x1200x24", xvfbPid, xvfbDisplay)) << "Xvfb did not start";
        setenv("DISPLAY", xvfbDisplay.c_str(), 1);
    }
    void TearDown() override { stop_xvfb(xvfbPid); }
};
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

using xtest::run;
using xtest::wait_until;

// ---------------------------------------------------------------- a recording root

struct Delivery {
    int message;
    uint32_t character;
    Point pointer;
};

// A root that takes every message and records it with the typed character and the pointer.
class RecordingRoot : public InterfaceBase {
public:
    RecordingRoot() {
        for (int m = 0; m < 52; ++m) {
            handlers[static_cast<size_t>(m)] = std::make_unique<Handler>(this, m);
            SetMessageHandler(m, handlers[static_cast<size_t>(m)].get());
        }
        colour.SetBackgroundColour(0xFFFF8040u);
        colour.SetBorderColour(0xFFFF8040u);
        SetColourStyle(&colour);
    }
    ~RecordingRoot() override { ClearColourStyle(); }
    Point GetMinContentSize() override { return minimum; }
    Point GetPreferredContentSize() override { return minimum; }
    void DrawContent(IDrawBufferBase*) override {
        if (throwOnDraw) throw std::runtime_error("drawing failed");
    }
    std::vector<Delivery> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Delivery> out;
        out.swap(log);
        return out;
    }
    // Whether message m has been delivered since the last Take.
    bool Got(int m) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Delivery& d : log)
            if (d.message == m) return true;
        return false;
    }
    Point minimum{240, 160};
    bool throwOnDraw = false;
    ColourStyle colour;

private:
    struct Handler : ControlFunctionBase {
        Handler(RecordingRoot* r, int m) : root(r), message(m) {}
        bool Invoke(WidgetWindow* w) override {
            std::lock_guard<std::mutex> lock(root->mutex);
            root->log.push_back({message, w->typedCharacter, w->pointerPosition});
            return true;
        }
        RecordingRoot* root;
        int message;
    };
    std::array<std::unique_ptr<Handler>, 52> handlers;
    std::mutex mutex;
    std::vector<Delivery> log;
};

bool is_modifier_message(int m) { return m == 18 || m == 19 || m == 21 || m == 22 || m == 30 || m == 31; }

// A window with a recording root, shown and focused.
struct ShownWindow {
    ShownWindow() {
        auto r = std::make_unique<RecordingRoot>();
        root = r.get();
        window.TakeRoot(std::move(r));
        window.SetTitle("Orlavex test window");
        window.RestorePlacement();
    }
    ~ShownWindow() { window.Close(); }
    std::string Id() const { return std::to_string(window.XWindowId()); }
    KZ_Window window;
    RecordingRoot* root = nullptr;
};

std::string captured_run(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------- conversions (no server)

TEST(PixelConversion, FifteenAndSixteenBitFormsOfKnownColours) {
    struct Case {
        uint32_t pixel;
        uint16_t rgb565, rgb555;
    } cases[] = {{0xFF8040, 0xFC08, 0x7E08}, {0x000000, 0, 0}, {0xFFFFFF, 0xFFFF, 0x7FFF},
                 {0x0000FF, 0x001F, 0x001F}, {0x00FF00, 0x07E0, 0x03E0}, {0xFF0000, 0xF800, 0x7C00}};
    for (const Case& c : cases) {
        EXPECT_EQ(to_rgb565(c.pixel), c.rgb565) << std::hex << c.pixel;
        EXPECT_EQ(to_rgb555(c.pixel), c.rgb555) << std::hex << c.pixel;
        // The vector path (eight at a time) and the tail give the same as the single form.
        std::vector<uint32_t> in(13, c.pixel);
        std::vector<uint16_t> out(13, 0xAAAA);
        convert_pixels_16(in.data(), out.data(), 13, 16);
        for (uint16_t v : out) EXPECT_EQ(v, c.rgb565) << std::hex << c.pixel;
        convert_pixels_16(in.data(), out.data(), 13, 15);
        for (uint16_t v : out) EXPECT_EQ(v, c.rgb555) << std::hex << c.pixel;
    }
}

TEST(PixelConversion, VectorPathMatchesTheSingleFormOnEveryChannelValue) {
    std::vector<uint32_t> in;
    for (uint32_t v = 0; v < 256; ++v) in.push_back((v << 16) | ((255 - v) << 8) | ((v * 37) & 0xFF) | 0xAB000000u);
    std::vector<uint16_t> out(in.size());
    for (int depth : {15, 16}) {
        convert_pixels_16(in.data(), out.data(), static_cast<int64_t>(in.size()), depth);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], depth == 15 ? to_rgb555(in[i]) : to_rgb565(in[i])) << i;
    }
}

TEST(WindowUnits, NinetySixDpiUnitsRoundHalvesAwayFromZero) {
    EXPECT_EQ(to_96dpi_units(1200, 144), 800);
    EXPECT_EQ(to_96dpi_units(3, 192), 2);  // 1.5 rounds up
    EXPECT_EQ(to_96dpi_units(-3, 192), -2);
    EXPECT_EQ(to_96dpi_units(500, 0), 500);  // a DPI below 1 counts as 96
    EXPECT_EQ(parse_resource_integer("0x90"), 144);
    EXPECT_EQ(parse_resource_integer("0220"), 144);
    EXPECT_EQ(parse_resource_integer("144dpi"), 144);
}

// ---------------------------------------------------------------- the window under Xvfb

TEST(X11Window, WithoutServerRunsWithoutGuiAfterThreeAttempts) {
    const std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", ":59999", 1);
    KZ_Window window;
    const auto start = std::chrono::steady_clock::now();
    const std::string err = captured_run([&] { window.RestorePlacement(); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(err, "Cannot open display. Running without GUI.\n");
    EXPECT_GE(elapsed, std::chrono::milliseconds(200));  // two waits of 100 ms between three attempts
    EXPECT_EQ(window.XWindowId(), 0u);
    EXPECT_FALSE(window.has_x_window.load());
}

// An 8-bit screen (a server of its own): the depth message, running without GUI, and no window
// on that server.
ORLAVEX_LABELS("plain");
TEST(X11Window, EightBitScreenRunsWithoutGuiAndMakesNoWindow) {
    PLAIN_BUILD_ONLY();
    pid_t pid = 0;
    std::string display;
    ASSERT_TRUE(start_xvfb("640x480x8", pid, display)) << "the 8-bit Xvfb did not start";
    const std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_NE(run("xdpyinfo | grep 'depth of root window'").find("8 planes"), std::string::npos);
    std::string err;
    {
        KZ_Window window;
        err = captured_run([&] { window.RestorePlacement(); });
        EXPECT_EQ(window.XWindowId(), 0u);
        EXPECT_FALSE(window.has_x_window.load());
        EXPECT_FALSE(window.Started());
    }
    EXPECT_EQ(err, "Displays with less than 15 bit color depth not supported. Running without GUI.\n");
    const std::string tree = run("xwininfo -root -children");
    EXPECT_NE(tree.find("0 children."), std::string::npos) << tree;
    // The process keeps its connection after refusing the screen; the later tests of this
    // program open their own server's.
    XState& xs = x_state();
    if (xs.display && xs.windowCount.load() == 0 && !xs.loopRunning.load()) {
        for (Cursor& c : xs.cursors) {
            if (c) XFreeCursor(xs.display, c);
            c = 0;
        }
        if (xs.inputMethod) XCloseIM(xs.inputMethod);
        xs.inputMethod = nullptr;
        XCloseDisplay(xs.display);
        xs.display = nullptr;
        xs.screen = -1;
    }
    setenv("DISPLAY", saved.c_str(), 1);
    stop_xvfb(pid);
}

ORLAVEX_LABELS("threads");
TEST(X11Window, OpensAtOriginWithTheRootMinimumAndItsProtocols) {
    std::string err;
    auto shown = std::make_unique<ShownWindow>();
    ASSERT_NE(shown->window.XWindowId(), 0u);
    ASSERT_TRUE(wait_until([&] { return !run("xwininfo -id " + shown->Id() + " | grep 'Map State: IsViewable'").empty(); }));
    const std::string info = run("xwininfo -id " + shown->Id());
    EXPECT_NE(info.find("Absolute upper-left X:  0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Absolute upper-left Y:  0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Width: 240\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 160\n"), std::string::npos) << info;
    const std::string props = run("xprop -id " + shown->Id());
    EXPECT_NE(props.find("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW"), std::string::npos) << props;
    EXPECT_NE(props.find("program specified minimum size: 240 by 160"), std::string::npos) << props;
    EXPECT_NE(props.find("bitmap id # to use for icon"), std::string::npos) << props;
    EXPECT_NE(props.find("WM_NAME(STRING) = \"Orlavex test window\""), std::string::npos) << props;
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, ReportsMissingDpiResource) {
    PLAIN_BUILD_ONLY();
    run("xrdb -remove 2>/dev/null");
    KZ_Window window;
    const std::string err = captured_run([&] { window.RestorePlacement(); });
    EXPECT_NE(err.find("Couldn't request DPI\n"), std::string::npos) << err;
    window.Close();
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, GuardedResizeIgnoresEmptyAndInsaneSizes) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    struct Case {
        int64_t w, h;
        bool taken;
    } cases[] = {{0, 600, false}, {40000, 600, false}, {600, 21601, false}, {300, 200, true}};
    for (const Case& c : cases) {
        const std::string err = captured_run([&] { shown.window.GuardedResize(c.w, c.h); });
        if (c.taken) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, "Ignored resize to empty or insane dimensions (" + std::to_string(c.w) + "," +
                               std::to_string(c.h) + ")\n");
        }
    }
}

ORLAVEX_LABELS("threads");
TEST(X11Window, CloseReturnsAfterReleaseAndEndsTheEventThread) {
    for (int round = 0; round < 2; ++round) {
        KZ_Window window;
        window.RestorePlacement();
        ASSERT_NE(window.XWindowId(), 0u);
        const auto start = std::chrono::steady_clock::now();
        window.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(window.XWindowId(), 0u);
        EXPECT_FALSE(window.has_x_window.load());
        EXPECT_FALSE(window.Destroying());
    }
}

// A GUI affinity changed while the window runs reaches the event thread at its next event, and
// "all CPUs" gives it back the CPUs the process started with.
ORLAVEX_LABELS("threads plain");
TEST(X11Window, TheEventThreadFollowsTheGuiAffinityAtItsNextEvent) {
    PLAIN_BUILD_ONLY();
    cpu_set_t start;
    ASSERT_EQ(sched_getaffinity(0, sizeof start, &start), 0);
    if (CPU_COUNT(&start) < 2) GTEST_SKIP() << "one CPU: nothing to restrict";
    int cpu = -1;
    for (int c = 0; c < 32; ++c)
        if (CPU_ISSET(c, &start)) cpu = c;
    ASSERT_GE(cpu, 0);
    static CpuAffinitySetting setting;
    setting = CpuAffinitySetting{};
    CpuAffinitySetting* const before = KZ_Window::GuiAffinity();
    KZ_Window::SetGuiAffinity(&setting);
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    auto loop_cpus = [] {
        cpu_set_t s;
        CPU_ZERO(&s);
        pthread_getaffinity_np(x_state().loop.native_handle(), sizeof s, &s);
        return s;
    };
    setting.choice = cpu;
    int x = 5;
    ASSERT_TRUE(wait_until([&] {
        run("xdotool mousemove --window " + shown.Id() + " " + std::to_string(x++) + " 5");
        const cpu_set_t s = loop_cpus();
        return CPU_COUNT(&s) == 1 && CPU_ISSET(cpu, &s);
    })) << "the event thread kept its CPUs after the setting named CPU " << cpu;
    setting.choice = CpuAffinitySetting::kAll;
    ASSERT_TRUE(wait_until([&] {
        run("xdotool mousemove --window " + shown.Id() + " " + std::to_string(x++) + " 5");
        cpu_set_t s = loop_cpus();
        return CPU_EQUAL(&s, &start);
    })) << "all CPUs did not give the event thread back its starting CPUs";
    KZ_Window::SetGuiAffinity(before);
}

// Key input through the X server's test extension into the focused window.
ORLAVEX_LABELS("threads plain");
TEST(X11Window, KeysBecomeTheirMessages) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    run("xdotool windowfocus --sync " + shown.Id());
    ASSERT_TRUE(wait_until([&] { return shown.window.Focused(); }));
    struct Case {
        const char* keys;  // xdotool arguments
        std::vector<std::pair<int, uint32_t>> expected;  // messages other than the modifiers'
    } cases[] = {
        {"key ctrl+shift+equal", {{50, 0}}},
        {"key ctrl+equal", {}},
        {"key equal", {{41, 0x3D}}},
        {"key ctrl+Left", {{42, 0}}},
        // The editing shortcuts give their messages and type nothing.
        {"key ctrl+v", {{MSG_PASTE, 0}}},
        {"key ctrl+c", {{MSG_COPY, 0}}},
        {"key ctrl+x", {{MSG_CUT, 0}}},
        {"key ctrl+a", {{MSG_SELECT_ALL, 0}}},
        {"key alt+Return", {{48, 0}}},
        {"key F11", {{48, 0}}},
        {"key alt+a", {}},
        // xdotool types a character the keymap lacks on a keycode it maps for the key and maps
        // back after half the delay: the delay gives the window time to read the key first.
        {"type --delay 200 é", {{41, 0xE9}}},
        {"type --delay 200 €", {{41, 0x20AC}}},
        {"key Num_Lock KP_5 Num_Lock", {{41, '5'}}},
    };
    for (const Case& c : cases) {
        shown.root->Take();
        run(std::string("xdotool ") + c.keys);
        run("xdotool key Escape");
        // Escape (32) closes every case: everything before it has been delivered.
        ASSERT_TRUE(wait_until([&] { return shown.root->Got(32); })) << c.keys;
        std::vector<std::pair<int, uint32_t>> got;
        for (const Delivery& d : shown.root->Take()) {
            if (d.message == 32) break;
            if (is_modifier_message(d.message) || d.message == 0) continue;
            got.push_back({d.message, d.message == 41 ? d.character : 0});
        }
        EXPECT_EQ(got, c.expected) << c.keys;
    }
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, ButtonsScrollsAndMotion) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    run("xdotool windowfocus --sync " + shown.Id() + " mousemove --window " + shown.Id() + " 20 30");
    struct Case {
        const char* action;
        std::vector<int> expected;  // pointer moves and long presses left out
    } cases[] = {
        {"click 1", {2, 3}}, {"click 2", {11, 12}}, {"click 3", {7, 8}}, {"click 8", {46}}, {"click 9", {47}},
        {"click 4", {1}},    {"click 5", {1}},
    };
    for (const Case& c : cases) {
        shown.root->Take();
        run(std::string("xdotool ") + c.action);
        run("xdotool key Escape");
        ASSERT_TRUE(wait_until([&] { return shown.root->Got(32); })) << c.action;
        std::vector<int> got;
        for (const Delivery& d : shown.root->Take()) {
            if (d.message == 32) break;
            // A press that a loaded machine holds for its 1000 ms (the release handled late) also
            // gives a long press; the long press has its own test.
            if (d.message != 0 && d.message != MSG_LONG_PRESS) got.push_back(d.message);
        }
        EXPECT_EQ(got, c.expected) << c.action;
    }
}

// A request of the program's connection that fails, as a send to a window torn down between a
// thread's look-up of its id and the send, is said on standard error and the window goes on
// (Xlib's own handler would end the process from the thread that read the error).
ORLAVEX_LABELS("threads plain");
TEST(X11Window, AFailedRequestIsSaidAndTheWindowGoesOn) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    // A window id that was valid and is no longer; the connection stays open so that the
    // server gives the id to no other window.
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const Window gone = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(own, gone);
    XSync(own, False);
    const std::string said = captured_run([&] {
        send_own_message(gone, ATOM_WM_SHOWDUPLICATE, 0);
        // The round trip brings the error back: its handler runs on this thread, now.
        XSync(x_state().display, False);
    });
    XCloseDisplay(own);
    EXPECT_NE(said.find("X error: BadWindow"), std::string::npos) << said;
    run("xdotool windowfocus --sync " + shown.Id() + " mousemove --window " + shown.Id() + " 20 30");
    shown.root->Take();
    run("xdotool click 1");
    EXPECT_TRUE(wait_until([&] { return shown.root->Got(3); }));
}

// Synthetic pointer events for a window, sent through a connection of the test's own.
struct EventSender {
    explicit EventSender(Window w_) : d(XOpenDisplay(nullptr)), w(w_) {}
    ~EventSender() {
        if (d) XCloseDisplay(d);
    }
    void Send(int type, int x, int y, unsigned button = 0) {
        XEvent e{};
        e.type = type;
        e.xany.window = w;
        if (type == MotionNotify) {
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.window = w;
        } else {
            e.xbutton.button = button;
            e.xbutton.window = w;
            e.xbutton.x = x;
            e.xbutton.y = y;
        }
        XSendEvent(d, w, False, 0, &e);
    }
    // Sends the events while the event thread is kept waiting: they reach it queued together.
    void SendQueued(const std::function<void()>& sends) {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        sends();
        XSync(d, False);
    }
    Display* d;
    Window w;
};

ORLAVEX_LABELS("threads plain");
TEST(X11Window, QueuedEventsAreCoalescedAndRepeatedPressesDropped) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    EventSender x(shown.window.XWindowId());
    ASSERT_NE(x.d, nullptr);
    shown.root->Take();
    x.SendQueued([&] {
        x.Send(MotionNotify, 10, 10);
        x.Send(MotionNotify, 50, 60);
        x.Send(ButtonPress, 50, 60, 1);
        x.Send(ButtonPress, 50, 60, 1);
        x.Send(ButtonRelease, 50, 60, 1);
    });
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(3); }));
    const std::vector<Delivery> got = shown.root->Take();
    std::vector<int> messages;
    for (const Delivery& e : got) messages.push_back(e.message);
    // One move at the later place, one press (the second is dropped), then the release with
    // the all-released pointer move before it.
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].message, 0);
    EXPECT_EQ(got[0].pointer, (Point{50, 60}));
    EXPECT_EQ(messages, (std::vector<int>{0, 2, 0, 3}));
}

// A drag whose motion is still queued, or still undelivered, when its release comes: the press
// is delivered where it happened, and the drag's motion reaches the widget before the release.
ORLAVEX_LABELS("threads plain");
TEST(X11Window, AQuickDragIsDeliveredInOrderBeforeItsRelease) {
    PLAIN_BUILD_ONLY();
    struct Case {
        const char* name;
        bool pressFirst;       // the press is delivered before the rest is queued
        const char* expected;  // message@(pointer) in delivery order, after the press when it came first
    } cases[] = {
        // Motion, press, motion and release queued together: the press at its own place, not
        // at the later motion's.
        {"all queued", false, "0@(10,10) 2@(10,10) 5@(50,60) 0@(50,60) 3@(50,60)"},
        // The press handled alone, then two motions and the release queued: the drag reaches
        // the later place before the release (no paint came between to deliver it).
        {"release behind the motion", true, "5@(70,60) 0@(70,60) 3@(70,60)"},
    };
    for (const Case& c : cases) {
        ShownWindow shown;
        ASSERT_TRUE(wait_until([&] { return shown.window.Started(); })) << c.name;
        EventSender x(shown.window.XWindowId());
        ASSERT_NE(x.d, nullptr);
        shown.root->Take();
        auto press = [&] {
            x.Send(MotionNotify, 10, 10);
            x.Send(ButtonPress, 10, 10, 1);
        };
        if (c.pressFirst) {
            x.SendQueued(press);
            ASSERT_TRUE(wait_until([&] { return shown.root->Got(2); })) << c.name;
            shown.root->Take();
        }
        x.SendQueued([&] {
            if (!c.pressFirst) press();
            x.Send(MotionNotify, 50, 60);
            if (c.pressFirst) x.Send(MotionNotify, 70, 60);
            x.Send(ButtonRelease, c.pressFirst ? 70 : 50, 60, 1);
        });
        ASSERT_TRUE(wait_until([&] { return shown.root->Got(3); })) << c.name;
        std::string got;
        // A press that a loaded machine holds for its 1000 ms also gives a long press.
        for (const Delivery& d : shown.root->Take())
            if (d.message != MSG_LONG_PRESS)
                got += (got.empty() ? "" : " ") + std::to_string(d.message) + "@(" + std::to_string(d.pointer.x) +
                       "," + std::to_string(d.pointer.y) + ")";
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// A wheel notch right behind a motion (no paint between them to deliver the motion): the move
// reaches the tree before the notch, which goes to what lies under the pointer's new place, not
// to what was under it before. Each of the four wheel buttons, at a place of its own.
ORLAVEX_LABELS("threads plain");
TEST(X11Window, AWheelNotchRightAfterAMotionComesAfterItsMove) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    EventSender x(shown.window.XWindowId());
    ASSERT_NE(x.d, nullptr);
    for (unsigned button : {4u, 5u, 6u, 7u}) {
        const int px = 20 + 10 * int(button), py = 30 + 5 * int(button);
        shown.root->Take();
        x.SendQueued([&] {
            x.Send(MotionNotify, px, py);
            x.Send(ButtonPress, px, py, button);
            x.Send(ButtonRelease, px, py, button);
        });
        ASSERT_TRUE(wait_until([&] { return shown.root->Got(MSG_SCROLL); })) << "button " << button;
        std::string got;
        for (const Delivery& d : shown.root->Take())
            got += (got.empty() ? "" : " ") + std::to_string(d.message) + "@(" + std::to_string(d.pointer.x) + "," +
                   std::to_string(d.pointer.y) + ")";
        const std::string at = "@(" + std::to_string(px) + "," + std::to_string(py) + ")";
        EXPECT_EQ(got, "0" + at + " " + std::to_string(MSG_SCROLL) + at) << "button " << button;
    }
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, FocusReturningWithShiftHeldSendsShiftDown) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    run("xdotool windowfocus --sync " + shown.Id());
    ASSERT_TRUE(wait_until([&] { return shown.window.Focused(); }));
    KZ_Window other;
    other.RestorePlacement();
    run("xdotool windowfocus --sync " + std::to_string(other.XWindowId()));
    ASSERT_TRUE(wait_until([&] { return !shown.window.Focused(); }));
    run("xdotool keydown Shift_L");
    shown.root->Take();
    run("xdotool windowfocus --sync " + shown.Id());
    const bool gotShift = wait_until([&] { return shown.root->Got(30); });
    run("xdotool keyup Shift_L");
    EXPECT_TRUE(gotShift);
    other.Close();
}

// The pixel at (x, y) of the window as the server holds it, "r,g,b".
std::string screen_pixel(const std::string& id, int x, int y) {
    const std::string out =
        run("import -depth 8 -window " + id + " -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) + " txt:- 2>/dev/null");
    const auto open = out.find("\n0,0: (");
    if (open == std::string::npos) return out;
    const auto close = out.find(')', open);
    return out.substr(open + 7, close - open - 7);
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, PaintReachesTheScreenAndAThrowingDrawStillPresents) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    EXPECT_TRUE(wait_until([&] {
        const std::string p = screen_pixel(shown.Id(), 10, 10);
        return p.find("255,128,64") == 0;
    })) << screen_pixel(shown.Id(), 10, 10);
    // A drawing that throws: the paint records it and the buffer is still shown.
    clear_last_error();
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        shown.root->colour.SetBackgroundColour(0xFF1020F0u);
        shown.root->throwOnDraw = true;
    }
    EXPECT_TRUE(wait_until([&] {
        shown.window.SendExpose(shown.window.RootBox());
        char text[kLastErrorSize];
        read_last_error(text, sizeof text);
        return std::string(text) == "Drawing widgets to buffer" &&
               screen_pixel(shown.Id(), 10, 10).find("16,32,240") == 0;
    }));
    std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
    shown.root->throwOnDraw = false;
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, RootMinimumAboveTheWindowGrowsItAtTheNextPaint) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        shown.root->minimum = Point{400, 300};
        shown.root->UpdatePreferredSize();
    }
    EXPECT_TRUE(wait_until([&] {
        shown.window.SendExpose(shown.window.RootBox());
        const std::string info = run("xwininfo -id " + shown.Id());
        return info.find("Width: 400\n") != std::string::npos && info.find("Height: 300\n") != std::string::npos;
    })) << run("xwininfo -id " + shown.Id());
}

// A root that counts its draws, and a window that counts the exposes asked for while it paints.
class CountingRoot : public RecordingRoot {
public:
    void DrawContent(IDrawBufferBase*) override { draws.fetch_add(1); }
    std::atomic<int> draws{0};
};
class ExposeCountingWindow : public KZ_Window {
public:
    using KZ_Window::SendExpose;
    void SendExpose(const Rect& rect) override {
        if (painting) sentWhilePainting.fetch_add(1);
        KZ_Window::SendExpose(rect);
    }
    std::atomic<int> sentWhilePainting{0};
};

// Damage found while the window paints (its model update finding a live display changed) asks
// for no expose of its own and is drawn at the next frame, which the frame ticker asks for at
// the frame rate. (Were an expose asked for, every paint of a page with a live display would ask
// for the next at once, and the window would paint as fast as the machine allows: hundreds of
// times a second.)
ORLAVEX_LABELS("threads plain");
TEST(X11Window, DamageFoundWhilePaintingWaitsForTheNextFrame) {
    PLAIN_BUILD_ONLY();
    ExposeCountingWindow window;
    auto r = std::make_unique<CountingRoot>();
    CountingRoot* root = r.get();
    window.TakeRoot(std::move(r));
    window.SetTitle("Orlavex test window");
    window.RestorePlacement();
    ASSERT_TRUE(wait_until([&] { return window.Started() && root->draws.load() > 0; }));
    int before = 0;
    {
        // The event thread paints under this lock: here a paint's steps up to its drawing are
        // played, its update finding the root changed and its collection of the damage.
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        window.painting = true;
        root->InvalidateRect(root->outerRect, DAMAGE_FULL);
        root->CollectDamage(&window);
        window.painting = false;
        before = root->draws.load();
    }
    EXPECT_EQ(window.sentWhilePainting.load(), 0);
    // The next frame, as the ticker asks for it, draws the damage.
    window.SendExpose(window.RootBox());
    EXPECT_TRUE(wait_until([&] { return root->draws.load() > before; })) << "the next frame draws the damage";
    window.Close();
}

// ---------------------------------------------------------------- timers and the long press

TEST(TimedEvents, ATickLowersRunningTimersAndRunsOutAtZero) {
    struct Case {
        int32_t start;
        int ticksToZero;  // 0: never within 20 ticks
    } cases[] = {{1000, 10}, {950, 10}, {100, 1}, {50, 1}, {0, 1}, {-1, 0}, {-5, 0}};
    for (const Case& c : cases) {
        // Never started, so the stop flag is set: a timer that reaches 0 stays there unsent
        // (the running thread sends it and turns it off; the long-press test sees that).
        TimedEvents timer(nullptr);
        timer.SetTimer(0, c.start);
        int reached = 0;
        for (int tick = 1; tick <= 20 && reached == 0; ++tick) {
            EXPECT_FALSE(timer.Tick(0)) << c.start;
            if (timer.Timer(0) == 0) reached = tick;
            else if (c.start >= 0) {
                EXPECT_EQ(timer.Timer(0), c.start - 100 * tick) << c.start;
            }
        }
        EXPECT_EQ(reached, c.ticksToZero) << c.start;
        if (c.start < 0) {
            EXPECT_EQ(timer.Timer(0), c.start) << "a timer that is off stays off";
        }
        EXPECT_EQ(timer.Timer(1), -1) << "the other timer stays off";
    }
}

ORLAVEX_LABELS("threads");
TEST(TimedEvents, StoppingWithATimerRunningSendsNothing) {
    TimedEvents timer(nullptr);
    timer.SetTimer(0, 50);
    timer.RequestStop();
    EXPECT_FALSE(timer.Tick(0));
    EXPECT_EQ(timer.Timer(0), 0);
    // The thread itself: started, a running timer, stopped before it could run out.
    TimedEvents running(nullptr);
    running.Begin(nullptr);
    running.SetTimer(0, 5000);
    const auto start = std::chrono::steady_clock::now();
    running.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(running.Expiries(), 0);
    EXPECT_EQ(running.Handle(), pthread_t{0});
}

// Messages other than pointer moves, in order, until Escape.
std::vector<int> messages_before_escape(RecordingRoot* root) {
    std::vector<int> got;
    for (const Delivery& d : root->Take()) {
        if (d.message == 32) break;
        if (d.message != 0 && !is_modifier_message(d.message)) got.push_back(d.message);
    }
    return got;
}

ORLAVEX_LABELS("threads plain");
TEST(X11Window, ALeftPressHeldStillBecomesALongPressAndDeliveredMotionStopsIt) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    run("xdotool windowfocus --sync " + shown.Id() + " mousemove --window " + shown.Id() + " 20 30");
    // Held still: 2, then 6 on the tenth tick of the timer (900 to 1000 ms after the press).
    shown.root->Take();
    const auto pressed = std::chrono::steady_clock::now();
    run("xdotool mousedown 1");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(6); }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(900));
    run("xdotool mouseup 1 key Escape");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(32); }));
    EXPECT_EQ(messages_before_escape(shown.root), (std::vector<int>{2, 6, 3}));
    // A click without motion: the long press still follows.
    run("xdotool click 1");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(6); }, 5000));
    run("xdotool key Escape");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(32); }));
    EXPECT_EQ(messages_before_escape(shown.root), (std::vector<int>{2, 3, 6}));
    // Motion delivered within the second (the key delivers it) turns the timer off.
    run("xdotool mousedown 1");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(2); }));
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        EXPECT_GT(shown.window.LongPressTimer(), 0);
    }
    run("xdotool mousemove --window " + shown.Id() + " 40 50 key Escape");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(32); }));
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        EXPECT_EQ(shown.window.LongPressTimer(), -1);
    }
    EXPECT_EQ(messages_before_escape(shown.root), (std::vector<int>{2, 5}));
    run("xdotool mouseup 1");
}

// ---------------------------------------------------------------- the clipboard

TEST(Clipboard, TextIsOfferedAsUtf8AndPastedLinesBecomeLineFeeds) {
    EXPECT_EQ(utf8_of_code_points({'a', 0xE9, 0x20AC, 0x1F600}), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    struct Case {
        std::string pasted;
        int64_t room;
        std::string result;
    } cases[] = {
        {"x\ry\r\rz\r", 100, "x\ny\nz"}, {"x\r\ny", 100, "x\ny"}, {"abcdef", 3, "abc"},
        {"ab\rc", 3, "ab\n"},  // the break takes the last place, the character stays out
        {"\xC3\xA9\xE2\x82\xAC", 100, "\xC3\xA9\xE2\x82\xAC"},
        {"", 5, ""}, {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        CodePoints text{'[', ']'};
        const CodePoints pasted =
            code_points_of_utf8(reinterpret_cast<const unsigned char*>(c.pasted.data()), c.pasted.size());
        const int n = insert_pasted_text(text, pasted, 1 + c.room, 1);
        EXPECT_EQ(utf8_of_code_points(text), "[" + c.result + "]") << c.pasted;
        EXPECT_EQ(n, static_cast<int>(code_points_of_utf8(reinterpret_cast<const unsigned char*>(c.result.data()),
                                                          c.result.size()).size()));
    }
}

ORLAVEX_LABELS("threads plain");
TEST(Clipboard, CopyAndPasteWithAnotherProgram) {
    PLAIN_BUILD_ONLY();
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    // No owner: no request, and no paste message follows.
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        EXPECT_FALSE(shown.window.RequestPaste());
    }
    shown.root->Take();
    run("xdotool windowfocus --sync " + shown.Id() + " key Escape");
    ASSERT_TRUE(wait_until([&] { return shown.root->Got(32); }));
    EXPECT_FALSE(shown.root->Got(40));
    // Copy: every code point in UTF-8, and the targets on offer.
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        shown.window.CopyToClipboard({'a', 0xE9, 0x20AC});
    }
    EXPECT_EQ(run("xclip -selection clipboard -o | od -An -tx1 | tr -d ' \\n'"), "61c3a9e282ac");
    EXPECT_EQ(run("xclip -selection clipboard -t STRING -o"), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(run("xclip -selection clipboard -t TARGETS -o"), "TARGETS\nUTF8_STRING\nSTRING\nTEXT\n");
    EXPECT_EQ(run("xclip -selection clipboard -t image/png -o 2>&1 >/dev/null | wc -c | tr -d ' \\n'") != "0", true)
        << "a target not offered is refused";
    // Paste from another program, into a text of its own.
    struct Case {
        std::string command;  // puts the clipboard text
        int64_t room;
        std::string result;
        bool tooLarge;
    } cases[] = {
        {"printf 'x\\ry\\r\\rz\\r'", 100, "x\ny\nz", false},
        {"printf abcdef", 3, "abc", false},
        {"head -c 4000000 /dev/zero | tr '\\0' a", 100, "", true},
    };
    auto owner = [] {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        return XGetSelectionOwner(x_state().display, x_state().atoms[ATOM_CLIPBOARD]);
    };
    for (const Case& c : cases) {
        const Window before = owner();
        // xclip stays behind to serve the text: its output must not keep the pipe open.
        run(c.command + " | xclip -selection clipboard -i >/dev/null 2>&1");
        shown.root->Take();
        // The new xclip owns the clipboard (the one before gives it up).
        ASSERT_TRUE(wait_until([&] { return owner() != before && owner() != None; })) << c.command;
        {
            std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
            ASSERT_TRUE(shown.window.RequestPaste());
        }
        ASSERT_TRUE(wait_until([&] { return shown.root->Got(40); })) << c.command;
        CodePoints text;
        std::string err;
        int n = 0;
        {
            std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
            err = captured_run([&] { n = shown.window.ReadPastedText(text, c.room, 0); });
        }
        EXPECT_EQ(utf8_of_code_points(text), c.result) << c.command;
        EXPECT_EQ(n, static_cast<int>(text.size()));
        EXPECT_EQ(err, c.tooLarge ? "Clipboard too large and INCR mechanism not implemented\n" : "") << c.command;
    }
}

// No window manager: the tracking message once for the process, and every toggle leads to the
// normal state.
ORLAVEX_LABELS("threads plain");
TEST(X11Window, WithoutWindowManagerStatesAreNotTrackedAndTogglesGiveTheNormalState) {
    PLAIN_BUILD_ONLY();
    std::string err;
    {
        err = captured_run([&] {
            ShownWindow first;
            ShownWindow second;
            ASSERT_TRUE(wait_until([&] { return first.window.Started() && second.window.Started(); }));
            std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
            EXPECT_FALSE(first.window.StateTracking());
            for (int i = 0; i < 3; ++i) {
                first.window.Restore(true);
                EXPECT_EQ(first.window.CurrentState(), 2);
            }
            first.window.Minimize(false, false);
            first.window.Restore(true);
            EXPECT_EQ(first.window.CurrentState(), 2);
        });
    }
    const std::string message = "Cannot track window state - don't know whether to start maximized or not...\n";
    const size_t at = err.find(message);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(message, at + 1), std::string::npos) << "printed once: " << err;
}

// While a settings-file dialog is open on the modal thread, the window goes on taking input.
ORLAVEX_LABELS("threads plain");
TEST(X11Window, InputIsHandledWhileAFileDialogIsOpen) {
    PLAIN_BUILD_ONLY();
    xtest::FakeZenity zenity;
    struct NoOperations : ModalOperations {
        bool SaveSelectedSublevels(const std::string&, int) override { return true; }
        bool ExportPreset(const std::string&, int) override { return true; }
        bool ImportPresetFile(const std::string&) override { return true; }
    } operations;
    ModalThread modal(&operations);
    modal.Begin(nullptr);
    ShownWindow shown;
    ASSERT_TRUE(wait_until([&] { return shown.window.Started(); }));
    ASSERT_TRUE(modal.RequestAction(ModalThread::kCreatePreset));
    ASSERT_TRUE(wait_until([&] { return zenity.Calls().size() == 1; }));
    run("xdotool windowfocus --sync " + shown.Id());
    shown.root->Take();
    run("xdotool key Escape");
    EXPECT_TRUE(wait_until([&] { return shown.root->Got(32); }));
    EXPECT_EQ(modal.RunningAction(), ModalThread::kCreatePreset) << "the dialog is still open";
    ASSERT_TRUE(zenity.Answer("CANCEL"));
    EXPECT_TRUE(wait_until([&] { return modal.RunningAction() == -1; }));
}

}  // namespace
