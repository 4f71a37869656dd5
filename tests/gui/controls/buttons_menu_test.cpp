// Buttons through the window's messages (press, release off the button, disabled, callback and
// action), the context menu's entries, separators and actions, and the text floater's owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/button.h"
#include "gui/controls/control_rig.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/message_handlers.h"
#include "params/param_button.h"

using namespace controltest;

namespace {

struct CountingCallback : ControlFunctionBase {
    bool Invoke(WidgetWindow*) override {
        log->push_back("callback");
        return answer;
    }
    std::vector<std::string>* log;
    bool answer = false;
};

// A push-button action that logs instead of reaching a model.
struct LoggingAction : ParamButton {
    explicit LoggingAction(std::vector<std::string>* log_) : ParamButton(nullptr, nullptr, "Run"), log(log_) {}
    void Press(int) override { log->push_back("action"); }
    std::vector<std::string>* log;
};

struct ButtonRig : ControlRig {
    std::unique_ptr<FlatButton> MakeButton(ControlFunctionBase* cb) {
        auto b = std::make_unique<FlatButton>(&sources, cps("Start"), cb, 1);
        root.AddChild(b.get());
        Open();
        return b;
    }
    void PointAtBox(Box& b) {
        window.pointerPosition = Point{(b.outerRect.left + b.outerRect.right) / 2, (b.outerRect.top + b.outerRect.bottom) / 2};
    }
    std::vector<std::string> log;
};

TEST_F(ButtonRig, ClickOnReleaseOverTheButtonOnly) {
    CountingCallback cb;
    cb.log = &log;
    cb.answer = true;
    auto b = MakeButton(&cb);
    PointAtBox(*b);
    EXPECT_TRUE(window.DispatchMessage(MSG_LEFT_DOWN));
    EXPECT_TRUE(b->pressed);
    EXPECT_TRUE(b->stateBits & STATE_PRESSED);
    EXPECT_TRUE(b->caption->stateBits & STATE_PRESSED);
    EXPECT_TRUE(log.empty());  // the click waits for the release
    PointOutside();
    EXPECT_FALSE(window.DispatchMessage(MSG_LEFT_UP));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(b->pressed);
    EXPECT_FALSE(b->stateBits & STATE_PRESSED);

    PointAtBox(*b);
    window.DispatchMessage(MSG_LEFT_DOWN);
    EXPECT_TRUE(window.DispatchMessage(MSG_LEFT_UP));
    EXPECT_EQ(log, std::vector<std::string>{"callback"});
}

TEST_F(ButtonRig, DisabledButtonsNeitherPressNorLightUp) {
    CountingCallback cb;
    cb.log = &log;
    auto b = MakeButton(&cb);
    b->SetEnabled(false);
    EXPECT_EQ(b->GetCursorShape(), CURSOR_X);
    EXPECT_TRUE(b->caption->stateBits & STATE_DISABLED);
    PointAtBox(*b);
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_EQ(window.cursorIndex, CURSOR_X);
    EXPECT_FALSE(window.DispatchMessage(MSG_LEFT_DOWN));
    EXPECT_FALSE(b->stateBits & STATE_PRESSED);
    window.DispatchMessage(MSG_LEFT_UP);
    EXPECT_TRUE(log.empty());
    b->UpdateHover(&window);
    EXPECT_FALSE(b->stateBits & STATE_HOVER);
    b->SetEnabled(true);
    EXPECT_EQ(b->GetCursorShape(), CURSOR_HAND);
}

TEST_F(ButtonRig, ClickResults) {
    // (callback, its answer, action) -> the click's result and what ran, in order.
    struct ClickCase {
        bool withCallback;
        bool answer;
        bool withAction;
        bool result;
        std::vector<std::string> ran;
    };
    const ClickCase cases[] = {
        {false, false, false, false, {}},
        {true, false, false, false, {"callback"}},
        {true, true, false, true, {"callback"}},
        {false, false, true, true, {"action"}},
        {true, false, true, true, {"callback", "action"}},
    };
    for (const ClickCase& c : cases) {
        log.clear();
        CountingCallback cb;
        cb.log = &log;
        cb.answer = c.answer;
        LoggingAction action(&log);
        Button b(&sources, c.withAction ? &action : nullptr, c.withCallback ? &cb : nullptr, 1, true, 0);
        const bool result = b.Click(&window);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log, c.ran);
    }
}

