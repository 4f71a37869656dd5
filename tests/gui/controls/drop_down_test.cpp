// Drop-downs through the test window: the floater closing when the drop-down is scrolled out of
// view (by the edge and quarter rules), staying and following otherwise, an empty list, the
// anchor modes, Escape, the press that closes and its MSG_ACTIVATE, presses outside with and
// without the floater's grab, the floater kept in the window and as wide as the drop-down; the
// drop-down boxes and buttons over real enumeration parameters (value texts, compact widths, the
// header row over the closed box, a disabled box, the button's icon or caption); and a drop-down
// destroyed while its host lives on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/drop_down.h"
#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_option_list.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/size_style.h"
#include "params/numbers_test_support.h"
#include "params/p_enum.h"

using namespace controltest;
using namespace numtest;

namespace {

constexpr uint32_t kWindow = 0xFF3A5F7D;

using PlainDropDown = DropDownBase<SimpleOption, int>;
using Box_ = DropDownBox<SimpleOption>;

Point centre_of(const Box* b) {
    return Point{b->position.x + b->size.x / 2, b->position.y + b->size.y / 2};
}
std::string text_of(const TextBox* b) { return utf8_of(b->codepoints); }

// Counts the MSG_ACTIVATE the drop-down's own handler receives.
struct Counter : ControlFunctionBase {
    bool Invoke(WidgetWindow*) override {
        ++count;
        return true;
    }
    int count = 0;
};

struct DropRig : PointerRig {
    void SetUp() override {
        ControlRig::SetUp();
        background.SetBackgroundColour(kWindow);
        CaretManager<SimpleOption, int>::anchorPoint = kNoPoint;
        layers.SetColourStyle(&background);
        layers.AddChildAndSelect(&root, true);
        window.SetRoot(&layers);
        options.popupHost = &layers;
        root.SetAlignment(DISTRIBUTE_FROM_FIRST);
        spacerColours.SetBackgroundColour(0xFF202020);
    }
    bool MoveTo(Point p) {
        window.pointerPosition = p;
        return window.DispatchMessage(MSG_POINTER_MOVE);
    }
    bool PressAt(Point p) {
        MoveTo(p);
        return Press();
    }
    bool Hosts(const Box* b) const { return std::find(layers.children.begin(), layers.children.end(), b) != layers.children.end(); }
    PEnum* MakeEnum(int32_t id, const EnumOption* opts, int count, int32_t value, const char* label = "Mode|%s") {
        return declare<PEnum>(model, pool(model), id, TYPE_ENUM, opts, false, count, 1, value, key_of(),
                              names_of("Section"), names_of("Mode"), labels(label), false);
    }

