// The window as an engineer lives with it, under the test program's Xvfb: the whole navigation
// tree opened on a 1280 x 800 screen still leaves a window within the screen (the tree scrolls);
// the program started without a window manager paints its whole window at once, and a wheel notch
// over its long processing page scrolls the page as the same notch scrolls the interface built in
// memory; under openbox the program comes back where it was after each of three restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "gui/widgets/scrollable_box.h"
#include "params/param_ids.h"
#include "window/memory_interface.h"
#include "window/program_run.h"
#include "window/x_support.h"

// Plain build only: the program's real window under the X server, whose timing an instrumented
// program does not keep.
ORLAVEX_FILE_LABELS("xvfb e2e plain");

namespace {

using namespace wintest;
using xtest::run;
using xtest::wait_until;

// The fixture's screen (1600 x 1200) at another size for the test's span: xrandr changes the
// size the server reports. (Xvfb lets its one output go for a smaller screen once a window
// manager follows its screen changes, as openbox does.)
struct ScreenOfSize {
    ScreenOfSize(int width, int height) {
        run("xrandr --fb " + std::to_string(width) + "x" + std::to_string(height) + " 2>&1");
        const std::string info = run("xdpyinfo");
        ok = info.find("dimensions:    " + std::to_string(width) + "x" + std::to_string(height) + " pixels") !=
             std::string::npos;
    }
    ~ScreenOfSize() { run("xrandr --fb 1600x1200 2>&1"); }
    bool ok = false;
};

// The minimum size the window asks the window manager for (its WM_NORMAL_HINTS).
Point hinted_minimum(const std::string& id) {
    const std::string hints = run("xprop -id " + id + " WM_NORMAL_HINTS");
    const std::string key = "program specified minimum size: ";
    const size_t at = hints.find(key);
    if (at == std::string::npos) return kNoPoint;
    const std::string rest = hints.substr(at + key.size());
    return Point{std::stoll(rest), std::stoll(rest.substr(rest.find("by ") + 3))};
}

TEST(WindowLife, TheWholeTreeOpenedOnA1280By800ScreenTheWindowFitsAndTheTreeScrolls) {
    SKIP_UNLESS_PLAIN_WITH_X();
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    ScreenOfSize screen(1280, 800);
    ASSERT_TRUE(screen.ok) << run("xdpyinfo | grep dimensions");
    testsupport::TempDir folder;  // no layout.json: the built-in document
    InFolder here(folder.path());
    MemoryInterface memory;
    memory.Load();
    ASSERT_FALSE(HasFatalFailure());
    Interface& ui = *memory.ui;
    ASSERT_NE(ui.menuNavigator, nullptr);
    int opened = 0;
    for (auto& entry : ui.menuNavigator->nodes)
        if (entry.second->ChildCount() > 0) {
            entry.second->SetCollapsed(false);
            ++opened;
        }
    ASSERT_GT(opened, 5);
    ASSERT_GT(ui.menuNavigator->preferredSize.y, 800) << "the opened tree is taller than the screen";

    MainWindow& window = *memory.window;
    window.RestorePlacement();
    ASSERT_TRUE(wait_until([&] { return window.Started(); }));
    const std::string id = std::to_string(window.XWindowId());
    // Laid out at the size the server gave the window.
    bool laidOut = wait_until([&] {
        const Point g = window_size(id);
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        return window.paintedOnce && window.clientSize == g && ui.allocatedSize == g;
    }, 10000);
    const Point size = window_size(id);
    // The window manager's frame lies on the screen as well, once the manager has framed and
    // placed the window: on a loaded machine the first reading may come while it is still at it.
    std::string info;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    (void)wait_until([&] {
        info = run("xwininfo -frame -id " + id);
        left = xwininfo_field(info, "Absolute upper-left X: ");
        top = xwininfo_field(info, "Absolute upper-left Y: ");
        right = left + xwininfo_field(info, "Width: ");
        bottom = top + xwininfo_field(info, "Height: ");
        return left >= 0 && top >= 0 && right <= 1280 && bottom <= 800;
    }, 5000);
    EXPECT_TRUE(laidOut) << info;
    EXPECT_LE(size.x, 1280) << info;
    EXPECT_LE(size.y, 800) << info;
    EXPECT_GE(left, 0) << info;
    EXPECT_GE(top, 0) << info;
    EXPECT_LE(right, 1280) << info;
    EXPECT_LE(bottom, 800) << info;
    const Point hinted = hinted_minimum(id);
    ASSERT_TRUE(point_is_set(hinted)) << run("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_LE(hinted.x, 1280);
    EXPECT_LE(hinted.y, 800);
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        EXPECT_LE(ui.minSize.x, 1280);
        EXPECT_LE(ui.minSize.y, 800);
        // The tree scrolls in the menu panel instead.
        ASSERT_NE(ui.menuScroller, nullptr);
        EXPECT_TRUE(ui.menuScroller->scrollNeeded[1]);
        EXPECT_FALSE(ui.menuScroller->vertical.hidden);
    }
    window.Close();
}

// The program starts on the factory state, whose preset loads run the rule of the processing
// page's loudness switch: the measurement follows the CPU-heavy displays, which the factory shows.
void as_the_factory_state(MemoryInterface& memory) { memory.Set(PARAM_itu1770_Display, "1"); }

// A settings file that opens the processing page (taller than the window) and is no first start.
void write_processing_start(const ProgramRun& run) {
    run.Write(".orlavex.rc", "[Orlavex Configuration]\nStartup window top=" + std::to_string(ID_SUBLEVEL_TOP2) + "\n");
}

TEST(WindowLife, WithoutAWindowManagerTheWholeWindowIsPaintedAndTheWheelScrollsTheLongPage) {
    SKIP_UNLESS_PLAIN_WITH_X();
    ASSERT_FALSE(xtest::WindowManager::announced()) << "a window manager runs on the test's server";
    ProgramRun program("life_no_wm");
    write_processing_start(program);
    run("xdotool mousemove 1599 1199");  // no pointer over the first picture
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(program, id, size));
    // The stored size (1302 x 704 at 96 dpi by default) fits the fixture's screen.
    EXPECT_EQ(size, (Point{1302, 704}));
    // The first picture the server shows that stays (two captures in a row agree; the window is
    // black until one is shown, and a capture may fall amid the image being put).
    std::vector<uint32_t> shown, previous;
    ASSERT_TRUE(wait_until([&] {
        previous.swap(shown);
        return capture_x_window(std::stoul(id), size.x, size.y, shown) && shown == previous &&
               std::any_of(shown.begin(), shown.end(), [](uint32_t p) { return p != 0; });
    }, 8000));

