/*
 * Lists the preset library as cards under category tabs, narrowed and ordered by a filter list, a
 * sort list and a search text. SelectTab, OnListChanged and OnSearchTextChanged each store the new
 * state in choice or searchText, update what depends on it and end in ApplyFilterAndSort, which
 * orders the cards and shows either them or "No results". AddCards only makes missing cards, so
 * the constructor follows it with UpdateValue. The model must not be null, as AddCards uses it
 * unchecked.
 */
#include "gui/pages/presets/preset_browser.h"

#include <algorithm>

#include "gui/controls/param_switch.h"
#include "gui/pages/presets/preset_info_page.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/theme.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/preset_details_view.h"

PresetBrowser::PresetBrowser(VisualSources* sources_, Model* model_, const WidgetPlacement& options, bool iconOnly_)
    : sources(sources_),
      model(model_),
      iconOnly(iconOnly_),
      filterList(sources_, this, options, 0xE17C),
      sortList(sources_, this, options, 0xF884),
      searchField(sources_, this),
      zivoHint(sources_, 4, make_codepoints("To use the Built-In Microphone Processor, use your second input for the ZIVO"),
               TEXT_WRAP, false, 0, -1),
      noResults(sources_, 4, make_codepoints("No results"), TEXT_WRAP, false, 0, -1) {
    searchText.reserve(64);
    // The result area: "No results" first, then the cards, one per row until a search.
    resultSelector.AddChild(&noResults);
    resultSelector.AddChild(&cardsBox);
    cardsBox.SetMaxPerRow(1);
    scroll = std::make_unique<ScrollableBox>(sources, &resultSelector, 0);
    scroll->SetSizeStyle(&sources->metrics->presetScroll);
    // The tabs whose category the settings hold.
    for (int16_t i = 0; i < kPresetTabCount; ++i) {
        // Unavailable tabs are made too and merely left out of the row: UpdateTabLooks walks the
        // whole array and dereferences each entry.
        tabs[i] = std::make_unique<CategoryTab>(sources, i, this, model, iconOnly);
        choice.tabAvailable[i] = tabs[i]->available;
        if (tabs[i]->available) tabsRow.AddChild(tabs[i].get());
    }
    if (auto* action = dynamic_cast<PButton*>(model ? model->GetParam(ID_PRESETBRASTEL_CLEAR_RECENT) : nullptr)) {
        // 0xE2AA goes into the upper 32 bits and 13 into the lower ones. The cast has to come
        // before the shift, since shifting a 32-bit int by 32 is undefined.
        clearRecent = std::make_unique<FlatParamButton>(sources, (static_cast<int64_t>(0xE2AA) << 32) | 13, action,
                                                        &clearRecentHandler, false, 0, nullptr);
        filterRow.AddChild(clearRecent.get());
        // Hidden until OnListChanged sees sort key 1.
        clearRecent->Hide();
    }
    filterRow.AddChild(&sortList.button);
    filterRow.AddChild(&filterList.button);
    topRow.AddChild(&tabsRow);
    topRow.AddChild(&filterRow);
    mainColumn.AddChild(&topRow);
    mainColumn.AddChild(&zivoHint);
    mainColumn.AddChild(scroll.get());
    searchIcon = std::make_unique<IconBox>(sources->metrics, make_icon_spec(14, 0xF002), true);
    if (sources->theme) searchIcon->SetColourStyle(&sources->theme->blockText);
    searchRow.AddChild(searchIcon.get());
    searchRow.AddChild(&searchField);
    zivoHint.Hide();

    filterList.AddOption(make_codepoints("Show everything"), 0);
    filterList.AddOption(make_codepoints("Show built-in"), 1);
    filterList.AddOption(make_codepoints("Show user-saved"), 2);
    // The keys, not the places in the list, are what the handlers compare: alphabetical order
    // comes second but has key 2.
    sortList.AddOption(make_codepoints("Sort by time of creation"), 0);
    sortList.AddOption(make_codepoints("Sort alphabetically"), 2);
    sortList.AddOption(make_codepoints("Sort/filter by last loaded"), 1);
    filterList.SetSelectedKey(0);
    sortList.SetSelectedKey(0);
    AddCards();
    UpdateValue();
}

PresetBrowser::~PresetBrowser() {
    // The cards leave the cards box before it goes; the scroll container only holds the result
    // area.
    for (auto& c : cards) cardsBox.RemoveChild(c.get());
    cards.clear();
    // Each child owned by a unique_ptr leaves its box before it is deleted, so that no box is left
    // with a pointer to it.
    if (clearRecent) filterRow.RemoveChild(clearRecent.get());
    clearRecent.reset();
    mainColumn.RemoveChild(scroll.get());
    scroll.reset();
    if (searchIcon) searchRow.RemoveChild(searchIcon.get());
    searchIcon.reset();
}

PresetLibrary& PresetBrowser::CardLibrary() { return model->Presets(); }

// Can run repeatedly: with five entries, one of them the current settings and three already
// carded, it adds one card. New cards are added unsorted and find their place when
// ApplyFilterAndSort next runs.
void PresetBrowser::AddCards() {
    PresetLibrary& library = model->Presets();
    std::vector<PresetInfo*> fresh;
    {
        // An entry without a card in this browser gets one (another browser's card of it, as a
        // page's own browser beside the top bar's has, lists it there, not here).
        auto& entries = library.Lock();
        for (PresetInfo& e : entries) {
            if (e.currentSettings) continue;
            const bool carded = std::any_of(cards.begin(), cards.end(), [&](const auto& c) { return c->entry == &e; });
            if (!carded) fresh.push_back(&e);
        }
        library.Unlock();
    }
    // Entries are never removed, so the pointers stay valid; each card links itself under the lock.
    for (PresetInfo* e : fresh) {
        cards.push_back(std::make_unique<PresetCard>(sources, this, e));
        cards.back()->UpdateSearch(searchText);
        cardsBox.AddChild(cards.back().get());
    }
}

