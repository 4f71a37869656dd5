/*
 * Implements a numeric setting that is at once a stored value, a slider and a text field. A slider
 * fraction or typed text is turned into a raw value, tested by IsValidValue, passed to SetValue,
 * which snaps values near a named special value onto it, and then announced with NotifyUserChange.
 * For output, ShownValue applies multiplier, scale and offset, RoundForDisplay coarsens the number
 * for labels, and the text passes tidy the printed result. Range, specials, scale and offset are
 * atomics whose setters mark the scopes changed. Label and field text use separate halves of a
 * scope's slot, so printing one leaves the other intact.
 */
#include "params/p_float.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "params/number_text.h"
#include "params/param_owner.h"
#include "params/web_client.h"

namespace {

constexpr int kLabelTextLimit = kLabelSlotSize - 1;  // 8192 characters of a label
constexpr int kFormatLimit = 31;

bool is_off_or_none(const char* name) {
    return name && (std::strcmp(name, "off") == 0 || std::strcmp(name, "none") == 0);
}

void copy_to_slot(char* slot, const std::string& text) {
    // Longer text is cut so that the terminator still falls inside the label half; the value text
    // begins right behind it.
    const size_t n = std::min(text.size(), static_cast<size_t>(kLabelTextLimit));
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- text passes

float round_half_away(float q) {
    // The addend is the largest float below 0.5. Adding a full 0.5 would round 0.49999997 up to 1,
    // while this sum stays below 1 and truncates to 0; an exact 0.5 still reaches 1.
    const float magnitude = std::trunc(std::fabs(q) + 0.49999997f);
    return q < 0 ? -magnitude : magnitude;
}

// "12.50$ dB" becomes "12.5 dB" and "3.00$ dB" becomes "3 dB". In "100$" only the marker goes,
// because zeros without a decimal point are significant.
void strip_dollar_marker(std::string& text) {
    const size_t dollar = text.rfind('$');
    if (dollar == std::string::npos) return;
    size_t removeFrom = dollar;
    if (dollar > 0) {
        size_t i = dollar;
        while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9') --i;
        // Digits back to a '.', the '.' not at the start: a number with decimals.
        if (i > 1 && text[i - 1] == '.') {
            const size_t point = i - 1;
            size_t end = dollar;
            while (end > point + 1 && text[end - 1] == '0') --end;
            // When only zeros followed the point, the point goes too; otherwise the cut starts
            // behind the last nonzero decimal.
            removeFrom = end == point + 1 ? point : end;
        }
    }
    text.erase(removeFrom, dollar + 1 - removeFrom);
}

// "-0.0 dB" becomes " 0.0 dB", while "-0.5" stops at the 5 and keeps its sign. The character is
// replaced, not removed, so the length stays the same; PFloatDb::FormatLabel relies on that when
// it copies the text back.
void blank_signed_zero(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '+' && text[i] != '-') continue;
        size_t j = i + 1;
        while (j < text.size() && (text[j] == '0' || text[j] == '.')) ++j;
        if (j == text.size() || text[j] == ' ') text[i] = ' ';
    }
}

// "x 1.00" loses its x, "x 1.05" keeps it. The text after the sign must be exactly a space, a 1
// and a point before the zeros are scanned.
void blank_ratio_one(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != 'x' && text[i] != '/') continue;
        if (text.compare(i + 1, 3, " 1.") != 0) continue;
        size_t j = i + 4;
        while (j < text.size() && text[j] == '0') ++j;
        if (j == text.size() || text[j] == ' ') text[i] = ' ';
    }
}

// ---------------------------------------------------------------- construction

