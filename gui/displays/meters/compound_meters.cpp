// Compound meters (a sliding meter with its caption row) and scaled meters (a compound meter
// over its scale).
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gui/controls/text_box.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/param_control.h"
#include "params/param_records.h"

namespace {

constexpr uint64_t kMeterInactiveBit = 2;
constexpr uint64_t kMeterBrightBit = 8;  // the caption row's texts over a bright bar

// A bounded copy: at most n - 1 characters and the terminator.
void copy_meter_text(char* out, size_t n, const char* text) { copy_bounded(out, text, static_cast<int>(n - 1)); }

// The state code a state display carries in its secondary value, truncated toward zero; values
// no state code can have give 1, which has no colour of its own.
int meter_state_code(float v) {
    if (!(std::fabs(v) < 1000.0f)) return 1;
    return static_cast<int>(std::trunc(v));
}

}  // namespace

bool is_bright_state_colour(uint32_t c) {
    return ((c >> 16) & 0xFFu) + ((c >> 8) & 0xFFu) + (c & 0xFFu) > 272u;
}

// ---- CompoundMeterLabel ----

CompoundMeterLabel::CompoundMeterLabel(const VisualSources& sources, const char* captionText) {
    // The text boxes keep the bundle's window-wide objects, never the bundle itself.
    VisualSources s = sources;
    copy_meter_text(captionBuffer, sizeof(captionBuffer), captionText);
    caption = new TextBox(&s, 1, make_codepoints(captionBuffer), TEXT_ELIDE, true, 0, 127);
    caption->SetColourStyle(&sources.theme->meterLabelText);
    caption->SetStretch(0, 3);
    value = new TextBox(&s, 1, CodePoints{}, TEXT_FIXED, true, -1, 31);
    value->SetColourStyle(&sources.theme->meterLabelText);
    value->SetStretch(1, 3);
    row = new OrderedMultiBox(0);
    row->SetSizeStyle(&sources.metrics->sliderRow);
    row->SetColourStyle(&sources.theme->pressHidesContent);
    row->SetAlignment(DISTRIBUTE_FROM_LAST);
    row->AddChild(caption);
    row->AddChild(value);
}

CompoundMeterLabel::~CompoundMeterLabel() {
    delete row;
    delete value;
    delete caption;
}

// ---- CompoundMeter ----

template <class P>
CompoundMeter<P>::CompoundMeter(const VisualSources& sources, P* param, int mode, bool bare_, bool mono)
    : bare(bare_ ? 1 : 0), meter(sources, param, mode, mono), rightPress(this, &CompoundMeter<P>::OnRightPress) {
    controller = new ParamController<P>(static_cast<Param*>(param), this, nullptr);  // owned as paramControl
    AddChild(&meter);
    SetColourStyle(&sources.theme->blockFrame);
    // Bare (the top bar, the mini info): the small display set; otherwise the set of the
    // orientation, the meter box across or the narrow display upright, which give a meter its
    // readable size (a rate meter lies across).
    const bool upright = !std::is_same_v<P, PResample> && mode == 1;
    SetSizeStyle(bare ? &sources.metrics->smallDisplay
                      : upright ? &sources.metrics->narrowDisplay : &sources.metrics->meterBox);
    const char* caption = nullptr;
    if constexpr (std::is_same_v<P, PDisplayOne>) {
        if (mode == 0 && !bare) caption = "";
    } else if constexpr (std::is_same_v<P, PResample>) {
        if (!bare) caption = mode == 0 ? "Resampling rate (turbo mode)" : mode == 1 ? "Buffer filling" : "";
    }
    if (caption) {
        label = new CompoundMeterLabel(sources, caption);
        if constexpr (std::is_same_v<P, PDisplayOne>) {
            label->caption->SetStretch(3, 3);
            label->value->SetStretch(2, 3);
        }
        AddChild(label->row);
    }
    VisualSources copy = sources;
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
    // After the help entry, whose context-menu opener it replaces: a right press on a meter runs
    // its click action and never opens the menu.
    if constexpr (!std::is_same_v<P, PResample>) SetMessageHandler(MSG_RIGHT_DOWN, &rightPress);
}

