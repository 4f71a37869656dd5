// The interface's operations for the layout reader: pages placed in the navigation, and the
// parameter widgets of the widget factory with the frame's own kinds (warning and question
// popups in their hosts, mini-warning bars, the resampling-rate group).
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/frame/resample_rate.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/interface.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/top_bar.h"
#include "gui/pages/warning.h"
#include "gui/pages/widget_factory.h"
#include "gui/pages/widget_options.h"
#include "params/p_popup.h"
#include "params/p_status.h"
#include "params/param.h"

namespace {

// A menu column or group as the factory's holder.
class HolderTarget : public WidgetHolderTarget {
public:
    explicit HolderTarget(WidgetHolder* holder_) : holder(holder_) {}
    bool HasHeaderStyle() const override { return holder->menu && holder->menu->headerStyle; }
    void AddWidget(Box* widget, bool advanced, Param* param, float stretch) override {
        holder->AddWidget(widget, advanced, param, stretch);
    }
    WidgetHolder* holder;
};

}  // namespace

Box* Interface::CreateParamWidget(Param* param, WidgetPlacement& placement) {
    return factory.CreateParamWidget(param, placement);
}

Box* Interface::CreateParamWidgetWithIcons(Param* param, WidgetPlacement& placement, WidgetOptions& options) {
    return factory.CreateParamWidgetWithIcons(param, placement, options);
}

void Interface::CreateHolderWidgetWithIcons(Param* param, WidgetHolder* holder, bool advanced,
                                            WidgetPlacement& placement, WidgetOptions& options) {
    if (!holder) return;
    HolderTarget target(holder);
    factory.CreateHolderWidgetWithIcons(param, &target, advanced, placement, options);
}

MainPage* Interface::AddMainPage(Param* param, NavigablePage* parent, const std::string& urlPart,
                                 const NavigationOptions& options) {
    MainPage* page = navigation.CreateMainPage(param, join_page_url(parent ? &parent->url : nullptr, urlPart));
    PlaceInNavigation(page, parent, options);
    return page;
}

MeterPage* Interface::AddMeterPage(Param* param, NavigablePage* parent, const std::string& urlPart,
                                   const NavigationOptions& options) {
    MeterPage* page = navigation.CreateMeterPage(param, join_page_url(parent ? &parent->url : nullptr, urlPart));
    PlaceInNavigation(page, parent, options);
    return page;
}

void Interface::PlaceInNavigation(NavigablePage* page, NavigablePage* parent, const NavigationOptions& options) {
    // The page's place: 0 the menu tree, 1 the left top bar, 2 the right one.
    int32_t place = 0;
    switch (options.topBarPlacement) {
        case 2: place = 1; break;
        case 3: place = 2; break;
        case 1: place = 0; break;
        default: place = parent ? parent->placement : 0; break;
    }
    page->placement = place;
    // A page registered but not listed (the BUTTONS pages) stays reachable by its address and
    // enters no navigator.
    if (Param* p = page->GetParam(); p && !p->navigable.load()) return;
    if (place != 0) {
        auto* bar = &topBar;
        TopBarNavigator* navigator = !bar ? nullptr : place == 1 ? bar->leftNavigator : bar->rightNavigator;
        const int32_t icon = options.icon.hasIcon ? options.icon.firstGlyph : 0;
        if (navigator) navigator->AddPage(page, parent, icon, options.renderAsText);
        return;
    }
    if (auto* tree = menuNavigator)
        tree->AddPage(page, parent, 0, options.renderAsText);
}
