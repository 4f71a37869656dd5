// Message routing on small trees with a window that records what it is asked: who is asked in
// which order, which box is hovered while a handler runs, cursor and pointer grab, failing
// handlers, wheel gestures on a clock of the test's own, context actions, and boxes that go away
// while the window or a walk still names them.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/controls/text_entry_field.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "platform/thread_failure.h"

namespace {

class RecordingWindow : public WidgetWindow {
public:
    void DefineCursor(int32_t index) override { cursors.push_back(index); }
    void OpenContextMenu(Box* box) override { menus.push_back(box); }
    std::vector<int32_t> cursors;
    std::vector<Box*> menus;
};

// A box whose one handler logs its name (and the hovered box it sees) and answers as told.
class LogBox : public Box {
public:
    LogBox(std::string name_, std::vector<std::string>* log_) : name(std::move(name_)), log(log_) {}
    void Handle(std::initializer_list<int> messages) {
        for (int m : messages) SetMessageHandler(m, &handler);
    }
    bool OnMessage(WidgetWindow* w) {
        log->push_back(name);
        hoveredSeen.push_back(w ? w->hoveredBox : nullptr);
        // The action may delete this box: nothing of it is read afterwards.
        const bool result = answer;
        const bool fail = throws;
        if (auto act = action) act(w);
        if (fail) throw std::runtime_error("failing handler");
        return result;
    }
    bool OnOther(WidgetWindow*) {
        log->push_back(name + " again");
        return false;
    }
    bool YieldPointerGrab(Box*) override { return yields; }

    std::string name;
    std::vector<std::string>* log;
    ControlFunctionW<LogBox> handler{this, &LogBox::OnMessage};
    bool answer = false;
    bool throws = false;
    bool yields = true;
    std::function<void(WidgetWindow*)> action;
    std::vector<Box*> hoveredSeen;
};

class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        scrollGesture = ScrollGesture{};
        root.ApplySize(Point{200, 200}, false);
        window.SetRoot(&root);
    }
    void TearDown() override { scrollGesture = ScrollGesture{}; }

    // A box placed at r (window pixels) as the last child of parent.
    LogBox* Add(Box& parent, const char* name, Rect r) {
        boxes.push_back(std::make_unique<LogBox>(name, &log));
        LogBox* b = boxes.back().get();
        parent.AddChild(b);
        b->SetPosition(Point{r.left - parent.contentOrigin.x, r.top - parent.contentOrigin.y});
        b->ApplySize(Point{r.right - r.left, r.bottom - r.top}, false);
        return b;
    }
    bool Send(int message, Point at) {
        window.pointerPosition = at;
        log.clear();
        return window.DispatchMessage(message);
    }

    RecordingWindow window;
    InterfaceBase root;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LogBox>> boxes;
};

TEST_F(RoutingTest, BroadcastReachesEveryChildAndStopFirstEndsAtTheFirstTaker) {
    LogBox* lower = Add(root, "lower", Rect{10, 110, 10, 110});
    LogBox* upper = Add(root, "upper", Rect{50, 150, 50, 150});
    for (LogBox* b : {lower, upper}) b->Handle({MSG_LEFT_DOWN, MSG_KEY_LEFT});
    ASSERT_EQ(upper->outerRect, (Rect{50, 150, 50, 150}));
    upper->answer = true;
    // A press goes to both, the later (upper) child first, although it takes it.
    EXPECT_TRUE(Send(MSG_LEFT_DOWN, Point{60, 60}));
    EXPECT_EQ(log, (std::vector<std::string>{"upper", "lower"}));
    // A key ends at the first child that takes it.
    EXPECT_TRUE(Send(MSG_KEY_LEFT, Point{60, 60}));
    EXPECT_EQ(log, (std::vector<std::string>{"upper"}));
    upper->answer = false;
    EXPECT_FALSE(Send(MSG_KEY_LEFT, Point{60, 60}));
    EXPECT_EQ(log, (std::vector<std::string>{"upper", "lower"}));
    // A hidden child is never asked, although its bits are set.
    upper->Hide();
    Send(MSG_LEFT_DOWN, Point{60, 60});
    EXPECT_EQ(log, (std::vector<std::string>{"lower"}));
}