template <class P>
CompoundMeter<P>::~CompoundMeter() {
    delete label;
    label = nullptr;
}

template <class P>
void CompoundMeter<P>::UpdateValue() {
    meter.UpdateValue();
    if (label) RefreshLabel();
}

template <class P>
void CompoundMeter<P>::UpdateActiveState() {
    meter.UpdateActiveState();
    const bool active = IsRendererActive();
    SetStateBits(kMeterInactiveBit, !active);
    if (label) label->row->SetVisible(active);
}

template <class P>
void CompoundMeter<P>::RefreshLabel() {
    if (!label || !controller) return;
    P* p = controller->GetTyped();
    if (!p) return;
    if constexpr (std::is_same_v<P, PDisplayOne>) {
        const bool has = p->CopyCaption(label->captionBuffer);
        if (has) label->caption->SetText(label->captionBuffer, true);
        label->caption->SetVisible(has);
        const bool valueShown = p->ShowsValueText();
        if (valueShown) {
            copy_meter_text(label->valueBuffer, sizeof(label->valueBuffer), p->GetLabelValuePart(0, 0));
            label->value->SetText(label->valueBuffer, true);
        }
        label->value->SetVisible(valueShown);
        if (p->GetStyle() == -1) {
            const MeterInputs in = meter_inputs(p->ReadLevels(0));
            const bool bright =
                is_bright_state_colour(static_cast<GUI_PDisplayOne*>(meter.content)->StateColour(meter_state_code(in.secondary)));
            label->caption->SetStateBits(kMeterBrightBit, bright);
            label->value->SetStateBits(kMeterBrightBit, bright);
        }
    } else if constexpr (std::is_same_v<P, PResample>) {
        const int kind = meter.kind;
        if (kind != 0 && kind != 1) return;
        const ResampleLabelTexts t =
            resample_label_texts(kind, kind == 1 ? p->GetBufferFilling() : p->GetMeasuredRatio(), p->IsRateWarning());
        if (kind == 0) {
            copy_meter_text(label->captionBuffer, sizeof(label->captionBuffer), t.caption);
            label->caption->SetText(label->captionBuffer, true);
        }
        copy_meter_text(label->valueBuffer, sizeof(label->valueBuffer), t.value);
        label->value->SetText(label->valueBuffer, true);
        label->value->SetStretch(t.valueStretch, 3);
    }
}

template <class P>
bool CompoundMeter<P>::OnRightPress(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    if constexpr (!std::is_same_v<P, PResample>) {
        if (P* p = controller ? controller->GetTyped() : nullptr) p->OnClick();
    }
    return true;
}

// ---- ScaledMeter ----

template <class P, class Q>
ScaledMeter<P, Q>::ScaledMeter(const VisualSources& sources, P* meterParam, Q* scaleParam, int kind, bool bare_,
                               bool mono)
    : OrderedMultiBox(1),
      bare(bare_ ? 1 : 0),
      meter(sources, meterParam, std::is_same_v<P, PResample> ? kind : 0, bare_, mono),
      scale(sources, scaleParam, static_cast<Param*>(meterParam), 0, std::is_same_v<P, PResample> ? kind : 2) {
    meter.SetSizeStyle(&sources.metrics->wideDisplay);
    SetSizeStyle(&sources.metrics->meterBox);
    SetAlignment(DISTRIBUTE_FROM_FIRST);
    AddChild(&meter);
    AddChild(&scale);
}

template class CompoundMeter<PDisplayOne>;
template class CompoundMeter<PDisplayTwo>;
template class CompoundMeter<PResample>;
template class ScaledMeter<PDisplayOne, PDisplayOne>;
template class ScaledMeter<PDisplayTwo, PDisplayDbs>;
template class ScaledMeter<PResample, PResample>;
