#include "gui/controls/drop_down_box.h"

#include <algorithm>

#include "gui/controls/drop_down_impl.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_enum_tree.h"
#include "gui/controls/param_option_list.h"
#include "gui/controls/tree_box.h"
#include "gui/pages/visual_sources.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/scrollable_box.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/theme.h"
#include "params/param.h"

namespace {

// The chevrons' and the button icon's font by style variant.
int drop_down_icon_font(int16_t styleVariant) {
    switch (styleVariant) {
        case 2: return 20;
        case 3: return 17;
        case 4: return 18;
        default: return 14;
    }
}

// The button label's font by style variant.
int drop_down_label_font(int16_t styleVariant) {
    switch (styleVariant) {
        case 2: return 7;
        case 3: return 4;
        case 4: return 5;
        default: return 2;
    }
}

constexpr int32_t kChevronDown = 0xF078;
constexpr int32_t kChevronUp = 0xF077;

// Label 0 of the parameter up to its '|'.
CodePoints caption_of(Param* parameter) {
    const char* text = parameter ? parameter->GetCaption(0, 0) : nullptr;
    return make_codepoints(text ? text : "");
}

TextBox* make_caption(VisualSources* sources, Param* parameter, ColourStyle* colours) {
    auto* t = new TextBox(sources, 2, caption_of(parameter), TEXT_ELIDE, true, 20, -1);
    t->SetStretch(0, 3);
    t->SetSizeStyle(&sources->metrics->textInset);
    t->SetColourStyle(colours);
    return t;
}

}  // namespace

// ---------------------------------------------------------------- DropDownBox

template <class T>
DropDownBox<T>::DropDownBox(VisualSources* sources, Param* parameter, bool showCaption, const WidgetPlacement& options)
    : Base(sources, options, 0, false),
      captionRow(0),
      valueText(sources, 2, {}, TEXT_ELIDE, true, 0, kDropDownValueReserve),
      downIcon(sources->metrics, make_icon_spec(drop_down_icon_font(options.placement), kChevronDown), false),
      headerRow(0),
      headerCaptionRow(0),
      headerValueText(sources, 2, {}, TEXT_ELIDE, true, 0, kDropDownValueReserve),
      upIcon(sources->metrics, make_icon_spec(drop_down_icon_font(options.placement), kChevronUp), false),
      compact(options.noLabel) {
    GuiMetrics* m = sources->metrics;
    Theme* th = sources->theme;
    const bool plain = this->styleVariant == 0;
    if (plain) this->SetSizeStyle(&m->dropDown);
    else if (compact) this->SetSizeStyle(&m->dropDownCompact);
    if (plain) this->SetColourStyle(&th->dropDownBox);
    this->SetAlignment(DISTRIBUTE_FROM_FIRST);
    headerRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    captionRow.SetSizeStyle(&m->controlSpacing);
    headerCaptionRow.SetSizeStyle(&m->controlSpacing);
    valueText.SetSizeStyle(&m->sidePadding);
    valueText.SetColourStyle(plain ? &th->dropDownValue : &th->titleBarValue);
    headerValueText.SetSizeStyle(&m->sidePadding);
    headerValueText.SetColourStyle(plain ? &th->dropDownHeaderValue : &th->titleBarHeaderValue);
    downIcon.SetSizeStyle(&m->sidePadding);
    downIcon.SetColourStyle(plain ? &th->blockText : &th->titleBarText);
    upIcon.SetSizeStyle(&m->sidePadding);
    upIcon.SetColourStyle(plain ? &th->blockText : &th->titleBarItemText);

    if (showCaption) {
        caption = make_caption(sources, parameter, plain ? &th->blockText : &th->titleBarText);
        headerCaption = make_caption(sources, parameter, plain ? &th->dropDownHeaderText : &th->titleBarHeaderText);
        captionRow.AddChild(caption);
        headerCaptionRow.AddChild(headerCaption);
    }
    valueText.SetStretch(4, 3);
    headerValueText.SetStretch(4, 3);
    captionRow.AddChild(&valueText);
    headerCaptionRow.AddChild(&headerValueText);

    this->AddChild(&captionRow);
    this->AddChild(&downIcon);
    headerRow.AddChild(&headerCaptionRow);
    headerRow.AddChild(&upIcon);
    headerRow.SetSizeStyle(&headerSizes);
    this->floater.AddChild(&headerRow);

    CreateList(sources, parameter, options.watched);
}

