// Sliders bound to real parameters, driven through the test window: every press, drag, key and
// wheel notch moves the value by the step an operator expects (the expected positions below
// are worked out by hand from the stepping rules: the grid of each step kind, and which way an
// off-grid value snaps), a disabled slider changes nothing, the last-loaded marker and its
// shared label, the reset entries, and typing a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/slider.h"
#include "gui/png_golden.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/pixels.h"
#include "params/numbers_test_support.h"
#include "params/param_ids.h"

using namespace controltest;
using namespace numtest;

namespace {

struct SliderRig : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        Slider::editingSlider = nullptr;
        WidgetWindow::pointerHidden = false;
        scrollGesture = ScrollGesture{};
        build_last_loaded_label(lastLoaded, &sources);
        iface.lastLoaded = &lastLoaded;
        top.SetColourStyle(&background);
        top.AddChildAndSelect(&root, true);
        top.AddChild(lastLoaded.label.get());
        window.SetRoot(&top);
    }
    void TearDown() override {
        ControlRig::TearDown();
        WidgetWindow::pointerHidden = false;
        scrollGesture = ScrollGesture{};
    }

    template <class P>
    std::unique_ptr<Slider> Make(P* param, bool withCaption = true) {
        auto s = std::make_unique<Slider>(&sources, param, withCaption, nullptr);
        root.AddChild(s.get());
        Open(Point{400, 300});
        return s;
    }

    // The model's refresh of a changed value, then a paint.
    void Refresh(Slider& s) {
        s.UpdateValue();
        Paint();
    }

    // The pointer over the bar at fraction t of its width, and the bar made the cursor box.
    void PointAtBar(Slider& s, double t) {
        const Rect r = s.bar.clipRect;
        window.pointerPosition = Point{r.left + static_cast<int64_t>(std::lround(t * static_cast<double>(r.right - r.left))),
                                       (r.top + r.bottom) / 2};
        window.DispatchMessage(MSG_POINTER_MOVE);
    }
    void PointAtBox(Box& b) {
        window.pointerPosition = Point{b.position.x + b.size.x / 2, b.position.y + b.size.y / 2};
        window.DispatchMessage(MSG_POINTER_MOVE);
    }
    bool Down(bool shift = false, bool control = false) { return Send(MSG_LEFT_DOWN, shift, control); }
    bool Up() { return window.DispatchMessage(MSG_LEFT_UP); }
    // A drag motion of dx pixels along the bar.
    bool DragBy(int64_t dx) {
        window.pointerPosition.x += dx;
        return window.DispatchMessage(MSG_LEFT_DRAG);
    }
    // One wheel notch: button 5 (turned down) gives dy = +1, button 4 (up) -1.
    bool Wheel(float dy) { return window.DispatchScroll(0.0f, dy); }
    bool Click(Box& b) {
        PointAtBox(b);
        return Press();
    }

    Model model;
    LastLoadedLabel lastLoaded;
    FloatingRoot top;
};

// One parameter of each kind and size, with its position count and three step units.
struct Kind {
    const char* name;
    int count;
    int normal, drag, large;
};

struct Built {
    Param* param = nullptr;
    ParamSlider* slider = nullptr;
    std::unique_ptr<Slider> widget;
};

struct StepRig : SliderRig {
    Built Make(int index) {
        Built b;
        switch (index) {
            case 0: {  // 20 positions: 1, 1, 10
                PInt* p = make_int(model, 200, 0, 20, 10);
                b.param = p;
                b.slider = p;
                b.widget = SliderRig::Make(p);
                break;
            }
            case 1: {  // 10 x 60 dB = 600 positions: 5, 5, 10
                auto* p = declare<PFloatDb>(model, pool(model), 201, 1, key_of(), 0.001f, 1.0f, 0.01f, 0.1f, 1.0f, 1.0f,
                                            1.0f, names_of("Section"), names_of("Gain"), labels("Gain|%.1f dB"));
                b.param = p;
                b.slider = p;
                b.widget = SliderRig::Make(p);
                break;
            }
            case 2: {  // 1000 positions: 10, 10, 100
                PFloat* p = make_float(model, 202, {.decimals = 1, .minimum = 0, .maximum = 100, .value = 50});
                b.param = p;
                b.slider = p;
                b.widget = SliderRig::Make(p);
                break;
            }
            default: {  // 100000 positions: 50, 500, 500
                PFloat* p = make_float(model, 203, {.decimals = 1, .minimum = 0, .maximum = 10000, .value = 5000});
                b.param = p;
                b.slider = p;
                b.widget = SliderRig::Make(p);
                break;
            }
        }
        return b;
    }
    static int Pos(ParamSlider* s) {
        return static_cast<int>(std::lround(s->GetSliderPos(kValueCurrent) * s->GetNumberSliderPos()));
    }
    void SetPos(Built& b, int position) {
        b.slider->SetSliderPos(static_cast<float>(position) / b.slider->GetNumberSliderPos());
        ASSERT_EQ(Pos(b.slider), position);
        Refresh(*b.widget);
    }
};

