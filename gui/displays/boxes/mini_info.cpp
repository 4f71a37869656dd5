/*
 * Builds a panel of small meters, each pairing a caption and an optional figure with a display
 * widget, and opens a related page when one is pressed. The panel has the factory make the widget
 * first and then hands it to a new meter, which shows it as a child but does not own it. From then
 * on the meter's controller supplies the parameter from which texts and active state are read. The
 * panel owns its meters, and each meter owns its two text boxes.
 */
#include "gui/displays/boxes/mini_info.h"

#include <algorithm>
#include <string>

#include "gui/displays/boxes/display_boxes.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_factory.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_meter.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/param_owner.h"

namespace {

// A mask for the state bits, not a bit number.
constexpr uint64_t kInactiveBit = 2;

// A figure ("1.4 %" to "100.0 %") takes the width of the widest: figure spaces (as wide as a digit)
// stand before a shorter one, so that the panel keeps its width while the figures change.
constexpr size_t kFigureChars = 7;
constexpr char kFigureSpace[] = "\u2007";

}  // namespace

const char* mini_meter_page(int32_t id) {
    // Setting bit value 2 on both sides makes the comparison ignore it, so ID_CPU_ACTUAL and the
    // id differing from it in that bit alone share the resources page. Other ids lead to the sound
    // card page.
    return (id | 2) == (ID_CPU_ACTUAL | 2) ? "/sysconfig/resources" : "/ioconfig/soundcards";
}

// ---- MiniMeter ----

MiniMeter::MiniMeter(const VisualSources& s, Param* param, Box* widget_, const char* url)
    : OrderedMultiBox(1),
      pageUrl(url ? url : ""),
      row(0),
      widget(widget_),
      press(this, &MiniMeter::OnPress),
      pointerMove(this, &Box::ApplyCursor),
      interface(s.interface) {
    VisualSources copy = s;
    row.SetAlignment(DISTRIBUTE_FROM_FIRST);
    caption = new TextBox(&copy, 1, CodePoints{}, TEXT_ELIDE_SHRINK, true, 0, -1);
    caption->SetColourStyle(&s.theme->blockText);
    caption->SetStretch(4, 3);
    caption->SetReservedChars(param ? param->CaptionLength(0) + 2 : 2);
    value = new TextBox(&copy, 1, CodePoints{}, TEXT_FIXED, true, 0, 31);
    value->SetColourStyle(&s.theme->blockText);
    value->SetStretch(2, 3);
    // Stays hidden until UpdateValue finds a parameter that shows its value as text.
    value->Hide();
    controller = new ParamController<Param>(param, this, nullptr);
    SetSizeStyle(numbered_size_style(s.metrics, 32));
    SetColourStyle(&s.theme->blockHover);
    if (widget) widget->SetSizeStyle(numbered_size_style(s.metrics, 33));
    row.AddChild(caption);
    row.AddChild(value);
    AddChild(&row);
    if (widget) AddChild(widget);
    SetMessageHandler(MSG_LEFT_DOWN, &press);
    SetMessageHandler(MSG_POINTER_MOVE, &pointerMove);
    SetCursorShape(CURSOR_HAND);
    controller->AttachHelpText(this, &copy);
    // Comes last because a refresh pushes the parameter's state into the caption and value boxes,
    // which must exist by then.
    controller->Refresh();
}

MiniMeter::~MiniMeter() {
    // The widget belongs to the interface, which may have deleted it already (it was made
    // first): it is looked for among the children, never read.
    if (widget && std::find(children.begin(), children.end(), widget) != children.end()) RemoveChild(widget);
    delete value;
    delete caption;
}

void MiniMeter::UpdateValue() {
    Param* p = controller ? controller->GetParam() : nullptr;
    if (!p) return;
    const char* c = p->GetCaption(0, 0);
    caption->SetText(c ? c : "", true);
    // The type code is tested first, as the cast is valid only for that parameter type.
    if (p->typeCode == TYPE_DISPLAYONE && static_cast<PDisplayOne*>(p)->ShowsValueText()) {
        value->Show();
        const char* v = p->GetLabelValuePart(0, 0);
        std::string figure = v ? v : "";
        // The loop counts characters to add and does not re-read size(), since a figure space
        // takes several bytes in UTF-8. "1.4 %" has 5 characters and gets two spaces, "100.0 %"
        // has 7 and gets none. An empty figure stays empty.
        if (!figure.empty())
            for (size_t n = figure.size(); n < kFigureChars; ++n) figure.insert(0, kFigureSpace);
        value->SetText(figure, true);
    }
}

void MiniMeter::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    // Without a parameter the meter counts as active.
    const bool inactive = p && !p->active.load(std::memory_order_relaxed);
    caption->SetStateBits(kInactiveBit, inactive);
    value->SetStateBits(kInactiveBit, inactive);
}

bool MiniMeter::OnPress(WidgetWindow* window) {
    // Without the pointer grab the press is declined and no page is opened.
    if (!AcquirePointerGrab(window)) return false;
    if (interface) interface->NavigateToUrl(pageUrl.c_str());
    return true;
}

// ---- MiniInfo ----

MiniInfo::MiniInfo(const VisualSources& s, WidgetFactory& factory, ParamOwner* model) : OrderedMultiBox(1) {
    SetSizeStyle(numbered_size_style(s.metrics, 34));
    // The order here is the order of the meters in the panel. Ids the model does not know are
    // skipped, and without a model the panel stays empty.
    const int32_t ids[] = {ID_CPU_ACTUAL, ID_Sc_Input, ID_Sc_Input2, ID_Sc_Normal, ID_Sc_Fm, ID_Sc_Lqll};
    for (int32_t id : ids) {
        Param* p = model ? model->GetParam(id) : nullptr;
        if (!p) continue;
        WidgetPlacement placement;
        placement.popupHost = s.interface ? s.interface->GetOverlayLayer() : nullptr;
        // The meter draws the caption itself, so the widget is asked for without a label.
        placement.noLabel = true;
        placement.placement = 1;
        Box* w = factory.CreateParamWidget(p, placement);
        auto* m = new MiniMeter(s, p, w, mini_meter_page(id));
        meters.push_back(m);
        AddChild(m);
    }
}

MiniInfo::~MiniInfo() {
    // This list is what owns the meters; being children of the panel is only for display.
    for (MiniMeter* m : meters) delete m;
    meters.clear();
}