void PresetBrowser::UpdateZivoHint() {
    if (!zivoAvailable && choice.currentTab == 1)
        zivoHint.Show();
    else
        zivoHint.Hide();
}

void PresetBrowser::UpdateTabLooks() {
    for (auto& t : tabs) t->SetPressedLook(false);
    tabs[choice.currentTab]->SetPressedLook(true);
}

void PresetBrowser::UpdateValue() {
    UpdateZivoHint();
    UpdateTabLooks();
    // The cards are brought up to date before the closing pass, which reads their facts and their
    // hidden state.
    for (auto& c : cards) {
        c->Refresh();
        c->UpdateSearch(searchText);
        c->UpdateValue();
    }
    ApplyFilterAndSort();
}

void PresetBrowser::ApplyFilterAndSort() {
    // Key 2 orders by lower-case name, the other keys, 0 and 1 alike, by ascending position. The
    // casts hold because AddCards puts nothing but PresetCards into cardsBox.
    if (choice.sortKey == 2)
        cardsBox.SortParts([](Box* a, Box* b) {
            return lower_name_less(static_cast<PresetCard*>(a)->Facts().lowerName,
                                   static_cast<PresetCard*>(b)->Facts().lowerName);
        });
    else
        cardsBox.SortParts([](Box* a, Box* b) {
            return static_cast<PresetCard*>(a)->Facts().position < static_cast<PresetCard*>(b)->Facts().position;
        });
    bool any = false;
    for (auto& c : cards) {
        // Runs for every card, even once any is true, and before hiddenByModel is read. One
        // visible card out of three is enough to show the cards; if all are hidden, or there are
        // none, "No results" is selected.
        c->UpdateVisibility();
        any = any || !c->hiddenByModel;
    }
    showsNoResults = !any;
    resultSelector.Select(any ? static_cast<Box*>(&cardsBox) : &noResults);
}

void PresetBrowser::SelectTab(int index) {
    // Keeps currentTab a valid index, which UpdateTabLooks relies on when it indexes the tabs
    // unchecked.
    if (index == choice.currentTab || index < 0 || index >= kPresetTabCount) return;
    choice.currentTab = static_cast<int16_t>(index);
    UpdateZivoHint();
    UpdateTabLooks();
    // Only the tab has changed, so the cards skip the Refresh and UpdateSearch that the browser's
    // full UpdateValue gives them.
    for (auto& c : cards) c->UpdateValue();
    ApplyFilterAndSort();
}

void PresetBrowser::OnListChanged(PresetFilterList& list) {
    if (&list == &filterList) {
        choice.filterKey = filterList.SelectedKey();
        filterList.button.SetIconState(8, choice.filterKey != 0);
    } else {
        choice.sortKey = sortList.SelectedKey();
        // Unlike the filter icon, which changes state for every key but 0, this one does so for
        // key 1 alone: alphabetical order, key 2, leaves it plain.
        sortList.button.SetIconState(8, choice.sortKey == 1);
        if (clearRecent) {
            if (choice.sortKey == 1)
                clearRecent->Show();
            else
                clearRecent->Hide();
        }
    }
    ApplyFilterAndSort();
}

void PresetBrowser::OnSearchTextChanged(const CodePoints& lowered) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Kept because AddCards and UpdateValue hand the text to the cards again later.
    searchText = lowered;
    cardsBox.SetMaxPerRow(searchText.empty() ? 3 : 1);
    for (auto& c : cards) c->UpdateSearch(searchText);
    ApplyFilterAndSort();
}

void PresetBrowser::SetZivoAvailable(bool available) {
    zivoAvailable = available;
    UpdateZivoHint();
}

bool PresetBrowser::IsActiveInTab(int tab, const PresetCard& card) {
    const std::string* paths[kPresetTabCount];
    // An unavailable tab contributes a null path, so that the index into paths stays the tab's
    // index.
    for (int i = 0; i < kPresetTabCount; ++i) paths[i] = tabs[i] && tabs[i]->available ? tabs[i]->ActivePresetPath() : nullptr;
    return preset_active_in_tab(tab, choice, card.Facts().path, paths);
}

void PresetBrowser::ShowCardDetails(PresetInfo* entry) {
    // The browser's own details page, on its own page: the model knows only the last one made
    // (a page's browser beside the top bar's would open an unseen one).
    PresetDetailsView* view = details ? static_cast<PresetDetailsView*>(details) : model->GetPresetDetailsView();
    // With neither an own details page nor a view from the model, nothing opens.
    if (view) view->ShowPreset(entry, choice.currentTab);
}

bool PresetBrowser::OnClearRecentPressed(WidgetWindow*) {
    OnClearRecent();
    return true;
}

void PresetBrowser::OnClearRecent() {
    // Sorting by last loaded falls back to time of creation; the other two choices stay as they
    // are.
    if (sortList.SelectedKey() == 1) sortList.Select(0);
}

void PresetBrowser::ResetBuiltInFilter() {
    if (filterList.SelectedKey() == 1) filterList.Select(0);
}

void PresetBrowser::OnCardRefreshed(PresetCard& card) {
    // Goes on only if the details page is showing this very card's entry; refreshes of other cards
    // leave it alone.
    if (!details || !details->IsShownFor(card.Entry())) return;
    if (card.hiddenByModel)
        details->Close();
    else
        details->ShowPreset(card.Entry(), 0);
}

void PresetBrowser::OnActivePresetChanged() {
    // The cards update in place; order, filter and search result are not worked out again.
    for (auto& c : cards) c->UpdateValue();
}