const Kind kKinds[] = {
    {"PInt 0..20", 20, 1, 1, 10},
    {"PFloatDb -60..0 dB", 600, 5, 5, 10},
    {"PFloat 0..100", 1000, 10, 10, 100},
    {"PFloat 0..10000", 100000, 50, 500, 500},
};

TEST_F(StepRig, KindsHaveTheirPositionsAndSteps) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kKinds[k].name);
        Built b = Make(k);
        b.slider->UpdateSteps();
        EXPECT_EQ(b.slider->GetNumberSliderPos(), static_cast<float>(kKinds[k].count));
        EXPECT_EQ(b.slider->steps_normal.load(), kKinds[k].normal);
        EXPECT_EQ(b.slider->steps_normal_drag.load(), kKinds[k].drag);
        EXPECT_EQ(b.slider->steps_fast.load(), kKinds[k].large);
    }
}

// Keys and wheel notches over the bar: from a start position to the expected one, per kind.
TEST_F(StepRig, KeysAndWheelStepByTheExpectedUnits) {
    enum Input { RIGHT, LEFT, CTRL_RIGHT, CTRL_LEFT, UP, DOWN, WHEEL_DOWN, WHEEL_UP, TWO_NOTCHES };
    struct StepCase {
        const char* name;
        Input input;
        int start[4];
        int expected[4];
    };
    const StepCase cases[] = {
        {"Right: the normal step", RIGHT, {10, 400, 500, 50000}, {11, 405, 510, 50050}},
        {"Left: the normal step", LEFT, {10, 400, 500, 50000}, {9, 395, 490, 49950}},
        // Off the grid, a step down lands on the grid point just below the start when that is
        // less than a step away; a step up on the grid point below start + step.
        {"Left from off the grid", LEFT, {10, 403, 505, 50020}, {9, 400, 500, 50000}},
        {"Right from off the grid", RIGHT, {10, 403, 505, 50020}, {11, 405, 510, 50050}},
        {"Control+Right: one position", CTRL_RIGHT, {10, 403, 505, 50020}, {11, 404, 506, 50021}},
        {"Control+Left: one position", CTRL_LEFT, {10, 400, 500, 50000}, {9, 399, 499, 49999}},
        {"Up: the large step", UP, {10, 400, 500, 50000}, {20, 410, 600, 50500}},
        {"Down: the large step", DOWN, {10, 400, 500, 50000}, {0, 390, 400, 49500}},
        {"Up at the top stays", UP, {20, 600, 1000, 100000}, {20, 600, 1000, 100000}},
        {"a notch down raises by the normal step", WHEEL_DOWN, {10, 400, 500, 50000}, {11, 405, 510, 50050}},
        {"a notch up lowers by the normal step", WHEEL_UP, {10, 400, 500, 50000}, {9, 395, 490, 49950}},
        {"two notches before a refresh: two single steps", TWO_NOTCHES, {10, 400, 500, 50000}, {12, 410, 520, 50100}},
        {"a notch at the top changes nothing", WHEEL_DOWN, {20, 600, 1000, 100000}, {20, 600, 1000, 100000}},
        {"a notch at the bottom changes nothing", WHEEL_UP, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (int k = 0; k < 4; ++k) {
        Built b = Make(k);
        Slider& s = *b.widget;
        for (const StepCase& c : cases) {
            SCOPED_TRACE(std::string(kKinds[k].name) + ": " + c.name);
            SetPos(b, c.start[k]);
            PointAtBar(s, 0.05);
            bool handled = false;
            switch (c.input) {
                case RIGHT: handled = Send(MSG_KEY_RIGHT); break;
                case LEFT: handled = Send(MSG_KEY_LEFT); break;
                case CTRL_RIGHT: handled = Send(MSG_KEY_RIGHT, false, true); break;
                case CTRL_LEFT: handled = Send(MSG_KEY_LEFT, false, true); break;
                case UP: handled = Send(MSG_KEY_UP); break;
                case DOWN: handled = Send(MSG_KEY_DOWN); break;
                case WHEEL_DOWN: handled = Wheel(1.0f); break;
                case WHEEL_UP: handled = Wheel(-1.0f); break;
                case TWO_NOTCHES:
                    handled = Wheel(1.0f);
                    scrollGesture.target[1] = nullptr;
                    handled = Wheel(1.0f) && handled;
                    break;
            }
            scrollGesture.target[0] = scrollGesture.target[1] = nullptr;
            EXPECT_TRUE(handled);
            EXPECT_EQ(Pos(b.slider), c.expected[k]);
            EXPECT_EQ(s.bar.accumulator, 0.0f);  // nothing left for the next notch
            Refresh(s);
            EXPECT_EQ(s.bar.accumulator, 0.0f);
        }
        // Off the bar the keys and the wheel belong to others.
        SetPos(b, kKinds[k].count / 2);
        PointOutside();
        window.DispatchMessage(MSG_POINTER_MOVE);
        EXPECT_FALSE(Send(MSG_KEY_RIGHT));
        EXPECT_FALSE(Wheel(1.0f));
        EXPECT_EQ(Pos(b.slider), kKinds[k].count / 2);
        root.RemoveChild(b.widget.get());
    }
}

TEST_F(StepRig, AWheelGestureHeldElsewhereMovesNothing) {
    Built b = Make(2);
    Box other;
    PointAtBar(*b.widget, 0.05);
    scrollGesture.target[1] = &other;
    EXPECT_FALSE(Wheel(1.0f));
    EXPECT_EQ(Pos(b.slider), 500);
    EXPECT_EQ(scrollGesture.target[1], &other);
    scrollGesture.target[1] = nullptr;
}

// Presses away from the handle jump to the pressed place, snapped to the drag unit (the large
// step with Shift); with Control they leave the value and start a fine drag.
TEST_F(StepRig, PressesJumpAndControlStartsAFineDrag) {
    // Fractions in the middle of a grid cell, so that the pixel grid cannot move them across one.
    const double at[4] = {0.75, 0.7458, 0.745, 0.7475};
    const int jump[4] = {15, 445, 740, 74500};
    const int shiftJump[4] = {10, 440, 700, 74500};
    const int afterFineBar[4] = {11, 305, 510, 50500};  // the whole bar: the drag unit in positions
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kKinds[k].name);
        Built b = Make(k);
        Slider& s = *b.widget;
        const int mid = kKinds[k].count / 2;
        const int64_t track = s.bar.GetTrackLength();
        ASSERT_GT(track, 100);

        SetPos(b, mid);
        PointAtBar(s, at[k]);
        EXPECT_TRUE(Down());
        EXPECT_EQ(Pos(b.slider), jump[k]);
        Up();
        Refresh(s);

        SetPos(b, mid);
        PointAtBar(s, at[k]);
        EXPECT_TRUE(Down(true));
        EXPECT_EQ(Pos(b.slider), shiftJump[k]);
        Up();
        Refresh(s);

        SetPos(b, mid);
        PointAtBar(s, at[k]);
        window.pointerShown.clear();
        EXPECT_TRUE(Down(false, true));
        EXPECT_EQ(Pos(b.slider), mid);
        EXPECT_TRUE(WidgetWindow::pointerHidden);
        EXPECT_EQ(window.pointerShown, std::vector<bool>{false});
        EXPECT_TRUE(s.bar.stateBits & STATE_PRESSED);
        EXPECT_TRUE(DragBy(track));
        EXPECT_EQ(Pos(b.slider), afterFineBar[k]);
        Refresh(s);
        // Less than half a position of motion moves nothing.
        const int64_t small = static_cast<int64_t>(0.4 * static_cast<double>(track) / kKinds[k].drag);
        if (small > 0) {
            DragBy(small);
            EXPECT_EQ(Pos(b.slider), afterFineBar[k]);
        }
        EXPECT_TRUE(Up());
        EXPECT_FALSE(WidgetWindow::pointerHidden);
        EXPECT_EQ(window.pointerShown.back(), true);
        EXPECT_FALSE(s.bar.stateBits & STATE_PRESSED);
        EXPECT_FALSE(s.bar.DragInProgress());
        root.RemoveChild(b.widget.get());
    }
}