template <class T>
DropDownBox<T>::~DropDownBox() {
    this->DetachFloater();
    delete caption;
    caption = nullptr;
    delete headerCaption;
    headerCaption = nullptr;
    CaretManager<T, int>* list = this->caret;
    this->caret = nullptr;
    delete list;
}

template <class T>
void DropDownBox<T>::SetEnabled(bool e) {
    for (Box* b : {static_cast<Box*>(caption), static_cast<Box*>(headerCaption)})
        if (b) b->SetStateBits(STATE_DISABLED, !e);
    valueText.SetStateBits(STATE_DISABLED, !e);
    headerValueText.SetStateBits(STATE_DISABLED, !e);
    downIcon.SetStateBits(STATE_DISABLED, !e);
    upIcon.SetStateBits(STATE_DISABLED, !e);
    this->SetStateBits(STATE_DISABLED, !e);
}

template <class T>
void DropDownBox<T>::SetInactive(bool inactive, bool captionInactive) {
    Base::SetInactive(inactive, captionInactive);
    if (caption) caption->SetStateBits(STATE_INACTIVE, captionInactive);
    if (headerCaption) headerCaption->SetStateBits(STATE_INACTIVE, captionInactive);
    valueText.SetStateBits(STATE_INACTIVE, inactive);
    headerValueText.SetStateBits(STATE_INACTIVE, inactive);
    downIcon.SetStateBits(STATE_INACTIVE, inactive);
    upIcon.SetStateBits(STATE_INACTIVE, inactive);
}

template <class T>
void DropDownBox<T>::OnMoved() {
    this->UpdateFloaterPosition();
}

template <class T>
int64_t DropDownBox<T>::MinimumWidth() {
    if (!this->caret || !this->listContainer) return 0;
    const SizeStyle* own = this->sizeStyle;
    const bool capped = compact && own;
    const SizeStyle* vs = valueText.sizeStyle;
    int64_t text = (vs ? vs->paddingLeft + vs->paddingRight : 0) + this->caret->GetWidestTextWidth();
    if (capped) text = std::min(text, own->extent);
    if (caption) text += caption->preferredSize.x + (caption->sizeStyle ? caption->sizeStyle->spacingX : 0);
    text += std::max(downIcon.preferredSize.x, upIcon.preferredSize.x);
    const SizeStyle* bar = this->listContainer->vertical.sizeStyle;
    const SizeStyle* box = this->listContainer->sizeStyle;
    const int64_t list = this->caret->GetWidestRowWidth() + (bar ? bar->minWidth : 0) +
                         (box ? box->paddingLeft + box->paddingRight : 0);
    int64_t result = std::max(text, list);
    if (capped) result = std::min(result, own->extent);
    return result;
}

template <class T>
void DropDownBox<T>::MeasureChildren() {
    OrderedMultiBox::MeasureChildren();
    if (!this->caret) return;
    this->minContent.x = std::max(this->minContent.x, MinimumWidth());
    this->preferredContent.x = std::max(this->preferredContent.x, this->minContent.x);
}

template <class T>
bool DropDownBox<T>::UpdatePreferredSize() {
    MeasureChildren();
    if (const SizeStyle* s = this->sizeStyle)
        this->floaterSizes.SetBorder(s->borderLeft, s->borderRight, s->borderTop, s->borderBottom);
    UpdateFloaterMinSize();
    return Box::UpdatePreferredSize();
}

template <class T>
void DropDownBox<T>::UpdateFloaterMinSize() {
    Base::UpdateFloaterMinSize();
    const SizeStyle* s = this->sizeStyle;
    const int64_t h = std::max<int64_t>(this->allocatedSize.y - (s ? s->borderTop + s->borderBottom : 0), 0);
    headerSizes.SetMinSize(h, h);
}