PFloat::PFloat(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, int32_t decimalsCode, float minimum_,
               float maximum_, float step_, float value, float curve_, float displayMultiplier_, const ParamKey& key,
               const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels, bool reversed_,
               bool ratioMode_)
    : ParamSlider(nullptr, nullptr), ParamTextfield(nullptr),
      ValueParam<float>(model, textPool, id, typeCode, labels, key, altNames, longNames, value),
      minimum(minimum_), maximum(maximum_), sliderMinimum(minimum_), sliderMaximum(maximum_), step(step_),
      curve(std::fabs(curve_)), displayMultiplier(displayMultiplier_), reversed(reversed_), ratioMode(ratioMode_),
      lowSpecialValue(FLT_MIN), highSpecialValue(FLT_MAX), lowSpecialBound(FLT_MIN), highSpecialBound(FLT_MAX) {
    // The slider and field bases are constructed before ValueParam<float>, so they start with null
    // pointers and are connected here, once the bases exist.
    sliderParam = this;
    sliderField = this;
    fieldParam = this;
    // The largest base is tested first, since a code of a higher class would also pass the lower
    // tests. The margin of 100 below a base admits negative decimals: kRoundHalvesCode - 1 selects
    // halves with decimals -1.
    if (decimalsCode >= kRoundThreeDigitsCode - 100) {
        roundThreeDigits = true;
        decimals = decimalsCode - kRoundThreeDigitsCode;
    } else if (decimalsCode >= kRoundSteppedCode - 100) {
        roundStepped = true;
        decimals = decimalsCode - kRoundSteppedCode;
    } else if (decimalsCode >= kRoundHalvesCode - 100) {
        roundHalves = true;
        decimals = decimalsCode - kRoundHalvesCode;
    } else {
        decimals = decimalsCode;
    }
    // This is 10 to the power of decimals, as 2.3025851 is ln 10: about 100 for 2 decimals and 0.1
    // for -1.
    decimalFactor = std::exp(static_cast<float>(decimals) * 2.3025851f);
}

// ---------------------------------------------------------------- helpers

float PFloat::ShownValue(float x) { return displayMultiplier * displayScale.load() * x + displayOffset.load(); }

// The low name wins if both apply. The negated comparison also gives NaN the low name when one is
// set.
const char* PFloat::SpecialNameFor(float x) {
    const char* low = lowSpecialName.load();
    if (low && !(x > lowSpecialBound.load())) return low;
    const char* high = highSpecialName.load();
    if (high && x >= highSpecialBound.load()) return high;
    return nullptr;
}

// With the name "off", a label "Level|%.1f" prints as "Level|off". A label without '|' is kept
// whole and the name is appended. The label is copied as plain text here, so its format directives
// are not evaluated.
const char* PFloat::PrintSpecialLabel(int scope, int label, const char* name) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || label < 0 || label >= shownLabels.count) return nullptr;
    std::string text = shownLabels.labels[label];
    const size_t bar = text.find('|');
    if (bar != std::string::npos) text.erase(bar + 1);
    text += name;
    copy_to_slot(slot, text);
    return slot;
}

const char* PFloat::PrintLabel(int scope, int label, const LabelArgs& args) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || label < 0 || label >= shownLabels.count) return nullptr;
    format_label(slot, kLabelSlotSize, shownLabels.labels[label], args);
    return slot;
}

// From "Gain %.1f dB" this yields "%.1f", so the field holds the bare number. Replacing 's' lets a
// label that prints a ready-made text, such as the ones PTilt fills, still give a numeric field
// format.
std::string PFloat::FieldFormat(bool sReplaced) {
    const ParamLabels shownLabels = GetShownLabels();
    if (shownLabels.count < 1) return std::string();
    const char* percent = std::strchr(shownLabels.labels[0], '%');
    if (!percent) return std::string();
    std::string format;
    for (const char* c = percent; *c && static_cast<int>(format.size()) < kFormatLimit; ++c) {
        if (sReplaced && *c == 's') {
            format.push_back('f');
            break;
        }
        format.push_back(*c);
        if (*c == 'f') break;
    }
    return format;
}

char* PFloat::ValueTextSlot(int scope) const {
    char* slot = TextSlot(scope);
    return slot ? slot + kLabelSlotSize : nullptr;
}

void PFloat::MarkRangeChanged() { MarkChangedAllScopes(); }

