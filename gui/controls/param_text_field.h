#pragma once
// The text widgets bound to parameters. ParamLabel shows a parameter's caption and greys out
// with it. ParamTextEntryField is an entry field whose committed text is a parameter's value: it
// shows the parameter's formatted text, edits its raw text and hands the typed text to the
// parameter, which parses and checks it (a refused text leaves the value, and the field shows
// it again). TextField<P> is the row of an optional caption and such a field that the widget
// factory builds for a parameter edited as text; ColorSelector adds a swatch of the theme colour
// a colour parameter sets.
#include <cstdint>

#include "gui/controls/text_entry_field.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "params/p_int.h"
#include "params/param.h"
#include "params/param_control.h"
#include "params/param_slider.h"

class Keypad;
class Slider;

class ParamLabel : public TextBox {
public:
    ParamLabel(VisualSources* sources, int fontVariant, bool paramLabelSize, TextLayoutMode mode);
    // Nothing when already bound.
    void BindParam(Param* param);
    void UpdateValue() override;
    void UpdateActiveState() override;

    VisualSources* sources;
};

class ParamTextEntryField : public TextEntryField {
public:
    ParamTextEntryField(VisualSources* sources, ParamTextfield* field, bool fixedLength);

    bool ResetToFactory();
    bool ResetToLoaded();

    void UpdateValue() override;
    void ReserveCapacity() override { TextBox::ReserveCapacity(); }
    bool RevertEdit() override;
    bool LoadEditText() override;
    void CommitEdit() override;
    // A slider's value field returns its slider to the normal row.
    void OnEditEnded(WidgetWindow* window) override;
    // The slider's check and cancel buttons.
    bool PressActsOnEdit() override;

    ControlFunction<ParamTextEntryField> resetFactoryAction{this, &ParamTextEntryField::ResetToFactory};
    ControlFunction<ParamTextEntryField> resetLoadedAction{this, &ParamTextEntryField::ResetToLoaded};
    ParamTextfield* textField;
    Slider* ownerSlider = nullptr;  // the slider whose editing row holds the field, or null
};

// The row's parts that do not depend on the parameter class.
class TextFieldRow : public OrderedMultiBox {
public:
    TextFieldRow(VisualSources* sources, Param* param, ParamTextfield* field, bool fixedLength, bool withCaption);
    ~TextFieldRow() override;

    void SetEnabled(bool flag) override;
    void UpdateValue() override { valueEntry.UpdateValue(); }
    void UpdateActiveState() override;
    void SetKeypad(Keypad* k) { valueEntry.SetKeypad(k); }

    ParamTextEntryField valueEntry;
    TextBox* captionBox = nullptr;

protected:
    // The last step of the constructors: the entry, the help entry and the first refresh.
    void Finish(VisualSources* sources);
};

template <class P>
class TextField : public TextFieldRow {
public:
    TextField(VisualSources* sources, P* param, bool fixedLength, bool withCaption, Param* second)
        : TextFieldRow(sources, static_cast<Param*>(param), static_cast<ParamTextfield*>(param), fixedLength,
                       withCaption) {
        fieldControl = new ParamController<P>(static_cast<Param*>(param), this, second);
        Finish(sources);
    }

    // Owned through the box's control link (deleted with the box).
    ParamController<P>* fieldControl = nullptr;
};

class ColorSelector : public OrderedMultiBox {
public:
    ColorSelector(VisualSources* sources, PHex* param);

    // The theme set of a skin colour reference (1 to 5); null for 0 and anything else.
    static ColourStyle* SwatchStyle(Theme* theme, int32_t colourReference);

    TextField<PHex> hexField;
    Box swatch;
};
