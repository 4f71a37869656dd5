// The frame's own parts on a full interface: the popup page selector as the layer between the
// two warning hosts (a popup opened through it is drawn, and nothing dims the frame while none
// is open), the top bar configured by the frame build with the menu switch and the RDS display,
// the side menu's tree and the mini info in the menu panel, and the keypad that the sliders and
// text fields made by the interface's factory serve, and the preset browser it made last.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/controls/param_switch.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/slider.h"
#include "gui/displays/boxes/mini_info.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/pages/frame_rig.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/preset_selector.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/scrollable_box.h"
#include "params/p_status.h"
#include "params/p_structural.h"
#include "params/param_records.h"
#include "settings/par_set.h"
#include "params/p_string.h"

using namespace frametest;

namespace frame_layers_test {

uint32_t pixel_at(DrawBufferBase& buffer, Point p) { return buffer.Row(static_cast<int>(p.y))[p.x] & 0xFFFFFFu; }

TEST_F(FrameRig, APopupOpenedThroughTheFramesSelectorIsDrawn) {
    Interface* ui = Build(frame_options(1, 0, 1));
    // The selector lies between the two warning hosts.
    EXPECT_EQ(ui->children, (std::vector<Box*>{&ui->mainColumn, &ui->warningHost, &ui->popupSelector,
                                               &ui->secondWarningHost, &ui->overlayLayer, &ui->floatingLayer}));
    EXPECT_EQ(ui->GetPopupSelector(), &ui->popupSelector);
    Open();
    // Nothing open: the selector neither dims nor takes presses.
    EXPECT_TRUE(ui->popupSelector.hidden);
    const uint32_t before = pixel_at(buffer, Point{640, 400});

    ColourStyle colour;
    colour.SetBackgroundColour(0xFF2468ACu);
    Box part;
    part.SetFixedSize(Point{240, 120});
    PopupPage* popup = ui->popupSelector.CreatePopupPage(make_codepoints("Popup"));
    popup->AddPanel(&part);
    part.SetColourStyle(&colour);
    ASSERT_TRUE(popup->Open());
    EXPECT_EQ(ui->popupSelector.CurrentPage(), popup);
    Paint();
    EXPECT_FALSE(ui->popupSelector.hidden);
    EXPECT_FALSE(ui->popupSelector.effectivelyHidden);
    ASSERT_FALSE(part.effectivelyHidden);
    EXPECT_EQ(pixel_at(buffer, centre(part)), 0x2468ACu);

    // Closed, the frame below shows again as it was.
    EXPECT_TRUE(popup->Close());
    Paint();
    EXPECT_TRUE(ui->popupSelector.hidden);
    EXPECT_EQ(pixel_at(buffer, Point{640, 400}), before);

    // Opened again, by a press outside it the selector closes it.
    ASSERT_TRUE(popup->Open());
    Paint();
    EXPECT_FALSE(ui->popupSelector.hidden);
    EXPECT_TRUE(PressAt(Point{5, 795}));
    EXPECT_EQ(ui->popupSelector.CurrentPage(), nullptr);
    window.ReleasePointerGrab();
    popup->content.RemoveChild(&part);
}

TEST_F(FrameRig, TheFrameBuildConfiguresTheTopBarAndTheMenuPanel) {
    PBool* menuHidden = DeclareBool(PARAM_NavMenu_Hidden, false, "Left navigation hidden|%s");
    auto* rds = numtest::declare<PRds>(model, numtest::pool(model), OUTPUT_FM_RDS_BOTH, nullptr, 1);
    for (int32_t menuMode : {0, 1, 2}) {
        SCOPED_TRACE("menuMode " + std::to_string(menuMode));
        Interface* ui = Build(frame_options(menuMode, 0, 1));
        Open();
        // The top bar heads the main column, configured from the same options.
        ASSERT_FALSE(ui->mainColumn.children.empty());
        EXPECT_EQ(ui->mainColumn.children.front(), &ui->topBar);
        EXPECT_EQ(ui->GetTopBar(), &ui->topBar);
        ASSERT_NE(ui->topBar.leftNavigator, nullptr);
        ASSERT_NE(ui->topBar.rightNavigator, nullptr);
        EXPECT_EQ(ui->topBar.leftNavigator->navigation, &ui->navigation);
        EXPECT_EQ(ui->topBar.leftNavigator->dropDownAnchor, &ui->overlayLayer);
        ASSERT_NE(ui->topBar.rdsDisplay, nullptr);
        EXPECT_EQ(ui->topBar.rdsDisplay->controller->GetParam(), rds);
        EXPECT_EQ(ui->topBar.rightArea.children.front(), ui->topBar.rdsDisplay);
        if (menuMode == 0) {
            EXPECT_EQ(ui->topBar.menuSwitch, nullptr);
            EXPECT_EQ(ui->menuNavigator, nullptr);
            continue;
        }
        ASSERT_NE(ui->topBar.menuSwitch, nullptr);
        EXPECT_EQ(ui->topBar.menuSwitch->BoundParam(), menuHidden);
        EXPECT_EQ(menuMode == 1 ? ui->topBar.leftArea.children.front() : ui->topBar.rightArea.children.back(),
                  ui->topBar.menuSwitch);
        // The side menu is the navigation's tree of pages; the mini info sits under it.
        ASSERT_NE(ui->menuNavigator, nullptr);
        EXPECT_EQ(ui->menuNavigator->navigation, &ui->navigation);
        EXPECT_EQ(ui->menuScroller->content, ui->menuNavigator);
        ASSERT_NE(ui->miniInfo, nullptr);
        EXPECT_EQ(ui->miniInfoScroller->content, ui->miniInfo);
        EXPECT_TRUE(ui->miniInfo->meters.empty());  // this model has no loads or connections
        MainPage* page = ui->navigation.CreateMainPage(
            numtest::declare<PSubLevel>(model, numtest::pool(model), 1800 + menuMode, 1, "Limiter",
                                        numtest::names_of("Pages"), numtest::labels("Limiter")),
            "/limiter");
        ui->menuNavigator->AddEntry(page, nullptr);
        EXPECT_TRUE(ui->menuNavigator->HasNode(page));
        // Owned by the interface, in the order made.
        auto at = [&](const Box* b) { return std::find(ui->owned.begin(), ui->owned.end(), b) - ui->owned.begin(); };
        EXPECT_LT(at(ui->menuNavigator), at(ui->menuScroller));
        EXPECT_LT(at(ui->menuScroller), at(ui->miniInfo));
        EXPECT_LT(at(ui->miniInfo), at(ui->miniInfoScroller));
        EXPECT_LT(at(ui->miniInfoScroller), static_cast<long>(ui->owned.size()));
    }
}

TEST_F(FrameRig, FactoryMadeSlidersAndFieldsServeTheFramesKeypad) {
    PFloat* gain = numtest::make_float(model, 1810, numtest::FloatSetup{});
    PDec* number = numtest::make_dec(model, 1811, 4, 12);
    auto* text = numtest::declare<PString>(model, numtest::pool(model), 1812, 32, "abc", numtest::key_of(),
                                           numtest::names_of("Section"), numtest::names_of("Text"),
                                           numtest::labels("Name|%s"));
    for (int32_t keypad : {0, 1}) {
        SCOPED_TRACE("keypad " + std::to_string(keypad));
        Interface* ui = Build(frame_options(0, keypad, 1));
        EXPECT_EQ(ui->factory.keypad, ui->keypad);
        std::vector<ParamTextEntryField*> entries;
        for (Param* p : {static_cast<Param*>(gain), static_cast<Param*>(number), static_cast<Param*>(text)}) {
            WidgetPlacement placement;
            placement.popupHost = &ui->overlayLayer;
            const size_t before = ui->Factory().Owned().size();
            Box* w = ui->CreateParamWidget(p, placement);
            ASSERT_NE(w, nullptr);
            // The interface's factory owns it, as its last widget.
            ASSERT_EQ(ui->Factory().Owned().size(), before + 1);
            EXPECT_EQ(ui->Factory().Owned().back(), w);
            if (auto* s = dynamic_cast<Slider*>(w)) entries.push_back(&s->valueEntry);
            else if (auto* f = dynamic_cast<TextFieldRow*>(w)) entries.push_back(&f->valueEntry);
            else ADD_FAILURE() << "no slider or text field for " << p->id;
        }
        ASSERT_EQ(entries.size(), 3u);
        for (ParamTextEntryField* e : entries) EXPECT_EQ(e->keypad, keypad ? ui->keypad : nullptr);
    }
}

class PresetsParam : public Param {
public:
    PresetsParam(ParamOwner* model, char* pool, int32_t id) : Param(model, pool, id, TYPE_PRESETS, labels_of()) {}
    static ParamLabels labels_of() {
        ParamLabels r;
        make_param_labels_cleared(r, "Presets");
        return r;
    }
};

TEST_F(FrameRig, ThePresetSelectionResetReachesTheLastPresetBrowser) {
    Interface* ui = Build(frame_options(1, 0, 1));
    ui->ResetPresetSelection();  // no browser yet: nothing
    // Owned by the registry, so that it outlives the widgets bound to it.
    auto* presets = new PresetsParam(&model, numtest::pool(model), 1820);
    model.GetParSet()->Own(presets);
    model.GetParSet()->AddParam(presets, 0);
    WidgetPlacement first, second;
    auto* a = dynamic_cast<PresetSelector*>(ui->CreateParamWidget(presets, first));
    auto* b = dynamic_cast<PresetSelector*>(ui->CreateParamWidget(presets, second));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Its pages open in the frame's popup selector.
    EXPECT_EQ(b->popupSelector, &ui->popupSelector);
    ASSERT_TRUE(a->browser && b->browser);
    // Both showing "Show built-in": only the browser the interface keeps goes back to key 0.
    for (PresetSelector* s : {a, b}) s->browser->filterList.Select(1);
    ui->ResetPresetSelection();
    EXPECT_EQ(b->browser->filterList.SelectedKey(), 0);
    EXPECT_EQ(a->browser->filterList.SelectedKey(), 1);  // replaced by the second
}

}  // namespace frame_layers_test