// A normal drag pushed past the end of the bar: the value stops at the end and moves again only
// once the pointer has come back to where the handle stopped.
TEST_F(StepRig, ADragPastTheEndWaitsForThePointerToComeBack) {
    Built b = Make(0);
    Slider& s = *b.widget;
    SetPos(b, 10);
    PointAtBar(s, 0.5);  // on the handle
    ASSERT_TRUE(point_in_rect(s.bar.handleRect, window.pointerPosition));
    EXPECT_TRUE(Down());
    EXPECT_EQ(Pos(b.slider), 10);
    const int64_t track = s.bar.GetTrackLength();
    DragBy(track);  // far past the end
    EXPECT_EQ(Pos(b.slider), 20);
    Refresh(s);
    DragBy(-track / 4);  // still beyond the end
    Refresh(s);
    EXPECT_EQ(Pos(b.slider), 20);
    DragBy(-track / 4 - track / 10);  // back onto the bar: a tenth of it below the end
    Refresh(s);
    EXPECT_EQ(Pos(b.slider), 18);
    Up();
}

TEST_F(StepRig, ADisabledSliderChangesNothingAndShowsNoHover) {
    Built b = Make(2);
    Slider& s = *b.widget;
    b.slider->SetSliderPos(0.7f);
    Refresh(s);  // away from the last-loaded value: the marker and both resets would act
    const int start = Pos(b.slider);
    s.SetEnabled(false);
    Paint();
    PointAtBar(s, 0.2);
    EXPECT_FALSE(s.bar.stateBits & STATE_HOVER);
    EXPECT_TRUE(s.bar.stateBits & STATE_DISABLED);
    EXPECT_TRUE(s.stateBits & STATE_DISABLED);
    EXPECT_FALSE(Down());
    DragBy(40);
    Up();
    EXPECT_FALSE(Send(MSG_KEY_RIGHT));
    EXPECT_FALSE(Send(MSG_KEY_UP));
    EXPECT_FALSE(Wheel(1.0f));
    Click(s.plusButton);
    Click(s.minusButton);
    s.valueOverlay.GetContextAction(CA_RESET_FACTORY)->Invoke(&window);
    s.valueOverlay.GetContextAction(CA_RESET_LAST_LOADED)->Invoke(&window);
    s.valueOverlay.GetContextAction(CA_TYPE_VALUE)->Invoke(&window);
    EXPECT_EQ(s.selected, &s.normalRow);
    ASSERT_NE(s.marker, nullptr);
    PointAtBox(*s.marker);
    EXPECT_FALSE(Down());
    Up();
    EXPECT_EQ(Pos(b.slider), start);

    // Enabled again, the same buttons step by one position.
    s.SetEnabled(true);
    Paint();
    Click(s.plusButton);
    EXPECT_EQ(Pos(b.slider), start + 1);
    Click(s.minusButton);
    Click(s.minusButton);
    EXPECT_EQ(Pos(b.slider), start - 1);
}

