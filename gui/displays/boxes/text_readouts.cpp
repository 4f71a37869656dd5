/*
 * Builds three composite text widgets for display parameters and keeps their texts and inactive
 * state in step with the parameter. Each box creates its text boxes first and then a
 * ParamController bound to itself; UpdateValue reads the parameter through that controller, forms
 * the strings and hands them to the text boxes, while UpdateActiveState passes on the active flag
 * as a state bit. The sound-card and pass-band strings come from free functions that touch no
 * widget, and the RDS strings go through the UTF-8 check. The boxes free the text boxes they
 * allocate.
 */
#include "gui/displays/boxes/text_readouts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gui/displays/boxes/display_boxes.h"
#include "gui/displays/boxes/readout_text.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/p_status.h"

namespace {

constexpr uint64_t kInactiveBit = 2;

// A text of a remote-control client made safe for the glyph cache: well-formed UTF-8, at most
// 8192 bytes.
std::string checked_text(const std::string& text) {
    // One byte more than the text limit, for the terminator. The limit counts output bytes, and a
    // replaced byte grows to three; c_str() also ends the text at an embedded NUL.
    char buffer[8193];
    readout_text::sanitize_utf8(buffer, sizeof buffer, text.c_str());
    return buffer;
}

// An integer as "%d" followed by suffix, cut to size - 1 characters.
void int_text(char* out, size_t size, const char* prefix, int32_t v, const char* suffix) {
    std::snprintf(out, size, "%s%d%s", prefix, int(v), suffix);
}

}  // namespace

// ---- RdsBox ----

RdsBox::RdsBox(const VisualSources& s, PRds* param, bool compact_)
    : OrderedMultiBox(0),
      compact(compact_ ? 1 : 0),
      textColumn(1),
      press(this, &RdsBox::OnPress),
      pointerMove(this, &Box::ApplyCursor),
      interface(s.interface) {
    VisualSources copy = s;
    serviceText = new TextBox(&copy, compact ? 10 : 9, make_codepoints(" "), TEXT_FIXED, true, -1, 8);
    serviceText->SetSizeStyle(numbered_size_style(s.metrics, compact ? 13 : 12));
    serviceText->SetStretch(3, 3);
    serviceFrame.AddChildAndSelect(serviceText, true);
    serviceFrame.SetStretch(0, 4);
    serviceFrame.SetSizeStyle(numbered_size_style(s.metrics, compact ? 9 : 10));
    radioText = new TextBox(&copy, 2, make_codepoints(" "), TEXT_ELIDE, true, 0, 128);
    liveText = new TextBox(&copy, 1, make_codepoints(" "), TEXT_ELIDE, true, 0, 128);
    textColumn.AddChild(radioText);
    textColumn.AddChild(liveText);
    textColumn.SetStretch(4, 3);
    textColumn.SetSizeStyle(numbered_size_style(s.metrics, 11));
    textColumn.SetAlignment(DISTRIBUTE_FROM_FIRST);
    // UpdateValue and UpdateActiveState use all three text boxes without a null check, so these
    // have to exist before the controller is given this box.
    controller = new ParamController<PRds>(static_cast<Param*>(param), this, nullptr);
    if (compact) {
        SetSizeStyle(&s.metrics->itemRow);
        SetColourStyle(&s.theme->titleBarTile);
        serviceText->SetColourStyle(&s.theme->titleBarText);
    } else {
        SetSizeStyle(numbered_size_style(s.metrics, 8));
        SetColourStyle(&s.theme->blockFrame);
        serviceText->SetColourStyle(&s.theme->rdsText);
        radioText->SetColourStyle(&s.theme->rdsText);
        liveText->SetColourStyle(&s.theme->rdsText);
    }
    AddChild(&serviceFrame);
    // The compact form leaves the column out of the box, but radioText and liveText still exist,
    // so the update methods can write to them in either form.
    if (!compact) AddChild(&textColumn);
    if (compact) {
        SetMessageHandler(MSG_LEFT_DOWN, &press);
        SetMessageHandler(MSG_POINTER_MOVE, &pointerMove);
        SetCursorShape(CURSOR_HAND);
    }
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
    // Gives the text column its first width from the size style chosen above; for the compact form
    // the call returns at once.
    OnExtentChanged();
}

// The text boxes are deleted in the body, before the member containers serviceFrame and textColumn
// that hold them are destroyed.
RdsBox::~RdsBox() {
    delete liveText;
    delete radioText;
    delete serviceText;
}

bool RdsBox::ComputeHidden() { return hiddenByCode || hiddenByModel; }

void RdsBox::OnExtentChanged() {
    if (compact || !sizeStyle || !sizeStyle->extentSet) return;
    // Only the width follows the style's extent; the height already fixed for the column is kept.
    textColumn.SetFixedSize(Point{sizeStyle->extent, textColumn.fixedSize.y});
}

