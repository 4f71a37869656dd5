/*
 * Build lays out an interface and makes it the window's root, Open then sizes the window and
 * paints, and PressAt feeds it pointer messages. Close undoes the link between window and
 * interface, and runs both before each new Build and at teardown. Model, theme, metrics and window
 * stay the same across builds, so a parameter declared once serves several interfaces in one test.
 */
#pragma once
// A main window's interface on a real model, built by the layout reader with frame options and
// shown in the control tests' fake window (clipboard, cursor and paint): the rig of the frame
// tests.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "gui/controls/control_rig.h"
#include "gui/pages/frame_options.h"
#include "gui/pages/interface.h"
#include "gui/pages/layout_reader.h"
#include "params/numbers_test_support.h"
#include "params/p_bool.h"
#include "params/p_popup.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/window_requests.h"

namespace frametest {

using controltest::ClipboardWindow;

// Options not named here keep what FrameOptions starts with; frame_options(1, 0, 1) sets menu mode
// 1, keypad 0 and floating layer 1.
inline FrameOptions frame_options(int32_t menuMode, int32_t keypad, int32_t floatingLayer) {
    FrameOptions o;
    o.values[FrameOptions::kMenuMode] = menuMode;
    o.values[FrameOptions::kKeypad] = keypad;
    o.values[FrameOptions::kFloatingLayer] = floatingLayer;
    return o;
}

// The window's side of the model's requests: the menu's visibility goes to the interface.
class MenuRequests : public HeadlessWindowRequests {
public:
    void SetMenuVisible(bool visible) override {
        ++calls;
        // Requests are counted even while no interface is set.
        if (ui) ui->SetMenuVisible(visible);
    }
    Interface* ui = nullptr;
    int calls = 0;
};

struct FrameRig : ::testing::Test {
    void TearDown() override { Close(); }

    PBool* DeclareBool(int32_t id, bool value, const char* label) {
        return numtest::declare<PBool>(model, numtest::pool(model), id, value, PBool::kCheckBox, numtest::key_of("Fr"),
                                       numtest::names_of("Frame"), numtest::names_of("Frame"), numtest::labels(label),
                                       true);
    }
    PWarning* DeclareWarning(int32_t id, const char* title, const char* message) {
        return numtest::declare<PWarning>(model, numtest::pool(model), id, nullptr, title, message, 0, 0, false);
    }

    // A document without pages.
    static nlohmann::json no_pages() { return nlohmann::json::parse(R"({"pages": []})"); }

    // The pointer returned is good only until the next Build or Close, since the rig keeps
    // ownership.
    Interface* Build(const FrameOptions& options, const nlohmann::json& document = no_pages()) {
        Close();
        ui = std::make_unique<Interface>(&metrics, &theme, &model);
        LayoutReader reader(&model, ui.get());
        reader.Build(&model, ui.get(), document, options);
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(ui.get());
        return ui.get();
    }
    // Call Build first: it gives the window its root and draw buffer.
    void Open(Point size = Point{1280, 800}) {
        window.windowSize = size;
        window.resizePending = true;
        Paint();
    }
    void Paint() { paint_window(window, buffer); }
    // The window's pointers are cleared before the interface is destroyed, so none is left on a
    // freed box.
    void Close() {
        window.ReleasePointerGrab();
        window.SetCursorBox(nullptr);
        window.SetRoot(nullptr);
        // This one is static, so it would otherwise carry over into the next test.
        WidgetWindow::editingField = nullptr;
        ui.reset();
    }
    // Halves are cut to whole pixels: edges 10 and 15 give 12.
    static Point centre(const Box& b) {
        return Point{(b.outerRect.left + b.outerRect.right) / 2, (b.outerRect.top + b.outerRect.bottom) / 2};
    }
    // The position is set first because the messages carry none. The result is that of the press
    // alone; the release is sent either way.
    bool PressAt(Point p) {
        window.pointerPosition = p;
        window.DispatchMessage(MSG_POINTER_MOVE);
        const bool handled = window.DispatchMessage(MSG_LEFT_DOWN);
        window.DispatchMessage(MSG_LEFT_UP);
        return handled;
    }

    GuiMetrics metrics{true};
    Theme theme;
    Model model;
    ClipboardWindow window;
    DrawBufferBase buffer;
    std::unique_ptr<Interface> ui;
};

}  // namespace frametest