TEST_F(ButtonRig, IconOnlyButtonsKeepTheirIconSquare) {
    FlatButton iconOnly(&sources, make_icon_spec(14, 0xf0e2), static_cast<ParamButton*>(nullptr), nullptr, false, 1);
    FlatButton withText(&sources, make_icon_spec(14, 0xf0e2), static_cast<ParamButton*>(nullptr), nullptr, true, 1);
    ASSERT_NE(iconOnly.icon, nullptr);
    EXPECT_TRUE(iconOnly.icon->keepSquare);
    EXPECT_FALSE(withText.icon->keepSquare);
    EXPECT_EQ(iconOnly.caption, nullptr);
    ThickButton thick(&sources, make_icon_spec(14, 0xf0e2), cps("Go"), nullptr, true, 0);
    // The face holds icon then caption; the button only its face.
    ASSERT_EQ(thick.children.size(), 1u);
    EXPECT_EQ(thick.children[0], &thick.face);
    ASSERT_EQ(thick.face.children.size(), 2u);
    EXPECT_EQ(thick.face.children[0], thick.icon);
    EXPECT_EQ(thick.face.children[1], thick.caption);
}

// ---- context menu ----

struct MenuRig : ControlRig {
    // A widget that registers the given kinds, each with an action that logs its kind.
    struct Widget : Box {
        struct Action : ControlFunctionBase {
            bool Invoke(WidgetWindow*) override {
                log->push_back(kind);
                return true;
            }
            std::vector<int>* log = nullptr;
            int kind = 0;
        };
        Widget(VisualSources* s, std::vector<int> kinds, std::vector<int>* log, const ContextAvailability* unavailable,
               int unavailableKind) {
            for (int k = 0; k < kContextActionKinds; ++k) {
                actions[k].log = log;
                actions[k].kind = k;
            }
            for (int k : kinds)
                AddContextAction(s, k, &actions[k], k == unavailableKind ? unavailable : nullptr, nullptr, 0);
        }
        Action actions[kContextActionKinds];
    };

    // The texts of the shown entries, with "--" for each shown separator, in menu order.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (Box* c : menu->children) {
            if (c->hiddenByCode) continue;
            if (auto* item = dynamic_cast<ContextMenuItem*>(c)) out.push_back(utf8_of(item->text->codepoints));
            else out.push_back("--");
        }
        return out;
    }
    std::vector<int> log;
};

