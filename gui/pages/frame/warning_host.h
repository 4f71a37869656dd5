#pragma once
// The two forms in which warnings reach the operator. WarningHost: a scrolling column over the
// main column that the warning and question popups join while they are shown (in the order they
// appeared) and leave when hidden; without a shown popup it is hidden and takes no room.
// WarningBar: the one-line bar of a mini warning (a warning without a title), shown while its
// warning is shown; the new-version bar also opens the home page and has a close icon.
#include <cstdint>

#include "gui/controls/text_box.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/text.h"

class PWarning;
template <class P>
class ParamController;

class WarningHost : public ScrollableBox {
public:
    // overlay: the interface's layer of menus and lists, told to close them (Escape) whenever
    // a popup joins the host.
    WarningHost(VisualSources* sources, Box* overlay);
    ~WarningHost() override;

    // The child goes into the column; then Escape to the overlay layer.
    void AddChild(Box* child) override;
    bool RemoveChild(Box* child) override;
    // A popup that takes this host: the column keeps room for every registered popup, so that
    // showing and hiding them never reallocates its list.
    void RegisterPopup();

    Box* overlayLayer;
    OrderedMultiBox* column;  // owned
    int32_t registeredPopups = 0;
};

class WarningBar : public OrderedMultiBox {
public:
    WarningBar(VisualSources* sources, PWarning* warning);
    ~WarningBar() override;

    void UpdateValue() override;
    void UpdateActiveState() override;

    // A press on the bar: the new-version bar opens the home page.
    bool OnClick(WidgetWindow* window);
    // A press on the close icon: the new-version bar switches the notification off and hides.
    bool OnCloseClick(WidgetWindow* window);
    PWarning* Warning();
    bool IsNewVersionBar();

    TextBox message;
    ControlFunctionW<WarningBar> clickHandler{this, &WarningBar::OnClick};
    ControlFunctionW<Box> barCursorHandler;
    IconBox closeIcon;
    ControlFunctionW<Box> iconCursorHandler;
    ControlFunctionW<WarningBar> closeHandler{this, &WarningBar::OnCloseClick};
    ParamController<PWarning>* controller = nullptr;  // owned as paramControl
};