// In any mode but 2 the method returns early and the texts shown last stay. Empty service and live
// texts become a single blank, an empty RadioText becomes a visible placeholder.
void RdsBox::UpdateValue() {
    PRds* p = controller ? controller->GetTyped() : nullptr;
    if (!p || p->GetMode() != 2) return;
    const bool present = p->HasTexts();
    // Each accessor's result is used before the next one is asked.
    std::string ps = checked_text(p->GetTextC());
    serviceText->SetText(ps.empty() ? " " : ps.c_str(), true);
    std::string rt = checked_text(p->GetTextB());
    // Comes from HasTexts, not from whether rt is empty. It is stored because UpdateActiveState
    // needs it later, when no texts are read.
    noText = present ? 0 : 1;
    radioText->SetText(rt.empty() ? "[no text]" : rt.c_str(), true);
    radioText->SetStateBits(kInactiveBit, !p->active.load(std::memory_order_relaxed) || noText);
    std::string live = checked_text(p->GetTextA());
    liveText->SetText(live.empty() ? " " : live.c_str(), true);
}

// Without a parameter the box counts as active. radioText stays inactive while noText is set, even
// if the parameter is active, which matches the rule in UpdateValue; dropping it here would undo
// that state on the next change of activity.
void RdsBox::UpdateActiveState() {
    PRds* p = controller ? controller->GetTyped() : nullptr;
    const bool a = !p || p->active.load(std::memory_order_relaxed);
    if (compact) serviceText->SetVisible(a);
    SetStateBits(kInactiveBit, !a);
    serviceText->SetStateBits(kInactiveBit, !a);
    liveText->SetStateBits(kInactiveBit, !a);
    radioText->SetStateBits(kInactiveBit, !a || noText);
}

// A refused pointer grab returns false and opens nothing. With the grab taken the result is true,
// even if there is no interface to navigate with.
bool RdsBox::OnPress(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    if (interface) interface->NavigateToUrl(kFmTransmitterPage);
    return true;
}

// ---- AsioInfo ----

AsioInfoTexts asio_info_texts(float T, int32_t G, int32_t P, float B) {
    // T is in seconds and P and B are in samples, so the factor 1000 gives milliseconds. With T =
    // 1/48000, P = 480 and B = 960 the text is "30.0 ms (10.0 processing + 20.0 buffering)". Each
    // number is rounded by itself, so the parts need not add up to the total: 10.04 and 20.04 show
    // as 10.0 and 20.0 beside 30.1.
    AsioInfoTexts t;
    int_text(t.granularity, sizeof t.granularity, "", G, " samples");
    const float total = (B + float(P)) * T * 1000.0f;
    const float processing = float(P) * T * 1000.0f;
    const float buffering = T * B * 1000.0f;
    // A float has at most 39 digits before the point, so 64 characters hold it with its sign and
    // one decimal, and three of them fit in the latency text.
    char a[64], b[64], c[64];
    readout_text::fixed(a, sizeof a, total, 1);
    readout_text::fixed(b, sizeof b, processing, 1);
    readout_text::fixed(c, sizeof c, buffering, 1);
    std::snprintf(t.latency, sizeof t.latency, "%s ms (%s processing + %s buffering)", a, b, c);
    return t;
}

// A group is no box itself: the owner places its row, which holds the caption and the framed
// value. The value starts empty and is filled by AsioInfo::UpdateValue.
AsioInfo::Group::Group(const VisualSources& s, const char* captionText, int32_t reserved) : row(0) {
    VisualSources copy = s;
    row.SetSizeStyle(&s.metrics->controlSpacing);
    row.SetColourStyle(&s.theme->blockFrame);
    caption = new TextBox(&copy, 2, make_codepoints(captionText), TEXT_ELIDE, true, 0, -1);
    caption->SetSizeStyle(&s.metrics->paramLabel);
    caption->SetColourStyle(&s.theme->blockText);
    caption->SetStretch(4, 3);
    value = new TextBox(&copy, 2, CodePoints{}, TEXT_FIXED, true, 0, reserved);
    value->SetSizeStyle(&s.metrics->textInset);
    value->SetColourStyle(&s.theme->blockItemText);
    value->SetStretch(4, 3);
    valueFrame.AddChildAndSelect(value, true);
    row.AddChild(caption);
    row.AddChild(&valueFrame);
}

AsioInfo::Group::~Group() {
    delete value;
    delete caption;
}

AsioInfo::AsioInfo(const VisualSources& s, PAsioBufferInfo* param)
    : OrderedMultiBox(0), granularityGroup(s, "ASIO Granularity", 10), latencyGroup(s, "Latency", 255) {
    SetSizeStyle(&s.metrics->itemRow);
    SetAlignment(DISTRIBUTE_EQUAL);
    AddChild(&granularityGroup.row);
    AddChild(&latencyGroup.row);
    controller = new ParamController<PAsioBufferInfo>(static_cast<Param*>(param), this, nullptr);
    VisualSources copy = s;
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
}

// Nothing to free here, as each Group deletes its own caption and value.
AsioInfo::~AsioInfo() = default;

