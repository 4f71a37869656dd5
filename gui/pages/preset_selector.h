#pragma once
// PresetSelector: the preset browser's widget, a button that shows the current preset and opens
// the browser page (a modal page of the interface's popup selector). The page holds the action
// section ("Import preset from file", "Save current settings as preset..."), the search row, the
// category tabs with the sort and filter lists, and the cards of the preset library; a card
// opens the details page, a popup page of the browser page. In icon-only form the button shows
// only its icon, the tabs larger icons, the cards only the preset name, and the page has neither
// the action section nor the search row.
#include <cstdint>
#include <memory>

#include "gui/pages/navigation/modal_page_button.h"
#include "gui/pages/presets/preset_browser.h"
#include "gui/pages/presets/preset_info_page.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/containers.h"

class FlatParamButton;
class FreeflowSection;
class PageSelector;
class PopupPageSelector;

// The page selector the browser opens in: the one it is given, or one of its own when it is
// given none (then its pages are never shown). A base of the selector, so that it is there
// before the button is made.
struct PresetSelectorPages {
    PresetSelectorPages(const VisualSources& sources, Box* popupSelector);
    ~PresetSelectorPages();
    VisualSources ownSources;
    std::unique_ptr<PopupPageSelector> ownSelector;
    PageSelector* pages;
};

class PresetSelector : private PresetSelectorPages, public ModalPageButton {
public:
    PresetSelector(const VisualSources& sources, Param* param, Box* popupSelector, bool iconOnly);
    ~PresetSelector() override;

    // ---- Box ----
    // The details page follows; disabled, the save button looks inactive and is hidden.
    void SetEnabled(bool flag) override;
    // After a change: the ZIVO hint, the tabs, the cards and the filter.
    bool UpdateHiddenState(bool relayoutParent) override;
    // The button shows the current preset (or the caption); then the ZIVO hint, tab looks,
    // cards and filter.
    void UpdateValue() override;
    // Cards for the library entries that have none yet.
    void UpdateOptions() override;
    // The browser page three extents wide, the details page two.
    void OnExtentChanged() override;

    // ---- browser operations ----
    // The details page for the record of the current settings, keeping its tab.
    void ShowCurrentSettings();
    // The filter list back to "Show everything" when it shows "Show built-in".
    void ResetBuiltInFilter();
    // The hover handler of the clear-recent button: the tooltip "Clear recently loaded" above
    // the pointer while the pointer is on it.
    bool ShowClearRecentTooltip(WidgetWindow* window);

    Box* popupSelector;  // as given (not owned)
    bool iconOnly;
    Model* model;
    ModalPage* browserPage = nullptr;          // owned by its selector
    FreeflowSection* actionSection = nullptr;  // owned by the page; null in icon-only form
    OverlayBox createOverlay, saveOverlay;
    std::unique_ptr<FlatParamButton> createButton;  // null without its parameter
    std::unique_ptr<FlatButton> saveButton;
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<PresetInfoPage> details;

private:
    bool OnSavePressed(WidgetWindow*) {
        ShowCurrentSettings();
        return true;
    }
    ControlFunctionW<PresetSelector> saveHandler{this, &PresetSelector::OnSavePressed};
    ControlFunctionW<PresetSelector> clearRecentHover{this, &PresetSelector::ShowClearRecentTooltip};
};
