/*
 * Specialises PFloat for decibel, reciprocal, inverse and tilt settings by replacing its slider
 * mapping, its texts or both. The rest, such as range checks, special values and change
 * notification, still runs through PFloat, whose virtual calls reach the overrides here. The
 * decibel variant keeps logarithms of the range that must be refreshed whenever the range changes,
 * and falls back to PFloat's mapping if the range does not suit. The tilt variant uses large
 * magnitudes for the disabled state and places them at the middle of the slider.
 */
#include "params/p_float_variants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/instance/tilt.h"
#include "params/number_text.h"
#include "params/param_owner.h"

namespace {

// 20 x log10(v), as the decibel displays compute it.
float db_of(float v) { return std::log(v) * 8.685889f; }
// Inverse of db_of: 20 dB gives a factor of about 10. The pair does not return exactly the same
// float, which the constructor of PFloatDb allows for.
float level_of_db(float db) { return std::exp(db * 0.05f * 2.3025851f); }
// Doubling, rounding and halving gives the nearest 0.5: -3.3 becomes -6.6, then -7, then -3.5.
float round_to_half(float d) { return round_half_away(d * 2.0f) * 0.5f; }

}  // namespace

// ---------------------------------------------------------------- PFloatDb

PFloatDb::PFloatDb(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key,
                   float minimum_, float maximum_, float step_, float value, float curve_, float referenceLevel_,
                   float displayMultiplier_, const ParamNames& altNames, const ParamNames& longNames,
                   const ParamLabels& labels)
    : PFloat(model, textPool, id, TYPE_FLOATDB, decimalsCode, minimum_, maximum_, step_, value, curve_,
             displayMultiplier_, key, altNames, longNames, labels, false, false),
      referenceLevel(referenceLevel_) {
    // Unity() is the level that counts as 0 dB. A minimum of 0 has no logarithm, so it is replaced
    // by a level near -100.3 dB, which rounds to -100 dB below, and zeroAllowed keeps exact 0
    // valid although it now lies under the minimum.
    const float u = Unity();
    float lower = minimum.load();
    if (lower == 0.0f) {
        lower = u * 9.6282956e-6f;
        zeroAllowed = true;
    }
    // The range's ends go to whole decibels; an end that already lies on one keeps its declared
    // value: the way back through the decibels rounds (10 would become 9.999999, and the range's
    // own end would be refused as outside it). 1e-5 is tens of float roundings of the conversion
    // pair and far below the 12 % of one decibel.
    const auto on_db_or = [](float snapped, float declared) {
        return std::fabs(snapped - declared) <= 1e-5f * std::fabs(declared) ? declared : snapped;
    };
    const float m = std::round(db_of(lower / u));
    const float a = on_db_or(u * level_of_db(m), lower);
    const float bigM = std::round(db_of(maximum.load() / u));
    const float b = on_db_or(u * level_of_db(bigM), maximum.load());
    // The logarithmic slider is used only for ranges from about -100 to +42 dB around Unity().
    // Otherwise the declared ends stay, the logarithms are not computed here, and the slider
    // mapping is left to PFloat.
    dbMode = a >= u * 9.6186677e-6f && b <= u * 128.128f;
    if (!dbMode) return;
    if (a != minimum.load()) SetMinimum(a);
    if (b != maximum.load()) SetMaximum(b);
    // The two setters refresh the logarithms themselves, but neither runs when both ends already
    // lie on whole decibels, so this call is needed.
    UpdateLogs();
}

// The slider mapping reads these cached values instead of the range, so each setter that can move
// an end of the range or of the slider is overridden to call this afterwards.
void PFloatDb::UpdateLogs() {
    log2Minimum = std::log2(minimum.load());
    log2Maximum = std::log2(maximum.load());
    log2SliderMinimum = std::log2(sliderMinimum.load());
    log2SliderMaximum = std::log2(sliderMaximum.load());
}

void PFloatDb::SetMinimum(float x) {
    PFloat::SetMinimum(x);
    UpdateLogs();
}

void PFloatDb::SetMaximum(float x) {
    PFloat::SetMaximum(x);
    UpdateLogs();
}

