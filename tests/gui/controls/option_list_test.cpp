// Option lists and their keyboard caret: the caret over a list with hidden rows (keys, Escape,
// the pointer and its anchor point, activation, a disabled list, rows forgotten and given back),
// the lists of real enumeration parameters (rows, reserves, reused rows, the marked selection, a
// value that names no option, the link to the parameter), and the look of a list with its caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_option_list.h"
#include "gui/png_golden.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/size_style.h"
#include "params/numbers_test_support.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "support/test_support.h"

using namespace controltest;
using namespace numtest;

namespace {

constexpr uint32_t kWindow = 0xFF3A5F7D;

Point centre_of(const Box* b) {
    return Point{(b->outerRect.left + b->outerRect.right) / 2, (b->outerRect.top + b->outerRect.bottom) / 2};
}

std::string text_of(const TextBox* b) { return utf8_of(b->codepoints); }

// A list that notes its activations: "key" for Return or Compose, then the row's key for every
// activation (the default by-key hook calls the pointer hook).
class NotingList : public OptionList {
public:
    explicit NotingList(VisualSources* s, bool markSelection = false) : OptionList(s, markSelection, 0) {}
    void OnRowActivated(WidgetWindow*) override { log.push_back(std::to_string(selectedKey)); }
    void OnRowActivatedByKey(WidgetWindow* w) override {
        log.push_back("key");
        OptionList::OnRowActivatedByKey(w);
    }
    std::vector<std::string> log;
};

struct ListRig : PointerRig {
    void SetUp() override {
        ControlRig::SetUp();
        background.SetBackgroundColour(kWindow);
        // Process-wide: an earlier test's last key must not hold the caret back.
        CaretManager<SimpleOption, int>::anchorPoint = kNoPoint;
    }
    // The pointer moves onto the middle of box.
    bool MoveOnto(const Box* box) {
        window.pointerPosition = centre_of(box);
        return window.DispatchMessage(MSG_POINTER_MOVE);
    }
    Model model;
};

// ---------------------------------------------------------------- caret navigation

// Six rows keyed 0 to 5, of which 0, 2, 3 and 5 are forgotten (hidden): 1 and 4 are shown.
struct CaretRig : ListRig {
    void SetUp() override {
        ListRig::SetUp();
        const char* names[6] = {"Zero", "One", "Two", "Three", "Four", "Five"};
        for (int i = 0; i < 6; ++i) row[i] = list.AddOption(cps(names[i]), i);
        for (int i : {0, 2, 3, 5}) list.Forget(row[i]);
        root.AddChild(&list);
        Open(Point{200, 240});
    }
    void TearDown() override {
        root.RemoveChild(&list);
        ListRig::TearDown();
    }
    NotingList list{Ready()};
    SimpleOption* row[6] = {};
};

TEST_F(ListRig, KeysOnAnEmptyListOnlyShowTheCaret) {
    NotingList list(&sources);
    root.AddChild(&list);
    Open();
    // An empty list has no area to be pointed at: it holds the grab.
    ASSERT_TRUE(window.GrabPointer(&list));
    using Key = bool (NotingList::*)(WidgetWindow*);
    for (Key key : {&NotingList::OnKeyDown, &NotingList::OnKeyUp, &NotingList::OnKeyLeft, &NotingList::OnKeyRight,
                    &NotingList::OnReturn}) {
        list.SetCaretShown(false, false, false);
        EXPECT_TRUE((list.*key)(&window));
        EXPECT_TRUE(list.caretShown);
        EXPECT_EQ(list.caretRow, nullptr);
    }
    EXPECT_FALSE(list.hasSelection);
    EXPECT_TRUE(list.log.empty());
    EXPECT_TRUE(list.HasNoOptions());
    // Neighbours in an empty row list: no row.
    SimpleOption* stray = list.AddOption(cps("Stray"), 7);
    const std::vector<SimpleOption*> none;
    EXPECT_EQ(list.FindNext(none, stray), nullptr);
    EXPECT_EQ(list.FindPrevious(none, stray), nullptr);
    EXPECT_EQ(list.FindNext(none, nullptr), nullptr);
    root.RemoveChild(&list);
}

TEST_F(CaretRig, ArrowKeysSkipHiddenRowsAndStopAtTheShownEnds) {
    ASSERT_TRUE(row[1]->hidden == false && row[4]->hidden == false);
    ASSERT_TRUE(row[0]->hidden && row[2]->hidden && row[3]->hidden && row[5]->hidden);
    // The pointer over the list takes the caret to the row under it.
    EXPECT_TRUE(MoveOnto(row[1]));
    ASSERT_EQ(list.caretRow, row[1]);
    ASSERT_TRUE(list.caretShown);
    EXPECT_TRUE(row[1]->stateBits & STATE_CARET);

    struct Step {
        int message;
        int expected;
    };
    // Down and Right pass over the two hidden rows between; on the last shown row (a hidden one
    // follows) they stay; Up and Left on the first shown row (a hidden one precedes) stay.
    const Step steps[] = {{MSG_KEY_DOWN, 4}, {MSG_KEY_DOWN, 4}, {MSG_KEY_RIGHT, 4}, {MSG_KEY_UP, 1},
                          {MSG_KEY_UP, 1},   {MSG_KEY_LEFT, 1}, {MSG_KEY_RIGHT, 4}, {MSG_KEY_LEFT, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(gui_message_name(s.message));
        EXPECT_TRUE(Send(s.message));
        EXPECT_EQ(list.caretRow, row[s.expected]);
        EXPECT_TRUE(list.caretShown);
        for (int i = 0; i < 6; ++i) EXPECT_EQ((row[i]->stateBits & STATE_CARET) != 0, i == s.expected) << i;
    }
    // The row hooks give the same answers on their own.
    EXPECT_EQ(list.RowBelow(row[1]), row[4]);
    EXPECT_EQ(list.RowBelow(row[4]), row[4]);
    EXPECT_EQ(list.RowAbove(row[4]), row[1]);
    EXPECT_EQ(list.RowAbove(row[1]), row[1]);
    EXPECT_EQ(list.FirstVisibleRow(), row[1]);
    EXPECT_EQ(list.LastVisibleRow(), row[4]);
}

TEST_F(CaretRig, TheFirstKeyAfterEscapeShowsTheCaretWhereItWas) {
    MoveOnto(row[1]);
    Send(MSG_KEY_DOWN);
    ASSERT_EQ(list.caretRow, row[4]);
    EXPECT_FALSE(Send(MSG_ESCAPE));  // Escape goes on to other boxes
    EXPECT_FALSE(list.caretShown);
    EXPECT_FALSE(row[4]->stateBits & STATE_CARET);
    EXPECT_EQ(list.caretRow, row[4]);
    // The pointer still rests over the list.
    window.SetCursorBox(&list);
    EXPECT_TRUE(Send(MSG_KEY_UP));
    EXPECT_EQ(list.caretRow, row[4]);
    EXPECT_TRUE(list.caretShown);
    EXPECT_TRUE(row[4]->stateBits & STATE_CARET);
    EXPECT_TRUE(Send(MSG_KEY_UP));
    EXPECT_EQ(list.caretRow, row[1]);
}

TEST_F(CaretRig, ThePointerTakesTheCaretExceptRightAfterAKey) {
    MoveOnto(row[1]);
    Send(MSG_KEY_DOWN);
    ASSERT_EQ(list.caretRow, row[4]);
    // The list keeps the grab (and the keyboard) while the pointer rests where the key found it.
    EXPECT_EQ(window.grabBox, &list);
    // A move message with the pointer still there leaves the caret on the key's row...
    EXPECT_TRUE(window.DispatchMessage(MSG_POINTER_MOVE));
    EXPECT_EQ(list.caretRow, row[4]);
    // ...and the next one lets the pointer take it again.
    EXPECT_TRUE(window.DispatchMessage(MSG_POINTER_MOVE));
    EXPECT_EQ(list.caretRow, row[1]);
    // A pointer that moved away from where the key found it takes the caret at once.
    Send(MSG_KEY_DOWN);
    ASSERT_EQ(list.caretRow, row[4]);
    window.pointerPosition.x += 3;  // still over row 1
    EXPECT_TRUE(window.DispatchMessage(MSG_POINTER_MOVE));
    EXPECT_EQ(list.caretRow, row[1]);
    // Off the list the caret is hidden where it is.
    PointOutside();
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_FALSE(list.caretShown);
    EXPECT_EQ(list.caretRow, row[1]);
}

TEST_F(CaretRig, APressAndReturnActivateTheCaretRow) {
    MoveOnto(row[4]);
    EXPECT_TRUE(Press());
    EXPECT_EQ(list.log, (std::vector<std::string>{"4"}));
    EXPECT_TRUE(list.hasSelection);
    EXPECT_EQ(list.selectedKey, 4);
    EXPECT_TRUE(Send(MSG_KEY_UP));
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_EQ(list.log, (std::vector<std::string>{"4", "key", "1"}));
    EXPECT_EQ(list.selectedKey, 1);
    EXPECT_TRUE(Send(MSG_MULTI_KEY));
    EXPECT_EQ(list.log, (std::vector<std::string>{"4", "key", "1", "key", "1"}));
    // Without markSelection no row carries the selection mark.
    for (SimpleOption* r : row) EXPECT_FALSE(r->stateBits & STATE_PRESSED);
}

TEST_F(CaretRig, ADisabledListShowsTheCaretButSelectsNothing) {
    list.SetEnabled(false);
    for (SimpleOption* r : row) EXPECT_TRUE(r->stateBits & STATE_DISABLED);
    MoveOnto(row[4]);
    list.SetCaretShown(false, false, false);
    Press();
    EXPECT_TRUE(list.caretShown);
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_TRUE(list.caretShown);
    EXPECT_FALSE(list.hasSelection);
    EXPECT_TRUE(list.log.empty());
    // A disabled row is not a hidden one: the caret still moves over it.
    EXPECT_TRUE(Send(MSG_KEY_UP));
    EXPECT_EQ(list.caretRow, row[1]);
    list.SetEnabled(true);
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_EQ(list.log, (std::vector<std::string>{"key", "1"}));
    // Rows that come while the list is disabled look disabled too.
    list.RemoveChild(row[1]);
    list.SetEnabled(false);
    EXPECT_TRUE(list.AddOption(cps("Late"), 9)->stateBits & STATE_DISABLED);
    EXPECT_FALSE(row[1]->stateBits & STATE_DISABLED);  // out of the list while it was disabled
    list.AddRow(row[1]);
    EXPECT_TRUE(row[1]->stateBits & STATE_DISABLED);
}

TEST_F(CaretRig, AForgottenRowIsHiddenAndPassedOverUntilItsKeyComesBack) {
    list.Forget(row[4]);
    EXPECT_TRUE(row[4]->hidden);
    EXPECT_FALSE(list.HasRow(row[4]));
    EXPECT_TRUE(list.HasKey(4));
    EXPECT_EQ(list.keyRows.at(4), row[4]);
    EXPECT_NE(std::find(list.rows.begin(), list.rows.end(), row[4]), list.rows.end());
    // Nothing is shown below row 1 now.
    EXPECT_EQ(list.RowBelow(row[1]), row[1]);
    list.SetNodeKey(row[2], 2);
    EXPECT_FALSE(row[2]->hidden);
    EXPECT_EQ(list.RowBelow(row[1]), row[2]);
    EXPECT_EQ(list.RowBelow(row[2]), row[2]);
    EXPECT_EQ(list.RowAbove(row[2]), row[1]);
}

TEST_F(CaretRig, RowsComeAndGoOnlyThroughTheListsOwnOperations) {
    // A box added from outside is not taken.
    Box stranger;
    const size_t count = list.children.size();
    list.AddChild(&stranger);
    EXPECT_EQ(list.children.size(), count);
    EXPECT_EQ(stranger.parent, nullptr);
    // A row taken out leaves the row vector and does not keep the caret; AddRow puts it back
    // at the end with its key.
    list.SetCaretRow(row[1], true, false);
    EXPECT_TRUE(list.RemoveChild(row[1]));
    EXPECT_EQ(list.caretRow, nullptr);
    EXPECT_FALSE(row[1]->stateBits & STATE_CARET);
    EXPECT_EQ(std::find(list.rows.begin(), list.rows.end(), row[1]), list.rows.end());
    list.AddRow(row[1]);
    EXPECT_EQ(list.rows.back(), row[1]);
    EXPECT_EQ(list.children.back(), row[1]);
    EXPECT_EQ(list.rowKeys.at(row[1]), 1);
    EXPECT_EQ(list.RowBelow(row[4]), row[1]);
    // Taking every row out clears the selection; the rows live on with the list.
    list.SetSelectedKey(4);
    list.RemoveAllChildren();
    EXPECT_TRUE(list.HasNoOptions());
    EXPECT_FALSE(list.hasSelection);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.ownedRows.size(), 6u);
}

// ---------------------------------------------------------------- lists of enumerations

// The drop-down box as its option list sees it: the two value texts, the inactive looks and
// the floater's open state.
class FakeDropDownBox : public OrderedMultiBox {
public:
    explicit FakeDropDownBox(VisualSources* s)
        : OrderedMultiBox(0), valueText(s, 2, {}, TEXT_ELIDE, true, 0, 23), headerValueText(s, 2, {}, TEXT_ELIDE, true, 0, 23) {}
    TextBox* GetValueText() { return &valueText; }
    TextBox* GetHeaderValueText() { return &headerValueText; }
    void SetInactive(bool inactive, bool captionInactive) {
        this->inactive = inactive;
        this->captionInactive = captionInactive;
    }
    void SetOpen(bool want) { open = want; }
    void SetEnabled(bool e) override { enabledLook = e; }