void AsioInfo::UpdateValue() {
    PAsioBufferInfo* p = controller ? controller->GetTyped() : nullptr;
    if (!p) return;
    // Kept in a member, so the pointers given to SetText stay valid after this call, unlike the
    // local strings of RdsBox::UpdateValue.
    texts = asio_info_texts(p->SamplePeriod(), p->Granularity(), p->ProcessingDelay(), p->BufferingDelay());
    granularityGroup.value->SetText(texts.granularity, false);
    latencyGroup.value->SetText(texts.latency, false);
}

void AsioInfo::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    const bool inactive = p && !p->active.load(std::memory_order_relaxed);
    SetStateBits(kInactiveBit, inactive);
    for (Group* g : {&granularityGroup, &latencyGroup}) {
        g->caption->SetStateBits(kInactiveBit, inactive);
        g->value->SetStateBits(kInactiveBit, inactive);
    }
}

// ---- BandpassInfo ----

BandpassTexts bandpass_texts(int32_t firstHz, int32_t secondHz, int32_t limit, bool limitInForce, int32_t kind) {
    // A limit in force takes the place of secondHz and drops the note; otherwise a kind other than
    // 0 adds the limit as a note. With secondHz 15000, limit 4500 and kind 1 the texts are "15000
    // Hz" and "(AM: 4500 Hz)"; in force, "4500 Hz" alone. Any kind besides 0 and 1 reads "FM".
    BandpassTexts t;
    int_text(t.first, sizeof t.first, "", firstHz, " Hz");
    int_text(t.second, sizeof t.second, "", limitInForce ? limit : secondHz, " Hz");
    t.noteShown = !limitInForce && kind != 0;
    if (t.noteShown) {
        std::snprintf(t.note, sizeof t.note, "(%s: ", kind == 1 ? "AM" : "FM");
        // The opening takes 5 of the 16 bytes, which leaves 10 characters and the terminator:
        // enough for a limit of up to six digits with " Hz)".
        const size_t n = std::strlen(t.note);
        int_text(t.note + n, sizeof t.note - n, "", limit, " Hz)");
    }
    return t;
}

BandpassInfo::BandpassInfo(const VisualSources& s, PBandpassMini* param, int orientation)
    : row(orientation == 1 ? 1 : 0) {
    // Orientation 1 selects the row's direction, the size style and the icon together, so the
    // three tests must agree; any other value is treated as 0.
    VisualSources copy = s;
    SetStretch(3, 3);
    SetSizeStyle(numbered_size_style(s.metrics, orientation == 1 ? 1 : 0));
    row.SetStretch(0, 0);
    row.SetAlignment(DISTRIBUTE_BY_STRETCH);
    first = new TextBox(&copy, 2, CodePoints{}, TEXT_FIXED, true, 0, 10);
    icon = new IconBox(s.metrics, make_icon_spec(14, orientation == 1 ? 0xF338 : 0xF337), false);
    second = new TextBox(&copy, 2, CodePoints{}, TEXT_FIXED, true, 0, 10);
    note = new TextBox(&copy, 2, CodePoints{}, TEXT_WRAP, true, 0, 16);
    // The order of this list is the order in the row: the icon stands between the two frequencies
    // and the note comes last.
    for (Box* b : {static_cast<Box*>(first), static_cast<Box*>(icon), static_cast<Box*>(second),
                   static_cast<Box*>(note)}) {
        b->SetColourStyle(&s.theme->blockText);
        row.AddChild(b);
    }
    first->SetStretch(3, 3);
    second->SetStretch(3, 3);
    note->SetStretch(3, 3);
    AddChildAndSelect(&row, true);
    controller = new ParamController<PBandpassMini>(static_cast<Param*>(param), this, nullptr);
    controller->AttachHelpText(this, &copy);
    controller->Refresh();
}

BandpassInfo::~BandpassInfo() {
    delete note;
    delete second;
    delete icon;
    delete first;
}

void BandpassInfo::UpdateValue() {
    PBandpassMini* p = controller ? controller->GetTyped() : nullptr;
    if (!p) return;
    // A nonzero InfoKind means that the limit is in force; TransmitterKind only chooses the note
    // and its label.
    texts = bandpass_texts(p->Low(), p->High(), p->TransmitterLimit(), p->InfoKind() != 0, p->TransmitterKind());
    first->SetText(texts.first, false);
    second->SetText(texts.second, false);
    note->SetText(texts.note, false);
    note->SetVisible(texts.noteShown);
}

void BandpassInfo::UpdateActiveState() {
    Param* p = controller ? controller->GetParam() : nullptr;
    // A missing parameter counts as active, as in the other two boxes.
    const bool inactive = p && !p->active.load(std::memory_order_relaxed);
    SetStateBits(kInactiveBit, inactive);
    for (Box* b : {static_cast<Box*>(first), static_cast<Box*>(icon), static_cast<Box*>(second),
                   static_cast<Box*>(note)})
        b->SetStateBits(kInactiveBit, inactive);
}