void PFloatDb::SetLowSpecialValue(const char* name, float v) {
    PFloat::SetLowSpecialValue(name, v);
    UpdateLogs();
}

void PFloatDb::SetHighSpecialValue(const char* name, float v) {
    PFloat::SetHighSpecialValue(name, v);
    UpdateLogs();
}

float PFloatDb::GetNumberSliderPos() {
    if (!dbMode) return PFloat::GetNumberSliderPos();
    // One position per decibel and decimal unit: -100 to +20 dB with one decimal gives 1200, and
    // roundHalves doubles the count. The floor on the minimum prevents a division by zero.
    double count = static_cast<double>(decimalFactor) *
                   static_cast<double>(db_of(sliderMaximum.load() / std::max(sliderMinimum.load(), 0.000001f)));
    if (roundHalves) count *= 2.0;
    return static_cast<float>(std::round(count));
}

// With one decimal and without roundHalves a position in dbMode is 0.1 dB, so normal moves 0.5 dB
// and fast 1 dB. With two decimals the same settings move 0.1 dB and 1 dB.
void PFloatDb::GetStepSizes(int& normal, int& normalDrag, int& fast) {
    const float n = positionCount.load();
    if (fineSteps.load() || decimals <= 0) {
        normal = 1, normalDrag = 1, fast = 5;
    } else if (decimals == 1) {
        normal = 5, normalDrag = n >= 501.0f ? 5 : 1, fast = 10;
    } else {
        normal = 10, normalDrag = n >= 5001.0f ? 50 : 10, fast = 100;
    }
}

float PFloatDb::FractionToValue(float f) {
    if (!dbMode) return PFloat::FractionToValue(f);
    if (lowSpecialName.load() && f == 0.0f) return lowSpecialValue.load();
    if (highSpecialName.load() && f == 1.0f) return highSpecialValue.load();
    // The lowest half position means silence: with 1200 positions, fractions below about 0.0004
    // give 0. This must precede the test for f == 0, which would return the slider minimum
    // instead.
    if (zeroAllowed && f < 0.5f / GetNumberSliderPos()) return 0.0f;
    // The ends are returned as stored, because going through log2 and exp2 could round them just
    // past the range, and SetSliderPos would then refuse them.
    if (f == 0.0f) return sliderMinimum.load();
    if (f == 1.0f) return sliderMaximum.load();
    const float lo = log2SliderMinimum.load();
    const float hi = log2SliderMaximum.load();
    return std::exp2(lo + f * (hi - lo));
}

float PFloatDb::ValueToFraction(float v) {
    if (!dbMode) return PFloat::ValueToFraction(v);
    // Zero, negative values and NaN have no usable logarithm and sit at the left end.
    if (!(v > 0.0f)) return 0.0f;
    const float lo = log2SliderMinimum.load();
    const float hi = log2SliderMaximum.load();
    return std::clamp((std::log2(v) - lo) / (hi - lo), 0.0f, 1.0f);
}

const char* PFloatDb::FormatLabel(int scope, int label, float x) {
    if (const char* name = SpecialNameFor(x)) return PrintSpecialLabel(scope, label, name);
    const float r = x / Unity();
    float d = -100.0f;
    if (r > 0.0f) {
        // Scale and offset act on the ratio before the logarithm. The inner floor keeps the
        // logarithm defined, the outer one ends the display at -100 dB; a ratio of 2 with scale 1
        // and offset 0 gives 6.02.
        d = std::max(db_of(std::max(r * displayScale.load() + displayOffset.load(), 1e-9f)), -100.0f);
        if (roundHalves) d = round_to_half(d);
    }
    // The label gets the decibels first and the linear value second, so its format can print
    // either one or both.
    const float linear = displayMultiplier * displayScale.load() * x + displayOffset.load();
    char* slot = const_cast<char*>(PrintLabel(scope, label, {.floats = {d, linear}}));
    if (!slot) return nullptr;
    std::string text = slot;
    blank_signed_zero(text);
    std::memcpy(slot, text.c_str(), text.size() + 1);
    return slot;
}

