/*
 * Builds the preset button together with the browser page it opens, and keeps both in step with
 * the parameter. The constructor settles the page selector first, then makes the action buttons,
 * the browser and its details page, and last hangs their boxes into the page. Later updates go to
 * the caption and on to the browser, which does the work on the cards. Without a model there is no
 * browser and no details page, so the methods test for both.
 */
#include "gui/pages/preset_selector.h"

#include <algorithm>
#include <string>

#include "gui/controls/param_switch.h"
#include "gui/pages/freeflow_section.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/popup_page.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_slider.h"
#include "settings/model.h"

namespace {

constexpr int16_t kButtonIconKind = 2;  // the "more" glyph in font 20
constexpr int32_t kActionFont = 14;
constexpr int32_t kCreateGlyph = 0xF07C;
constexpr int32_t kSaveGlyph = 0xF0C7;
constexpr int32_t kButtonTextChars = 72;

// The button that shows the clear-recent tooltip now (null: none).
const Box* clear_recent_tooltip_owner = nullptr;

// Null for a missing parameter and also for one whose model is of another type.
Model* model_of(Param* param) { return param ? dynamic_cast<Model*>(param->GetModel()) : nullptr; }

}  // namespace

PresetSelectorPages::PresetSelectorPages(const VisualSources& sources, Box* popupSelector)
    : ownSources(sources), pages(dynamic_cast<PageSelector*>(popupSelector)) {
    // A box that is no PageSelector is treated like null. The own selector keeps a pointer to
    // ownSources, a member declared before it, so the sources outlive it.
    if (!pages) {
        ownSelector = std::make_unique<PopupPageSelector>(&ownSources);
        pages = ownSelector.get();
    }
}

// Defaulted here, where PopupPageSelector is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
PresetSelectorPages::~PresetSelectorPages() = default;

PresetSelector::PresetSelector(const VisualSources& sources_, Param* param, Box* popupSelector_, bool iconOnly_)
    : PresetSelectorPages(sources_, popupSelector_),
      ModalPageButton(param, param, pages, nullptr, kButtonIconKind, false),
      popupSelector(popupSelector_),
      iconOnly(iconOnly_),
      model(model_of(param)) {
    // Taken from the selector in use, whose sources may be other than sources_.
    VisualSources* s = pages->GetVisualSources();
    browserPage = static_cast<ModalPage*>(page);

    // The action buttons.
    if (auto* create = dynamic_cast<PButton*>(model ? model->GetParam(ID_PRESETBRASTEL_CREATE) : nullptr))
        createButton = std::make_unique<FlatParamButton>(s, make_icon_spec(kActionFont, kCreateGlyph), create, nullptr,
                                                         true, 0, nullptr);
    // Made even without a model; a press then does nothing, since ShowCurrentSettings finds no
    // details page.
    saveButton = std::make_unique<FlatButton>(s, make_icon_spec(kActionFont, kSaveGlyph),
                                              make_codepoints("Save current settings as preset..."), &saveHandler, 0,
                                              true);

    // The browser's rows and cards; its lists open in the interface's overlay layer.
    if (model) {
        WidgetPlacement placement;
        placement.popupHost = s && s->interface ? s->interface->GetOverlayLayer() : nullptr;
        browser = std::make_unique<PresetBrowser>(s, model, placement, iconOnly);
        if (browser->clearRecent) browser->clearRecent->SetMessageHandler(MSG_POINTER_MOVE, &clearRecentHover);
        if (browserPage) {
            details = std::make_unique<PresetInfoPage>(browserPage->GetPopupSelector(), model, iconOnly);
            browser->details = details.get();
        }
    }

    if (iconOnly && caption) caption->Hide();
    if (caption) caption->SetReservedChars(kButtonTextChars);
    if (s && s->metrics) SetSizeStyle(&s->metrics->topBarButton);

    if (browserPage) {
        browserPage->SetTitle(param);
        browserPage->SetStretch(4, 4);
        if (!iconOnly) {
            actionSection = browserPage->AddSection(nullptr);
            if (s && s->metrics) actionSection->SetSizeStyle(&s->metrics->blockSpacing);
            if (s && s->theme) actionSection->SetColourStyle(&s->theme->blockCard);
            if (createButton) {
                createOverlay.AddChildAndSelect(createButton.get(), true);
                createOverlay.SetStretch(4, 1);
                actionSection->AddChild(&createOverlay);
            }
            saveOverlay.AddChildAndSelect(saveButton.get(), true);
            saveOverlay.SetStretch(4, 1);
            actionSection->AddChild(&saveOverlay);
            if (browser) browserPage->AddPanel(&browser->searchRow);
        }
        if (browser) {
            browserPage->content.AddChild(&browser->mainColumn);
            browserPage->RecheckWish();
        }
    }
    controller->Refresh();
}