    int16_t styleVariant = 0;
    TextBox valueText;
    TextBox headerValueText;
    bool inactive = false;
    bool captionInactive = false;
    bool open = true;
    bool enabledLook = true;
};

// The drop-down button: no value texts.
class FakeDropDownButton : public OrderedMultiBox {
public:
    FakeDropDownButton() : OrderedMultiBox(0) {}
    void SetInactive(bool, bool) {}
    void SetOpen(bool want) { open = want; }
    int16_t styleVariant = 0;
    bool open = true;
};

using BoxList = ParamOptionList<FakeDropDownBox>;
using ButtonList = ParamOptionList<FakeDropDownButton>;

struct EnumListRig : ListRig {
    PEnum* MakeEnum(int32_t id, const EnumOption* options, int count, int32_t value, bool unknownAllowed = false,
                    const char* label = "Mode|%s") {
        return declare<PEnum>(model, pool(model), id, TYPE_ENUM, options, unknownAllowed, count, 1, value, key_of(),
                              names_of("Section"), names_of("Mode"), labels(label), false);
    }
    std::vector<SimpleOption*> Shown(const OptionList& list) {
        std::vector<SimpleOption*> out;
        for (Box* b : list.children)
            if (!b->hidden) out.push_back(static_cast<SimpleOption*>(b));
        return out;
    }
    FakeDropDownBox box{Ready()};
};

const EnumOption kOffAuto[] = {{0, "off", "Off"}, {1, "auto", "Automatic"}};

TEST_F(EnumListRig, TheReserveFollowsTheLongestShownRow) {
    PEnum* e = MakeEnum(901, kOffAuto, 2, 0);
    BoxList list(&sources, e, &box, nullptr);
    ASSERT_EQ(list.children.size(), 2u);
    // "Automatic" (9) plus the ellipsis less one character.
    EXPECT_EQ(list.reservedChars, 11);
    EXPECT_EQ(box.valueText.reservedChars, 11);
    EXPECT_EQ(box.headerValueText.reservedChars, 11);
    list.Forget(list.keyRows.at(1));
    EXPECT_EQ(list.reservedChars, 5);  // "Off"
    EXPECT_EQ(box.valueText.reservedChars, 5);
    list.Forget(list.keyRows.at(0));
    EXPECT_EQ(list.reservedChars, 0);
    EXPECT_EQ(box.headerValueText.reservedChars, 0);
    // The value texts show the current option.
    EXPECT_EQ(text_of(&box.valueText), "Off");
    EXPECT_EQ(text_of(&box.headerValueText), "Off");
}

TEST_F(EnumListRig, AnUnknownValueWithoutOptionsIsOneNotDetectedRow) {
    PEnum* e = MakeEnum(902, nullptr, 0, 5, true);
    ASSERT_TRUE(e->SetFromSettingText(0, "Card X"));
    ASSERT_TRUE(e->IsUnknownActive());
    BoxList list(&sources, e, &box, nullptr);
    ASSERT_EQ(list.children.size(), 1u);
    auto* only = static_cast<SimpleOption*>(list.children[0]);
    EXPECT_EQ(text_of(only), "Card X (not detected)");
    EXPECT_FALSE(only->hidden);
    EXPECT_EQ(list.rowKeys.at(only), kEnumUnknownValue);
    EXPECT_EQ(list.keyRows.at(kEnumUnknownValue), only);
    // The plain enumeration selects it.
    EXPECT_TRUE(list.hasSelection);
    EXPECT_EQ(list.selectedKey, kEnumUnknownValue);
    EXPECT_TRUE(only->stateBits & STATE_PRESSED);
    EXPECT_EQ(text_of(&box.valueText), "Card X (not detected)");
}

TEST_F(EnumListRig, ARebuildKeepsDroppedRowsAndReusesThemWhenTheirKeysReturn) {
    std::vector<EnumOption> first = {{1, "a", "Alpha"}, {2, "b", "Bravo"}, {3, "c", "Charlie"}};
    PEnum* e = MakeEnum(903, first.data(), 3, 1);
    BoxList list(&sources, e, &box, nullptr);
    ASSERT_EQ(list.ownedRows.size(), 3u);
    SimpleOption* charlie = list.keyRows.at(3);

    std::vector<EnumOption> fewer = {{1, "a", "Alpha"}, {2, "b", "Bravo"}};
    e->SetOptionList(fewer.data(), 2);
    list.controller.Refresh();
    EXPECT_EQ(list.children.size(), 2u);
    EXPECT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.ownedRows.size(), 3u);  // nothing deleted
    EXPECT_EQ(charlie->parent, nullptr);
    EXPECT_EQ(list.keyRows.at(3), charlie);
    EXPECT_EQ(list.reservedChars, 7);  // "Charlie" no longer counts: "Alpha", "Bravo" + 2

