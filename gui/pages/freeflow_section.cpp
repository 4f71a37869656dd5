#include "gui/pages/freeflow_section.h"

#include "gui/controls/icon_switcher.h"
#include "gui/pages/meter_bar.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/title_bar.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

namespace {

constexpr int32_t kFoldIconFont = 16;
constexpr int32_t kUnfoldedGlyph = 0xF078;  // shown while unfolded (icon index 1)
constexpr int32_t kFoldedGlyph = 0xF054;    // shown while folded (icon index 0)
constexpr int32_t kHandCursor = 2;

}  // namespace

bool MenuHolder::AllPartsHidden() {
    for (Box* b : GetParts())
        if (!b->wantsHidden && !b->filler) return false;
    return true;
}

FreeflowSection::FreeflowSection(Page* page_, Param* title, bool) : OrderedMultiBox(1), MenuHolder(page_) {
    UpdateHiddenState(false);
    VisualSources* s = page ? page->GetVisualSources() : nullptr;
    if (s && s->metrics) {
        SetSizeStyle(&s->metrics->blockSpacing);
        parts.SetSizeStyle(&s->metrics->blockSpacing);
    }
    parts.SetAlignment(DISTRIBUTE_EQUAL);
    if (title) {
        titleBar = new TitleBar(s, title, false);
        OrderedMultiBox::AddChild(titleBar);
    }
    OrderedMultiBox::AddChild(&parts);
}

FreeflowSection::~FreeflowSection() {
    // Every owned box leaves the tree before it goes.
    if (titleBar) {
        if (foldToggle) titleBar->widgetRow.RemoveChild(foldToggle);
        Box::RemoveChild(titleBar);
        delete titleBar;
        titleBar = nullptr;
    }
    delete foldToggle;
    foldToggle = nullptr;
    for (MeterBar* bar : meterBars) {
        parts.RemoveChild(bar);
        delete bar;
    }
    meterBars.clear();
    // The parts box lets go of the parts that others own.
    while (!parts.parts.empty()) parts.RemoveChild(parts.parts.back());
    Box::RemoveChild(&parts);
}

bool FreeflowSection::WantsHidden() {
    if (hiddenByModel) return true;
    if (titleBar && (titleBar->wantsHidden || titleBar->filler)) return true;
    return AllPartsHidden();
}

void FreeflowSection::AddChild(Box* child) { parts.AddChild(child); }

bool FreeflowSection::RemoveChild(Box* child) {
    if (child == titleBar || child == &parts) return Box::RemoveChild(child);
    return parts.RemoveChild(child);
}

void FreeflowSection::ShowAdvanced(bool shown) {
    MenuHolder::ShowAdvanced(shown);
    if (foldToggle) SetUnfolded(shown);
}

MeterBar* FreeflowSection::AddMeterBar() {
    auto* bar = new MeterBar(page);
    meterBars.push_back(bar);
    parts.AddChild(bar);
    return bar;
}

void FreeflowSection::AddFoldToggle(VisualSources* sources) {
    if (!titleBar || foldToggle) return;
    foldToggle = new Toggle(sources, ToggleGlyphs{kFoldIconFont, kUnfoldedGlyph, kFoldedGlyph}, true);
    if (sources && sources->theme) {
        foldToggle->SetColourStyle(&sources->theme->titleBarItemIcon);
        foldToggle->iconA.SetColourStyle(&sources->theme->titleBarItemIcon);
        foldToggle->iconB.SetColourStyle(&sources->theme->titleBarItemIcon);
    }
    foldToggle->ShowIcon(unfolded ? 1 : 0);
    foldToggle->SetMessageHandler(MSG_LEFT_DOWN, &foldHandler);
    foldToggle->SetMessageHandler(MSG_POINTER_MOVE, &foldCursorHandler);
    foldToggle->SetCursorShape(kHandCursor);
    titleBar->AddTitleWidget(foldToggle);
}

void FreeflowSection::SetUnfolded(bool unfolded_) {
    unfolded = unfolded_;
    if (foldToggle) foldToggle->ShowIcon(unfolded ? 1 : 0);
    if (unfolded) parts.Show();
    else parts.Hide();
    SetStretch(4, unfolded ? 4 : 0);
}

bool FreeflowSection::OnFoldPress(WidgetWindow* window) {
    if (!foldToggle || !foldToggle->AcquirePointerGrab(window)) return false;
    SetUnfolded(!unfolded);
    return true;
}

bool FreeflowSection::OnFoldHover(WidgetWindow* window) {
    return foldToggle && foldToggle->ApplyCursorShape(window, kHandCursor);
}
