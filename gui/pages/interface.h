#pragma once
// Interface: the root box of the main window's widget tree. This is its least form: the
// whole-interface enable, the preset-list refresh, the relayout request the window takes at each
// paint, the handlers of the full-screen and paste messages, and the navigation (the page
// area) that opens pages. The layout reader fills it with the boxes of the layout document.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/pages/interface_base.h"
#include "gui/pages/navigation/navigation.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/control_functions.h"

class ColourStyle;
class GuiMetrics;
class Model;
class WidgetWindow;

class Interface : public InterfaceBase {
public:
    Interface(GuiMetrics* metrics, WidgetWindow* host, Model* model);
    ~Interface() override;

    void SetEnabled(bool enabled) { interfaceEnabled = enabled; }
    bool Enabled() const { return interfaceEnabled; }
    void RefreshPresetList() { ++presetListRefreshes; }
    // Whether something asked to re-evaluate what lies under the pointer since the last call.
    bool TakeRelayoutRequest();
    void RequestRelayoutCheck() { relayoutRequest = true; }
    Point GetMinContentSize() override { return minimum; }
    Point GetPreferredContentSize() override { return minimum; }

    // Owned styles and boxes that the layout reader made.
    ColourStyle* AddColourStyle(uint32_t rgb);
    Box* AddOwnedChild(std::unique_ptr<Box> box);

    // The bundle the interface's own widgets are made with (the metrics, and this interface).
    VisualSources sources;
    // The page area: opens pages by URL and by parameter.
    Navigation navigation;
    Point minimum{0, 0};
    GuiMetrics* metrics;
    WidgetWindow* host;
    Model* model;
    int presetListRefreshes = 0;
    int fullscreenRequests = 0;

private:
    static bool OnFullscreen(ControlFunctionBase* self, WidgetWindow* window);
    static bool OnPaste(ControlFunctionBase* self, WidgetWindow* window);
    bool interfaceEnabled = true;
    bool relayoutRequest = false;
    struct Handler : ControlFunctionS {
        Handler(Function f, Interface* owner_) : ControlFunctionS(f), owner(owner_) {}
        Interface* owner;
    };
    Handler fullscreen{&Interface::OnFullscreen, this};
    Handler paste{&Interface::OnPaste, this};
    std::vector<std::unique_ptr<ColourStyle>> styles;
    std::vector<std::unique_ptr<Box>> owned;
};