    FloatingRoot layers;
    WidgetPlacement options;
    ColourStyle spacerColours;
    Model model;
};

// A drop-down with a label of its own and an option list that the test owns.
struct Plain {
    Plain(VisualSources* s, const WidgetPlacement& o, int32_t verticalMode, int rows = 3)
        : dd(s, o, verticalMode, false), list(s, true, 0), label(s, 2, cps("Choose"), TEXT_FIXED, false, 0, -1) {
        dd.AddChild(&label);
        for (int i = 0; i < rows; ++i) list.AddOption(cps(("Option " + std::to_string(i)).c_str()), i);
        dd.AttachList(&list);
    }
    PlainDropDown dd;
    OptionList list;
    TextBox label;
};

// A scroll container as wide as the window and 100 pixels tall holding spacers and the drop-down along one axis, so that the
// drop-down can be moved under the viewport's edges pixel by pixel.
struct Scrolled {
    Scrolled(DropRig& rig, int axis)
        : line(static_cast<uint8_t>(axis)), plain(rig.Ready(), rig.options, 0), scroller(&rig.sources, &line, 0) {
        if (axis == 0) spacerSize.SetMinSize(500, 20);
        else spacerSize.SetMinSize(20, 200);
        for (Box* s : {&before, &after}) {
            s->SetSizeStyle(&spacerSize);
            s->SetColourStyle(&rig.spacerColours);
            s->SetStretch(0, 0);
        }
        // 100 x 40 however short the viewport is.
        ddSize.SetMinSize(100, 40);
        plain.dd.SetSizeStyle(&ddSize);
        plain.dd.SetStretch(0, 0);
        line.AddChild(&before);
        line.AddChild(&plain.dd);
        line.AddChild(&after);
        scrollerSize.SetExtent(10);
        scrollerSize.SetOffsets(0, 0);
        scroller.SetSizeStyle(&scrollerSize);
        scroller.SetFixedSize(Point{200, 100});
        scroller.SetStretch(4, 0);  // the window's width, 100 pixels tall
        // 50 pixels down the window, so that the floater is never pushed into it.
        leadSize.SetMinSize(1, 50);
        lead.SetSizeStyle(&leadSize);
        lead.SetColourStyle(&rig.spacerColours);
        lead.SetStretch(0, 0);
        rig.root.AddChild(&lead);
        rig.root.AddChild(&scroller);
    }
    // Shifts the content by pixels along axis; false when the container did not land there.
    bool ScrollTo(DropRig& rig, int axis, int64_t pixels) {
        const Point full = scroller.FullSize();
        const int64_t range = axis == 0 ? full.x - scroller.contentSize.x : full.y - scroller.contentSize.y;
        const float v = static_cast<float>(pixels) / static_cast<float>(range);
        if (axis == 0) scroller.SetScrollFractions(v, 0.0f);
        else scroller.SetScrollFractions(0.0f, v);
        rig.Paint();
                return (axis == 0 ? scroller.scrollOffsets.x : scroller.scrollOffsets.y) == -pixels;
    }
    void Leave(DropRig& rig) {
        rig.root.RemoveChild(&scroller);
        rig.root.RemoveChild(&lead);
    }
    SizeStyle spacerSize, scrollerSize, ddSize, leadSize;
    Box lead;
    Box before, after;
    OrderedMultiBox line;
    Plain plain;
    ScrollableBox scroller;
};

// ---------------------------------------------------------------- the floater and its rules

TEST_F(DropRig, TheFloaterClosesWhenMoreThanFivePixelsOfTheTopAreCutOff) {
    struct Case {
        int64_t cut;
        bool staysOpen;
    };
    for (const Case c : {Case{0, true}, Case{5, true}, Case{6, false}, Case{20, false}}) {
        SCOPED_TRACE(c.cut);
        Scrolled s(*this, 1);
        Open(Point{400, 300});
        ASSERT_EQ(s.plain.dd.position.y, s.scroller.position.y + 200);
        ASSERT_EQ(s.plain.dd.size.y, 40);
        // The top spacer scrolled off first: the drop-down's top then sits at the viewport's top.
        ASSERT_TRUE(s.ScrollTo(*this, 1, 200));
        s.plain.dd.SetOpen(true);
        Paint();
        ASSERT_TRUE(s.plain.dd.open);
        ASSERT_TRUE(s.ScrollTo(*this, 1, 200 + c.cut));
        EXPECT_EQ(s.plain.dd.outerRect.top - s.plain.dd.position.y, c.cut);
        EXPECT_EQ(s.plain.dd.open, c.staysOpen);
        EXPECT_EQ(s.plain.dd.floater.hidden, !c.staysOpen);
        // Open, the floater follows the drop-down (over it, mode 0).
        if (c.staysOpen) {
            EXPECT_EQ(s.plain.dd.floater.position.y, s.plain.dd.position.y);
        }
        s.Leave(*this);
    }
}

TEST_F(DropRig, TheFloaterClosesWhenLessThanAQuarterOfTheWidthIsVisible) {
    for (const int64_t visible : {int64_t{100}, int64_t{25}, int64_t{24}}) {
        SCOPED_TRACE(visible);
        Scrolled s(*this, 0);
        Open(Point{400, 300});
        const int64_t view = s.scroller.contentSize.x;
        ASSERT_GT(view, 100);
        // The drop-down's left edge at the viewport's right edge less the visible width.
        ASSERT_TRUE(s.ScrollTo(*this, 0, 500 - (view - 100)));
        s.plain.dd.SetOpen(true);
        Paint();
        ASSERT_TRUE(s.plain.dd.open);
        ASSERT_TRUE(s.ScrollTo(*this, 0, 500 - (view - visible)));
        ASSERT_EQ(s.plain.dd.size.x, 100);
        EXPECT_EQ(s.plain.dd.outerRect.right - s.plain.dd.outerRect.left, visible);
        EXPECT_EQ(s.plain.dd.open, visible >= 25);
        s.Leave(*this);
    }
}

TEST_F(DropRig, AnEmptyListNeverStaysOpenAndADropDownWithoutListDoesNothing) {
    Plain empty(&sources, options, 0, 0);
    root.AddChild(&empty.dd);
    Open();
    empty.dd.SetOpen(true);
    EXPECT_FALSE(empty.dd.open);
    EXPECT_TRUE(empty.dd.floater.hidden);
    // The pointer's way: the press is taken (it opened and closed at once), nothing stays open.
    EXPECT_TRUE(PressAt(centre_of(&empty.dd)));
    EXPECT_FALSE(empty.dd.open);
    root.RemoveChild(&empty.dd);

    PlainDropDown bare(&sources, options, 1, false);
    TextBox label(&sources, 2, cps("Bare"), TEXT_FIXED, false, 0, -1);
    bare.AddChild(&label);
    root.AddChild(&bare);
    Paint();
    bare.SetOpen(true);
    EXPECT_FALSE(bare.open);
    EXPECT_TRUE(bare.floater.hidden);
    bare.SetOpen(false);
    PressAt(centre_of(&bare));
    EXPECT_FALSE(bare.open);
    EXPECT_FALSE(window.DispatchMessage(MSG_ESCAPE));
    root.RemoveChild(&bare);
}

// A row that places the drop-down at a given left edge, and a column spacer above it.
struct Placed {
    Placed(DropRig& rig, int64_t left, int64_t top, Point fixed, int rows)
        : plain(rig.Ready(), rig.options, 0, rows), row(0) {
        leftSize.SetMinSize(left, 1);
        topSize.SetMinSize(1, top);
        for (auto [b, st] : {std::pair<Box*, SizeStyle*>{&leftSpacer, &leftSize}, {&topSpacer, &topSize}}) {
            b->SetSizeStyle(st);
            b->SetColourStyle(&rig.spacerColours);
            b->SetStretch(0, 0);
        }
        if (fixed.x > 0) plain.dd.SetFixedSize(fixed);
        plain.dd.SetStretch(0, 4);
        row.SetAlignment(DISTRIBUTE_FROM_FIRST);
        row.SetStretch(4, 0);
        row.AddChild(&leftSpacer);
        row.AddChild(&plain.dd);
        rig.root.AddChild(&topSpacer);
        rig.root.AddChild(&row);
    }
    void Leave(DropRig& rig) {
        rig.root.RemoveChild(&row);
        rig.root.RemoveChild(&topSpacer);
    }
    SizeStyle leftSize, topSize;
    Plain plain;
    Box leftSpacer, topSpacer;
    OrderedMultiBox row;
};

TEST_F(DropRig, TheAnchorModesPlaceTheFloater) {
    Placed at(*this, 400, 20, Point{}, 3);
    PlainDropDown& dd = at.plain.dd;
    Open(Point{800, 300});
    ASSERT_EQ(dd.position, (Point{400, 20}));
    // Vertical mode 0: the floater's top covers the drop-down's; left edges aligned.
    dd.SetOpen(true);
    Paint();
    ASSERT_TRUE(dd.open);
    EXPECT_EQ(dd.floater.position, dd.position);
    // Mode 1: just below.
    dd.SetItemValue(1, 1);
    Paint();
    EXPECT_EQ(dd.floater.position, (Point{dd.position.x, dd.position.y + dd.size.y}));
    // Horizontal mode 1: right edges aligned, also after the floater grew wider.
    dd.SetItemValue(0, 1);
    Paint();
    auto right = [](const Box& b) { return b.position.x + b.size.x; };
    const int64_t before = dd.floater.size.x;
    ASSERT_GT(before, dd.size.x);  // the list is wider than the label
    EXPECT_EQ(right(dd.floater), right(dd));
    at.plain.list.AddOption(cps("A longer option than the others"), 9);
    Paint();
    ASSERT_GT(dd.floater.size.x, before);
    EXPECT_EQ(right(dd.floater), right(dd));
    // Back to mode 0: left edges again.
    dd.SetItemValue(0, 0);
    Paint();
    EXPECT_EQ(dd.floater.position.x, dd.position.x);
    at.Leave(*this);
}

TEST_F(DropRig, TheFloaterStaysInTheWindowAndIsAtLeastAsWideAsTheDropDown) {
    // In the bottom right corner, opening below: the floater would stick out on both edges.
    Placed at(*this, 140, 270, Point{260, 30}, 6);
    PlainDropDown& dd = at.plain.dd;
    dd.SetItemValue(1, 1);
    Open(Point{400, 300});
    ASSERT_EQ(dd.position.x + dd.size.x, 400);
    ASSERT_EQ(dd.position.y + dd.size.y, 300);
    dd.SetOpen(true);
    Paint();
    ASSERT_TRUE(dd.open);
    const Box& f = dd.floater;
    EXPECT_GE(f.size.x, dd.size.x);
    EXPECT_GT(f.size.y, 30);
    EXPECT_GE(f.position.x, 0);
    EXPECT_GE(f.position.y, 0);
    EXPECT_LE(f.position.x + f.size.x, 400);
    EXPECT_EQ(f.position.y + f.size.y, 300);  // moved up from just below, as far as needed
    at.Leave(*this);
}

TEST_F(DropRig, EscapeAndPressesOpenAndClose) {
    Plain p(&sources, options, 1);
    p.dd.SetStretch(0, 0);
    Counter activations;
    p.dd.SetMessageHandler(MSG_ACTIVATE, &activations);
    root.AddChild(&p.dd);
    Open();
    // Escape on a closed drop-down is left to others.
    EXPECT_FALSE(window.DispatchMessage(MSG_ESCAPE));

    // A press opens, a second press on the drop-down closes and activates it.
    EXPECT_TRUE(PressAt(centre_of(&p.dd)));
    ASSERT_TRUE(p.dd.open);
    Paint();
    EXPECT_FALSE(p.dd.floater.hidden);
    EXPECT_TRUE(p.dd.stateBits & STATE_HOVER);
    EXPECT_EQ(activations.count, 0);
    EXPECT_TRUE(PressAt(centre_of(&p.dd)));
    EXPECT_FALSE(p.dd.open);
    EXPECT_EQ(activations.count, 1);

    // Escape closes an open one without activating it.
    EXPECT_TRUE(PressAt(centre_of(&p.dd)));
    ASSERT_TRUE(p.dd.open);
    EXPECT_TRUE(window.DispatchMessage(MSG_ESCAPE));
    EXPECT_FALSE(p.dd.open);
    EXPECT_EQ(activations.count, 1);
    root.RemoveChild(&p.dd);
}

TEST_F(DropRig, APressOutsideIsHandledOnlyWhenTheFloaterHadTheGrab) {
    Plain p(&sources, options, 1);
    p.dd.SetStretch(0, 0);
    root.AddChild(&p.dd);
    Open();
    const Point outside{390, 290};
    // Without the grab the press closes the floater and goes on to the boxes below.
    p.dd.SetOpen(true);
    Paint();
    ASSERT_FALSE(point_in_rect(p.dd.floater.outerRect, outside));
    window.ReleasePointerGrab();
    EXPECT_FALSE(PressAt(outside));
    EXPECT_FALSE(p.dd.open);
    // With the grab the floater takes the press.
    p.dd.SetOpen(true);
    Paint();
    MoveTo(outside);
    ASSERT_TRUE(window.GrabPointer(&p.dd.floater));
    EXPECT_TRUE(Press());
    EXPECT_FALSE(p.dd.open);
    // A press on a row of the open list picks it and does not close through the floater first.
    window.ReleasePointerGrab();
    p.dd.SetOpen(true);
    Paint();
    SimpleOption* row = p.list.keyRows.at(2);
    MoveTo(centre_of(row));
    EXPECT_EQ(p.list.caretRow, row);
    EXPECT_TRUE(p.dd.open);
    root.RemoveChild(&p.dd);
}

TEST_F(DropRig, OpeningMovesTheCaretToTheSelectedRowWithoutShowingIt) {
    Plain p(&sources, options, 1, 20);
    root.AddChild(&p.dd);
    Open();
    p.list.SetSelectedKey(12);
    p.list.SetCaretRow(p.list.keyRows.at(3), false, false);
    p.dd.SetOpen(true);
    EXPECT_EQ(p.list.caretRow, p.list.keyRows.at(12));
    EXPECT_FALSE(p.list.caretShown);
    // Closing always hides the caret.
    p.list.SetCaretShown(true, false, false);
    p.dd.SetOpen(false);
    EXPECT_FALSE(p.list.caretShown);
    root.RemoveChild(&p.dd);
}

// ---------------------------------------------------------------- boxes and buttons

const EnumOption kModes[] = {{1, "mono", "Mono"}, {2, "stereo", "Stereo"}, {3, "ms", "Mid and side"}};

TEST_F(DropRig, ABoxShowsTheValueOrThePlaceholder) {
    PEnum* e = MakeEnum(1501, kModes, 3, 2);
    Box_ box(&sources, e, true, options);
    EXPECT_EQ(text_of(&box.valueText), "Stereo");
    EXPECT_EQ(text_of(&box.headerValueText), "Stereo");
    ASSERT_NE(box.caption, nullptr);
    EXPECT_EQ(text_of(box.caption), "Mode");
    EXPECT_EQ(text_of(box.headerCaption), "Mode");
    // The box's children and the floater's, in order.
    EXPECT_EQ(box.children, (std::vector<Box*>{&box.captionRow, &box.downIcon}));
    EXPECT_EQ(box.floater.children, (std::vector<Box*>{&box.headerRow, box.listContainer}));
    EXPECT_EQ(box.downIcon.content->codePoint, 0xF078);
    EXPECT_EQ(box.upIcon.content->codePoint, 0xF077);

    PEnum* bare = MakeEnum(1502, kModes, 3, 2, "Mode");
    Box_ empty(&sources, bare, true, options);
    EXPECT_EQ(text_of(&empty.valueText), "-- nothing entered --");
    EXPECT_EQ(text_of(&empty.headerValueText), "-- nothing entered --");
}

TEST_F(DropRig, ACompactBoxStaysWithinItsExtent) {
    std::vector<std::string> names;
    std::vector<EnumOption> many;
    for (int i = 0; i < 8; ++i) names.push_back("A rather long option name that goes on and on, number " + std::to_string(i));
    for (int i = 0; i < 8; ++i) many.push_back(EnumOption{i, "k", names[static_cast<size_t>(i)].c_str()});
    PEnum* e = MakeEnum(1503, many.data(), 8, 0);
    for (int16_t variant : {int16_t{0}, int16_t{1}}) {
        SCOPED_TRACE(variant);
        WidgetPlacement compact = options;
        compact.noLabel = true;
        compact.placement = static_cast<int16_t>(variant);
        Box_ box(&sources, e, false, compact);
        EXPECT_EQ(box.caption, nullptr);
        EXPECT_EQ(box.headerCaption, nullptr);
        ASSERT_NE(box.sizeStyle, nullptr);
        EXPECT_EQ(box.sizeStyle, variant == 0 ? &metrics.dropDown : &metrics.dropDownCompact);
        const int64_t extent = box.sizeStyle->extent;
        ASSERT_GT(extent, 0);
        root.AddChild(&box);
        Open(Point{1200, 300});
        // The options alone would need far more.
        EXPECT_GT(box.caret->GetWidestRowWidth(), extent);
        EXPECT_LE(box.MinimumWidth(), extent);
        EXPECT_LE(box.minContent.x, extent);
        root.RemoveChild(&box);

        // The same options without compact: the box asks for the widest one.
        WidgetPlacement wide = compact;
        wide.noLabel = false;
        Box_ full(&sources, e, false, wide);
        root.AddChild(&full);
        Paint();
        EXPECT_GE(full.MinimumWidth(), full.caret->GetWidestRowWidth());
        root.RemoveChild(&full);
    }
}

TEST_F(DropRig, TheOpenHeaderRowLiesOverTheClosedBoxAndAPressThereCloses) {
    PEnum* e = MakeEnum(1504, kModes, 3, 1);
    Box_ box(&sources, e, true, options);
    box.SetStretch(0, 0);
    root.AddChild(&box);
    Open();
    const Rect closed{box.position.x, box.position.x + box.size.x, box.position.y, box.position.y + box.size.y};
    EXPECT_TRUE(PressAt(centre_of(&box)));
    ASSERT_TRUE(box.open);
    Paint();
    const SizeStyle& s = *box.sizeStyle;
    ASSERT_TRUE(s.HasBorder());
    // The floater has the box's border and origin, and at least its width.
    EXPECT_EQ(box.floater.position, box.position);
    EXPECT_GE(box.floater.size.x, box.size.x);
    EXPECT_EQ(box.floaterSizes.borderTop, s.borderTop);
    EXPECT_EQ(box.floaterSizes.borderLeft, s.borderLeft);
    EXPECT_EQ(box.floaterSizes.borderBottom, s.borderBottom);
    EXPECT_EQ(box.floaterSizes.borderRight, s.borderRight);
    // The header row: the closed box's inside, line for line.
    const Box& h = box.headerRow;
    EXPECT_EQ(h.position, (Point{closed.left + s.borderLeft, closed.top + s.borderTop}));
    EXPECT_EQ(h.size.y, closed.bottom - closed.top - s.borderTop - s.borderBottom);
    EXPECT_EQ(box.headerValueText.position.y, box.valueText.position.y);
    EXPECT_EQ(box.headerValueText.position.x, box.valueText.position.x);
    // A press on the header closes without picking.
    EXPECT_TRUE(PressAt(centre_of(&box.headerValueText)));
    EXPECT_FALSE(box.open);
    EXPECT_EQ(e->value.load(), 1);
    // Reopened, a press on a row picks it and closes.
    EXPECT_TRUE(PressAt(centre_of(&box)));
    ASSERT_TRUE(box.open);
    Paint();
    auto* list = static_cast<OptionList*>(box.listContainer->content);
    SimpleOption* ms = list->keyRows.at(3);
    EXPECT_TRUE(PressAt(centre_of(ms)));
    EXPECT_EQ(e->value.load(), 3);
    EXPECT_FALSE(box.open);
    e->UpdateControls();
    EXPECT_EQ(text_of(&box.valueText), "Mid and side");
    root.RemoveChild(&box);
}

TEST_F(DropRig, ADisabledBoxOpensButIgnoresAPick) {
    PEnum* e = MakeEnum(1505, kModes, 3, 1);
    Box_ box(&sources, e, true, options);
    box.SetStretch(0, 0);
    root.AddChild(&box);
    Open();
    auto* list = static_cast<OptionList*>(box.listContainer->content);
    list->SetEnabled(false);
    EXPECT_TRUE(box.stateBits & STATE_DISABLED);
    EXPECT_TRUE(box.valueText.stateBits & STATE_DISABLED);
    EXPECT_TRUE(box.caption->stateBits & STATE_DISABLED);
    EXPECT_TRUE(box.upIcon.stateBits & STATE_DISABLED);
    EXPECT_TRUE(PressAt(centre_of(&box)));
    ASSERT_TRUE(box.open);
    Paint();
    SimpleOption* row = list->keyRows.at(2);
    EXPECT_TRUE(row->stateBits & STATE_DISABLED);
    PressAt(centre_of(row));
    EXPECT_EQ(e->value.load(), 1);
    EXPECT_TRUE(box.open);
    root.RemoveChild(&box);
}

TEST_F(DropRig, AnInactiveSecondaryGreysOnlyTheCaptions) {
    PEnum* e = MakeEnum(1506, kModes, 3, 1);
    PEnum* second = MakeEnum(1507, kModes, 3, 1);
    WidgetPlacement o = options;
    o.watched = second;
    Box_ box(&sources, e, true, o);
    second->active.store(false);
    static_cast<OptionList*>(box.listContainer->content)->UpdateActiveState();
    EXPECT_TRUE(box.caption->stateBits & STATE_INACTIVE);
    EXPECT_TRUE(box.headerCaption->stateBits & STATE_INACTIVE);
    EXPECT_FALSE(box.valueText.stateBits & STATE_INACTIVE);
    EXPECT_FALSE(box.downIcon.stateBits & STATE_INACTIVE);
    EXPECT_FALSE(box.stateBits & STATE_INACTIVE);
}

TEST_F(DropRig, AParamButtonShowsItsIconOrItsCaption) {
    static const EnumOption actions[] = {{1, "load", "Load"}, {2, "save", "Save"}};
    auto* action = declare<PEnumAction>(model, pool(model), 1508, TYPE_ENUMACTION, actions, 2, names_of("Act"),
                                        labels("Presets|%s"), false);
    ParamDropDownButton text(&sources, options, action);
    text.SetStretch(0, 0);
    EXPECT_EQ(text.icon, nullptr);
    ASSERT_NE(text.label, nullptr);
    EXPECT_EQ(text_of(text.label), "Presets");
    EXPECT_EQ(text.children, (std::vector<Box*>{text.label}));
    EXPECT_EQ(text.anchorModes[1], 1);

    ParamDropDownButton iconOnly(&sources, options, action, make_icon_spec(14, 0xF0C9));
    ASSERT_NE(iconOnly.icon, nullptr);
    EXPECT_EQ(iconOnly.label, nullptr);
    EXPECT_EQ(iconOnly.icon->content->codePoint, 0xF0C9);
    EXPECT_EQ(iconOnly.children, (std::vector<Box*>{iconOnly.icon}));

    // An icon code without a glyph builds no icon.
    DropDownButton<SimpleOption, int> none(&sources, options, make_icon_spec(21, 0));
    EXPECT_EQ(none.icon, nullptr);

    // Picking an action runs it and closes; the button keeps no marked row.
    root.AddChild(&text);
    Open();
    EXPECT_TRUE(PressAt(centre_of(&text)));
    ASSERT_TRUE(text.open);
    Paint();
    // Just below the button.
    EXPECT_EQ(text.floater.position.y, text.position.y + text.size.y);
    auto* list = static_cast<OptionList*>(text.listContainer->content);
    EXPECT_FALSE(list->markSelection);
    EXPECT_TRUE(PressAt(centre_of(list->keyRows.at(2))));
    EXPECT_FALSE(text.open);
    root.RemoveChild(&text);
}

// ---------------------------------------------------------------- lifetime

// Run under the address checker too: a drop-down destroyed open, its host lives on and is then
// painted, pointed at, pressed and sent Escape where the floater was.
TEST_F(DropRig, ADestroyedDropDownLeavesNothingInItsLiveHost) {
    PEnum* e = MakeEnum(1509, kModes, 3, 1);
    const size_t hostChildren = layers.children.size();
    auto box = std::make_unique<Box_>(&sources, e, true, options);
    const Box* floater = &box->floater;
    EXPECT_TRUE(Hosts(floater));
    root.AddChild(box.get());
    Open();
    EXPECT_TRUE(PressAt(centre_of(box.get())));
    ASSERT_TRUE(box->open);
    Paint();
    const Point where = centre_of(&box->floater);
    // The floater holds the pointer and the grab when its drop-down goes.
    MoveTo(where);
    box.reset();
    EXPECT_FALSE(Hosts(floater));
    EXPECT_EQ(layers.children.size(), hostChildren);
    EXPECT_EQ(e->ControlCount(), 0u);
    Paint();
    MoveTo(where);
    EXPECT_FALSE(Press());
    EXPECT_FALSE(window.DispatchMessage(MSG_ESCAPE));
    Paint();

    // The same for a button with a list of its own and for a drop-down whose list another owns.
    static const EnumOption actions[] = {{1, "load", "Load"}, {2, "save", "Save"}};
    auto* action = declare<PEnumAction>(model, pool(model), 1510, TYPE_ENUMACTION, actions, 2, names_of("Act"),
                                        labels("Presets|%s"), false);
    auto button = std::make_unique<ParamDropDownButton>(&sources, options, action);
    root.AddChild(button.get());
    Paint();
    EXPECT_TRUE(PressAt(centre_of(button.get())));
    ASSERT_TRUE(button->open);
    Paint();
    button.reset();
    Paint();
    EXPECT_FALSE(PressAt(where));

    auto plain = std::make_unique<Plain>(&sources, options, 1);
    root.AddChild(&plain->dd);
    Paint();
    plain->dd.SetOpen(true);
    Paint();
    plain.reset();
    EXPECT_EQ(layers.children.size(), hostChildren);
    Paint();
    EXPECT_FALSE(PressAt(where));
}

}  // namespace
