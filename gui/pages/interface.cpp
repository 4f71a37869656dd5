#include "gui/pages/interface.h"

#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/widget_window.h"

Interface::Interface(GuiMetrics* metrics_, WidgetWindow* host_, Model* model_)
    : sources{metrics_, nullptr, this, nullptr}, navigation(&sources), metrics(metrics_), host(host_), model(model_) {
    navigation.model = model_;
    SetMessageHandler(48, &fullscreen);
    SetMessageHandler(MSG_PASTE, &paste);
}

Interface::~Interface() {
    // The children go before the styles they listen to.
    RemoveAllChildren();
    owned.clear();
    ClearColourStyle();
}

bool Interface::TakeRelayoutRequest() {
    const bool was = relayoutRequest;
    relayoutRequest = false;
    return was;
}

ColourStyle* Interface::AddColourStyle(uint32_t rgb) {
    auto s = std::make_unique<ColourStyle>();
    s->SetBackgroundColour(0xFF000000u | rgb);
    s->SetBorderColour(0xFF000000u | rgb);
    styles.push_back(std::move(s));
    return styles.back().get();
}

Box* Interface::AddOwnedChild(std::unique_ptr<Box> box) {
    Box* b = box.get();
    owned.push_back(std::move(box));
    AddChild(b);
    return b;
}

bool Interface::OnFullscreen(ControlFunctionBase* self, WidgetWindow* window) {
    ++static_cast<Handler*>(self)->owner->fullscreenRequests;
    if (window) window->ToggleFullscreen();
    return true;
}

bool Interface::OnPaste(ControlFunctionBase*, WidgetWindow* window) { return window && window->RequestPaste(); }
