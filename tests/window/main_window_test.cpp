// The main window with the settings model: the layout document it chooses, and the geometry it
// opens with and stores at a DPI other than 96 (under the test program's Xvfb).
#include <gtest/gtest.h>

#include "gui/controls/text_box.h"
#include "gui/pages/interface.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_structural.h"
#include "params/numbers_test_support.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "window/program_run.h"
#include "window/x11/kz_window.h"
#include "window/x_support.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

ORLAVEX_FILE_LABELS("xvfb");

namespace {

const auto run_command = xtest::run;
const auto eventually = xtest::wait_until;

// Runs in a fresh working folder of its own (layout.json is looked for there).
struct InFolder : ::testing::Test {
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("orlavex_layout_" + std::to_string(getpid()) + "_" +
                                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& text) { std::ofstream("layout.json") << text; }
    std::filesystem::path folder, previous;
};

struct LayoutChoice : InFolder {};

TEST_F(LayoutChoice, DocumentsAndTheirMessages) {
    // A model that knows one page parameter, so that a document's page can be seen.
    Model model;
    numtest::declare<PSubLevel>(model, numtest::pool(model), 3001, 1, "Mine", numtest::names_of("Pages"),
                                numtest::labels("Mine"));
    struct Case {
        const char* name;
        const char* file;  // null: no layout.json
        const char* messageStart;
        bool ownPage;  // the interface has the document's page "/mine"
        // What the warning bar says of a layout.json that could not be read (null: no bar).
        const char* warning;
    } cases[] = {
        {"built-in", nullptr, "", false, nullptr},
        {"own file", R"({"pages": [{"page": 3001, "url": "/mine", "pageContents": []}]})", "", true, nullptr},
        // A file that does not parse: the built-in document builds, and the bar says where (the
        // parser stops after the token it cannot take: the string that follows "/mine").
        {"opening brace only", "{", "Error parsing structure file:\n[json.exception.parse_error", false,
         "layout.json could not be read: line 1, column 2: "},
        {"a comma missing", "{\"pages\": [\n  {\"page\": 3001,\n   \"url\": \"/mine\" \"pageContents\": []}]}",
         "Error parsing structure file:\n[json.exception.parse_error", false,
         "layout.json could not be read: line 3, column 32: "},
        // A reader type error: the half-built interface goes, the built-in document builds one.
        {"wrong type", R"({"pages": [{"page": 3001, "url": "/mine", "pageContents": [{"section": "x"}]}]})",
         "Type error in structure file\n[json.exception.type_error.302] type must be number, but is string", false,
         "layout.json could not be read: an entry is of the wrong kind"},
        // A document the reader takes, with an entry it leaves out: the file's own interface.
        {"missing key", R"({"pages": [{"url": "/mine", "pageContents": []}]})",
         "Layout document: an entry without \"page\" is left out\n", false, nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("layout.json");
        if (c.file) Write(c.file);
        MainWindow window;
        window.AttachModel(&model);
        testing::internal::CaptureStderr();
        window.LoadLayout(0);
        const std::string err = testing::internal::GetCapturedStderr();
        auto* ui = dynamic_cast<Interface*>(window.Root());
        ASSERT_NE(ui, nullptr) << c.name;
        EXPECT_EQ(ui->navigation.Find("/mine") != nullptr, c.ownPage) << c.name;
        EXPECT_FALSE(ui->hidden) << c.name;
        EXPECT_EQ(err.rfind(c.messageStart, 0), 0u) << c.name << ": " << err;
        Box* bar = ui->DocumentWarning();
        if (c.warning) {
            // The bar under the top bar, and the same words on the error stream.
            ASSERT_NE(bar, nullptr) << c.name;
            ASSERT_GE(ui->mainColumn.children.size(), 2u);
            EXPECT_EQ(ui->mainColumn.children[1], bar) << c.name;
            auto* text = dynamic_cast<TextBox*>(bar->children.empty() ? nullptr : bar->children.front());
            ASSERT_NE(text, nullptr) << c.name;
            const std::string shown(text->codepoints.begin(), text->codepoints.end());
            EXPECT_EQ(shown.rfind(c.warning, 0), 0u) << c.name << ": " << shown;
            EXPECT_NE(shown.find("; the built-in layout is shown"), std::string::npos) << shown;
            EXPECT_NE(err.find(shown + "\n"), std::string::npos) << c.name << ": " << err;
            // The parser's own position agrees.
            if (std::string(c.warning).find("line ") != std::string::npos) {
                const std::string at = std::string(c.warning).substr(std::string(c.warning).find("line "));
                EXPECT_NE(err.find("at " + at.substr(0, at.size() - 2)), std::string::npos) << err;
            }
        } else {
            EXPECT_EQ(bar, nullptr) << c.name;
        }
        // No complaint about the document (the frame's parts may have lines of their own).
        if (*c.messageStart == 0) {
            EXPECT_EQ(err.find("structure file"), std::string::npos) << c.name << ": " << err;
            EXPECT_EQ(err.find("Layout document"), std::string::npos) << c.name << ": " << err;
        }
    }
}

// ---------------------------------------------------------------- stored geometry

// A model with its engine and the declared tree, as the program builds it (the window items
// exist only in the declared tree).
struct DeclaredModel {
    DeclaredModel() {
        detect_cpu();
        init_fft_specs();
        engine = testsupport::make_test_engine();
        ParSet& set = *model.GetParSet();
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    ~DeclaredModel() {
        engine.reset();
        release_fft_specs();
    }
    float Get(int32_t id) {
        PFloat* p = model.GetFloatParam(id);
        return p ? p->GetValue(kValueCurrent) : -99999.0f;
    }
    void Set(int32_t id, float v) {
        PFloat* p = model.GetFloatParam(id);
        ASSERT_NE(p, nullptr) << id;
        p->SetValue(v);
        ASSERT_EQ(p->GetValue(kValueCurrent), v) << id;
    }
    void SetGeometry(float x, float y, float w, float h) {
        Set(PARAM_MainWindowPos_X, x);
        Set(PARAM_MainWindowPos_Y, y);
        Set(PARAM_MainWindowPos_WIDTH, w);
        Set(PARAM_MainWindowPos_HEIGHT, h);
    }
    Model model;  // freed after the engine, as the program does
    testsupport::TestEngine engine;
};

// The window's place and size as the server has them (no window manager: the parent is the root).
struct Placed {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Placed&) const = default;
};

Placed server_placement(unsigned long id) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return Placed{};
    XWindowAttributes a{};
    Placed p{};
    if (XGetWindowAttributes(d, id, &a)) p = Placed{a.x, a.y, a.width, a.height};
    XCloseDisplay(d);
    return p;
}

std::string describe(const Placed& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") " + std::to_string(p.w) + " x " +
           std::to_string(p.h);
}

// The main window reads its stored geometry (96-dpi units) from the model's window items, opens
// at the screen's DPI inside the 1600 x 1200 screen, and stores its size back in 96-dpi units.
// The window runs below are the plain build's only: a real window's timing, which an
// instrumented program does not keep.
ORLAVEX_LABELS("plain");
TEST(MainWindowGeometry, StoredGeometryAtTheScreenDpiComesOntoTheScreen) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "plain build only";
#endif
    // The server resets (and forgets its resources) when its last client goes: one stays.
    Display* keep = XOpenDisplay(nullptr);
    ASSERT_NE(keep, nullptr);
    const float unset = -1000.0f;
    struct Case {
        const char* name;
        const char* dpi;  // the Xft.dpi resource; null: none
        float x, y, w, h;  // stored, 96-dpi units
        Placed opened;     // on the server, pixels
    } cases[] = {
        // The layout loading gives the interface 640 x 400 at least.
        {"nothing stored, no DPI", nullptr, unset, unset, unset, unset, Placed{}},
        {"800 x 600 at 144 dpi", "144", 10, 20, 800, 600, Placed{15, 30, 1200, 900}},
        // Far right and below: the window's far corner lands on the screen's.
        {"far off right and below", "144", 30000, 30000, 800, 600, Placed{400, 300, 1200, 900}},
        {"far off left and above", "144", -30000, -30000, 800, 600, Placed{0, 0, 1200, 900}},
    };
    for (const Case& c : cases) {
        if (c.dpi) run_command(std::string("echo 'Xft.dpi: ") + c.dpi + "' | xrdb -merge");
        else run_command("xrdb -remove 2>/dev/null");
        DeclaredModel m;
        m.SetGeometry(c.x, c.y, c.w, c.h);
        MainWindow window(&m.model);
        testing::internal::CaptureStderr();
        window.LoadLayout(0);
        window.RestorePlacement();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(window.XWindowId(), 0u) << c.name << ": " << err;
        Placed opened = c.opened;
        // Nothing stored: at the corner, at least the interface's least size (640 x 400, which the
        // frame's top bar may make taller), within the screen.
        const bool leastSize = opened.w == 0;
        if (leastSize) {
            std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
            const Point least = window.Root()->minSize;
            opened.w = std::max<int>(1, static_cast<int>(least.x));
            opened.h = std::max<int>(1, static_cast<int>(least.y));
        }
        Placed r{};
        EXPECT_TRUE(xtest::wait_until([&] {
            r = server_placement(window.XWindowId());
            if (leastSize)
                return r.x == 0 && r.y == 0 && r.w == opened.w && r.h >= opened.h && r.h <= opened.h + 100;
            return r == opened;
        })) << c.name << ": " << describe(r) << ", expected " << describe(opened);
        if (c.w > 0) {
            // What the window stores of its current size: the stored 800 x 600 again.
            m.Set(PARAM_MainWindowPos_WIDTH, 1);
            m.Set(PARAM_MainWindowPos_HEIGHT, 1);
            {
                std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
                window.StoreSize();
            }
            EXPECT_EQ(m.Get(PARAM_MainWindowPos_WIDTH), 800.0f) << c.name;
            EXPECT_EQ(m.Get(PARAM_MainWindowPos_HEIGHT), 600.0f) << c.name;
        }
        window.Close();
    }
    run_command("xrdb -remove 2>/dev/null");
    XCloseDisplay(keep);
}

