/*
 * Ties text widgets to parameters, with values passing both ways. UpdateValue and
 * UpdateActiveState read the parameter again and restyle the widget; in an edit, LoadEditText puts
 * in the raw text and CommitEdit hands the typed text back. A row is built in two stages, because
 * the derived TextField creates the controller only after the base constructor has run, and Finish
 * has to come after that.
 */
#include "gui/controls/param_text_field.h"

#include <string>

#include "gui/controls/slider.h"
#include "gui/widgets/text.h"

namespace {

std::u32string to_u32(const CodePoints& cps) { return std::u32string(cps.begin(), cps.end()); }

}  // namespace

// ---- ParamLabel ----

ParamLabel::ParamLabel(VisualSources* s, int fontVariant, bool paramLabelSize, TextLayoutMode mode)
    : TextBox(s, fontVariant, CodePoints{}, mode, false, 0, -1), sources(s) {
    SetColourStyle(&s->theme->paramLabelText);
    SetSizeStyle(paramLabelSize ? &s->metrics->paramLabel : &s->metrics->iconSquare);
    SetStretch(4, 3);
}

void ParamLabel::BindParam(Param* param) {
    if (paramControl || !param) return;
    // Eliding costs the caption at least one character, so the longest text is the caption less
    // one plus the ellipsis: 20 characters and a three-character ellipsis reserve 22.
    SetReservedChars(param->CaptionLength(0) + static_cast<int32_t>(ellipsis_text().size()) - 1);
    // The label owns the controller as its paramControl, the pointer tested by the guard above, so
    // nothing is deleted here.
    auto* link = new ParamController<Param>(param, this, nullptr);
    link->AttachHelpText(this, sources);
    link->Refresh();
}

void ParamLabel::UpdateValue() {
    Param* p = paramControl ? paramControl->GetParam() : nullptr;
    if (!p) return;
    const char* caption = p->GetCaption(0, 0);
    SetText(caption ? caption : "", false);
}

void ParamLabel::UpdateActiveState() {
    Param* p = paramControl ? paramControl->GetParam() : nullptr;
    if (p) SetStateBits(STATE_INACTIVE, !p->active.load());
}

// ---- ParamTextEntryField ----

ParamTextEntryField::ParamTextEntryField(VisualSources* s, ParamTextfield* field, bool fixed)
    : TextEntryField(s, fixed, field->SupportsNewline()), textField(field) {
    SetMasked(field->IsPassword());
    // The reserved length serves as both limits until UpdateValue passes GetMaxLen as the second.
    SetMaxChars(field->GetReservedLen(), field->GetReservedLen());
    Param* p = field->fieldParam;
    if (p && p->IsSectionResettable())
        AddContextAction(s, CA_RESET_FACTORY, &resetFactoryAction, nullptr, nullptr, field->GetReservedLen());
    if (p && p->IsResettable())
        AddContextAction(s, CA_RESET_LAST_LOADED, &resetLoadedAction, nullptr, nullptr, field->GetReservedLen());
}

bool ParamTextEntryField::ResetToFactory() {
    if (textField->fieldParam) textField->fieldParam->ResetAndFlagModel(1);
    return true;
}

bool ParamTextEntryField::ResetToLoaded() {
    if (textField->fieldParam) textField->fieldParam->ResetAndFlagModel(2);
    return true;
}

// Mask and length limits are read again at each update, since the parameter decides them. During
// an edit only the text is held back; the highlight is still applied.
void ParamTextEntryField::UpdateValue() {
    SetMasked(textField->IsPassword());
    SetMaxChars(textField->GetReservedLen(), textField->GetMaxLen());
    const char* text = textField->GetFieldText(0);
    if (editing) {
        // Someone else (a web client) changed the value while the operator types: the typed
        // text stays, and an Escape brings back the new value.
        committedText = make_codepoints(text ? text : "");
    } else {
        SetText(text ? text : "", false);
    }
    SetActiveLook(textField->highlighted.load());
}

bool ParamTextEntryField::RevertEdit() {
    const char* text = textField->GetFieldText(0);
    const bool changed = SetText(text ? text : "", false);
    SetActiveLook(textField->highlighted.load());
    return changed;
}

