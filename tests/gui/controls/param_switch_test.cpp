// Switches, lamps and push buttons on real parameters: the looks each placement chooses, an
// inverted setting that shows the opposite of its stored value and flips at the press, a
// disabled switch that swallows presses, an icon-only switch that takes the pointer only over
// its toggle, an inactive push button that greys, shows the X cursor and does not run, a status
// lamp that never changes its setting and shows one of four icons, and the warning's check box.
#include <gtest/gtest.h>

#include <memory>

#include "gui/controls/control_rig.h"
#include "gui/controls/param_switch.h"
#include "gui/controls/text_box.h"
#include "params/numbers_test_support.h"
#include "params/p_popup.h"
#include "params/p_structural.h"
#include "params/param_ids.h"

using namespace controltest;
using namespace numtest;

namespace {

// Declares a check-box setting. The label holds the caption before the bar and the value's format
// after it, so "Limiter|%s" gives a switch the caption "Limiter".
PBool* make_bool(Model& model, int32_t id, bool value, const char* label = "Limiter|%s") {
    return declare<PBool>(model, pool(model), id, value, PBool::kCheckBox, key_of("Lim"), names_of("Section"),
                          names_of("Limiter"), labels(label), true);
}

struct SwitchRig : ControlRig {
    void TearDown() override {
        for (Box* b : added) root.RemoveChild(b);
        ControlRig::TearDown();
    }
    // Hangs a control under the root by its raw pointer and opens the window. The caller's
    // unique_ptr stays the owner. Tests read outerRect or aim the pointer only after this call,
    // since the positions come from the layout.
    template <class W>
    W* Place(std::unique_ptr<W>& w) {
        root.AddChild(w.get());
        added.push_back(w.get());
        Open();
        return w.get();
    }
    void PointAt(Point p) {
        // The message carries no coordinates, so the position has to be in the window before the
        // move is dispatched.
        window.pointerPosition = p;
        window.DispatchMessage(MSG_POINTER_MOVE);
    }
    // For an icon-only switch the middle of the whole control need not lie on its toggle, so such
    // a test passes the toggle here instead.
    static Point centre(const Box& b) {
        return Point{(b.outerRect.left + b.outerRect.right) / 2, (b.outerRect.top + b.outerRect.bottom) / 2};
    }
    // A press and release at p; whether the press was handled.
    bool PressAt(Point p) {
        // The move goes first, so that the press meets the hover state and cursor of p and not
        // those of the previous point.
        PointAt(p);
        const bool handled = window.DispatchMessage(MSG_LEFT_DOWN);
        // The release is sent even after a refused press, so that no button stays down for the
        // next call. Its own result is dropped: only the press decides the return value.
        window.DispatchMessage(MSG_LEFT_UP);
        return handled;
    }
    // Each test gets a new fixture and so a new model: identifiers and the change count start
    // afresh.
    Model model;
    std::vector<Box*> added;
};

TEST_F(SwitchRig, PlacementsChooseTheirLooks) {
    struct Case {
        bool renderAsIcon, noLabel;
        int16_t variant;
        bool framed, iconOnly, caption;
        ColourStyle* colour;
        SizeStyle* size;
    };
    // The rows keep three rules. Either flag makes the switch icon-only, and an icon-only switch
    // has no caption. The frame belongs to variant 0 and is lost when only renderAsIcon is set:
    // {true, true, 0} is framed, {true, false, 0} is not. A null style means that the switch sets
    // none of its own.
    const Case cases[] = {
        {false, false, 0, true, false, true, &theme.blockHover, &metrics.switchSpacing},
        {false, false, 1, false, false, true, &theme.titleBarHover, &metrics.itemRow},
        {false, false, 2, false, false, true, &theme.titleBarHover, &metrics.itemRowInset},
        {false, true, 0, true, true, false, nullptr, nullptr},
        {true, true, 0, true, true, false, nullptr, nullptr},
        {true, false, 0, false, true, false, nullptr, nullptr},
        {true, false, 3, false, true, false, &theme.titleBarHover, nullptr},
    };
    // All cases declare into the same model, so each takes its own identifier, 700 to 706.
    int32_t id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.renderAsIcon << c.noLabel << c.variant);
        PBool* p = make_bool(model, id++, false);
        // The switch is never placed in the window: everything checked here must be settled by the
        // constructor alone.
        ParamSwitch<PBool> sw(&sources, p, ParamPlacement{c.noLabel, c.variant, nullptr},
                              SwitchIconOptions{14, c.renderAsIcon, 0xf14a, 0xf0c8});
        EXPECT_EQ(sw.framed, c.framed);
        EXPECT_EQ(sw.iconOnly, c.iconOnly);
        EXPECT_EQ(sw.caption != nullptr, c.caption);
        // Styles are compared by address, so an equal-looking style from another place in the
        // theme would fail.
        EXPECT_EQ(sw.colourStyle, c.colour);
        EXPECT_EQ(sw.sizeStyle, c.size);
        EXPECT_EQ(sw.toggle.iconA.keepSquare, c.iconOnly);
        EXPECT_EQ(sw.children.front(), &sw.toggle);
        // The toggle's colours depend on the frame and not on iconOnly: the unframed icon-only
        // rows use the same ones as the unframed rows with a caption.
        EXPECT_EQ(sw.toggle.colourStyle, c.framed ? &theme.blockToggle : nullptr);
        EXPECT_EQ(sw.toggle.iconA.colourStyle, c.framed ? &theme.menuItemText : &theme.warningSwitchText);
        EXPECT_EQ(sw.toggle.iconB.colourStyle, c.framed ? &theme.warningSwitchLabel : &theme.titleBarMenuText);
        if (c.caption) {
            EXPECT_EQ(utf8_of(sw.caption->codepoints), "Limiter");
        }
    }
}