PresetSelector::~PresetSelector() {
    // The owner pointer outlives this object, so it is cleared while clearRecent still exists to
    // compare with. Otherwise it would dangle, and a later button at the same address could pass
    // for the owner.
    if (clear_recent_tooltip_owner && browser && clear_recent_tooltip_owner == browser->clearRecent.get())
        clear_recent_tooltip_owner = nullptr;
    // The browser page lists this button among its openers while it lives; its content column
    // lets go of the browser's rows when it goes, which tells whether it still does.
    if (browserPage && browser && browser->mainColumn.parent) {
        auto& openers = browserPage->openers;
        openers.erase(std::remove(openers.begin(), openers.end(), static_cast<FlatButton*>(this)), openers.end());
    }
    // The browser drops its borrowed pointer before the details page goes. Both are reset in the
    // body, while clearRecentHover still exists: it is declared after the browser, so left to
    // member destruction it would go before the clear-recent button that uses it.
    if (browser) browser->details = nullptr;
    details.reset();
    browser.reset();
}

void PresetSelector::SetEnabled(bool flag) {
    if (details) details->SetEnabled(flag);
    if (!saveButton) return;
    saveButton->SetInactive(!flag, !flag);
    saveButton->SetHiddenByModel(!flag);
}

bool PresetSelector::UpdateHiddenState(bool relayoutParent) {
    // Without a change in the button's own state the browser is not refreshed.
    if (!ModalPageButton::UpdateHiddenState(relayoutParent)) return false;
    if (browser) browser->UpdateValue();
    return true;
}

void PresetSelector::UpdateValue() {
    Param* p = controller ? controller->GetParam() : nullptr;
    if (p && caption) {
        const char* value = p->GetLabelValuePart(0, 0);
        auto* field = dynamic_cast<ParamTextfield*>(p);
        const char* text = field ? field->GetText(0) : nullptr;
        // The value is shown only if the parameter is a ParamTextfield with text and its label
        // value is not empty either. With the value "Warm" but an empty text the parameter's
        // caption appears, and if that is null, an empty string.
        if (value && value[0] && text && text[0]) {
            caption->SetText(value, true);
        } else {
            const char* c = p->GetCaption(0, 0);
            caption->SetText(c ? c : "", true);
        }
    }
    if (browser) browser->UpdateValue();
}

void PresetSelector::UpdateOptions() {
    if (browser) browser->AddCards();
}

void PresetSelector::OnExtentChanged() {
    if (!sizeStyle || !sizeStyle->extentSet) return;
    const int64_t e = sizeStyle->extent;
    // With an extent of 200 the browser page becomes 600 wide and the details page 400; without a
    // set extent neither is touched.
    if (browserPage) browserPage->SetFixedSize(Point{3 * e, -1000});
    if (details && details->page) details->page->SetFixedSize(Point{2 * e, -1000});
}

void PresetSelector::ShowCurrentSettings() {
    if (!details || !model) return;
    details->ShowPreset(&model->Presets().newPreset, 5);
}

void PresetSelector::ResetBuiltInFilter() {
    if (browser) browser->ResetBuiltInFilter();
}

bool PresetSelector::ShowClearRecentTooltip(WidgetWindow* window) {
    FlatParamButton* button = browser ? browser->clearRecent.get() : nullptr;
    if (!button) return false;
    const bool entered = button->ApplyCursor(window);
    VisualSources* s = pages->GetVisualSources();
    TextBox* tooltip = s && s->interface ? s->interface->GetTooltip() : nullptr;
    if (!tooltip) return entered;
    if (entered) {
        clear_recent_tooltip_owner = button;
        tooltip->SetCodepoints(make_codepoints("Clear recently loaded"));
        // Lifts the tooltip by one text height: a pointer at y 100 and a height of 20 give y 80.
        // Without a font the lift is 0; without a window the tooltip keeps its position.
        const int64_t raise = tooltip->content && tooltip->content->font ? tooltip->content->font->textHeight : 0;
        if (window) tooltip->SetPosition(Point{window->pointerPosition.x, window->pointerPosition.y - raise});
        tooltip->SetVisible(true);
    } else if (clear_recent_tooltip_owner == button) {
        // Only the button that raised the shared tooltip hides it. Several browsers can exist, and
        // a failed hover check in one must not take away the tooltip of another.
        clear_recent_tooltip_owner = nullptr;
        tooltip->SetVisible(false);
    }
    return entered;
}
