/*
 * Joins a flat button to the modal page it opens. Both constructors pass the address of openAction
 * to the base class, then have the selector create the page and bind the action to it; without a
 * selector, page stays null and nothing is bound. Afterwards the button's visibility follows the
 * page.
 */
#include "gui/pages/navigation/modal_page_button.h"

#include <string>

#include "gui/controls/text_box.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/popup_page.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/text.h"
#include "params/param.h"

namespace {

constexpr int32_t kMoreGlyph = 0xF0AE;

CodePoints caption_with_dots(Param* param) {
    std::u32string text;
    set_text_to_param_caption(text, param);
    text += U"...";
    return CodePoints(text.begin(), text.end());
}

VisualSources* sources_of(PageSelector* selector) { return selector ? selector->GetVisualSources() : nullptr; }

}  // namespace

// Any style outside 0 to 4 falls back to 14: style 2 gives 20, while -1 and 7 both give 14.
int32_t ModalPageButton::IconStyleFor(int16_t style) {
    static constexpr int32_t kStyles[] = {14, 14, 20, 17, 18};
    return style >= 0 && style <= 4 ? kStyles[style] : 14;
}

// The page is made once the button exists, so that the page can list it among its openers.
ModalPageButton::ModalPageButton(Param* param, Param* pageParam, PageSelector* selector, Param* second,
                                 int16_t style, bool refresh)
    : FlatButton(sources_of(selector), make_icon_spec(IconStyleFor(style), kMoreGlyph), caption_with_dots(param),
                 &openAction, style, true) {
    controller = new ParamController<Param>(param, this, second);
    if (selector) {
        ModalPage* modal = selector->CreateModalPage(this, pageParam);
        page = modal;
        openAction.Bind(modal, &PopupPage::Open);
    }
    UpdateHiddenState(true);
    controller->AttachHelpText(this, sources);
    if (refresh) controller->Refresh();
}

// No controller is made here, so it stays null and UpdateActiveState returns at once for such a
// button.
ModalPageButton::ModalPageButton(int64_t iconCode, const CodePoints& title, PageSelector* selector, int16_t style)
    : FlatButton(sources_of(selector), iconCode, title, &openAction, style, true) {
    if (selector) {
        ModalPage* modal = selector->CreateModalPage(this, title);
        page = modal;
        openAction.Bind(modal, &PopupPage::Open);
    }
    UpdateHiddenState(true);
}

// The controller goes with the box (its paramControl).
ModalPageButton::~ModalPageButton() = default;

// Without a page, only hiddenByModel can hide the button.
bool ModalPageButton::WantsHidden() {
    if (hiddenByModel) return true;
    return page && (page->wantsHidden || page->filler);
}

// With the first parameter inactive and the second active, the button and its caption get
// STATE_INACTIVE but the icon does not. Without a second parameter all three agree.
void ModalPageButton::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    if (!p) return;
    const bool checked = !p->active.load();
    Param* second = controller->watched_param;
    const bool iconChecked = second ? !second->active.load() : checked;
    SetStateBits(STATE_INACTIVE, checked);
    if (caption) caption->SetStateBits(STATE_INACTIVE, checked);
    if (icon) icon->SetStateBits(STATE_INACTIVE, iconChecked);
}