    std::vector<EnumOption> back = {{3, "c", "Charlie 2"}, {1, "a", "Alpha"}, {2, "b", "Bravo"}};
    e->SetOptionList(back.data(), 3);
    list.controller.Refresh();
    ASSERT_EQ(list.children.size(), 3u);
    EXPECT_EQ(list.ownedRows.size(), 3u);
    EXPECT_EQ(list.children[0], charlie);  // the same row, first as in the table
    EXPECT_EQ(text_of(charlie), "Charlie 2");
    EXPECT_FALSE(charlie->hidden);
    EXPECT_EQ(list.rows, (std::vector<SimpleOption*>{charlie, list.keyRows.at(1), list.keyRows.at(2)}));
}

TEST_F(EnumListRig, APlainEnumerationMarksItsSelectedRowAndAnActionOneNone) {
    const EnumOption options[] = {{10, "x", "Ten"}, {20, "y", "Twenty"}, {30, "z", "Thirty"}};
    PEnum* e = MakeEnum(904, options, 3, 20);
    BoxList list(&sources, e, &box, nullptr);
    EXPECT_TRUE(list.markSelection);
    EXPECT_EQ(list.caretRow, list.keyRows.at(20));
    EXPECT_FALSE(list.caretShown);
    for (auto& [key, row] : list.keyRows) EXPECT_EQ((row->stateBits & STATE_PRESSED) != 0, key == 20) << key;
    EXPECT_EQ(text_of(&box.valueText), "Twenty");
    ASSERT_TRUE(e->SetAndNotify(30));
    list.controller.Refresh();
    for (auto& [key, row] : list.keyRows) EXPECT_EQ((row->stateBits & STATE_PRESSED) != 0, key == 30) << key;

    // Picking a row sets the value and closes the floater.
    root.AddChild(&list);
    Open(Point{200, 240});
    MoveOnto(list.keyRows.at(10));
    EXPECT_TRUE(Press());
    EXPECT_EQ(e->value.load(), 10);
    EXPECT_FALSE(box.open);
    // Disabled: the press changes nothing and the floater stays open.
    box.open = true;
    list.SetEnabled(false);
    EXPECT_FALSE(box.enabledLook);
    MoveOnto(list.keyRows.at(20));
    Press();
    EXPECT_EQ(e->value.load(), 10);
    EXPECT_TRUE(box.open);
    root.RemoveChild(&list);

    static const EnumOption actions[] = {{1, "load", "Load"}, {2, "save", "Save"}};
    auto* action = declare<PEnumAction>(model, pool(model), 905, TYPE_ENUMACTION, actions, 2, names_of("Act"),
                                        labels("Act|%s"), false);
    FakeDropDownButton button;
    ButtonList actionList(&sources, action, &button, nullptr);
    EXPECT_FALSE(actionList.markSelection);
    EXPECT_EQ(actionList.children.size(), 2u);
    for (Box* b : actionList.children) EXPECT_FALSE(b->stateBits & STATE_PRESSED);
}

