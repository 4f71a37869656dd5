#pragma once
// The preset browser's own controls: the category tabs, the filter and sort lists with their
// drop-down buttons, and the search field. Each tells its browser through PresetBrowserHost,
// which the browser implements.
#include <cstdint>
#include <memory>
#include <mutex>

#include "gui/controls/button.h"
#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/text_entry_field.h"
#include "gui/pages/presets/preset_card.h"
#include "params/param_control.h"

class Model;
class PresetFilterList;
class PString;
struct WidgetPlacement;

class PresetBrowserHost : public PresetCardHost {
public:
    // A press on tab index.
    virtual void SelectTab(int index) = 0;
    // A list's selection changed (its drop-down closes afterwards).
    virtual void OnListChanged(PresetFilterList& list) = 0;
    // The search field's text after every change, lower-cased; called with the browser mutex
    // held.
    virtual void OnSearchTextChanged(const CodePoints& lowered) = 0;
    virtual std::recursive_mutex& BrowserMutex() = 0;
    // Tab 1 follows its active-preset parameter's active state.
    virtual void SetZivoAvailable(bool available) = 0;
    // A tab's active-preset parameter has a new value: the cards' active looks follow.
    virtual void OnActivePresetChanged() = 0;
};

// The text, glyph, category section and active-preset parameter of each tab.
struct PresetCategory {
    const char* text;
    uint32_t glyph;
    int32_t section;       // -1: always available
    int32_t activePreset;  // identifier of the tab's active-preset parameter
};
extern const PresetCategory kPresetCategories[kPresetTabCount];

class CategoryTab : public FlatButton {
public:
    // Unavailable (and placed nowhere) when index is not 0 and the model has no parameter of the
    // category's section; else available, bound to the active-preset parameter when the model
    // has it (the controller refreshed at once).
    CategoryTab(VisualSources* sources, int16_t index, PresetBrowserHost* browser, Model* model, bool iconOnly);
    ~CategoryTab() override;

    // The inactive look while the active-preset parameter is inactive; tab 1 tells the browser.
    void UpdateActiveState() override;
    // The active-preset parameter's value changed: the browser hears of it.
    void UpdateValue() override;
    // The active-preset parameter's current text (null without one).
    const std::string* ActivePresetPath();

    PresetBrowserHost* browser;
    int16_t index;
    bool available = false;
    std::unique_ptr<ParamController<PString>> controller;

private:
    bool OnPress(WidgetWindow* window);
    ControlFunctionW<CategoryTab> pressTab{this, &CategoryTab::OnPress};
    std::string activePath;
};

class PresetFilterList : public OptionList {
public:
    // The list with its drop-down button (glyph in font 13); options are added by the browser.
    PresetFilterList(VisualSources* sources, PresetBrowserHost* browser, const WidgetPlacement& options, uint32_t glyph);
    ~PresetFilterList() override;

    virtual void RelayoutButton() { button.RequestRelayout(); }
    virtual void OnSelectionChanged(WidgetWindow*) {
        browser->OnListChanged(*this);
        button.SetOpen(false);
    }
    // ---- caret manager ----
    void OnRowWidthsChanged() override { RelayoutButton(); }
    void OnRowActivated(WidgetWindow* window) override { OnSelectionChanged(window); }

    // Selects a key as a choice of the user would (the browser is told).
    void Select(int key);
    int SelectedKey() const { return selectedKey; }

    PresetBrowserHost* browser;
    DropDownButton<SimpleOption, int> button;
};

class PresetSearchField : public TextEntryField {
public:
    // At most 256 characters.
    PresetSearchField(VisualSources* sources, PresetBrowserHost* browser);

    // After the ordinary shaping, the browser hears of the lower-cased text (under its mutex).
    void ShapeText() override;

    // Escape (message 32): ends an edit in progress and empties a field that holds text; handled
    // when it did either.
    bool OnSearchEscape(WidgetWindow* window);

    PresetBrowserHost* browser;

private:
    ControlFunctionW<PresetSearchField> escapeSearch{this, &PresetSearchField::OnSearchEscape};
};
