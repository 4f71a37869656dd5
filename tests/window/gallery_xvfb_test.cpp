// The gallery page (one factory widget of every type code the factory has a widget for, over
// real parameters, the frame's own kinds built as the main window's interface builds them) in a
// real X window under the test program's Xvfb: every such widget is shown inside the window; what
// the server holds (XGetImage of the window) equals the same page drawn into a memory draw
// buffer, pixel for pixel; xdotool types into a text field, opens a drop-down and picks an
// option, and drags a slider, and each parameter ends where the same input sent to the memory
// page leaves it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/slider.h"
#include "gui/pages/frame/resample_rate.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/warning.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/declared_tree.h"
#include "support/widget_gallery.h"
#include "window/x11/kz_window.h"
#include "window/x_capture.h"
#include "window/x_support.h"

namespace {

constexpr Point kGallerySize{1280, 800};

testsupport::DeclaredTree& gallery_tree() {
    static testsupport::DeclaredTree* tree = [] {
        detect_cpu();
        init_fft_specs();
        return new testsupport::DeclaredTree();
    }();
    return *tree;
}

// One input step, the same for the X window (through xdotool) and the memory page.
struct Step {
    enum Kind { Click, Drag, Type } kind;
    Point at;
    int64_t dx = 0;
    std::string text{};
};

std::string xdotool_of(const std::string& id, const Step& s) {
    const std::string at = std::to_string(s.at.x) + " " + std::to_string(s.at.y);
    switch (s.kind) {
        case Step::Click: return "xdotool mousemove --window " + id + " " + at + " click 1";
        case Step::Drag:
            return "xdotool mousemove --window " + id + " " + at + " mousedown 1 mousemove --window " + id + " " +
                   std::to_string(s.at.x + s.dx) + " " + std::to_string(s.at.y) + " mouseup 1";
        case Step::Type: return "xdotool type --delay 20 '" + s.text + "' && xdotool key Return";
    }
    return "";
}

void replay(WidgetWindow& w, const Step& s) {
    switch (s.kind) {
        case Step::Click:
            w.pointerPosition = s.at;
            w.DispatchMessage(MSG_POINTER_MOVE);
            w.pressLeft = s.at;
            w.DispatchMessage(MSG_LEFT_DOWN);
            w.DispatchMessage(MSG_LEFT_UP);
            w.pressLeft = kNoPoint;
            break;
        case Step::Drag:
            w.pointerPosition = s.at;
            w.DispatchMessage(MSG_POINTER_MOVE);
            w.pressLeft = s.at;
            w.DispatchMessage(MSG_LEFT_DOWN);
            w.pointerPosition.x += s.dx;
            w.DispatchMessage(MSG_LEFT_DRAG);
            w.DispatchMessage(MSG_LEFT_UP);
            w.pressLeft = kNoPoint;
            break;
        case Step::Type:
            for (char c : s.text) {
                w.typedCharacter = uint32_t(static_cast<unsigned char>(c));
                w.DispatchMessage(MSG_CHARACTER);
            }
            w.DispatchMessage(MSG_RETURN);
            break;
    }
}

Point centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The codes the factory has a widget class for (the others get an error widget or none), and
// for the frame's own kinds the class their builder makes.
struct ShownCode {
    int32_t code;
    bool (*isItsClass)(Box*);
};
template <class T>
bool is(Box* b) {
    return dynamic_cast<T*>(b) != nullptr;
}
bool any(Box*) { return true; }
const ShownCode kShownCodes[] = {
    {TYPE_BOOL, any}, {TYPE_FLOAT, any}, {TYPE_FLOATDB, any}, {TYPE_FLOATINVDISP, any}, {TYPE_FLOATREV, any},
    {TYPE_TILT, any}, {TYPE_INT, any}, {TYPE_HEX, any}, {TYPE_DEC, any}, {TYPE_PRESETS, any}, {TYPE_ENUM, any},
    {TYPE_ENUMACTION, any}, {TYPE_ENUMACTION2, any}, {TYPE_STRING, any}, {TYPE_PEQ, any}, {TYPE_DISPLAYONE, any},
    {TYPE_DISPLAYTWO, any}, {TYPE_DISPLAYDBS, any}, {TYPE_WAVE, any}, {TYPE_DCWAVE, any}, {TYPE_MPX, any},
    {TYPE_PHASEROTATOR, any}, {TYPE_AZIMUTH, any}, {TYPE_MBBANDS, any}, {TYPE_BS412, any}, {TYPE_RDS, any},
    {TYPE_ASIOBUFFERINFO, any}, {TYPE_BUTTON, any}, {TYPE_RESAMPLE, is<ResampleRate>}, {TYPE_WARNING, is<Warning>},
    {TYPE_WARNINGMINI, is<WarningBar>}, {TYPE_QUESTION, is<Question>}, {TYPE_BANDPASSMINI, any}, {TYPE_RF, any},
    {TYPE_DISPLAYTEXT, any}, {TYPE_SPECTRUM, any}, {TYPE_GONIO, any},
};

TEST(GalleryWindow, ScreenEqualsTheMemoryPageAndInputSetsTheParameters) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "plain build only";
#endif
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    auto& tree = gallery_tree();
    KZ_Window window;
    window.metrics = new GuiMetrics(true);  // the window owns and deletes them
    window.theme = new Theme();
    auto owned = std::make_unique<testsupport::GalleryRoot>(window.metrics, window.theme, tree.set, kGallerySize);
    testsupport::GalleryRoot* shown = owned.get();
    window.TakeRoot(std::move(owned));
    window.SetTitle("Orlavex gallery");
    window.RestorePlacement();
    ASSERT_TRUE(xtest::wait_until([&] { return window.Started() && window.XWindowId() != 0; }));
    const std::string id = std::to_string(window.XWindowId());
    xtest::run("xdotool mousemove 1599 1199");  // off the window: nothing hovered