TEST_F(EnumListRig, AnEmptyDisplayTextHidesItsRow) {
    const EnumOption options[] = {{1, "a", "Alpha"}, {2, "none", ""}, {3, "c", "Charlie"}};
    PEnum* e = MakeEnum(906, options, 3, 1);
    BoxList list(&sources, e, &box, nullptr);
    ASSERT_EQ(list.children.size(), 3u);
    EXPECT_TRUE(list.keyRows.at(2)->hidden);
    EXPECT_EQ(Shown(list).size(), 2u);
    EXPECT_EQ(list.reservedChars, 9);  // "Charlie" + 2
    EXPECT_EQ(list.RowBelow(list.keyRows.at(1)), list.keyRows.at(3));
}

TEST_F(EnumListRig, AValueNamingNoOptionIsReportedOnceAndSelectsNoRow) {
    const EnumOption first[] = {{1, "a", "Alpha"}, {2, "b", "Bravo"}};
    PEnum* e = MakeEnum(907, first, 2, 1);
    BoxList list(&sources, e, &box, nullptr);
    // A list without the value: the item falls back to its factory value 1, which the list lacks
    // too (a state of the item, not an overrun); then a value that names no option either.
    static const EnumOption other[] = {{3, "c", "Charlie"}, {4, "d", "Delta"}};
    testing::internal::CaptureStderr();
    e->SetOptionList(other, 2);
    list.controller.Refresh();
    ASSERT_EQ(e->value.load(), 1);
    const std::string atFactory = testing::internal::GetCapturedStderr();
    EXPECT_EQ(atFactory.find("while unknown is not active"), std::string::npos) << atFactory;
    testing::internal::CaptureStderr();
    e->value.store(5);
    for (int i = 0; i < 10; ++i) list.controller.Refresh();
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(e->value.load(), 5);
    const std::string line = "Enum " + std::string(param_id_name(907)) + " index is 2/2 while unknown is not active\n";
    const size_t at = printed.find(line);
    EXPECT_NE(at, std::string::npos) << printed;
    EXPECT_EQ(printed.find("while unknown is not active", at + line.size()), std::string::npos) << printed;
    EXPECT_TRUE(list.hasSelection);
    EXPECT_EQ(list.selectedKey, kEnumUnknownValue);
    EXPECT_EQ(list.GetSelectedRow(), nullptr);
    EXPECT_EQ(list.caretRow, nullptr);
    ASSERT_EQ(list.rows.size(), 2u);
    for (SimpleOption* row : list.rows) EXPECT_FALSE(row->stateBits & STATE_PRESSED);
}