float PFloat::RoundForDisplay(float u) const {
    float multiple = 0.0f, reciprocal = 0.0f;
    if (roundThreeDigits) {
        if (u >= 10000.0f) multiple = 100.0f, reciprocal = 0.01f;
        else if (u >= 1000.0f) multiple = 10.0f, reciprocal = 0.1f;
        else if (u >= 100.0f) multiple = 1.0f, reciprocal = 1.0f;
        else if (u >= 10.0f) multiple = 0.1f, reciprocal = 10.0f;
    } else if (roundStepped) {
        if (u > 1000.0f) multiple = 100.0f, reciprocal = 0.01f;
        else if (u > 500.0f) multiple = 50.0f, reciprocal = 0.02f;
        else if (u > 100.0f) multiple = 10.0f, reciprocal = 0.1f;
        else if (u > 50.0f) multiple = 5.0f, reciprocal = 0.2f;
        else if (u > 10.0f) multiple = 1.0f, reciprocal = 1.0f;
        else if (u > 5.0f) multiple = 0.2f, reciprocal = 5.0f;
        else if (u > 1.0f) multiple = 0.1f, reciprocal = 10.0f;
    } else if (roundHalves) {
        multiple = 0.5f, reciprocal = 2.0f;
    }
    if (multiple == 0.0f) return u;
    float q = u * reciprocal;
    // From 2^23 upwards a float has no fractional bits, so there is nothing to round.
    if (std::fabs(q) < 8388608.0f) q = round_half_away(q);
    return q * multiple;
}

// ---------------------------------------------------------------- value layer

bool PFloat::SetValue(float x) {
    // Anything within reach of a named special value is stored as exactly that value, which lets
    // later code compare with it directly. NaN falls to the low special value if there is one.
    if (lowSpecialName.load() && !(x > lowSpecialBound.load())) x = lowSpecialValue.load();
    if (highSpecialName.load() && x >= highSpecialBound.load()) x = highSpecialValue.load();
    return ApplyIfChanged(x);
}

// Special names come first and bypass all number formatting. Of the remaining layouts ratioMode
// takes precedence over linkedDisplay, and each passes different arguments, so the label's format
// has to match the mode.
const char* PFloat::FormatLabel(int scope, int label, float x) {
    if (const char* name = SpecialNameFor(x)) return PrintSpecialLabel(scope, label, name);
    float u = ShownValue(x);
    const char* slot;
    if (ratioMode) {
        // The sign is chosen before rounding: 0.5 prints as '/' with 2.0. A value such as 1.004
        // still gets 'x' here, and blank_ratio_one removes it if the label prints "x 1.00".
        const char sign = u == 1.0f ? ' ' : (u > 1.0f ? 'x' : '/');
        if (u < 1.0f) u = 1.0f / u;
        slot = PrintLabel(scope, label, {.ints = {sign}, .floats = {RoundForDisplay(u)}});
    } else if (linkedDisplay) {
        // An unset linkC counts as 1, which makes g 0 and a 1, so f and h stay unscaled. With c =
        // 3 and u = 0.5, g is 1 and a is 2: f and h are then doubled, or halved when dividing.
        const float c = linkC ? linkC->GetValue(kValueCurrent) : 1.0f;
        const float g = (c - 1.0f) * u;
        const float a = 1.0f + g;
        // With g at -1 the divisor a would be 0, so the multiplying branch is taken, and the flag
        // printed in the label follows that choice.
        const bool divide = linkDivide && g != -1.0f;
        float f = (linkA ? linkA->GetValue(kValueCurrent) : 0.0f) * factorA;
        float h = (linkB ? linkB->GetValue(kValueCurrent) : 0.0f) * factorB;
        if (divide) {
            f /= a;
            h /= a;
        } else {
            f *= a;
            h *= a;
        }
        slot = PrintLabel(scope, label,
                          {.ints = {divide ? 1 : 0}, .floats = {a, RoundForDisplay(u), f, h}});
    } else {
        slot = PrintLabel(scope, label, {.floats = {RoundForDisplay(u)}});
    }
    if (!slot) return nullptr;
    std::string text = slot;
    // The marker has to go first: in "+0.00$" the '$' would stop the scan for a signed zero, while
    // the stripped "+0" is recognised.
    strip_dollar_marker(text);
    blank_signed_zero(text);
    blank_ratio_one(text);
    char* out = TextSlot(scope);
    copy_to_slot(out, text);
    return out;
}

