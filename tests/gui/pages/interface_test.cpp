// The root interface of the main window: the frame that each frame option builds (layers,
// page area, menu panel, keypad, floating layer), page URLs, Ctrl+V answered by the root, the
// menu panel following its setting at the periodic update, the tooltip on the floating layer,
// toggle-page buttons and the menus' header style in the widgets made into their holders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui/controls/keypad.h"
#include "gui/controls/text_entry_field.h"
#include "gui/widgets/screen_splitter.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/pages/control_group.h"
#include "gui/pages/frame_rig.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/navigation/modal_page_button.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/widget_options.h"
#include "params/p_structural.h"

using namespace frametest;

namespace {

// Looks for the box itself by address, so two boxes of equal content never count as the same one.
bool contains(const std::vector<Box*>& list, const Box* b) { return std::find(list.begin(), list.end(), b) != list.end(); }

// Runs the twelve combinations of three menu modes, keypad on or off and floating layer on or off.
// Each pass builds a new frame on the same model and checks the tree by pointers, so a part that
// is present but hangs under the wrong parent or in the wrong order fails too.
TEST_F(FrameRig, FrameOptionsBuildTheirFrame) {
    // Declared once and shared by all passes, since the parameter belongs to the model and not to
    // the frame that Build replaces.
    PBool* menuHidden = DeclareBool(PARAM_NavMenu_Hidden, false, "Left navigation hidden|%s");
    for (int32_t menuMode : {0, 1, 2})
        for (int32_t keypad : {0, 1})
            for (int32_t floating : {0, 1}) {
                SCOPED_TRACE("menuMode " + std::to_string(menuMode) + " keypad " + std::to_string(keypad) +
                             " floatingLayer " + std::to_string(floating));
                // Clears the state left by the pass before. A frame with a menu panel turns the
                // setting active, so without this reset the check for modes 1 and 2 could pass on
                // the value of an earlier frame.
                menuHidden->SetEnabled(false);
                Interface* ui = Build(frame_options(menuMode, keypad, floating));
                Open();
                // The layers, bottom to top.
                const std::vector<Box*> layers{&ui->mainColumn,        &ui->warningHost,  &ui->popupSelector,
                                               &ui->secondWarningHost, &ui->overlayLayer, &ui->floatingLayer};
                // Compares the whole vector, so an extra layer or a swapped pair fails as well.
                // The order matters because a later child lies above an earlier one.
                EXPECT_EQ(ui->children, layers);
                EXPECT_TRUE(contains(ui->overlayLayer.children, ui->contextMenu.get()));
                EXPECT_TRUE(ui->overlayLayer.hitChildrenOnly);
                EXPECT_TRUE(ui->floatingLayer.hitChildrenOnly);
                EXPECT_EQ(ui->floatingLayer.children,
                          (std::vector<Box*>{ui->lastLoaded.label.get(), &ui->tooltip}));
                EXPECT_FALSE(ui->effectivelyHidden);

                // Where the page area lies.
                Box* container = &ui->mainColumn;
                if (keypad) {
                    ASSERT_NE(ui->keypad, nullptr);
                    ASSERT_NE(ui->keypadRow, nullptr);
                    EXPECT_EQ(ui->keypadRow->parent, &ui->mainColumn);
                    EXPECT_EQ(ui->keypadRow->children.back(), ui->keypad);
                    EXPECT_EQ(ui->GetKeypad(), ui->keypad);
                    // From here on container is the box expected to hold the page area or its
                    // split: the keypad row when there is a keypad, otherwise the main column. The
                    // parent checks below rely on it.
                    container = ui->keypadRow;
                } else {
                    EXPECT_EQ(ui->keypad, nullptr);
                    EXPECT_EQ(ui->keypadRow, nullptr);
                    EXPECT_EQ(ui->GetKeypad(), nullptr);
                }
                if (menuMode == 0) {
                    EXPECT_EQ(ui->menuNavigator, nullptr);
                    EXPECT_EQ(ui->miniInfo, nullptr);
                    EXPECT_EQ(ui->menuPanel, nullptr);
                    // Without a menu there is no split in between, so the page area hangs directly
                    // in the container.
                    EXPECT_EQ(ui->pageArea.parent, container);
                    EXPECT_FALSE(menuHidden->active.load());
                    ui->SetMenuVisible(false);  // nothing to hide
                    EXPECT_FALSE(ui->pageArea.hiddenByCode);
                } else {
                    ASSERT_NE(ui->menuPanel, nullptr);
                    ASSERT_NE(ui->pageSplit, nullptr);
                    EXPECT_EQ(ui->pageSplit->parent, container);
                    EXPECT_EQ(ui->menuPanel->children,
                              (std::vector<Box*>{ui->menuScroller, ui->miniInfoScroller}));
                    // Mode 1 puts the panel before the page area and mode 2 puts it after. The
                    // distribution changes along with it, so in both modes it is named from the
                    // panel's end: from the first child in mode 1, from the last in mode 2.
                    const std::vector<Box*> order = menuMode == 1 ? std::vector<Box*>{ui->menuPanel, &ui->pageArea}
                                                                  : std::vector<Box*>{&ui->pageArea, ui->menuPanel};
                    EXPECT_EQ(ui->pageSplit->children, order);
                    EXPECT_EQ(ui->pageSplit->distribution, menuMode == 1 ? DISTRIBUTE_FROM_FIRST : DISTRIBUTE_FROM_LAST);
                    EXPECT_TRUE(menuHidden->active.load());
                    ui->SetMenuVisible(false);
                    EXPECT_TRUE(ui->menuPanel->hiddenByCode);
                    ui->SetMenuVisible(true);
                    EXPECT_FALSE(ui->menuPanel->hiddenByCode);
                }
                // The keypad row sits at the far end of the page area.
                if (keypad) {
                    // The cast gives both arms of the conditional the type Box*, since the page
                    // area and the split are of different classes. Together with the check of
                    // children.back() above this fixes both ends of the row.
                    EXPECT_EQ(ui->keypadRow->children.front(),
                              menuMode == 0 ? static_cast<Box*>(&ui->pageArea) : ui->pageSplit);
                }

                // The floating layer with the tooltip and the label.
                EXPECT_EQ(ui->floatingLayer.hiddenByCode, floating != 1);
                ui->tooltip.SetText("A long text", false);
                // Show clears the tooltip's own hiding, but effectivelyHidden also takes in the
                // parents. With the floating option at 0 the hidden layer therefore keeps the
                // tooltip out of sight even after this call.
                ui->tooltip.Show();
                EXPECT_EQ(ui->tooltip.effectivelyHidden, floating != 1);
                EXPECT_EQ(ui->meterBarScroll, true);

                // A press on the keypad counts as on the keypad only when there is one.
                window.pointerPosition = keypad ? centre(*ui->keypad) : Point{5, 5};
                // With a keypad the pointer already stands on its centre here, so the false answer
                // below comes from the keypad being hidden and not from the pointer being
                // elsewhere.
                window.DispatchMessage(MSG_POINTER_MOVE);
                EXPECT_FALSE(ui->IsKeypadUnderPointer());  // hidden until a field is edited
                if (keypad) {
                    ui->keypad->Show();
                    // The frame is opened again after Show, before the keypad's centre is read for
                    // the pointer, so the position is taken with the keypad in view.
                    Open();
                    ASSERT_FALSE(ui->keypad->effectivelyHidden);
                    window.pointerPosition = centre(*ui->keypad);
                    EXPECT_TRUE(ui->IsKeypadUnderPointer());
                    // No pointer message is sent after these assignments. The answer has to change
                    // with window.pointerPosition alone.
                    window.pointerPosition = Point{-20, -20};
                    EXPECT_FALSE(ui->IsKeypadUnderPointer());
                }
            }
}

// Just the value 1 turns scrolling on. The 2 in the list makes sure the option is compared with 1
// and not read as zero or non-zero, which would make 2 count as on.
TEST_F(FrameRig, MeterBarScrollFollowsItsOption) {
    for (int32_t value : {1, 0, 2}) {
        FrameOptions o = frame_options(1, 0, 1);
        o.values[FrameOptions::kMeterBarScroll] = value;
        EXPECT_EQ(Build(o)->meterBarScroll, value == 1) << value;
    }
}

// The join is plain concatenation, and the parent is passed by pointer so that null can mean a
// page with no parent. In that case the text alone is the URL, with or without a leading slash.
TEST(PageUrls, TheParentsUrlIsFollowedByTheText) {
    const std::string processing = "/processing";
    struct Case {
        const std::string* parent;
        const char* text;
        const char* url;
    } cases[] = {
        {&processing, "/bass", "/processing/bass"},
        {&processing, "bass", "/processingbass"},  // glued on, nothing inserted
        {&processing, "", "/processing"},
        {nullptr, "/bass", "/bass"},
        {nullptr, "bass", "bass"},
    };
    for (const Case& c : cases) EXPECT_EQ(join_page_url(c.parent, c.text), c.url) << c.text;
}

// Pasting takes two messages: MSG_PASTE makes the root ask the window for the clipboard, and
// MSG_PASTE_READY later delivers the text to the field being edited. The test window counts the
// requests, which shows that the root asked even when nothing came of it.
TEST_F(FrameRig, CtrlVIsAnsweredByTheRootAndTheFieldBeingEditedGetsTheText) {
    Interface* ui = Build(frame_options(0, 0, 1));
    // The field lives on the stack while the interface belongs to the rig and outlives it, so the
    // field has to be taken out of the page area at the end of the test.
    TextEntryField field(&ui->sources, false, false);
    field.SetMaxChars(40, 40);
    field.SetText("ab", false);
    ui->pageArea.AddChild(&field);
    Open(Point{400, 300});
    window.pointerPosition = centre(field);
    window.DispatchMessage(MSG_POINTER_MOVE);
    window.DispatchMessage(MSG_LEFT_DOWN);
    window.DispatchMessage(MSG_LEFT_UP);
    ASSERT_TRUE(field.editing);
    // Moves the caret behind "ab". The click at the field's centre may have put it elsewhere, and
    // the final "abcd" holds only when the pasted "cd" goes in at the end.
    window.DispatchMessage(MSG_END);

    // No owner of the clipboard: the root asks, nothing arrives.
    window.clipboardOwned = false;
    EXPECT_FALSE(window.DispatchMessage(MSG_PASTE));
    // The request is counted although the dispatch returned false: the root did ask, and the
    // return value tells that there was no owner to answer.
    EXPECT_EQ(window.pasteRequests, 1);
    EXPECT_EQ(field.codepoints, make_codepoints("ab"));

    window.clipboard = make_codepoints("cd");
    window.clipboardOwned = true;
    EXPECT_TRUE(window.DispatchMessage(MSG_PASTE));
    EXPECT_EQ(window.pasteRequests, 2);
    EXPECT_TRUE(window.DispatchMessage(MSG_PASTE_READY));  // the data arrives
    EXPECT_EQ(field.codepoints, make_codepoints("abcd"));
    ui->pageArea.RemoveChild(&field);
}

// Changing the setting does nothing to the panel by itself. The model passes it on through its
// window requests during PeriodicUpdate, which is why every change below is followed by an update
// before the panel is expected to move.
TEST_F(FrameRig, TheHiddenMenuSettingHidesThePanelAtTheNextPeriodicUpdate) {
    PBool* menuHidden = DeclareBool(PARAM_NavMenu_Hidden, false, "Left navigation hidden|%s");
    MenuRequests requests;
    model.SetWindowRequests(&requests);
    Interface* ui = Build(frame_options(1, 0, 1));
    // The requests object is registered before Build but can learn of the interface only
    // afterwards. It has to be filled in before the first PeriodicUpdate, which already makes a
    // call.
    requests.ui = ui;
    Open();
    model.PeriodicUpdate();
    EXPECT_FALSE(ui->menuPanel->hiddenByCode);
    menuHidden->SetValue(true);
    EXPECT_FALSE(ui->menuPanel->hiddenByCode);  // not before the update
    model.PeriodicUpdate();
    EXPECT_TRUE(ui->menuPanel->hiddenByCode);
    // hiddenByCode changes with the update, while hidden is looked at after a paint has followed.
    Paint();
    EXPECT_TRUE(ui->menuPanel->hidden);
    menuHidden->SetValue(false);
    model.PeriodicUpdate();
    EXPECT_FALSE(ui->menuPanel->hiddenByCode);
    // Three updates give three calls, including the first one, where the setting still had its
    // declared value.
    EXPECT_EQ(requests.calls, 3);
    // The requests object is local to this test, so the model must let go of it before it is
    // destroyed.
    model.SetWindowRequests(nullptr);
}

TEST_F(FrameRig, TheTooltipTakesNoPressOrCursorAndHidesAfterItsPageCloses) {
    Interface* ui = Build(frame_options(0, 0, 1));
    // A plain box plays the page here, because hiding an ancestor of the tooltip's owner is what
    // matters. Both it and the text are locals and are detached at the end, first the page from
    // the interface, then the text from the page.
    OrderedMultiBox page(1);
    page.SetColourStyle(&theme.blockBackground);
    TextBox text(&ui->sources, 2, make_codepoints("Some text"), TEXT_FIXED, true, -1, -1);
    page.AddChild(&text);
    ui->pageArea.AddChild(&page);
    Open(Point{400, 300});
    // The owner ties the tooltip to the text box. When the page around that box is hidden, the
    // tooltip can tell that its owner is no longer visible.
    ui->tooltip.SetOwner(&text);
    ui->tooltip.SetText("Some text that was cut off", false);
    ui->tooltip.Show();
    Paint();
    ASSERT_FALSE(ui->tooltip.effectivelyHidden);

    // Under the pointer it neither takes the press nor sets the cursor.
    EXPECT_FALSE(ui->tooltip.ApplyCursor(&window));
    EXPECT_TRUE(ui->tooltip.hitChildrenOnly);
    window.pointerPosition = centre(ui->tooltip);
    window.DispatchMessage(MSG_POINTER_MOVE);
    // The pointer is on the tooltip's centre, so the cursor has to be settled by some other box or
    // by none.
    EXPECT_NE(window.cursorBox, &ui->tooltip);
    window.DispatchMessage(MSG_LEFT_DOWN);
    window.DispatchMessage(MSG_LEFT_UP);
    EXPECT_FALSE(ui->tooltip.hiddenByCode);

    // The page closes: the next move hides the tooltip.
    page.Hide();
    // Hiding the page leaves the tooltip as it was. The check is made on the next pointer move, so
    // the message below is needed.
    EXPECT_FALSE(ui->tooltip.hiddenByCode);
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_TRUE(ui->tooltip.hiddenByCode);
    // The owner is forgotten as well, so no pointer to the text box stays behind once the page and
    // its contents are gone.
    EXPECT_EQ(ui->tooltip.owner, nullptr);
    ui->pageArea.RemoveChild(&page);
    page.RemoveChild(&text);
}

}  // namespace

