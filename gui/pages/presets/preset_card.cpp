/*
 * Keeps one card in step with one library entry and with the browser's search, filter and active
 * preset. Refresh copies the entry's data under the library's lock, fills the text boxes after
 * releasing it, and then asks the browser about visibility. Entry and card are linked both ways,
 * so the constructor sets the entry's pointer and the destructor takes it back. The browser and
 * the entry must therefore outlive the card.
 */
#include "gui/pages/presets/preset_card.h"

#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

PresetCard::PresetCard(VisualSources* sources, PresetCardHost* browser_, PresetInfo* entry_)
    : Button(sources, nullptr, nullptr, 0, false, 1),
      browser(browser_),
      entry(entry_),
      nameText(sources, 3, {}, TEXT_ELIDE, true, 0, 64),
      authorText(sources, 2, {}, TEXT_ELIDE, true, 0, 64),
      descriptionText(sources, 2, {}, TEXT_WRAP, true, 0, 384),
      dateText(sources, 1, {}, TEXT_FIXED, true, 0, 64),
      infoText(sources, 2, {}, TEXT_ELIDE, true, 0, 64) {
    callback = &clickHandler;
    for (TextBox* t : {&nameText, &authorText, &descriptionText, &dateText, &infoText})
        t->SetColourStyle(&sources->theme->blockText);
    SetSizeStyle(&sources->metrics->presetBlock);
    SetColourStyle(&sources->theme->blockCard);
    AddChild(&nameText);
    // In the icon-only form the other four boxes still exist and get their texts, but are not
    // children of the card.
    if (!browser->CardsIconOnly()) {
        AddChild(&authorText);
        AddChild(&dateText);
        AddChild(&descriptionText);
        AddChild(&infoText);
    }
    {
        PresetLibrary& library = browser->CardLibrary();
        library.Lock();
        entry->card = this;
        library.Unlock();
    }
    // Comes last because it calls back into the browser, which thus meets this card before the
    // constructor has returned.
    Refresh();
}

PresetCard::~PresetCard() {
    PresetLibrary& library = browser->CardLibrary();
    library.Lock();
    // Another card may have taken over the entry since; its link must not be cleared.
    if (entry->card == this) entry->card = nullptr;
    library.Unlock();
}

void PresetCard::Refresh() {
    // Local copies let the lock go before the text boxes and the browser are called.
    std::string name, author, description, date, info;
    {
        PresetLibrary& library = browser->CardLibrary();
        library.Lock();
        facts.CopyFrom(*entry);
        name = entry->GetName();
        author = entry->GetAuthor();
        description = entry->GetDescription();
        // A date of 0 means none, shown as an empty text.
        date = entry->GetDate() != 0 ? entry->GetDateText() : std::string();
        info = entry->GetSoftwareInfo();
        library.Unlock();
    }
    nameText.SetText(name, true);
    authorText.SetText(author, true);
    dateText.SetText(date, true);
    descriptionText.SetText(description, false);
    infoText.SetText(info, true);
    UpdateVisibility();
    browser->OnCardRefreshed(*this);
}

// Changes the match flag and the highlights but not the visibility, which needs UpdateVisibility
// afterwards.
void PresetCard::UpdateSearch(const CodePoints& search) {
    facts.UpdateSearch(search);
    ApplyHighlights();
}

void PresetCard::ApplyHighlights() {
    const std::pair<TextBox*, const std::vector<CodeRange>*> texts[] = {
        {&nameText, &facts.nameRanges}, {&authorText, &facts.authorRanges}, {&descriptionText, &facts.descriptionRanges}};
    for (const auto& [box, ranges] : texts) {
        // Old ranges go first, even when the new search finds nothing in this box. Date and
        // information text are not searched.
        box->ClearHighlightRanges();
        for (const CodeRange& r : *ranges) box->AddHighlightRange(CharRange{r.first, r.end});
    }
}

void PresetCard::UpdateVisibility() { SetHiddenByModel(browser->IsCardHidden(facts)); }

void PresetCard::UpdateValue() {
    bool active = false;
    for (int i = 0; i < kPresetTabCount && !active; ++i) active = browser->IsActiveInTab(i, *this);
    // The bit is inverted: set means not active.
    SetStateBits(16, !active);
}

void PresetCard::UpdateHover(WidgetWindow* window) {
    Button::UpdateHover(window);
    const bool on = enabled && IsHovered(window);
    // The texts are widgets of their own, so the card passes its hover state on to them.
    for (TextBox* t : {&nameText, &authorText, &descriptionText, &dateText, &infoText}) t->SetStateBits(1, on);
}

bool PresetCard::OnClick(WidgetWindow*) {
    browser->ShowCardDetails(entry);
    return true;
}
