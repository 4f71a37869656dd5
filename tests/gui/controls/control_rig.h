#pragma once
// A small window for the control tests: a fake clipboard behind the toolkit's clipboard hooks
// (code points in, code points out, an owner or none), the styles, the window-wide context menu
// and keypad, and a column root that counts as shown; helpers to place the pointer over a
// character and to send messages with modifiers held.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/context_menu.h"
#include "gui/controls/keypad.h"
#include "gui/controls/text_entry_field.h"
#include "gui/controls/text_floater.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace controltest {

class ClipboardWindow : public WidgetWindow {
public:
    bool RequestPaste() override {
        ++pasteRequests;
        return clipboardOwned;
    }
    int ReadPastedText(CodePoints& text, int64_t limit, int64_t position) override {
        int inserted = 0;
        for (uint32_t c : clipboard) {
            if (position >= limit) break;
            text.insert(text.begin() + position, c);
            ++position;
            ++inserted;
        }
        return inserted;
    }
    void CopyToClipboard(const CodePoints& text) override {
        clipboard = text;
        clipboardOwned = true;
    }
    void DefineCursor(int32_t index) override { cursors.push_back(index); }
    void ShowPointer(bool shown) override { pointerShown.push_back(shown); }

    CodePoints clipboard;
    bool clipboardOwned = false;
    int pasteRequests = 0;
    std::vector<int32_t> cursors;
    std::vector<bool> pointerShown;  // every hide (false) and show (true) of the pointer
};

// The interface the text boxes ask for the floater.
class TestInterface : public InterfaceBase {
public:
    TextFloater* GetTextFloater() override { return floater; }
    LastLoadedLabel* GetLastLoadedLabel() override { return lastLoaded; }
    TextFloater* floater = nullptr;
    LastLoadedLabel* lastLoaded = nullptr;
};

// The root of the test window: a column that counts as shown without a parent.
class Column : public OrderedMultiBox {
public:
    Column() : OrderedMultiBox(1) { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

// A root that stacks the page column and the floating boxes (menu, labels) over the whole
// window, as the interface's overlay layer does; it counts as shown without a parent.
class FloatingRoot : public OverlayBox {
public:
    FloatingRoot() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

inline CodePoints cps(const char* utf8) { return make_codepoints(utf8); }

inline std::string utf8_of(const CodePoints& text) {
    std::string s;
    for (uint32_t c : text) s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

struct ControlRig : ::testing::Test {
    void SetUp() override {
        WidgetWindow::editingField = nullptr;
        sources.metrics = &metrics;
        sources.theme = &theme;
        sources.interface = &iface;
        menu = std::make_unique<ContextMenu>(&sources);
        sources.contextMenu = menu.get();
        keypad = std::make_unique<Keypad>(&sources);
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(&root);
        background.SetBackgroundColour(0xFF000000);
        root.SetColourStyle(&background);
    }
    void TearDown() override { WidgetWindow::editingField = nullptr; }

    void Open(Point size = Point{400, 300}) {
        window.windowSize = size;
        window.resizePending = true;
        Paint();
    }
    void Paint() { paint_window(window, buffer); }

    // The pointer over the left or right half of character i of the field (or past its end).
    void PointAt(TextEntryField& f, int32_t i, bool rightHalf = false) {
        const Point o = f.GetTextOrigin();
        const auto& rec = f.content->records;
        const int64_t y = o.y + (i < static_cast<int32_t>(rec.size()) ? rec[static_cast<size_t>(i)].y : rec.empty() ? 0 : rec.back().y) +
                          f.content->font->textHeight / 2;
        int64_t start = 0, end = 0;
        if (i < static_cast<int32_t>(rec.size())) {
            start = (i > 0 && rec[static_cast<size_t>(i - 1)].y == rec[static_cast<size_t>(i)].y) ? rec[static_cast<size_t>(i - 1)].x : 0;
            end = rec[static_cast<size_t>(i)].x;
        } else {
            start = end = rec.empty() ? 0 : rec.back().x + 20;
        }
        window.pointerPosition = Point{o.x + (rightHalf ? (start + 3 * end) / 4 : (3 * start + end) / 4), y};
    }
    // Off every box of the window.
    void PointOutside() { window.pointerPosition = Point{-50, -50}; }
    bool Press() {
        const bool handled = window.DispatchMessage(MSG_LEFT_DOWN);
        window.DispatchMessage(MSG_LEFT_UP);
        return handled;
    }
    bool Send(int message, bool shift = false, bool control = false, uint32_t c = 0) {
        window.modifierState[2] = shift;
        window.modifierState[4] = control;
        window.typedCharacter = c;
        const bool handled = window.DispatchMessage(message);
        window.modifierState[2] = window.modifierState[4] = 0;
        return handled;
    }
    void Type(const char* ascii) {
        for (const char* c = ascii; *c; ++c) Send(MSG_CHARACTER, false, false, static_cast<uint32_t>(*c));
    }

    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
    ClipboardWindow window;
    DrawBufferBase buffer;
    ColourStyle background;
    TestInterface iface;
    Column root;
    std::unique_ptr<ContextMenu> menu;
    std::unique_ptr<Keypad> keypad;
};

// A rig for widgets that take the pointer grab or set the cursor box (lists, drop-downs, trees):
// both are let go before the widgets go; Ready() hands the styles to members built before SetUp.
struct PointerRig : ControlRig {
    void TearDown() override {
        window.ReleasePointerGrab();
        window.SetCursorBox(nullptr);
        ControlRig::TearDown();
    }
    VisualSources* Ready() {
        sources.metrics = &metrics;
        sources.theme = &theme;
        sources.interface = &iface;
        return &sources;
    }
};

}  // namespace controltest