TEST_F(EnumListRig, AValueTextWithoutValuePartShowsThePlaceholder) {
    PEnum* e = MakeEnum(908, kOffAuto, 2, 1, false, "Mode");
    BoxList list(&sources, e, &box, nullptr);
    EXPECT_EQ(text_of(&box.valueText), "-- nothing entered --");
    EXPECT_EQ(text_of(&box.headerValueText), "-- nothing entered --");
}

TEST_F(EnumListRig, TheActiveStatesGreyTheOwnerAndEveryRow) {
    PEnum* e = MakeEnum(909, kOffAuto, 2, 0);
    PEnum* second = MakeEnum(910, kOffAuto, 2, 0);
    BoxList list(&sources, e, &box, second);
    e->active.store(false);
    list.UpdateActiveState();
    EXPECT_TRUE(box.inactive);
    EXPECT_FALSE(box.captionInactive);  // the secondary parameter is still active
    for (Box* b : list.children) EXPECT_TRUE(b->stateBits & STATE_INACTIVE);
    EXPECT_TRUE(list.stateBits & STATE_INACTIVE);
    e->active.store(true);
    second->active.store(false);
    list.UpdateActiveState();
    EXPECT_FALSE(box.inactive);
    EXPECT_TRUE(box.captionInactive);
    for (Box* b : list.children) EXPECT_FALSE(b->stateBits & STATE_INACTIVE);
}

