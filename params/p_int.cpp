/*
 * Turns a 64-bit setting into label, field, slider and web forms and turns user input back into a
 * checked value. Typed text and slider moves both end in ApplyTypedValue, which tests the range,
 * stores through SetValue and then notifies; a refused value stops before the notification. The
 * range, offset and special values are separate atomics, so methods load them one at a time. PDec
 * and PHex keep this path but replace how text is read and written, and PHex also treats the
 * stored bits as unsigned. Label text and field text share one slot per scope, each in its own
 * half.
 */
#include "params/p_int.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "params/number_text.h"
#include "params/param_owner.h"
#include "params/web_client.h"

namespace {

// Leaves room for the NUL that FormatLabel writes after a special name.
constexpr int kLabelTextLimit = kLabelSlotSize - 1;
constexpr int kFormatLimit = 31;
constexpr int kDisplayTextLimit = 7;

// Adds as unsigned, where wrapping is defined, because value plus display offset may pass the
// int64 range and signed overflow would be undefined.
int64_t add_wrapping(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// A double position offset as an unsigned count, limited to 0..limit.
uint64_t offset_within(double x, uint64_t limit) {
    // The negated test also sends NaN to 0.
    if (!(x > 0)) return 0;
    // The literal rounds to 2^64 as a double; casting that or more to uint64_t would be undefined,
    // so such offsets take the limit first.
    if (x >= 18446744073709551615.0) return limit;
    return std::min(static_cast<uint64_t>(x), limit);
}

// The buffer fits the longest "%lld" output, 20 characters plus NUL. The result keeps the first
// seven characters, so -12345678 becomes "-123456".
std::string display_cut(const char* format, long long v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, v);
    return std::string(buffer).substr(0, kDisplayTextLimit);
}

// Gives -1 for NUL too, so a digit loop ends at the end of the string without a test of its own.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int64_t decimal_digits_maximum(int n) {
    if (n <= 0) return 0;
    // 10^18 still fits an int64 but 10^19 does not, so the loop runs at most 18 times; n = 3 gives
    // 999.
    if (n >= 19) return std::numeric_limits<int64_t>::max();
    int64_t power = 1;
    for (int i = 0; i < n; ++i) power *= 10;
    return power - 1;
}

int64_t hex_digits_maximum(int n) {
    if (n <= 0) return 0;
    // A shift by 64 bits would be undefined, so 16 digits get their all-ones pattern directly.
    // Below that, n = 2 gives (1 << 8) - 1 = 255.
    if (n >= 16) return -1;
    return static_cast<int64_t>((uint64_t{1} << (4 * n)) - 1);
}

// ---------------------------------------------------------------- PInt

PInt::PInt(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, int64_t minimum_, int64_t maximum_,
           uint64_t step_, int64_t value, const ParamKey& key, const ParamNames& altNames,
           const ParamNames& longNames, const ParamLabels& labels)
    : ParamSlider(nullptr, nullptr), ParamTextfield(nullptr),
      ValueParam<int64_t>(model, textPool, id, typeCode, labels, key, altNames, longNames, value),
      minimum(minimum_), maximum(maximum_), step(step_), lowSpecialValue(std::numeric_limits<int64_t>::min()),
      highSpecialValue(std::numeric_limits<int64_t>::max()) {
    // The slider and field bases are built with null pointers and refer back to this same object
    // from here on.
    sliderParam = this;
    sliderField = this;
    fieldParam = this;
}

double PInt::Span() {
    const int64_t lo = minimum.load();
    const int64_t hi = IsUnsigned() ? maximum.load() : std::min(maximum.load(), sliderMaximum.load());
    if (IsUnsigned()) return static_cast<double>(static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo));
    return static_cast<double>(hi) - static_cast<double>(lo);
}

// The first half of the slot belongs to FormatLabel, so fetching the field text leaves a label of
// the same scope intact.
char* PInt::ValueTextSlot(int scope) const {
    char* slot = TextSlot(scope);
    return slot ? slot + kLabelSlotSize : nullptr;
}