TEST_F(RoutingTest, ASubtreeThatTookTheMessageKeepsTheParentsOwnHandlerOut) {
    LogBox* panel = Add(root, "panel", Rect{0, 100, 0, 100});
    LogBox* button = Add(*panel, "button", Rect{10, 50, 10, 50});
    panel->Handle({MSG_LEFT_DOWN, MSG_RETURN});
    button->Handle({MSG_LEFT_DOWN, MSG_RETURN});
    button->answer = true;
    for (int m : {MSG_LEFT_DOWN, MSG_RETURN}) {
        EXPECT_TRUE(Send(m, Point{20, 20}));
        EXPECT_EQ(log, std::vector<std::string>{"button"}) << gui_message_name(m);
    }
    button->answer = false;
    EXPECT_FALSE(Send(MSG_LEFT_DOWN, Point{20, 20}));
    EXPECT_EQ(log, (std::vector<std::string>{"button", "panel"}));

    // A removed child leaves its bits on its old ancestors; the walk finds no handler there.
    LogBox* lone = Add(root, "lone", Rect{150, 190, 150, 190});
    lone->Handle({MSG_CTRL_D});
    root.RemoveChild(lone);
    EXPECT_TRUE(root.subtreeMessages & (uint64_t{1} << MSG_CTRL_D));
    EXPECT_FALSE(Send(MSG_CTRL_D, Point{160, 160}));
    EXPECT_TRUE(log.empty());
}

TEST_F(RoutingTest, TheHoverMovesUpAsABroadcastReturns) {
    LogBox* sibling = Add(root, "sibling", Rect{0, 200, 0, 200});  // under everything, lowest
    LogBox* panel = Add(root, "panel", Rect{0, 100, 0, 100});
    LogBox* button = Add(*panel, "button", Rect{10, 50, 10, 50});
    for (LogBox* b : {sibling, panel, button}) b->Handle({MSG_POINTER_MOVE});
    panel->answer = true;
    EXPECT_TRUE(Send(MSG_POINTER_MOVE, Point{20, 20}));
    EXPECT_EQ(log, (std::vector<std::string>{"button", "panel", "sibling"}));
    // The innermost box under the pointer took the hover; its parent had it by the time its own
    // handler ran; the lower sibling, asked after the panel's answer, could no longer take it.
    EXPECT_EQ(button->hoveredSeen, std::vector<Box*>{button});
    EXPECT_EQ(panel->hoveredSeen, std::vector<Box*>{panel});
    EXPECT_EQ(sibling->hoveredSeen, std::vector<Box*>{&root});
    // The window clears the hovered box after the message, and the hover look with it.
    EXPECT_EQ(window.hoveredBox, nullptr);
    EXPECT_EQ(button->stateBits & STATE_HOVER, 0u);
    EXPECT_EQ(WidgetWindow::hoveredBoxCount, 0);
}

TEST_F(RoutingTest, CursorFollowsTheHoveredBoxOnly) {
    LogBox* field = Add(root, "field", Rect{10, 60, 10, 30});
    LogBox* other = Add(root, "other", Rect{100, 150, 10, 30});
    field->Handle({MSG_POINTER_MOVE});
    field->SetCursorShape(CURSOR_TEXT);
    field->action = [field](WidgetWindow* w) { field->ApplyCursor(w); };
    other->Handle({MSG_POINTER_MOVE});
    other->hovered = true;
    other->action = [other](WidgetWindow* w) { EXPECT_FALSE(other->ApplyCursor(w)); };
    field->answer = true;

    Send(MSG_POINTER_MOVE, Point{20, 20});
    EXPECT_EQ(window.cursorBox, field);
    EXPECT_EQ(window.cursorIndex, CURSOR_TEXT);
    EXPECT_TRUE(field->hovered);
    // The other box was not hovered: false, its flag cleared, the cursor left alone.
    EXPECT_FALSE(other->hovered);
    EXPECT_EQ(window.cursors, std::vector<int32_t>{CURSOR_TEXT});
    Send(MSG_POINTER_MOVE, Point{25, 20});
    EXPECT_EQ(window.cursors, std::vector<int32_t>{CURSOR_TEXT});  // the same shape: not defined again
    EXPECT_TRUE(field->stateBits & STATE_HOVER);                    // the cursor box keeps the hover look

    // A pointer move that nobody takes gives the default cursor back.
    field->answer = false;
    field->action = nullptr;
    EXPECT_FALSE(Send(MSG_POINTER_MOVE, Point{190, 190}));
    EXPECT_EQ(window.cursorBox, nullptr);
    EXPECT_EQ(window.cursors, (std::vector<int32_t>{CURSOR_TEXT, CURSOR_POINTER}));
    EXPECT_EQ(field->stateBits & STATE_HOVER, 0u);
}

