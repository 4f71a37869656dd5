/*
 * Makes the root widget reachable through the visual sources, stacks the frame's layers by asking
 * virtual getters for them, and remembers a hit-test change until the window collects it. A
 * derived class supplies the parts, and a getter that returns null just leaves its layer out. The
 * context menu is owned here but hangs in the overlay layer as a child, so destruction has to undo
 * that link first.
 */
#include "gui/pages/interface_base.h"

#include "gui/controls/context_menu.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/frame_options.h"
#include "gui/widgets/theme.h"

InterfaceBase::InterfaceBase() {
    sources.interface = this;
    UpdateEffectivelyHidden();
}

InterfaceBase::InterfaceBase(GuiMetrics* metrics, Theme* theme, Model* model_) : model(model_) {
    sources.metrics = metrics;
    sources.theme = theme;
    sources.interface = this;
    if (metrics && theme) {
        // Metrics and theme are already stored in the sources when the menu receives their
        // address.
        contextMenu = std::make_unique<ContextMenu>(&sources);
        sources.contextMenu = contextMenu.get();
    }
    UpdateEffectivelyHidden();
    if (theme) SetColourStyle(&theme->rootBackground);
}

InterfaceBase::~InterfaceBase() {
    // The menu leaves its layer before it goes; the styles' listener lists forget the root.
    if (contextMenu && contextMenu->parent) contextMenu->parent->RemoveChild(contextMenu.get());
    contextMenu.reset();
    ClearColourStyle();
}

void InterfaceBase::AssembleFrame() {
    if (OrderedMultiBox* column = GetMainColumn()) {
        if (Box* top = GetTopBar()) column->AddChild(top);
        AddChild(column);
    }
    if (Box* host = GetWarningHost()) AddChild(host);
    if (Box* popups = GetPopupSelector()) AddChild(popups);
    if (Box* host = GetSecondWarningHost()) AddChild(host);
    if (OverlayBox* overlay = GetOverlayLayer()) {
        if (sources.theme) overlay->SetColourStyle(&sources.theme->transparent);
        overlay->SetHitChildrenOnly(true);
        AddChild(overlay);
        if (contextMenu) overlay->AddChild(contextMenu.get());
    }
}

// Only the value 1 turns scrolling on; every other value turns it off.
void InterfaceBase::BuildFrame(const FrameOptions& options) { meterBarScroll = options.meterBarScroll() == 1; }

void InterfaceBase::NotifyHitTestChanged() {
    hitTestChanged = true;
    if (parent) parent->NotifyHitTestChanged();
}

bool InterfaceBase::TakeRelayoutRequest() {
    const bool changed = hitTestChanged;
    hitTestChanged = false;
    return changed;
}