TEST_F(EnumListRig, ADestroyedListLeavesItsParameter) {
    PEnum* e = MakeEnum(911, kOffAuto, 2, 0);
    PEnum* second = MakeEnum(912, kOffAuto, 2, 0);
    {
        BoxList list(&sources, e, &box, second);
        EXPECT_EQ(e->ControlCount(), 1u);
        EXPECT_EQ(box.paramControl, &list.controller);
        EXPECT_EQ(list.paramControl, nullptr);
        // The parameter hides the list, and with it the drop-down.
        list.SetHiddenByModel(true);
        EXPECT_TRUE(box.hiddenByModel);
        list.SetHiddenByModel(false);
        EXPECT_FALSE(box.hiddenByModel);
    }
    EXPECT_EQ(e->ControlCount(), 0u);
    EXPECT_EQ(e->DependentCount(), 0u);
    EXPECT_EQ(second->DependentCount(), 0u);
    EXPECT_EQ(box.paramControl, nullptr);
    // The model's update reaches no widget that is gone.
    ASSERT_TRUE(e->SetAndNotify(1));
    e->MarkContentChanged(-1);
    e->UpdateControls();
}

// ---------------------------------------------------------------- the look

// The list's rows are painted in the option-row colours their state bits select: the caret row
// in the main accent (its whole row line, which is where the caret stands), the selected row in
// the pressed colour, the others in the idle one; hidden rows take no room, the rows follow each
// other down the list's content with the list's one-pixel spacing. The glyphs come from the
// font renderer and are left out of the comparison.
TEST_F(ListRig, AListWithItsCaretAsDrawn) {
    OptionList list(&sources, true, 0);
    const char* names[5] = {"Monitor", "Studio", "Hidden", "Air chain", "Backup"};
    SimpleOption* row[5];
    for (int i = 0; i < 5; ++i) row[i] = list.AddOption(cps(names[i]), i);
    list.Forget(row[2]);
    list.SetSelectedKey(1);
    list.SetCaretRow(row[3], true, false);
    root.AddChild(&list);
    PointOutside();
    Open(Point{160, 120});
    Paint();

    // The caret's colour is the main accent, opaque; the selected row's differs from the idle one.
    const uint32_t accent = 0xFF000000u | theme.mainAccentColour;
    EXPECT_EQ(resolve_state_colour(theme.optionRow.background, STATE_CARET) | 0xFF000000u, accent);
    EXPECT_EQ(row[3]->stateBits & (STATE_CARET | STATE_PRESSED), STATE_CARET);
    EXPECT_EQ(row[1]->stateBits & (STATE_CARET | STATE_PRESSED), STATE_PRESSED);

    const int64_t w = buffer.width, h = buffer.height;
    DrawBufferBase ref;
    ref.Resize(Point{w, h});
    auto fill = [&](const Rect& r, uint32_t colour) {
        const Rect old = ref.SetClip(r);
        if ((colour >> 24) == 255) ref.Fill(colour);
        else if (colour >> 24) ref.FillBlended(colour);
        ref.SetClip(old);
    };
    fill(Rect{0, w, 0, h}, kWindow);
    std::vector<Rect> glyphs;
    const SimpleOption* previous = nullptr;
    const Insets listInsets = list.GetInsets();
    for (int i = 0; i < 5; ++i) {
        const SimpleOption& r = *row[i];
        if (r.hidden) continue;
        const Rect frame{r.position.x, r.position.x + r.size.x, r.position.y, r.position.y + r.size.y};
        // Stacked from the list's content top, one pixel apart, as wide as the list's content.
        if (previous) EXPECT_EQ(r.position.y, previous->position.y + previous->size.y + 1) << i;
        else EXPECT_EQ(r.position.y, list.position.y + listInsets.top);
        EXPECT_EQ(r.size.x, list.size.x - listInsets.left - listInsets.right);
        previous = &r;
        // The state colour composited over what the list shows through, with the style's alpha.
        const uint32_t face = blend_over(kWindow, resolve_state_colour(theme.optionRow.background, r.stateBits));
        fill(frame, (face & 0x00FFFFFFu) | (static_cast<uint32_t>(theme.optionRow.backgroundAlpha) << 24));
        glyphs.push_back(Rect{r.contentOrigin.x, r.contentOrigin.x + r.content->size.x, r.contentOrigin.y,
                              r.contentOrigin.y + r.content->size.y});
    }
    ASSERT_EQ(glyphs.size(), 4u);
    // The caret row is the accent all over, outside its glyphs.
    int64_t differing = 0, compared = 0, caretPixels = 0;
    for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 0; x < w; ++x) {
            bool inGlyphs = false;
            for (const Rect& g : glyphs) inGlyphs |= point_in_rect(g, Point{x, y});
            if (inGlyphs) continue;
            const size_t at = static_cast<size_t>(y * w + x);
            ++compared;
            if (ref.pixels[at] != buffer.pixels[at]) ++differing;
            if (point_in_rect(Rect{row[3]->position.x, row[3]->position.x + row[3]->size.x, row[3]->position.y,
                                   row[3]->position.y + row[3]->size.y},
                              Point{x, y})) {
                ++caretPixels;
                EXPECT_EQ(buffer.pixels[at], accent) << x << "," << y;
            }
        }
    }
    EXPECT_GT(caretPixels, 0);
    EXPECT_GT(compared, w * h / 2);
    EXPECT_EQ(differing, 0);
    testsupport::TempDir dir;
    EXPECT_TRUE(golden::write_png(dir.file("option_list_caret.png"), buffer.pixels.data(), static_cast<int>(w),
                                  static_cast<int>(h)));
    if (differing) {
        golden::write_png(dir.file("option_list_caret.expected.png"), ref.pixels.data(), static_cast<int>(w),
                          static_cast<int>(h));
    }
    root.RemoveChild(&list);
}