// A resize from outside reaches the window items through the event thread, in 96-dpi units.
ORLAVEX_LABELS("plain");
TEST(MainWindowGeometry, AResizeFromOutsideIsStoredAtNinetySixDpi) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "plain build only";
#endif
    Display* keep = XOpenDisplay(nullptr);  // keeps the server from resetting its resources
    ASSERT_NE(keep, nullptr);
    run_command("echo 'Xft.dpi: 144' | xrdb -merge");
    DeclaredModel m;
    m.SetGeometry(0, 0, 800, 600);
    MainWindow window(&m.model);
    testing::internal::CaptureStderr();
    window.LoadLayout(0);
    window.RestorePlacement();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(window.XWindowId(), 0u);
    const std::string id = std::to_string(window.XWindowId());
    ASSERT_TRUE(xtest::wait_until([&] { return server_placement(window.XWindowId()) == Placed{0, 0, 1200, 900}; }));
    run_command("xdotool windowsize " + id + " 1500 1050");
    EXPECT_TRUE(xtest::wait_until([&] {
        return m.Get(PARAM_MainWindowPos_WIDTH) == 1000.0f && m.Get(PARAM_MainWindowPos_HEIGHT) == 700.0f;
    })) << m.Get(PARAM_MainWindowPos_WIDTH) << " x " << m.Get(PARAM_MainWindowPos_HEIGHT);
    window.Close();
    run_command("xrdb -remove 2>/dev/null");
    XCloseDisplay(keep);
}