// Accepts the whole span of type codes from TYPE_FLOAT to TYPE_TILT, so the numeric order of those
// codes matters. The variants override this with their single code.
bool PFloat::IsOwnType() { return typeCode >= TYPE_FLOAT && typeCode <= TYPE_TILT; }

// Must accept the same texts that ParseValueText can read. "(off)" and "(none)" are
// interchangeable, but count only if one of the setting's own special names is "off" or "none";
// otherwise the text needs a leading number.
bool PFloat::TakesSettingText(int, const char* text) {
    if (!text) return false;
    // A special value's name ("130072 (off)", "(none)") reads as that value.
    if (std::strstr(text, "(off)") || std::strstr(text, "(none)"))
        if (is_off_or_none(lowSpecialName.load()) || is_off_or_none(highSpecialName.load())) return true;
    return leads_with_finite_number(text);
}

float PFloat::ParseValueText(int, const char* text) {
    if (!text) return 0.0f;
    // The name decides and the number in front of it is ignored, so "5 (off)" gives the special
    // value. If both ends qualify, the low one is taken.
    if (std::strstr(text, "(off)") || std::strstr(text, "(none)")) {
        if (is_off_or_none(lowSpecialName.load())) return lowSpecialValue.load();
        if (is_off_or_none(highSpecialName.load())) return highSpecialValue.load();
    }
    return parse_leading_float(text);
}

// Inverse of GetSliderPosition. With step 0.1, position 3 means 0.3, or 0.25 if the minimum is
// negative and the half-step shift applies.
float PFloat::SliderPositionToValue(float position) {
    return (minimum.load() < 0.0f ? position - 0.5f : position) * step;
}

// Special values are valid even outside the range, but only on an exact match. NaN fails these
// comparisons and is refused.
bool PFloat::IsValidValue(float x) {
    if (minimum.load() <= x && !(x > maximum.load())) return true;
    // A dB item whose range starts at 0 takes exactly 0 (its first slider position).
    if (zeroAllowed && x == 0.0f) return true;
    if (lowSpecialName.load() && x == lowSpecialValue.load()) return true;
    return highSpecialName.load() && x == highSpecialValue.load();
}

// Returns true when x was replaced. With a range of 1 to 10, 12 becomes 10 and the result is true;
// false leaves x as it came.
bool PFloat::BoundValue(int, float& x) {
    if (!std::isfinite(x)) {
        // The factory value can itself be non-finite, in which case the minimum serves as the
        // fallback. This happens before the special values are considered, so +infinity does not
        // turn into the high special value.
        const float factory = factoryValue.load();
        x = std::isfinite(factory) ? factory : minimum.load();
        return true;
    }
    if (zeroAllowed && x == 0.0f) return false;
    // A value the special names stand for is the special value (SetValue maps it there).
    if (lowSpecialName.load() && !(x > lowSpecialBound.load())) return false;
    if (highSpecialName.load() && x >= highSpecialBound.load()) return false;
    const float lo = minimum.load(), hi = maximum.load();
    if (x < lo) {
        x = lo;
        return true;
    }
    if (x > hi) {
        x = hi;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- Param slots

bool PFloat::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    return handle_number_web_input(*this, *this, *this, request, inputCount, client.scope, typeCode != TYPE_TILT);
}

void PFloat::WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) {
    write_number_web_update(*this, *this, *this, state, out, pos);
}

void PFloat::WriteWebSetup(uint16_t* out, int& pos) { WriteSliderState(out, pos); }

// The field, the slider and the web setup share one block of state, all written through
// WriteSliderState, so an override of that method affects the three together.
void PFloat::WriteFieldState(uint16_t* values, int& count) { WriteSliderState(values, count); }

void PFloat::WriteSliderState(uint16_t* values, int& count) { ParamSlider::WriteSliderState(values, count); }