const char* PFloatDb::GetText(int scope) {
    char* slot = ValueTextSlot(scope);
    if (!slot) return "";
    const std::string format = FieldFormat(false);
    slot[0] = '\0';
    if (format.empty()) return slot;
    const float r = value.load() / Unity();
    float d = -99.0f;
    const float shown = r * displayScale.load() + displayOffset.load();
    // The threshold corresponds to -99 dB; anything quieter shows as -99. A negative sum of ratio
    // and offset makes the logarithm NaN, which fails the comparison and shows the same.
    if (r > 0.0f && std::log(shown) >= -11.397797f) {
        d = db_of(shown);
        if (roundHalves) d = round_to_half(d);
    }
    format_label(slot, kLabelSlotSize, format.c_str(), {.floats = {d}});
    return slot;
}

bool PFloatDb::SetFieldText(const char* text, bool) {
    if (!text || !*text) return false;
    const double v = parse_leading_double(text);
    // Computes in double and narrows once at the end. With scale 1 and offset 0, typing 6 gives
    // about 1.995 x Unity().
    const float x = double_to_float((std::pow(10.0, v / 20.0) * Unity() - displayOffset.load()) /
                                    displayScale.load());
    // Stricter than PFloat::SetFieldText: the range test comes on top of IsValidValue, so 0 or a
    // special value outside the range cannot be typed.
    if (!(minimum.load() <= x && x <= maximum.load()) || !IsValidValue(x) || !SetValue(x)) return false;
    NotifyUserChange();
    return true;
}

bool PFloatDb::IsOwnType() { return typeCode == TYPE_FLOATDB; }

// ---------------------------------------------------------------- PFloatRev

PFloatRev::PFloatRev(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key,
                     float minimum_, float maximum_, float step_, float value, float curve_,
                     float displayMultiplier_, const ParamNames& altNames, const ParamNames& longNames,
                     const ParamLabels& labels)
    : PFloat(model, textPool, id, TYPE_FLOATREV, decimalsCode, minimum_, maximum_, step_, value, curve_,
             displayMultiplier_, key, altNames, longNames, labels, false, false) {}

// Moves evenly in 1/v. With a slider range of 1 to 4, f = 0 gives 1, 0.5 gives 1.6 and 1 gives 4.
// In general the ends are 1 and hi/lo, so the mapping fits the range when its minimum is 1.
float PFloatRev::FractionToValue(float f) {
    if (lowSpecialName.load() && f == 0.0f) return lowSpecialValue.load();
    if (highSpecialName.load() && f == 1.0f) return highSpecialValue.load();
    const float lo = sliderMinimum.load();
    const float hi = sliderMaximum.load();
    return 1.0f / (1.0f + f * (lo - hi) / hi);
}

// Inverse of FractionToValue: for 1 to 4, v = 1.6 gives 4/3 x 0.375 = 0.5. The result is not
// clamped.
float PFloatRev::ValueToFraction(float v) {
    const float lo = sliderMinimum.load();
    const float hi = sliderMaximum.load();
    return hi / (hi - lo) * (1.0f - 1.0f / v);
}

bool PFloatRev::IsOwnType() { return typeCode == TYPE_FLOATREV; }

// ---------------------------------------------------------------- PFloatInvDisp

PFloatInvDisp::PFloatInvDisp(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key,
                             float minimum_, float maximum_, float step_, float value, float curve_,
                             float numerator_, float displayMultiplier_, const ParamNames& altNames,
                             const ParamNames& longNames, const ParamLabels& labels)
    : PFloat(model, textPool, id, TYPE_FLOATINVDISP, decimalsCode, minimum_, maximum_, step_, value, curve_,
             displayMultiplier_, key, altNames, longNames, labels, false, false),
      numerator(numerator_) {}

const char* PFloatInvDisp::FormatLabel(int scope, int label, float x) {
    // Passes the value and its reciprocal form: with multiplier 1 and numerator 1000, x = 4 prints
    // 4 and 250. The floor on x avoids dividing by zero. Special names, display scale and rounding
    // classes play no part here.
    return PrintLabel(scope, label, {.floats = {x * displayMultiplier, numerator / std::max(x, 0.000001f)}});
}

bool PFloatInvDisp::IsOwnType() { return typeCode == TYPE_FLOATINVDISP; }

// ---------------------------------------------------------------- PTilt