TEST_F(RoutingTest, TheGrabStaysWhileItsHolderWillNotYield) {
    LogBox* slider = Add(root, "slider", Rect{0, 100, 0, 50});
    LogBox* button = Add(root, "button", Rect{0, 100, 100, 150});
    for (LogBox* b : {slider, button}) b->Handle({MSG_LEFT_DOWN});
    bool got = false;
    slider->action = [&](WidgetWindow* w) { got = slider->AcquirePointerGrab(w); };
    slider->yields = false;
    Send(MSG_LEFT_DOWN, Point{10, 10});
    EXPECT_TRUE(got);
    EXPECT_EQ(window.grabBox, slider);  // kept after the message: the holder refused

    slider->action = nullptr;
    button->action = [&](WidgetWindow* w) { got = button->AcquirePointerGrab(w); };
    Send(MSG_LEFT_DOWN, Point{10, 120});
    EXPECT_FALSE(got);
    EXPECT_FALSE(window.GrabPointer(button));
    EXPECT_TRUE(window.GrabPointer(slider));
    EXPECT_TRUE(slider->HasPointerGrab(&window));

    // Not hovered, not the cursor box: no grab even when it is free.
    slider->yields = true;
    window.ReleasePointerGrab();
    EXPECT_FALSE(button->AcquirePointerGrab(&window));
    // Once the holder yields, the grab goes after the next message.
    window.GrabPointer(slider);
    button->action = nullptr;
    Send(MSG_LEFT_DOWN, Point{10, 120});
    EXPECT_EQ(window.grabBox, nullptr);
}

TEST_F(RoutingTest, AThrowingHandlerCountsAsNotHandled) {
    LogBox* lower = Add(root, "lower", Rect{0, 100, 0, 100});
    LogBox* upper = Add(root, "upper", Rect{0, 100, 0, 100});
    for (LogBox* b : {lower, upper}) b->Handle({MSG_LEFT_DOWN, MSG_DELETE});
    upper->throws = true;
    upper->answer = true;
    clear_last_error();
    EXPECT_FALSE(Send(MSG_DELETE, Point{5, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"upper", "lower"}));  // not handled: the walk goes on
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_STREQ(text, "Widget message handler");
    lower->answer = true;
    EXPECT_TRUE(Send(MSG_LEFT_DOWN, Point{5, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"upper", "lower"}));
}

class Base {
public:
    virtual ~Base() = default;
    virtual bool Act() { return false; }
};
class Derived : public Base {
public:
    bool Act() override { return true; }
};

TEST_F(RoutingTest, CallbacksReachOverridesAndReplaceEachOther) {
    Derived derived;
    ControlFunction<Base> act(&derived, &Base::Act);
    EXPECT_TRUE(act.Invoke(nullptr));

    // The window's fixed handler on the root: reached, and still not handled.
    ASSERT_NE(root.handlers, nullptr);
    EXPECT_FALSE(Send(MSG_CTRL_ALT_S, Point{5, 5}));
    EXPECT_EQ(window.boxesVisited, 1);
    // A second handler for the same message replaces the first, which is left alone.
    LogBox* box = Add(root, "box", Rect{0, 10, 0, 10});
    box->answer = true;
    ControlFunctionW<LogBox> second(box, &LogBox::OnOther);
    EXPECT_TRUE(box->SetMessageHandler(MSG_COPY, &box->handler));
    EXPECT_FALSE(box->SetMessageHandler(MSG_COPY, &second));
    EXPECT_FALSE(Send(MSG_COPY, Point{5, 5}));
    EXPECT_EQ(log, std::vector<std::string>{"box again"});
    EXPECT_TRUE(box->handler.Invoke(&window));  // the first still works on its own
}