void PFloat::UpdateTextWidth() {
    const char* part = GetLabelValuePart(0, 0);
    const int labelLength = part ? static_cast<int>(std::strlen(part)) : 0;
    const int textLength = IsPassword() ? 0 : static_cast<int>(std::strlen(GetText(0)));
    const int reserved = decimals + 39;
    // Room is the label part without the current value text, plus the reserve. With decimals 1, a
    // label part of 8 and a text of 4 characters this is 8 - 4 + 40 = 44; a longer special name
    // raises it.
    int widest = labelLength - textLength + reserved;
    for (const char* name : {lowSpecialName.load(), highSpecialName.load()})
        if (name) widest = std::max(widest, static_cast<int>(std::strlen(name)));
    const int before = maxLen.load();
    if (widest != before || reserved != reservedLen.load()) {
        // -1 marks a width that has not been computed yet; the first computation therefore does
        // not report a change.
        if (before != -1) MarkChangedAllScopes();
        maxLen.store(widest);
        reservedLen.store(reserved);
    }
}

// Writes the raw number, followed by the special name in brackets, as in "130072 (off)", which
// ParseValueText can read back. Comparing with the special values themselves suffices because
// SetValue has already snapped to them. Here the high name wins if both match.
std::string PFloat::GetSettingValueText(int) {
    const float v = value.load();
    const char* name = nullptr;
    const char* low = lowSpecialName.load();
    const char* high = highSpecialName.load();
    if (low && !(v > lowSpecialValue.load())) name = low;
    if (high && v >= highSpecialValue.load()) name = high;
    std::string text = float_setting_text(v);
    if (name) {
        text += " (";
        text += name;
        text += ")";
    }
    return text;
}

std::string PFloat::GetDisplayText() {
    const float shown = ShownValue(value.load());
    char buffer[128];
    // A decimals code can yield negative decimals, and printf treats a negative precision as
    // omitted, which would print six decimals; hence the floor at 0.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(decimals, 0), static_cast<double>(shown));
    return buffer;
}

float PFloat::GetSliderPosition() {
    const float position = value.load() / step;
    return minimum.load() < 0.0f ? position + 0.5f : position;
}

// ---------------------------------------------------------------- range and specials

void PFloat::SetMinimum(float x) {
    if (x == minimum.load()) return;
    minimum.store(x);
    // The slider starts at the higher of the minimum and the low special value, the same rule
    // SetLowSpecialValue applies. The current value is not moved into the new range here.
    sliderMinimum.store(lowSpecialName.load() ? std::max(x, lowSpecialValue.load()) : x);
    MarkRangeChanged();
}

void PFloat::SetMaximum(float x) {
    if (x == maximum.load()) return;
    maximum.store(x);
    sliderMaximum.store(highSpecialName.load() ? std::min(x, highSpecialValue.load()) : x);
    MarkRangeChanged();
}

void PFloat::SetLowSpecialValue(const char* name, float v) {
    lowSpecialValue.store(v);
    // The bound lies a millionth of v inside the range, so a value that missed v through float
    // rounding still counts as special: 20 gives about 20.00002. For 0 and 1 the bound is exact.
    lowSpecialBound.store(v == 0.0f || v == 1.0f ? v : v + 0.000001f * std::fabs(v));
    // Readers take a non-null name as the sign that the special value exists, so value and bound
    // are stored before it.
    lowSpecialName.store(name);
    sliderMinimum.store(std::max(v, minimum.load()));
    MarkRangeChanged();
    UpdateTextWidth();
}

void PFloat::SetHighSpecialValue(const char* name, float v) {
    highSpecialValue.store(v);
    highSpecialBound.store(v == 0.0f || v == 1.0f ? v : v - 0.000001f * std::fabs(v));
    highSpecialName.store(name);
    sliderMaximum.store(std::min(v, maximum.load()));
    MarkRangeChanged();
    UpdateTextWidth();
}

void PFloat::SetFactoryDefault(float x) {
    if (ValuesEqual(factoryValue.load(), x)) return;
    // Both states must be taken before the store, so that UpdateAfterValueChange receives the
    // situation under the old default.
    const bool listedBefore = IsListedNow();
    const bool shownBefore = AreWidgetsShownNow();
    factoryValue.store(x);
    MarkChangedAllScopes();
    UpdateAfterValueChange(listedBefore, shownBefore);
}

