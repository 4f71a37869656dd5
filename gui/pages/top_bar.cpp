/*
 * Assembles the bar from two areas that the constructor nests and Configure fills. SetHosts
 * supplies the navigation and overlay; Configure then creates the switch, the navigators and the
 * RDS box when first needed and sets their order by appending, and the destructor takes them out
 * of their areas again. The frame and right-hand widget boxes are members, so they are only
 * attached or detached, whereas the others are heap objects the bar deletes.
 */
#include "gui/pages/top_bar.h"

#include "gui/controls/param_switch.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/pages/layout_reader.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_bool.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model.h"

namespace {

constexpr int32_t kTopBarIconFont = 20;
constexpr int32_t kMenuShownGlyph = 0xF347;
constexpr int32_t kMenuHiddenGlyph = 0xF34B;

// Places of the top bar's entries in the frame options record.
constexpr int kMenuPlacementIndex = 0;
constexpr int kShowNavigatorsIndex = 1;
constexpr int kHistoryButtonsIndex = 2;
constexpr int kFrameWidgetModeIndex = 10;

}  // namespace

TopBarOptions TopBarOptions::From(const FrameOptions& o) {
    TopBarOptions t;
    t.menuPlacement = o.values[kMenuPlacementIndex];
    t.showNavigators = o.values[kShowNavigatorsIndex];
    t.historyButtons = o.values[kHistoryButtonsIndex];
    t.frameWidgetMode = o.values[kFrameWidgetModeIndex];
    return t;
}

TopBar::TopBar(VisualSources* sources_) : OrderedMultiBox(0), sources(sources_) {
    if (sources && sources->metrics) {
        for (Box* b : {static_cast<Box*>(&leftArea), static_cast<Box*>(&rightArea), static_cast<Box*>(&frameWidgets),
                       static_cast<Box*>(&rightWidgets)})
            b->SetSizeStyle(&sources->metrics->topBar);
        SetSizeStyle(&sources->metrics->topBar);
    }
    if (sources && sources->theme) SetColourStyle(&sources->theme->titleBarBackground);
    leftArea.SetStretch(0, 4);
    rightArea.SetStretch(2, 4);
    AddChild(&leftArea);
    AddChild(&rightArea);
}

TopBar::~TopBar() {
    // Owned boxes leave their area before they go, so no area lists a deleted child.
    if (rdsDisplay) {
        if (rdsDisplay->parent) rdsDisplay->parent->RemoveChild(rdsDisplay);
        delete rdsDisplay;
        rdsDisplay = nullptr;
    }
    // A navigator that Configure kept out of the bar has no parent but still has to be deleted, so
    // the parent is tested separately.
    for (TopBarNavigator* n : {leftNavigator, rightNavigator}) {
        if (!n) continue;
        if (n->parent) n->parent->RemoveChild(n);
        delete n;
    }
    leftNavigator = rightNavigator = nullptr;
    if (menuSwitch) {
        if (menuSwitch->parent) menuSwitch->parent->RemoveChild(menuSwitch);
        delete menuSwitch;
        menuSwitch = nullptr;
    }
    // TakeOut tests the parent because Configure may not have run, or may have left the frame
    // widgets out.
    TakeOut(leftArea, &frameWidgets);
    TakeOut(rightArea, &rightWidgets);
    RemoveChild(&rightArea);
    RemoveChild(&leftArea);
}

void TopBar::SetHosts(Navigation* navigation_, Box* overlay_) {
    navigation = navigation_;
    overlay = overlay_;
}

void TopBar::MoveToEnd(OrderedMultiBox& area, Box* box) {
    // Leaving the old parent first, even when it is this same area, makes the box land last and
    // keeps it from being listed twice.
    if (box->parent) box->parent->RemoveChild(box);
    area.AddChild(box);
}

void TopBar::TakeOut(OrderedMultiBox& area, Box* box) {
    if (box->parent == &area) area.RemoveChild(box);
}

void TopBar::Configure(const FrameOptions& options, Model* model) { Configure(TopBarOptions::From(options), model); }

void TopBar::Configure(const TopBarOptions& o, Model* model) {
    // Made once, and only if the model has the parameter as a PBool. Placement 1 puts the switch
    // in first, ahead of the left navigator; with placement 2 it has no parent until the end of
    // this method.
    if (o.menuPlacement != 0 && !menuSwitch && model) {
        if (auto* hidden = dynamic_cast<PBool*>(model->GetParam(PARAM_NavMenu_Hidden))) {
            SwitchIconOptions icons;
            icons.font = kTopBarIconFont;
            icons.renderAsIcon = true;
            icons.glyphA = kMenuShownGlyph;
            icons.glyphB = kMenuHiddenGlyph;
            menuSwitch = new ParamSwitch<PBool>(sources, hidden, ParamPlacement{.noLabel = true}, icons);
            if (o.menuPlacement == 1) leftArea.AddChild(menuSwitch);
        }
    }
    // The history button option counts only when the navigator is made; a later call keeps the
    // existing one as it is.
    if (!leftNavigator && navigation)
        leftNavigator = new TopBarNavigator(navigation, kTopBarIconFont, overlay, o.historyButtons != 0);
    if (leftNavigator) {
        if (o.showNavigators == 1) MoveToEnd(leftArea, leftNavigator);
        else TakeOut(leftArea, leftNavigator);
    }
    if (o.frameWidgetMode != 0) MoveToEnd(leftArea, &frameWidgets);
    else TakeOut(leftArea, &frameWidgets);
    // The RDS texts on air, compact, at the start of the right area.
    if (!rdsDisplay && model && sources)
        if (auto* rds = dynamic_cast<PRds*>(model->GetParam(OUTPUT_FM_RDS_BOTH))) {
            rdsDisplay = new RdsBox(*sources, rds, true);
            // Added once and not moved again, so it stays in front while the boxes below are
            // appended anew. With showNavigators 1 and menuPlacement 2 the right area reads RDS
            // box, navigator, right widgets, menu switch.
            rightArea.AddChild(rdsDisplay);
        }
    if (!rightNavigator && navigation) {
        rightNavigator = new TopBarNavigator(navigation, kTopBarIconFont, overlay, false);
        rightNavigator->SetAlignment(DISTRIBUTE_FROM_LAST);
    }
    if (rightNavigator) {
        if (o.showNavigators == 1) MoveToEnd(rightArea, rightNavigator);
        else TakeOut(rightArea, rightNavigator);
    }
    MoveToEnd(rightArea, &rightWidgets);
    if (o.menuPlacement == 2 && menuSwitch) MoveToEnd(rightArea, menuSwitch);
}
