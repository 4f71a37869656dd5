#pragma once
// The link between one widget and the parameter it shows (and an optional second, watched
// parameter whose state changes also refresh the widget). Created, used and destroyed with
// its widget on the window's event-loop thread.

class Box;
class Param;

class ParamControlBase {
public:
    // Joins the parameter's controls and dependents (and the watched parameter's dependents),
    // marks them as having widgets and sets the widget's controller field.
    ParamControlBase(Param* param, Box* widget, Param* watched_param = nullptr);
    ParamControlBase(const ParamControlBase&) = delete;
    ParamControlBase& operator=(const ParamControlBase&) = delete;
    // Leaves every list it joined.
    virtual ~ParamControlBase();
    virtual Param* GetParam();

    // Called by the widget whenever its effective visibility flips; counts the parameter's
    // live watchers.
    void SetWidgetShown(bool shown);

    Box* widget;
    Param* param;
    Param* watched_param;
    bool widget_shown = false;
    bool refreshed = false;
};
