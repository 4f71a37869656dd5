/*
 * Builds the hidden floating label box and keeps its link to the served text box in step on both
 * sides: SetOwner clears the old box's back pointer before it sets the new one.
 */
#include "gui/controls/text_floater.h"

#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"

TextFloater::TextFloater(VisualSources* sources)
    : TextBox(sources, 2, CodePoints{}, TEXT_WRAP, true, 0, 512) {
    clampToParent = true;
    SetHitChildrenOnly(true);
    SetSizeStyle(&sources->metrics->floaterLabel);
    SetColourStyle(&sources->theme->invertedFrame);
    SetStretch(0, 0);
    Hide();
    SetMessageHandler(MSG_POINTER_MOVE, &moveHandler);
}

TextFloater::~TextFloater() { SetOwner(nullptr); }

bool TextFloater::OnPointerMove() {
    if (owner && owner->effectivelyHidden) {
        Hide();
        SetOwner(nullptr);
    }
    return false;
}

void TextFloater::SetOwner(TextBox* box) {
    if (owner == box) return;
    if (owner) owner->servedFloater = nullptr;
    owner = box;
    if (owner) owner->servedFloater = this;
}

void TextFloater::ForgetOwner(TextBox* box) {
    // A box that is no longer the owner must not hide the floater, which may already serve
    // another.
    if (owner != box || !box) return;
    SetOwner(nullptr);
    Hide();
}