TEST_F(MenuRig, EntriesAndSeparatorsInOrder) {
    const ContextAvailability never = [] { return false; };
    struct MenuCase {
        const char* name;
        std::vector<int> kinds;
        int unavailableKind;
        std::vector<std::string> shown;
    };
    const std::vector<MenuCase> cases = {
        {"a slider's resets, type-a-value and help",
         {CA_RESET_FACTORY, CA_RESET_LAST_LOADED, CA_TYPE_VALUE, CA_WHAT_IS_THIS},
         -1,
         {"Reset to last loaded value", "Reset to factory default", "--", "Type a value", "--", "What is this?"}},
        {"a text field", {CA_PASTE, CA_COPY, CA_WHAT_IS_THIS}, -1, {"Paste from clipboard", "Copy to clipboard", "--", "What is this?"}},
        {"a failing check hides its entry and its separator", {CA_PASTE, CA_WHAT_IS_THIS}, CA_WHAT_IS_THIS, {"Paste from clipboard"}},
        {"help alone", {CA_WHAT_IS_THIS}, -1, {"What is this?"}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        Widget w(&sources, c.kinds, &log, &never, c.unavailableKind);
        menu->OpenFor(&w, Point{10, 10});
        EXPECT_TRUE(menu->IsOpen());
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(menu->OnEscape());
        EXPECT_FALSE(menu->IsOpen());
        EXPECT_TRUE(menu->hiddenByCode);
        EXPECT_FALSE(menu->OnEscape());
    }
}

TEST_F(MenuRig, AnEntryRunsItsWidgetsActionAndCloses) {
    Widget a(&sources, {CA_PASTE, CA_COPY}, &log, nullptr, -1);
    Widget b(&sources, {CA_PASTE}, &log, nullptr, -1);
    b.actions[CA_PASTE].kind = 100;
    menu->OpenFor(&a, Point{0, 0});
    for (ContextMenuItem* item : menu->items)
        if (item->kind == CA_COPY) {
            EXPECT_TRUE(item->Click(&window));
        }
    EXPECT_EQ(log, std::vector<int>{CA_COPY});
    EXPECT_FALSE(menu->IsOpen());
    // Opened for the other widget, the entry runs that widget's action.
    menu->OpenFor(&b, Point{0, 0});
    for (ContextMenuItem* item : menu->items)
        if (item->kind == CA_PASTE) item->Click(&window);
    EXPECT_EQ(log, (std::vector<int>{CA_COPY, 100}));
}

TEST_F(MenuRig, ABoxThatWentAwayIsNotRegistered) {
    auto w = std::make_unique<Widget>(&sources, std::vector<int>{CA_PASTE}, &log, nullptr, -1);
    Box* const address = w.get();
    ASSERT_TRUE(menu->IsRegistered(CA_PASTE, address));
    menu->OpenFor(w.get(), Point{0, 0});
    w.reset();
    EXPECT_FALSE(menu->IsRegistered(CA_PASTE, address));
    EXPECT_FALSE(menu->IsOpen());  // open for the box that went: closed
    // A new box (it may well take the freed address) has registered nothing.
    auto plain = std::make_unique<Box>();
    EXPECT_FALSE(menu->IsRegistered(CA_PASTE, plain.get()));
    menu->OpenFor(plain.get(), Point{0, 0});
    EXPECT_TRUE(Shown().empty());
    // The menu going first leaves the registered boxes no link to it.
    Widget survivor(&sources, {CA_COPY}, &log, nullptr, -1);
    menu.reset();
    sources.contextMenu = nullptr;
    EXPECT_EQ(survivor.contextActions->menu, nullptr);
}

// ---- text floater ----

TEST_F(ControlRig, TheFloaterForgetsAnOwnerThatWentAway) {
    TextFloater floater(&sources);
    iface.floater = &floater;
    EXPECT_TRUE(floater.hiddenByCode);
    EXPECT_TRUE(floater.hitChildrenOnly);  // takes no presses
    EXPECT_FALSE(floater.ApplyCursor(&window));
    auto label = std::make_unique<TextBox>(&sources, 2, cps("a label much too long to be shown whole here"), TEXT_ELIDE,
                                           false, 0, -1);
    root.AddChild(label.get());
    Open(Point{60, 40});
    window.pointerPosition = Point{label->childrenRect.left + 2, label->childrenRect.top + 2};
    label->UpdateFloater();
    EXPECT_EQ(floater.owner, label.get());
    EXPECT_FALSE(floater.hiddenByCode);
    EXPECT_EQ(floater.codepoints, label->codepoints);  // the whole text
    // A held button hides it.
    window.pressLeft = window.pointerPosition;
    label->UpdateFloater();
    EXPECT_TRUE(floater.hiddenByCode);
    window.pressLeft = kNoPoint;
    label->UpdateFloater();
    EXPECT_FALSE(floater.hiddenByCode);
    label.reset();
    EXPECT_EQ(floater.owner, nullptr);
    EXPECT_TRUE(floater.hiddenByCode);
    iface.floater = nullptr;
}

}  // namespace
