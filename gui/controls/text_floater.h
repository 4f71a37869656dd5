#pragma once
// TextFloater, as far as text boxes use it: the one text box of the window that shows a cut-off
// text whole over the box under the pointer; owner is the box it currently serves.
#include "gui/controls/text_box.h"

class TextFloater : public TextBox {
public:
    using TextBox::TextBox;
    TextBox* owner = nullptr;
};