TEST_F(SwitchRig, TheBypassSwitchOfTheTitleBarHasItsOwnColours) {
    PBool* bypass = make_bool(model, PARAM_Bypass, false, "Bypass|%s");
    // Both conditions are needed for the special colours. Here the same parameter in variant 1
    // gets the ordinary ones, and the placement test above shows an ordinary parameter in variant
    // 2 getting titleBarHover.
    for (int16_t variant : {2, 1}) {
        SCOPED_TRACE(variant);
        ParamSwitch<PBool> sw(&sources, bypass, ParamPlacement{false, variant, nullptr}, SwitchIconOptions{});
        const bool own = variant == 2;
        EXPECT_EQ(sw.colourStyle, own ? &theme.switchLampRed : &theme.titleBarHover);
        EXPECT_EQ(sw.caption->colourStyle, own ? &theme.switchText : &theme.blockText);
        EXPECT_EQ(sw.toggle.iconA.colourStyle, own ? &theme.switchMark : &theme.warningSwitchText);
    }
}

TEST_F(SwitchRig, AnInvertedSettingShowsTheOppositeAndAPressStoresTheNegation) {
    PBool* p = make_bool(model, 710, false);
    // Set before the switch is built, so that its first display already takes the flag into
    // account.
    p->inverted.store(true);
    auto sw = std::make_unique<ParamSwitch<PBool>>(&sources, p, ParamPlacement{}, SwitchIconOptions{});
    Place(sw);
    // Stored false, shown as true: icon A and the pressed look.
    EXPECT_EQ(sw->toggle.shownIndex, 1);
    EXPECT_FALSE(sw->toggle.iconA.hidden);
    EXPECT_TRUE(sw->stateBits & STATE_PRESSED);
    EXPECT_TRUE(sw->caption->stateBits & STATE_PRESSED);
    // The press flips at once (before the release) and stores true.
    PointAt(centre(*sw));
    EXPECT_TRUE(window.DispatchMessage(MSG_LEFT_DOWN));
    EXPECT_TRUE(p->value.load());
    window.DispatchMessage(MSG_LEFT_UP);
    // The look is read after the parameter has refreshed its controls. Stored true and inverted
    // gives shown false, hence index 0.
    p->UpdateControls();
    EXPECT_EQ(sw->toggle.shownIndex, 0);  // icon B
    EXPECT_FALSE(sw->stateBits & STATE_PRESSED);
    // A plain setting shows its value as stored.
    p->inverted.store(false);
    // Storing the flag tells no control about it, so the switch is made to read its parameter
    // again. The value is still true from the press, now shown as it is: index 1.
    sw->UpdateValue();
    EXPECT_EQ(sw->toggle.shownIndex, 1);
}

TEST_F(SwitchRig, ADisabledSwitchSwallowsThePress) {
    PBool* p = make_bool(model, 711, false);
    auto sw = std::make_unique<ParamSwitch<PBool>>(&sources, p, ParamPlacement{}, SwitchIconOptions{});
    Place(sw);
    EXPECT_EQ(sw->GetCursorShape(), CURSOR_HAND);
    // One call on the switch has to reach the toggle and the caption too, since each keeps its own
    // state bits.
    sw->SetEnabled(false);
    EXPECT_TRUE(sw->toggle.stateBits & STATE_DISABLED);
    EXPECT_TRUE(sw->caption->stateBits & STATE_DISABLED);
    EXPECT_EQ(sw->GetCursorShape(), CURSOR_POINTER);
    EXPECT_TRUE(PressAt(centre(*sw)));  // handled
    EXPECT_FALSE(p->value.load());      // and nothing changed
    EXPECT_FALSE(sw->stateBits & STATE_HOVER);
    sw->SetEnabled(true);
    // The same press at the same point now flips the value, which shows that only the disabled
    // state held it back.
    EXPECT_TRUE(PressAt(centre(*sw)));
    EXPECT_TRUE(p->value.load());
}