std::string tilt_value_text(float seconds) {
    // Magnitudes above 4.5 mean disabled, which covers the 5.0 that PTilt::SetValue stores for 0.
    // The negated test includes NaN.
    if (!(std::fabs(seconds) <= 4.5f)) return "DISABLED";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%+.0f", static_cast<double>(seconds * 1000000.0f));
    std::string text = buffer;
    // The sign counts towards the length, so 5 characters mean four digits. "+1500000" becomes
    // "+1500,000", and its 9 characters then trigger the second comma: "+1,500,000".
    if (text.size() >= 5) text.insert(text.size() - 3, 1, ',');
    if (text.size() >= 9) text.insert(text.size() - 7, 1, ',');
    constexpr size_t kLimit = 14;
    for (const char c : std::string(" \xC2\xB5s")) {
        if (text.size() >= kLimit) break;
        text.push_back(c);
    }
    return text;
}

PTilt::PTilt(ParamOwner* model, char* textPool, int32_t id, int32_t decimalsCode, const ParamKey& key, float range,
             float step_, float value, const ParamNames& altNames, const ParamNames& longNames,
             const ParamLabels& labels, Tilt* tiltBlock_)
    : PFloat(model, textPool, id, TYPE_TILT, decimalsCode, -range, range, step_, value, 1.0f, 1.0f, key, altNames,
             longNames, labels, false, false),
      tiltBlock(tiltBlock_) {}

// Fixed, because the mapping is far from linear and the number of decimals says nothing about
// useful positions.
float PTilt::GetNumberSliderPos() { return 10000.0f; }

// 0 is not stored as such; it becomes 5.0, which displays as disabled and sits at the middle of
// the slider.
bool PTilt::SetValue(float x) { return PFloat::SetValue(x == 0.0f ? 5.0f : x); }

// Magnitude 5 maps to the middle from either sign, and small magnitudes move towards the outer
// ends: 0.2485 gives about 0.75 and -0.2485 about 0.25. SetSliderPos holds the inverse, so the two
// formulas must be changed together.
float PTilt::ValueToFraction(float x) {
    const double a = (1.0 - std::pow(std::fabs(0.2 * static_cast<double>(x)), 1.0 / 13.0)) * 2.425;
    return static_cast<float>(x >= 0.0f ? (1.0 + a) / 2.0 : (1.0 - a) / 2.0);
}

bool PTilt::SetSliderPos(float f) {
    float v;
    if (f >= 0.5f) {
        // The factor is 1 / 2.425, the inverse of the one in ValueToFraction. For f = 0.75, w is
        // about 0.0497 and v about 0.2485. At the very end w drops under the limit and v is set to
        // exactly 0.005.
        const double w = std::pow(1.0 - (2.0 * f - 1.0) * 0.4123711340206186, 13.0);
        v = w < 0.0009999999 ? 0.005f : static_cast<float>(5.0 * w);
    } else {
        const double w = std::pow(1.0 - (1.0 - 2.0 * f) * 0.4123711340206186, 13.0);
        v = w < 0.0009999999 ? -0.005f : static_cast<float>(-5.0 * w);
    }
    if (!IsValidValue(v) || !SetValue(v)) return false;
    NotifyUserChange();
    return true;
}

const char* PTilt::FormatLabel(int scope, int label, float x) {
    const std::string own = tilt_value_text(x);
    if (tiltBlock) {
        // Brings the block's coefficients up to date before combinedRc is read. With a block the
        // label receives two texts, the block's first and then this setting's own; without one it
        // receives only its own, so the format must suit the case.
        tiltBlock->UpdateCoefficients();
        const std::string block = tilt_value_text(tiltBlock->combinedRc.load());
        return PrintLabel(scope, label, {.texts = {block.c_str(), own.c_str()}});
    }
    return PrintLabel(scope, label, {.texts = {own.c_str()}});
}

const char* PTilt::GetText(int scope) {
    // A disabled value leaves the text field empty instead of showing the 5.0 that stands for it.
    if (std::fabs(value.load()) <= 4.5f) return PFloat::GetText(scope);
    char* slot = ValueTextSlot(scope);
    if (!slot) return "";
    slot[0] = '\0';
    return slot;
}

bool PTilt::IsOwnType() { return typeCode == TYPE_TILT; }