// IsValidValue is virtual, so a PHex value is checked unsigned here. A false return means nobody
// was notified.
bool PInt::ApplyTypedValue(int64_t x) {
    if (!IsValidValue(x) || !SetValue(x)) return false;
    NotifyUserChange();
    return true;
}

// ---- Param slots

bool PInt::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    // One object serves as parameter, slider and field, hence the three identical arguments.
    return handle_number_web_input(*this, *this, *this, request, inputCount, client.scope, true);
}

void PInt::WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) {
    write_number_web_update(*this, *this, *this, state, out, pos);
}

void PInt::WriteWebSetup(uint16_t* out, int& pos) { WriteSliderState(out, pos); }
void PInt::WriteFieldState(uint16_t* values, int& count) { WriteSliderState(values, count); }
// The qualified name matters: a plain call would come back to this override and recurse without
// end.
void PInt::WriteSliderState(uint16_t* values, int& count) { ParamSlider::WriteSliderState(values, count); }

void PInt::UpdateTextWidth() {
    const char* part = GetLabelValuePart(0, 0);
    const int labelLength = part ? static_cast<int>(std::strlen(part)) : 0;
    const int textLength = IsPassword() ? 0 : static_cast<int>(std::strlen(GetText(0)));
    // Swaps the current number's length for the full digit count while keeping the rest of the
    // label's value part. "42 Hz" with text "42" and 5 digits gives 5 - 2 + 5 = 8. A longer
    // special name widens it below.
    int widest = labelLength - textLength + digits;
    for (const char* name : {lowSpecialName.load(), highSpecialName.load()})
        if (name) widest = std::max(widest, static_cast<int>(std::strlen(name)));
    const int before = maxLen.load();
    if (widest != before || digits != reservedLen.load()) {
        // -1 means the width was never measured, so the first measurement marks no change.
        if (before != -1) MarkChangedAllScopes();
        maxLen.store(widest);
        reservedLen.store(digits);
    }
}

std::string PInt::GetSettingValueText(int) { return int64_text(value.load()); }

std::string PInt::GetDisplayText() {
    return display_cut("%lld", static_cast<long long>(add_wrapping(value.load(), displayOffset.load())));
}

float PInt::GetSliderPosition() {
    const double v = IsUnsigned() ? static_cast<double>(static_cast<uint64_t>(value.load()))
                                  : static_cast<double>(value.load());
    // SliderPositionToValue is the inverse and multiplies by the same step.
    return static_cast<float>(v / static_cast<double>(step));
}

// ---- value layer

bool PInt::SetValue(int64_t v) {
    // A named special value also bounds what can be stored: anything beyond it becomes the special
    // value. Without a name the bound is not applied.
    if (lowSpecialName.load()) v = std::max(v, lowSpecialValue.load());
    if (highSpecialName.load()) v = std::min(v, highSpecialValue.load());
    return ApplyIfChanged(v);
}

const char* PInt::FormatLabel(int scope, int label, int64_t v) {
    char* slot = TextSlot(scope);
    const ParamLabels shownLabels = GetShownLabels();
    if (!slot || label < 0 || label >= shownLabels.count) return nullptr;
    const char* low = lowSpecialName.load();
    const char* high = highSpecialName.load();
    const char* name = nullptr;
    // Compares the stored value, not the shown one, so the display offset does not move the
    // special values.
    if (low && v <= lowSpecialValue.load()) name = low;
    else if (high && v >= highSpecialValue.load()) name = high;
    if (name) {
        std::string text = shownLabels.labels[label];
        const size_t bar = text.find('|');
        // The name replaces everything after the bar: "Limit|%d dB" with the name "Off" becomes
        // "Limit|Off". A label without a bar gets the name appended.
        if (bar != std::string::npos) text.erase(bar + 1);
        text += name;
        const size_t n = std::min(text.size(), static_cast<size_t>(kLabelTextLimit));
        std::memcpy(slot, text.data(), n);
        slot[n] = '\0';
        return slot;
    }
    const long long shown = add_wrapping(v, displayOffset.load());
    // A label's first and third integers are the value with the offset, its second the raw value.
    format_label(slot, kLabelSlotSize, shownLabels.labels[label], {.ints = {shown, static_cast<long long>(v), shown}});
    if (blankInLabel && v == blankValue) {
        // Keeps the caption and its bar, and empties the value part.
        if (char* bar = std::strchr(slot, '|')) bar[1] = '\0';
    }
    return slot;
}