TEST_F(SwitchRig, AnIconOnlySwitchTakesThePointerOnlyOverItsToggle) {
    PBool* p = make_bool(model, 712, false);
    // Both states use the same glyph, 0xf011, so only the colours of the two icons tell them
    // apart.
    auto sw = std::make_unique<ParamSwitch<PBool>>(&sources, p, ParamPlacement{false, 3, nullptr},
                                                   SwitchIconOptions{14, true, 0xf011, 0xf011});
    Place(sw);
    ASSERT_TRUE(sw->iconOnly);
    const Rect t = sw->toggle.outerRect;
    // Without this room the point at t.right + 1 could fall outside the switch, and the checks for
    // "no hand, no hover" would pass without testing anything.
    ASSERT_GT(sw->outerRect.right, t.right + 2);  // room beside the toggle
    // Beside the toggle: neither the hand cursor nor the hover look once the move is over.
    PointAt(Point{t.right + 1, (t.top + t.bottom) / 2});
    EXPECT_NE(window.cursorBox, sw.get());
    EXPECT_NE(window.cursorIndex, CURSOR_HAND);
    EXPECT_FALSE(sw->stateBits & STATE_HOVER);
    EXPECT_FALSE(sw->toggle.stateBits & STATE_HOVER);
    // Over it: both, on the toggle as well.
    PointAt(centre(sw->toggle));
    EXPECT_EQ(window.cursorBox, sw.get());
    EXPECT_EQ(window.cursorIndex, CURSOR_HAND);
    EXPECT_TRUE(sw->stateBits & STATE_HOVER);
    EXPECT_TRUE(sw->toggle.stateBits & STATE_HOVER);
}

TEST_F(SwitchRig, AnInactiveButtonGreysShowsTheXCursorAndDoesNotRun) {
    // The button's action is Model::SignalChange, so ChangeSignalCount tells how often a button
    // has run.
    auto* button = declare<PButton>(model, pool(model), 720, &Model::SignalChange, labels("Reset medians|"));
    auto* second = make_bool(model, 721, false);
    auto flat = std::make_unique<FlatParamButton>(&sources, button, nullptr, 0, nullptr);
    auto thick = std::make_unique<ThickParamButton>(&sources, make_icon_spec(14, 0xf0e2), button, nullptr, true, 0,
                                                    second);
    Place(flat);
    Place(thick);
    EXPECT_EQ(utf8_of(flat->caption->codepoints), "Reset medians");
    EXPECT_EQ(thick->icon->parent, &thick->face);
    // Active: a click runs the action.
    EXPECT_TRUE(PressAt(centre(*flat)));
    EXPECT_EQ(model.ChangeSignalCount(), 1u);
    // The flag alone changes nothing on screen; each button takes it over in its own
    // UpdateActiveState call below.
    button->active.store(false);
    for (Button* b : {static_cast<Button*>(flat.get()), static_cast<Button*>(thick.get())}) {
        SCOPED_TRACE(b == flat.get() ? "flat" : "thick");
        b->UpdateActiveState();
        EXPECT_TRUE(b->inactive);
        EXPECT_TRUE(b->stateBits & STATE_INACTIVE);
        EXPECT_EQ(b->GetCursorShape(), CURSOR_X);
        EXPECT_FALSE(b->CanPress(&window));
        // Unlike a disabled switch, which reports the press as handled, an inactive button leaves
        // it unhandled.
        EXPECT_FALSE(PressAt(centre(*b)));
        EXPECT_FALSE(b->pressed);
        PointAt(centre(*b));
        EXPECT_FALSE(b->stateBits & STATE_HOVER);  // never lit
    }
    EXPECT_EQ(model.ChangeSignalCount(), 1u);  // neither ran
    // The thick one's caption follows its second parameter, its face and icon the button.
    EXPECT_FALSE(thick->caption->stateBits & STATE_INACTIVE);
    EXPECT_TRUE(thick->icon->stateBits & STATE_INACTIVE);
    EXPECT_TRUE(thick->face.stateBits & STATE_INACTIVE);
    EXPECT_TRUE(flat->caption->stateBits & STATE_INACTIVE);
    // Active again: presses run.
    button->active.store(true);
    // Only the flat button is refreshed, and only it is pressed again, so the count rises by
    // exactly one.
    flat->UpdateActiveState();
    EXPECT_EQ(flat->GetCursorShape(), CURSOR_HAND);
    EXPECT_TRUE(PressAt(centre(*flat)));
    EXPECT_EQ(model.ChangeSignalCount(), 2u);
}

