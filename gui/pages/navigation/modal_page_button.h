#pragma once
// ModalPageButton: a flat button that opens a modal page, which it creates in a popup page
// selector when it is made. The parameter form takes its text from the button's parameter and
// shows a "more" icon; the title form takes an icon and a title. The button is hidden while its
// page has nothing to show, and comes back when the page gets content.
#include <cstdint>

#include "gui/controls/button.h"
#include "params/control_function.h"
#include "params/param_control.h"

class Page;
class PageSelector;
class Param;
class PopupPage;

class ModalPageButton : public FlatButton {
public:
    // Parameter form. The page is bound to pageParam; second, when given, greys the icon on its
    // own; style is the button style (0..4); with refresh the button takes the parameter's
    // state at once.
    ModalPageButton(Param* param, Param* pageParam, PageSelector* selector, Param* second, int16_t style,
                    bool refresh);
    // Title form: no parameter behind the button.
    ModalPageButton(int64_t icon, const CodePoints& title, PageSelector* selector, int16_t style);
    ~ModalPageButton() override;

    // The enabled look follows the parameter (UpdateActiveState) instead.
    void SetEnabled(bool) override {}
    // Hidden by the model, or while the page wants to be hidden or is a filler.
    bool WantsHidden() override;
    // A parameter that is not active checks the button, which then looks inactive; the icon
    // follows the second parameter when there is one.
    void UpdateActiveState() override;

    // The icon style of a button style.
    static int32_t IconStyleFor(int16_t style);

    Page* page = nullptr;  // owned by its selector
    ControlFunction<PopupPage> openAction;
    ParamController<Param>* controller = nullptr;  // owned (as the box's paramControl)
};
