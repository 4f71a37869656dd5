/*
 * Turns a row's mark bits into setter calls on an item and ties one text item to another; a mark
 * meant for a text or a switch does nothing on another class of item.
 */
#include "settings/declarations/configuration_marks.h"

#include "params/p_bool.h"
#include "params/p_string.h"
#include "params/param.h"
#include "settings/par_set.h"

void apply_declare_marks(Param& item, uint32_t marks) {
    if (marks & kMarkNotTranslated) item.translatable.store(false);
    if (marks & kMarkResetNever) item.SetResetMode(0);
    if (marks & kMarkOptionalInPresets) item.SetInPresetsOptional(true);
    if (marks & kMarkNotSaved) item.SetSaved(false);
    if (marks & kMarkNotIncluded) item.SetIncluded(false);
    if (marks & kMarkDisabled) item.SetEnabled(false);
    if (marks & kMarkMasked) {
        if (auto* text = dynamic_cast<PString*>(&item)) {
            text->password.store(true);
            text->textChanged.store(false);
        }
    }
    if (marks & kMarkInverted) {
        if (auto* flag = dynamic_cast<PBool*>(&item)) flag->inverted.store(true);
    }
    if (marks & kMarkTakeChanged) item.TakeChanged(30);
}

// With no source item, or a non-text on either side, a cast gives null and nothing is tied, so the
// source must already be declared.
void mirror_text_of(ParSet& set, Param& item, int32_t source) {
    auto* text = dynamic_cast<PString*>(&item);
    auto* partner = dynamic_cast<PString*>(set.GetParam(source));
    if (text && partner) text->SetSource(partner);
}