template <>
void DropDownBox<SimpleOption>::CreateList(VisualSources* sources, Param* parameter, Param* secondary) {
    auto* list = new ParamOptionList<DropDownBox<SimpleOption>>(sources, parameter, this, secondary);
    AttachList(list);
}

template <>
void DropDownBox<TreeNode>::CreateList(VisualSources*, Param* parameter, Param* secondary) {
    auto* list = new PEnumTreeBox<DropDownBox<TreeNode>>(parameter, this, secondary);
    AttachList(list);
}

template class DropDownBox<SimpleOption>;
template class DropDownBox<TreeNode>;

// ---------------------------------------------------------------- DropDownButton

template <class T, class K>
DropDownButton<T, K>::DropDownButton(VisualSources* sources, const WidgetPlacement& options, int64_t iconSpec)
    : Base(sources, options, 1, false) {
    this->SetSizeStyle(this->styleVariant == 2 ? &sources->metrics->dropDownButton : &sources->metrics->listRows);
    if (static_cast<uint64_t>(iconSpec) >> 32) {
        icon = new IconBox(sources->metrics, iconSpec, true);
        icon->SetColourStyle(&sources->theme->titleBarSelectable);
        this->AddChild(icon);
    }
}

template <class T, class K>
DropDownButton<T, K>::DropDownButton(VisualSources* sources, const WidgetPlacement& options, const CodePoints& text,
                                     int64_t iconSpec)
    : DropDownButton(sources, options, iconSpec) {
    label = new TextBox(sources, drop_down_label_font(this->styleVariant), text, TEXT_ELIDE, true, 0, -1);
    label->SetColourStyle(&sources->theme->titleBarSelectable);
    label->SetStretch(3, 3);
    this->AddChild(label);
}

template <class T, class K>
DropDownButton<T, K>::~DropDownButton() {
    this->DetachFloater();
    delete icon;
    icon = nullptr;
    delete label;
    label = nullptr;
}

template <class T, class K>
void DropDownButton<T, K>::SetIconState(uint64_t mask, bool on) {
    if (icon) icon->SetStateBits(mask, on);
    if (label) label->SetStateBits(mask, on);
}

template <class T, class K>
void DropDownButton<T, K>::SetIconStyle(ColourStyle* style) {
    if (icon) icon->SetColourStyle(style);
    if (label) label->SetColourStyle(style);
}

template <class T, class K>
void DropDownButton<T, K>::SetEnabled(bool e) {
    SetIconState(STATE_DISABLED, !e);
    this->SetStateBits(STATE_DISABLED, !e);
}

template <class T, class K>
void DropDownButton<T, K>::SetInactive(bool inactive, bool captionInactive) {
    Base::SetInactive(inactive, captionInactive);
    SetIconState(STATE_INACTIVE, inactive);
}

template class DropDownButton<SimpleOption, int>;
template class DropDownButton<TreeNode, NavigablePage*>;

// ---------------------------------------------------------------- ParamDropDownButton

ParamDropDownButton::ParamDropDownButton(VisualSources* sources, const WidgetPlacement& options, Param* parameter)
    : DropDownButton(sources, options, caption_of(parameter), make_icon_spec(0, 0)) {
    CreateList(sources, parameter);
}

ParamDropDownButton::ParamDropDownButton(VisualSources* sources, const WidgetPlacement& options, Param* parameter,
                                         int64_t iconSpec)
    : DropDownButton(sources, options, iconSpec) {
    CreateList(sources, parameter);
}

ParamDropDownButton::~ParamDropDownButton() {
    DetachFloater();
    CaretManager<SimpleOption, int>* list = caret;
    caret = nullptr;
    delete list;
}

void ParamDropDownButton::CreateList(VisualSources* sources, Param* parameter) {
    AttachList(new ParamOptionList<ParamDropDownButton>(sources, parameter, this, nullptr));
}