    // The server's picture, once the window is painted at its size (the page's minimum grows
    // the window): two captures in a row that agree, with the page laid out at that size.
    std::vector<uint32_t> screen, previous;
    Point size;
    ASSERT_TRUE(xtest::wait_until([&] {
        {
            std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
            if (!window.paintedOnce) return false;
            size = Point{shown->outerRect.right, shown->outerRect.bottom};
            if (size.x < kGallerySize.x || size.y < kGallerySize.y) return false;
        }
        previous.swap(screen);
        if (!capture_x_window(window.XWindowId(), size.x, size.y, screen)) return false;
        return previous == screen;
    }, 10000)) << window.clientSize.x << " x " << window.clientSize.y << " root " << shown->outerRect.right << " x "
               << shown->outerRect.bottom << " min " << shown->minSize.x << " x " << shown->minSize.y << "\n"
               << xtest::run("xwininfo -id " + id);
    EXPECT_GE(size.x, kGallerySize.x);
    EXPECT_GE(size.y, kGallerySize.y);

    // Every code with a widget class is on the page: shown, with room, inside the capture (the
    // popups in their hosts).
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        for (const ShownCode& c : kShownCodes) {
            SCOPED_TRACE(type_code_name(c.code));
            Box* w = shown->WidgetOf(c.code);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(c.isItsClass(w));
            EXPECT_FALSE(w->effectivelyHidden);
            const Rect r = w->outerRect;
            EXPECT_TRUE(r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0 && r.right <= size.x &&
                        r.bottom <= size.y)
                << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        }
        EXPECT_EQ(shown->WidgetOf(TYPE_WARNING)->parent, shown->warnings->column);
        EXPECT_EQ(shown->WidgetOf(TYPE_QUESTION)->parent, shown->questions->column);
    }

    // The input steps, at the places of the page's widgets.
    std::vector<Step> steps;
    std::vector<Param*> targets;
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        if (auto* field = dynamic_cast<TextField<PString>*>(shown->WidgetOf(TYPE_STRING))) {
            steps.push_back({Step::Click, centre(field->valueEntry.outerRect)});
            steps.push_back({Step::Type, {}, 0, "gallery"});
            targets.push_back(shown->ParamOf(TYPE_STRING));
        }
        if (auto* drop = dynamic_cast<DropDownBox<SimpleOption>*>(shown->WidgetOf(TYPE_ENUM))) {
            steps.push_back({Step::Click, centre(drop->outerRect)});
            targets.push_back(shown->ParamOf(TYPE_ENUM));
        }
        if (auto* slider = dynamic_cast<Slider*>(shown->WidgetOf(TYPE_FLOAT))) {
            const Rect r = slider->bar.outerRect;
            steps.push_back({Step::Drag, Point{r.left + (r.right - r.left) / 4, (r.top + r.bottom) / 2}, 40});
            targets.push_back(shown->ParamOf(TYPE_FLOAT));
        }
    }

    // The same page in memory, at the window's size, with the window's styles.
    std::vector<std::string> before;
    for (Param* p : targets) before.push_back(p->GetSettingValueText(0));
    std::vector<uint32_t> memory;
    std::vector<Step> optionSteps;
    std::vector<std::string> expected;
    {
        std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
        testsupport::GalleryRoot page(window.metrics, window.theme, tree.set, kGallerySize);
        WidgetWindow headless;
        DrawBufferBase buffer;
        headless.drawBuffer = &buffer;
        headless.metrics = window.metrics;
        headless.theme = window.theme;
        headless.SetRoot(&page);
        headless.windowSize = size;
        headless.resizePending = true;
        paint_window(headless, buffer);
        for (int64_t y = 0; y < size.y; ++y)
            for (int64_t x = 0; x < size.x; ++x) memory.push_back(buffer.Row(y)[x] & 0xFFFFFFu);
        // The input on the memory page gives the expected values; the parameters go back after.
        for (const Step& s : steps) {
            // The X server delivers each step after a paint; so does the memory page.
            replay(headless, s);
            paint_window(headless, buffer);
            if (auto* drop = dynamic_cast<DropDownBox<SimpleOption>*>(page.WidgetOf(TYPE_ENUM));
                drop && s.kind == Step::Click && point_in_rect(drop->outerRect, s.at)) {
                // The list is open: the second row of the list is the pick.
                Box* list = drop->listContainer ? drop->listContainer->content : nullptr;
                auto* options = dynamic_cast<OrderedMultiBox*>(list);
                if (options && options->children.size() >= 2) {
                    const Step pick{Step::Click, centre(options->children[1]->outerRect)};
                    optionSteps.push_back(pick);
                    replay(headless, pick);
                    paint_window(headless, buffer);
                }
            }
        }
        for (Param* p : targets) expected.push_back(p->GetSettingValueText(0));
        for (size_t i = 0; i < targets.size(); ++i) targets[i]->SetFromSettingText(0, before[i].c_str());
        headless.SetRoot(nullptr);
    }
    // Every input kind ran and moved its parameter.
    ASSERT_EQ(targets.size(), 3u) << (targets.empty() ? -1 : targets[0]->typeCode) << " "
                                  << (targets.size() > 1 ? targets[1]->typeCode : -1);
    ASSERT_EQ(optionSteps.size(), 1u);
    for (size_t i = 0; i < targets.size(); ++i) EXPECT_NE(expected[i], before[i]) << targets[i]->id;
    ASSERT_EQ(memory.size(), screen.size());
    size_t differing = 0, first = memory.size();
    for (size_t i = 0; i < memory.size(); ++i)
        if (memory[i] != screen[i]) {
            if (first == memory.size()) first = i;
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "first at (" << (first % size_t(size.x)) << ", " << (first / size_t(size.x)) << ")";

    // The same input through the X server.
    size_t option = 0;
    for (const Step& s : steps) {
        xtest::run(xdotool_of(id, s));
        // The typed text is taken before the next step (the server delivers in order; the
        // window handles its queue on its own thread).
        if (s.kind == Step::Type) {
            EXPECT_TRUE(xtest::wait_until([&] { return targets[0]->GetSettingValueText(0) == expected[0]; }, 3000));
        }
        const bool opens = s.kind == Step::Click && option < optionSteps.size() && targets.size() > 1 &&
                           [&] {
                               std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
                               auto* d = dynamic_cast<DropDownBox<SimpleOption>*>(shown->WidgetOf(TYPE_ENUM));
                               return d && point_in_rect(d->outerRect, s.at);
                           }();
        if (opens) {
            // The list opens; then its row is picked.
            EXPECT_TRUE(xtest::wait_until([&] {
                // Without the program's frame ticker the window paints on exposure: ask for one.
                window.SendExpose(window.RootBox());
                std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
                auto* d = dynamic_cast<DropDownBox<SimpleOption>*>(shown->WidgetOf(TYPE_ENUM));
                if (!d || !d->open || !d->listContainer) return false;
                auto* rows = dynamic_cast<OrderedMultiBox*>(d->listContainer->content);
                // Laid out where the memory page has it.
                return rows && rows->children.size() >= 2 &&
                       point_in_rect(rows->children[1]->outerRect, optionSteps[option].at) && !window.painting;
            })) << [&] {
                std::lock_guard<std::recursive_mutex> hold(KZ_Window::MessageLoopMutex());
                auto* d = dynamic_cast<DropDownBox<SimpleOption>*>(shown->WidgetOf(TYPE_ENUM));
                auto* rows = d && d->listContainer ? dynamic_cast<OrderedMultiBox*>(d->listContainer->content) : nullptr;
                std::string out = "open " + std::to_string(d && d->open) + " pick " + std::to_string(optionSteps[option].at.x) +
                                  "," + std::to_string(optionSteps[option].at.y);
                if (rows && rows->children.size() >= 2) {
                    const Rect r = rows->children[1]->outerRect;
                    out += " row " + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
                           "," + std::to_string(r.bottom);
                }
                return out;
            }();
            xtest::run(xdotool_of(id, optionSteps[option++]));
        }
    }
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_TRUE(xtest::wait_until([&] { return targets[i]->GetSettingValueText(0) == expected[i]; }, 3000))
            << targets[i]->id << ": " << targets[i]->GetSettingValueText(0) << " instead of " << expected[i]
            << " (before " << before[i] << ")";
    window.Close();
}

}  // namespace