TEST_F(StepRig, WithTheControlSettingOffTheButtonsHideAndKeysStillStep) {
    Built b = Make(0);
    Slider& s = *b.widget;
    EXPECT_FALSE(s.minusButton.hiddenByCode);
    model.SetControlSetting(false);
    s.UpdateActiveState();
    Paint();
    EXPECT_TRUE(s.minusButton.hiddenByCode);
    EXPECT_TRUE(s.plusButton.hiddenByCode);
    PointAtBar(s, 0.1);
    EXPECT_TRUE(Send(MSG_KEY_RIGHT));
    EXPECT_EQ(Pos(b.slider), 11);
    model.SetControlSetting(true);
    s.UpdateActiveState();
    EXPECT_FALSE(s.plusButton.hiddenByCode);
}

// The builder picks the slider by the type code, and each slider moves its own class's value.
TEST_F(SliderRig, EveryNumericKindGetsASliderThatMovesIt) {
    struct KindCase {
        const char* name;
        Param* param;
        bool slider;
    };
    auto* f = make_float(model, 600, {.decimals = 1, .minimum = 0, .maximum = 10, .value = 5});
    auto* db = declare<PFloatDb>(model, pool(model), 601, 1, key_of(), 0.001f, 1.0f, 0.01f, 0.1f, 1.0f, 1.0f, 1.0f,
                                 names_of("S"), names_of("Gain"), labels("Gain|%.1f dB"));
    auto* inv = declare<PFloatInvDisp>(model, pool(model), 602, 1, key_of(), 0.0001f, 0.1f, 0.0001f, 0.001f, 1.0f,
                                       1.0f, 1000.0f, names_of("S"), names_of("Time"), labels("Time|%.1f ms (%.0f Hz)"));
    auto* rev = declare<PFloatRev>(model, pool(model), 603, 0, key_of(), 1.0f, 1000.0f, 1.0f, 10.0f, 5.0f, 1.0f,
                                   names_of("S"), names_of("Reciprocal"), labels("R|%.0f"));
    auto* tilt = declare<PTilt>(model, pool(model), 604, 6, key_of(), 5.0f, 50.0f, 5.0f, names_of("S"),
                                names_of("Tilt"), labels("Tilt|%s"), nullptr);
    auto* integer = make_int(model, 605, 0, 100, 50);
    auto* hex = make_hex(model, 606, 4, 0x10);
    auto* dec = make_dec(model, 607, 4, 10);
    auto* flag = declare<PBool>(model, pool(model), 608, false, 0, key_of(), names_of("S"), names_of("On"),
                                labels("On|%s"), false);
    const KindCase cases[] = {{"float", f, true},     {"decibel", db, true}, {"inverse display", inv, true},
                              {"reciprocal", rev, true}, {"tilt", tilt, true}, {"integer", integer, true},
                              {"hexadecimal", hex, true}, {"decimal", dec, true}, {"switch", flag, false}};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Slider> s = build_slider(&sources, c.param, true, nullptr, keypad.get());
        ASSERT_EQ(s != nullptr, c.slider);
        if (!s) continue;
        EXPECT_EQ(s->GetParam(), c.param);
        EXPECT_EQ(s->valueEntry.keypad, keypad.get());
        root.AddChild(s.get());
        Open();
        const float before = s->sliderParam->GetSliderPos(kValueCurrent);
        PointAtBar(*s, 0.02);
        EXPECT_TRUE(Send(MSG_KEY_UP));
        EXPECT_NE(s->sliderParam->GetSliderPos(kValueCurrent), before);
        root.RemoveChild(s.get());
    }
}

// ---- Resets, marker and label ----

