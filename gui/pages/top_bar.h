#pragma once
// TopBar: the bar across the top of the main window. This is its least form: a row that holds
// the two top-bar navigators (the first with the history buttons), in which pages placed in
// the first or second top bar appear.
#include "gui/widgets/containers.h"

class Box;
class Model;
class Navigation;
class TopBarNavigator;
struct FrameOptions;
struct VisualSources;

class TopBar : public OrderedMultiBox {
public:
    explicit TopBar(VisualSources* sources);
    ~TopBar() override;

    // The frame options that shape the bar (none are read yet).
    void Configure(const FrameOptions& options, Model* model);
    // The two navigators over the navigation, their drop-downs floating in anchor.
    void CreateNavigators(Navigation* navigation, Box* anchor);

    VisualSources* sources;
    TopBarNavigator* first = nullptr;   // owned; with the history buttons
    TopBarNavigator* second = nullptr;  // owned
};
