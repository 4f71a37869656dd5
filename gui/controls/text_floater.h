#pragma once
// TextFloater: the window's one tooltip for cut-off texts, a word-wrapped text box over
// everything else that shows the whole text of the label under the pointer. Text boxes drive it
// (TextBox::UpdateFloater); it only hides when its owner is no longer shown, and it never takes
// a press or the cursor.
#include "gui/controls/text_box.h"

class TextFloater : public TextBox {
public:
    explicit TextFloater(VisualSources* sources);
    // The owner still named forgets the floater.
    ~TextFloater() override;

    bool ApplyCursor(WidgetWindow*) override { return false; }
    bool OnPointerMove();
    // The box the floater serves; the one before forgets it, so that each side may go first.
    void SetOwner(TextBox* box);
    // Called by an owner that goes away.
    void ForgetOwner(TextBox* box);

    TextBox* owner = nullptr;
    ControlFunction<TextFloater> moveHandler{this, &TextFloater::OnPointerMove};
};
