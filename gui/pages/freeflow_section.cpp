/*
 * Builds a page section from an optional title bar and a parts box, and manages the lifetime of
 * what is put in it. The Add methods create a part, record it in an owner list and append it to
 * the parts box, which holds it without owning it. Menus and list groups are recorded in
 * MenuHolder, control groups and meter bars in the section's own lists. Destruction therefore has
 * to empty the parts box before the menus are deleted. Folding hides just the parts box, so the
 * title bar with its toggle stays reachable.
 */
#include "gui/pages/freeflow_section.h"

#include <algorithm>

#include "gui/controls/icon_switcher.h"
#include "gui/pages/control_group.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/list_group.h"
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

// Fillers do not count as something to see, so a section that holds nothing but fillers, or no
// parts at all, answers true.
bool MenuHolder::AllPartsHidden() {
    for (Box* b : GetParts())
        if (!b->wantsHidden && !b->filler) return false;
    return true;
}

MenuHolder::~MenuHolder() { DeleteOwnedMenus(); }

void MenuHolder::AdoptMenu(MenuBox* menu) {
    ownedMenus.push_back(menu);
    menus.push_back(menu);
}

// Works on a swapped-out copy, so a second call, such as the one from the base destructor after a
// section's own, finds an empty list and does nothing. The menus leave the shared list before the
// first one is deleted, so that list never holds a deleted menu.
void MenuHolder::DeleteOwnedMenus() {
    std::vector<MenuBox*> owned;
    owned.swap(ownedMenus);
    for (MenuBox* m : owned) {
        // The list holds Menu pointers, and the Menu base of a MenuBox may lie at another address
        // than the box, hence the cast before comparing.
        auto it = std::find(menus.begin(), menus.end(), static_cast<Menu*>(m));
        if (it != menus.end()) menus.erase(it);
    }
    for (MenuBox* m : owned) delete m;
}

// Gives null both for a null page and for a page that is not navigable.
Navigation* navigation_of(Page* page) {
    auto* navigable = dynamic_cast<NavigablePage*>(page);
    return navigable ? navigable->GetNavigation() : nullptr;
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
        // The toggle is owned by the section, not by the title bar, so it leaves the widget row
        // before the bar is deleted.
        if (foldToggle) titleBar->widgetRow.RemoveChild(foldToggle);
        Box::RemoveChild(titleBar);
        delete titleBar;
        titleBar = nullptr;
    }
    delete foldToggle;
    foldToggle = nullptr;
    for (ControlGroup* group : controlGroups) {
        parts.RemoveChild(group);
        delete group;
    }
    controlGroups.clear();
    for (MeterBar* bar : meterBars) {
        parts.RemoveChild(bar);
        delete bar;
    }
    meterBars.clear();
    // The parts box lets go of the parts that others own.
    while (!parts.parts.empty()) parts.RemoveChild(parts.parts.back());
    Box::RemoveChild(&parts);
    // The loop above has already taken the menus out of the parts box, so no pointer to a deleted
    // menu remains there.
    DeleteOwnedMenus();
}

bool FreeflowSection::WantsHidden() {
    if (hiddenByModel) return true;
    if (titleBar && (titleBar->wantsHidden || titleBar->filler)) return true;
    return AllPartsHidden();
}

void FreeflowSection::AddChild(Box* child) { parts.AddChild(child); }

// The title bar and the parts box are direct children of the section; any other child was
// forwarded by AddChild and has to be sought in the parts box.
bool FreeflowSection::RemoveChild(Box* child) {
    if (child == titleBar || child == &parts) return Box::RemoveChild(child);
    return parts.RemoveChild(child);
}

MenuBox* FreeflowSection::AddMenu(Param* param, bool, const std::string& url) {
    VisualSources* s = page ? page->GetVisualSources() : nullptr;
    if (!s) return nullptr;
    auto* menu = new MenuBox(s, page, param, navigation_of(page), url, false, 0, nullptr);
    AdoptMenu(menu);
    parts.AddChild(menu);
    return menu;
}

ControlGroup* FreeflowSection::AddControlGroup(Param* param) {
    if (!page || !page->GetVisualSources()) return nullptr;
    auto* group = new ControlGroup(page, param);
    controlGroups.push_back(group);
    parts.AddChild(group);
    return group;
}

ListGroup* FreeflowSection::AddListGroup(PListManager* list, bool hasHeaders, bool advanced) {
    if (!page || !page->GetVisualSources()) return nullptr;
    auto* group = new ListGroup(page, list, navigation_of(page), hasHeaders, advanced);
    // A list group is adopted like a menu, so DeleteOwnedMenus also deletes it and it needs no
    // list of its own.
    AdoptMenu(group);
    parts.AddChild(group);
    return group;
}

void FreeflowSection::ShowAdvanced(bool shown) {
    MenuHolder::ShowAdvanced(shown);
    // Control groups are not among the holder's menus, so they have to be told separately.
    for (ControlGroup* group : controlGroups) group->ShowAdvanced(shown);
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

// Visibility of the section is judged by the parts themselves, not by the parts box, so folding
// does not make WantsHidden true. For example, a press while unfolded selects icon 0, hides the
// box and sets the stretch to 4 and 0, so the folded section no longer stretches along its second
// axis.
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
