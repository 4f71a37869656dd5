#pragma once
// The program's interface built in the test process: the declared model with its engine, as the
// program builds it, and a main window that is never shown; its interface is built from the
// layout document of the working folder (the built-in one without one), laid out at a size of
// the test's and drawn into memory. What the program's window shows on the server can be
// compared with it pixel for pixel.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/slider.h"
#include "gui/displays/boxes/mini_info.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/pages/interface.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/widget_window.h"
#include "params/param.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_engine.h"
#include "window/x11/kz_window.h"
#include "window/x_capture.h"
#include "window/x_support.h"

namespace wintest {

inline bool inside(const Rect& r, int64_t x, int64_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The shown boxes of a box tree that are of type T, in tree order.
template <class T>
void shown_of(Box* box, std::vector<T*>& out) {
    if (!box || box->hidden) return;
    if (auto* t = dynamic_cast<T*>(box)) out.push_back(t);
    for (Box* c : box->children) shown_of(c, out);
}

struct MemoryInterface {
    MemoryInterface() {
        detect_cpu();
        init_fft_specs();
        engine = testsupport::make_test_engine();
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
    }
    ~MemoryInterface() {
        if (headless) headless->SetRoot(nullptr);
        headless.reset();
        window.reset();
        engine.reset();
        release_fft_specs();
    }
    // A value as the settings file gives it, before the interface is built.
    void Set(int32_t id, const char* text) {
        Param* p = model.GetParam(id);
        ASSERT_NE(p, nullptr) << id;
        p->SetFromSettingText(0, text);
    }
    // Builds the main window's interface from the document in the working folder (the built-in
    // one without one), as the program does; the window is not shown.
    void Load() {
        // As the program's model does: the user rights at the start, then an update cycle.
        set.ApplyUserRights();
        model.UpdateParSet();
        window = std::make_unique<MainWindow>();
        window->AttachModel(&model);
        window->LoadLayout(0);
        // The program's periodic update: the widgets take their parameters' states.
        model.PeriodicUpdate();
        ui = dynamic_cast<Interface*>(window->Root());
        ASSERT_NE(ui, nullptr);
    }
    // Loads the interface and lays it out at size in memory.
    void Build(Point size) {
        Load();
        if (!ui) return;
        headless = std::make_unique<WidgetWindow>();
        headless->drawBuffer = &buffer;
        headless->metrics = window->metrics;
        headless->theme = window->theme;
        headless->SetRoot(window->Root());
        headless->windowSize = size;
        headless->resizePending = true;
        Paint();
    }
    // As the window's paint does: the model's update cycle, then the drawing.
    void Paint() {
        model.prepareParSet(0);
        model.PeriodicUpdate();
        paint_window(*headless, buffer);
    }
    // The pointer moved to p (no button held).
    void MovePointer(Point p) {
        headless->pointerPosition = p;
        headless->DispatchMessage(MSG_POINTER_MOVE);
        Paint();
    }
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out;
        for (int64_t y = 0; y < headless->windowSize.y; ++y)
            for (int64_t x = 0; x < headless->windowSize.x; ++x) out.push_back(buffer.Row(y)[x] & 0xFFFFFFu);
        return out;
    }
    // The places of the shown level meters and of the frame's load and buffer meters: they show
    // the running engine's figures and states, which the test engine here does not have.
    std::vector<Rect> LiveMeters() {
        std::vector<MiniInfo*> frame;
        std::vector<CompoundMeter<PDisplayOne>*> one;
        std::vector<CompoundMeter<PDisplayTwo>*> two;
        shown_of(window->Root(), frame);
        shown_of(window->Root(), one);
        shown_of(window->Root(), two);
        std::vector<Rect> places;
        for (auto* m : frame) places.push_back(m->outerRect);
        for (auto* m : one) places.push_back(m->outerRect);
        for (auto* m : two) places.push_back(m->outerRect);
        return places;
    }
    // The shown slider of the parameter, or null.
    Slider* SliderOf(int32_t id) { return SliderIn(window->Root(), id); }
    // The shown drop-down list box, or null.
    static Box* DropDownIn(Box* box) {
        if (!box || box->hidden) return nullptr;
        if (dynamic_cast<DropDownBox<SimpleOption>*>(box) || dynamic_cast<DropDownBox<TreeNode>*>(box)) return box;
        for (Box* c : box->children)
            if (Box* d = DropDownIn(c)) return d;
        return nullptr;
    }
    static Slider* SliderIn(Box* box, int32_t id) {
        if (!box || box->hidden) return nullptr;
        if (auto* s = dynamic_cast<Slider*>(box); s && s->GetParam() && s->GetParam()->id == id) return s;
        for (Box* c : box->children)
            if (Slider* s = SliderIn(c, id)) return s;
        return nullptr;
    }
    // A press at from, a drag by dx and the release, each followed by a paint.
    void Drag(Point from, int64_t dx) {
        headless->pointerPosition = from;
        headless->DispatchMessage(MSG_POINTER_MOVE);
        headless->pressLeft = from;
        headless->DispatchMessage(MSG_LEFT_DOWN);
        Paint();
        headless->pointerPosition.x += dx;
        headless->DispatchMessage(MSG_LEFT_DRAG);
        Paint();
        headless->DispatchMessage(MSG_LEFT_UP);
        headless->pressLeft = kNoPoint;
        Paint();
    }

    testsupport::TestEngine engine;
    Model model;
    ParSet& set = *model.GetParSet();
    std::unique_ptr<MainWindow> window;
    Interface* ui = nullptr;
    // Made after the main window: the newest window is the current one, whose pointer the
    // controls read.
    std::unique_ptr<WidgetWindow> headless;
    DrawBufferBase buffer;
};

inline std::string rect_text(const Rect& r) {
    return "x " + std::to_string(r.left) + ".." + std::to_string(r.right - 1) + ", y " + std::to_string(r.top) + ".." +
           std::to_string(r.bottom - 1);
}

// The pixels where compared(x, y) holds that differ between want and screen (both size.x x
// size.y): their number, and where says the first of them and their bounding box.
inline size_t describe_difference(Point size, const std::vector<uint32_t>& want, const std::vector<uint32_t>& screen,
                                  const std::function<bool(int64_t, int64_t)>& compared, std::string& where) {
    size_t n = 0;
    Rect box{size.x, 0, size.y, 0};
    for (int64_t y = 0; y < size.y; ++y)
        for (int64_t x = 0; x < size.x; ++x) {
            const size_t i = size_t(y * size.x + x);
            if (!compared(x, y) || want[i] == screen[i]) continue;
            if (n++ == 0) where = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            box = Rect{std::min(box.left, x), std::max(box.right, x + 1), std::min(box.top, y), std::max(box.bottom, y + 1)};
        }
    if (n > 0) where += ", all within " + rect_text(box);
    return n;
}

// Captures the window until two captures in a row agree and equal want outside the skipped
// places (or waitMs is up); the number of pixels there that differ from want in the last capture,
// the first of them and their bounding box.
inline size_t differing_pixels(const std::string& id, Point size, const std::vector<uint32_t>& want,
                               const std::vector<Rect>& skipped, std::string& first, int waitMs = 8000) {
    std::vector<bool> compared(want.size(), true);
    for (const Rect& r : skipped)
        for (int64_t y = std::max<int64_t>(r.top, 0); y < std::min(r.bottom, size.y); ++y)
            for (int64_t x = std::max<int64_t>(r.left, 0); x < std::min(r.right, size.x); ++x)
                compared[size_t(y * size.x + x)] = false;
    const auto differing = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += compared[i] && a[i] != b[i] ? 1 : 0;
        return n;
    };
    std::vector<uint32_t> screen, previous;
    xtest::wait_until([&] {
        previous.swap(screen);
        if (!capture_x_window(std::stoul(id), size.x, size.y, screen) || screen.size() != want.size()) return false;
        return previous.size() == screen.size() && differing(previous, screen) == 0 && differing(screen, want) == 0;
    }, waitMs);
    if (screen.size() != want.size()) {
        first = "no capture";
        return want.size();
    }
    return describe_difference(size, want, screen, [&](int64_t x, int64_t y) { return bool(compared[size_t(y * size.x + x)]); },
                               first);
}
inline size_t differing_pixels(const std::string& id, Point size, const std::vector<uint32_t>& want,
                               std::string& first, int waitMs = 8000) {
    return differing_pixels(id, size, want, {}, first, waitMs);
}

// Runs the test in the folder (the memory interface reads layout.json from the working folder).
struct InFolder {
    explicit InFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous); }
    std::filesystem::path previous;
};

}  // namespace wintest

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_UNLESS_PLAIN_WITH_X() GTEST_SKIP() << "plain build only"
#else
#define SKIP_UNLESS_PLAIN_WITH_X() \
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server"
#endif