// Also accepts the codes of PDec and PHex, which narrow this to their own.
bool PInt::IsOwnType() {
    return typeCode == TYPE_INT || typeCode == TYPE_HEX || typeCode == TYPE_DEC || typeCode == TYPE_LISTMANAGER;
}

bool PInt::TakesSettingText(int, const char* text) {
    int64_t v = 0;
    return parse_leading_int64(text, v) && leads_with_finite_number(text);
}

int64_t PInt::ParseValueText(int, const char* text) {
    int64_t v = 0;
    parse_leading_int64(text, v);
    return v;
}

// Returns true when x had to move: 300 in a range of 0 to 255 becomes 255.
bool PInt::BoundValue(int, int64_t& x) {
    const int64_t bounded = std::max(minimum.load(), std::min(x, maximum.load()));
    const bool changed = bounded != x;
    x = bounded;
    return changed;
}

int64_t PInt::SliderPositionToValue(float position) {
    // The small addition makes up for float rounding before truncation. Value 7 with step 10 is
    // stored as about 0.69999999, which times 10 would truncate to 6; with 0.125 added it gives 7.
    const double x = std::trunc(static_cast<double>(step) * position + 0.125);
    const int64_t lo = minimum.load();
    const int64_t hi = IsUnsigned() ? maximum.load() : std::min(maximum.load(), sliderMaximum.load());
    if (hi == -1 && lo == 0) {
        // No upper limit: the position's value as a 64-bit pattern.
        return static_cast<int64_t>(offset_within(x, std::numeric_limits<uint64_t>::max()));
    }
    // Both tests are negated so NaN ends at the minimum. The cast below then sees only values
    // strictly between the ends, which matters because the largest int64 rounds up to 2^63 as a
    // double.
    if (!(x > static_cast<double>(lo))) return lo;
    if (!(x < static_cast<double>(hi))) return hi;
    return static_cast<int64_t>(x);
}

bool PInt::IsValidValue(int64_t v) { return minimum.load() <= v && v <= maximum.load(); }

// ---- text field

int PInt::GetMaxLen() { return maxLen.load(); }
int PInt::GetReservedLen() { return reservedLen.load(); }

const char* PInt::GetText(int scope) {
    char* slot = ValueTextSlot(scope);
    if (!slot) return "";
    slot[0] = '\0';
    if (IsBlank()) return slot;
    const ParamLabels shownLabels = GetShownLabels();
    const char* percent = shownLabels.count > 0 ? std::strchr(shownLabels.labels[0], '%') : nullptr;
    if (!percent) return slot;
    std::string format;
    // Copies just the number's conversion from the first label, up to its 'i' or 'd', so "Level|%d
    // dB" yields "%d" and the field shows the number without its unit.
    for (const char* c = percent; *c && static_cast<int>(format.size()) < kFormatLimit; ++c) {
        format.push_back(*c);
        if (*c == 'i' || *c == 'd') break;
    }
    format_label(slot, kLabelSlotSize, format.c_str(), {.ints = {add_wrapping(value.load(), displayOffset.load())}});
    return slot;
}

