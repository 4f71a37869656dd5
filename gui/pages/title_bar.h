#pragma once
// TitleBar: the bar at the top of a page or popup that shows the caption of its parameter. This
// is its least form: a row holding the caption text.
#include "gui/widgets/containers.h"

class Param;
class TextBox;
struct VisualSources;

class TitleBar : public OrderedMultiBox {
public:
    TitleBar(VisualSources* sources, Param* param, bool flag);
    ~TitleBar() override;

    TextBox* caption = nullptr;  // owned
};