    InFolder here(program.folder);
    MemoryInterface memory;
    memory.Set(PARAM_DISPLAY_DI_0, std::to_string(ID_SUBLEVEL_TOP2).c_str());
    as_the_factory_state(memory);
    memory.Build(size);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(memory.ui->navigation.CurrentNavigablePage(), memory.ui->navigation.Find("/processing"));
    // That picture covers all of the window (an area the interface was not laid out for stays
    // black, or shows a picture laid out at another size); the frame's load and buffer meters show
    // the running engine's figures, which the interface here does not have.
    const std::vector<uint32_t> drawn = memory.Pixels();
    const std::vector<Rect> live = memory.LiveMeters();
    size_t unlike = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int64_t x = int64_t(i % size_t(size.x)), y = int64_t(i / size_t(size.x));
        if (shown[i] != drawn[i] && std::none_of(live.begin(), live.end(), [&](const Rect& r) { return inside(r, x, y); }))
            ++unlike;
    }
    EXPECT_EQ(unlike, 0u) << "pixels of the first picture that stays unlike the interface laid out at the window's size";
    std::string first;
    EXPECT_EQ(differing_pixels(id, size, drawn, live, first), 0u) << first << " of " << size.x << " x " << size.y;

    // A notch turned down over the page (beside its menus, on the page's own margin).
    const Rect area = memory.ui->pageArea.outerRect;
    const Point at{area.left + 3, (area.top + area.bottom) / 2};
    memory.MovePointer(at);
    const std::vector<uint32_t> before = memory.Pixels();
    memory.headless->DispatchScroll(0.0f, 1.0f);
    memory.Paint();
    const std::vector<uint32_t> scrolled = memory.Pixels();
    ASSERT_NE(scrolled, before) << "the notch scrolls the page in memory";
    run("xdotool mousemove --window " + id + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
        " sleep 0.2 click 5");
    EXPECT_EQ(differing_pixels(id, size, scrolled, live, first), 0u) << first << " after the notch";
    EXPECT_TRUE(program.End()) << program.Err();
}