namespace {

// Uses the base root without any frame, so what is seen here comes from the tree and the request
// flag alone. The flag is read and cleared in one call, which lets several changes between two
// reads end in a single relayout.
TEST(InterfaceRoot, CountsAsShownAndNotesHitTestChangesOnce) {
    InterfaceBase root;
    EXPECT_FALSE(root.effectivelyHidden);  // no parent, still shown
    Box child;
    root.AddChild(&child);
    // Throws away a request that adding the child may have left, so that the true answer further
    // down can only come from NotifyHitTestChanged.
    root.TakeRelayoutRequest();
    EXPECT_FALSE(root.TakeRelayoutRequest());
    child.NotifyHitTestChanged();  // reaches the root through the tree
    EXPECT_TRUE(root.TakeRelayoutRequest());
    EXPECT_FALSE(root.TakeRelayoutRequest());
    root.Hide();
    EXPECT_TRUE(root.effectivelyHidden);
    EXPECT_TRUE(child.effectivelyHidden);
    root.Show();
    EXPECT_FALSE(root.effectivelyHidden);
    // The child is declared after the root and is therefore destroyed first, so it has to leave
    // the tree before the scope ends.
    root.RemoveChild(&child);
    // The base has no frame parts.
    EXPECT_EQ(root.GetMainColumn(), nullptr);
    EXPECT_EQ(root.GetTextFloater(), nullptr);
    EXPECT_EQ(root.GetLastLoadedLabel(), nullptr);
    EXPECT_FALSE(root.IsKeypadUnderPointer());
}

}  // namespace