bool PFloat::IsRegularValue() {
    const float v = value.load();
    if (lowSpecialName.load() && !(v > lowSpecialBound.load())) return false;
    if (highSpecialName.load() && !(v < highSpecialBound.load())) return false;
    return true;
}

void PFloat::SetDisplayScale(float x) {
    // Only the display changes, not the stored value. SetFieldText divides by this scale, so it
    // has to be nonzero for typed numbers to be accepted.
    if (displayScale.exchange(x) == x) return;
    MarkChangedAllScopes();
}

void PFloat::SetDisplayOffset(float x) {
    if (displayOffset.exchange(x) == x) return;
    MarkChangedAllScopes();
}

// The pointers are kept, so the linked settings must outlive their use in FormatLabel; null is
// allowed and read as 0 for a and b and as 1 for c. These fields are not atomic, so set them
// before other threads format labels.
void PFloat::SetLinkedDisplay(PFloat* a, PFloat* b, PFloat* c, bool divide, float fa, float fb) {
    linkA = a;
    linkB = b;
    linkC = c;
    linkDivide = divide;
    factorA = fa;
    factorB = fb;
    linkedDisplay = true;
}

// ---------------------------------------------------------------- text field

int PFloat::GetMaxLen() { return maxLen.load(); }
int PFloat::GetReservedLen() { return reservedLen.load(); }

// Prints the shown value without RoundForDisplay, so the field can show more digits than the
// label, and it shows the number even where the label shows a special name.
const char* PFloat::GetText(int scope) {
    char* slot = ValueTextSlot(scope);
    if (!slot) return "";
    const std::string format = FieldFormat(true);
    if (format.empty()) {
        slot[0] = '\0';
        return slot;
    }
    format_label(slot, kLabelSlotSize, format.c_str(), {.floats = {ShownValue(value.load())}});
    return slot;
}

bool PFloat::SetFieldText(const char* text, bool) {
    if (!text || !*text) return false;
    const float v = parse_leading_float(text);
    // Undoes ShownValue: with multiplier 1000, scale 1 and offset 0, typing 250 stores 0.25. A
    // result outside the range is refused, not clamped.
    const float x = (v - displayOffset.load()) / (displayMultiplier * displayScale.load());
    if (!IsValidValue(x) || !SetValue(x)) return false;
    NotifyUserChange();
    return true;
}

// ---------------------------------------------------------------- slider mapping

float PFloat::GetNumberSliderPos() {
    const float lo = sliderMinimum.load();
    const float hi = sliderMaximum.load();
    // Counts one position per shown unit of the last decimal: 0 to 10 with one decimal gives 100.
    // In ratioMode the span runs over the printed factors: 0.25 to 4 gives 4 + 2 = 6, three units
    // on either side of 1.
    float span = ratioMode ? 1.0f / lo + (hi - 2.0f) : hi - lo;
    if (roundHalves) span *= 2.0f;
    return std::trunc(decimalFactor * displayMultiplier * span + 0.5f);
}

float PFloat::FractionToValue(float f) {
    if (lowSpecialName.load() && f <= 0.0f) return lowSpecialValue.load();
    if (highSpecialName.load() && f >= 1.0f) return highSpecialValue.load();
    const float lo = sliderMinimum.load();
    const float hi = sliderMaximum.load();
    if (ratioMode) {
        // r is the distance from factor 1, negative on the dividing side. For 0.25 to 4, r = -3 +
        // 6f: f = 0 gives 1/4, 0.5 gives 1 and 1 gives 4.
        const float r = 1.0f - 1.0f / lo + f * (hi - 2.0f + 1.0f / lo);
        const float v = r >= 0.0f ? 1.0f + r : 1.0f / (1.0f - r);
        return reversed ? 1.0f / v : v;
    }
    if (reversed) f = 1.0f - f;
    // A steep curve would squeeze the lower part of the slider onto lo, so small fractions are
    // raised first. With curve 10, f = 0.1 goes to 0.158 and then 0.344. Each stage maps its
    // interval onto itself, so the steps join without jumps, and ValueToFraction must undo them in
    // reverse order with the same thresholds.
    if (curve > 5.0f) {
        if (f < 0.125f && curve > 15.0f) f = std::sqrt(8.0f * f) * 0.125f;
        if (f < 0.25f) f = std::sqrt(4.0f * f) * 0.25f;
        if (f < 0.5f && curve > 15.0f) f = std::sqrt(2.0f * f) * 0.5f;
        if (f < 0.75f) f = std::sqrt(f * 1.3333334f) * 0.75f;
    }
    return lo + (hi - lo) * static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(curve)));
}

