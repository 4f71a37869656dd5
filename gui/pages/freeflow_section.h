#pragma once
// FreeflowSection: a section of a page: an optional title bar over a column (the parts box) in
// which the section's parts (menus, list groups, control groups, meter bars, other widgets)
// flow into rows. A titled section
// may take a fold toggle in its title bar, which hides and shows the parts box. The section
// wants to be hidden while its title parameter is hidden or none of its parts can be seen.
#include <string>
#include <vector>

#include "gui/pages/menu_holder.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/resizable_multi_box.h"

class ControlGroup;
class ListGroup;
class MenuBox;
class MeterBar;
class PListManager;
class Page;
class Param;
class TitleBar;
class Toggle;
struct VisualSources;

class FreeflowSection : public OrderedMultiBox, public MenuHolder {
public:
    FreeflowSection(Page* page, Param* title = nullptr, bool flag = false);
    ~FreeflowSection() override;

    // Hidden by model; else when the title bar wants to be hidden or is a filler; else when
    // every part wants to be hidden or is a filler.
    bool WantsHidden() override;
    // Parts go to the parts box.
    void AddChild(Box* child) override;
    bool RemoveChild(Box* child) override;

    // ---- MenuHolder ----
    using MenuHolder::AddMenu;
    // A menu (not compact) linking to the URL, owned by the section, as its next part; the
    // advanced flag is not read.
    MenuBox* AddMenu(Param* param, bool advanced, const std::string& url) override;
    // The parts box's parts, in the order added.
    const std::vector<Box*>& GetParts() override { return parts.parts; }
    // Menus and control groups follow the flag; a section with a fold toggle unfolds with it
    // and folds without.
    void ShowAdvanced(bool shown) override;

    // A control group for the parameter, owned by the section, as its next part.
    ControlGroup* AddControlGroup(Param* param);
    // A list group over the list parameter, owned by the section (among its menus), as its next
    // part.
    ListGroup* AddListGroup(PListManager* list, bool hasHeaders, bool advanced);
    // A meter bar on the section's page, owned by the section, as its next part.
    MeterBar* AddMeterBar();
    // Only for a titled section: the fold toggle at the end of the title widgets.
    void AddFoldToggle(VisualSources* sources);
    // Folds (false) or unfolds (true): the icon, the parts box and the stretch follow.
    void SetUnfolded(bool unfolded);

    bool OnFoldPress(WidgetWindow* window);
    bool OnFoldHover(WidgetWindow* window);

    TitleBar* titleBar = nullptr;  // owned
    ResizableMultiBox parts{1, false};
    Toggle* foldToggle = nullptr;  // owned
    bool unfolded = true;
    ControlFunctionW<FreeflowSection> foldHandler{this, &FreeflowSection::OnFoldPress};
    ControlFunctionW<FreeflowSection> foldCursorHandler{this, &FreeflowSection::OnFoldHover};
    std::vector<ControlGroup*> controlGroups;  // owned
    std::vector<MeterBar*> meterBars;          // owned
};
