#pragma once
// The display widgets that put one renderer on the screen and bind it to one display parameter:
// AzimuthBox, Bs412Box, MultiBands, ParametricEQ, PhaseRotatorBox, RfBox, SpectrumBox, DcWaveBox,
// MpxBox, GonioBox and WaveBox. Each owns its renderer and the control link of its parameter;
// drawing, refresh and the active state come from KZ_ContentBox. What a box adds is its size
// style, its pointer handling (the equaliser's curve editor, the RF peak reset, the wave zoom),
// its read-out or overlay text, and a few size rules. The widget factory creates each box only
// for a parameter of its class. Everything runs on the window's event-loop thread.
#include <cstdint>

#include "gui/controls/text_box.h"
#include "gui/displays/boxes/frequency_readout.h"
#include "gui/displays/framework/display_box.h"
#include "gui/displays/renderers/curve_renderers.h"
#include "gui/displays/renderers/gonio_renderer.h"
#include "gui/displays/renderers/history_renderers.h"
#include "gui/displays/renderers/scope_renderers.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"
#include "params/param_control.h"

class SizeStyle;

// The numbered size styles of the display widgets: 0-13 and 32-34 (null for other numbers).
SizeStyle* numbered_size_style(GuiMetrics* metrics, int number);

// A content box that owns its renderer and its parameter's control link (owned as paramControl,
// so it goes with the box). Finish attaches the help text and pushes the parameter's state; the
// most derived constructor calls it last.
template <class P, class C>
class DisplayBox : public KZ_ContentBox<P, C> {
public:
    template <class... A>
    DisplayBox(const VisualSources& sources, P* param, int sizeStyle, A&&... rendererArguments)
        : KZ_ContentBox<P, C>(sources, nullptr), renderer(static_cast<A&&>(rendererArguments)...) {
        this->content = &renderer;
        controller = new ParamController<P>(static_cast<Param*>(param), this, nullptr);
        if (SizeStyle* s = numbered_size_style(sources.metrics, sizeStyle)) this->SetSizeStyle(s);
    }
    ~DisplayBox() override { this->content = nullptr; }
    void Finish(const VisualSources& sources) {
        VisualSources copy = sources;
        controller->AttachHelpText(this, &copy);
        controller->Refresh();
    }
    bool IsRendererActive() const { return renderer.active; }

    C renderer;
    ParamController<P>* controller = nullptr;  // owned as paramControl
};

class AzimuthBox : public DisplayBox<PAzimuth, GUI_PAzimuth> {
public:
    AzimuthBox(const VisualSources& sources, PAzimuth* param);
};

class Bs412Box : public DisplayBox<PBs412, GUI_PBs412> {
public:
    Bs412Box(const VisualSources& sources, PBs412* param);
};

class PhaseRotatorBox : public DisplayBox<PPhaseRotator, GUI_PPhaseRotator> {
public:
    PhaseRotatorBox(const VisualSources& sources, PPhaseRotator* param);
};

class DcWaveBox : public DisplayBox<PDcWave, GUI_PDcWave> {
public:
    DcWaveBox(const VisualSources& sources, PDcWave* param);
    // Fixed size (2 x extent, extent) of the size style.
    void OnExtentChanged() override;
};

class MpxBox : public DisplayBox<PMpx, GUI_PMpx> {
public:
    MpxBox(const VisualSources& sources, PMpx* param);
};

// The goniometer asks for a width equal to its height.
class GonioBox : public DisplayBox<PGonio, GUI_PGonio> {
public:
    GonioBox(const VisualSources& sources, PGonio* param);
    Point ApplySize(Point proposed, bool relayout) override;
};

// A right press clears the peak hold (while the parameter has no help text, whose context menu
// takes the right press instead).
class RfBox : public DisplayBox<PRf, GUI_PRf> {
public:
    RfBox(const VisualSources& sources, PRf* param);
    bool OnRightPress(WidgetWindow* window);

    ControlFunctionW<RfBox> rightPress;
};

// The multiband band display with its frequency read-out under the pointer.
class MultiBands : public DisplayBox<PMbBands, GUI_PMbBands> {
public:
    MultiBands(const VisualSources& sources, PMbBands* param);
    ~MultiBands() override;

    bool ApplyCursor(WidgetWindow* window) override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    bool UpdatePreferredSize() override;
    bool IsParamActive() override;
    void UpdateReadout();

    FrequencyDisplayMB* readout;
    ControlFunctionW<Box> cursorMove{this, &Box::ApplyCursor};
};

// The equaliser curve with its editor: the left button draws the curve point by point, a fast
// stroke filling the points between two pointer samples on the straight line.
class ParametricEQ : public DisplayBox<PPeq, GUI_PPeq> {
public:
    ParametricEQ(const VisualSources& sources, PPeq* param);
    ~ParametricEQ() override;

    bool ApplyCursor(WidgetWindow* window) override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    bool UpdatePreferredSize() override;
    bool IsParamActive() override;
    void SetEnabled(bool enabled) override;
    void UpdateReadout();

    // The curve point and value under the window's last pointer position; false when the
    // content is empty (no point can be named).
    bool PointerToPoint(WidgetWindow* window, int& index, float& value);
    bool OnPress(WidgetWindow* window);
    bool OnDrag(WidgetWindow* window);
    bool OnRelease(WidgetWindow* window);
    bool ResetToFactoryDefault();
    bool ResetToLastLoaded();
    bool Dragging() const { return point_is_set(dragAnchor); }

    FrequencyDisplayPEQ* readout;
    ControlFunctionW<Box> cursorMove{this, &Box::ApplyCursor};
    Point dragAnchor = kNoPoint;
    int32_t lastIndex = -1;
    float lastValue = 0.0f;
    ControlFunctionW<ParametricEQ> press;
    ControlFunctionW<ParametricEQ> drag;
    ControlFunctionW<ParametricEQ> release;
    ControlFunction<ParametricEQ> resetFactory;
    ControlFunction<ParametricEQ> resetLoaded;
};

// The inner content box of the spectrum and wave boxes: the renderer and nothing else (the outer
// box holds the control link).
template <class P, class C>
class InnerDisplay : public KZ_ContentBox<P, C> {
public:
    template <class... A>
    InnerDisplay(const VisualSources& sources, A&&... rendererArguments)
        : KZ_ContentBox<P, C>(sources, nullptr), renderer(static_cast<A&&>(rendererArguments)...) {
        this->content = &renderer;
    }
    ~InnerDisplay() override { this->content = nullptr; }
    C renderer;
};

class SpectrumBox : public OverlayBox {
public:
    SpectrumBox(const VisualSources& sources, PSpectrum* param);
    void UpdateValue() override;
    void UpdateActiveState() override;
    void OnExtentChanged() override;

    InnerDisplay<PSpectrum, GUI_PSpectrum> inner;
    ParamController<PSpectrum>* controller = nullptr;  // owned as paramControl
};

// The waveform scope with the wave's note drawn over it and the wheel zooming it.
class WaveBox : public OverlayBox {
public:
    WaveBox(const VisualSources& sources, PWave* param);
    ~WaveBox() override;
    void UpdateValue() override;
    void UpdateActiveState() override;
    void SetStateBits(uint64_t mask, bool on) override;
    void OnExtentChanged() override;
    bool OnScroll(WidgetWindow* window);

    InnerDisplay<PWave, GUI_PWave> inner;
    TextBox* overlay;
    ControlFunctionW<WaveBox> scroll;
    ControlFunctionW<Box> pointerMove;
    ParamController<PWave>* controller = nullptr;  // owned as paramControl
};