namespace {

// Counts the calls instead of switching anything, so the test can tell that exactly one toggle
// reached the window.
struct FullscreenWindow : ClipboardWindow {
    void ToggleFullscreen() override { ++toggles; }
    int toggles = 0;
};

TEST_F(FrameRig, AltReturnReachesTheRootWhichTogglesFullscreen) {
    Interface* ui = Build(frame_options(1, 0, 1));
    // The rig's own window does not count toggles, so a second one is wired by hand with the same
    // draw buffer, metrics and theme, and painted once before it gets the message.
    FullscreenWindow w;
    w.drawBuffer = &buffer;
    w.metrics = &metrics;
    w.theme = &theme;
    w.SetRoot(ui);
    w.windowSize = Point{400, 300};
    w.resizePending = true;
    paint_window(w, buffer);
    EXPECT_TRUE(w.DispatchMessage(48));
    EXPECT_EQ(w.toggles, 1);
    EXPECT_FALSE(ui->OnFullscreen(nullptr));  // no window: nothing to toggle
    // The interface outlives this local window, so the link between them is cut before the window
    // is destroyed.
    w.SetRoot(nullptr);
}

}  // namespace

namespace {

// The caption serves as the parameter's caption and as its label. The id must not be in use in the
// model yet, so each test takes numbers of its own.
PSubLevel* page_param(Model& model, int32_t id, const char* caption) {
    return numtest::declare<PSubLevel>(model, numtest::pool(model), id, 1, caption, numtest::names_of("Pages"),
                                       numtest::labels(caption));
}

}  // namespace