struct MarkerRig : SliderRig {
    PFloatDb* MakeDb(int32_t id) { return MakeDb(model, id); }
    static PFloatDb* MakeDb(Model& m, int32_t id) {
        auto* p = declare<PFloatDb>(m, pool(m), id, 1, key_of(), 0.001f, 1.0f, 0.01f, 0.1f, 1.0f, 1.0f, 1.0f,
                                    names_of("Section"), names_of("Gain"), labels("Gain|%.1f dB"));
        p->SetFactoryDefault(0.5f);
        return p;
    }
    std::vector<std::string> MenuOf(Slider& s) {
        menu->OpenFor(&s.valueOverlay, Point{10, 10});
        std::vector<std::string> out;
        for (Box* c : menu->children) {
            if (c->hiddenByCode) continue;
            if (auto* item = dynamic_cast<ContextMenuItem*>(c)) {
                std::string t = utf8_of(item->text->codepoints);
                const std::string second = utf8_of(item->labelText->codepoints);
                if (!second.empty()) t += " = " + second;
                out.push_back(t);
            } else {
                out.push_back("--");
            }
        }
        menu->Close();
        return out;
    }
};

TEST_F(MarkerRig, ResetEntriesListTheValuesTheyRestore) {
    struct ResetCase {
        const char* name;
        int mode;
        std::vector<std::string> menu;
        bool marker;
    };
    const std::vector<ResetCase> cases = {
        {"both resets",
         3,
         {"Reset to last loaded value = -20.0 dB", "Reset to factory default = -6.0 dB", "--", "Type a value", "--",
          "What is this?"},
         true},
        {"last loaded only", 1, {"Reset to last loaded value = -20.0 dB", "--", "Type a value", "--", "What is this?"}, true},
        {"factory only", 2, {"Reset to factory default = -6.0 dB", "--", "Type a value", "--", "What is this?"}, false},
        {"no reset", 0, {"Type a value", "--", "What is this?"}, false},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model own;
        PFloatDb* p = MakeDb(own, PARAM_Bypass);  // an identifier with a help text
        p->SetResetMode(c.mode);
        auto s = Make(p);
        EXPECT_EQ(MenuOf(*s), c.menu);
        EXPECT_EQ(s->marker != nullptr, c.marker);
        ASSERT_NE(s->caption, nullptr);
        EXPECT_EQ(utf8_of(s->caption->codepoints), "Gain");
        EXPECT_EQ(utf8_of(s->valueText.codepoints), "-20.0 dB");
        root.RemoveChild(s.get());
    }
}

TEST_F(MarkerRig, TheResetsRestoreTheirValues) {
    PFloatDb* p = MakeDb(300);
    auto s = Make(p);
    PointAtBar(*s, 0.1);
    Send(MSG_KEY_UP);
    EXPECT_TRUE(s->valueOverlay.GetContextAction(CA_RESET_FACTORY)->Invoke(&window));
    EXPECT_FLOAT_EQ(p->value.load(), 0.5f);
    EXPECT_TRUE(s->valueOverlay.GetContextAction(CA_RESET_LAST_LOADED)->Invoke(&window));
    EXPECT_FLOAT_EQ(p->value.load(), 0.1f);
}

TEST_F(MarkerRig, TheMarkerShowsTheLastLoadedValueAndResetsToIt) {
    PFloatDb* p = MakeDb(301);
    auto s = Make(p);
    IconBox* m = s->marker;
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->hiddenByCode);  // at the last-loaded value
    PointAtBar(*s, 0.95);
    Send(MSG_KEY_RIGHT);  // one step away
    Refresh(*s);
    EXPECT_FALSE(m->hiddenByCode);
    EXPECT_EQ(m->contentAlpha, 127);
    const Point area = s->bar.allocatedSize;
    const Point icon = m->content->size;
    const double f = p->GetSliderPos(kValueReference);
    EXPECT_EQ(m->offset.x, round_half_away(f * static_cast<double>(area.x) - 0.5 * static_cast<double>(icon.x)));
    EXPECT_EQ(m->offset.y, area.y - icon.y);
    EXPECT_TRUE(lastLoaded.label->hiddenByCode);

    PointAtBox(*m);
    EXPECT_TRUE(s->markerHovered);
    EXPECT_EQ(m->contentAlpha, 255);
    TextBox* label = lastLoaded.label.get();
    EXPECT_EQ(lastLoaded.owner, s.get());
    EXPECT_FALSE(label->hiddenByCode);
    EXPECT_EQ(utf8_of(label->codepoints), "Last loaded value");
    EXPECT_EQ(label->offset.x, s->barOverlay.contentOrigin.x + m->offset.x + (icon.x - label->preferredSize.x) / 2);
    EXPECT_EQ(label->offset.y, s->barOverlay.contentOrigin.y + m->offset.y - label->preferredSize.y);

    // Back on the bar the marker dims and the label goes.
    PointAtBar(*s, 0.5);
    EXPECT_FALSE(s->markerHovered);
    EXPECT_EQ(m->contentAlpha, 127);
    EXPECT_TRUE(label->hiddenByCode);

    // A press on the marker restores the last-loaded value; the marker goes.
    PointAtBox(*m);
    EXPECT_TRUE(Down());
    Up();
    EXPECT_FLOAT_EQ(p->value.load(), 0.1f);
    Refresh(*s);
    EXPECT_TRUE(m->hiddenByCode);
    EXPECT_TRUE(label->hiddenByCode);
}

