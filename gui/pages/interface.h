#pragma once
// Interface: the root of the main window's widget tree. Its children are the frame's layers,
// bottom to top: the main column (top bar, mini-warning bars, the page area with the menu panel
// and the on-screen keypad), the warning host, the popup page selector, the second warning host,
// the overlay layer (menus, drop-down lists, the context menu) and the floating layer (the
// "Last loaded value" label and the tooltip). It owns every widget that it or the layout reader
// creates for the frame and deletes them in the order they were created, before its members.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/slider.h"
#include "gui/controls/text_floater.h"
#include "gui/pages/frame/menu_box.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/navigation/navigation.h"
#include "gui/pages/navigation/navigators.h"
#include "gui/pages/top_bar.h"
#include "gui/pages/widget_factory.h"
#include "gui/widgets/control_functions.h"

class ColourStyle;
class Keypad;
class MainPage;
class MeterPage;
class MiniInfo;
class NavigablePage;
struct NavigationOptions;
struct WidgetOptions;
class ScreenSplitter;
class ScrollableBox;
class WidgetWindow;
struct WidgetPlacement;

// A page's URL: the parent's URL followed directly by the page's own text (nothing inserted),
// or the text alone without a parent.
std::string join_page_url(const std::string* parentUrl, const std::string& text);

// The question that asks before the cross of the window closes it (not among the generated
// identifiers, like the mini-warning prefix).
constexpr int32_t PARAM_WARNING_CROSS = 13286;

class Interface : public InterfaceBase {
public:
    Interface(GuiMetrics* metrics, Theme* theme, Model* model);
    ~Interface() override;

    // ---- frame parts ----
    OrderedMultiBox* GetMainColumn() override { return &mainColumn; }
    TopBar* GetTopBar() override { return &topBar; }
    PopupPageSelector* GetPopupSelector() override { return &popupSelector; }
    WarningHost* GetWarningHost() override { return &warningHost; }
    WarningHost* GetSecondWarningHost() override { return &secondWarningHost; }
    OverlayBox* GetOverlayLayer() override { return &overlayLayer; }
    OverlayBox* GetFloatingLayer() override { return &floatingLayer; }
    TextFloater* GetTextFloater() override { return &tooltip; }
    LastLoadedLabel* GetLastLoadedLabel() override { return &lastLoaded; }
    // The base assembly, then the floating layer with the label and the tooltip.
    void AssembleFrame() override;
    // The top bar's contents, keypad row, menu panel and page area by the options, the floating
    // layer's visibility, then the base step.
    void BuildFrame(const FrameOptions& options) override;
    // Shows or hides the menu panel; nothing without one.
    void SetMenuVisible(bool visible) override;
    // The factory's last preset browser resets its filter-list selection; nothing without one.
    void ResetPresetSelection() override;
    bool IsKeypadUnderPointer() override;
    TextBox* GetTooltip() override;
    bool NavigateToUrl(const char* url) override;
    // The host of a popup: the second one for the close and cross questions (which stay above
    // an open popup page), the first for every other.
    WarningHost* PopupHostFor(int32_t id);
    // The on-screen keypad that sliders and text fields serve; null unless the frame has one.
    Keypad* GetKeypad() { return keypad; }

    // ---- layout operations ----
    // An owned filler for the holder (the second filler style for a holder in a column).
    WidgetHolder::Filler* AddHolderFiller(WidgetHolder* holder, bool advanced);
    // An owned group across the holder's axis, added to the holder for the reader to fill.
    WidgetGroup* AddWidgetGroup(WidgetHolder* holder, bool advanced);
    // An owned button that opens a modal page bound to pageTitle, made in the popup selector of
    // the page that holds the holder's menu and added to the holder; returns the page for the
    // reader to fill (null when the holder's menu is on no page).
    Page* AddTogglePageButton(Param* toggle, Param* pageTitle, WidgetHolder* holder, bool advanced,
                              const WidgetPlacement& placement);

