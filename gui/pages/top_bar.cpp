#include "gui/pages/top_bar.h"

#include "gui/pages/navigation/navigators.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

namespace {

constexpr int32_t kNavigationIconStyle = 20;

}  // namespace

TopBar::TopBar(VisualSources* sources_) : OrderedMultiBox(0), sources(sources_) {
    if (sources && sources->metrics) SetSizeStyle(&sources->metrics->topBar);
    if (sources && sources->theme) SetColourStyle(&sources->theme->titleBarBackground);
}

TopBar::~TopBar() {
    for (TopBarNavigator* n : {first, second}) {
        if (!n) continue;
        RemoveChild(n);
        delete n;
    }
}

void TopBar::Configure(const FrameOptions&, Model*) {}

void TopBar::CreateNavigators(Navigation* navigation, Box* anchor) {
    if (first || !navigation) return;
    first = new TopBarNavigator(navigation, kNavigationIconStyle, anchor, true);
    second = new TopBarNavigator(navigation, kNavigationIconStyle, anchor, false);
    second->SetAlignment(DISTRIBUTE_FROM_LAST);
    AddChild(first);
    AddChild(second);
}