bool PInt::SetFieldText(const char* text, bool) {
    if (!text || !*text) return false;
    int64_t typed = 0;
    bool overflow = false;
    parse_leading_int64(text, typed, &overflow);
    if (overflow) return false;
    int64_t x = 0;
    // The user types the shown number, so the offset comes off before storing: with offset 1,
    // typing 5 stores 4. A difference outside int64 is refused.
    if (__builtin_sub_overflow(typed, displayOffset.load(), &x)) return false;
    if (x < minimum.load() || x > maximum.load()) return false;
    return ApplyTypedValue(x);
}

// ---- slider

float PInt::GetNumberSliderPos() { return static_cast<float>(Span()); }

float PInt::GetSliderPos(int kind) {
    const double count = Span();
    const int64_t v = GetValue(kind);
    const int64_t lo = minimum.load();
    const double offset = IsUnsigned() ? static_cast<double>(static_cast<uint64_t>(v) - static_cast<uint64_t>(lo))
                                       : static_cast<double>(v) - static_cast<double>(lo);
    // A value may lie above sliderMaximum; 500 on a slider covering 0 to 100 would give 5.0, so
    // the handle is held at the end.
    return static_cast<float>(std::min(offset / count, 1.0));
}

bool PInt::EqualsValueOfKind(int kind) { return GetValue(kValueCurrent) == GetValue(kind); }

bool PInt::SetSliderPos(float fraction) {
    int64_t v;
    // At the very ends a named special value wins over the computed one. It still passes through
    // ApplyTypedValue, so it has to lie inside the range to be stored.
    if (lowSpecialName.load() && fraction <= 0.0f) {
        v = lowSpecialValue.load();
    } else {
        const double span = Span();
        const int64_t lo = minimum.load();
        const uint64_t limit = span >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max()
                                                               : static_cast<uint64_t>(std::max(span, 0.0));
        // Adding 0.5 rounds to the nearest position: half of a 255 span is 127.5, which gives 128.
        const uint64_t offset = offset_within(std::trunc(span * fraction + 0.5), limit);
        // The unsigned sum also works from a negative minimum: -10 plus offset 15 wraps to 5.
        v = static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
    }
    if (highSpecialName.load() && fraction >= 1.0f) v = highSpecialValue.load();
    return ApplyTypedValue(v);
}

void PInt::GetStepSizes(int& normal, int& normalDrag, int& fast) {
    normal = 1;
    normalDrag = 1;
    fast = 10;
}

// ---- setters

void PInt::SetDisplayOffset(int64_t offset) {
    if (displayOffset.exchange(offset) == offset) return;
    MarkChangedAllScopes();
}

// The current value is not moved into the new range here.
void PInt::SetMinimum(int64_t x) {
    if (minimum.exchange(x) == x) return;
    MarkChangedAllScopes();
}

void PInt::SetSpecialValueName(int64_t v, const char* name) {
    // The value goes in before the name because readers test the name first; the reverse order
    // could pair a new name with the old value. The pointer is kept, not copied, so the text must
    // outlive this object. The width is measured last, as it includes the name.
    highSpecialValue.store(v);
    highSpecialName.store(name);
    UpdateTextWidth();
    MarkChangedAllScopes();
}

// ---------------------------------------------------------------- PDec

PDec::PDec(ParamOwner* model, char* textPool, int32_t id, int n, int64_t value, const ParamKey& key,
           const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels)
    : PInt(model, textPool, id, TYPE_DEC, 0, decimal_digits_maximum(n),
           static_cast<uint64_t>(decimal_digits_maximum(n)), value, key, altNames, longNames, labels) {
    // Replaces the default of 20, so UpdateTextWidth reserves exactly n digits; for n = 4 the
    // range is 0 to 9999.
    digits = n;
}

bool PDec::IsOwnType() { return typeCode == TYPE_DEC; }

std::string PDec::GetDisplayText() { return display_cut("%lld", static_cast<long long>(value.load())); }

// Prints the stored number directly, without the label's format or the display offset.
const char* PDec::GetText(int scope) {
    char* slot = ValueTextSlot(scope);
    if (!slot) return "";
    slot[0] = '\0';
    if (!IsBlank()) std::snprintf(slot, kLabelSlotSize, "%lld", static_cast<long long>(value.load()));
    return slot;
}