// Hit tests: a layer that lets the pointer through answers only where a child of it lies, a box
// painting nothing of its own only where its children are, and neither takes the hover there.
TEST_F(RoutingTest, HitTestsLookThroughLayersAndBoxesWithoutSurface) {
    LogBox* page = Add(root, "page", Rect{0, 200, 0, 200});
    LogBox* layer = Add(root, "layer", Rect{0, 200, 0, 200});
    LogBox* floater = Add(*layer, "floater", Rect{150, 190, 150, 190});
    Add(*layer, "label", Rect{150, 190, 10, 40});  // takes no message
    layer->SetHitChildrenOnly(true);
    ColourStyle clear;
    clear.SetBackgroundAlpha(0.0f);
    clear.SetBorderAlpha(0.0f);
    LogBox* group = Add(*page, "group", Rect{10, 110, 10, 110});
    LogBox* knob = Add(*group, "knob", Rect{20, 40, 20, 40});
    group->SetColourStyle(&clear);
    for (LogBox* b : {page, layer, floater, group, knob}) b->Handle({MSG_LEFT_DOWN});
    ASSERT_EQ(group->VisibleRect(), (Rect{20, 40, 20, 40}));

    struct Case {
        Point at;
        bool layerUnder, floaterUnder, groupUnder, layerContent;
        Box* hoverAtPage;  // the hovered box that the page's handler sees
    } cases[] = {
        {{30, 30}, false, false, true, false, page},      // on the knob: the knob took it, the page has it now
        {{80, 80}, false, false, false, false, page},     // inside the group but beside the knob
        {{160, 160}, true, true, false, true, &root},     // on the floater: the layer passed it up
        {{160, 20}, true, false, false, true, page},      // on the label: the layer does not take it
        {{195, 195}, false, false, false, false, page},   // the layer's own corner lets it through
    };
    for (const Case& c : cases) {
        page->hoveredSeen.clear();
        window.pointerPosition = c.at;
        EXPECT_EQ(layer->IsUnderPointer(), c.layerUnder) << c.at.x;
        EXPECT_EQ(floater->IsUnderPointer(), c.floaterUnder) << c.at.x;
        EXPECT_EQ(group->IsUnderPointer(), c.groupUnder) << c.at.x;
        EXPECT_EQ(layer->IsPointerInContent(), c.layerContent) << c.at.x;
        Send(MSG_LEFT_DOWN, c.at);
        ASSERT_EQ(page->hoveredSeen.size(), 1u);
        EXPECT_EQ(page->hoveredSeen[0], c.hoverAtPage) << c.at.x;
    }
    // The layer never takes the hover for itself, even where it answers hit tests.
    window.pointerPosition = Point{160, 160};
    Send(MSG_LEFT_DOWN, Point{160, 160});
    EXPECT_EQ(floater->hoveredSeen.back(), floater);
    EXPECT_EQ(layer->hoveredSeen.back(), layer);  // handed up from the floater, not taken
    group->ClearColourStyle();
}

// ---- Wheel gestures, on a clock of the test's own ----

timespec fakeNow{100, 0};
timespec fake_clock() { return fakeNow; }
void advance(long ms) {
    fakeNow.tv_nsec += ms * 1000000L;
    while (fakeNow.tv_nsec >= 1000000000L) {
        fakeNow.tv_nsec -= 1000000000L;
        ++fakeNow.tv_sec;
    }
}