// A password starts empty, so the stored one is not put into the box and has to be retyped whole.
// Other fields load GetText, the raw form, where UpdateValue shows the formatted GetFieldText.
bool ParamTextEntryField::LoadEditText() {
    if (textField->IsPassword()) return SetText("", false);
    const char* text = textField->GetText(0);
    return SetText(text ? text : "", false);
}

// The parameter converts the typed code points to UTF-8 before the field takes them. A null result
// is passed on as empty text; without a parameter nothing is committed.
void ParamTextEntryField::CommitEdit() {
    Param* p = textField->fieldParam;
    if (!p) return;
    const char* utf8 = p->StoreUtf8Text(0, to_u32(codepoints));
    textField->SetFieldText(utf8 ? utf8 : "", false);
}

void ParamTextEntryField::OnEditEnded(WidgetWindow*) {
    if (ownerSlider) ownerSlider->EndEditing();
}

bool ParamTextEntryField::PressActsOnEdit() { return ownerSlider && ownerSlider->EditButtonUnderPointer(); }

// ---- TextFieldRow ----

TextFieldRow::TextFieldRow(VisualSources* s, Param* param, ParamTextfield* field, bool fixedLength, bool withCaption)
    : OrderedMultiBox(0), valueEntry(s, field, fixedLength) {
    SetSizeStyle(&s->metrics->textFieldRow);
    SetColourStyle(&s->theme->fieldFrame);
    if (withCaption) {
        std::u32string caption;
        set_text_to_param_caption(caption, param);
        captionBox = new TextBox(s, 2, CodePoints(caption.begin(), caption.end()), TEXT_ELIDE, true, 10, -1);
        captionBox->SetSizeStyle(&s->metrics->textInset);
        captionBox->SetColourStyle(&s->theme->blockText);
        captionBox->SetStretch(4, 3);
        AddChild(captionBox);
    }
}

TextFieldRow::~TextFieldRow() {
    delete captionBox;
    captionBox = nullptr;
}

// With paramControl still null, the help text and the first refresh are skipped, so the controller
// must exist before this call.
void TextFieldRow::Finish(VisualSources* s) {
    AddChild(&valueEntry);
    if (paramControl) {
        paramControl->AttachHelpText(this, s);
        paramControl->Refresh();
    }
}

void TextFieldRow::SetEnabled(bool flag) {
    SetStateBits(STATE_DISABLED, !flag);
    valueEntry.SetEnabled(flag);
}

void TextFieldRow::UpdateActiveState() {
    Param* p = paramControl ? paramControl->GetParam() : nullptr;
    if (!p) return;
    const bool inactive = !p->active.load();
    SetStateBits(STATE_INACTIVE, inactive);
    valueEntry.SetStateBits(STATE_INACTIVE, inactive);
    if (captionBox) {
        // The caption follows the second parameter if there is one: with p active and second
        // inactive, the entry looks normal and the caption is greyed.
        Param* second = paramControl->watched_param;
        captionBox->SetStateBits(STATE_INACTIVE, !(second ? second : p)->active.load());
    }
}

// ---- ColorSelector ----

ColourStyle* ColorSelector::SwatchStyle(Theme* theme, int32_t ref) {
    switch (ref) {
        case 1: return &theme->titleBarBackground;
        case 2: return &theme->lightAccentBackground;
        case 3: return &theme->accentBackground;
        case 4: return &theme->windowBackground;
        case 5: return &theme->blockBackground;
        default: return nullptr;
    }
}

ColorSelector::ColorSelector(VisualSources* s, PHex* param)
    : OrderedMultiBox(0), hexField(s, param, false, true, nullptr) {
    SetSizeStyle(&s->metrics->blockSpacing);
    // The reference is read once, at construction. For 0 or 6 the style is null and the swatch
    // gets neither size nor colour, yet it is still added as a child.
    if (ColourStyle* style = SwatchStyle(s->theme, param->colorReference.load())) {
        swatch.SetSizeStyle(&s->metrics->framedRow);
        swatch.SetColourStyle(style);
    }
    SetAlignment(DISTRIBUTE_FROM_FIRST);
    AddChild(&hexField);
    AddChild(&swatch);
}