// Takes the first run of digits and ignores what surrounds it, so "No. 0042/7" gives 42. The
// length is not checked as such; a number too large for the digit count fails the range test in
// ApplyTypedValue.
bool PDec::SetFieldText(const char* text, bool) {
    if (!text) return false;
    const char* c = text;
    while (*c && (*c < '0' || *c > '9')) ++c;
    if (!*c) return false;
    uint64_t v = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        if (__builtin_mul_overflow(v, uint64_t{10}, &v) || __builtin_add_overflow(v, uint64_t(*c - '0'), &v))
            return false;
    }
    // Above this the cast would turn the number negative.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    return ApplyTypedValue(static_cast<int64_t>(v));
}

// ---------------------------------------------------------------- PHex

PHex::PHex(ParamOwner* model, char* textPool, int32_t id, int n, int64_t value, const ParamKey& key,
           const ParamNames& altNames, const ParamNames& longNames, const ParamLabels& labels)
    : PInt(model, textPool, id, TYPE_HEX, 0, hex_digits_maximum(n), static_cast<uint64_t>(hex_digits_maximum(n)),
           value, key, altNames, longNames, labels) {
    digits = n;
}

bool PHex::IsOwnType() { return typeCode == TYPE_HEX; }

// With 16 digits the maximum is stored as -1, so a signed comparison would refuse 0 and every
// positive value.
bool PHex::IsValidValue(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    return static_cast<uint64_t>(minimum.load()) <= u && u <= static_cast<uint64_t>(maximum.load());
}

bool PHex::TakesSettingText(int, const char* text) {
    uint64_t v = 0;
    return parse_leading_uint64(text, v);
}

int64_t PHex::ParseValueText(int, const char* text) {
    uint64_t v = 0;
    parse_leading_uint64(text, v);
    return static_cast<int64_t>(v);
}

bool PHex::BoundValue(int, int64_t& x) {
    const auto u = static_cast<uint64_t>(x);
    const uint64_t bounded =
        std::max(static_cast<uint64_t>(minimum.load()), std::min(u, static_cast<uint64_t>(maximum.load())));
    x = static_cast<int64_t>(bounded);
    return bounded != u;
}

// Pairs with the unsigned ParseValueText: a stored -1 is written as 18446744073709551615 and read
// back to the same bits.
std::string PHex::GetSettingValueText(int) { return uint64_text(static_cast<uint64_t>(value.load())); }

std::string PHex::GetDisplayText() { return display_cut("%llx", static_cast<long long>(value.load())); }

const char* PHex::GetText(int scope) {
    char* slot = ValueTextSlot(scope);
    if (!slot) return "";
    slot[0] = '\0';
    if (!IsBlank())
        std::snprintf(slot, kLabelSlotSize, "%llX", static_cast<unsigned long long>(value.load()));
    return slot;
}

bool PHex::SetFieldText(const char* text, bool) {
    if (!text) return false;
    const char* c = text;
    while (*c && hex_digit(*c) < 0) ++c;
    if (!*c) {
        // Only truly empty text selects the blank value; text that merely lacks a hexadecimal
        // digit is refused.
        if (blankInLabel && !*text) return ApplyTypedValue(blankValue);
        return false;
    }
    // A "0x" or "0X" prefix (as web clients and operators write hexadecimal) is not the number.
    if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X') && hex_digit(c[2]) >= 0) c += 2;
    uint64_t v = 0;
    for (; hex_digit(*c) >= 0; ++c) {
        // The top four bits are already in use and the next shift would push them out. Leading
        // zeros leave them clear, so they do not count towards the 16 digits.
        if (v >> 60) return false;  // a 17th significant digit
        v = (v << 4) | static_cast<uint64_t>(hex_digit(*c));
    }
    return ApplyTypedValue(static_cast<int64_t>(v));
}