TEST_F(RoutingTest, AWheelGestureKeepsItsTargetUntilItEnds) {
    scrollGesture.clock = &fake_clock;
    LogBox* list = Add(root, "list", Rect{0, 200, 0, 200});
    list->Handle({MSG_SCROLL});
    list->answer = true;
    // The consumer takes the gesture on the axis it scrolls.
    list->action = [list](WidgetWindow*) { scrollGesture.target[1] = list; };
    auto wheel = [&](Point at) {
        window.pointerPosition = at;
        return window.DispatchScroll(0.0f, 1.0f);
    };

    EXPECT_TRUE(wheel(Point{50, 50}));
    EXPECT_EQ(scrollGesture.start, (Point{50, 50}));
    EXPECT_EQ(scrollGesture.delta[1], 1.0f);
    EXPECT_EQ(scrollGesture.source, 0);
    // Other events within half a second leave it; a pause of more than 0.5 s on the axis ends it.
    advance(400);
    scroll_interrupt(2);
    EXPECT_EQ(scrollGesture.target[1], list);
    wheel(Point{55, 50});  // a new notch: the time restarts, the start stays
    EXPECT_EQ(scrollGesture.start, (Point{50, 50}));
    advance(500);
    scroll_interrupt(2);
    EXPECT_EQ(scrollGesture.target[1], list);
    advance(1);
    scroll_interrupt(2);
    EXPECT_EQ(scrollGesture.target[1], nullptr);

    // A pointer move of 20 pixels keeps the gesture, one of more ends it.
    wheel(Point{50, 50});
    window.pointerPosition = Point{62, 66};  // 12² + 16² = 400
    scroll_interrupt(1);
    EXPECT_EQ(scrollGesture.target[1], list);
    window.pointerPosition = Point{62, 67};
    scroll_interrupt(1);
    EXPECT_EQ(scrollGesture.target[1], nullptr);
    EXPECT_EQ(scrollGesture.start, kNoPoint);
    scroll_interrupt(1);  // no gesture: nothing to end
    EXPECT_EQ(scrollGesture.start, kNoPoint);

    // A key, a button, focus or window event ends it at once.
    wheel(Point{50, 50});
    scroll_interrupt(0);
    EXPECT_EQ(scrollGesture.target[1], nullptr);
    EXPECT_EQ(scrollGesture.delta[1], 0.0f);
    EXPECT_EQ(scrollGesture.start, kNoPoint);

    // An unknown kind says so and changes nothing.
    wheel(Point{50, 50});
    testing::internal::CaptureStderr();
    scroll_interrupt(7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown ScrollInterrupt\n");
    EXPECT_EQ(scrollGesture.target[1], list);
}

// ---- Context actions ----

TEST_F(RoutingTest, ContextActionsOpenTheMenuOnARightPress) {
    LogBox* slider = Add(root, "slider", Rect{0, 100, 0, 40});
    LogBox* holder = Add(root, "holder", Rect{0, 100, 100, 140});
    ControlFunction<LogBox> reset;
    const ContextLabel value = [] { return std::string("0.0 dB"); };
    bool pasteAvailable = false;
    const ContextAvailability canPaste = [&] { return pasteAvailable; };
    slider->AddContextAction(nullptr, CA_TYPE_VALUE, &reset);
    slider->AddContextAction(nullptr, CA_RESET_FACTORY, &reset, nullptr, &value, 12);
    slider->AddContextAction(nullptr, CA_PASTE, &reset, &canPaste, nullptr, 0);
    EXPECT_EQ(slider->GetContextAction(CA_RESET_FACTORY), &reset);
    EXPECT_EQ(slider->GetContextAction(CA_COPY), nullptr);
    EXPECT_EQ(slider->GetContextActionLabel(CA_TYPE_VALUE), "");  // no label callback
    EXPECT_EQ(slider->GetContextActionLabel(CA_RESET_FACTORY), "0.0 dB");
    EXPECT_TRUE(slider->IsContextActionAvailable(CA_TYPE_VALUE));  // no availability callback
    EXPECT_FALSE(slider->IsContextActionAvailable(CA_PASTE));
    pasteAvailable = true;
    EXPECT_TRUE(slider->IsContextActionAvailable(CA_PASTE));
    // A later registration of a kind replaces the earlier one.
    slider->AddContextAction(nullptr, CA_RESET_FACTORY, &reset);
    EXPECT_EQ(slider->GetContextActionLabel(CA_RESET_FACTORY), "");

    EXPECT_TRUE(Send(MSG_RIGHT_DOWN, Point{10, 10}));
    EXPECT_EQ(window.menus, std::vector<Box*>{slider});
    // While another box holds the grab the menu stays shut and the press goes on.
    holder->yields = false;
    window.pointerPosition = Point{10, 110};
    window.SetHoveredBox(holder);
    ASSERT_TRUE(holder->AcquirePointerGrab(&window));
    EXPECT_FALSE(Send(MSG_RIGHT_DOWN, Point{10, 10}));
    EXPECT_EQ(window.menus.size(), 1u);
}

// ---- Boxes that go away ----

TEST_F(RoutingTest, ADeletedBoxLeavesNoReference) {
    LogBox* panel = Add(root, "panel", Rect{0, 100, 0, 100});
    GuiMetrics metrics{true};
    Theme theme;
    VisualSources sources;
    sources.metrics = &metrics;
    sources.theme = &theme;
    auto field = std::make_unique<TextEntryField>(&sources, false, false);
    panel->AddChild(field.get());
    field->ApplySize(Point{50, 20}, false);
    Box inner;
    field->AddChild(&inner);
    window.pointerPosition = Point{5, 5};
    window.SetHoveredBox(field.get());
    window.SetCursorBox(field.get());
    window.SetCursor(CURSOR_TEXT);
    ASSERT_TRUE(field->AcquirePointerGrab(&window));
    WidgetWindow::editingField = field.get();
    scrollGesture.target[0] = field.get();
    scrollGesture.target[1] = field.get();

    field.reset();
    EXPECT_EQ(window.hoveredBox, nullptr);
    EXPECT_EQ(WidgetWindow::hoveredBoxCount, 0);
    EXPECT_EQ(window.cursorBox, nullptr);
    EXPECT_EQ(window.cursorIndex, CURSOR_POINTER);
    EXPECT_EQ(window.grabBox, nullptr);
    EXPECT_EQ(WidgetWindow::editingField, nullptr);
    EXPECT_EQ(scrollGesture.target[0], nullptr);
    EXPECT_EQ(scrollGesture.target[1], nullptr);
    EXPECT_TRUE(panel->children.empty());
    EXPECT_EQ(inner.parent, nullptr);
    // The window goes on routing.
    panel->Handle({MSG_LEFT_DOWN});
    EXPECT_FALSE(Send(MSG_LEFT_DOWN, Point{5, 5}));
    EXPECT_EQ(log, std::vector<std::string>{"panel"});
}

TEST_F(RoutingTest, HandlersThatRemoveChildrenDuringTheWalk) {
    LogBox* a = Add(root, "a", Rect{0, 100, 0, 100});
    LogBox* b = Add(root, "b", Rect{0, 100, 0, 100});
    LogBox* c = Add(root, "c", Rect{0, 100, 0, 100});
    LogBox* d = Add(root, "d", Rect{0, 100, 0, 100});
    for (LogBox* x : {a, b, c, d}) x->Handle({MSG_LEFT_DOWN});
    // d takes b out (not asked yet); c deletes itself while it is being asked.
    d->action = [&](WidgetWindow*) { root.RemoveChild(b); };
    c->action = [&](WidgetWindow*) {
        for (auto& owned : boxes)
            if (owned.get() == c) owned.reset();
    };
    Send(MSG_LEFT_DOWN, Point{5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(root.children, (std::vector<Box*>{a, d}));

    // A handler that adds a child: the walk goes on below it and the new child waits for the
    // next message.
    LogBox* late = nullptr;
    d->action = [&](WidgetWindow*) {
        if (!late) {
            late = Add(root, "late", Rect{0, 100, 0, 100});
            late->Handle({MSG_LEFT_DOWN});
        }
    };
    Send(MSG_LEFT_DOWN, Point{5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"d", "a"}));
    Send(MSG_LEFT_DOWN, Point{5, 5});
    EXPECT_EQ(log, (std::vector<std::string>{"late", "d", "a"}));
}

TEST_F(RoutingTest, APointerMoveVisitsOnlyTheBoxesThatCarryIt) {
    // 2,000 boxes: 40 groups of 49 leaves (and the groups themselves), most handling presses and
    // keys; one leaf handles pointer moves.
    std::vector<std::unique_ptr<Box>> all;
    std::vector<ControlFunctionW<Box>> unused(1, ControlFunctionW<Box>(&root, &Box::OpenContextMenu));
    LogBox* mover = nullptr;
    for (int g = 0; g < 40; ++g) {
        all.push_back(std::make_unique<Box>());
        Box* group = all.back().get();
        root.AddChild(group);
        for (int i = 0; i < 49; ++i) {
            if (g == 17 && i == 30) {
                mover = Add(*group, "mover", Rect{0, 10, 0, 10});
                mover->Handle({MSG_POINTER_MOVE});
                continue;
            }
            all.push_back(std::make_unique<Box>());
            Box* leaf = all.back().get();
            group->AddChild(leaf);
            leaf->SetMessageHandler(MSG_LEFT_DOWN, &unused[0]);
            leaf->SetMessageHandler(MSG_KEY_UP, &unused[0]);
        }
    }
    ASSERT_EQ(all.size() + 1, 2000u);
    Send(MSG_POINTER_MOVE, Point{500, 500});
    EXPECT_EQ(log, std::vector<std::string>{"mover"});
    EXPECT_EQ(window.boxesVisited, 3);  // the root, the mover's group, the mover
    Send(MSG_CTRL_D, Point{500, 500});
    EXPECT_EQ(window.boxesVisited, 0);  // nobody carries it: not even the root is entered
    all.clear();
}

}  // namespace
