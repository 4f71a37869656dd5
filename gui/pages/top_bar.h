#pragma once
// TopBar: the bar across the top of the main window. Its left area holds the switch of the
// navigation menu (when the menu sits on the left), the first page navigator (with the history
// buttons) and the frame widgets; its right area the second navigator, the right-hand widgets
// and the menu switch when the menu sits on the right. The layout reader fills the two widget
// boxes.
#include <cstdint>

#include "gui/widgets/containers.h"

class Box;
class Model;
class Navigation;
class ParamSwitchBase;
class RdsBox;
class TopBarNavigator;
struct FrameOptions;
struct VisualSources;

// The frame options the top bar reads.
struct TopBarOptions {
    int32_t menuPlacement = 1;    // navigation menu: 0 none, 1 left, 2 right
    int32_t showNavigators = 1;   // 1: the navigators are shown in the bar
    int32_t historyButtons = 1;   // the left navigator takes the back and forward buttons
    int32_t frameWidgetMode = 2;  // 0: no frame widgets
    static TopBarOptions From(const FrameOptions& options);
};

class TopBar : public OrderedMultiBox {
public:
    explicit TopBar(VisualSources* sources);
    ~TopBar() override;

    // The page area the navigators lead through and the layer their drop-downs and the menu
    // switch float in; set before Configure.
    void SetHosts(Navigation* navigation, Box* overlay);
    // Builds and orders the bar's contents from the frame options; run once.
    void Configure(const FrameOptions& options, Model* model);
    void Configure(const TopBarOptions& options, Model* model);

    VisualSources* sources;
    Navigation* navigation = nullptr;  // not owned
    Box* overlay = nullptr;            // not owned
    OrderedMultiBox leftArea{0};
    OrderedMultiBox rightArea{0};
    TopBarNavigator* leftNavigator = nullptr;   // owned; with the history buttons
    TopBarNavigator* rightNavigator = nullptr;  // owned
    OrderedMultiBox frameWidgets{0};
    OrderedMultiBox rightWidgets{0};
    RdsBox* rdsDisplay = nullptr;           // owned; only when the model has the RDS output texts
    ParamSwitchBase* menuSwitch = nullptr;  // owned

private:
    // Moves the box to the end of the area (from wherever it was).
    static void MoveToEnd(OrderedMultiBox& area, Box* box);
    static void TakeOut(OrderedMultiBox& area, Box* box);
};