using xtest::WindowManager;

bool get_bool(Model& model, int32_t id) {
    PBool* p = dynamic_cast<PBool*>(model.GetParam(id));
    return p && p->GetValue(kValueCurrent);
}

// The main window under openbox, with the declared model; the server kept from resetting.
class MainWindowStates : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "plain build only";
#endif
        keep = XOpenDisplay(nullptr);
        ASSERT_NE(keep, nullptr);
        wm = std::make_unique<WindowManager>();
        ASSERT_TRUE(wm->running) << "openbox did not start: " << wm->why;
        m = std::make_unique<DeclaredModel>();
        m->SetGeometry(100, 100, 800, 600);
        m->model.SetGuiActive(true);
    }
    // Opens the window; its stderr (the start's messages).
    std::string Open() {
        window = std::make_unique<MainWindow>(&m->model);
        testing::internal::CaptureStderr();
        window->LoadLayout(0);
        window->RestorePlacement();
        id = std::to_string(window->XWindowId());
        return testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        if (window) window->Close();
        window.reset();
        m.reset();
        wm.reset();
        if (keep) XCloseDisplay(keep);
    }
    std::vector<int> State() {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        return std::vector<int>{window->CurrentState(), window->OtherState(), window->RestoreState()};
    }
    std::string WmState() { return run_command("xprop -id " + id + " _NET_WM_STATE"); }
    // The settings say maximised and not fullscreen. Leaving fullscreen, the window manager's
    // size and state changes come one event at a time, and the window's state (the settings with
    // it) may pass through another between them. xprop sees the manager's states at once, the
    // window only once it has read the events: the settings are waited for with the states.
    bool settled_maximised() {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        return get_bool(m->model, PARAM_MainWindowPos_MAXIMIZED) && !get_bool(m->model, PARAM_fullscreen);
    }
    std::string describe_settings() {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        return std::string(" maximised setting ") + (get_bool(m->model, PARAM_MainWindowPos_MAXIMIZED) ? "1" : "0") +
               ", fullscreen setting " + (get_bool(m->model, PARAM_fullscreen) ? "1" : "0");
    }
    void SetBool(int32_t param, bool on) {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        dynamic_cast<PBool*>(m->model.GetParam(param))->SetAndNotify(on);
    }
    Display* keep = nullptr;
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<DeclaredModel> m;
    std::unique_ptr<MainWindow> window;
    std::string id;
};

