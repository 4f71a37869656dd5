#pragma once
// A small root for the page tests: it owns a Navigation (the page area) and, above it, the
// popup page selector, counts the menu-panel requests and can claim the on-screen keypad is
// under the pointer. Pages are bound to page parameters of a plain model and get one visible
// box as content unless asked not to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/text_box.h"
#include "gui/controls/tree_box.h"
#include "gui/pages/navigation/navigation.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/navigation/page_selector.h"
#include "params/numbers_test_support.h"
#include "params/p_structural.h"

namespace pagetest {

class NavRoot : public controltest::TestInterface {
public:
    void SetMenuVisible(bool visible) override {
        if (visible) ++menuShows;
    }
    bool IsKeypadUnderPointer() override { return keypadUnderPointer; }
    TextBox* GetTooltip() override { return tooltip; }
    int menuShows = 0;
    TextBox* tooltip = nullptr;
    bool keypadUnderPointer = false;
};

// A box that shows: a fixed size and a colour.
inline std::unique_ptr<Box> visible_box(ColourStyle* colour, Point size = Point{120, 40}) {
    auto b = std::make_unique<Box>();
    b->SetColourStyle(colour);
    b->SetFixedSize(size);
    return b;
}

struct PageRig : controltest::PointerRig {
    void SetUp() override {
        PointerRig::SetUp();
        sources.interface = &navRoot;
        CaretManager<TreeNode, NavigablePage*>::anchorPoint = kNoPoint;
        content.SetBackgroundColour(0xFF306090);
        navigation = std::make_unique<Navigation>(&sources);
        stack.AddChildAndSelect(navigation.get(), true);
        popups = std::make_unique<PopupPageSelector>(&sources);
        root.AddChild(&stack);
    }
    void TearDown() override {
        window.ReleasePointerGrab();
        window.SetCursorBox(nullptr);
        root.RemoveChild(&stack);
        if (popups && popups->parent) stack.RemoveChild(popups.get());
        popups.reset();
        if (navigation) stack.RemoveChild(navigation.get());
        navigation.reset();
        boxes.clear();
        PointerRig::TearDown();
    }
    // A page parameter with the caption.
    PSubLevel* PageParam(int32_t id, const char* caption) {
        return numtest::declare<PSubLevel>(model, numtest::pool(model), id, 1, caption, numtest::names_of("Pages"),
                                           numtest::labels(caption));
    }
    // A main page under the URL, with one visible box unless empty.
    MainPage* Page(const char* url, int32_t id, bool empty = false) {
        MainPage* p = navigation->CreateMainPage(PageParam(id, url), url);
        if (!empty) Fill(p);
        return p;
    }
    Box* Fill(::Page* p) {
        boxes.push_back(visible_box(&content));
        p->AddPanel(boxes.back().get());
        return boxes.back().get();
    }
    std::vector<NavigablePage*> History() const { return navigation->history; }
    NavigablePage* Current() const { return navigation->CurrentNavigablePage(); }
    void ShowPopupLayer() {
        stack.AddChild(popups.get());
    }
    static Point centre(const Box* b) {
        return Point{(b->outerRect.left + b->outerRect.right) / 2, (b->outerRect.top + b->outerRect.bottom) / 2};
    }
    bool PressAt(Point p) {
        window.pointerPosition = p;
        window.DispatchMessage(MSG_POINTER_MOVE);
        const bool handled = window.DispatchMessage(MSG_LEFT_DOWN);
        window.DispatchMessage(MSG_LEFT_UP);
        window.ReleasePointerGrab();
        return handled;
    }

    Model model;
    NavRoot navRoot;
    ColourStyle content;
    controltest::FloatingRoot stack;
    std::unique_ptr<Navigation> navigation;
    std::unique_ptr<PopupPageSelector> popups;
    std::vector<std::unique_ptr<Box>> boxes;
};

}  // namespace pagetest