TEST_F(SwitchRig, AStatusLampShowsFourStatesAndNeverChangesItsSetting) {
    PBool* p = declare<PBool>(model, pool(model), 730, false, PBool::kStatus, key_of("St"), names_of("Section"),
                              names_of("Status"), labels("Input present|%s"), true);
    auto lamp = std::make_unique<ParamStatus>(&sources, p, ParamPlacement{});
    auto compact = std::make_unique<ParamStatus>(&sources, p, ParamPlacement{true, 0, nullptr});
    Place(lamp);
    Place(compact);
    EXPECT_EQ(lamp->colourStyle, &theme.statusLamp);
    EXPECT_EQ(lamp->caption->colourStyle, &theme.statusLampText);
    EXPECT_EQ(compact->caption, nullptr);
    EXPECT_EQ(compact->colourStyle, nullptr);
    // Indexed like lampIcons. The lamp with a caption and the one without differ in colour at each
    // of the four places, so each needs its own table.
    ColourStyle* withCaption[4] = {&theme.statusRed, &theme.statusGreen, &theme.statusText, &theme.statusText};
    ColourStyle* alone[4] = {&theme.statusFaint, &theme.statusFaint, &theme.statusRed, &theme.statusGreen};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lamp->lampIcons[i]->colourStyle, withCaption[i]) << i;
        EXPECT_EQ(compact->lampIcons[i]->colourStyle, alone[i]) << i;
        EXPECT_TRUE(lamp->lampIcons[i]->keepSquare);
    }
    struct Case {
        bool value, active;
        int32_t icon;
    };
    // The icon index is the value plus two for an active parameter: value true and inactive gives
    // 1, value false and active gives 2.
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        p->value.store(c.value);
        p->active.store(c.active);
        for (ParamStatus* s : {lamp.get(), compact.get()}) {
            // The value and the active flag were stored directly, and this one call must bring
            // both into the look, as the icon depends on the pair.
            s->UpdateActiveState();
            EXPECT_EQ(s->lamp.shownIndex, c.icon);
            EXPECT_EQ((s->stateBits & STATE_PRESSED) != 0, c.value);
            EXPECT_EQ((s->lamp.stateBits & STATE_INACTIVE) != 0, !c.active);
            EXPECT_EQ((s->stateBits & STATE_INACTIVE) != 0, !c.active);
            // Whatever is pressed, the setting stays.
            PressAt(centre(*s));
            EXPECT_EQ(p->value.load(), c.value);
        }
    }
}

TEST_F(SwitchRig, TheWarningsCheckBoxFlipsDontShowAgain) {
    auto* warning = declare<PWarning>(model, pool(model), 740, nullptr, "Clipping", "Input clips", 0, 0, false);
    warning->Show(true);  // the check box shows with its raised warning
    // This form takes no placement, and the caption is a fixed sentence instead of text from the
    // parameter.
    auto box = std::make_unique<ParamSwitch<PWarning>>(&sources, warning,
                                                       SwitchIconOptions{11, false, 0xf14a, 0xf0c8});
    Place(box);
    // A hidden box could not receive the presses below, so the test stops here if the raised
    // warning did not bring it up.
    ASSERT_FALSE(box->hidden);
    EXPECT_EQ(utf8_of(box->caption->codepoints), "Don't show this warning again");
    EXPECT_EQ(box->caption->colourStyle, &theme.blockText);
    EXPECT_EQ(box->sizeStyle, &metrics.controlSpacing);
    // The first icon option, 11, is the size that picks the glyph's font.
    EXPECT_EQ(box->toggle.iconA.content->font, metrics.Font(11));
    EXPECT_EQ(box->toggle.shownIndex, 0);
    // Two presses, one each way, prove that the box flips the flag and does not merely set it. The
    // tick is stored in the warning's expanded field, and the toggle is read after UpdateControls.
    for (bool expected : {true, false}) {
        EXPECT_TRUE(PressAt(centre(*box)));
        EXPECT_EQ(warning->expanded.load(), expected);
        warning->UpdateControls();
        EXPECT_EQ(box->toggle.shownIndex, expected ? 1 : 0);
    }
}

}  // namespace
