#pragma once
// A card of the preset browser: one per library entry, showing the preset's name, author, date,
// description and information text. It highlights the search matches, hides itself by the
// browser's filter rule and looks active (no state bit 16) while its preset is the active one of
// a shown category; a press opens the browser's details page for its entry. The card reads its
// entry's texts only under the library's lock (a rescan rewrites them).
#include <cstdint>
#include <string>

#include "gui/controls/button.h"
#include "gui/controls/text_box.h"
#include "gui/pages/presets/preset_browser_rules.h"
#include "params/preset_library.h"

class PresetCard;

// What a card asks of the browser that holds it.
class PresetCardHost {
public:
    virtual ~PresetCardHost() = default;
    virtual PresetLibrary& CardLibrary() = 0;
    // The icon-only form: cards show the name alone.
    virtual bool CardsIconOnly() const = 0;
    // The filter rule with the browser's current choice.
    virtual bool IsCardHidden(const PresetCardFacts& facts) = 0;
    // The active look for tab i.
    virtual bool IsActiveInTab(int tab, const PresetCard& card) = 0;
    // A press on the card.
    virtual void ShowCardDetails(PresetInfo* entry) = 0;
    // Run after the card refreshed.
    virtual void OnCardRefreshed(PresetCard& card) = 0;
};

class PresetCard : public Button, public PresetEntryView {
public:
    // Sets the entry's back pointer (under the library's lock) and refreshes.
    PresetCard(VisualSources* sources, PresetCardHost* browser, PresetInfo* entry);
    ~PresetCard() override;

    // Takes the entry's texts and load number again (under the library's lock), then the
    // visibility, then tells the browser.
    void Refresh();
    // The browser's search text (lower-cased code points) changed.
    void UpdateSearch(const CodePoints& search);
    // Sets the hidden-by-model flag from the browser's filter rule.
    void UpdateVisibility();

    // A card is never disabled.
    void SetEnabled(bool) override {}
    // State bit 16 unless the card is the active preset of a shown category.
    void UpdateValue() override;
    // The texts take state bit 1 while the card is hovered.
    void UpdateHover(WidgetWindow* window) override;

    const PresetCardFacts& Facts() const { return facts; }
    PresetInfo* Entry() const { return entry; }
    bool IsActive() const { return (stateBits & 16) == 0; }

    PresetCardHost* browser;
    PresetInfo* entry;
    TextBox nameText, authorText, descriptionText, dateText, infoText;

private:
    bool OnClick(WidgetWindow* window);
    void ApplyHighlights();

    PresetCardFacts facts;
    ControlFunctionW<PresetCard> clickHandler{this, &PresetCard::OnClick};
};
