#pragma once
// The warning and question popups of the frame: a panel with a header row (the popup's title and
// a close icon) over a body (the scrolling message, then the buttons). Each popup is made once
// for its warning host and follows its parameter: shown, it joins the end of the host's column
// (below the popups shown before it) and Escape closes the menus and lists of the overlay layer;
// hidden, it leaves the column. Escape on the popup and a press on its close icon hide the
// parameter. Warning adds the "Close" button and, for a warning that can be silenced, the check
// box that stops further warnings; Question adds one button per answer. The buttons run their
// answer's action: the widgets never interpret answers themselves.
#include <vector>

#include "gui/controls/button.h"
#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/text.h"

class PQuestion;
class PWarning;
class WarningHost;
template <class P>
class ParamController;
template <class P>
class ParamSwitch;

template <class P>
class KZ_Popup : public OrderedMultiBox {
public:
    KZ_Popup(VisualSources* sources, P* popup, WarningHost* host);
    // Leaves the host (its count drops by one), then the parts go.
    ~KZ_Popup() override;

    // The ordinary evaluation, then the placement in the host's column.
    bool UpdateHiddenState(bool relayoutParent) override;
    // The current title and message of the parameter.
    void UpdateValue() override;
    void UpdateActiveState() override {}
    // Three times the size style's minimum width, as fixed width.
    bool UpdatePreferredSize() override;

    // Hides the popup's parameter (Escape on the popup, the close icon).
    bool Dismiss(WidgetWindow* window);
    // A press on the close icon: dismisses only when the icon gets the pointer grab.
    bool OnCloseIconPress(WidgetWindow* window);

    P* Popup();

    WarningHost* host;
    OrderedMultiBox body{1};
    ControlFunctionW<KZ_Popup> dismissHandler{this, &KZ_Popup::Dismiss};
    TextBox title;
    ControlFunctionW<KZ_Popup> closeIconHandler{this, &KZ_Popup::OnCloseIconPress};
    IconBox closeIcon;
    ControlFunctionW<Box> closeIconCursorHandler;
    OrderedMultiBox headerRow{0};
    TextBox message;
    ScrollableBox messageScroller;
    ParamController<P>* controller = nullptr;  // owned as paramControl
};

class Warning : public KZ_Popup<PWarning> {
public:
    Warning(VisualSources* sources, PWarning* popup, WarningHost* host);
    ~Warning() override;

    FlatButton closeButton;                          // runs the warning's "Close" answer
    ParamSwitch<PWarning>* silenceSwitch = nullptr;  // owned; null when the warning cannot be silenced
};

class Question : public KZ_Popup<PQuestion> {
public:
    Question(VisualSources* sources, PQuestion* popup, WarningHost* host);
    ~Question() override;

    std::vector<Button*> answerButtons;  // owned, in the question's answer order
};

extern template class KZ_Popup<PWarning>;
extern template class KZ_Popup<PQuestion>;
