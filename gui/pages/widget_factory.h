#pragma once
// The widget factory: the widget that shows or edits a parameter, chosen by its type code. Three
// forms: the plain one, one with the layout's widget options (icons, flat buttons, mono meters),
// and one that also puts the widget into a widget holder. Every widget made (and every null
// result) is appended to the factory's owned list, deleted newest first with the factory;
// the root interface holds one. Parameters whose type has no widget get an ErrorWidget naming
// them. The frame's own kinds (warning popups and bars, questions, the resampling-rate group)
// are built by the frame through the hooks it installs. Event-loop thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gui/controls/text_box.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_options.h"
#include "params/param_control.h"

class Box;
class Keypad;
class Param;
class PresetSelector;

// The type's default stretch (0 for codes without a widget, -1 never).
float default_widget_stretch(int32_t typeCode);

// A text that names a parameter the interface has no widget for:
// "<Unimplemented widget #<id>: <caption or type name>>".
class ErrorWidget : public TextBox {
public:
    ErrorWidget(const VisualSources& sources, Param* param);
    // Inactive while the parameter is not enabled; a parameter the link does not accept (type
    // codes 0 and 54 up) counts as not enabled.
    void UpdateActiveState() override;
    // The text for a parameter: the caption when it has one, else its type name ("UNKNOWN"
    // outside 0..53).
    static std::string TextFor(Param* param);

    ParamController<Param>* controller = nullptr;  // owned as paramControl
};

// What the holder form adds the widget to (the menus' widget holders implement it).
class WidgetHolderTarget {
public:
    virtual ~WidgetHolderTarget() = default;
    // The header style flag of the holder's menu: its widgets show no name labels.
    virtual bool HasHeaderStyle() const = 0;
    virtual void AddWidget(Box* widget, bool advanced, Param* param, float stretch) = 0;
};

class WidgetFactory {
public:
    // Builders of the frame's own kinds; a missing one gives no widget.
    using Builder = std::function<Box*(Param*, const WidgetPlacement&)>;
    struct FrameBuilders {
        Builder warning;       // type 33, hosted by the warning host
        Builder warningBar;    // type 34
        Builder question;      // type 35 (the second host for the close and cross questions)
        Builder resampleRate;  // type 32, bare when placed outside pages
    };

    explicit WidgetFactory(const VisualSources& sources);
    ~WidgetFactory();
    // Deletes the widgets made so far, the newest first (the owner calls it before it takes down
    // what holds them).
    void DeleteWidgets();
    WidgetFactory(const WidgetFactory&) = delete;
    WidgetFactory& operator=(const WidgetFactory&) = delete;

    Box* CreateParamWidget(Param* param, WidgetPlacement& placement);
    // Glyphs of a boolean switch that the options leave at -1 are written back with the
    // defaults of its style.
    Box* CreateParamWidgetWithIcons(Param* param, WidgetPlacement& placement, WidgetOptions& options);
    void CreateHolderWidgetWithIcons(Param* param, WidgetHolderTarget* holder, bool advanced,
                                     WidgetPlacement& placement, WidgetOptions& options);

    const std::vector<Box*>& Owned() const { return owned; }

    VisualSources sources;
    Keypad* keypad = nullptr;          // the interface's keypad, or none
    Box* popupSelector = nullptr;      // where the preset browser opens its pages
    PresetSelector* presetBrowser = nullptr;  // the last preset browser made
    FrameBuilders frame;

private:
    Box* Build(Param* param, WidgetPlacement& placement, WidgetOptions* options);
    std::vector<Box*> owned;  // creation order; null results included
};
