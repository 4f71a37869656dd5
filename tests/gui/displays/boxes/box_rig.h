#pragma once
// A small window for the display-box tests: the styles, a root column that counts as shown, a
// floating layer over it (as the interface's), an interface that records the pages asked for, a
// context menu, and one whole parameter tree declared against an idle engine (built once for
// all the tests of a program: real display parameters of every kind it declares).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/context_menu.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/paint_step.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/declared_tree.h"

namespace boxtest {

class PagesInterface : public InterfaceBase {
public:
    OverlayBox* GetFloatingLayer() override { return layer; }
    bool NavigateToUrl(const char* url) override {
        urls.push_back(url);
        return true;
    }
    OverlayBox* layer = nullptr;
    std::vector<std::string> urls;
};

// A window that records the boxes it opens the context menu for.
class MenuWindow : public WidgetWindow {
public:
    void OpenContextMenu(Box* box) override { menuOpenedFor.push_back(box); }
    std::vector<Box*> menuOpenedFor;
};

// The window's root: the page column under the floating layer, shown without a parent.
class Root : public OverlayBox {
public:
    Root() { UpdateEffectivelyHidden(); }
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
};

class Column : public OrderedMultiBox {
public:
    Column() : OrderedMultiBox(1) {}
};

// The declared tree, made once and freed when the test program's tests are over: its engine's
// threads end before the program's static objects go.
inline testsupport::DeclaredTree& declared_tree() {
    struct Holder : ::testing::Environment {
        std::unique_ptr<testsupport::DeclaredTree> tree;
        void TearDown() override { tree.reset(); }
    };
    static Holder* holder = [] {
        detect_cpu();
        init_fft_specs();
        auto* h = new Holder;
        h->tree = std::make_unique<testsupport::DeclaredTree>();
        ::testing::AddGlobalTestEnvironment(h);  // owned by the test program from here
        return h;
    }();
    return *holder->tree;
}

// The first declared parameter of a type code, or null.
inline Param* first_of_type(int32_t code) {
    auto& t = declared_tree();
    for (int32_t id = 0; id <= kLastParamId; ++id)
        if (Param* p = t.set.GetParam(id); p && p->typeCode == code) return p;
    return nullptr;
}

// Makes a parameter shown in the window's view (active, a member of view 0, shown).
inline void show_in_window(Param* p) {
    p->active.store(true);
    p->member[0].store(true);
    p->overrideShown.store(true);
}

struct BoxRig : ::testing::Test {
    void SetUp() override {
        sources.metrics = &metrics;
        sources.theme = &theme;
        sources.interface = &iface;
        menu = std::make_unique<ContextMenu>(&sources);
        sources.contextMenu = menu.get();
        iface.layer = &layer;
        layer.SetHitChildrenOnly(true);
        root.AddChildAndSelect(&column, true);
        root.AddChild(&layer);
        window.drawBuffer = &buffer;
        window.metrics = &metrics;
        window.theme = &theme;
        window.SetRoot(&root);
        background.SetBackgroundColour(0xFF000000);
        root.SetColourStyle(&background);
    }
    void TearDown() override {
        for (Box* b : placed) column.RemoveChild(b);
        layer.RemoveAllChildren();
        root.RemoveAllChildren();
    }
    // Puts a box into the column and lays the window out at the size.
    void Place(Box* box, Point size = Point{600, 400}) {
        column.AddChild(box);
        placed.push_back(box);
        Open(size);
    }
    void Open(Point size) {
        window.windowSize = size;
        window.resizePending = true;
        paint_window(window, buffer);
    }
    void Paint() { paint_window(window, buffer); }
    bool Send(int message, Point at) {
        window.pointerPosition = at;
        return window.DispatchMessage(message);
    }

    GuiMetrics metrics{true};
    Theme theme;
    PagesInterface iface;
    VisualSources sources;
    std::unique_ptr<ContextMenu> menu;
    ColourStyle background;
    Root root;
    Column column;
    OverlayBox layer;
    std::vector<Box*> placed;
    MenuWindow window;
    DrawBufferBase buffer;
};

}  // namespace boxtest