ORLAVEX_LABELS("plain");
TEST_F(MainWindowStates, TheWindowManagersStatesReachTheSettingsAndFullscreenFollowsThem) {
    const std::string err = Open();
    EXPECT_EQ(err.find("Cannot track window state"), std::string::npos) << err;
    ASSERT_TRUE(window->StateTracking());
    ASSERT_TRUE(xtest::wait_until([&] { return window->Started() && window->mapped.load(); }));
    // Maximised from outside, and back.
    run_command("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
    EXPECT_TRUE(xtest::wait_until([&] { return get_bool(m->model, PARAM_MainWindowPos_MAXIMIZED); })) << WmState();
    EXPECT_EQ(State()[0], 3);
    run_command("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz");
    EXPECT_TRUE(xtest::wait_until([&] { return !get_bool(m->model, PARAM_MainWindowPos_MAXIMIZED); })) << WmState();
    EXPECT_EQ(State()[0], 2);
    // Maximised again; the fullscreen setting turned on enters fullscreen over the whole screen.
    run_command("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
    ASSERT_TRUE(xtest::wait_until([&] { return State()[0] == 3; }));
    SetBool(PARAM_fullscreen, true);
    EXPECT_TRUE(xtest::wait_until([&] {
        window->SendExpose(window->RootBox());  // the switch follows the next event
        return WmState().find("_NET_WM_STATE_FULLSCREEN") != std::string::npos &&
               server_placement(window->XWindowId()) == Placed{0, 0, 1600, 1200};
    })) << WmState() << describe(server_placement(window->XWindowId()));
    EXPECT_EQ(State(), (std::vector<int>{5, 3, 2}));
    // Off: back to maximised.
    SetBool(PARAM_fullscreen, false);
    EXPECT_TRUE(xtest::wait_until([&] {
        window->SendExpose(window->RootBox());
        return WmState().find("_NET_WM_STATE_FULLSCREEN") == std::string::npos && State()[0] == 3 &&
               settled_maximised();
    })) << WmState() << describe_settings();
    EXPECT_NE(WmState().find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << WmState();
    // Minimised through the window manager, then activated: the shown state comes back by
    // itself; a second start only raises a shown window->
    run_command("xdotool windowminimize " + id);
    EXPECT_TRUE(xtest::wait_until([&] { return State()[0] == 0; })) << WmState();
    EXPECT_EQ(State()[2], 3);
    run_command("wmctrl -i -a " + id);
    EXPECT_TRUE(xtest::wait_until([&] { return State()[0] == 3; })) << WmState();
    run_command("xdotool windowminimize " + id);
    ASSERT_TRUE(xtest::wait_until([&] { return State()[0] == 0; })) << WmState();
    window->PostShowDuplicate();
    EXPECT_TRUE(xtest::wait_until([&] {
        return State()[0] == 3 && WmState().find("_NET_WM_STATE_HIDDEN") == std::string::npos;
    })) << WmState();
}

ORLAVEX_LABELS("plain");
TEST_F(MainWindowStates, StartedIconifiedItRestoresIntoFullscreenAndTogglesToMaximised) {
    for (int32_t param : {PARAM_IconifyAtStartup, PARAM_fullscreen, PARAM_MainWindowPos_MAXIMIZED}) {
        PBool* p = dynamic_cast<PBool*>(m->model.GetParam(param));
        ASSERT_NE(p, nullptr) << param;
        p->SetValue(true);
    }
    Open();
    EXPECT_EQ(window->StartState(), 1);
    EXPECT_TRUE(xtest::wait_until([&] { return WmState().find("_NET_WM_STATE_HIDDEN") != std::string::npos; }))
        << WmState();
    EXPECT_EQ(State(), (std::vector<int>{0, 3, 5}));
    // A second start of the program restores it: into fullscreen.
    window->PostShowDuplicate();
    EXPECT_TRUE(xtest::wait_until([&] {
        return WmState().find("_NET_WM_STATE_FULLSCREEN") != std::string::npos &&
               WmState().find("_NET_WM_STATE_HIDDEN") == std::string::npos &&
               server_placement(window->XWindowId()) == Placed{0, 0, 1600, 1200};
    })) << WmState() << describe(server_placement(window->XWindowId()));
    EXPECT_EQ(State()[0], 5);
    // The toggle (message 48) leaves fullscreen for the maximised state.
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        window->ToggleFullscreen();
    }
    EXPECT_TRUE(xtest::wait_until([&] {
        window->SendExpose(window->RootBox());
        return State()[0] == 3 && WmState().find("_NET_WM_STATE_FULLSCREEN") == std::string::npos &&
               WmState().find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos && settled_maximised();
    })) << WmState() << describe_settings();
}
}  // namespace

namespace {

// The program itself under the test server: its window opens and maps, stays on the window
// manager's close request (the model shows its close warning) and goes within 1 s of SIGTERM.
ORLAVEX_LABELS("e2e plain");
TEST(ProgramWindow, OpensPaintsStaysOnCloseRequestAndEndsOnSigterm) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "plain build only";
#endif
    // The test program lives in <build>/tests, the program in <build>.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "orlavex";
    if (const char* bin = getenv("ORLAVEX_BINARY_DIR"); bin && *bin) exe = std::string(bin) + "/orlavex";
    const auto folder = std::filesystem::temp_directory_path() / ("orlavex_program_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string err = (folder / "stderr.txt").string();
    testsupport::starts("e2e", "the program");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("HOME", folder.c_str(), 1);
        if (!freopen((folder / "stdout.txt").c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string id;
    EXPECT_TRUE(eventually([&] {
        id = run_command("xdotool search --name '^Orlavex' 2>/dev/null | head -1");
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return !id.empty();
    }, 20000)) << testsupport::read_file(err);
    if (!id.empty()) {
        // The window built from the built-in document is mapped.
        EXPECT_TRUE(eventually([&] {
            return run_command("xwininfo -id " + id + " 2>&1").find("IsViewable") != std::string::npos;
        }, 10000)) << run_command("xwininfo -id " + id + " 2>&1");
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = std::stoul(id);
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        XSendEvent(d, e.xclient.window, False, 0, &e);
        XSync(d, False);
        XCloseDisplay(d);
        // Still there after the event thread had time to handle it: the close is only asked.
        EXPECT_FALSE(eventually([&] { return run_command("xwininfo -id " + id + " 2>&1").find("Map State") == std::string::npos; }, 500));
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended on the close request";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The window goes with the program (a bound for liveness, not a timing: a loaded machine may
    // take its time).
    if (!id.empty()) {
        EXPECT_TRUE(eventually(
            [&] { return run_command("xwininfo -id " + id + " 2>&1").find("Map State") == std::string::npos; }, 10000));
    }
    bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended);
    std::filesystem::remove_all(folder);
}


// The program under openbox: maximised from outside and ended with SIGTERM, its settings file
// holds the state, and the next start comes up maximised.
pid_t start_program(const std::filesystem::path& folder, const std::string& tag) {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "orlavex";
    if (const char* bin = getenv("ORLAVEX_BINARY_DIR"); bin && *bin) exe = std::string(bin) + "/orlavex";
    testsupport::starts("e2e", "the program");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("HOME", folder.c_str(), 1);
        if (!freopen((folder / ("stdout" + tag)).c_str(), "w", stdout) ||
            !freopen((folder / ("stderr" + tag)).c_str(), "w", stderr))
            _exit(126);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

std::string program_window() {
    std::string id = run_command("xdotool search --name '^Orlavex' 2>/dev/null | head -1");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

using wintest::end_program;

// The value of key in the settings file under folder ("" when none holds it).
std::string stored_value(const std::filesystem::path& folder, const std::string& key) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() != ".orlavex.rc") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

ORLAVEX_LABELS("e2e plain");
TEST(ProgramWindow, AMaximisedWindowIsStoredAtSigtermAndStartsMaximisedAgain) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "plain build only";
#endif
    WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    const auto folder = std::filesystem::temp_directory_path() / ("orlavex_states_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const pid_t first = start_program(folder, "1");
    ASSERT_GT(first, 0);
    std::string id;
    ASSERT_TRUE(xtest::wait_until([&] { return !(id = program_window()).empty(); }, 20000))
        << testsupport::read_file((folder / "stderr1").string());
    auto maximised = [&](const std::string& window) {
        const std::string s = run_command("xprop -id " + window + " _NET_WM_STATE");
        return s.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               s.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    };
    EXPECT_FALSE(maximised(id));
    run_command("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
    ASSERT_TRUE(xtest::wait_until([&] { return maximised(id); }));
    EXPECT_TRUE(end_program(first));
    const std::string stored = stored_value(folder, "Main Window Maximized");
    EXPECT_EQ(stored, "1") << "the settings file holds the maximised state";
    // Started again: maximised by the program itself.
    const pid_t second = start_program(folder, "2");
    ASSERT_GT(second, 0);
    std::string again;
    ASSERT_TRUE(xtest::wait_until([&] { return !(again = program_window()).empty(); }, 20000))
        << testsupport::read_file((folder / "stderr2").string());
    EXPECT_TRUE(xtest::wait_until([&] { return maximised(again); }, 10000))
        << run_command("xprop -id " + again + " _NET_WM_STATE") << " stored " << stored;
    EXPECT_TRUE(end_program(second));
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