TEST_F(MarkerRig, OneLabelMovesBetweenSlidersAndLeavesAnInactiveOne) {
    PFloatDb* p1 = MakeDb(302);
    PFloatDb* p2 = MakeDb(303);
    auto s1 = Make(p1);
    auto s2 = Make(p2);
    for (Slider* s : {s1.get(), s2.get()}) {
        PointAtBar(*s, 0.95);
        Send(MSG_KEY_RIGHT);
        Refresh(*s);
        ASSERT_FALSE(s->marker->hiddenByCode);
    }
    PointAtBox(*s1->marker);
    EXPECT_EQ(lastLoaded.owner, s1.get());
    PointAtBox(*s2->marker);
    EXPECT_EQ(lastLoaded.owner, s2.get());
    EXPECT_FALSE(lastLoaded.label->hiddenByCode);
    EXPECT_EQ(lastLoaded.label->offset.y, s2->barOverlay.contentOrigin.y + s2->marker->offset.y -
                                              lastLoaded.label->preferredSize.y);
    EXPECT_FALSE(s1->markerHovered);

    // The parameter goes inactive: its marker and the label it shows go.
    p2->active.store(false);
    s2->UpdateActiveState();
    EXPECT_TRUE(s2->marker->hiddenByCode);
    EXPECT_TRUE(lastLoaded.label->hiddenByCode);
    EXPECT_TRUE(s2->bar.stateBits & STATE_INACTIVE);

    // A slider destroyed while it owns the label leaves no owner behind.
    p2->active.store(true);
    s1->UpdateActiveState();
    PointAtBox(*s1->marker);
    ASSERT_EQ(lastLoaded.owner, s1.get());
    s1.reset();
    EXPECT_EQ(lastLoaded.owner, nullptr);
    EXPECT_TRUE(lastLoaded.label->hiddenByCode);
}

TEST_F(MarkerRig, LabelCallbacksWithoutTheParameterAreEmpty) {
    PFloatDb* p = MakeDb(304);
    auto s = Make(p);
    EXPECT_EQ(s->factoryLabelText(), "-6.0 dB");
    EXPECT_EQ(s->lastLoadedLabelText(), "-20.0 dB");
    delete s->paramControl;  // the link no longer yields the parameter
    ASSERT_EQ(s->paramControl, nullptr);
    EXPECT_EQ(s->factoryLabelText(), "");
    EXPECT_EQ(s->lastLoadedLabelText(), "");
    s->UpdateValue();  // and the refreshes leave the slider alone
    s->UpdateActiveState();
    EXPECT_EQ(Slider::value_part_of("Caption without a value"), "");
    EXPECT_EQ(Slider::value_part_of("Gain|-3 dB|x"), "-3 dB|x");
    EXPECT_EQ(Slider::value_part_of(nullptr), "");
}

// ---- Typing a value ----

struct TypeRig : SliderRig {
    PFloat* MakeFloat(int32_t id) {
        return make_float(model, id, {.decimals = 1, .minimum = -10, .maximum = 10, .value = 0});
    }
    void StartTyping(Slider& s) { ASSERT_TRUE(s.valueOverlay.GetContextAction(CA_TYPE_VALUE)->Invoke(&window)); }
    // Two sliders of two float parameters.
    struct Pair {
        PFloat* p1;
        PFloat* p2;
        std::unique_ptr<Slider> s1, s2;
    };
    Pair MakePair(int32_t firstId) {
        Pair r{MakeFloat(firstId), MakeFloat(firstId + 1), nullptr, nullptr};
        r.s1 = Make(r.p1);
        r.s2 = Make(r.p2);
        return r;
    }
};

TEST_F(TypeRig, TypedValueIsSetAndTheNormalRowReturns) {
    PFloat* p = MakeFloat(310);
    auto s = Make(p);
    StartTyping(*s);
    EXPECT_EQ(Slider::editingSlider, s.get());
    EXPECT_EQ(s->selected, &s->editingRow);
    EXPECT_TRUE(s->normalRow.hiddenByCode);
    EXPECT_TRUE(s->valueEntry.editing);
    EXPECT_FALSE(s->checkButton.hiddenByCode);
    Send(MSG_SELECT_ALL);
    Type("-3.5");
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_FLOAT_EQ(p->value.load(), -3.5f);
    EXPECT_EQ(Slider::editingSlider, nullptr);
    EXPECT_EQ(s->selected, &s->normalRow);
    EXPECT_TRUE(s->editingRow.hiddenByCode);

    // The cancel button leaves the value.
    StartTyping(*s);
    Type("7");
    Paint();
    Click(s->cancelButton);
    EXPECT_FLOAT_EQ(p->value.load(), -3.5f);
    EXPECT_EQ(s->selected, &s->normalRow);
    // The check button commits.
    StartTyping(*s);
    Send(MSG_SELECT_ALL);
    Type("2");
    Paint();
    Click(s->checkButton);
    EXPECT_FLOAT_EQ(p->value.load(), 2.0f);
    EXPECT_EQ(s->selected, &s->normalRow);
}

