#pragma once
// The warning and question popups of the frame, in their least form: a panel with the popup's
// title and message that places itself in its warning host. Built with the host it joins: the
// host keeps room for it; while the popup is shown it sits in the host's column (below the
// popups shown before it) and Escape closes the menus and lists of the overlay layer; hidden,
// it leaves the column. The answer buttons of a question are not built here.
#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"

class PQuestion;
class PWarning;
class WarningHost;
template <class P>
class ParamController;

template <class P>
class KZ_Popup : public OrderedMultiBox {
public:
    KZ_Popup(VisualSources* sources, P* popup, WarningHost* host);
    ~KZ_Popup() override;

    void UpdateValue() override;
    // Joins the host's column when shown without a parent, leaves it when hidden.
    void SetHiddenByModel(bool hidden) override;

    P* Popup();

    WarningHost* host;
    TextBox title;
    TextBox message;
    ParamController<P>* controller = nullptr;  // owned as paramControl
};

class Warning : public KZ_Popup<PWarning> {
public:
    Warning(VisualSources* sources, PWarning* popup, WarningHost* host);
};

class Question : public KZ_Popup<PQuestion> {
public:
    Question(VisualSources* sources, PQuestion* popup, WarningHost* host);
};

extern template class KZ_Popup<PWarning>;
extern template class KZ_Popup<PQuestion>;
