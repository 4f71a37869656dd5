#pragma once
// The contents of the preset browser's page: the category tabs, the sort and filter lists, the
// clear-recent button, the search field, and the cards of every library entry in a scrolling
// result area that shows "No results" when no card passes the filters. The browser's button and
// its modal page (PresetSelector) hold one of these and put its rows onto the page.
#include <memory>
#include <mutex>
#include <vector>

#include "gui/pages/presets/preset_browser_widgets.h"
#include "gui/widgets/resizable_multi_box.h"
#include "gui/widgets/screen_splitter.h"

class FlatParamButton;
class IconBox;
class PresetInfoPage;
class Model;
class ScrollableBox;
struct WidgetPlacement;

class PresetBrowser : public PresetBrowserHost {
public:
    // The sort list shows "Sort by time of creation" (0), "Sort alphabetically" (2) and
    // "Sort/filter by last loaded" (1); the filter list "Show everything" (0), "Show built-in"
    // (1) and "Show user-saved" (2). Both start at key 0, the current tab is 3 ("Processing").
    PresetBrowser(VisualSources* sources, Model* model, const WidgetPlacement& options, bool iconOnly);
    ~PresetBrowser() override;

    // ---- the browser's operations ----
    // A card for every library entry that has none yet (the entry list read under its lock).
    void AddCards();
    // The ZIVO hint, the tab looks, every card's texts and active look, then the filter.
    void UpdateValue();
    // Sorts the cards, applies the filter rule to each and shows the cards or "No results".
    void ApplyFilterAndSort();
    // The clear-recent button: the sort list back to key 0 when it shows key 1.
    void OnClearRecent();
    // The filter list back to key 0 when it shows key 1 ("Show built-in").
    void ResetBuiltInFilter();

    bool ShowsNoResults() const { return showsNoResults; }
    int16_t CurrentTab() const { return choice.currentTab; }
    const CodePoints& SearchText() const { return searchText; }

    // ---- PresetCardHost ----
    PresetLibrary& CardLibrary() override;
    bool CardsIconOnly() const override { return iconOnly; }
    bool IsCardHidden(const PresetCardFacts& facts) override { return preset_card_hidden(facts, choice); }
    bool IsActiveInTab(int tab, const PresetCard& card) override;
    // Opens the details page (the model's details view) for the entry and the current tab.
    void ShowCardDetails(PresetInfo* entry) override;
    // The details page, when it shows the card's entry, shows it again (tab 0) while the card is
    // shown and closes when the card is hidden.
    void OnCardRefreshed(PresetCard& card) override;
    // ---- PresetBrowserHost ----
    void SelectTab(int index) override;
    void OnListChanged(PresetFilterList& list) override;
    void OnSearchTextChanged(const CodePoints& lowered) override;
    std::recursive_mutex& BrowserMutex() override { return mutex; }
    void SetZivoAvailable(bool available) override;
    void OnActivePresetChanged() override;

    VisualSources* sources;
    Model* model;
    bool iconOnly;
    CodePoints searchText;
    std::recursive_mutex mutex;
    PresetBrowserChoice choice;
    bool zivoAvailable = true;
    bool showsNoResults = true;

    OrderedMultiBox mainColumn{1};
    OrderedMultiBox topRow{0};
    OrderedMultiBox tabsRow{0};
    OrderedMultiBox filterRow{0};
    OrderedMultiBox searchRow{0};
    std::unique_ptr<CategoryTab> tabs[kPresetTabCount];
    PresetFilterList filterList;
    PresetFilterList sortList;
    std::unique_ptr<FlatParamButton> clearRecent;
    PresetSearchField searchField;
    TextBox zivoHint;
    TextBox noResults;
    ResizableMultiBox cardsBox{1, false};
    SelectorBox resultSelector{true};
    std::unique_ptr<ScrollableBox> scroll;
    std::vector<std::unique_ptr<PresetCard>> cards;
    // The search row's icon, before the field.
    std::unique_ptr<IconBox> searchIcon;
    // The details page that the cards open (else the model's details view); null: none.
    PresetInfoPage* details = nullptr;

private:
    void UpdateTabLooks();
    void UpdateZivoHint();
    bool OnClearRecentPressed(WidgetWindow* window);
    ControlFunctionW<PresetBrowser> clearRecentHandler{this, &PresetBrowser::OnClearRecentPressed};
};