TEST_F(TypeRig, ASecondEditEndsTheFirstAndTheKeypadStandsAlone) {
    auto [p1, p2, s1, s2] = MakePair(311);
    StartTyping(*s1);
    Type("5");
    StartTyping(*s2);
    EXPECT_EQ(Slider::editingSlider, s2.get());
    EXPECT_EQ(s1->selected, &s1->normalRow);
    EXPECT_FALSE(s1->valueEntry.editing);
    EXPECT_FLOAT_EQ(p1->value.load(), 0.0f);  // cancelled, not committed
    EXPECT_TRUE(s2->valueEntry.editing);
    Send(MSG_ESCAPE);
    EXPECT_EQ(s2->selected, &s2->normalRow);

    // With the keypad on screen the entry field stands alone.
    root.AddChild(keypad.get());
    s2->valueEntry.SetKeypad(keypad.get());
    Paint();
    ASSERT_TRUE(s2->valueEntry.IsKeypadShown());
    StartTyping(*s2);
    EXPECT_TRUE(s2->checkButton.hiddenByCode);
    EXPECT_TRUE(s2->cancelButton.hiddenByCode);
    EXPECT_FALSE(s2->valueEntry.hiddenByCode);
    Send(MSG_ESCAPE);
    root.RemoveChild(keypad.get());
}

TEST_F(TypeRig, ASliderDestroyedWhileEditingLeavesNoLink) {
    auto [p1, p2, s1, s2] = MakePair(313);
    StartTyping(*s1);
    ASSERT_EQ(Slider::editingSlider, s1.get());
    s1.reset();
    EXPECT_EQ(Slider::editingSlider, nullptr);
    EXPECT_EQ(WidgetWindow::editingField, nullptr);
    // Another slider starts typing without reaching the one that went (the address-checked run
    // would stop here).
    StartTyping(*s2);
    EXPECT_EQ(Slider::editingSlider, s2.get());
    p1->SetSliderPos(0.9f);  // the parameter no longer reaches a widget
    p1->UpdateControls();
    Send(MSG_ESCAPE);
}

// ---- The picture ----