// A layout.json that cannot be read: the program shows the built-in pages under a warning bar
// that says where the file broke (as the same interface built in memory from the same folder),
// and says it on its error stream.
TEST(WindowLife, ABrokenLayoutDocumentShowsTheBuiltInPagesUnderAWarningBar) {
    SKIP_UNLESS_PLAIN_WITH_X();
    ProgramRun program("life_broken_layout");
    write_processing_start(program);
    program.Write("layout.json", "{\n  \"pages\": [\n    {\"page\": 10707,\n");
    std::string id;
    Point size;
    ASSERT_NO_FATAL_FAILURE(open_window(program, id, size));

    InFolder here(program.folder);
    MemoryInterface memory;
    memory.Set(PARAM_DISPLAY_DI_0, std::to_string(ID_SUBLEVEL_TOP2).c_str());
    as_the_factory_state(memory);
    testing::internal::CaptureStderr();
    memory.Build(size);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(memory.ui->DocumentWarning(), nullptr);
    EXPECT_FALSE(memory.ui->DocumentWarning()->effectivelyHidden);
    ASSERT_NE(memory.ui->navigation.Find("/ioconfig/soundcards"), nullptr) << "the built-in pages";
    EXPECT_EQ(memory.ui->navigation.CurrentNavigablePage(), memory.ui->navigation.Find("/processing"));
    std::string first;
    EXPECT_EQ(differing_pixels(id, size, memory.Pixels(), memory.LiveMeters(), first), 0u) << first << " of " << size.x << " x " << size.y;
    EXPECT_TRUE(program.End());
    const std::string err = program.Err();
    EXPECT_NE(err.find("layout.json could not be read: line 4, column 1: "), std::string::npos) << err;
}

// The client window's place on the screen, read until it stays put for a quarter second.
Point settled_place(const std::string& id) {
    Point place = kNoPoint, last = kNoPoint;
    int same = 0;
    wait_until([&] {
        const std::string info = run("xwininfo -id " + id + " 2>&1");
        const Point p{xwininfo_field(info, "Absolute upper-left X: "), xwininfo_field(info, "Absolute upper-left Y: ")};
        same = p == last ? same + 1 : 0;
        last = p;
        place = p;
        return same >= 10;
    }, 5000);
    return place;
}

// A number of the settings file's configuration section; not a number when it is not there.
double stored_number(const ProgramRun& program, const std::string& key) {
    const std::string text = program.Stored("Orlavex Configuration", key);
    return text.empty() ? std::nan("") : std::strtod(text.c_str(), nullptr);
}

// Four starts of the program under openbox (about 11 s).
ORLAVEX_LABELS("long");
TEST(WindowLife, UnderOpenboxThreeRestartsLeaveTheWindowWhereItWas) {
    SKIP_UNLESS_PLAIN_WITH_X();
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.running) << "openbox did not start: " << wm.why;
    ProgramRun program("life_restarts");
    program.Write(".orlavex.rc", "[Orlavex Configuration]\nMain Window position X=200\nMain Window position Y=150\n"
                                 "Main Window width=900\nMain Window height=600\n");
    std::vector<Point> places;
    for (int start = 0; start < 4; ++start) {
        program.Start();
        ASSERT_GT(program.pid, 0);
        const std::string id = program.Window();
        ASSERT_FALSE(id.empty()) << program.Err();
        places.push_back(settled_place(id));
        ASSERT_TRUE(program.End()) << program.Err();
        // The frame's place is stored: where the window was asked for.
        EXPECT_NEAR(stored_number(program, "Main Window position X"), 200.0, 2.0) << start;
        EXPECT_NEAR(stored_number(program, "Main Window position Y"), 150.0, 2.0) << start;
    }
    for (size_t i = 1; i < places.size(); ++i) {
        EXPECT_NEAR(places[i].x, places[0].x, 2) << "restart " << i;
        EXPECT_NEAR(places[i].y, places[0].y, 2) << "restart " << i;
    }
}

}  // namespace