// ---------------------------------------------------------------- scrolling a long list

// A draw buffer that adds up the area each fill covers.
class FillCountingBuffer : public DrawBufferBase {
public:
    void Fill(uint32_t colour) override {
        Count();
        DrawBufferBase::Fill(colour);
    }
    void FillBlended(uint32_t colour) override {
        Count();
        DrawBufferBase::FillBlended(colour);
    }
    void Count() {
        if (!clip.IsEmpty()) filled += (clip.right - clip.left) * (clip.bottom - clip.top);
    }
    int64_t filled = 0;
};

// One wheel step over a list of 2,000 rows in a scroll container smaller than the window: the
// paint step that follows redraws pixels of the viewport only, each at most once per layer that
// lies there (the window's background, a row's face, the bar's track and its thumb), whatever
// the length of the list.
TEST_F(ListRig, AWheelStepOverALongListRepaintsOnlyTheViewport) {
    constexpr int64_t kBar = 10;
    OptionList list(&sources, true, 0);
    for (int i = 0; i < 2000; ++i) list.AddOption(cps(("Option " + std::to_string(i)).c_str()), i);
    SizeStyle style;
    style.SetExtent(kBar);
    style.SetOffsets(0, 0);
    ScrollableBox scroll(&sources, &list, 0);
    scroll.SetSizeStyle(&style);
    scroll.SetStretch(4, 0);  // the window's width, a height of its own
    scroll.SetFixedSize(Point{200, 240});
    root.AddChild(&scroll);
    FillCountingBuffer counting;
    window.drawBuffer = &counting;
    window.windowSize = Point{200, 400};
    window.resizePending = true;
    paint_window(window, counting);
    ASSERT_TRUE(scroll.scrollNeeded[1]);
    const Rect view{scroll.position.x, scroll.position.x + scroll.size.x, scroll.position.y, scroll.position.y + scroll.size.y};
    ASSERT_EQ(view.right - view.left, 200);
    ASSERT_EQ(view.bottom - view.top, 240);
    const int64_t area = 200 * 240;

    constexpr uint32_t kUntouched = 0x12345678u;  // no colour the interface paints
    std::fill(counting.pixels.begin(), counting.pixels.end(), kUntouched);
    counting.filled = 0;
    window.pointerPosition = Point{(view.left + view.right) / 2, (view.top + view.bottom) / 2};
    ASSERT_TRUE(window.DispatchScroll(0.0f, 1.0f));  // one notch (turned down) towards the end
    paint_window(window, counting);
    ASSERT_GT(scroll.vertical.value, 0.0f);
    ASSERT_LT(list.contentOffset.y, 0);  // the list moved up

    int64_t inside = 0, outside = 0;
    for (int64_t y = 0; y < counting.height; ++y)
        for (int64_t x = 0; x < counting.width; ++x) {
            if (counting.pixels[static_cast<size_t>(y * counting.width + x)] == kUntouched) continue;
            ++(point_in_rect(view, Point{x, y}) ? inside : outside);
        }
    EXPECT_EQ(outside, 0);
    // The rows' part of the viewport (left of the bar) is drawn again whole.
    EXPECT_GE(inside, (200 - kBar) * 240);
    EXPECT_LE(counting.filled, 4 * area);
    root.RemoveChild(&scroll);
    window.drawBuffer = &buffer;
}

}  // namespace