// Follows one toggle-page button from the call to what it leaves behind: a modal page in the popup
// selector of the page that the holder's menu is on, and a button in the holder that opens it. The
// route from the column to its menu and on to the page is what decides where the modal page goes.
TEST_F(FrameRig, ATogglePageButtonOpensAModalPageInItsPagesPopupSelector) {
    Interface* ui = Build(frame_options(0, 0, 1));
    MainPage* page = ui->navigation.CreateMainPage(page_param(model, 1701, "Limiter"), "/limiter");
    // The navigation, with its pages, sits in the page area.
    EXPECT_EQ(ui->navigation.parent, &ui->pageArea);
    // AddOwned takes over the new menu and gives it back as a more general type, hence the cast.
    // The page passed as second argument is what the button's creation looks up later.
    auto* menu = static_cast<MenuBox*>(ui->AddOwned(
        new MenuBox(&ui->sources, page, DeclareBool(1702, true, "Menu"), &ui->navigation, "", true, 0, nullptr)));
    MenuColumn* column = menu->AddColumn(false, 0);
    PBool* toggle = DeclareBool(1703, true, "Clipper");
    PBool* watched = DeclareBool(1704, true, "Watched");
    PSubLevel* title = page_param(model, 1705, "Clipper settings");
    WidgetPlacement placement;
    // Both fields are chosen to be recognisable in the result: the 2 comes out as the button's
    // variant, and the watched parameter as the second one its controller follows.
    placement.placement = 2;
    placement.watched = watched;
    Page* modal = ui->AddTogglePageButton(toggle, title, column, false, placement);
    ASSERT_NE(modal, nullptr);
    // The page is made in the popup selector of the menu's page and bound to the title.
    ASSERT_NE(page->popupSelector, nullptr);
    EXPECT_NE(std::find(page->popupSelector->pages.begin(), page->popupSelector->pages.end(), modal),
              page->popupSelector->pages.end());
    ASSERT_NE(modal->controller, nullptr);
    EXPECT_EQ(modal->controller->param, title);
    // Its button sits in the holder, is owned by the interface and follows both parameters.
    auto& openers = static_cast<ModalPage*>(modal)->openers;
    ASSERT_EQ(openers.size(), 1u);
    auto* button = dynamic_cast<ModalPageButton*>(openers[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parent, column);
    EXPECT_EQ(button->page, modal);
    // The button is the last object the interface took over, so it is found at the end of the
    // list.
    EXPECT_EQ(ui->owned.back(), button);
    EXPECT_EQ(button->controller->param, toggle);
    EXPECT_EQ(button->controller->watched_param, watched);
    EXPECT_EQ(button->variant, 2);
    // A holder whose menu is on no page gets no button.
    auto* loose = static_cast<MenuBox*>(ui->AddOwned(
        new MenuBox(&ui->sources, nullptr, DeclareBool(1706, true, "Loose"), &ui->navigation, "", true, 0, nullptr)));
    // This menu was made with a null page, so there is no popup selector to put a modal page in,
    // and the call returns null instead of a page.
    EXPECT_EQ(ui->AddTogglePageButton(toggle, title, loose->AddColumn(false, 0), false, placement), nullptr);
}

// Widgets made through the interface into a menu's holders: the header-style menus of a control
// group (their column headers name the widgets) make sliders without name labels, in their
// columns and in the groups inside them; a section's ordinary menu and a group of no menu keep
// the labels.
TEST_F(FrameRig, HeaderStyleMenusMakeSlidersWithoutNameLabels) {
    Interface* ui = Build(frame_options(0, 0, 1));
    MainPage* page = ui->navigation.CreateMainPage(page_param(model, 1711, "Dynamics"), "/dynamics");
    FreeflowSection* section = page->AddSection(nullptr);
    MenuBox* ordinary = section->AddMenu(page_param(model, 1712, "Limiter"), false, "");
    ControlGroup* group = section->AddControlGroup(page_param(model, 1713, "Bands"));
    ASSERT_NE(group, nullptr);
    MenuBox* header = group->AddMenu(page_param(model, 1714, "Band 1"), false, "");
    ASSERT_NE(ordinary, nullptr);
    ASSERT_NE(header, nullptr);
    ASSERT_FALSE(ordinary->headerStyle);
    ASSERT_TRUE(header->headerStyle);
    PFloat* drive = numtest::make_float(model, 1715, {});
    auto* loose = static_cast<WidgetGroup*>(ui->AddOwned(new WidgetGroup(&ui->sources, nullptr, 0, false)));
    // Every AddColumn in the table makes a column of its own, so the cases do not share a holder.
    // The two group cases check that a group inside a column takes its style from the menu further
    // up.
    struct Case {
        const char* name;
        WidgetHolder* holder;
        bool labelled;
    } cases[] = {
        {"ordinary column", ordinary->AddColumn(false, 0), true},
        {"group in an ordinary column", ui->AddWidgetGroup(ordinary->AddColumn(false, 0), false), true},
        {"header-style column", header->AddColumn(false, 0), false},
        {"group in a header-style column", ui->AddWidgetGroup(header->AddColumn(false, 0), false), false},
        {"group of no menu", loose, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.holder, nullptr);
        // Made anew for each case because the call writes noLabel into it, and a value left from a
        // header-style case would spoil the next one.
        WidgetPlacement placement;
        WidgetOptions options;
        // The holder may already have children, so the slider is found by growth: exactly one more
        // child, and that one at the back.
        const size_t before = c.holder->children.size();
        ui->CreateHolderWidgetWithIcons(drive, c.holder, false, placement, options);
        EXPECT_EQ(placement.noLabel, !c.labelled);
        ASSERT_EQ(c.holder->children.size(), before + 1);
        auto* slider = dynamic_cast<Slider*>(c.holder->children.back());
        ASSERT_NE(slider, nullptr);
        // A missing label shows as a null caption on the slider, so the placement's flag and the
        // widget that was built are checked separately.
        EXPECT_EQ(slider->caption != nullptr, c.labelled);
    }
}