float PFloat::ValueToFraction(float v) {
    const float lo = sliderMinimum.load();
    const float hi = sliderMaximum.load();
    if (ratioMode) {
        if (reversed) v = 1.0f / v;
        const float k = 1.0f / lo - 1.0f;
        // k is the length of the dividing side. For 0.25 to 4, k is 3: v = 2 gives (1 + 3) / 6 and
        // v = 0.5 gives (4 - 2) / 6. The floor on v avoids dividing by zero.
        const float numerator = v < 1.0f ? 1.0f / lo - 1.0f / std::max(v, 1e-9f) : (v - 1.0f) + k;
        return std::clamp(numerator / (hi - 1.0f + k), 0.0f, 1.0f);
    }
    // A value below lo is raised to 0 first, because a negative base with a fractional exponent
    // would give NaN.
    float f = std::pow(std::max((v - lo) / (hi - lo), 0.0f), 1.0f / curve);
    if (curve > 5.0f) {
        if (f < 0.75f) f = (f * 1.3333334f) * (f * 1.3333334f) * 0.75f;
        if (f < 0.5f && curve > 15.0f) f = (2.0f * f) * (2.0f * f) * 0.5f;
        if (f < 0.25f) f = (4.0f * f) * (4.0f * f) * 0.25f;
        if (f < 0.125f && curve > 15.0f) f = (8.0f * f) * (8.0f * f) * 0.125f;
    }
    if (reversed) f = 1.0f - f;
    return std::clamp(f, 0.0f, 1.0f);
}

float PFloat::GetSliderPos(int kind) { return ValueToFraction(GetValue(kind)); }

bool PFloat::EqualsValueOfKind(int kind) { return ValuesEqual(GetValue(kValueCurrent), GetValue(kind)); }

bool PFloat::SetSliderPos(float fraction) {
    const float v = FractionToValue(fraction);
    // FractionToValue is virtual, so a variant's mapping is used here. Its result must lie inside
    // the valid range: an end that rounding pushes outside is refused, not clamped.
    if (!IsValidValue(v) || !SetValue(v)) return false;
    NotifyUserChange();
    return true;
}

void PFloat::GetStepSizes(int& normal, int& normalDrag, int& fast) {
    const float n = std::trunc(positionCount.load());
    if (fineSteps.load()) {
        normal = 1;
        normalDrag = 1;
        fast = 1;
        if (n > 0.0f) {
            // Scales n to three digits before the decimal point: 1234 becomes 123.4, whose power
            // of ten makes fast 100. The test for n above 0 keeps the logarithm defined.
            const double scaled = n / std::pow(10.0, std::floor(std::log10(static_cast<double>(n)) - 2.0));
            fast = std::max(1, static_cast<int>(std::pow(10.0, std::floor(std::log10(scaled)))));
        }
        return;
    }
    // Step sizes are in slider positions and grow with their number: 300 positions give 5, 1 and
    // 10, while 6000 give 10, 50 and 100. Since n is truncated, no count falls between the bands.
    if (n <= 63.0f) {
        normal = 1, normalDrag = 1, fast = 1;
    } else if (n <= 99.0f) {
        normal = 2, normalDrag = 1, fast = 5;
    } else if (n <= 999.0f) {
        normal = 5, normalDrag = n < 500.0f ? 1 : 5, fast = 10;
    } else if (n <= 14999.0f) {
        normal = 10, normalDrag = n < 5000.0f ? 10 : 50, fast = 100;
    } else {
        normal = 50, normalDrag = n <= 50000.0f ? 100 : 500, fast = 500;
    }
}
