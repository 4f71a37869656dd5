/*
 * Turns an on/off value into the forms that web clients, settings texts, labels and sliders use,
 * and reads those forms back. Web input passes through SetAndNotify, and WriteWebUpdate later
 * sends the stored bit when a change is pending. The inverted flag affects the YES/NO texts alone;
 * settings, web and slider forms use the stored value.
 */
#include "params/p_bool.h"

#include "params/label_format.h"
#include "params/number_text.h"
#include "params/param_owner.h"
#include "params/web_client.h"

PBool::PBool(ParamOwner* model, char* textPool, int32_t id, bool value, int32_t style_, const ParamKey& key,
             const ParamNames& sectionNames, const ParamNames& longNames, const ParamLabels& labels, bool setupFlag_)
    : ValueParam<bool>(model, textPool, id, TYPE_BOOL, labels, key, sectionNames, longNames, value), style(style_),
      setupFlag(setupFlag_) {
    if (style == kStatus) {
        saved.store(false);
        included.store(false);
    }
}

bool PBool::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    // The value sits in request[1], so inputCount does not count the leading element.
    if (!request || inputCount < 1) return false;
    if (!IsIncluded(client.scope)) return false;
    return SetAndNotify(request[1] != 0);
}

void PBool::WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) {
    // Take runs before the test so that a forced or setup update also uses up the pending mark;
    // otherwise the same value would go out again.
    const bool taken = changed.Take(state.viewScope);
    if (!taken && !state.forced && !state.sendSetup) return;
    out[pos++] = value.load() ? 1 : 0;
}

void PBool::WriteWebSetup(uint16_t* out, int& pos) { out[pos++] = setupFlag ? 1 : 0; }

int32_t PBool::WebWidgetType() {
    switch (style) {
        case kCheckBox: return BOOL_CHECK;
        case kSwitch: return BOOL_SWITCH;
        case kStatus: return BOOL_STATUS;
        default: return Param::WebWidgetType();
    }
}

std::string PBool::GetSettingValueText(int) { return value.load() ? "1" : "0"; }

std::string PBool::GetDisplayText() { return value.load() != inverted.load() ? "YES" : "NO"; }

float PBool::GetSliderPosition() { return value.load() ? 1.0f : 0.0f; }

const char* PBool::FormatLabel(int scope, int label, bool x) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || label < 0 || label >= shownLabels.count) return nullptr;
    format_label(slot, kLabelSlotSize, shownLabels.labels[label], {.texts = {x != inverted.load() ? "YES" : "NO"}});
    return slot;
}

bool PBool::IsOwnType() { return typeCode == TYPE_BOOL; }

bool PBool::TakesSettingText(int, const char* text) {
    int64_t number = 0;
    // Both tests are needed: "1e999" parses as an integer limited to the range, but as a double it
    // is infinite and is refused.
    return parse_leading_int64(text, number) && leads_with_finite_number(text);
}

bool PBool::ParseValueText(int, const char* text) {
    int64_t number = 0;
    parse_leading_int64(text, number);
    // The low 32 bits decide: "2" and "-1" are on, "4294967296" leaves 0 and is off, and so is a
    // text without a number.
    return (static_cast<uint64_t>(number) & 0xFFFFFFFFu) != 0;
}

bool PBool::SliderPositionToValue(float position) { return position >= 0.5f; }

bool PBool::IsValidValue(bool) { return true; }
