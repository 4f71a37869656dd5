// A full interface built and destroyed: every layer, a menu with columns, a group and a filler,
// warnings and bars, sliders, a text field, a drop-down list, a resampler display and boxes of
// the page area, the top bar's RDS display, the mini info, a page of the side menu with a
// meter-bar menu and a popup page open, with the pointer and the floaters in use. The interface deletes what it owns in
// the order it was made while containers still list the boxes; each box leaves its container
// and its children as it goes, so nothing touches freed memory (the address-checked build
// proves it) and nothing leaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/drop_down_box.h"
#include "gui/controls/slider.h"
#include "gui/controls/text_entry_field.h"
#include "gui/displays/boxes/mini_info.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/frame/resample_rate.h"
#include "gui/pages/frame_rig.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/warning.h"
#include "gui/pages/widget_options.h"
#include "engine/analysis/analysis_block.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/p_structural.h"
#include "settings/par_set.h"

using namespace frametest;

namespace {

std::vector<int>* deletions = nullptr;

// A box that notes its number when deleted.
struct Tracked : Box {
    explicit Tracked(int n) : number(n) {}
    ~Tracked() override {
        if (deletions) deletions->push_back(number);
    }
    int number;
};

TEST_F(FrameRig, AFullInterfaceIsDestroyedInCreationOrderWithoutTouchingFreedBoxes) {
    std::vector<int> log;
    deletions = &log;
    DeclareBool(PARAM_NavMenu_Hidden, false, "Left navigation hidden|%s");
    PWarning* popup = DeclareWarning(960, "Input clips", "The input is too loud");
    PWarning* bar = DeclareWarning(ID_WARNMINI_NEWVERSION, nullptr, "A new version is available");
    auto* question = numtest::declare<PQuestion>(model, numtest::pool(model), PARAM_WARNING_CLOSE, nullptr, "Quit?",
                                                 "Really quit?", 0, 0);
    PBool* menuParam = DeclareBool(961, false, "Limiter|%s");
    PFloat* gain = numtest::make_float(model, 962, {.decimals = 1, .minimum = 0, .maximum = 10, .value = 5});
    static const EnumOption modes[] = {{0, "a", "First"}, {1, "b", "Second"}, {2, "c", "Third"}};
    auto* mode = numtest::declare<PEnum>(model, numtest::pool(model), 963, TYPE_ENUM, modes, false, 3, 1, 0,
                                         numtest::key_of(), numtest::names_of("Section"), numtest::names_of("Mode"),
                                         numtest::labels("Mode|%s"), false);
    PResample resampler(&model, numtest::pool(model), 964, nullptr, nullptr);
    numtest::declare<PSubLevel>(model, numtest::pool(model), 965, 1, "Start", numtest::names_of("Pages"),
                                numtest::labels("Start"));
    // The top bar's RDS display and a processor load for the mini info (whose widget the
    // interface made before the mini info that holds it).
    numtest::declare<PRds>(model, numtest::pool(model), OUTPUT_FM_RDS_BOTH, nullptr, 1);
    ParamLabels cpuLabels;
    make_param_labels_cleared(cpuLabels, "CPU load|%.0f %%");
    MeterHistory track{};
    auto* load = new PDisplayOne(&model, numtest::pool(model), ID_CPU_ACTUAL, SCALE_PERCENT, 100, 0, 25, 5, &track, 0,
                                 true, 5, nullptr, 0, true, cpuLabels);
    model.GetParSet()->Own(load);
    model.GetParSet()->AddParam(load, 0);
    auto* pageParam = numtest::declare<PSubLevel>(model, numtest::pool(model), 966, 1, "Levels",
                                                  numtest::names_of("Pages"), numtest::labels("Levels"));

    // A page of the document with a section whose menu holds the gain and the mode again.
    Interface* ui = Build(frame_options(1, 1, 1), nlohmann::json::parse(R"({"pages": [{"page": 965, "url": "/",
        "pageContents": [{"section": 961, "sectionContents": [{"menu": 961, "menuWidgets": [
            {"widget": 962}, {"group": "simple", "widgets": [{"widget": 963}, {"widget": -1}]}]}]}]}]})"));
    popup->Show(true);
    bar->Show(true);
    question->Show(true);
    model.PeriodicUpdate();

    // Made in this order: a tracked box, an advanced widget, the menu, its other widgets (after
    // the menu, which deletes its columns while they still hold them), a display, a tracked box
    // inside the first.
    auto* first = static_cast<Tracked*>(ui->AddOwned(new Tracked(1)));
    first->SetColourStyle(&theme.blockBackground);
    ui->pageArea.AddChild(first);
    auto* early = static_cast<Tracked*>(ui->AddOwned(new Tracked(2)));  // made before its menu
    early->SetColourStyle(&theme.blockBackground);
    auto* menu = static_cast<MenuBox*>(
        ui->AddOwned(new MenuBox(&ui->sources, nullptr, menuParam, &ui->navigation, "", true, 0, nullptr)));
    ui->pageArea.AddChild(menu);
    MenuColumn* column = menu->AddColumn(false, 0);
    MenuColumn* advancedColumn = menu->AddColumn(true, 0);
    advancedColumn->AddWidget(early, true, nullptr, 1.0f);
    auto* inColumn = static_cast<Tracked*>(ui->AddOwned(new Tracked(3)));
    inColumn->SetColourStyle(&theme.blockBackground);
    column->AddWidget(inColumn, false, nullptr, 1.0f);
    auto* slider = static_cast<Slider*>(ui->AddOwned(new Slider(&ui->sources, gain, true, nullptr)));
    column->AddWidget(slider, false, gain, 1.0f);
    auto* field = static_cast<TextEntryField*>(ui->AddOwned(new TextEntryField(&ui->sources, false, false)));
    field->SetKeypad(ui->GetKeypad());
    column->AddWidget(field, false, nullptr, 1.0f);
    WidgetPlacement options;
    options.popupHost = ui->GetOverlayLayer();
    auto* list = static_cast<DropDownBox<SimpleOption>*>(
        ui->AddOwned(new DropDownBox<SimpleOption>(&ui->sources, mode, true, options)));
    advancedColumn->AddWidget(list, false, mode, 1.0f);
    WidgetGroup* group = ui->AddWidgetGroup(column, true);
    ui->AddHolderFiller(group, false);
    auto* display = static_cast<ResampleRate*>(ui->AddOwned(new ResampleRate(ui->sources, &resampler, false)));
    group->AddWidget(display, false, nullptr, 1.0f);
    auto* inner = static_cast<Tracked*>(ui->AddOwned(new Tracked(4)));
    first->AddChild(inner);
    menu->SetUnfolded(true);
    ASSERT_NE(ui->miniInfo, nullptr);
    ASSERT_EQ(ui->miniInfo->meters.size(), 1u);
    ASSERT_NE(ui->topBar.rdsDisplay, nullptr);
    // A page of the side menu with a meter-bar menu whose meter the factory made: the meter
    // goes with the interface's widgets, before the page and its bar.
    MainPage* page = ui->navigation.CreateMainPage(pageParam, "/levels");
    ui->menuNavigator->AddEntry(page, nullptr);
    MenuBox* meterMenu = page->AddMeterBar()->AddMenu(menuParam, false, "/levels");
    ASSERT_NE(meterMenu, nullptr);
    WidgetPlacement meterPlacement;
    meterPlacement.popupHost = ui->GetOverlayLayer();
    Box* meter = ui->CreateParamWidget(load, meterPlacement);
    ASSERT_NE(meter, nullptr);
    meterMenu->AddColumn(false, 0)->AddWidget(meter, false, load, 1.0f);
    // A popup page open in the frame's selector.
    PopupPage* popupPage = ui->popupSelector.CreatePopupPage(make_codepoints("Popup"));
    auto* onPopup = static_cast<Tracked*>(ui->AddOwned(new Tracked(5)));
    onPopup->SetColourStyle(&theme.blockBackground);
    onPopup->SetFixedSize(Point{100, 40});
    popupPage->AddPanel(onPopup);
    Open();
    ui->navigation.NavigateToUrl("/levels");
    ASSERT_TRUE(popupPage->Open());

    // In use: the pointer over the slider, the field being edited, the list open, the tooltip.
    window.pointerPosition = centre(*field);
    window.DispatchMessage(MSG_POINTER_MOVE);
    window.DispatchMessage(MSG_LEFT_DOWN);
    window.DispatchMessage(MSG_LEFT_UP);
    window.pointerPosition = centre(*list);
    window.DispatchMessage(MSG_POINTER_MOVE);
    window.DispatchMessage(MSG_LEFT_DOWN);
    window.DispatchMessage(MSG_LEFT_UP);
    ui->tooltip.SetOwner(menu->title);
    ui->tooltip.SetText("Limiter", false);
    ui->tooltip.Show();
    Paint();
    EXPECT_GT(ui->owned.size(), 10u);

    window.ReleasePointerGrab();
    window.SetCursorBox(nullptr);
    window.SetRoot(nullptr);
    ui = nullptr;
    FrameRig::ui.reset();
    // The tracked boxes went in the order they were made: an advanced widget before its menu,
    // the one in a column after the menu that deleted the column, the inner one after the box
    // that held it.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(WidgetWindow::editingField, nullptr);
    deletions = nullptr;
}

}  // namespace
