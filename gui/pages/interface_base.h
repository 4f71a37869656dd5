#pragma once
// InterfaceBase: the generic root of a window's widget tree. An overlay of the frame's layers
// that counts as shown without a parent (it is the one box that has none), notes when the area
// answering hit tests below it changed, and holds what every widget reaches through the visual
// sources: the metrics, the theme, the model and the window's one context menu. The frame-part
// operations answer nothing here; the main window's Interface holds the parts.
#include <memory>

#include "gui/pages/visual_sources.h"
#include "gui/widgets/containers.h"

class ContextMenu;
class Model;
class OrderedMultiBox;
class TextFloater;
class WarningHost;
struct FrameOptions;
struct LastLoadedLabel;
class TextBox;
class WidgetWindow;

class InterfaceBase : public OverlayBox {
public:
    // A bare root (no metrics: no context menu), shown from the start.
    InterfaceBase();
    // The root of a window: visual sources {metrics, theme, this} and the context menu.
    InterfaceBase(GuiMetrics* metrics, Theme* theme, Model* model);
    ~InterfaceBase() override;

    // ---- frame parts (none in the base) ----
    virtual OrderedMultiBox* GetMainColumn() { return nullptr; }
    virtual Box* GetTopBar() { return nullptr; }
    virtual Box* GetPopupSelector() { return nullptr; }
    virtual WarningHost* GetWarningHost() { return nullptr; }
    virtual WarningHost* GetSecondWarningHost() { return nullptr; }
    virtual OverlayBox* GetOverlayLayer() { return nullptr; }
    virtual OverlayBox* GetFloatingLayer() { return nullptr; }
    // The window's tooltip for cut-off texts.
    virtual TextFloater* GetTextFloater() { return nullptr; }
    // The sliders' shared "Last loaded value" label.
    virtual LastLoadedLabel* GetLastLoadedLabel() { return nullptr; }
    // Adds the frame parts to the tree, bottom to top: main column (with the top bar), warning
    // host, popup selector, second warning host, overlay layer (with the context menu).
    virtual void AssembleFrame();
    // Keeps the meter-bar scroll flag of the options.
    virtual void BuildFrame(const FrameOptions& options);
    virtual void SetMenuVisible(bool) {}
    virtual void ResetPresetSelection() {}
    virtual bool IsKeypadUnderPointer() { return false; }
    // The tooltip the history buttons show their page names in; none in the base.
    virtual TextBox* GetTooltip() { return nullptr; }
    // Opens the page registered under a URL ("/ioconfig/soundcards"); false when there is none
    // (the base has no pages).
    virtual bool NavigateToUrl(const char*) { return false; }

    // ---- Box ----
    // Its own hidden flag, else the parent's state, else (no parent, the usual case) shown.
    bool ComputeEffectivelyHidden() override { return hidden || (parent && parent->effectivelyHidden); }
    // Sets the flag and forwards to a parent when there is one.
    void NotifyHitTestChanged() override;

    // Whether the hit-test area changed since the last call; clears the flag. The window takes
    // it after layout to let hover and cursor follow the new layout.
    bool TakeRelayoutRequest();

    Model* model = nullptr;
    VisualSources sources;
    std::unique_ptr<ContextMenu> contextMenu;
    bool meterBarScroll = true;
    bool hitTestChanged = false;
};