// Nine sliders (an integer, a decibel and a plain float slider at 0, a half and 1, each away
// from its last-loaded value at a quarter, so that every one shows its marker), one of them
// hovered, one in a fine drag and one disabled, drawn into the memory buffer. The reference
// paints each bar's inside from the fraction alone: filled from the start to floor(f x track),
// in the state's content colour, and the track colour after it; the buttons lie right after the
// bar. Glyph rectangles (caption, value text, icons) are taken from the drawing.
TEST_F(SliderRig, SlidersDrawTheirFractionsAndLooks) {
    const float fractions[3] = {0.0f, 0.5f, 1.0f};
    std::vector<std::unique_ptr<Slider>> sliders;
    std::vector<float> shown;
    for (int kind = 0; kind < 3; ++kind)
        for (float f : fractions) {
            const int32_t id = 500 + static_cast<int32_t>(sliders.size());
            ParamSlider* sp = nullptr;
            if (kind == 0) {
                PInt* p = make_int(model, id, 0, 20, 5);
                sliders.push_back(std::make_unique<Slider>(&sources, p, true, nullptr));
                sp = p;
            } else if (kind == 1) {
                auto* p = declare<PFloatDb>(model, pool(model), id, 1, key_of(), 0.001f, 1.0f, 0.01f, 0.0056234132f, 1.0f,
                                            1.0f, 1.0f, names_of("Section"), names_of("Gain"), labels("Gain|%.1f dB"));
                sliders.push_back(std::make_unique<Slider>(&sources, p, true, nullptr));
                sp = p;
            } else {
                PFloat* p = make_float(model, id, {.decimals = 1, .minimum = 0, .maximum = 100, .value = 25});
                sliders.push_back(std::make_unique<Slider>(&sources, p, true, nullptr));
                sp = p;
            }
            sp->SetSliderPos(f);
            shown.push_back(f);
            root.AddChild(sliders.back().get());
        }
    Open(Point{360, 300});
    for (auto& s : sliders) Refresh(*s);
    Slider& fine = *sliders[4];
    Slider& hover = *sliders[1];
    Slider& disabled = *sliders[7];
    disabled.SetEnabled(false);
    PointAtBar(fine, 0.8);
    ASSERT_TRUE(Down(false, true));  // a fine drag stays in progress while the picture is taken
    PointAtBar(hover, 0.9);
    Paint();
    ASSERT_TRUE(fine.bar.stateBits & STATE_PRESSED);
    ASSERT_TRUE(hover.bar.stateBits & STATE_HOVER);
    ASSERT_TRUE(disabled.bar.stateBits & STATE_DISABLED);

    const int W = static_cast<int>(buffer.width), H = static_cast<int>(buffer.height);
    std::vector<uint32_t> actual(buffer.pixels.begin(), buffer.pixels.begin() + W * H);
    std::vector<uint32_t> expected = actual;  // outside the bars and buttons: as drawn
    auto fill = [&](const Rect& r, auto colourAt) {
        for (int64_t y = std::max<int64_t>(r.top, 0); y < std::min<int64_t>(r.bottom, H); ++y)
            for (int64_t x = std::max<int64_t>(r.left, 0); x < std::min<int64_t>(r.right, W); ++x)
                expected[static_cast<size_t>(y * W + x)] = colourAt(x);
    };
    auto keep = [&](const Box& b) {  // a glyph rectangle: as drawn
        const Rect r = b.clipRect;
        for (int64_t y = std::max<int64_t>(r.top, 0); y < std::min<int64_t>(r.bottom, H); ++y)
            for (int64_t x = std::max<int64_t>(r.left, 0); x < std::min<int64_t>(r.right, W); ++x)
                expected[static_cast<size_t>(y * W + x)] = actual[static_cast<size_t>(y * W + x)];
    };
    for (size_t i = 0; i < sliders.size(); ++i) {
        SCOPED_TRACE(i);
        Slider& s = *sliders[i];
        ParamSplitBox& b = s.bar;
        const int64_t track = b.contentSize.x;
        ASSERT_EQ(b.GetTrackLength(), track);
        const int64_t filled = static_cast<int64_t>(std::floor(static_cast<double>(shown[i]) * static_cast<double>(track)));
        const uint32_t content = blend_over(b.backgroundColour, resolve_state_colour(theme.accentField.content, b.stateBits));
        const int64_t start = b.contentOrigin.x;
        const Rect inside{start, start + track, b.contentOrigin.y, b.contentOrigin.y + b.contentSize.y};
        fill(inside, [&](int64_t x) { return x < start + filled ? content : b.backgroundColour; });
        // The handle: e pixels either side of the filled part's end, inside the box.
        const int64_t e = b.sizeStyle->extent;
        EXPECT_EQ(b.handleRect.left, std::max(start + filled - e, b.position.x));
        EXPECT_EQ(b.handleRect.right, std::min(start + filled + e, b.position.x + b.size.x));
        // The buttons follow the bar's overlay, their faces in their own colour.
        EXPECT_EQ(s.minusButton.position.x, s.valueOverlay.position.x + s.valueOverlay.size.x +
                                                s.normalRow.GetSpacing());
        EXPECT_EQ(s.plusButton.position.x, s.minusButton.position.x + s.minusButton.size.x + s.normalRow.GetSpacing());
        for (Button* button : {&s.minusButton, &s.plusButton}) {
            fill(button->clipRect, [&](int64_t) { return button->backgroundColour | 0xFF000000u; });
            keep(*button->icon);
        }
        // The marker at the last-loaded fraction, on the bottom of the bar.
        ASSERT_NE(s.marker, nullptr);
        ASSERT_FALSE(s.marker->hidden);
        const Point icon = s.marker->content->size;
        const double loaded = 0.25;  // each kind's last-loaded value (5, -45 dB, 25) sits at a quarter
        EXPECT_NEAR(sliders[i]->sliderParam->GetSliderPos(kValueReference), loaded, 1e-5);
        EXPECT_EQ(s.marker->position.x,
                  s.barOverlay.contentOrigin.x +
                      round_half_away(loaded * static_cast<double>(b.allocatedSize.x) - 0.5 * static_cast<double>(icon.x)));
        EXPECT_EQ(s.marker->position.y, s.barOverlay.contentOrigin.y + b.allocatedSize.y - icon.y);
        keep(*s.marker);
        keep(s.valueText);
        keep(*s.caption);
        // The marker's glyph is drawn: some pixel of its rectangle differs from the bar.
        bool drawn = false;
        const Rect m = s.marker->clipRect;
        for (int64_t y = m.top; y < m.bottom && !drawn; ++y)
            for (int64_t x = m.left; x < m.right && !drawn; ++x) {
                const uint32_t px = actual[static_cast<size_t>(y * W + x)];
                drawn = px != content && px != b.backgroundColour;
            }
        EXPECT_TRUE(drawn);
    }
    // The looks differ where they should: the fine drag's filled part, the hover's, the
    // disabled bar's track.
    EXPECT_NE(resolve_state_colour(theme.accentField.content, fine.bar.stateBits),
              resolve_state_colour(theme.accentField.content, sliders[3]->bar.stateBits));
    EXPECT_NE(resolve_state_colour(theme.accentField.content, hover.bar.stateBits),
              resolve_state_colour(theme.accentField.content, sliders[0]->bar.stateBits));
    EXPECT_NE(disabled.bar.backgroundColour, sliders[6]->bar.backgroundColour);
    EXPECT_TRUE(golden::pictures_match("sliders", expected.data(), actual.data(), W, H));
    ASSERT_TRUE(golden::write_png("sliders.png", actual.data(), W, H));
    Up();
    for (auto& s : sliders) root.RemoveChild(s.get());
}

}  // namespace