    // ---- pages and parameter widgets of the layout document (interface_layout.cpp) ----
    // A main page under the parent's URL followed by the part, registered with the navigation
    // and entered where the options place it: the left (2) or right (3) top bar's navigator, the
    // navigation menu's tree (1), or where the parent is (0; the tree at the top level).
    MainPage* AddMainPage(Param* page, NavigablePage* parent, const std::string& urlPart,
                          const NavigationOptions& options);
    // The same with the meter page.
    MeterPage* AddMeterPage(Param* page, NavigablePage* parent, const std::string& urlPart,
                            const NavigationOptions& options);
    // The factory's widget for the parameter, not yet placed (warnings and questions place
    // themselves in their hosts, mini warnings are bars for the warning area); sliders and text
    // fields serve the frame's keypad.
    Box* CreateParamWidget(Param* param, WidgetPlacement& placement);
    Box* CreateParamWidgetWithIcons(Param* param, WidgetPlacement& placement, WidgetOptions& options);
    // The widget made as above and added to the holder (compact in a compact menu).
    void CreateHolderWidgetWithIcons(Param* param, WidgetHolder* holder, bool advanced, WidgetPlacement& placement,
                                     WidgetOptions& options);
    // The widget factory of the interface; it deletes its widgets when the interface goes,
    // before the pages.
    WidgetFactory& Factory() { return factory; }

    // ---- ownership ----
    // Takes a widget into the owned widgets (deleted with the interface, in this order).
    Box* AddOwned(Box* box);
    // The box in which the pages are shown.
    Box* GetPageArea() { return &pageArea; }
    // A warning bar across the window under the top bar, with text (the layout document that
    // could not be read); it stays for the interface's life.
    void ShowDocumentWarning(const std::string& text);
    // The bar of ShowDocumentWarning, or null.
    Box* DocumentWarning() const { return documentWarning; }
    // A colour style owned by the interface (the layout's own colours).
    ColourStyle* AddColourStyle(uint32_t rgb);

    void SetEnabled(bool enabled) override { interfaceEnabled = enabled; }
    bool Enabled() const { return interfaceEnabled; }
    void RefreshPresetList() { ++presetListRefreshes; }

    bool OnPaste(WidgetWindow* window);
    bool OnFullscreen(WidgetWindow* window);

    Navigation navigation;
    int presetListRefreshes = 0;
    // Run by ResetPresetSelection once the preset browser has been made.
    std::function<void()> presetSelectionReset;

    OrderedMultiBox mainColumn{1};
    PopupPageSelector popupSelector;  // the frame's popup pages
    WarningHost warningHost;
    WarningHost secondWarningHost;
    OverlayBox overlayLayer;
    OverlayBox floatingLayer;
    TextFloater tooltip;
    LastLoadedLabel lastLoaded;
    TopBar topBar;
    // Where the pages are shown: it holds the navigation.
    OverlayBox pageArea;

    // Made by BuildFrame, each also an owned widget.
    MenuNavigator* menuNavigator = nullptr;  // the side menu's tree of pages
    ScrollableBox* menuScroller = nullptr;
    MiniInfo* miniInfo = nullptr;  // the status box under the menu
    ScrollableBox* miniInfoScroller = nullptr;
    ScreenSplitter* menuPanel = nullptr;
    ScreenSplitter* pageSplit = nullptr;
    Keypad* keypad = nullptr;
    OrderedMultiBox* keypadRow = nullptr;

    ControlFunctionW<Interface> pasteHandler{this, &Interface::OnPaste};
    ControlFunctionW<Interface> fullscreenHandler{this, &Interface::OnFullscreen};
    std::vector<Box*> owned;
    // Makes the widgets of the parameters and owns them; they go first when the interface goes.
    WidgetFactory factory;

private:
    // The frame's own kinds: warning popups and bars, questions, the resampling-rate group.
    void InstallFrameBuilders();
    void PlaceInNavigation(NavigablePage* page, NavigablePage* parent, const NavigationOptions& options);
    bool interfaceEnabled = true;
    Box* documentWarning = nullptr;  // owned
    std::vector<std::unique_ptr<ColourStyle>> styles;
};
